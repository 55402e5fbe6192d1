// Times the image services on a 6000 x 4000 JPEG beside ImageMagick's convert
// given the same settings (4:2:0 chroma, no optimised Huffman tables, a tent
// filter for resizing, the same PNG level and filter), runs alternating,
// medians of wall time and peak memory. Each run is its own process. The
// resize, PNG, TIFF and the Gaussian blur also run beside libvips when
// libvips-tools is installed (the filter picks those rows by their names).
// Usage: image_bench [convert [filter|all [runs]]]
#include "bench_support.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "features/convert/data/services/image_convert_coordinator.h"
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
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Operation
{
    const char *name;
    QStringList magickArgs; // between input and output; empty: no equivalent
    const char *target = "";
    const char *extension = "jpg";
};

// What our JPEG encoder does, said to ImageMagick.
const QStringList &jpegLike()
{
    static const QStringList args{"-sampling-factor", "2x2,1x1,1x1", "-define", "jpeg:optimize-coding=false"};
    return args;
}

const std::vector<Operation> &operations()
{
    static const std::vector<Operation> list = {
        {"re-encode q80", {"-quality", "80"}, "<= 0.5"},
        {"resize 1920w", {"-filter", "Triangle", "-resize", "1920x", "-quality", "90"}, "<= 0.4"},
        {"crop centre", {"-crop", "3000x2000+1500+1000", "+repage", "-quality", "90"}, "<= 0.5"},
        {"rotate 90", {"-rotate", "90", "-quality", "90"}, "<= 0.5"},
        {"strip metadata", {"-strip", "-quality", "90"}, "<= 0.5"},
        {"stitch 2 horiz", {"@input", "+append", "-quality", "90"}},
        // The same separable kernel: 41 taps, sigma 2r/3 (-gaussian-blur would run a 41 x 41 one).
        {"gaussian r20", {"-blur", "20x13.333", "-quality", "90"}, "<= 0.5"},
        {"motion blur r20", {"-motion-blur", "0x13.3+26.6", "-quality", "90"}},
        {"sharpen 50%", {"-sharpen", "0x1", "-quality", "90"}},
        {"text watermark",
         {"-font", "DejaVu-Sans", "-pointsize", "41", "-gravity", "southeast", "-stroke", "black", "-strokewidth", "2",
          "-fill", "white", "-annotate", "+20+20", "Orvane 2026", "-quality", "90"},
         "<= 0.5"},
        {"text wm tiled", {}},
        {"image watermark",
         {"(", "@mark", "-resize", "1200x", "-channel", "A", "-evaluate", "multiply", "0.5", "+channel", ")",
          "-gravity", "southeast", "-geometry", "+20+20", "-composite", "-quality", "90"}},
        // Uncompressed interleaved RGB in one strip, as ours.
        {"to TIFF", {"-compress", "none", "-define", "tiff:rows-per-strip=4000", "-strip"}, "<= 0.8", "tiff"},
        // zlib level 6 and adaptive filtering: quality 65 in ImageMagick's terms.
        {"to PNG", {"-quality", "65", "-strip"}, "<= 0.8", "png"},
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
    case 12:
    case 13: {
        const ImageConvertResult result =
            ImageConvertCoordinator().convertNow(input, false, output, 90, index == 12 ? "TIFF" : "PNG");
        ok = result.success;
        break;
    }
    case 0:
        ok = ImageCompressService::compressFile(input, "_c", 80, {}, {}, output).success;
        break;
    case 1:
        ok = ImageResizeService::resizeFile({.suffix = "_r",
                                             .inputPath = input,
                                             .mode = ResizeMode::fit,
                                             .outputPath = output,
                                             .quality = 90,
                                             .height = 999999,
                                             .width = 1920})
                 .success;
        break;
    case 2:
        ok = ImageCropService::cropFile(input, output, 90, {0.25, 0.25, 0.5, 0.5}).success;
        break;
    case 3:
        ok = ImageRotateService::transformFile(input, output, 90, false, false, 90).success;
        break;
    case 5:
        ok = ImageStitchService::stitchPaths({input, input}, StitchDirection::horizontal, 2, 0, std::nullopt, "none",
                                             "none", output, 90)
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
        ok = ImageEffectService::applyToFile(p).success;
        break;
    }
    case 9:
    case 10:
        ok = ImageWatermarkService::writeTextWatermark(
                 input, "Orvane 2026", 0xFFFFFFFF, 48,
                 index == 9 ? WatermarkPosition::bottomRight : WatermarkPosition::tile, 20, 20, true, output, "_w")
                 .success;
        break;
    case 11:
        ok = ImageWatermarkService::writeImageWatermark(input, markPath(input), 0.2, 0.5,
                                                        WatermarkPosition::bottomRight, 20, 20, output, "_w")
                 .success;
        break;
    case 4: {
        const QFileInfo out(output);
        ok = ImageMetadataRemoveService::removeFromFile(input, 90, true, out.path(), "_clean").success;
        break;
    }
    }
    return ok ? 0 : 1;
}

} // namespace

