#include "features/convert/data/services/image_convert_service.h"

#include "core/file/safe_output_file.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "features/convert/data/services/compatible_tiff_writer.h"
#include "features/image_tools/data/services/image_service_support.h"

#include <QtCore/QFileInfo>

#include <algorithm>

namespace {

QByteArray encodeAs(const QImage &image, ImageOutputFormat format, bool lossless, int quality)
{
    switch (format) {
    case ImageOutputFormat::png: return RasterEncoder::png(image, lossless ? 9 : 6);
    case ImageOutputFormat::jpg: return RasterEncoder::jpeg(image, lossless ? 100 : std::clamp(quality, 1, 100));
    case ImageOutputFormat::bmp: return RasterEncoder::bmp(image);
    case ImageOutputFormat::gif: return RasterEncoder::gif(image);
    case ImageOutputFormat::tiff: return CompatibleTiffWriter::encode(image);
    }
    return {};
}

} // namespace

ImageConvertService &ImageConvertService::instance()
{
    static ImageConvertService service;
    return service;
}

QString ImageConvertService::outputPathFor(const QString &outputPath, ImageOutputFormat format)
{
    const QString extension = fileExtensionOf(format);
    if (outputPath.toLower().endsWith(extension))
        return outputPath;
    const qsizetype slash = outputPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = outputPath.left(slash + 1);
    const FileNameParts parts = FileNameParts::of(outputPath.mid(slash + 1));
    return folder + parts.stem + extension;
}

ImageConvertResult ImageConvertService::convert(const QString &inputPath, bool lossless, const QString &outputPath,
                                                int quality, ImageOutputFormat format) const
{
    try {
        if (!ImageServiceSupport::inputFileExists(inputPath))
            return ImageConvertResult::failure(QStringLiteral("输入文件不存在"));
        const qint64 originalSize = QFileInfo(inputPath).size();
        std::optional<RasterImage> decoded = RasterDecoder::decode(readWholeFile(inputPath));
        if (!decoded)
            return ImageConvertResult::failure(QStringLiteral("无法解析图片文件"));
        const QByteArray bytes = encodeAs(decoded->image, format, lossless, quality);
        decoded.reset();
        const QString written = SafeOutputFile::writeBytes(outputPathFor(outputPath, format), bytes);
        return ImageConvertResult::written(written, originalSize, bytes.size());
    } catch (...) {
        return ImageConvertResult::failure(ImageServiceSupport::failureText(std::current_exception()));
    }
}
