/*
 * Strips metadata by encoding the pixels anew, so nothing of the old container is carried over
 * except the colour profile handed on in the decode path. The file name decides the output type,
 * and with it the route: PNG output goes through a full decode, while JPEG output first tries a
 * direct recode and falls back to the full decode when that yields nothing. Both routes write
 * through SafeOutputFile and report the path it returns. Failures travel as records and become
 * exceptions only in the asynchronous entry point.
 */
#include "features/image_tools/data/services/image_metadata_remove_service.h"

#include "core/async/background.h"
#include "core/file/lite_output_file_target.h"
#include "core/file/safe_output_file.h"
#include "core/raster/image_service_support.h"
#include "core/raster/jpeg_recode.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "core/raster/raster_transform.h"
#include "features/image_tools/data/services/encoding/image_output_encoder.h"
#include "features/image_tools/data/services/image_tool_operation.h"

#include <QtCore/QDir>

ImageMetadataRemoveService &ImageMetadataRemoveService::instance()
{
    static ImageMetadataRemoveService service;
    return service;
}

QImage ImageMetadataRemoveService::applyOrientation(const QImage &image, int orientation)
{
    return RasterTransform::applyOrientation(image, orientation);
}

// The request is copied into the worker, which also keeps its shared output folder alive until the
// file is done. A failure record is turned into an exception inside the worker and surfaces at the
// co_await.
QCoro::Task<ImageMetadataRemoveResult> ImageMetadataRemoveService::remove(ImageMetadataRemoveRequest request) const
{
    auto work = runInBackground([request] {
        return image_tool_operation::thrownOnFailure(removeFromFile(request.inputPath, request.quality,
                                                                    request.keepOrientation, request.outputDir,
                                                                    request.suffix, request.outputFolder));
    });
    co_return co_await work;
}

ImageMetadataRemoveResult ImageMetadataRemoveService::removeFromFile(
    const QString &inputPath, int quality, bool keepOrientation, const QString &outputDir, const QString &suffix,
    const std::shared_ptr<const OutputFolder> &outputFolder)
{
    try {
        if (!ImageServiceSupport::inputFileExists(inputPath))
            return ImageMetadataRemoveResult::failure(ImageServiceSupport::missingInputText(inputPath));
        const QString extension = lowerExtensionOf(inputPath);
        RasterDecodeOptions options;
        // The decoder turns every picture upright as the other tools see it;
        // without keepOrientation it stays in stored pixel order instead, as
        // if its orientation entry had been deleted before decoding.
        options.applyOrientation = keepOrientation;
        // WebP input is written as PNG, so the result gets a new extension and the quality setting
        // has no effect on it.
        const bool pngOutput = extension == QLatin1String(".png") || extension == QLatin1String(".webp");
        const bool jpegName = extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg");
        // The name says what the bytes are: every other input (TIFF, BMP, GIF)
        // comes out as JPEG, as compress, resize and rotate name it.
        const QString outputExtension = pngOutput  ? QStringLiteral(".png")
                                        : jpegName ? extension
                                                   : QStringLiteral(".jpg");
        const QString name = LiteOutputFileTarget::fileNameFromInput(outputExtension, inputPath, suffix);
        const QByteArray input = readWholeFile(inputPath);
        // A JPEG that stays in its pixel order: encoded while it decodes.
        if (!pngOutput) {
            // The orientation choice has to be passed here as well, or the two routes would turn
            // the same picture differently. Quality is clamped the same way in both: 0 becomes 1
            // and 150 becomes 100.
            const JpegRecode::Request request{.quality = std::clamp(quality, 1, 100),
                                              .applyOrientation = options.applyOrientation};
            // An empty result is not an error; it means this input needs the full decode below,
            // which reuses the bytes already read.
            if (const std::optional<JpegRecode::Result> recoded = JpegRecode::recode(input, request)) {
                const QString written =
                    SafeOutputFile::writeBytes(outputFolder, QDir(outputDir).filePath(name), recoded->bytes);
                return ImageMetadataRemoveResult::written(written, recoded->size.width(), recoded->size.height());
            }
        }
        std::optional<RasterImage> decoded = RasterDecoder::decode(input, options);
        if (!decoded)
            return ImageMetadataRemoveResult::failure(QStringLiteral("无法解码图片"));
        // The colour profile is colour, not private data: it alone survives.
        const QByteArray icc = decoded->metadata.iccProfile;
        // The profile must be copied out before this call, because it is part of the metadata
        // being cleared.
        decoded->clearMetadata();
        // Moving the picture out and dropping the rest means that the decoder's other data is not
        // held in memory during encoding.
        QImage image = std::move(decoded->image);
        decoded.reset();

        const QByteArray bytes = pngOutput ? RasterEncoder::png(image, 6, icc)
                                           : RasterEncoder::jpeg(image, std::clamp(quality, 1, 100), icc);
        const QString written = SafeOutputFile::writeBytes(outputFolder, QDir(outputDir).filePath(name), bytes);
        return ImageMetadataRemoveResult::written(written, image.width(), image.height());
    } catch (const AppException &error) {
        // Handlers are tried from top to bottom, so the application's own message is preferred,
        // then the library's text, then a general one. Together they keep the promise that no
        // exception leaves this method.
        return ImageMetadataRemoveResult::failure(error.message());
    } catch (const std::exception &error) {
        return ImageMetadataRemoveResult::failure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        return ImageMetadataRemoveResult::failure(ImageServiceSupport::failureText(std::current_exception()));
    }
}
