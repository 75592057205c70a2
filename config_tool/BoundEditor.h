#pragma once
// What the data mapper needs of an editor bound to one field: show a value
// and hand back the one the user entered. The editor tells its mapper when
// the user starts a change and when the value is to reach the field.
#include <QString>
#include <QVariant>

class QWidget;
class TField;

class TBoundEditor {
  public:
    virtual ~TBoundEditor() = default;
    // Shows `value` (null: the editor's empty look) without counting as a
    // change of the user.
    virtual void ShowValue(const QVariant& value) = 0;
    // The value the user entered, in the field's terms (null: empty).
    virtual QVariant EditValue() const = 0;
    virtual QWidget* Widget() = 0;
    // The field the editor is bound to now (nullptr: none), for limits
    // that follow from it, such as a text's length.
    virtual void FieldBound(const TField* field) { (void)field; }
    // Why `value` may not reach the field, in the user's words; empty when
    // it may.
    virtual QString ValueProblem(const QVariant& value) const {
        (void)value;
        return {};
    }
};
