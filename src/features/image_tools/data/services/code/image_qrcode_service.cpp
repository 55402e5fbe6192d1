/*
 * Finds the text of a QR code in a picture file and turns every outcome into a result record.
 * decode moves decodeFile to a worker; decodeFile loads the picture, tries readFrom on it as it is
 * and, for a small one, again at double size.
 */
#include "features/image_tools/data/services/code/image_qrcode_service.h"

#include "core/async/background.h"
#include "core/raster/image_service_support.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_transform.h"
#include "features/image_tools/data/services/code/code_matrix.h"

#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include <algorithm>

namespace {

// CodeMatrix reads raw bytes in R, G, B, A order, hence the conversion. The converted image stays
// in a local because constBits points into it, and the stride is passed because rows may be
// padded.
std::optional<QString> readFrom(const QImage &image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    return CodeMatrix::readQrCode(rgba.constBits(), rgba.width(), rgba.height(), rgba.bytesPerLine());
}

} // namespace

ImageQRCodeService &ImageQRCodeService::instance()
{
    static ImageQRCodeService service;
    return service;
}

QCoro::Task<ImageQRCodeDecodeResult> ImageQRCodeService::decode(QString path) const
{
    auto work = runInBackground([path] { return decodeFile(path); });
    co_return co_await work;
}

ImageQRCodeDecodeResult ImageQRCodeService::decodeFile(const QString &path)
{
    // The try spans loading, resizing and reading, so whatever they throw becomes a failure text.
    try {
        if (!QFileInfo(path).isFile())
            return ImageQRCodeDecodeResult::failure(QStringLiteral("图片文件不存在"));
        const std::optional<RasterImage> decoded = RasterDecoder::decodeFile(path);
        if (!decoded)
            return ImageQRCodeDecodeResult::failure(QStringLiteral("图片格式不支持或文件已损坏"));
        const QImage &image = decoded->image;
        std::optional<QString> text = readFrom(image);
        // Tiny modules may read once doubled; a large photo is never doubled.
        if (!text && std::max(image.width(), image.height()) < retrySideLimit)
            text = readFrom(RasterTransform::resizeNearest(image, image.width() * 2, image.height() * 2));
        // A code holding only white space counts as not found. Callers get the text without its
        // outer blanks.
        const QString trimmed = text.value_or(QString()).trimmed();
        if (trimmed.isEmpty())
            return ImageQRCodeDecodeResult::failure(QStringLiteral("未识别到二维码内容"));
        return ImageQRCodeDecodeResult::decoded(trimmed);
    } catch (...) {
        return ImageQRCodeDecodeResult::failure(ImageServiceSupport::failureText(std::current_exception()));
    }
}
