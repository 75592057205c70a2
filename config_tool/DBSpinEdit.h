#pragma once
// An integer spin edit bound to an integer field. Buttons and arrow keys
// step by 1, page keys by 10. Without limits any integer can be entered;
// with limits the buttons stay inside them and a typed value outside is
// corrected to the nearer bound when the edit is left. An empty field
// shows a blank edit. Typing or stepping asks for edit mode at once; the
// value reaches the field when the edit is left.
#include "BoundEditor.h"
#include "shared/data/ValueLimits.h"

#include <QSpinBox>
#include <optional>

class TDataMapper;

class TDBSpinEdit : public QSpinBox, public TBoundEditor {
    Q_OBJECT

  public:
    TDBSpinEdit(TDataMapper& mapper, const QString& fieldName, QWidget* parent);

    void SetLimits(int minimum, int maximum);
    void SetLimits(ValueLimits limits) { SetLimits(limits.min, limits.max); }
    void ShowValue(const QVariant& value) override;
    QVariant EditValue() const override;
    QWidget* Widget() override { return this; }

    void stepBy(int steps) override;

  protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    StepEnabled stepEnabled() const override;

  private:
    bool beginChange();
    bool isBlank() const;
    int limited(int value) const;
    TDataMapper& mapper_;
    std::optional<std::pair<int, int>> limits_;
};
