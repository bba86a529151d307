/*
 * Paints the program's icon at run time in four pixmap sizes, all drawn from one 64-unit design.
 */
#include "ui/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kelvora::ui {

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The design is in 64-unit coordinates, so a 16 px pixmap is scaled by 0.25 and a 48 px
        // one by 0.75.
        p.scale(size / 64.0, size / 64.0);
        p.setPen(QPen(QColor(0, 0, 128), 3));
        p.setBrush(Qt::white);
        QPainterPath tube;
        tube.addRoundedRect(QRectF(20, 6, 14, 40), 7, 7);
        tube.addEllipse(QPointF(27, 50), 11, 11);
        // simplified() merges the rounded bar and the circle into one outline, so no seam is drawn
        // where they overlap.
        p.drawPath(tube.simplified());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 0, 0));
        p.drawEllipse(QPointF(27, 50), 7, 7);
        p.drawRect(QRectF(24, 22, 6, 26));
        p.setPen(QPen(QColor(0, 128, 0), 3));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, so 90 * 16 is a quarter arc starting at the 3
        // o'clock position.
        p.drawArc(QRectF(36, 8, 20, 20), 0, 90 * 16);
        p.drawArc(QRectF(30, 2, 32, 32), 0, 90 * 16);
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace kelvora::ui
