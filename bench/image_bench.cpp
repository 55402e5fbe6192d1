// Times the image services on a generated 24-megapixel photo and, when
// ImageMagick's convert is on the PATH, the same operations done by it.
// Each operation runs in its own process so peak memory is its own.
#include "bench_support.h"
#include "core/raster/raster_encoder.h"
#include "features/image_tools/data/services/image_compress_service.h"
#include "features/image_tools/data/services/image_effect_service.h"
#include "features/image_tools/data/services/image_metadata_remove_service.h"
#include "features/image_tools/data/services/image_resize_service.h"
#include "features/image_tools/data/services/image_stitch_service.h"
#include "features/image_tools/data/services/image_watermark_service.h"
#include "features/image_tools/data/services/transform/image_crop_service.h"
#include "features/image_tools/data/services/transform/image_rotate_service.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Operation
{
    const char *name;
    QStringList magickArgs; // between input and output; empty: no equivalent
};

const std::vector<Operation> &operations()
{
    static const std::vector<Operation> list = {
        {"compress q80", {"-quality", "80"}},
        {"resize 1920w", {"-resize", "1920x", "-quality", "90"}},
        {"crop centre", {"-crop", "3000x2000+1500+1000", "+repage", "-quality", "90"}},
        {"rotate 90", {"-rotate", "90", "-quality", "90"}},
        {"strip metadata", {"-strip", "-quality", "90"}},
        {"stitch 2 horiz", {"@input", "+append", "-quality", "90"}},
        {"gaussian r20", {"-gaussian-blur", "41x13.3", "-quality", "90"}},
        {"motion blur r20", {"-motion-blur", "0x13.3+26.6", "-quality", "90"}},
        {"sharpen 50%", {"-sharpen", "0x1", "-quality", "90"}},
        {"text watermark", {"-font", "DejaVu-Sans", "-pointsize", "41", "-gravity", "southeast", "-stroke", "black",
                            "-strokewidth", "2", "-fill", "white", "-annotate", "+20+20", "Orvane 2026", "-quality",
                            "90"}},
        {"text wm tiled", {}},
        {"image watermark", {"(", "@mark", "-resize", "1200x", "-channel", "A", "-evaluate", "multiply", "0.5",
                             "+channel", ")", "-gravity", "southeast", "-geometry", "+20+20", "-composite",
                             "-quality", "90"}},
    };
    return list;
}

QString markPath(const QString &input)
{
    return QFileInfo(input).dir().filePath("mark.png");
}

// A 600x300 translucent logo-like mark for the image watermark.
QByteArray markPng()
{
    QImage mark(600, 300, QImage::Format_ARGB32);
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            mark.setPixel(x, y, qRgba(255, x * 255 / 600, y * 255 / 300, ((x / 50 + y / 50) % 2) ? 255 : 96));
    return RasterEncoder::png(mark, 6);
}

int runOperation(int index, const QString &input, const QString &output)
{
    bool ok = false;
    switch (index) {
    case 0: ok = ImageCompressService::instance().compress(input, "_c", 80, {}, {}, output).success; break;
    case 1:
        ok = ImageResizeService::instance()
                 .resize({.suffix = "_r", .inputPath = input, .mode = ResizeMode::fit, .outputPath = output,
                          .quality = 90, .height = 999999, .width = 1920})
                 .success;
        break;
    case 2: ok = ImageCropService::instance().crop(input, output, 90, {0.25, 0.25, 0.5, 0.5}).success; break;
    case 3: ok = ImageRotateService::instance().transform(input, output, 90, false, false, 90).success; break;
    case 5:
        ok = ImageStitchService::instance()
                 .stitchByPaths({input, input}, StitchDirection::horizontal, 2, 0, std::nullopt, "none", "none",
                                output, 90)
                 .success;
        break;
    case 6:
    case 7:
    case 8: {
        ImageEffectParameters p{.inputPath = input, .outputPath = output};
        if (index == 8)
            p.sharpen = 50;
        else
            p.blur = 100;
        p.blurType = index == 7 ? BlurType::motion : BlurType::gaussian;
        ok = ImageEffectService::instance().applyEffects(p).success;
        break;
    }
    case 9:
    case 10:
        ok = ImageWatermarkService::instance()
                 .addTextWatermark(input, "Orvane 2026", 0xFFFFFFFF, 48,
                                   index == 9 ? WatermarkPosition::bottomRight : WatermarkPosition::tile, 20, 20, true,
                                   output, "_w")
                 .success;
        break;
    case 11:
        ok = ImageWatermarkService::instance()
                 .addImageWatermark(input, markPath(input), 0.2, 0.5, WatermarkPosition::bottomRight, 20, 20, output,
                                    "_w")
                 .success;
        break;
    case 4: {
        const QFileInfo out(output);
        ok = ImageMetadataRemoveService::instance().remove(input, 90, true, out.path(), "_clean").success;
        break;
    }
    }
    return ok ? 0 : 1;
}

} // namespace

using namespace BenchSupport;

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--op") == 0) {
        QCoreApplication app(argc, argv);
        return runOperation(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString input = dir.filePath("photo24mp.jpg");
    if (!writeLargePhotoJpeg(input))
        return 1;
    {
        QFile mark(markPath(input));
        if (!mark.open(QIODevice::WriteOnly) || mark.write(markPng()) <= 0)
            return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString convert = findConvert(argc, argv);
    const bool haveMagick = !convert.isEmpty();
    const int runs = 3;
    std::printf("%-16s %10s %10s %12s %12s\n", "operation", "ours ms", "ours MiB", "convert ms", "convert MiB");
    // Argument 2 keeps only the operations whose name contains it.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (int i = 0; i < int(operations().size()); ++i) {
        if (!QString::fromLatin1(operations()[i].name).contains(only))
            continue;
        const QString ours = dir.filePath(QStringLiteral("ours%1/out.jpg").arg(i));
        QDir().mkpath(QFileInfo(ours).path());
        // Quiet: the services' log lines would bury the table.
        const Measure m = best({self, "--op", QString::number(i), input, ours}, runs, true);
        std::printf("%-16s %10.0f %10.1f", operations()[i].name, m.ms, m.peakKiB / 1024.0);
        if (!m.ok)
            std::printf(" (failed)");
        if (haveMagick && !operations()[i].magickArgs.isEmpty()) {
            QStringList command{convert, input};
            for (const QString &arg : operations()[i].magickArgs)
                command += arg == QLatin1String("@input") ? input : arg == QLatin1String("@mark") ? markPath(input) : arg;
            command += dir.filePath(QStringLiteral("magick%1.jpg").arg(i));
            const Measure c = best(command, runs);
            std::printf(" %12.0f %12.1f%s", c.ms, c.peakKiB / 1024.0, c.ok ? "" : " (failed)");
        } else {
            std::printf(" %12s %12s", "-", "-");
        }
        std::printf("\n");
        // Output files of earlier runs only take names; clear them between operations.
        QDir(QFileInfo(ours).path()).removeRecursively();
    }
    if (!haveMagick)
        std::printf("convert not found: install Debian imagemagick to compare\n");
    return 0;
}
