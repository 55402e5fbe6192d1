/*
 * Stitching runs as a chain in which each step narrows what the next must handle. stitch copies
 * the request to a worker, stitchImages turns it into plain paths, a colour and an output name,
 * and stitchPaths decodes, lays out, paints, encodes and writes. The geometry lives in
 * stitchLayout, which works on sizes alone and touches no pixels, so the canvas size is known and
 * checked before its memory is taken. Failures below stitch travel as records, and stitch turns a
 * failed record into an exception. The functions share no mutable state.
 */
#include "features/image_tools/data/services/image_stitch_service.h"

#include "core/async/background.h"
#include "core/file/lite_output_file_target.h"
#include "core/file/safe_output_file.h"
#include "core/raster/image_service_support.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "core/raster/raster_transform.h"
#include "features/image_tools/data/services/encoding/image_output_encoder.h"
#include "features/image_tools/data/services/image_tool_operation.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

QString stitchDirectionText(StitchDirection direction)
{
    switch (direction) {
    case StitchDirection::horizontal:
        return QStringLiteral("StitchDirection.horizontal");
    case StitchDirection::vertical:
        return QStringLiteral("StitchDirection.vertical");
    case StitchDirection::grid:
        return QStringLiteral("StitchDirection.grid");
    }
    return {};
}

// Expects the bare word, not the text stitchDirectionText makes: "StitchDirection.vertical"
// matches neither test and comes back as grid, as does an empty or unknown setting.
StitchDirection stitchDirectionFromSetting(const QString &value)
{
    if (value == QLatin1String("horizontal"))
        return StitchDirection::horizontal;
    if (value == QLatin1String("vertical"))
        return StitchDirection::vertical;
    return StitchDirection::grid;
}

// Picks the common width or height from a sorted copy, so the caller's order is untouched. "avg"
// takes the middle entry, not the arithmetic mean: {100, 200, 900} gives 200, and an even count
// takes the upper middle, so {100, 200, 300, 400} gives 300. No value means that each picture
// keeps its own side, which is also the answer for an unknown mode.
std::optional<int> stitchMatchTarget(std::vector<int> values, const QString &mode)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    if (mode == QLatin1String("min"))
        return values.front();
    if (mode == QLatin1String("max"))
        return values.back();
    if (mode == QLatin1String("avg"))
        return values[values.size() / 2];
    return std::nullopt;
}

