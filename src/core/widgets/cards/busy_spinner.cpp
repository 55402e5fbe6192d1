/*
 * Draws a three-quarter ring on a transparent pixmap at double resolution and wraps it as an icon.
 */
#include "core/widgets/cards/busy_spinner.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>

QIcon busyRingIcon(const QColor &color, int side)
{
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2));
    // Angles count sixteenths of a degree: from the top clockwise through 270 degrees, leaving the
    // upper left quarter open.
    painter.drawArc(QRectF(2, 2, side - 4, side - 4), 90 * 16, -270 * 16);
    return QIcon(pixmap);
}
