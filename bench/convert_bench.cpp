// Times the conversion services against the command line tools on the same
// inputs: a generated 24-megapixel JPEG to PNG, TIFF and GIF beside
// ImageMagick's convert, and the format detection of 10,000 small files
// beside `file --mime-type`, both by the service alone and by the format
// detection page (folder scan, one worker hop per file, offscreen) with the
// longest stall of its event loop. Every measured run is a child process.
// Usage: convert_bench [path of convert]
#include "bench_support.h"
#include "core/async/uncaught_error.h"
#include "core/raster/raster_encoder.h"
#include "core/state/providers.h"
#include "features/convert/data/services/format_detection_service.h"
#include "features/convert/data/services/image_convert_coordinator.h"
#include "features/convert/ui/pages/format_detection/format_detection_page.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>

using namespace BenchSupport;

namespace {

// Each name is used three times: as the argument of the child, as the label of the row and, in
// lower case, as the extension of the output.
const char *const kTargets[] = {"PNG", "TIFF", "GIF"};
// The writer and the check in detectAll() share this count. File names carry five digits, f00000
// to f09999, so they sort in the order they were written.
constexpr int kSmallFiles = 10000;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure too, so no truncated input gets measured.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int convertOne(const QString &target, const QString &input, const QString &output)
{
    const ImageConvertResult result = ImageConvertCoordinator().convertNow(input, false, output, 90, target);
    // Errors go to stderr, which keeps them out of the table on stdout; the exit code tells the
    // parent whether the conversion worked.
    if (!result.success)
        std::fprintf(stderr, "%s\n", qPrintable(result.errorMessage.value_or(QString())));
    return result.success ? 0 : 1;
}

int detectAll(const QString &folder)
{
    int images = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        // One shared service handles the files one after another on this thread, with no event
        // loop involved.
        const DetectionResult result = FormatDetectionService::instance().analyzeFile(folder + "/" + name);
        images += result.category == QLatin1String("image");
    }
    std::printf("%lld files, %d images\n", qlonglong(names.size()), images);
    // The exit code depends only on the number of files found; the number of images is just
    // printed.
    return names.size() == kSmallFiles ? 0 : 1;
}

