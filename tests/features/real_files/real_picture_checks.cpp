#include "features/real_files/real_picture_checks.h"

#include "core/raster/image_fixtures.h"
#include "features/convert/data/services/image_convert_coordinator.h"
#include "features/image_tools/data/services/image_compress_service.h"
#include "features/image_tools/data/services/image_resize_service.h"
#include "features/image_tools/data/services/transform/image_rotate_service.h"
#include "features/real_files/real_file_tally.h"

#include <QtCore/QBuffer>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtGui/QTransform>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace {

// How a picture tool's output is held to its source.
enum class PictureStep { exact, resampled };

// JPEG's loss depends on the picture (julia-set.png keeps 21 dB at quality 90
// with any encoder), so a JPEG is held to what Qt's own writer keeps of the
// same pixels at the same quality, less a margin.
double jpegPeerPsnr(const QImage &onWhite, int quality);

// A lossless format keeps the pixels (only compositing rounds), the GIF
// palette loses a bounded amount; a resampled output is compared at a
// quarter of its size, where the filter no longer matters, only content.
double psnrFloor(const QByteArray &format, PictureStep step, const QImage &expectedOnWhite, int quality)
{
    if (step == PictureStep::resampled)
        return format == "gif" ? 24 : 30;
    if (format == "jpeg")
        return std::min(30.0, jpegPeerPsnr(expectedOnWhite, quality) - 1.5);
    return format == "gif" ? 24 : 45;
}

QByteArray formatOfExtension(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return "jpeg";
    if (extension == QLatin1String("tif") || extension == QLatin1String("tiff"))
        return "tiff";
    return extension.toLatin1();
}

struct PngBytes
{
    const QByteArray &bytes;
    qsizetype at = 0;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto *source = static_cast<PngBytes *>(png_get_io_ptr(png));
    if (qsizetype(length) > source->bytes.size() - source->at)
        png_error(png, "file ends early");
    std::memcpy(out, source->bytes.constData() + source->at, length);
    source->at += qsizetype(length);
}

// The header, and libpng told to give 8-bit BGRA (QImage's ARGB32 in memory),
// a tRNS colour as alpha. False when libpng cannot read the header.
bool readPngHeader(png_structp png, png_infop info, png_uint_32 *width, png_uint_32 *height, bool *keyed16)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    *keyed16 = png_get_bit_depth(png, info) == 16 && png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == png_size_t(*width) * 4;
}

bool readPngRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    return true;
}

// libpng's own reading of a 16-bit PNG with a tRNS colour, the layout Qt
// 6.4 reads wrong (the tools read it as libpng does); none for any other
// file, a null image when libpng cannot decode it.
std::optional<QImage> keyed16PngByLibpng(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.constData()), 0, 8) != 0)
        return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::optional<QImage> result;
    PngBytes source{bytes};
    png_uint_32 width = 0, height = 0;
    bool keyed16 = false;
    if (info) {
        png_set_read_fn(png, &source, readPngBytes);
        const bool header = readPngHeader(png, info, &width, &height, &keyed16);
        if (header && keyed16) {
            QImage image(int(width), int(height), QImage::Format_ARGB32);
            std::vector<png_bytep> rows(height);
            for (png_uint_32 y = 0; y < height; ++y)
                rows[y] = image.scanLine(int(y));
            result = !image.isNull() && readPngRows(png, rows.data()) ? image : QImage();
        } else if (!header) {
            result = QImage();
        }
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return result;
}

// Upright as the tools see it: only JPEG follows its EXIF orientation.
QImage readPicture(const QString &path, QByteArray *format = nullptr)
{
    QImageReader reader(path);
    reader.setAllocationLimit(0);
    const QByteArray detected = reader.format();
    reader.setAutoTransform(detected == "jpeg");
    if (format)
        *format = detected;
    if (detected == "png")
        if (std::optional<QImage> keyed = keyed16PngByLibpng(path))
            return *keyed;
    const QImage image = reader.read();
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
}

