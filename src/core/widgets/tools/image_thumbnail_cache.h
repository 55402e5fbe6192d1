#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <optional>

// Card thumbnails: decoded scaled (the JPEG reader decodes at reduced size
// directly), on a worker, and kept in a bounded cache keyed by path, size and
// modification time, so a grid never holds full pictures.
class ImageThumbnailCache final
{
public:
    ImageThumbnailCache() = delete;

    static constexpr int kDefaultSide = 240;

    // Blocking; none when the file is missing or not a picture.
    static std::optional<QImage> decodeScaled(const QString &path, int maxSide = kDefaultSide);
    // UI thread: a cached thumbnail or none.
    static std::optional<QImage> cached(const QString &path, int maxSide = kDefaultSide);
    // UI thread: the cached one, else decodes on a worker and caches it.
    static QCoro::Task<std::optional<QImage>> load(QString path, int maxSide = kDefaultSide);
    static void clear();
};
