/*
 * Turns one picture file into another format along one of three paths, chosen in convert by the
 * target format and the input bytes. PNG and TIFF go out through a sink: row by row when the
 * decoder can stream the input, otherwise from a fully decoded picture. The remaining formats are
 * encoded in memory and written in one go. Each path counts the bytes it puts out, and exceptions
 * from all of them end as failure records in convert.
 */
#include "features/convert/data/services/image_convert_service.h"

#include "core/file/file_read_budget.h"
#include "core/file/safe_output_file.h"
#include "core/raster/image_service_support.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "features/convert/data/services/compatible_tiff_writer.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// PNG keeps the pixels exact at either level, so the flag trades encoding time for file size, not
// picture quality.
int pngLevel(bool lossless)
{
    return lossless ? 9 : 6;
}

// Builds the whole output in memory. Only JPEG uses quality, limited to 1 to 100: 0 becomes 1 and
// 150 becomes 100, while lossless overrides it with 100.
QByteArray encodeAs(const QImage &image, ImageOutputFormat format, bool lossless, int quality)
{
    switch (format) {
    case ImageOutputFormat::png:
        return RasterEncoder::png(image, pngLevel(lossless));
    case ImageOutputFormat::jpg:
        return RasterEncoder::jpeg(image, lossless ? 100 : std::clamp(quality, 1, 100));
    case ImageOutputFormat::bmp:
        return RasterEncoder::bmp(image);
    case ImageOutputFormat::gif:
        return RasterEncoder::gif(image);
    case ImageOutputFormat::tiff:
        return CompatibleTiffWriter::encode(image);
    }
    return {};
}

// The bytes of a decoded picture in a format written as it is made.
void writeStreamed(const QImage &image, ImageOutputFormat format, bool lossless, const SafeOutputFile::Sink &sink)
{
    // Anything but PNG is written as TIFF here, so callers must pass one of these two formats.
    if (format == ImageOutputFormat::png)
        RasterEncoder::png(image, pngLevel(lossless), {}, sink);
    else
        CompatibleTiffWriter::write(image, sink);
}

// A JPEG the decoder streams broke off: the general path's answer.
struct Undecodable
{
};

// A JPEG the decoder takes straight goes to PNG or TIFF a group of rows at a
// time, from the decoder through the encoder into the file: the bytes of
// decoding whole and encoding, with neither the picture nor the file held.
qint64 convertRows(const QByteArray &input, ImageOutputFormat format, bool lossless, const SafeOutputFile::Sink &sink)
{
    // The sink reports no size, so the wrapper below adds up what passes through it.
    qint64 written = 0;
    const auto counted = [&](const char *data, qsizetype size) {
        sink(data, size);
        written += size;
    };
    // Stays empty until begin learns the picture size. From then on, whether it holds a value
    // tells rows which format is being written.
    std::optional<PngRowEncoder> png;
    int width = 0;
    std::vector<uchar> packed;
    const auto begin = [&](QSize size) {
        width = size.width();
        if (format == ImageOutputFormat::png) {
            png.emplace(size, false, pngLevel(lossless), QByteArray(), counted);
        } else {
            const QByteArray head = CompatibleTiffWriter::header(size);
            counted(head.constData(), head.size());
            // Room for 16 rows of 3 bytes per pixel, 4800 bytes at width 100. The rows callback
            // therefore needs groups of at most 16 rows.
            packed.resize(size_t(width) * 3 * 16);
        }
    };
    const auto rows = [&](const uchar *const *group, int count) {
        if (png) {
            for (int i = 0; i < count; ++i)
                png->writeRow(group[i]);
            return;
        }
        // Rows are packed without gaps: at width 100, row 2 of a group starts at byte 600.
        for (int i = 0; i < count; ++i)
            CompatibleTiffWriter::packRow(group[i], width, packed.data() + size_t(i) * size_t(width) * 3, false);
        // Sends only the rows just packed, so a last group of 4 rows at width 100 gives 1200 bytes
        // and no stale data from the group before.
        counted(reinterpret_cast<const char *>(packed.data()), qsizetype(count) * width * 3);
    };
    // Rows may already have reached the sink by now. Throwing leaves writeStream through an
    // exception, so the broken picture is not reported as written.
    if (RasterDecoder::streamRows(input, begin, rows) != RasterRowStream::done)
        throw Undecodable();
    // Must follow the last row and precede the return, so that whatever it emits is in the count.
    if (png)
        png->finish();
    return written;
}

} // namespace