// Works in two passes: the first fixes each picture's final size and the totals, the second places
// the pictures, since centring needs the finished canvas size. places keeps the order of sizes,
// and stitchPaths relies on that when it pairs them by index.
StitchLayout stitchLayout(const std::vector<QSize> &sizes, StitchDirection direction, int columns, int spacing,
                          const QString &widthMode, const QString &heightMode)
{
    std::vector<int> widths, heights;
    for (const QSize &size : sizes) {
        widths.push_back(size.width());
        heights.push_back(size.height());
    }
    const std::optional<int> targetWidth = stitchMatchTarget(widths, widthMode);
    const std::optional<int> targetHeight = stitchMatchTarget(heights, heightMode);
    std::vector<QSize> placed;
    qint64 sumWidth = 0, sumHeight = 0;
    int maxWidth = 0, maxHeight = 0;
    for (const QSize &size : sizes) {
        // Each side is replaced on its own, so the aspect ratio can change: 800x600 with a width
        // target of 400 and no height target becomes 400x600.
        const QSize p(targetWidth.value_or(size.width()), targetHeight.value_or(size.height()));
        placed.push_back(p);
        sumWidth += p.width();
        sumHeight += p.height();
        maxWidth = std::max(maxWidth, p.width());
        maxHeight = std::max(maxHeight, p.height());
    }
    // Signed and 64-bit, so that n - 1 stays a plain -1 for an empty list and the products below
    // are not computed in int.
    const qint64 n = qint64(placed.size());
    StitchLayout layout;
    switch (direction) {
    case StitchDirection::horizontal:
        layout.width = sumWidth + qint64(spacing) * (n - 1);
        layout.height = maxHeight;
        break;
    case StitchDirection::vertical:
        layout.width = maxWidth;
        layout.height = sumHeight + qint64(spacing) * (n - 1);
        break;
    case StitchDirection::grid: {
        // Must come before the division below. Only the grid reads columns, so the other
        // directions accept any value here.
        if (columns < 1)
            throw ArgumentError(QStringLiteral("网格列数必须大于 0"));
        // Rounds up so that a partly filled last row still gets its space: 7 pictures in 3 columns
        // give (7 + 2) / 3 = 3 rows. The width counts all columns, even when there are fewer
        // pictures than columns.
        const qint64 rows = (n + columns - 1) / columns;
        layout.width = qint64(columns) * maxWidth + qint64(spacing) * (columns - 1);
        layout.height = rows * maxHeight + qint64(spacing) * (rows - 1);
        break;
    }
    }
    qint64 x = 0, y = 0;
    for (qint64 i = 0; i < n; ++i) {
        const QSize p = placed[size_t(i)];
        switch (direction) {
        case StitchDirection::horizontal:
            // Centred across the row: a picture 400 high on a canvas 600 high starts at y = 100.
            layout.places.append(QRect(QPoint(int(x), int((layout.height - p.height()) / 2)), p));
            x += p.width() + spacing;
            break;
        case StitchDirection::vertical:
            layout.places.append(QRect(QPoint(int((layout.width - p.width()) / 2), int(y)), p));
            y += p.height() + spacing;
            break;
        case StitchDirection::grid:
            // Cells share the largest width and height, and a smaller picture sits in the top left
            // corner of its cell. With 3 columns, picture 4 lands in column 1, row 1, both counted
            // from 0.
            layout.places.append(
                QRect(QPoint(int(i % columns * (maxWidth + spacing)), int(i / columns * (maxHeight + spacing))), p));
            break;
        }
    }
    return layout;
}

ImageStitchService &ImageStitchService::instance()
{
    static ImageStitchService service;
    return service;
}

QCoro::Task<ImageStitchResult> ImageStitchService::stitch(ImageStitchRequest request) const
{
    // The lambda holds its own copy of the request, so the work does not depend on the caller's
    // data staying alive.
    auto work = runInBackground([request] {
        return image_tool_operation::thrownOnFailure(
            stitchImages(request.images, request.direction, request.columns, request.spacing, request.backgroundColor,
                         request.unifiedWidth, request.unifiedHeight, request.outputDir, request.outputFormat,
                         request.quality, request.suffix));
    });
    co_return co_await work;
}

ImageStitchResult ImageStitchService::stitchImages(const QList<StitchImage> &images, StitchDirection direction,
                                                   int columns, int spacing,
                                                   const std::optional<QColor> &backgroundColor,
                                                   const QString &unifiedWidth, const QString &unifiedHeight,
                                                   const QString &outputDir, const QString &outputFormat, int quality,
                                                   const QString &suffix)
{
    QStringList paths;
    for (const StitchImage &image : images)
        paths.append(image.path);
    std::optional<QRgb> background;
    if (backgroundColor)
        background = ImageServiceSupport::rgbaOf(*backgroundColor);
    // Lower-cased for the comparison and the file name; the failure text keeps the caller's
    // spelling.
    const QString format = outputFormat.toLower();
    if (format != QLatin1String("jpg") && format != QLatin1String("jpeg") && format != QLatin1String("png"))
        return ImageStitchResult::failure(QStringLiteral("不支持的输出格式: ") + outputFormat);
    // Named after the first picture, as the other tools name their results;
    // a taken name gets a counter when written.
    const QString requested = LiteOutputFileTarget::fileNameFromInput(format, paths.value(0), suffix);
    // paths.value(0) above gives an empty string for an empty list instead of reading out of
    // range; stitchPaths then refuses the list.
    const QString name = LiteOutputFileTarget::normalizeFileName(format, QStringLiteral("stitch"), requested);
    return stitchPaths(paths, direction, columns, spacing, background, unifiedWidth, unifiedHeight,
                       QDir(outputDir).filePath(name), quality);
}

