#pragma once
// Places controls at the window's design size: a check box or label takes
// the width of its caption, an edit is one line high.
#include <QString>

class QLabel;
class QWidget;

inline constexpr int EditHeight = 21;
// The room between an edit and the caption at its right.
inline constexpr int CaptionGap = 6;

template <typename W> W* place(W* widget, int left, int top, int width = -1) {
    if (width < 0) {
        widget->adjustSize();
        widget->move(left, top);
    } else {
        widget->setGeometry(left, top, width, EditHeight);
    }
    return widget;
}

// A caption placed by its top; it never takes the focus.
QLabel* label(const QString& caption, QWidget* parent, int left, int top);
// A caption that names the one-line `edit` beside it: its text stands on
// the edit's baseline, at `left` or further right when the edit has grown
// to that place. It never takes the focus.
QLabel* labelFor(QWidget* edit, const QString& caption, QWidget* parent, int left);
// Puts a caption made by labelFor on its edit's baseline and beside its
// edit again, as a font change moves and widens both.
void alignToBuddy(QLabel* label);
