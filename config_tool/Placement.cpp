#include "Placement.h"

#include <QLabel>

QLabel* label(const QString& caption, QWidget* parent, int left, int top) {
    auto* result = new QLabel(caption, parent);
    result->setFocusPolicy(Qt::NoFocus);
    return place(result, left, top);
}
