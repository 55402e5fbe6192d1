// Loads generated 24-megapixel JPEGs into the batch watermark list (size from
// the header, a reduced-size decode to be sure each one decodes) and times it
// beside ImageMagick's identify over the same files. Each side runs in its
// own process so peak memory is its own.
#include "bench_support.h"
#include "core/async/uncaught_error.h"
#include "core/state/providers.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "features/image_tools/ui/pages/image_batch_watermark/batch_watermark_models.h"
#include "features/image_tools/ui/pages/image_batch_watermark/image_batch_watermark_page.h"

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Sorted by name, so each process takes the files in the same order.
QStringList picturesIn(const QString &folder)
{
    QStringList paths;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        paths << QDir(folder).filePath(name);
    return paths;
}

int loadIntoList(const QString &folder)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "watermark_list_bench";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ProviderContainer container;
    ImageBatchWatermarkPage page(container);
    page.resize(1280, 850);
    page.show();
    const QStringList paths = picturesIn(folder);
    QEventLoop loop;
    // The coroutine reaches page, paths and loop through this closure. It is a named local so that
    // it outlives each suspension; a temporary would be gone once the call returned.
    auto run = [&]() -> QCoro::Task<> {
        auto adding = page.addFiles(paths);
        co_await adding;
        loop.quit();
    };
    fireAndForget(run());
    loop.exec();
    // One picture missing from the list is enough to fail the run.
    return page.files().size() == paths.size() ? 0 : 1;
}

// The two steps of adding the files, one after another on one thread and
// without the page: where the time goes.
int runStep(const QString &step, const QString &folder)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "watermark_list_bench";
    char *argv[] = {name, nullptr};
    // No widgets are made here, so the lighter application class is enough and the page's cost
    // stays out of the figures.
    QGuiApplication app(argc, argv);
    int loaded = 0;
    for (const QString &path : picturesIn(folder)) {
        if (step == QLatin1String("--header"))
            loaded += WatermarkActions::readImageSize(path, std::nullopt).isEmpty() ? 0 : 1;
        else
            loaded += ImageThumbnailCache::decodeScaled(path) ? 1 : 0;
    }
    // Looser than the list's check: one loaded picture is enough, and an empty folder fails.
    return loaded > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The program starts itself again with a mode and a folder; these two branches are the child's
    // side. Anything else is the parent, which makes the pictures and measures.
    if (argc == 3 && qstrcmp(argv[1], "--load") == 0)
        return loadIntoList(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && (qstrcmp(argv[1], "--header") == 0 || qstrcmp(argv[1], "--decode") == 0))
        return runStep(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    // No argument means 100 files; 0 or text that is not a number becomes 1.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("p000.jpg"));
    if (!BenchSupport::writeLargePhotoJpeg(first))
        return 1;
    // One picture is generated and the rest are copies, so the set is quick to make and each file
    // costs the same to read. The first already exists, so numbering goes on from 1, and 7 becomes
    // p007.jpg.
    for (int i = 1; i < count; ++i) {
        if (!QFile::copy(first, dir.filePath(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')))))
            return 1;
    }
    std::printf("%d files of 6000 x 4000\n%-22s %10s %10s\n", count, "", "ms", "peak MiB");
    const BenchSupport::Measure ours =
        BenchSupport::best({QString::fromLocal8Bit(argv[0]), "--load", dir.path()}, 3, true);
    std::printf("%-22s %10.0f %10.1f%s\n", "batch watermark list", ours.ms, ours.peakKiB / 1024.0,
                ours.ok ? "" : " (failed)");
    for (const char *step : {"--header", "--decode"}) {
        const BenchSupport::Measure m =
            BenchSupport::best({QString::fromLocal8Bit(argv[0]), step, dir.path()}, 3, true);
        // The third character tells the steps apart: 'h' for --header, 'd' for --decode.
        std::printf("%-22s %10.0f %10.1f%s\n", step[2] == 'h' ? "  header sizes only" : "  reduced decodes only", m.ms,
                    m.peakKiB / 1024.0, m.ok ? "" : " (failed)");
    }
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    // The comparison is optional: without ImageMagick the result rests on the list alone.
    if (identify.isEmpty()) {
        std::printf("identify not found\n");
        return ours.ok ? 0 : 1;
    }
    QStringList command{identify};
    command << picturesIn(dir.path());
    const BenchSupport::Measure magick = BenchSupport::best(command, 3, true);
    std::printf("%-22s %10.0f %10.1f%s\n", "identify", magick.ms, magick.peakKiB / 1024.0,
                magick.ok ? "" : " (failed)");
    // Above 1 the list is slower: 500 ms against 250 ms prints 2.00. The floor of 1 ms avoids
    // dividing by zero.
    std::printf("ratio %.2f\n", ours.ms / std::max(1.0, magick.ms));
    return ours.ok ? 0 : 1;
}
