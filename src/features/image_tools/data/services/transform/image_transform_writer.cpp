/*
 * Takes one picture file through decode, change, encode and write, each step fed by the one
 * before. The output file is written only once encoding has succeeded. A missing input, an
 * undecodable picture and an exception from a later step all come back as a failure record, so
 * callers need no try block.
 */
#include "features/image_tools/data/services/transform/image_transform_writer.h"

#include "core/file/safe_output_file.h"
#include "core/raster/image_service_support.h"
#include "core/raster/raster_decoder.h"
#include "features/image_tools/data/services/encoding/image_output_encoder.h"

ImageOutputResult transformImageFile(const QString &inputPath, const std::optional<QString> &outputPath, int quality,
                                     const QString &suffix, const std::function<QImage(const QImage &)> &change,
                                     const std::function<QRect(QSize)> &region)
{
    try {
        if (!ImageServiceSupport::inputFileExists(inputPath))
            return ImageOutputResult::failure(ImageServiceSupport::missingInputText(inputPath));
        // The target's extension decides, the input's standing in when no output path is given: a
        // GIF sent to a .png path does not ask for all frames.
        RasterDecodeOptions options;
        // Frames only matter when they are written back as an animation.
        options.allFrames = lowerExtensionOf(outputPath.value_or(inputPath)) == QLatin1String(".gif");
        options.region = region;
        std::optional<RasterImage> decoded = RasterDecoder::decodeFile(inputPath, options);
        if (!decoded)
            return ImageOutputResult::failure(QStringLiteral("无法解析图片"));
        const RasterImage changed = decoded->mapped(change);
        // Drops the source frames before encoding, which needs only the changed ones; keeping them
        // would raise peak memory.
        decoded.reset();
        const EncodedImageOutput encoded = ImageOutputEncoder::encode(changed, inputPath, outputPath, quality);
        const QString path = encoded.resolvePath(suffix, inputPath, outputPath);
        const QString written = SafeOutputFile::writeBytes(path, encoded.bytes());
        return ImageOutputResult::written(written, changed.width(), changed.height());
    } catch (...) {
        return ImageOutputResult::failure(ImageServiceSupport::failureText(std::current_exception()));
    }
}
