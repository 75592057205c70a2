/*
 * Draws the command icons in code, so the tool needs no image files for them. Each public function
 * passes its drawing to drawn, which prepares a transparent canvas and runs the drawing once per
 * scale, always in coordinates from 0 to 16.
 */
#include "Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int Side = 16;

template <typename Draw> QIcon drawn(Draw draw) {
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(Side * scale, Side * scale);
        // At scale 2 the pixmap has 32 pixels a side but still measures 16 units, so one drawing
        // serves both. The ratio must be set before the painter opens.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void cross(QPainter& painter, const QRectF& box, qreal width) {
    // Round caps reach half the width past the box: width 3 on a box from 3 to 13 spans 1.5 to
    // 14.5.
    QPen pen(QColor(0xd3, 0x2f, 0x2f), width, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
}

} // namespace

namespace pictures {

QIcon SaveAndClose() {
    return drawn([](QPainter& p) {
        // A page with a folded corner, lines of text on it.
        QPainterPath page;
        // A one-pixel line centred on a half coordinate fills one pixel row instead of blurring
        // over two.
        page.moveTo(2.5, 1.5);
        page.lineTo(9.5, 1.5);
        page.lineTo(12.5, 4.5);
        page.lineTo(12.5, 14.5);
        page.lineTo(2.5, 14.5);
        page.closeSubpath();
        p.setPen(QPen(QColor(0x55, 0x60, 0x70), 1));
        p.setBrush(Qt::white);
        p.drawPath(page);
        p.setPen(QPen(QColor(0x8a, 0x9b, 0xb0), 1));
        for (qreal y : {6.5, 8.5, 10.5, 12.5})
            p.drawLine(QPointF(4.5, y), QPointF(10.5, y));
        // The red cross in the top right corner, on a white disc so it
        // stands out from the page.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(9, 0, 7, 7));
        cross(p, QRectF(10.5, 1.5, 4, 4), 1.8);
    });
}

QIcon Add() {
    return drawn([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2e, 0x9e, 0x3a));
        p.drawRoundedRect(QRectF(6, 1.5, 4, 13), 1, 1);
        p.drawRoundedRect(QRectF(1.5, 6, 13, 4), 1, 1);
    });
}

QIcon Delete() {
    return drawn([](QPainter& p) { cross(p, QRectF(3, 3, 10, 10), 3); });
}

} // namespace pictures
