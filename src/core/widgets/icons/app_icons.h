#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

class QString;

// Icons are glyphs of the system's Material icon font, named by their
// ligature ("home", "image", "manage_search"), drawn in the caller's colour.
class AppIcons final
{
public:
    AppIcons() = delete;

    static QIcon icon(const QString &name, const QColor &color, int size = 24);
    static QPixmap pixmap(const QString &name, const QColor &color, int size = 24, qreal devicePixelRatio = 1.0);
    // The font family, or empty when the font is not installed (icons are then blank).
    static QString fontFamily();
};