// The page's own way: a folder scan, then one pass, a worker hop per file.
// Prints the pass time and the longest gap between 10 ms ticks of the loop.
int detectOnPage(const QString &folder)
{
    ProviderContainer container;
    FormatDetectionPage page(container);
    page.resize(1280, 850);
    // Setting BENCH_HIDDEN to any value runs the same pass without showing the page, which
    // separates the cost of painting from the rest.
    if (!qEnvironmentVariableIsSet("BENCH_HIDDEN"))
        page.show();
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setInterval(10);
    // Each tick reads the time since the last one and restarts the clock. A free loop gives gaps
    // of about 10 ms, while a handler that blocks for 80 ms delays the next tick and shows as a
    // gap of about that length.
    QObject::connect(&tick, &QTimer::timeout, &page, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    QEventLoop loop;
    QElapsedTimer total;
    total.start();
    auto scan = page.scanDirectory(folder);
    // The captures live in this closure and not in the coroutine's own frame, so it needs a name
    // and has to outlive loop.exec(). Called as a temporary, it would leave the coroutine with
    // dangling references after its first suspension.
    auto run = [&]() -> QCoro::Task<> {
        co_await scan;
        // With no files there is nothing to analyze; the loop ends here and the check at the end
        // turns the count of 0 into exit code 1.
        if (page.files().isEmpty()) {
            loop.quit();
            co_return;
        }
        std::printf("scan %lld ms\n", total.elapsed());
        // Started after the scan, so stalls during the scan are not counted, and before the timer,
        // so the first tick already has a valid start to measure from.
        sinceTick.start();
        tick.start();
        auto pass = page.startAnalyze();
        co_await pass;
        loop.quit();
    };
    fireAndForget(run());
    loop.exec();
    tick.stop();
    int completed = 0;
    for (const DetectionFileRef &file : page.files())
        completed += file->status == DetectionFileStatus::completed;
    std::printf("%lld files, %d completed, %lld ms, longest loop stall %lld ms\n", qlonglong(page.files().size()),
                completed, total.elapsed(), longestGap);
    // Every file must have completed, and the test for more than zero keeps an empty page from
    // passing as 0 of 0.
    return completed > 0 && completed == page.files().size() ? 0 : 1;
}

// Ten kinds of small file, each a little different, under names that are
// right for some and wrong for others.
bool writeSmallFiles(const QString &folder)
{
    const QByteArray png = RasterEncoder::png(photoLike(16, 16), 6);
    const QByteArray jpeg = RasterEncoder::jpeg(photoLike(16, 16), 80);
    const QByteArray gif = RasterEncoder::gif(photoLike(8, 8));
    const QByteArray bmp = RasterEncoder::bmp(photoLike(8, 8));
    // Each row holds the content and the extension it is saved under. The two may disagree: the
    // BMP is saved as png and the PDF text as txt, so the extension alone cannot give the answer.
    const QByteArray kinds[][2] = {
        {png, "png"},
        {jpeg, "jpg"},
        {gif, "gif"},
        {bmp, "png"},
        {"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj << >> endobj\n", "txt"},
        {QByteArray::fromHex("504B0304140006000800000021006200"), "docx"},
        {QByteArray::fromHex("FFFB9064000FF00000690000000800000D20000001"), "mp3"},
        {"Plain notes, line one.\nLine two.\n", "log"},
        {QByteArray::fromHex("FFFE480069000D000A00"), "txt"},
        {QByteArray::fromHex("7F454C4602010100000000000000000003003E00"), "bin"},
    };
    QDir().mkpath(folder);
    for (int i = 0; i < kSmallFiles; ++i) {
        // The 10 has to match the number of rows above. File 13 takes row 3, so f00013.png holds
        // BMP bytes.
        const auto &kind = kinds[i % 10];
        // The number added at the end makes each file differ from the others of its kind while the
        // start stays the same.
        const QByteArray bytes = kind[0] + QByteArray::number(i);
        const QString name = QStringLiteral("f%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(QLatin1String(kind[1]));
        if (!writeFile(folder + "/" + name, bytes))
            return false;
    }
    return true;
}

qint64 sizeOfOnlyFile(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    return files.isEmpty() ? 0 : files.first().size();
}

} // namespace

int main(int argc, char **argv)
{
    // This branch comes first because widgets need a QApplication and a process can hold only one
    // application object; the other modes do with the QCoreApplication below.
    if (argc == 3 && qstrcmp(argv[1], "--page") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return detectOnPage(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--convert") == 0)
        return convertOne(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]));
    if (argc == 3 && qstrcmp(argv[1], "--detect") == 0)
        return detectAll(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir dir;
    const QString input = dir.filePath("photo24mp.jpg");
    // The photo is written once, so both converters read the same file for all three targets.
    if (!writeLargePhotoJpeg(input))
        return 1;
    const QString self = QCoreApplication::applicationFilePath();
    const QString convert = findConvert(argc, argv);
    const bool haveMagick = !convert.isEmpty();
    const int runs = 3;
    std::printf("%-14s %9s %9s %11s %11s %11s %12s\n", "conversion", "ours ms", "ours MiB", "ours bytes", "convert ms",
                "convert MiB", "convert bytes");
    for (const char *target : kTargets) {
        const QString extension = QString::fromLatin1(target).toLower();
        Measure ours{1e30, 0, true};
        qint64 oursBytes = 0;
        // The runs are spawned one by one because each needs its own folder and has its output
        // size read before that folder goes. The fastest time and the highest peak are kept.
        for (int run = 0; run < runs; ++run) {
            // A fresh folder per run: the service never replaces an earlier output.
            const QString folder = dir.filePath(QStringLiteral("ours-%1-%2").arg(extension).arg(run));
            const Measure m = spawn({self, "--convert", target, input, folder + "/out." + extension});
            ours.ok = ours.ok && m.ok;
            ours.ms = std::min(ours.ms, m.ms);
            ours.peakKiB = std::max(ours.peakKiB, m.peakKiB);
            oursBytes = sizeOfOnlyFile(folder);
            QDir(folder).removeRecursively();
        }
        // The row is printed in pieces and the line ends only at the bottom of the loop, so the
        // failure note and the convert columns can follow on it.
        std::printf("JPEG -> %-6s %9.0f %9.1f %11lld", target, ours.ms, ours.peakKiB / 1024.0, qlonglong(oursBytes));
        if (!ours.ok)
            std::printf(" (failed)");
        if (haveMagick) {
            // The extension tells convert which format to write. All its runs use this one name,
            // so the size printed is that of the last run.
            const QString output = dir.filePath("magick." + extension);
            const Measure c = best({convert, input, output}, runs);
            std::printf(" %11.0f %11.1f %12lld%s", c.ms, c.peakKiB / 1024.0, qlonglong(QFileInfo(output).size()),
                        c.ok ? "" : " (failed)");
            QFile::remove(output);
        }
        std::printf("\n");
    }
    if (!haveMagick)
        std::printf("convert not found: install Debian imagemagick to compare\n");

    const QString small = dir.filePath("small");
    if (!writeSmallFiles(small))
        return 1;
    std::printf("\n%-24s %9s %9s\n", "detection, 10000 files", "ms", "MiB");
    // One child goes through the whole folder, so the start of the process is counted once for all
    // 10,000 files.
    const Measure ours = best({self, "--detect", small}, runs, true);
    std::printf("%-24s %9.0f %9.1f%s\n", "ours", ours.ms, ours.peakKiB / 1024.0, ours.ok ? "" : " (failed)");
    const Measure page = best({self, "--page", small}, runs, true);
    std::printf("%-24s %9.0f %9.1f%s\n", "ours, on the page", page.ms, page.peakKiB / 1024.0,
                page.ok ? "" : " (failed)");
    // Once more in view, for the stall of the event loop.
    spawn({self, "--page", small});
    // As with convert, a missing tool leaves out the comparison and is no failure.
    const QString file = QStandardPaths::findExecutable("file");
    if (file.isEmpty()) {
        std::printf("file not found: install Debian file to compare\n");
        return 0;
    }
    // The names go in through a list file: 10,000 arguments are no test of the tool.
    const QString list = dir.filePath("names.txt");
    // Holds one full path per line, as -f expects, in the encoding the system uses for file names.
    // The sorted order is the same as in detectAll().
    QByteArray names;
    for (const QString &name : QDir(small).entryList(QDir::Files, QDir::Name))
        names += QFile::encodeName(small + "/" + name) + '\n';
    if (!writeFile(list, names))
        return 1;
    // A single process reads the whole list, so this time too has only one start in it.
    const Measure theirs = best({file, "--mime-type", "-f", list}, runs, true);
    std::printf("%-24s %9.0f %9.1f%s\n", "file --mime-type", theirs.ms, theirs.peakKiB / 1024.0,
                theirs.ok ? "" : " (failed)");
    return 0;
}
