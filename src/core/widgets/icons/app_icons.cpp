/*
 * Draws icons as font glyphs and remembers what each was made from. icon builds on pixmap, which
 * gets its font from fontFamily and files a recipe under the result's cache key, where recipeOf
 * finds it. The recipe table is static, has no lock and is never trimmed here, so it grows with
 * each new key.
 */
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QPainter>

namespace {

const char *const kFontPath = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// Icons are made on the UI thread only (pixmaps live there).
QHash<qint64, AppIcons::Recipe> &recipes()
{
    static QHash<qint64, AppIcons::Recipe> table;
    return table;
}

} // namespace

QString AppIcons::fontFamily()
{
    // Resolved once, on the first call, and kept even when empty: a font installed later is not
    // picked up until a restart.
    static const QString family = [] {
        if (!QFile::exists(QString::fromLatin1(kFontPath)))
            return QString();
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontPath));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

QPixmap AppIcons::pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    // Size 24 at ratio 2.0 gives 48 by 48 device pixels, still addressed as 24 by 24 when
    // painting.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    const QString family = fontFamily();
    // A blank result gets no recipe.
    if (family.isEmpty() || name.isEmpty())
        return pixmap;
    QFont font(family);
    font.setPixelSize(size);
    font.setStyleStrategy(QFont::NoFontMerging);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(color);
        // The font's ligatures turn the name into its one glyph.
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, name);
    }
    recipes().insert(pixmap.cacheKey(), {name, color, size, devicePixelRatio});
    return pixmap;
}

QIcon AppIcons::icon(const QString &name, const QColor &color, int size)
{
    QIcon icon;
    icon.addPixmap(pixmap(name, color, size, 1.0));
    icon.addPixmap(pixmap(name, color, size, 2.0));
    // The icon has a cache key apart from those of its two pixmaps. It is read after both are
    // added, since addPixmap can change it.
    recipes().insert(icon.cacheKey(), {name, color, size, 1.0});
    return icon;
}

std::optional<AppIcons::Recipe> AppIcons::recipeOf(qint64 cacheKey)
{
    const auto found = recipes().constFind(cacheKey);
    if (found == recipes().cend())
        return std::nullopt;
    return *found;
}
