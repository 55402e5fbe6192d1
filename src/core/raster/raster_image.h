#pragma once

#include "base/errors.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtGui/QImage>

#include <functional>
#include <optional>

// Thrown when a picture or a planned target has more pixels than the
// process may hold; raised before the pixels are allocated.
class RasterBudgetError final : public AppException
{
public:
    using AppException::AppException;
};

struct RasterLimits
{
    // 2^28 pixels: a 9000x8000 photo fits, a decompression bomb does not.
    static constexpr qint64 maxPixels = qint64(1) << 28;
    // 2^26 pixels for a preview that cannot be scaled while decoding: every
    // camera picture fits, a canvas a few bytes declare does not.
    static constexpr qint64 maxPreviewPixels = qint64(1) << 26;

    // Throws RasterBudgetError when width x height exceeds the budget.
    static void checkPixels(qint64 width, qint64 height, qint64 budget = maxPixels);
};

// What the stored file said about itself; the pixels are always 8 bits per
// channel after decoding (RGB32 when opaque, ARGB32 otherwise).
struct RasterMetadata
{
    QByteArray exif;                // TIFF-structured EXIF block without the "Exif\0\0" prefix
    std::optional<int> orientation; // IFD0 tag 274 when present and not applied
    QByteArray iccProfile;

    bool isEmpty() const { return exif.isEmpty() && !orientation && iccProfile.isEmpty(); }
    bool operator==(const RasterMetadata &) const = default;
};

struct RasterFrame
{
    QImage image;
    int delayMs = 0;
};

struct RasterImage
{
    QImage image;      // the first frame, upright for JPEG
    QByteArray format; // decoder name: "jpeg", "png", "gif", "webp", "tiff", "bmp", ...
    int bitsPerChannel = 8;
    int channelCount = 3;
    bool hasAlpha = false;
    RasterMetadata metadata;
    // Every frame (the first included) of an animation, only when asked for.
    QList<RasterFrame> frames;
    int loopCount = -1; // -1 forever, as QImageReader reports it
    // The upright size of the picture in the file: image's size, unless it was
    // decoded reduced (RasterDecodeOptions::plannedSize).
    QSize sourceSize;

    int width() const { return image.width(); }
    int height() const { return image.height(); }
    bool isAnimated() const { return frames.size() > 1; }

    // Applies fn to the picture and to every frame alike.
    RasterImage mapped(const std::function<QImage(const QImage &)> &fn) const;
    void clearMetadata() { metadata = {}; }
};
