/*
 * Compresses one picture file, by a short way or a long one. Without size bounds, and when the
 * input's name leads to JPEG, compressFile() first tries to recode the bytes directly; if that
 * gives no result, or bounds are set, it decodes, shrinks and encodes again. The input's extension
 * picks the format, and resolveOutputPath() then fits the output name to it. Failures inside
 * become result records, which compress() turns back into exceptions for its caller.
 */
#include "features/image_tools/data/services/image_compress_service.h"

#include "core/async/background.h"
#include "core/file/safe_output_file.h"
#include "core/raster/image_service_support.h"
#include "core/raster/jpeg_recode.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "core/raster/raster_transform.h"
#include "features/image_tools/data/services/encoding/image_output_encoder.h"
#include "features/image_tools/data/services/image_tool_operation.h"

#include <algorithm>

ImageCompressService &ImageCompressService::instance()
{
    static ImageCompressService service;
    return service;
}

QCoro::Task<ImageCompressResult> ImageCompressService::compress(ImageCompressRequest request) const
{
    // The request is captured by value, so the worker does not depend on the caller's copy.
    auto work = runInBackground([request] {
        return image_tool_operation::thrownOnFailure(compressFile(request.inputPath, request.suffix, request.quality,
                                                                  request.maxWidth, request.maxHeight,
                                                                  request.outputPath, request.outputFolder));
    });
    co_return co_await work;
}

ImageCompressResult ImageCompressService::compressFile(const QString &inputPath, const QString &suffix, int quality,
                                                       std::optional<int> maxWidth, std::optional<int> maxHeight,
                                                       const std::optional<QString> &outputPath,
                                                       const std::shared_ptr<const OutputFolder> &outputFolder)
{
    try {
        if (!ImageServiceSupport::inputFileExists(inputPath))
            return ImageCompressResult::failure(ImageServiceSupport::missingInputText(inputPath));
        const QString inputExtension = lowerExtensionOf(inputPath);
        const bool jpegName = inputExtension == QLatin1String(".jpg") || inputExtension == QLatin1String(".jpeg");
        const QByteArray input = readWholeFile(inputPath);
        // JPEG to JPEG at its own size: encoded while it decodes.
        const bool jpegOut = inputExtension != QLatin1String(".png") && inputExtension != QLatin1String(".gif");
        // A bound that is set rules out the short way, even one larger than the picture.
        if (!maxWidth && !maxHeight && jpegOut) {
            // An empty result is no failure; the full decode below takes over.
            if (const std::optional<JpegRecode::Result> recoded =
                    JpegRecode::recode(input, {.quality = std::clamp(quality, 1, 100)})) {
                const QString extension = jpegName ? inputExtension : QStringLiteral(".jpg");
                const QString path = resolveOutputPath(extension, suffix, inputPath, outputPath);
                return ImageCompressResult::written(SafeOutputFile::writeBytes(outputFolder, path, recoded->bytes),
                                                    recoded->bytes.size());
            }
        }
        std::optional<RasterImage> decoded = RasterDecoder::decode(input);
        if (!decoded)
            return ImageCompressResult::failure(QStringLiteral("Cannot parse image file"));
        QImage image = decoded->image;
        if (maxWidth || maxHeight) {
            const double w = image.width(), h = image.height();
            // A missing bound falls back to the picture's own size and so limits nothing.
            const double mw = maxWidth.value_or(image.width());
            const double mh = maxHeight.value_or(image.height());
            double s = mw < w ? mw / w : 1.0;
            // The height is tested after the width's scale: 4000 x 3000 within 1000 x 600 first
            // gets 0.25, but 750 rows exceed 600, so the scale becomes 0.2 and the result 800 x
            // 600.
            if (h * s > mh)
                s = mh / h;
            // Pictures are shrunk, never enlarged.
            if (s < 1) {
                // Very flat pictures could round to zero: 4000 x 10 at width 100 gives 0.25 rows,
                // raised to 1.
                const int tw = std::max(1, ImageServiceSupport::roundHalfAway(w * s));
                const int th = std::max(1, ImageServiceSupport::roundHalfAway(h * s));
                image = RasterTransform::resizeLinear(image, tw, th);
            }
        }

        // A reference into decoded, so it must not be used after the reset below.
        const QByteArray &icc = decoded->metadata.iccProfile;
        QByteArray bytes;
        QString extension;
        if (inputExtension == QLatin1String(".png")) {
            // PNG is lossless, so quality only sets the compression level here: 80 gives level 2.
            bytes = RasterEncoder::png(image, ImageOutputEncoder::pngLevelForQuality(quality), icc);
            extension = inputExtension;
        } else if (inputExtension == QLatin1String(".gif")) {
            bytes = RasterEncoder::gif(image);
            extension = inputExtension;
        } else {
            bytes = RasterEncoder::jpeg(image, std::clamp(quality, 1, 100), icc);
            extension = jpegName ? inputExtension : QStringLiteral(".jpg");
        }
        // image may share its pixels with decoded, so both are released to free the memory before
        // writing.
        decoded.reset();
        image = QImage();

        // The given output path keeps its name only when its own extension
        // names what was encoded.
        const QString path = resolveOutputPath(extension, suffix, inputPath, outputPath);
        const QString written = SafeOutputFile::writeBytes(outputFolder, path, bytes);
        // Reports the path that writeBytes() returned, not the one asked for.
        return ImageCompressResult::written(written, bytes.size());
    } catch (...) {
        return ImageCompressResult::failure(ImageServiceSupport::failureText(std::current_exception()));
    }
}
