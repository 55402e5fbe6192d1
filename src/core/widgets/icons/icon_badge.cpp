#include "core/widgets/icons/icon_badge.h"

#include "core/widgets/icons/app_icons.h"

#include <QtGui/QPainter>

QPixmap iconBadge(const QString &icon, const QColor &iconColor, int iconSize, const QColor &discColor, int diameter,
                  qreal devicePixelRatio)
{
    QPixmap badge(QSize(diameter, diameter) * devicePixelRatio);
    badge.setDevicePixelRatio(devicePixelRatio);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(discColor);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    const int offset = (diameter - iconSize) / 2;
    painter.drawPixmap(offset, offset, AppIcons::pixmap(icon, iconColor, iconSize, devicePixelRatio));
    return badge;
}
