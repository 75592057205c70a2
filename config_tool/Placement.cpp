#include "Placement.h"

#include <QLabel>
#include <QVariant>
#include <algorithm>

namespace {

// The place of the layout, which a caption keeps unless its edit has grown
// into it.
constexpr const char* DesignLeft = "designLeft";

// A one-line edit centres its line of text in its height, rounding the
// spare pixel down (QLineEdit; a spin box's field sits centred inside its
// symmetric frame, which comes to the same).
int baselineOf(const QWidget& edit) {
    QFontMetrics metrics = edit.fontMetrics();
    return edit.y() + (edit.height() - metrics.height() + 1) / 2 + metrics.ascent();
}

} // namespace

QLabel* label(const QString& caption, QWidget* parent, int left, int top) {
    auto* result = new QLabel(caption, parent);
    result->setFocusPolicy(Qt::NoFocus);
    return place(result, left, top);
}

QLabel* labelFor(QWidget* edit, const QString& caption, QWidget* parent, int left) {
    QLabel* result = label(caption, parent, left, edit->y());
    result->setProperty(DesignLeft, left);
    result->setBuddy(edit);
    alignToBuddy(result);
    return result;
}

void alignToBuddy(QLabel* label) {
    const QWidget* edit = label->buddy();
    if (!edit)
        return;
    // A label as high as its text draws that text from its top.
    label->adjustSize();
    const int left =
        std::max(label->property(DesignLeft).toInt(), edit->geometry().right() + 1 + CaptionGap);
    label->move(left,
                baselineOf(*edit) - label->fontMetrics().ascent() - label->contentsRect().top());
}
