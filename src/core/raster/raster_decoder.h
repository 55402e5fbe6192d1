#pragma once

#include "core/raster/raster_image.h"

#include <QtCore/QByteArray>
#include <QtCore/QRect>
#include <QtCore/QString>

#include <functional>
#include <optional>

struct RasterDecodeOptions
{
    // Turns the picture upright by its EXIF orientation (a JPEG's, a PNG's
    // eXIf, a WebP's EXIF chunk) and drops the entry, so every tool sees
    // the picture as a viewer shows it.
    bool applyOrientation = true;
    // Keeps every frame of an animated GIF in RasterImage::frames.
    bool allFrames = false;
    // The size the caller will resample the upright picture to, given its
    // full upright size. A JPEG well above it then decodes reduced by 2, 4 or
    // 8 (libjpeg's scaled IDCT), leaving the caller's filter the rest;
    // RasterImage::sourceSize keeps the full size.
    std::function<QSize(QSize)> plannedSize;
    // The part of the upright picture the caller keeps, given its full
    // upright size: RasterImage::image (and every frame) is then that part
    // only, and sourceSize the whole. A JPEG without an orientation to apply
    // decodes just that part.
    std::function<QRect(QSize)> region;
};

// How RasterDecoder::streamRows ended.
enum class RasterRowStream {
    notTaken, // not such a JPEG; nothing was called
    done,
    corrupt, // the data broke off after begin was called
};

// A picture shrunk for display, with the size of the picture itself.
struct RasterPreview
{
    QImage image;
    QSize size; // upright, as the services see it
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
    // The rows decode() gives (default options) for a JPEG that libjpeg takes
    // straight in its stored order (YCbCr, RGB or grey, complete, no EXIF
    // orientation to turn by), in file order and at most 16 RGB32 rows a call,
    // without the whole picture: begin(size) first, then rows(rows, count).
    // Any other picture is notTaken, for the caller to decode whole. Throws
    // RasterBudgetError before begin, and what the callbacks throw.
    // Whether streamRows would take these bytes (throws as it does).
    static bool streamsRows(const QByteArray &bytes);
    static RasterRowStream streamRows(const QByteArray &bytes, const std::function<void(QSize)> &begin,
                                      const std::function<void(const uchar *const *rows, int count)> &rows);
    // Reads the file first; throws FileSystemError when it cannot be read.
    static std::optional<RasterImage> decodeFile(const QString &path, const RasterDecodeOptions &options = {});
    // A picture shrunk (never enlarged) to fit maxSide x maxSide for display.
    // Formats that can scale while decoding (JPEG) always do; the others are
    // decoded whole, and refused with RasterBudgetError above
    // RasterLimits::maxPreviewPixels, so a tiny file declaring a huge canvas
    // costs a preview nothing. None when the bytes are not a picture.
    static std::optional<RasterPreview> preview(const QByteArray &bytes, int maxSide);
    // The same from a file; none when it is missing, unreadable, not a
    // picture or beyond the preview budget.
    static std::optional<QImage> previewFile(const QString &path, int maxSide);
    // What the file says about itself, without decoding its pixels.
    static std::optional<RasterMetadata> peekMetadata(const QByteArray &bytes);
    // The stored pixel size (before orientation) without decoding pixels.
    static std::optional<QSize> peekSize(const QByteArray &bytes);
    // The size decode() would give (upright by its orientation) read
    // from the header alone: none when decode() would give no image. JPEG and
    // PNG only need their header and a walk of their structure; other formats
    // are decoded. Throws RasterBudgetError as decode() does.
    static std::optional<QSize> peekDecodedSize(const QByteArray &bytes);
};

// Reads a whole picture file; throws FileRefusedError for a folder, an
// undecodable name or more than FileReadBudget::pictureBytes, FileSystemError
// when it cannot be read.
QByteArray readWholeFile(const QString &path);
