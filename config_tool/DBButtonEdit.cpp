/*
 * Keeps a square button at the right end of the text edit on each resize, and sends both its click
 * and Ctrl+Enter out as one signal.
 */
#include "DBButtonEdit.h"

#include <QKeyEvent>
#include <QToolButton>

TDBButtonEdit::TDBButtonEdit(TDataMapper& mapper, const QString& fieldName, QWidget* parent)
    : TDBTextEdit(mapper, fieldName, parent), button_(new QToolButton(this)) {
    button_->setText(QStringLiteral("…"));
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    connect(button_, &QToolButton::clicked, this, [this] { emit ButtonClick(0); });
}

void TDBButtonEdit::resizeEvent(QResizeEvent* event) {
    TDBTextEdit::resizeEvent(event);
    // An edit 24 pixels high gets a 20-pixel button, 2 pixels from the edges; the 22-pixel text
    // margin keeps text from running under it.
    int side = height() - 4;
    button_->setGeometry(width() - side - 2, 2, side, side);
    setTextMargins(0, 0, side + 2, 0);
}

void TDBButtonEdit::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers().testFlag(Qt::ControlModifier)) {
        emit ButtonClick(0);
        return;
    }
    TDBTextEdit::keyPressEvent(event);
}
