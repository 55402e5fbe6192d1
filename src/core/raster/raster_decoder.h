#pragma once

#include "core/raster/raster_image.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

struct RasterDecodeOptions
{
    // Turns a JPEG upright by its EXIF orientation (and drops the entry).
    bool applyJpegOrientation = true;
    // Keeps every frame of an animated GIF in RasterImage::frames.
    bool allFrames = false;
};

// The one decoder of the application: services and previews both use it, so
// what a preview shows is what a tool writes. The format is recognised from
// the content, never from a file name. Thread-safe.
class RasterDecoder final
{
public:
    RasterDecoder() = delete;

    // No image when the bytes are not a complete picture of a known format.
    // Throws RasterBudgetError for a picture above RasterLimits::maxPixels.
    static std::optional<RasterImage> decode(const QByteArray &bytes, const RasterDecodeOptions &options = {});
    // Reads the file first; throws FileSystemError when it cannot be read.
    static std::optional<RasterImage> decodeFile(const QString &path, const RasterDecodeOptions &options = {});
    // The same decode, shrunk (never enlarged) to fit maxSide x maxSide for
    // display; none when the file is missing, unreadable or not a picture.
    static std::optional<QImage> previewFile(const QString &path, int maxSide);
    // The stored pixel size (before orientation) without decoding pixels.
    static std::optional<QSize> peekSize(const QByteArray &bytes);
};

// Reads a whole file; throws FileSystemError.
QByteArray readWholeFile(const QString &path);