using namespace BenchSupport;

// Where one re-encode spends its time, in this process: read, decode, encode.
int printSteps(const QString &input)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray bytes = readWholeFile(input);
    const double read = timer.nsecsElapsed() / 1e6;
    const std::optional<RasterImage> decoded = RasterDecoder::decode(bytes);
    const double decode = timer.nsecsElapsed() / 1e6 - read;
    if (!decoded)
        return 1;
    const QByteArray jpeg = RasterEncoder::jpeg(decoded->image, 80);
    const double encode = timer.nsecsElapsed() / 1e6 - read - decode;
    std::printf("read %.1f ms, decode %.1f ms, encode q80 %.1f ms (%lld bytes)\n", read, decode, encode,
                qlonglong(jpeg.size()));
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--steps") == 0) {
        QCoreApplication app(argc, argv);
        return printSteps(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 5 && qstrcmp(argv[1], "--op") == 0) {
        QCoreApplication app(argc, argv);
        return runOperation(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString convert = findConvert(argc, argv);
    const QString input = dir.filePath("photo24mp.jpg");
    if (!writeComparisonJpeg(input, convert))
        return 1;
    {
        QFile mark(markPath(input));
        if (!mark.open(QIODevice::WriteOnly) || mark.write(markPng()) <= 0)
            return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    // Argument 2 keeps only the operations whose name contains it; without it
    // (or empty) the rows with a target run, "all" runs every row.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    std::printf("%d alternating runs a row, medians; ideal thread count %d\n", runs, QThread::idealThreadCount());
    if (convert.isEmpty())
        std::printf("convert not found: install Debian imagemagick to compare; only our times are shown\n");
    printComparisonHeader("IM ms");
    for (int i = 0; i < int(operations().size()); ++i) {
        const Operation &op = operations()[i];
        const bool wanted = only.isEmpty()
                                ? *op.target != '\0'
                                : only == QLatin1String("all") || QString::fromLatin1(op.name).contains(only);
        if (!wanted)
            continue;
        // Every run writes into a folder of its own that is emptied before the
        // next: the service never replaces a file, so names would pile up.
        const QString oursDir = dir.filePath(QStringLiteral("ours%1").arg(i));
        const QString ours = oursDir + QStringLiteral("/out.") + QLatin1String(op.extension);
        QDir().mkpath(oursDir);
        const QStringList oursCommand{"/bin/sh", "-c",
                                      QStringLiteral("rm -f '%1'/*; exec '%2' --op %3 '%4' '%5'")
                                          .arg(oursDir, self, QString::number(i), input, ours)};
        QStringList peer;
        if (!convert.isEmpty() && !op.magickArgs.isEmpty()) {
            peer = QStringList{convert, input};
            for (const QString &arg : op.magickArgs)
                peer += arg == QLatin1String("@input") ? input : arg == QLatin1String("@mark") ? markPath(input) : arg;
            if (QLatin1String(op.extension) == QLatin1String("jpg"))
                peer += jpegLike();
            peer += dir.filePath(QStringLiteral("magick%1.%2").arg(i).arg(QLatin1String(op.extension)));
        } else {
            peer = QStringList{"/bin/true"};
        }
        // IMAGE_BENCH_BEFORE names an older build of this bench: it runs in
        // turn with ours and the peer, so both rows come from one run.
        const QString before = qEnvironmentVariable("IMAGE_BENCH_BEFORE");
        if (!before.isEmpty()) {
            QStringList beforeCommand = oursCommand;
            beforeCommand.last().replace(self, before);
            const auto [old, now] = compareWithBefore(beforeCommand, oursCommand, peer, runs);
            printComparison(qPrintable(QLatin1String(op.name) + QLatin1String(" before")), old, "");
            printComparison(op.name, now, op.target);
        } else {
            printComparison(op.name, compare(oursCommand, peer, runs), op.target);
        }
        QDir(oursDir).removeRecursively();
    }
    // Against libvips, when its command line is installed. Resizing: the same
    // tent filter, quality and 4:2:0 sampling, no optimised Huffman tables;
    // vipsthumbnail shrinks on load as ours does. PNG, TIFF and the blur
    // compare memory above all: vips streams its pixels.
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vips"));
    const QString thumbnail = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty() || thumbnail.isEmpty()) {
        std::printf("libvips rows: not measured (install Debian libvips-tools to compare)\n");
        return 0;
    }
    const QString save = QStringLiteral("[Q=90,optimize_coding=false,subsample_mode=on,strip=false]");
    struct VipsRow
    {
        const char *name;
        int op;
        const char *extension;
        QStringList peer;
        const char *target;
    };
    // clang-format off
    const std::vector<VipsRow> vipsRows = {
        {"resize vs vips resize", 1, "jpg",
         {vips, "resize", input, dir.filePath("vips.jpg") + save, "0.32", "--kernel", "linear"}, "<= 1.0"},
        {"resize vs vipsthumbnail", 1, "jpg",
         {thumbnail, input, "--size", "1920x", "-o", dir.filePath("thumb.jpg") + save}, "<= 1.0"},
        // zlib level 6, libpng's adaptive filters.
        {"to PNG vs vips", 13, "png", {vips, "copy", input, dir.filePath("vips.png") + "[compression=6,filter=all,strip]"},
         "mem <= 1.5"},
        {"to TIFF vs vips", 12, "tiff", {vips, "copy", input, dir.filePath("vips.tif") + "[compression=none,strip]"},
         "mem <= 1.5"},
        // sigma 2r/3 as ours; vips picks its own kernel width from it.
        {"gaussian r20 vs vips", 6, "jpg", {vips, "gaussblur", input, dir.filePath("vipsblur.jpg") + save, "13.333"},
         "mem <= 1.5"},
    };
    // clang-format on
    printComparisonHeader("vips ms");
    const QString before = qEnvironmentVariable("IMAGE_BENCH_BEFORE");
    for (const VipsRow &row : vipsRows) {
        const QString name = QString::fromLatin1(row.name);
        if (!only.isEmpty() && only != QLatin1String("all") && !name.contains(only))
            continue;
        const QString oursDir = dir.filePath(QStringLiteral("ours_vips"));
        QDir().mkpath(oursDir);
        const QStringList oursCommand{
            "/bin/sh", "-c",
            QStringLiteral("rm -f '%1'/*; exec '%2' --op %3 '%4' '%1/out.%5'")
                .arg(oursDir, self, QString::number(row.op), input, QLatin1String(row.extension))};
        if (!before.isEmpty()) {
            QStringList beforeCommand = oursCommand;
            beforeCommand.last().replace(self, before);
            const auto [old, now] = compareWithBefore(beforeCommand, oursCommand, row.peer, runs);
            printComparison(qPrintable(name + QLatin1String(" before")), old, "");
            printComparison(row.name, now, row.target);
        } else {
            printComparison(row.name, compare(oursCommand, row.peer, runs), row.target);
        }
        QDir(oursDir).removeRecursively();
    }
    return 0;
}
