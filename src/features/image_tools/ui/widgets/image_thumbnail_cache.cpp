/*
 * Decodes scaled thumbnails on a worker and keeps them in a cache shared by the whole process. A
 * load looks in the cache, then among the failed keys, and decodes only when both miss; the
 * outcome is then filed in one of the two. The decoding step touches neither container, which
 * matters because neither has a lock.
 */
#include "features/image_tools/ui/widgets/image_thumbnail_cache.h"

#include "core/async/background.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_image.h"

#include <QtCore/QCache>
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtGui/QImageReader>

#include <algorithm>
#include <cmath>

namespace {

// About 64 MiB of thumbnails.
constexpr qsizetype kCacheCost = 64 * 1024;

QCache<QString, QImage> &cache()
{
    static QCache<QString, QImage> thumbnails(kCacheCost);
    return thumbnails;
}

// Files that could not be decoded, by path, size and time: a broken file is
// tried once, not again on every repaint of its tile.
QSet<QString> &failures()
{
    static QSet<QString> keys;
    return keys;
}

// Size and modification time are part of the key, so an edited file misses its old entry and a
// failed one is tried again. Each call reads the file's metadata.
QString cacheKey(const QString &path, int maxSide)
{
    const QFileInfo info(path);
    return QStringLiteral("%1|%2|%3|%4")
        .arg(info.absoluteFilePath())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(maxSide);
}

} // namespace

std::optional<QImage> ImageThumbnailCache::decodeScaled(const QString &path, int maxSide)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    try {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize stored = reader.size();
        if (stored.isValid() && stored.width() > 0 && stored.height() > 0) {
            const int side = std::max(stored.width(), stored.height());
            if (side > maxSide) {
                // For 4000 x 3000 and maxSide 256 the scale is 0.064, giving 256 x 192. The floor
                // of 1 keeps a very thin strip from rounding to a zero side.
                const double scale = double(maxSide) / side;
                reader.setScaledSize(QSize(std::max(1, int(std::lround(stored.width() * scale))),
                                           std::max(1, int(std::lround(stored.height() * scale)))));
            } else {
                RasterLimits::checkPixels(stored.width(), stored.height());
            }
            QImage image = reader.read();
            if (!image.isNull())
                return image;
        }
        // Formats the reader cannot size or read go through the one decoder.
        return RasterDecoder::previewFile(path, maxSide);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QImage> ImageThumbnailCache::cached(const QString &path, int maxSide)
{
    if (const QImage *image = cache().object(cacheKey(path, maxSide)))
        return *image;
    return std::nullopt;
}

QCoro::Task<std::optional<QImage>> ImageThumbnailCache::load(QString path, int maxSide)
{
    const QString key = cacheKey(path, maxSide);
    if (const QImage *image = cache().object(key))
        co_return *image;
    if (failures().contains(key))
        co_return std::nullopt;
    auto work = runInBackground([path, maxSide] { return decodeScaled(path, maxSide); });
    std::optional<QImage> image = co_await work;
    // Cost is in KiB: a 256 x 256 picture at 4 bytes a pixel costs 256, so 256 of them fill the
    // cache. Tiny pictures cost at least 1. The cache owns the new copy and may delete it at once,
    // so the local image is what gets returned.
    if (image)
        cache().insert(key, new QImage(*image), std::max<qsizetype>(1, image->sizeInBytes() / 1024));
    else
        failures().insert(key);
    co_return image;
}

void ImageThumbnailCache::clear()
{
    cache().clear();
    failures().clear();
}
