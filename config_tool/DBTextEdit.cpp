/*
 * Turns what happens in a line edit into mapper calls: an edited text asks BeginChange, losing the
 * focus calls Commit, and Esc calls Revert. The mapper answers through ShowValue, which blocks the
 * edit's signals.
 */
#include "DBTextEdit.h"

#include "DataMapper.h"
#include "HandleException.h"

#include "shared/data/Field.h"

#include <QKeyEvent>

TDBTextEdit::TDBTextEdit(TDataMapper& mapper, const QString& fieldName, QWidget* parent)
    : QLineEdit(parent), mapper_(mapper) {
    mapper_.Bind(*this, fieldName);
    connect(this, &QLineEdit::textEdited, this, &TDBTextEdit::onTextEdited);
}

void TDBTextEdit::ShowValue(const QVariant& value) {
    QSignalBlocker block(this);
    setText(value.isNull() ? QString() : value.toString());
    setCursorPosition(0);
}

void TDBTextEdit::FieldBound(const TField* field) {
    // A column of size 40 allows 40 characters; without a field or a size, QLineEdit's default
    // limit applies.
    setMaxLength(field && field->Size() > 0 ? field->Size() : 32767);
}

void TDBTextEdit::onTextEdited() {
    QString typed = text();
    int cursor = cursorPosition();
    bool accepted = false;
    Guarded([&] { accepted = mapper_.BeginChange(*this); });
    // After a refusal the mapper has already shown the field's value again, so the typed text is
    // put back only when the change was accepted.
    if (accepted && text() != typed) {
        QSignalBlocker block(this);
        setText(typed);
        setCursorPosition(cursor);
    }
}

QString TDBTextEdit::ValueProblem(const QVariant& value) const {
    return ValueCheck ? ValueCheck(value.toString()) : QString();
}

void TDBTextEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Said without a box: the focus is on its way elsewhere, and storing
    // the record says it again, in the error box.
    Guarded([this] {
        // Other errors pass on to Guarded. A refused value stays marked as typed, so the next
        // Commit tries it again.
        try {
            mapper_.Commit(*this);
        } catch (const ERefusedValue& refused) {
            emit Refused(QString::fromStdString(refused.what()));
        }
    });
}

void TDBTextEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && mapper_.HasTypedValue(*this)) {
        mapper_.Revert(*this);
        return;
    }
    QLineEdit::keyPressEvent(event);
}
