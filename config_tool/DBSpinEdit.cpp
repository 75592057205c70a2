#include "DBSpinEdit.h"

#include "DataMapper.h"
#include "HandleException.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyleOptionSpinBox>
#include <algorithm>
#include <climits>

TDBSpinEdit::TDBSpinEdit(TDataMapper& mapper, const QString& fieldName, QWidget* parent)
    : QSpinBox(parent), mapper_(mapper) {
    // The limits are applied by this class, not by QSpinBox, which would
    // refuse the keys of a value outside them instead of correcting it.
    setRange(INT_MIN, INT_MAX);
    // The lowest integer stands for a field without a value and shows as
    // a blank (QSpinBox redraws its text on its own, so a cleared text
    // would not stay cleared).
    setSpecialValueText(QStringLiteral(" "));
    setSingleStep(1);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    mapper_.Bind(*this, fieldName);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        QString typed = lineEdit()->text();
        int cursor = lineEdit()->cursorPosition();
        if (beginChange() && lineEdit()->text() != typed) {
            lineEdit()->setText(typed);
            lineEdit()->setCursorPosition(cursor);
        }
    });
}

void TDBSpinEdit::SetLimits(int minimum, int maximum) {
    limits_ = ValueLimits{minimum, maximum};
    fitWidth();
}

int TDBSpinEdit::limited(int value) const {
    return limits_ ? std::clamp(value, limits_->min, limits_->max) : value;
}

void TDBSpinEdit::fitWidth() {
    if (!limits_)
        return;
    // QSpinBox's own size hint would measure INT_MIN and INT_MAX, the range
    // it is given; this measures the limits the same way.
    const QFontMetrics metrics(font());
    int text = 0;
    for (int bound : {limits_->min, limits_->max})
        text = std::max(text, metrics.horizontalAdvance(textFromValue(bound) + u' '));
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize contents(text + 2, lineEdit()->sizeHint().height()); // 2: the cursor
    const int needed =
        style()->sizeFromContents(QStyle::CT_SpinBox, &option, contents, this).width();
    if (width() < needed)
        resize(needed, height());
}

void TDBSpinEdit::changeEvent(QEvent* event) {
    QSpinBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitWidth();
}

void TDBSpinEdit::ShowValue(const QVariant& value) {
    QSignalBlocker block(this);
    setValue(value.isNull() ? minimum() : std::max(value.toInt(), minimum() + 1));
}

bool TDBSpinEdit::isBlank() const {
    return value() == minimum() || lineEdit()->text().trimmed().isEmpty();
}

QVariant TDBSpinEdit::EditValue() const {
    if (isBlank())
        return QVariant();
    return limited(valueFromText(lineEdit()->text()));
}

bool TDBSpinEdit::beginChange() {
    bool accepted = false;
    Guarded([&] { accepted = mapper_.BeginChange(*this); });
    return accepted;
}

void TDBSpinEdit::stepBy(int steps) {
    // Stepping from an empty edit starts at 0, or the lower limit.
    bool wasEmpty = isBlank();
    int from = wasEmpty ? limited(0) : limited(value());
    if (!beginChange())
        return;
    setValue(limited(wasEmpty ? from : from + steps * singleStep()));
    selectAll();
}

QAbstractSpinBox::StepEnabled TDBSpinEdit::stepEnabled() const {
    if (!limits_ || isBlank())
        return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (value() < limits_->max)
        enabled |= StepUpEnabled;
    if (value() > limits_->min)
        enabled |= StepDownEnabled;
    return enabled;
}

void TDBSpinEdit::focusOutEvent(QFocusEvent* event) {
    bool typed = mapper_.HasTypedValue(*this);
    QSpinBox::focusOutEvent(event);
    if (!typed) {
        // Leaving an edit that shows an empty field keeps it empty.
        mapper_.Revert(*this);
        return;
    }
    const int typedValue = value();
    const bool corrected = !isBlank() && limited(typedValue) != typedValue;
    if (corrected) {
        QSignalBlocker block(this);
        setValue(limited(typedValue));
    }
    if (Guarded([this] { mapper_.Commit(*this); }) && corrected)
        emit Corrected(typedValue, limited(typedValue));
}

void TDBSpinEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && mapper_.HasTypedValue(*this)) {
        mapper_.Revert(*this);
        return;
    }
    QSpinBox::keyPressEvent(event);
}
