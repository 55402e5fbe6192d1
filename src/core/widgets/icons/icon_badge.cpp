/*
 * Paints badges: a filled disc with an icon or a text in the middle. iconBadge and letterBadge
 * both start from discPixmap and draw over its result with a painter of their own. Positions are
 * in logical pixels, so the device pixel ratio changes the resolution and not the layout.
 */
#include "core/widgets/icons/icon_badge.h"

#include "core/widgets/icons/app_icons.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace {

// A transparent pixmap with the disc painted; the painter draws on.
QPixmap discPixmap(const QColor &discColor, int diameter, qreal devicePixelRatio)
{
    QPixmap badge(QSize(diameter, diameter) * devicePixelRatio);
    badge.setDevicePixelRatio(devicePixelRatio);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(discColor);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    return badge;
}

} // namespace

QPixmap iconBadge(const QString &icon, const QColor &iconColor, int iconSize, const QColor &discColor, int diameter,
                  qreal devicePixelRatio)
{
    QPixmap badge = discPixmap(discColor, diameter, devicePixelRatio);
    QPainter painter(&badge);
    // A disc of 80 and an icon of 40 give 20. An icon larger than the disc gives a negative offset
    // and is cut at the edges.
    const int offset = (diameter - iconSize) / 2;
    painter.drawPixmap(offset, offset, AppIcons::pixmap(icon, iconColor, iconSize, devicePixelRatio));
    return badge;
}

QPixmap letterBadge(const QString &text, const QColor &textColor, const QColor &discColor, int diameter,
                    qreal devicePixelRatio)
{
    QPixmap badge = discPixmap(discColor, diameter, devicePixelRatio);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    // A diameter of 40 gives 17. A diameter of 2 would give 0, which setPixelSize does not accept,
    // hence the lower bound.
    font.setPixelSize(std::max(1, int(diameter * 0.43)));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(QRectF(0, 0, diameter, diameter), Qt::AlignCenter, text);
    return badge;
}
