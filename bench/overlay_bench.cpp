// Times the overlay composition (48-MP base, five 12-MP layers at 50 %)
// beside ImageMagick doing the same, each in its own process.
#include "bench_support.h"
#include "core/raster/raster_encoder.h"
#include "features/image_tools/data/services/overlay/overlay_actions.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdio>

namespace {

// Relies on the file names main writes into the folder. The base comes first at 1.0 and the layers
// follow at 0.5, the counterpart of the 50% given to convert.
QList<OverlayImage> layersIn(const QString &dir)
{
    QList<OverlayImage> layers{{dir + "/base.jpg", "base.jpg", 0, 0, 1.0, true}};
    for (int i = 0; i < 5; ++i)
        layers.append({dir + QStringLiteral("/layer%1.jpg").arg(i), {}, 0, 0, 0.5, true});
    return layers;
}

// The file closes as the function returns, so the bytes are on hand for the child processes
// started later.
bool writeJpeg(const QString &path, const QImage &image)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(RasterEncoder::jpeg(image, 90)) > 0;
}

} // namespace

// Plays two roles: started with --run and a folder it only composes, otherwise it makes the
// pictures and starts itself that way. The memory used to generate the photos thus stays out of
// the child's peak.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--run")) {
        OverlayActions::doOverlay(QStringLiteral("decode failed"), QStringLiteral("center"), layersIn(args[2]),
                                  args[2] + QStringLiteral("/out"), QStringLiteral("_bench"));
        return 0;
    }
    const QString convert = BenchSupport::findConvert(argc, argv);
    QTemporaryDir dir;
    if (!writeJpeg(dir.filePath("base.jpg"), BenchSupport::photoLike(8000, 6000)))
        return 1;
    for (int i = 0; i < 5; ++i) {
        if (!writeJpeg(dir.filePath(QStringLiteral("layer%1.jpg").arg(i)), BenchSupport::photoLike(4000, 3000)))
            return 1;
    }
    const auto ours = BenchSupport::best({app.applicationFilePath(), QStringLiteral("--run"), dir.path()}, 2);
    std::printf("overlay: %.0f ms, peak %ld KiB%s\n", ours.ms, ours.peakKiB, ours.ok ? "" : " (failed)");
    if (convert.isEmpty())
        return ours.ok ? 0 : 1;
    // Each layer is loaded and made half transparent inside its own parentheses, so the settings
    // do not touch the base, then laid centred over the result so far. Where all five overlap, the
    // base keeps 0.5 to the fifth, 1/32 of its weight.
    QStringList command{convert, dir.filePath("base.jpg")};
    // clang-format off
    for (int i = 0; i < 5; ++i)
        command << QStringLiteral("(") << dir.filePath(QStringLiteral("layer%1.jpg").arg(i)) << "-alpha" << "set"
                << "-channel" << "A" << "-evaluate" << "set" << "50%" << "+channel" << ")" << "-gravity" << "center"
                << "-composite";
    // clang-format on
    command << dir.filePath("im.png");
    const auto theirs = BenchSupport::best(command, 2);
    std::printf("convert -composite: %.0f ms, peak %ld KiB%s\n", theirs.ms, theirs.peakKiB,
                theirs.ok ? "" : " (failed)");
    // Only our own run decides the exit code; a failed convert is just marked in the output.
    return ours.ok ? 0 : 1;
}
