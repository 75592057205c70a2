/*
 * Puts one field into a bold label that never takes the focus: null empties it, 7 reads "Task 7",
 * and the label resizes to each new text.
 */
#include "DBTaskNumber.h"

#include "DataMapper.h"

TDBTaskNumber::TDBTaskNumber(TDataMapper& mapper, const QString& fieldName, QWidget* parent)
    : QLabel(parent) {
    setFocusPolicy(Qt::NoFocus);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    mapper.Bind(*this, fieldName);
}

void TDBTaskNumber::ShowValue(const QVariant& value) {
    setText(value.isNull() ? QString() : Caption(value.toInt()));
    adjustSize();
}

QString TDBTaskNumber::Caption(int id) {
    return QString("Task %1").arg(id);
}
