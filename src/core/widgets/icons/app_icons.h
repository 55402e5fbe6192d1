#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

#include <QtCore/QString>

#include <optional>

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

    // What an icon or pixmap made here was drawn from, found by its cache
    // key, so a theme switch can draw it again in the new colour.
    struct Recipe
    {
        QString name;
        QColor color;
        int size = 24;
        qreal devicePixelRatio = 1.0;
    };
    static std::optional<Recipe> recipeOf(qint64 cacheKey);
};
