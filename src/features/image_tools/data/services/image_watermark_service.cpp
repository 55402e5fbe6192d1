/*
 * Puts a text or a picture onto an image and writes the result as a new encoded file. addWatermark
 * moves the work to a worker and chooses the route by whether a watermark picture was given. The
 * text route first tries to re-encode a JPEG while it is being decoded, and falls back to decoding
 * the whole image; the picture route decodes both files, scales the mark and paints it. Size and
 * position come from small helpers that touch no files, so measuring and drawing use the same
 * numbers. Both routes catch their own exceptions and answer records, which addWatermark turns
 * back into an exception on failure.
 */
#include "features/image_tools/data/services/image_watermark_service.h"

#include "core/async/background.h"
#include "core/file/safe_output_file.h"
#include "core/log/log.h"
#include "core/raster/bitmap_font.h"
#include "core/raster/image_service_support.h"
#include "core/raster/jpeg_recode.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_transform.h"
#include "features/image_tools/data/services/encoding/image_output_encoder.h"
#include "features/image_tools/data/services/image_tool_operation.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Built on first use rather than at program start; the language makes that first construction
// thread-safe, which matters as the callers run on workers.
const TaggedLogger &logger()
{
    static const TaggedLogger log(QStringLiteral("ImageWatermark"));
    return log;
}

// Last step of both routes when a fully decoded image is at hand; answers the path that was
// written. The quality of 90 matches the one in the JPEG recode request, so a text mark gets the
// same setting on either path. Change them together.
QString writeEncoded(const RasterImage &image, const QString &inputPath, const std::optional<QString> &outputPath,
                     const QString &suffix, const std::shared_ptr<const OutputFolder> &outputFolder)
{
    const EncodedImageOutput encoded = ImageOutputEncoder::encode(image, inputPath, outputPath, 90);
    return SafeOutputFile::writeBytes(outputFolder, encoded.resolvePath(suffix, inputPath, outputPath),
                                      encoded.bytes());
}

} // namespace

ImageWatermarkService &ImageWatermarkService::instance()
{
    static ImageWatermarkService service;
    return service;
}

// Maps a free font size to one of three bitmap font sizes: 18 gives 14, 19 to 36 give 24, and 37
// or more gives 48.
int ImageWatermarkService::fontPixelSize(int fontSize)
{
    if (fontSize <= 18)
        return 14;
    return fontSize <= 36 ? 24 : 48;
}

// Chooses black around bright text and white around dark text, with the text's own alpha. The
// weights add up to 1000, so brightness runs from 0 to 255: yellow (255, 255, 0) gives 225.93 and
// a black outline, blue (0, 0, 255) gives 29.07 and a white one. A grey of exactly 128 counts as
// dark.
QRgb ImageWatermarkService::outlineColour(quint32 argb)
{
    const double brightness = (qRed(argb) * 299.0 + qGreen(argb) * 587.0 + qBlue(argb) * 114.0) / 1000.0;
    const int alpha = qAlpha(argb);
    return brightness > 128 ? qRgba(0, 0, 0, alpha) : qRgba(255, 255, 255, alpha);
}

// Paints from back to front: shadow, then outline, then the text itself, which would be covered if
// it came earlier. The outline is the same text drawn at the eight neighbouring pixels. x and y
// are the text's position without these extras, which reach past it.
void ImageWatermarkService::drawTextMark(QImage &image, int x, int y, const QString &text, quint32 argb, int pixelSize,
                                         bool shadow)
{
    const BitmapFont &font = BitmapFont::sans(pixelSize);
    if (shadow)
        font.draw(image, x + 2, y + 2, text, qRgba(0, 0, 0, qAlpha(argb)));
    const QRgb outline = outlineColour(argb);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx != 0 || dy != 0)
                font.draw(image, x + dx, y + dy, text, outline);
    font.draw(image, x, y, text, argb);
}

QImage ImageWatermarkService::withOpacity(const QImage &mark, double opacity)
{
    if (!(opacity < 1)) // 1 or more, or not a number
        return mark;
    // This format keeps colour and alpha independent, so the loop can swap the top byte and leave
    // the colour bits alone. A premultiplied format would need its colours scaled too.
    QImage out = mark.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Half values round up: 255 at an opacity of 0.5 is 127.5 and becomes 128. A negative
            // opacity is clamped to fully transparent.
            const int alpha = std::clamp(ImageServiceSupport::roundHalfAway(qAlpha(row[x]) * opacity), 0, 255);
            row[x] = (row[x] & 0x00FFFFFFu) | (quint32(alpha) << 24);
        }
    }
    return out;
}