ImageStitchResult ImageStitchService::stitchPaths(const QStringList &paths, StitchDirection direction, int columns,
                                                  int spacing, const std::optional<QRgb> &background,
                                                  const QString &unifiedWidth, const QString &unifiedHeight,
                                                  const QString &outputPath, int quality)
{
    if (paths.isEmpty())
        return ImageStitchResult::failure(QStringLiteral("没有输入图片"));
    const QString extension = lowerExtensionOf(outputPath);
    try {
        // All pictures are held decoded at once, because the layout needs every size before the
        // first one can be placed. The first missing or unreadable file ends the run before
        // anything is written.
        std::vector<QImage> pictures;
        for (const QString &path : paths) {
            if (!ImageServiceSupport::inputFileExists(path))
                return ImageStitchResult::failure(QStringLiteral("文件不存在: ") + path);
            std::optional<RasterImage> decoded = RasterDecoder::decodeFile(path);
            if (!decoded)
                return ImageStitchResult::failure(QStringLiteral("无法解析图片: ") + path);
            pictures.push_back(std::move(decoded->image));
        }

        std::vector<QSize> sizes;
        for (const QImage &p : pictures)
            sizes.push_back(p.size());
        const StitchLayout layout = stitchLayout(sizes, direction, columns, spacing, unifiedWidth, unifiedHeight);
        if (layout.width < 1 || layout.height < 1)
            throw StateError(QStringLiteral("拼接画布尺寸无效"));
        // Refuse before allocating: a canvas of many large pictures adds up fast.
        RasterLimits::checkPixels(layout.width, layout.height);

        // No background: clear around and between the pictures where the
        // format keeps alpha (PNG), white where it cannot (JPEG).
        const bool transparent = !background && extension == QLatin1String(".png");
        // A given background makes the canvas opaque even for PNG: its alpha is dropped in the
        // fill below. The casts to int rely on the pixel check above.
        QImage canvas(int(layout.width), int(layout.height),
                      transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (canvas.isNull())
            throw StateError(QStringLiteral("无法分配拼接画布"));
        if (transparent)
            canvas.fill(Qt::transparent);
        else
            canvas.fill(background ? qRgb(qRed(*background), qGreen(*background), qBlue(*background))
                                   : qRgb(255, 255, 255));
        {
            // The block ends the painter before the canvas is handed to an encoder.
            QPainter painter(&canvas);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            for (size_t i = 0; i < pictures.size(); ++i) {
                QImage &p = pictures[i];
                const QRect place = layout.places[qsizetype(i)];
                // A picture already at its final size is drawn as it is, without resampling. The
                // others get their own pixel check, since resizing allocates a further copy.
                if (place.size() != p.size()) {
                    RasterLimits::checkPixels(place.width(), place.height());
                    p = RasterTransform::resizeLinear(p, place.width(), place.height());
                }
                painter.drawImage(place.topLeft(), p);
                p = QImage(); // each resized copy goes as soon as it is drawn
            }
        }
        pictures.clear();

        QByteArray bytes;
        // For PNG the quality only selects a compression level, as the format is lossless; for
        // JPEG it is the quality itself, held to 1 to 100, so 0 becomes 1.
        if (extension == QLatin1String(".png"))
            bytes = RasterEncoder::png(canvas, ImageOutputEncoder::pngLevelForQuality(quality));
        else if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg"))
            bytes = RasterEncoder::jpeg(canvas, std::clamp(quality, 1, 100));
        else
            return ImageStitchResult::failure(QStringLiteral("不支持的输出格式: ") + extension);
        return ImageStitchResult::written(SafeOutputFile::writeBytes(outputPath, bytes));
    } catch (...) {
        // Catches everything, including the errors thrown by stitchLayout and the limit checks,
        // which keeps the promise that callers get a record.
        return ImageStitchResult::failure(ImageServiceSupport::failureText(std::current_exception()));
    }
}
