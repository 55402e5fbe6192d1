#pragma once

#include <QtGui/QColor>
#include <QtGui/QPixmap>

class QString;

// The icon centred on a filled disc of the given diameter: the big badge
// over a full-page prompt.
QPixmap iconBadge(const QString &icon, const QColor &iconColor, int iconSize, const QColor &discColor, int diameter,
                  qreal devicePixelRatio = 1.0);
