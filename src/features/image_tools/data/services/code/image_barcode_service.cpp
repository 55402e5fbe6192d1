/*
 * Draws text as a linear barcode and hands the encoded picture to the file writer. A job starts in
 * writeBarcode, which moves the blocking work to a worker. There renderBarcode maps the type name
 * to a symbology, gets the bars from barsFor and paints them, plus an optional caption, into one
 * ARGB32 image. All of the bytes are encoded before the output is written, so a refusal while
 * drawing leaves nothing half written.
 */
#include "features/image_tools/data/services/code/image_barcode_service.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/file/safe_output_file.h"
#include "core/raster/bitmap_font.h"
#include "core/raster/image_service_support.h"
#include "core/raster/raster_encoder.h"
#include "core/raster/raster_image.h"
#include "features/image_tools/data/services/code/barcode_content_rules.h"
#include "features/image_tools/data/services/code/code_matrix.h"

#include <QtGui/QImage>

#include <algorithm>
#include <cmath>

ImageBarcodeService &ImageBarcodeService::instance()
{
    static ImageBarcodeService service;
    return service;
}

BarcodeSymbology ImageBarcodeService::barcodeForType(const QString &type)
{
    static const std::pair<const char *, BarcodeSymbology> table[] = {
        {"Code128", BarcodeSymbology::code128}, {"Code39", BarcodeSymbology::code39},
        {"EAN13", BarcodeSymbology::ean13},     {"EAN8", BarcodeSymbology::ean8},
        {"UPCA", BarcodeSymbology::upcA},       {"UPCE", BarcodeSymbology::upcE},
        {"ITF", BarcodeSymbology::itf},         {"Code93", BarcodeSymbology::code93},
    };
    for (const auto &[name, symbology] : table)
        if (type == QLatin1String(name))
            return symbology;
    return BarcodeSymbology::code128;
}

QList<QRect> ImageBarcodeService::barsFor(const QString &data, BarcodeSymbology symbology, int width, int height)
{
    // The rules may rewrite the text, so the bars encode the normalized form and not data itself.
    const BarcodeContentCheck checked = BarcodeContentRules::check(symbology, data);
    if (!checked.accepted())
        throw ArgumentError(*checked.error);
    return CodeMatrix::linearBars(checked.normalized, symbology, width, height);
}

QCoro::Task<QString> ImageBarcodeService::writeBarcode(ImageBarcodeRequest request) const
{
    // The request is captured by value, so the worker keeps its own copy whatever happens to the
    // coroutine's frame.
    auto work = runInBackground([request] {
        const QByteArray bytes = renderBarcode(request.data, request.type, request.width, request.height,
                                               request.foregroundColor, request.backgroundColor, request.showText,
                                               request.format);
        return SafeOutputFile::writeBytes(request.outputFolder, request.outputPath, bytes);
    });
    co_return co_await work;
}

QByteArray ImageBarcodeService::renderBarcode(const QString &data, const QString &type, int width, int height,
                                              const QColor &foregroundColor, const QColor &backgroundColor,
                                              bool showText, const QString &format)
{
    // This also keeps the clamps below valid, as width - 1 and height - 1 must not fall under
    // their lower bound of 0.
    if (width < 1 || height < 1)
        throw ArgumentError(QStringLiteral("条形码尺寸必须大于 0"));
    const BarcodeSymbology symbology = barcodeForType(type);
    // Summed in 64 bits so that a height near the int limit cannot wrap before the pixel check
    // sees it. A height of 100 with a caption gives 126 rows.
    const qint64 pictureHeight = qint64(height) + (showText ? 26 : 0);
    RasterLimits::checkPixels(width, pictureHeight);
    const QRgb foreground = ImageServiceSupport::rgbaOf(foregroundColor),
               background = ImageServiceSupport::rgbaOf(backgroundColor);

    // Asked for before the image is allocated, so refused content costs no pixel memory.
    const QList<QRect> bars = barsFor(data, symbology, width, height);
    QImage picture(width, int(pictureHeight), QImage::Format_ARGB32);
    if (picture.isNull())
        throw StateError(QStringLiteral("无法分配条形码图片"));
    // A new QImage holds undefined pixels; the gaps between bars and the caption strip get their
    // colour only here.
    picture.fill(background);
    for (const QRect &bar : bars) {
        const int left = std::clamp(bar.x(), 0, width - 1), top = std::clamp(bar.y(), 0, height - 1);
        // Right and bottom are exclusive ends. With a width of 300, a bar at x 298 that is 5 wide
        // fills columns 298 and 299. The bottom stops at height, not pictureHeight, which keeps
        // bars out of the caption strip.
        const int right = std::clamp(bar.x() + bar.width(), 0, width);
        const int bottom = std::clamp(bar.y() + bar.height(), 0, height);
        for (int y = top; y < bottom; ++y) {
            auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
            std::fill(row + left, row + std::max(left, right), foreground);
        }
    }
    if (showText) {
        const BitmapFont &font = BitmapFont::label14();
        // Centres the caption: 300 wide with a 60 px text starts at 150 - 30 = 120. A text wider
        // than the picture gives a negative start, so both of its ends fall outside.
        const int left = ImageServiceSupport::roundHalfAway(width / 2.0)
                         - ImageServiceSupport::roundHalfAway(font.measure(data) / 2.0);
        font.draw(picture, left, height + 6, data, foreground);
    }
    if (format == QLatin1String("jpg") || format == QLatin1String("jpeg"))
        return RasterEncoder::jpeg(picture, 95);
    return RasterEncoder::png(picture, 6);
}
