#pragma once

#include <QtGui/QColor>
#include <QtGui/QPixmap>

class QString;

// The icon centred on a filled disc of the given diameter: the big badge
// over a full-page prompt.
QPixmap iconBadge(const QString &icon, const QColor &iconColor, int iconSize, const QColor &discColor, int diameter,
                  qreal devicePixelRatio = 1.0);

// A short text (a name's first letter) centred on a filled disc: the avatar
// of a person without a picture.
QPixmap letterBadge(const QString &text, const QColor &textColor, const QColor &discColor, int diameter,
                    qreal devicePixelRatio = 1.0);
