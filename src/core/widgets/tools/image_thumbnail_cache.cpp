/*
 * Decodes thumbnails and remembers both outcomes: pictures in a bounded cache, failures in a set
 * of keys. load consults both before it starts a worker, while cached looks only at the pictures.
 * Both stores are statics without a lock and the worker lambda touches neither, so cached, load
 * and clear must stay on one thread.
 */
#include "core/widgets/tools/image_thumbnail_cache.h"

#include "core/async/background.h"
#include "core/raster/raster_decoder.h"

#include <QtCore/QCache>
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

#include <algorithm>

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

// Reads size and time from the disk on each call, so a changed file gets a new key and is tried
// again, even after a failure.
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
    return RasterDecoder::previewFile(path, maxSide);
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
    // The cost is in KiB, like kCacheCost: 240 x 240 pixels at 4 bytes are 230400 bytes, cost 225,
    // so about 291 fit. Below 1024 bytes the division gives 0, hence the minimum of 1. The cache
    // owns the new copy.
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