bool hasTransparency(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) < 255)
                return true;
    }
    return false;
}

// Each pixel through fn, as 8-bit ARGB.
QImage mapPixels(const QImage &image, const std::function<QRgb(QRgb)> &fn)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = fn(row[x]);
    }
    return out;
}

QImage onWhite(const QImage &image)
{
    return mapPixels(image, [](QRgb c) {
        const int a = qAlpha(c);
        const auto mix = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
        return qRgb(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)));
    });
}

// GIF keeps one transparent index: a pixel below half alpha is clear, any other opaque.
QImage binaryAlpha(const QImage &image)
{
    return mapPixels(image, [](QRgb c) { return qAlpha(c) < 128 ? qRgba(0, 0, 0, 0) : (c | 0xFF000000u); });
}

QImage alphaOf(const QImage &image)
{
    return mapPixels(image, [](QRgb c) { return qRgb(qAlpha(c), qAlpha(c), qAlpha(c)); });
}

// A quarter of the size: there resampling filters no longer differ, only content does.
QSize quarterOf(QSize size)
{
    return {std::max(1, size.width() / 4), std::max(1, size.height() / 4)};
}

double psnr(const QImage &a, const QImage &b)
{
    return Fixtures::pixelDifference(a, b, a.size()).psnr;
}

double jpegPeerPsnr(const QImage &onWhite, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(onWhite);
    const QImage decoded = QImage::fromData(bytes, "jpeg").convertToFormat(QImage::Format_ARGB32);
    return psnr(onWhite, decoded);
}

// Why the output's transparency is not what its format promises, if it is not.
// A resampled output is held at a quarter of its size: the filters put an
// edge's pixels on either side of GIF's threshold.
std::optional<QString> transparencyProblem(const QByteArray &format, const QImage &expected, const QImage &output,
                                           PictureStep step)
{
    if (!hasTransparency(expected))
        return std::nullopt;
    const QString name = QString::fromLatin1(format);
    if (format == "png" || format == "gif") {
        if (!output.hasAlphaChannel() || !hasTransparency(output))
            return QStringLiteral("the source's transparency is lost in %1").arg(name);
        if (step == PictureStep::resampled) {
            // Below this every pixel is an edge: the filters differ there and nowhere else.
            if (std::min(expected.width(), expected.height()) < 32)
                return std::nullopt;
            const double difference =
                Fixtures::pixelDifference(alphaOf(expected), alphaOf(output), quarterOf(expected.size())).mean;
            if (difference <= 16)
                return std::nullopt;
            return QStringLiteral("alpha differs from the source by %1 on average in %2")
                .arg(difference, 0, 'f', 1)
                .arg(name);
        }
        // The same pixels: PNG keeps alpha as it is, GIF cuts it at one threshold.
        const Fixtures::PixelDifference alpha =
            Fixtures::pixelDifference(alphaOf(expected), alphaOf(output), expected.size(), 1);
        if (alpha.max <= 1)
            return std::nullopt;
        return QStringLiteral("alpha differs from the source in %1% of the pixels (by up to %2) in %3")
            .arg(alpha.outside * 100, 0, 'f', 2)
            .arg(alpha.max)
            .arg(name);
    }
    // A format without alpha: what was not opaque must come out as on white.
    const QImage promised = onWhite(expected);
    qint64 seeThrough = 0;
    double shown = 0, wanted = 0, difference = 0;
    int worst = 0;
    for (int y = 0; y < expected.height(); ++y) {
        const auto *e = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        const auto *w = reinterpret_cast<const QRgb *>(promised.constScanLine(y));
        const auto *o = reinterpret_cast<const QRgb *>(output.constScanLine(y));
        for (int x = 0; x < expected.width(); ++x) {
            if (qAlpha(e[x]) == 255)
                continue;
            ++seeThrough;
            shown += qGray(o[x]);
            wanted += qGray(w[x]);
            const int d = std::abs(qGray(o[x]) - qGray(w[x]));
            difference += d;
            worst = std::max(worst, d);
        }
    }
    difference /= double(seeThrough);
    // Composited the same way, lossless formats differ by rounding only, in
    // every pixel; JPEG rings at edges, and resampling filters differ there.
    const bool lossless = step == PictureStep::exact && format != "jpeg";
    if (lossless ? worst <= 3 : difference <= (step == PictureStep::resampled ? 24 : 12))
        return std::nullopt;
    return QStringLiteral("%1 transparent or translucent pixels come out %2 grey on average in %3, "
                          "%4 when composited on white (up to %5 levels off)")
        .arg(seeThrough)
        .arg(qRound(shown / double(seeThrough)))
        .arg(name)
        .arg(qRound(wanted / double(seeThrough)))
        .arg(worst);
}

