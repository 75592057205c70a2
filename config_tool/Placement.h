#pragma once
// Places controls at the window's design size: a check box or label takes
// the width of its caption, an edit is one line high.
#include <QString>

class QLabel;
class QWidget;

inline constexpr int EditHeight = 21;

template <typename W> W* place(W* widget, int left, int top, int width = -1) {
    if (width < 0) {
        widget->adjustSize();
        widget->move(left, top);
    } else {
        widget->setGeometry(left, top, width, EditHeight);
    }
    return widget;
}

// A caption that names the control beside it; it never takes the focus.
QLabel* label(const QString& caption, QWidget* parent, int left, int top);
