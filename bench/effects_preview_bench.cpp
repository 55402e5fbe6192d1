// Times the effects editor's preview pipeline on a 1920 x 1080 picture, one
// child process per case (so its peak memory is its own), beside ImageMagick
// doing the same operation on the same picture.
//   effects_preview_bench [path to convert]
#include "bench_support.h"
#include "features/image_tools/data/services/effects/effects_preview_renderer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kUpdates = 20;

struct Case
{
    const char *name;
    QString blurType;
    double blurAmount;
    QStringList magick; // the ImageMagick operation
};

QList<Case> cases()
{
    // Sigmas at a device-pixel ratio of 1: gaussian 50 is 5, 100 is 10; motion
    // 100 is 20 across and 3 down; radial 100 is 12 then 8.
    return {{"matrix alone", QStringLiteral("gaussian"), 0, {"-color-matrix", "1.1 0.05 0 0.05 1.1 0 0 0.05 1.1"}},
            {"gaussian 50", QStringLiteral("gaussian"), 50, {"-blur", "0x5"}},
            {"gaussian 100", QStringLiteral("gaussian"), 100, {"-blur", "0x10"}},
            {"motion 100", QStringLiteral("motion"), 100, {"-motion-blur", "0x20+0"}},
            {"radial 100", QStringLiteral("radial"), 100, {"-blur", "0x12", "-blur", "0x8"}}};
}

// Each update moves the brightness, so the matrix stage and the blur after it
// both run again, as when a slider moves under a blur.
int runCase(int index)
{
    const Case c = cases().at(index);
    EffectsPreviewRenderer renderer(BenchSupport::photoLike(1920, 1080));
    const EffectsBlurFilter blur = EffectsFilterUtils::buildBlurFilter(c.blurType, c.blurAmount);
    QElapsedTimer timer;
    timer.start();
    qint64 checksum = 0;
    for (int i = 0; i < kUpdates; ++i) {
        const ColorMatrix matrix =
            EffectsFilterUtils::buildColorFilter(QStringLiteral("none"), 10 + i, 15, 100, 1.0, 0, 10, 0);
        const QImage frame = renderer.render({matrix, blur, 1.0});
        checksum += frame.constScanLine(540)[960 * 4];
    }
    std::printf("%.1f %lld\n", double(timer.nsecsElapsed()) / 1e6 / kUpdates, checksum);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--run"))
        return runCase(args[2].toInt());
    const QString convert = BenchSupport::findConvert(argc, argv);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.ppm"));
    if (!BenchSupport::photoLike(1920, 1080).save(input, "PPM"))
        return 1;
    const QString output = dir.filePath(QStringLiteral("out.ppm"));
    // ImageMagick reads and writes the file each run; its bare copy is taken off.
    BenchSupport::Measure copy;
    if (!convert.isEmpty())
        copy = BenchSupport::best({convert, input, output}, 3, true);
    bool ok = true;
    std::printf("%-14s %12s %10s   %14s %12s %10s\n", "case", "ours ms/upd", "peak KiB", "convert ms", "op alone ms",
                "peak KiB");
    for (int i = 0; i < cases().size(); ++i) {
        const Case c = cases().at(i);
        QProcess probe;
        probe.start(app.applicationFilePath(), {QStringLiteral("--run"), QString::number(i)});
        probe.waitForFinished(-1);
        const double perUpdate = QString::fromLatin1(probe.readAllStandardOutput()).split(' ').value(0).toDouble();
        const auto ours =
            BenchSupport::best({app.applicationFilePath(), QStringLiteral("--run"), QString::number(i)}, 1, true);
        ok = ok && ours.ok;
        if (convert.isEmpty()) {
            std::printf("%-14s %12.1f %10ld\n", c.name, perUpdate, ours.peakKiB);
            continue;
        }
        QStringList command{convert, input};
        command << c.magick << output;
        const auto theirs = BenchSupport::best(command, 3, true);
        std::printf("%-14s %12.1f %10ld   %14.0f %12.0f %10ld%s\n", c.name, perUpdate, ours.peakKiB, theirs.ms,
                    theirs.ms - copy.ms, theirs.peakKiB, theirs.ok ? "" : " (failed)");
    }
    return ok ? 0 : 1;
}
