#pragma once
// A one-line text edit bound to a string field. Typing asks for edit mode
// at the first key; the text reaches the field when the edit is left (or
// when the form hands typed values over). Esc drops the typed text. The
// length is limited to the column's size; ValueCheck may refuse a text.
#include "BoundEditor.h"

#include <QLineEdit>
#include <functional>

class TDataMapper;

class TDBTextEdit : public QLineEdit, public TBoundEditor {
    Q_OBJECT

  public:
    TDBTextEdit(TDataMapper& mapper, const QString& fieldName, QWidget* parent);

    void ShowValue(const QVariant& value) override;
    QVariant EditValue() const override { return text(); }
    QWidget* Widget() override { return this; }
    void FieldBound(const TField* field) override;
    QString ValueProblem(const QVariant& value) const override;

    // Why a typed text may not reach the field (empty: it may). A refused
    // text stays in the edit, not in the field: leaving the edit says why
    // through Refused; storing the record fails with the reason.
    std::function<QString(const QString&)> ValueCheck;

  signals:
    void Refused(const QString& problem);

  protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    TDataMapper& mapper() { return mapper_; }

  private:
    void onTextEdited();
    TDataMapper& mapper_;
};