// The margins only set the first tile; the gap between tiles is a fixed 100 pixels. On a 500x300
// image with text 150 wide, size 24 and margins of 10, x takes 10 and 260 and y takes 10, 134 and
// 258, which makes six tiles. Tiles may run over the right and bottom edges, and a margin beyond
// the image gives an empty list.
QList<QPoint> ImageWatermarkService::textTiles(QSize image, int textWidth, int pixelSize, int marginX, int marginY)
{
    QList<QPoint> points;
    for (qint64 y = marginY; y < image.height(); y += pixelSize + 100)
        for (qint64 x = marginX; x < image.width(); x += qint64(textWidth) + 100)
            points.append(QPoint(int(x), int(y)));
    return points;
}

QSize ImageWatermarkService::textMarkSize(const QString &text, int fontSize)
{
    const int pixelSize = fontPixelSize(fontSize);
    int textWidth = BitmapFont::sans(pixelSize).measure(text);
    // Stands in for text the font measures as 0 wide, with one square per UTF-16 unit: two
    // characters at size 24 count as 48.
    if (textWidth == 0)
        textWidth = pixelSize * int(text.size());
    return {textWidth, pixelSize};
}

// Answers top left corners: many for tiling, possibly none, and exactly one for any other
// position. writeTextWatermark draws at these points.
QList<QPoint> ImageWatermarkService::textMarkPlaces(QSize image, const QString &text, int fontSize,
                                                    WatermarkPosition position, int marginX, int marginY)
{
    const QSize mark = textMarkSize(text, fontSize);
    if (position == WatermarkPosition::tile)
        return textTiles(image, mark.width(), mark.height(), marginX, marginY);
    const WatermarkOffset at = WatermarkLayout::offsetFor(image.width(), image.height(), mark.width(), mark.height(),
                                                          marginX, marginY, position);
    return {QPoint(at.x, at.y)};
}

QImage ImageWatermarkService::textMarkLayer(const QString &text, quint32 argb, int fontSize, bool shadow,
                                            QPoint *origin)
{
    const QSize mark = textMarkSize(text, fontSize);
    // Room for the outline, the shadow, glyphs that overhang their advance
    // and the further lines of a text with line breaks.
    const int pad = 4 + mark.height() / 2;
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    QImage layer(std::max(1, mark.width() + 2 * pad), mark.height() * lines + 2 * pad, QImage::Format_ARGB32);
    layer.fill(Qt::transparent);
    drawTextMark(layer, pad, pad, text, argb, mark.height(), shadow);
    if (origin)
        *origin = QPoint(pad, pad);
    return layer;
}

// The scale is a share of the main image's width, and the height follows the mark's own
// proportions: an image 1000 wide, a scale of 0.2 and a mark of 400x100 give 200x50.
QSize ImageWatermarkService::imageMarkSize(QSize image, QSize mark, double scale)
{
    const double scaledWidth = std::round(image.width() * scale);
    const double scaledHeight = std::round(scaledWidth * mark.height() / double(mark.width()));
    // Has to precede the casts, because converting infinity or NaN to an integer is undefined. It
    // also catches a mark of width 0, whose division above gives no finite height.
    if (!std::isfinite(scaledWidth) || !std::isfinite(scaledHeight) || scaledWidth < 0 || scaledHeight < 0)
        throw ArgumentError(QStringLiteral("水印缩放比例无效"));
    RasterLimits::checkPixels(qint64(scaledWidth), qint64(scaledHeight));
    return {int(scaledWidth), int(scaledHeight)};
}

// Unlike textTiles, the margin serves both as the start and as the gap. On an image 500 wide, a
// mark 200 wide with a margin of 20 steps by 220 and lands at x = 20, 240 and 460.
QList<QPoint> ImageWatermarkService::imageTiles(QSize image, QSize mark, int marginX, int marginY)
{
    const qint64 stepX = std::clamp<qint64>(qint64(mark.width()) + marginX, 0, image.width());
    const qint64 stepY = std::clamp<qint64>(qint64(mark.height()) + marginY, 0, image.height());
    QList<QPoint> points;
    // A negative margin as large as the mark brings the step down to 0, and the loops below would
    // then never end.
    if (stepX == 0 || stepY == 0)
        return points;
    for (qint64 y = marginY; y < image.height(); y += stepY)
        for (qint64 x = marginX; x < image.width(); x += stepX)
            points.append(QPoint(int(x), int(y)));
    return points;
}