ImageConvertService &ImageConvertService::instance()
{
    static ImageConvertService service;
    return service;
}

QString ImageConvertService::outputPathFor(const QString &outputPath, ImageOutputFormat format)
{
    // The test below lowers only the path, so this extension has to be lower case and carry its
    // dot.
    const QString extension = fileExtensionOf(format);
    if (outputPath.toLower().endsWith(extension))
        return outputPath;
    // Splitting off the folder first keeps a dot in a folder name out of the extension search.
    // Without a slash the index is -1, which leaves the folder empty and takes the whole path as
    // the name.
    const qsizetype slash = outputPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = outputPath.left(slash + 1);
    const FileNameParts parts = FileNameParts::of(outputPath.mid(slash + 1));
    return folder + parts.stem + extension;
}

ImageConvertResult ImageConvertService::convert(const QString &inputPath, bool lossless, const QString &outputPath,
                                                int quality, ImageOutputFormat format,
                                                const std::shared_ptr<const OutputFolder> &outputFolder) const
{
    try {
        // A refusal by the read budget gives its own text; the missing-file message is the
        // fallback.
        if (!ImageServiceSupport::inputFileExists(inputPath))
            return ImageConvertResult::failure(
                FileReadBudget::refusalText(inputPath).value_or(QStringLiteral("输入文件不存在")));
        const qint64 originalSize = QFileInfo(inputPath).size();
        QByteArray input = readWholeFile(inputPath);
        const QString path = outputPathFor(outputPath, format);
        const bool streamed = format == ImageOutputFormat::png || format == ImageOutputFormat::tiff;
        // The bytes decide this, not the input's name. JPEG output never comes here, since
        // streamed is false for it.
        if (streamed && RasterDecoder::streamsRows(input)) {
            qint64 size = 0;
            // The returned path is the one to report, as it can differ from the requested one.
            // size is set inside the callback and is valid only after this call returns.
            const QString written =
                SafeOutputFile::writeStream(outputFolder, path, [&](const SafeOutputFile::Sink &sink) {
                    size = convertRows(input, format, lossless, sink);
                });
            return ImageConvertResult::written(written, originalSize, size);
        }
        std::optional<RasterImage> decoded = RasterDecoder::decode(input);
        // Lets go of the compressed bytes before encoding, so they are not held beside the decoded
        // pixels.
        input = QByteArray();
        if (!decoded)
            return ImageConvertResult::failure(QStringLiteral("无法解析图片文件"));
        if (streamed) {
            qint64 size = 0;
            const QString written =
                SafeOutputFile::writeStream(outputFolder, path, [&](const SafeOutputFile::Sink &sink) {
                    writeStreamed(decoded->image, format, lossless, [&](const char *data, qsizetype length) {
                        sink(data, length);
                        size += length;
                    });
                });
            return ImageConvertResult::written(written, originalSize, size);
        }
        const QByteArray bytes = encodeAs(decoded->image, format, lossless, quality);
        // The pixels are no longer needed once encoded; freeing them lowers memory use during the
        // write.
        decoded.reset();
        const QString written = SafeOutputFile::writeBytes(outputFolder, path, bytes);
        return ImageConvertResult::written(written, originalSize, bytes.size());
    } catch (const Undecodable &) {
        // Same answer as a failed full decode, so the user cannot tell which path was taken.
        return ImageConvertResult::failure(QStringLiteral("无法解析图片文件"));
    } catch (...) {
        return ImageConvertResult::failure(ImageServiceSupport::failureText(std::current_exception()));
    }
}
