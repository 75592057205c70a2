#pragma once
// A check box bound to a Boolean field. A click by the user (mouse or
// keyboard) asks for edit mode and writes the new state to the field at
// once; then `Click` is emitted for the form's handler. An empty field
// shows unticked.
#include "BoundEditor.h"

#include <QCheckBox>

class TDataMapper;

class TDBCheckBox : public QCheckBox, public TBoundEditor {
    Q_OBJECT

  public:
    TDBCheckBox(const QString& caption, TDataMapper& mapper, const QString& fieldName,
                QWidget* parent);

    void ShowValue(const QVariant& value) override;
    QVariant EditValue() const override { return isChecked(); }
    QWidget* Widget() override { return this; }

  signals:
    // The user changed the state and the field holds it.
    void Click();

  private:
    void onClicked();
    TDataMapper& mapper_;
};