QCoro::Task<ImageWatermarkResult> ImageWatermarkService::addWatermark(ImageWatermarkRequest request) const
{
    // The worker keeps its own copy of the request. A present watermarkPath selects the picture
    // route even if a text is set as well.
    auto work = runInBackground([request] {
        const ImageWatermarkRequest &r = request;
        return image_tool_operation::thrownOnFailure(
            r.watermarkPath ? writeImageWatermark(r.inputPath, *r.watermarkPath, r.scale, r.opacity, r.position,
                                                  r.marginX, r.marginY, r.outputPath, r.suffix, r.outputFolder)
                            : writeTextWatermark(r.inputPath, r.text, r.argb, r.fontSize, r.position, r.marginX,
                                                 r.marginY, r.shadow, r.outputPath, r.suffix, r.outputFolder));
    });
    co_return co_await work;
}

ImageWatermarkResult ImageWatermarkService::writeTextWatermark(const QString &inputPath, const QString &text,
                                                               quint32 argb, int fontSize, WatermarkPosition position,
                                                               int marginX, int marginY, bool shadow,
                                                               const std::optional<QString> &outputPath,
                                                               const QString &suffix,
                                                               const std::shared_ptr<const OutputFolder> &outputFolder)
{
    const TaggedLogger &log = logger();
    log.i(QStringLiteral("=== 开始添加文字水印 ==="));
    log.i(QStringLiteral("输入路径: ") + inputPath);
    log.i(QStringLiteral("水印文字: \"") + text + QLatin1Char('"'));
    log.i(QStringLiteral("颜色(ARGB): 0x") + QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0')));
    log.i(QStringLiteral("位置: %1, 边距: X=%2, Y=%3").arg(watermarkPositionText(position)).arg(marginX).arg(marginY));
    try {
        if (!ImageServiceSupport::inputFileExists(inputPath)) {
            const QString error = ImageServiceSupport::missingInputText(inputPath);
            log.e(error);
            return ImageWatermarkResult::failure(error);
        }
        // Read once, so that the recode attempt and the full decode work from the same bytes.
        const QByteArray input = readWholeFile(inputPath);
        const QSize markSize = textMarkSize(text, fontSize);
        const int pixelSize = markSize.height(), textWidth = markSize.width();
        // Must give the same place as textMarkPlaces does for a single mark, since it tells the
        // recoder where painting starts while draw uses the other.
        const auto offset = [&](QSize size) {
            return WatermarkLayout::offsetFor(size.width(), size.height(), textWidth, pixelSize, marginX, marginY,
                                              position);
        };
        // Shared by both routes. Places are worked out from the size of the image it is handed,
        // and only a single mark is logged, not each tile.
        const auto draw = [&](QImage &image) {
            const QList<QPoint> places = textMarkPlaces(image.size(), text, fontSize, position, marginX, marginY);
            if (position != WatermarkPosition::tile && !places.isEmpty())
                log.i(QStringLiteral("绘制水印: 位置=(%1, %2)").arg(places[0].x()).arg(places[0].y()));
            for (const QPoint &p : places)
                drawTextMark(image, p.x(), p.y(), text, argb, pixelSize, shadow);
        };
        // JPEG out of JPEG: rows above the mark are encoded while the rest
        // decodes. Glyphs, outline and shadow stay well within a line above
        // the mark's top and below.
        if (ImageOutputEncoder::asJpeg({}, inputPath, outputPath)) {
            // paintFrom names the first row that painting may touch. A mark of size 24 at y = 900
            // gives 900 - 48 - 4 = 848; tiles are spread over the whole image, so they start from
            // row 0.
            const JpegRecode::Request request{.quality = 90,
                                              .paintFrom =
                                                  [&](QSize size) {
                                                      return position == WatermarkPosition::tile
                                                                 ? 0
                                                                 : offset(size).y - 2 * pixelSize - 4;
                                                  },
                                              .paint = draw};
            // No result is not a failure: control falls through to the full decode below.
            if (std::optional<JpegRecode::Result> recoded = JpegRecode::recode(input, request)) {
                // The test above passed empty bytes just to ask whether the output is a JPEG. This
                // call wraps the real ones with the same paths, and that is why encoded is used
                // below without a check.
                const std::optional<EncodedImageOutput> encoded =
                    ImageOutputEncoder::asJpeg(std::move(recoded->bytes), inputPath, outputPath);
                const QString written = SafeOutputFile::writeBytes(
                    outputFolder, encoded->resolvePath(suffix, inputPath, outputPath), encoded->bytes());
                log.i(QStringLiteral("=== 文字水印添加成功: ") + written + QStringLiteral(" ==="));
                return ImageWatermarkResult::written(written);
            }
        }
        std::optional<RasterImage> decoded = RasterDecoder::decode(input);
        if (!decoded) {
            const QString error = QStringLiteral("Cannot parse image file");
            log.e(error);
            return ImageWatermarkResult::failure(error);
        }
        // A reference, so that draw changes the picture inside decoded, which is what writeEncoded
        // receives; a copy would leave the output unmarked.
        QImage &image = decoded->image;
        log.d(QStringLiteral("图片尺寸: %1 x %2").arg(image.width()).arg(image.height()));
        log.d(QStringLiteral("颜色: R=%1, G=%2, B=%3, A=%4")
                  .arg(qRed(argb))
                  .arg(qGreen(argb))
                  .arg(qBlue(argb))
                  .arg(qAlpha(argb)));

        log.d(QStringLiteral("文字尺寸: %1 x %2").arg(textWidth).arg(pixelSize));

        draw(image);

        const QString written = writeEncoded(*decoded, inputPath, outputPath, suffix, outputFolder);
        log.i(QStringLiteral("=== 文字水印添加成功: ") + written + QStringLiteral(" ==="));
        return ImageWatermarkResult::written(written);
    } catch (...) {
        // The log gets the exception itself, while the record carries only its text.
        log.e(QStringLiteral("添加文字水印失败"), LogError(std::current_exception(), true));
        return ImageWatermarkResult::failure(ImageServiceSupport::failureText(std::current_exception()));
    }
}

ImageWatermarkResult ImageWatermarkService::writeImageWatermark(const QString &inputPath, const QString &watermarkPath,
                                                                double scale, double opacity,
                                                                WatermarkPosition position, int marginX, int marginY,
                                                                const std::optional<QString> &outputPath,
                                                                const QString &suffix,
                                                                const std::shared_ptr<const OutputFolder> &outputFolder)
{
    try {
        // Both files are checked before either is decoded, so a missing mark costs no decoding of
        // the main image.
        if (!ImageServiceSupport::inputFileExists(inputPath))
            return ImageWatermarkResult::failure(ImageServiceSupport::missingInputText(inputPath));
        if (!ImageServiceSupport::inputFileExists(watermarkPath))
            return ImageWatermarkResult::failure(QStringLiteral("水印图片不存在: ") + watermarkPath);
        std::optional<RasterImage> main = RasterDecoder::decodeFile(inputPath);
        if (!main)
            return ImageWatermarkResult::failure(QStringLiteral("无法解析主图"));
        std::optional<RasterImage> mark = RasterDecoder::decodeFile(watermarkPath);
        if (!mark)
            return ImageWatermarkResult::failure(QStringLiteral("无法解析水印图片"));

        // Painting goes through this reference into main, which is encoded at the end.
        QImage &image = main->image;
        const QSize markSize = imageMarkSize(image.size(), mark->image.size(), scale);
        const int markWidth = markSize.width(), markHeight = markSize.height();
        QImage scaled;
        // A side of 0 leaves scaled null; the painting is then skipped and the image is still
        // written, without a mark.
        if (markWidth > 0 && markHeight > 0) {
            // Keep an alpha channel the file declared even when every pixel is opaque.
            const QImage source = mark->hasAlpha ? mark->image.convertToFormat(QImage::Format_ARGB32) : mark->image;
            // Scaling comes before the opacity step, so that step runs over the mark at its final
            // size.
            scaled = RasterTransform::resizeLinear(source, markWidth, markHeight);
            if (mark->hasAlpha)
                scaled = withOpacity(scaled.convertToFormat(QImage::Format_ARGB32), opacity);
        }
        // The full-size mark is no longer needed, so its memory goes before painting and encoding.
        mark.reset();

        if (!scaled.isNull()) {
            // Lives only inside this block, so painting has ended before writeEncoded reads the
            // image. Parts of a mark beyond the image's edges are clipped.
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            if (position == WatermarkPosition::tile) {
                for (const QPoint &p : imageTiles(image.size(), scaled.size(), marginX, marginY))
                    painter.drawImage(p, scaled);
            } else {
                const WatermarkOffset at = WatermarkLayout::offsetFor(image.width(), image.height(), scaled.width(),
                                                                      scaled.height(), marginX, marginY, position);
                painter.drawImage(QPoint(at.x, at.y), scaled);
            }
        }
        return ImageWatermarkResult::written(writeEncoded(*main, inputPath, outputPath, suffix, outputFolder));
    } catch (...) {
        return ImageWatermarkResult::failure(ImageServiceSupport::failureText(std::current_exception()));
    }
}