struct PictureRun
{
    QString source;
    RealFileTally &tally;

    // What step wrote to outputPath, held to expected (the source after the step).
    void checkOutput(const QString &step, const QString &outputPath, const QImage &after, PictureStep kind,
                     int quality) const
    {
        const QImage expected = after.convertToFormat(QImage::Format_ARGB32);
        tally.addChecked(QStringLiteral("picture outputs"));
        QByteArray format;
        const QImage output = readPicture(outputPath, &format);
        const QString what = step + QStringLiteral(" -> ") + QFileInfo(outputPath).fileName();
        if (output.isNull()) {
            tally.fail(QStringLiteral("undecodable"), source, what + QStringLiteral(": Qt cannot decode the output"));
            return;
        }
        if (format != formatOfExtension(outputPath)) {
            tally.fail(QStringLiteral("format"), source,
                       what + QStringLiteral(": holds %1 under its extension").arg(QString::fromLatin1(format)));
            return;
        }
        if (output.size() != expected.size()) {
            tally.fail(QStringLiteral("size"), source,
                       what
                           + QStringLiteral(": %1x%2, expected %3x%4")
                                 .arg(output.width())
                                 .arg(output.height())
                                 .arg(expected.width())
                                 .arg(expected.height()));
            return;
        }
        const QImage promised = format == "gif" ? binaryAlpha(expected) : expected;
        if (const std::optional<QString> problem = transparencyProblem(format, promised, output, kind)) {
            tally.fail(QStringLiteral("transparency"), source, what + QStringLiteral(": ") + *problem);
            return;
        }
        // GIF's threshold flips an edge pixel either way after resampling; in
        // a picture this small every pixel is near an edge.
        if (format == "gif" && kind == PictureStep::resampled && std::min(output.width(), output.height()) < 32)
            return;
        const QImage want = onWhite(promised);
        const QImage got = onWhite(output);
        const double value =
            Fixtures::pixelDifference(want, got, kind == PictureStep::resampled ? quarterOf(want.size()) : want.size())
                .psnr;
        const double floor = psnrFloor(format, kind, want, quality);
        const QString psnrKind =
            QString::fromLatin1(format) + (kind == PictureStep::resampled ? QStringLiteral(" resized") : QString());
        // Held against its floor: how close the worst output came.
        tally.notePsnr(psnrKind, value - floor);
        if (value < floor)
            tally.fail(QStringLiteral("pixels"), source,
                       what
                           + QStringLiteral(": PSNR %1 dB against the source, floor %2 dB")
                                 .arg(value, 0, 'f', 1)
                                 .arg(floor, 0, 'f', 1));
    }

    // A tool's refusal: a reason that names the file is a refusal, any other a failure.
    void refused(const QString &step, const QString &reason) const
    {
        if (reason.contains(QFileInfo(source).fileName()))
            tally.refuse(source, step + QStringLiteral(": ") + reason);
        else
            tally.fail(QStringLiteral("refused without naming the file"), source, step + QStringLiteral(": ") + reason);
    }
};

QImage scaledSmooth(const QImage &image, QSize size)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// What a user opens in the picture tools.
const QStringList kPictureExtensions{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                     QStringLiteral("gif"), QStringLiteral("tif"), QStringLiteral("tiff"),
                                     QStringLiteral("bmp"), QStringLiteral("webp")};

} // namespace

