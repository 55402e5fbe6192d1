/*
 * Decodes a picture and turns its file facts and pixel facts into display texts. Inspection runs
 * on a worker, fails by exception when the file is missing or cannot be decoded, and otherwise
 * fills one record using the static formatting helpers, which also work alone.
 */
#include "features/image_tools/data/services/image_info_service.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/file/file_read_budget.h"
#include "core/file/safe_output_file.h"
#include "core/raster/image_service_support.h"
#include "core/raster/raster_decoder.h"
#include "core/utils/format_utils.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>

#include <numeric>

ImageInfoService &ImageInfoService::instance()
{
    static ImageInfoService service;
    return service;
}

QString ImageInfoService::sizeText(qint64 bytes)
{
    return formatBytes(bytes, {.decimals = 2, .largest = ByteUnit::mega});
}

// Commas go in from the right, so earlier insertions do not shift the positions still to come. For
// 1234567 they land at 4, then 1, giving "1,234,567". The sign is set aside first so that it is
// not counted as a digit.
QString ImageInfoService::groupedNumber(qint64 value)
{
    QString digits = QString::number(value < 0 ? -value : value);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

// 999999 stays "999,999", while 12000000 becomes "12.00 MP (12,000,000)".
QString ImageInfoService::pixelCountText(qint64 pixels)
{
    if (pixels < 1000000)
        return groupedNumber(pixels);
    return QString::number(pixels / 1e6, 'f', 2) + QStringLiteral(" MP (") + groupedNumber(pixels) + QLatin1Char(')');
}

// 1920 x 1080 has the divisor 120 and gives "16:9". The divisor is 0 only when both sides are 0.
QString ImageInfoService::aspectRatioText(int width, int height)
{
    const int g = std::gcd(width, height);
    if (g == 0) // a 0 x 0 picture has no ratio to reduce
        return QStringLiteral("0:0");
    return QStringLiteral("%1:%2").arg(width / g).arg(height / g);
}

QCoro::Task<ImageFileInfo> ImageInfoService::inspect(QString path) const
{
    auto work = runInBackground([path] { return inspectFile(path); });
    co_return co_await work;
}

ImageFileInfo ImageInfoService::inspectFile(const QString &path)
{
    FileReadBudget::check(path, FileReadBudget::pictureBytes); // a folder or an undecodable name says so
    if (!ImageServiceSupport::inputFileExists(path))
        throw FileSystemError(QStringLiteral("图片文件不存在"), path);
    const QFileInfo file(path);
    const std::optional<RasterImage> image = RasterDecoder::decodeFile(path);
    if (!image)
        throw FormatError(QStringLiteral("无法解析图片: ") + path);
    ImageFileInfo info;
    info.name = file.fileName();
    info.path = path;
    info.sizeText = sizeText(file.size());
    info.modifiedText = file.lastModified().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Taken from the file name, not the bytes: a PNG named photo.jpg shows as JPG.
    info.format = FileNameParts::of(info.name).extension.mid(1).toUpper();
    info.width = image->width();
    info.height = image->height();
    info.dimensions = QStringLiteral("%1 × %2").arg(info.width).arg(info.height);
    info.aspectRatio = aspectRatioText(info.width, info.height);
    // Widened before multiplying, since 50000 x 50000 is already past the range of a 32-bit int.
    info.pixelCount = pixelCountText(qint64(info.width) * info.height);
    info.bitsPerChannel = image->bitsPerChannel;
    info.channels = image->channelCount;
    // Two channels are grey plus alpha, four are colour plus alpha.
    info.hasAlpha = info.channels == 2 || info.channels == 4;
    return info;
}