QStringList RealPictures::find(const QStringList &roots)
{
    QStringList found;
    for (const QString &root : roots) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (kPictureExtensions.contains(QFileInfo(path).suffix().toLower()))
                found.append(path);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

void RealPictures::check(const QString &path, const QString &workRoot, RealFileTally &tally)
{
    tally.addInput(QStringLiteral("pictures"));
    QTemporaryDir folder(workRoot + QStringLiteral("/picture-XXXXXX"));
    const PictureRun run{path, tally};
    const QImage source = readPicture(path);
    const QString extension = QLatin1Char('.') + QFileInfo(path).suffix();
    const QString out = folder.path() + QLatin1Char('/');

    const ImageCompressResult compressed = ImageCompressService::compressFile(
        path, QStringLiteral("_c"), 80, std::nullopt, std::nullopt, out + QStringLiteral("compressed") + extension);
    if (!compressed.success) {
        run.refused(QStringLiteral("compress"), compressed.error.value_or(QString()));
        // Qt reads it either: the other tools would refuse it the same way.
        if (source.isNull())
            return;
    }
    if (source.isNull()) {
        tally.fail(QStringLiteral("reference"), path, QStringLiteral("Qt cannot decode the source"));
        return;
    }
    if (compressed.success)
        run.checkOutput(QStringLiteral("compress"), *compressed.outputPath, source, PictureStep::exact, 80);

    const QSize half(std::max(1, source.width() / 2), std::max(1, source.height() / 2));
    ImageResizeRequest request;
    request.suffix = QStringLiteral("_r");
    request.inputPath = path;
    request.outputPath = out + QStringLiteral("resized") + extension;
    request.width = half.width();
    request.height = half.height();
    const ImageResizeResult resized = ImageResizeService::resizeFile(request);
    if (!resized.success) {
        run.refused(QStringLiteral("resize"), resized.error.value_or(QString()));
    } else {
        // Fit keeps the aspect: the side that binds gets its bound.
        const QSize size(resized.width.value_or(0), resized.height.value_or(0));
        const double scale = std::min(double(half.width()) / source.width(), double(half.height()) / source.height());
        const QSize fit(std::max(1, int(std::lround(source.width() * scale))),
                        std::max(1, int(std::lround(source.height() * scale))));
        if (std::abs(size.width() - fit.width()) > 1 || std::abs(size.height() - fit.height()) > 1)
            tally.fail(QStringLiteral("size"), path,
                       QStringLiteral("resize of %1x%2 to fit %3x%4 gave %5x%6, expected %7x%8")
                           .arg(source.width())
                           .arg(source.height())
                           .arg(half.width())
                           .arg(half.height())
                           .arg(size.width())
                           .arg(size.height())
                           .arg(fit.width())
                           .arg(fit.height()));
        else
            run.checkOutput(QStringLiteral("resize"), *resized.outputPath, scaledSmooth(source, size),
                            PictureStep::resampled, request.quality);
    }

    const ImageConvertCoordinator coordinator;
    for (const ConvertImageFormatCapability &format : coordinator.policy().imageOutputCapabilities()) {
        const QString step = QStringLiteral("convert to ") + format.label;
        const ImageConvertResult converted = coordinator.convertNow(
            path, false, out + QStringLiteral("converted.") + format.extension, 90, format.label);
        if (!converted.success)
            run.refused(step, converted.errorMessage.value_or(QString()));
        else
            run.checkOutput(step, *converted.outputPath, source, PictureStep::exact, 90);
    }

    const ImageRotateResult rotated =
        ImageRotateService::transformFile(path, out + QStringLiteral("rotated") + extension, 90, false, false, 90);
    if (!rotated.success)
        run.refused(QStringLiteral("rotate"), rotated.error.value_or(QString()));
    else
        run.checkOutput(QStringLiteral("rotate 90"), *rotated.outputPath, source.transformed(QTransform().rotate(90)),
                        PictureStep::exact, 90);
}
