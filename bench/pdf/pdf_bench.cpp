// pdf_bench [work folder]: each step runs in a child process of its own, so
// wall time and peak memory (max RSS) compare like for like with qpdf's.
// Merge, page extraction and split of generated book-like documents run
// through pdf_work_step against `qpdf --empty --pages` and `--split-pages`,
// in alternating runs with medians, and their outputs are checked with
// qpdf --check against qpdf's pages. Pin it to one core (taskset -c N) on a
// shared machine.
// The same on real manuals (texlive-latex-base-doc, texlive-pictures-doc;
// skipped when not installed): the longest one split by 10 and its odd pages
// extracted, the 20 largest documentation PDFs merged, each on every core and
// pinned to one (PDF_BENCH_PIN). PDF_BENCH_ONLY=real times only those.
// Images to PDF (30 generated 12-megapixel JPEGs) is compared with img2pdf
// (Debian package img2pdf), when it is installed; it is skipped otherwise.
// Page images of a generated 300-page PDF at 150 px go beside pdftoppm
// (Debian package poppler-utils), and the extraction page reports what it
// keeps once all 300 thumbnails are loaded.
// pdf_bench thumbnails [runs [file|book ...]]: the extraction page's thumbnails of the
// longest TeX Live manual and of a generated 100-page book, each run in a
// child process (median of runs, 5 by default): wall time from the open to
// the last thumbnail, the worst UI-thread block (the tiles' paint after the
// last one included; also apart: of the open, until the first page image is
// made, and of the thumbnails coming), what the process holds as the first
// page image is made and as the last comes, its peak, and the page-tree
// check alone. PDF_BENCH_BEFORE names an older pdf_bench, run in turn with this one.
#include "../bench_support.h"
#include "core/file/file_read_budget.h"
#include "core/state/providers.h"
#include "features/document_tools/pdf/pdf_page_tree.h"
#include "features/document_tools/pdf/pdf_service.h"
#include "features/document_tools/ui/pages/pdf_extract/pdf_extract_page.h"
#include "features/document_tools/ui/widgets/pdf_page_grid.h"
#include "features/document_tools/ui/widgets/pdf_preview_loader.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "pdf_fixtures.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <time.h>

namespace {

struct Measure
{
    double seconds = 0;
    long maxRssKb = 0;
    int status = -1;
};

// Through BenchSupport::spawn, which reports the command's own peak memory.
Measure spawn(const std::vector<std::string> &args)
{
    QStringList command;
    for (const auto &a : args)
        command.append(QString::fromStdString(a));
    const BenchSupport::Measure m = BenchSupport::spawn(command);
    return {m.ms / 1e3, m.peakKiB, m.ok ? 0 : 1};
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// PDF_BENCH_ENGINE names another build of the engine (to compare two builds).
QString enginePath()
{
    return qEnvironmentVariable("PDF_BENCH_ENGINE", QStringLiteral(PDF_ENGINE_PATH));
}

constexpr int kPhotos = 30;
constexpr int kMergeInputs = 50;
constexpr int kBigPages = 1000;
constexpr int kPhotoPages = 300;

struct Case
{
    const char *name;
    std::vector<std::string> ours;
    std::vector<std::string> theirs;
};

// 30 different 4000 x 3000 photos at JPEG quality 90.
void writePhotos(const QDir &d)
{
    const QImage base = BenchSupport::photoLike(4000, 3000);
    for (int i = 0; i < kPhotos; ++i) {
        QImage photo = base;
        QPainter painter(&photo);
        painter.fillRect(100 * i, 100, 90, 90, QColor::fromHsv(i * 12, 200, 220));
        painter.end();
        if (!photo.save(d.filePath(QStringLiteral("photo_%1.jpg").arg(i)), "JPEG", 90))
            qFatal("cannot write photo %d", i);
    }
}

constexpr int kPreviewPages = 300;

// The real documents of the rows on real files: the longest manual of the
// TeX Live documentation to split and extract from, and the largest PDFs to
// merge (those qpdf opens without a password).
struct RealDocuments
{
    QString manual;
    int manualPages = 0;
    QStringList largest;
    qint64 largestBytes = 0;
};

int qpdfPageCount(const QString &path)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path});
    if (!qpdf.waitForFinished(60000) || qpdf.exitStatus() != QProcess::NormalExit || qpdf.exitCode() != 0)
        return 0;
    return qpdf.readAllStandardOutput().trimmed().toInt();
}

// pdfs: by size, largest first.
void longestManual(const std::vector<std::pair<qint64, QString>> &pdfs, RealDocuments &found)
{
    for (const auto &[bytes, path] : pdfs) {
        if (bytes < 4 * 1024 * 1024)
            break;
        const int pages = qpdfPageCount(path);
        if (pages > found.manualPages) {
            found.manual = path;
            found.manualPages = pages;
        }
    }
}

std::vector<std::pair<qint64, QString>> texLivePdfs()
{
    std::vector<std::pair<qint64, QString>> pdfs;
    QDirIterator it(QStringLiteral("/usr/share/doc/texlive-doc"), {QStringLiteral("*.pdf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        pdfs.push_back({it.fileInfo().size(), it.filePath()});
    }
    std::sort(pdfs.begin(), pdfs.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    return pdfs;
}

RealDocuments findRealDocuments()
{
    constexpr int kLargest = 20;
    RealDocuments found;
    const std::vector<std::pair<qint64, QString>> pdfs = texLivePdfs();
    for (const auto &[bytes, path] : pdfs) {
        if (found.largest.size() == kLargest)
            break;
        if (qpdfPageCount(path) < 1)
            continue;
        found.largest.append(path);
        found.largestBytes += bytes;
    }
    longestManual(pdfs, found);
    return found;
}

// PDF_BENCH_PIN names the core of the pinned rows; else the last core this
// bench may run on.
int pinnedCpu()
{
    if (qEnvironmentVariableIsSet("PDF_BENCH_PIN"))
        return qEnvironmentVariableIntValue("PDF_BENCH_PIN");
    cpu_set_t set;
    CPU_ZERO(&set);
    int last = 0;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                last = cpu;
    }
    return last;
}

// A line of /proc/self/status in KiB: VmRSS (resident now) or VmHWM (the peak).
long statusKiB(const QByteArray &field = QByteArrayLiteral("VmRSS:"))
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

long residentKiB()
{
    return statusKiB();
}

// The extraction page with every thumbnail of the 300-page file loaded and
// the grid painted: what the page holds beyond the application around it.
int runPageStep(const QString &dir)
{
    PdfEngineBindings::setSharedLibraryPath(enginePath());
    ProviderContainer container;
    const long before = residentKiB();
    auto *page = new PdfExtractPage(container);
    page->resize(1280, 850);
    page->show();
    page->grab();
    QCoreApplication::processEvents();
    const long shown = residentKiB();
    QEventLoop loop;
    QObject::connect(page, &PdfExtractPage::thumbnailsFinished, &loop, &QEventLoop::quit);
    auto loading = page->loadFile(QDir(dir).filePath(QStringLiteral("pages300.pdf")));
    loop.exec();
    page->grab();
    QCoreApplication::processEvents();
    const long after = residentKiB();
    qint64 pngBytes = 0;
    int images = 0;
    for (const auto &png : page->thumbnails()) {
        pngBytes += png ? png->size() : 0;
        images += png ? 1 : 0;
    }
    std::printf("extraction page: %.1f MiB resident when built; %d thumbnails loaded and shown: %.1f MiB more "
                "(PNG bytes kept %.2f MiB, tiles decoded %d)\n",
                (shown - before) / 1024.0, images, (after - shown) / 1024.0, pngBytes / 1048576.0,
                page->findChild<PdfPageGridView *>()->pageModel()->decodedCount());
    delete page;
    return images == kPreviewPages ? 0 : 1;
}

double processCpuTimeMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double threadCpuTimeMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The extraction page's thumbnails of one file, from the open to the last
// one, with the worst UI-thread block on the way; then the page-tree check
// alone, the file warm in the page cache.
int runThumbnailStep(const QString &path)
{
    PdfEngineBindings::setSharedLibraryPath(enginePath());
    ProviderContainer container;
    auto *page = new PdfExtractPage(container);
    page->resize(1280, 850);
    page->show();
    page->grab();
    QCoreApplication::processEvents();
    bool finished = false;
    QObject::connect(page, &PdfExtractPage::thumbnailsFinished, page, [&finished] { finished = true; });
    const PdfPreviewLoader *loader = page->findChild<PdfPreviewLoader *>();
    BenchSupport::StallMeter meter;
    QElapsedTimer clock;
    clock.start();
    std::optional<QCoro::Task<>> loading;
    // The open (facts, the loaded page's first paint) until the first page
    // image is made, then the thumbnails coming.
    meter.step([&] { loading.emplace(page->loadFile(path)); });
    meter.drain(30 * 60 * 1000, [&] { return finished || (loader && loader->progress() > 0); });
    const BenchSupport::StallMeter::Block openWorst = meter.worst();
    // What the process holds once the page-tree check has answered and the
    // first page image is made.
    const long startKiB = residentKiB();
    meter.clear();
    const bool done = meter.drain(30 * 60 * 1000, [&finished] { return finished; });
    const double wallMs = double(clock.nsecsElapsed()) / 1e6;
    // What the process holds as the last thumbnail comes, and its peak on the way.
    const long heldKiB = residentKiB();
    const long peakKiB = statusKiB(QByteArrayLiteral("VmHWM:"));
    // The tiles in view are decoded and painted after the last one came.
    meter.drain(500);
    const BenchSupport::StallMeter::Block comingWorst = meter.worst();
    int images = 0;
    for (const auto &png : page->thumbnails())
        images += png ? 1 : 0;
    const qsizetype tiles = page->thumbnails().size();
    delete page;
    const double processCpuMs = processCpuTimeMs();
    QElapsedTimer checkClock;
    checkClock.start();
    const double checkCpuStart = threadCpuTimeMs();
    const PdfPageTreeCount listed =
        pdfPageTreeLeafCount(FileReadBudget::openChecked(path, FileReadBudget::pdfBytes), path);
    const double checkMs = double(checkClock.nsecsElapsed()) / 1e6;
    const double checkCpuMs = threadCpuTimeMs() - checkCpuStart;
    const BenchSupport::StallMeter::Block worst = openWorst.cpuMs > comingWorst.cpuMs ? openWorst : comingWorst;
    std::printf("THUMBS wall=%.1f block_cpu=%.2f block_wall=%.2f check=%.2f images=%d tiles=%lld listed=%lld "
                "cpu=%.1f check_cpu=%.2f held=%ld peak=%ld open_block=%.2f coming_block=%.2f start=%ld\n",
                wallMs, worst.cpuMs, worst.wallMs, checkMs, images, qlonglong(tiles),
                qlonglong(listed.pages.value_or(-1)), processCpuMs, checkCpuMs, heldKiB, peakKiB, openWorst.cpuMs,
                comingWorst.cpuMs, startKiB);
    return done && images > 0 && images == tiles ? 0 : 1;
}

struct ThumbnailRun
{
    double wallMs = 0;
    double blockCpuMs = 0;
    double blockWallMs = 0;
    double checkMs = 0;
    int images = 0;
    bool ok = false;
    double cpuMs = 0; // the whole child, every thread: what load does not inflate
    double checkCpuMs = 0;
    // KiB resident as the first page image was made and as the last came,
    // and the peak before it; -1 from an older build that does not say.
    long startKiB = -1;
    long heldKiB = -1;
    long peakKiB = -1;
    // The worst block of the open and of the thumbnails coming, ms CPU.
    double openBlockCpuMs = -1;
    double comingBlockCpuMs = -1;
};

ThumbnailRun thumbnailRun(const QString &program, const QString &path)
{
    QProcess child;
    child.start(program, {QStringLiteral("step"), QStringLiteral("thumbs"), path});
    ThumbnailRun run;
    if (!child.waitForFinished(40 * 60 * 1000))
        return run;
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("THUMBS wall=([0-9.]+) block_cpu=([0-9.]+) block_wall=([0-9.]+) "
                                          "check=([0-9.]+) images=([0-9]+).* cpu=([0-9.]+) check_cpu=([0-9.]+)"))
            .match(out);
    if (!m.hasMatch())
        return run;
    run = {m.captured(1).toDouble(), m.captured(2).toDouble(),
           m.captured(3).toDouble(), m.captured(4).toDouble(),
           m.captured(5).toInt(),    child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
           m.captured(6).toDouble(), m.captured(7).toDouble()};
    const QRegularExpressionMatch memory = QRegularExpression(QStringLiteral("held=([0-9]+) peak=([0-9]+)")).match(out);
    if (memory.hasMatch()) {
        run.heldKiB = memory.captured(1).toLong();
        run.peakKiB = memory.captured(2).toLong();
    }
    const QRegularExpressionMatch phases =
        QRegularExpression(QStringLiteral("open_block=([0-9.]+) coming_block=([0-9.]+)")).match(out);
    if (phases.hasMatch()) {
        run.openBlockCpuMs = phases.captured(1).toDouble();
        run.comingBlockCpuMs = phases.captured(2).toDouble();
    }
    const QRegularExpressionMatch start = QRegularExpression(QStringLiteral("start=([0-9]+)")).match(out);
    if (start.hasMatch())
        run.startKiB = start.captured(1).toLong();
    return run;
}

void printThumbnailRuns(const char *who, const std::vector<ThumbnailRun> &runs)
{
    std::vector<double> walls;
    std::vector<double> checks;
    std::vector<double> cpus;
    std::vector<double> checkCpus;
    QString blocks;
    bool ok = true;
    for (const ThumbnailRun &run : runs) {
        walls.push_back(run.wallMs);
        checks.push_back(run.checkMs);
        cpus.push_back(run.cpuMs);
        checkCpus.push_back(run.checkCpuMs);
        blocks += QStringLiteral("%1%2")
                      .arg(blocks.isEmpty() ? QString() : QStringLiteral(", "))
                      .arg(run.blockCpuMs, 0, 'f', 1);
        ok = ok && run.ok;
    }
    std::printf("  %-7s median %9.1f ms (runs:", who, BenchSupport::median(walls));
    for (const ThumbnailRun &run : runs)
        std::printf(" %.0f", run.wallMs);
    std::printf("), CPU median %.1f ms, %d images, page-tree check median %.2f ms (%.2f ms CPU); worst UI block "
                "per run, ms CPU: %s%s\n",
                BenchSupport::median(cpus), runs.empty() ? 0 : runs.front().images, BenchSupport::median(checks),
                BenchSupport::median(checkCpus), qPrintable(blocks), ok ? "" : "  (a run failed)");
    std::printf("          MiB held as the first page image was made / as the last came / peak, per run:");
    for (const ThumbnailRun &run : runs)
        std::printf(" %.0f/%.0f/%.0f", run.startKiB / 1024.0, run.heldKiB / 1024.0, run.peakKiB / 1024.0);
    std::printf("\n          worst block of the open / of the thumbnails coming, ms CPU, per run:");
    for (const ThumbnailRun &run : runs)
        std::printf(" %.1f/%.1f", run.openBlockCpuMs, run.comingBlockCpuMs);
    std::printf("\n");
}

// Thumbnails of a real manual and of a 100-page book, this build and, when
// PDF_BENCH_BEFORE names one, an older one in turn.
int runThumbnailBench(int runs, QStringList files)
{
    QTemporaryDir temp;
    const QString book = QDir(temp.path()).filePath(QStringLiteral("book100.pdf"));
    writeFile(book, makeBookPdf(100, 10, 5));
    if (files.isEmpty()) {
        files.append(book);
        RealDocuments real;
        longestManual(texLivePdfs(), real);
        if (real.manual.isEmpty())
            std::printf("real manual: none under /usr/share/doc (apt-get install texlive-latex-base-doc); skipped\n");
        else
            files.prepend(real.manual);
    } else if (files.removeAll(QStringLiteral("book")) > 0) {
        files.append(book);
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString before = qEnvironmentVariable("PDF_BENCH_BEFORE");
    for (const QString &path : files) {
        std::printf("thumbnails of %s (%.1f MiB), %d runs\n", qPrintable(QFileInfo(path).fileName()),
                    QFileInfo(path).size() / 1048576.0, runs);
        std::vector<ThumbnailRun> ours;
        std::vector<ThumbnailRun> older;
        for (int i = 0; i < runs; ++i) {
            // Each run starts with a different build, so drifting load hits both alike.
            if (!before.isEmpty() && i % 2 == 1)
                older.push_back(thumbnailRun(before, path));
            ours.push_back(thumbnailRun(self, path));
            if (!before.isEmpty() && i % 2 == 0)
                older.push_back(thumbnailRun(before, path));
        }
        if (!before.isEmpty())
            printThumbnailRuns("before", older);
        printThumbnailRuns("this", ours);
        std::fflush(stdout);
    }
    return 0;
}

// One step inside this process, through the PDF service.
int runStep(const QString &step, const QString &dir)
{
    PdfEngineBindings::setSharedLibraryPath(enginePath());
    const QDir d(dir);
    PdfResult result;
    if (step == QLatin1String("render")) {
        const auto images =
            QCoro::waitFor(PdfService::instance().renderAllPages({d.filePath(QStringLiteral("pages300.pdf"))}, {}, {}));
        int made = 0;
        for (const auto &png : images.pages)
            made += png ? 1 : 0;
        return made == kPreviewPages ? 0 : 1;
    }
    if (step == QLatin1String("images")) {
        QStringList paths;
        for (int i = 0; i < kPhotos; ++i)
            paths << d.filePath(QStringLiteral("photo_%1.jpg").arg(i));
        result = QCoro::waitFor(PdfService::instance().imagesToPdf(
            {paths, d.filePath(QStringLiteral("ours_images.pdf")), PdfImagePageSize::a4, true}));
    } else {
        return 2;
    }
    if (!result.success())
        std::fprintf(stderr, "%s\n", qPrintable(result.error.value_or(QString())));
    return result.success() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "step" && QByteArray(argv[2]) == "thumbs") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication widgets(argc, argv);
        return runThumbnailStep(QString::fromLocal8Bit(argv[3]));
    }
    if (argc >= 2 && QByteArray(argv[1]) == "thumbnails") {
        QCoreApplication app(argc, argv);
        QStringList files;
        for (int i = 3; i < argc; ++i)
            files.append(QString::fromLocal8Bit(argv[i]));
        return runThumbnailBench(argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 5, files);
    }
    if (argc == 4 && QByteArray(argv[1]) == "step" && QByteArray(argv[2]) == "page") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication widgets(argc, argv);
        return runPageStep(QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "step")
        return runStep(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QTemporaryDir temp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(dir);
    const QDir d(dir);
    // Inputs like text books: compressed text, one embedded font shared by
    // every page, a picture on every tenth page.
    for (int i = 0; i < kMergeInputs; ++i)
        writeFile(d.filePath(QStringLiteral("in_%1.pdf").arg(i)), makeBookPdf(20, 10, i));
    writeFile(d.filePath(QStringLiteral("big.pdf")), makeBookPdf(kBigPages, 10, 7));
    // A picture book: a 256 x 256 picture on every page, about 60 MB.
    writeFile(d.filePath(QStringLiteral("photos.pdf")), makeBookPdf(kPhotoPages, 1, 3, 256));
    QList<double> previewWidths;
    for (int i = 0; i < kPreviewPages; ++i)
        previewWidths.append(i % 2 ? 420 : 595);
    writeFile(d.filePath(QStringLiteral("pages300.pdf")), makePdf(previewWidths));
    QDir().mkpath(d.filePath(QStringLiteral("pdftoppm")));
    std::printf(
        "inputs: %d files of 20 pages, %.1f MiB in all; big.pdf %d pages, %.1f MiB\n", kMergeInputs,
        [&] {
            qint64 bytes = 0;
            for (int i = 0; i < kMergeInputs; ++i)
                bytes += QFileInfo(d.filePath(QStringLiteral("in_%1.pdf").arg(i))).size();
            return bytes / 1048576.0;
        }(),
        kBigPages, QFileInfo(d.filePath(QStringLiteral("big.pdf"))).size() / 1048576.0);
    std::printf("photos.pdf %d pages, %.1f MiB\n", kPhotoPages,
                QFileInfo(d.filePath(QStringLiteral("photos.pdf"))).size() / 1048576.0);

    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    // Merge, extraction and split, each row in alternating runs with medians
    // (PDF_BENCH_RUNS, 7 by default), ours from a small program that links
    // only the bridge work (PDF_BENCH_STEP names another build of it), qpdf
    // in its fastest form. Both sides go through the same shell and write
    // into fresh names: replacing existing files makes ext4 flush them on
    // close, which would time the disk instead of the work.
    {
        const int runs = std::max(1, qEnvironmentVariableIntValue("PDF_BENCH_RUNS") ?: 7);
        const QString step = qEnvironmentVariable("PDF_BENCH_STEP", QStringLiteral(PDF_WORK_STEP));
        const auto sh = [](const QString &script) { return QStringList{"/bin/sh", "-c", script}; };
        QString inputs;
        for (int i = 0; i < kMergeInputs; ++i)
            inputs += QStringLiteral(" '%1'").arg(d.filePath(QStringLiteral("in_%1.pdf").arg(i)));
        const QString big = d.filePath(QStringLiteral("big.pdf"));
        const QString photos = d.filePath(QStringLiteral("photos.pdf"));
        const QString oursPhotos = d.filePath(QStringLiteral("ours_photos_odd.pdf"));
        const QString qpdfPhotos = d.filePath(QStringLiteral("qpdf_photos_odd.pdf"));
        const QString oursMerged = d.filePath(QStringLiteral("ours_merged.pdf"));
        const QString qpdfMerged = d.filePath(QStringLiteral("qpdf_merged.pdf"));
        const QString oursOdd = d.filePath(QStringLiteral("ours_odd.pdf"));
        const QString qpdfOdd = d.filePath(QStringLiteral("qpdf_odd.pdf"));
        const QString oursSplit = d.filePath(QStringLiteral("ours_split"));
        const QString qpdfSplit = d.filePath(QStringLiteral("qpdf_split"));
        struct Row
        {
            std::string name;
            QStringList ours; // %STEP% stands for the step program
            QStringList theirs;
        };
        std::vector<Row> rows{
            {"merge 50 x 20 pages",
             sh(QStringLiteral("rm -f '%1'; exec '%STEP%' merge '%1'%2").arg(oursMerged, inputs)),
             sh(QStringLiteral("rm -f '%1'; exec qpdf --empty --pages%2 -- '%1'").arg(qpdfMerged, inputs))},
            {"extract odd of 1000",
             sh(QStringLiteral("rm -f '%1'; exec '%STEP%' extract '%2' '%1' %3").arg(oursOdd, big).arg(kBigPages)),
             sh(QStringLiteral("rm -f '%1'; exec qpdf --empty --pages '%2' 1-z:odd -- '%1'").arg(qpdfOdd, big))},
            {"extract odd of photos",
             sh(QStringLiteral("rm -f '%1'; exec '%STEP%' extract '%2' '%1' %3")
                    .arg(oursPhotos, photos)
                    .arg(kPhotoPages)),
             sh(QStringLiteral("rm -f '%1'; exec qpdf --empty --pages '%2' 1-z:odd -- '%1'").arg(qpdfPhotos, photos))},
            {"split 1000 by 10", sh(QStringLiteral("rm -rf '%1'; exec '%STEP%' split '%2' '%1'").arg(oursSplit, big)),
             sh(QStringLiteral("rm -rf '%1' && mkdir '%1' && exec qpdf --split-pages=10 '%2' '%1/big.pdf'")
                    .arg(qpdfSplit, big))},
        };
        // PDF_BENCH_ONLY=real times only the real documents.
        const bool realOnly = qEnvironmentVariable("PDF_BENCH_ONLY") == QLatin1String("real");
        if (realOnly)
            rows.clear();
        // Real manuals (Debian's TeX Live documentation): split, extraction
        // and merge as a user runs them, on every core, and pinned to one.
        const RealDocuments real = findRealDocuments();
        struct Outputs
        {
            QString ours;
            QString qpdf;
        };
        const auto outputs = [&d](const QString &name) {
            return Outputs{d.filePath(QStringLiteral("ours_") + name), d.filePath(QStringLiteral("qpdf_") + name)};
        };
        const Outputs realSplit = outputs(QStringLiteral("real_split"));
        const Outputs realOdd = outputs(QStringLiteral("real_odd.pdf"));
        const Outputs realMerged = outputs(QStringLiteral("real_merged.pdf"));
        const QString pin = QStringLiteral("taskset -c %1 ").arg(pinnedCpu());
        if (real.manual.isEmpty()) {
            std::printf("real documents: none under /usr/share/doc (apt-get install texlive-latex-base-doc "
                        "texlive-pictures-doc); skipped\n");
        } else {
            const QString manual = real.manual;
            const QString pages = QString::number(real.manualPages);
            QString mergeInputs;
            for (const QString &path : real.largest)
                mergeInputs += QStringLiteral(" '%1'").arg(path);
            std::printf("real manual %s: %d pages, %.1f MiB; merge of the %lld largest, %.1f MiB in all\n",
                        qPrintable(QFileInfo(manual).fileName()), real.manualPages,
                        QFileInfo(manual).size() / 1048576.0, qlonglong(real.largest.size()),
                        real.largestBytes / 1048576.0);
            const std::string label = QFileInfo(manual).completeBaseName().toStdString();
            for (const QString &taskset : {QString(), pin}) {
                const std::string how = taskset.isEmpty() ? "" : " pinned";
                rows.push_back({"split " + label + how,
                                sh(QStringLiteral("rm -rf '%1'; exec %3'%STEP%' split '%2' '%1'")
                                       .arg(realSplit.ours, manual, taskset)),
                                sh(QStringLiteral("rm -rf '%1' && mkdir '%1' && exec %3qpdf --split-pages=10 '%2' "
                                                  "'%1/part.pdf'")
                                       .arg(realSplit.qpdf, manual, taskset))});
                rows.push_back({"extract odd " + label + how,
                                sh(QStringLiteral("rm -f '%1'; exec %4'%STEP%' extract '%2' '%1' %3")
                                       .arg(realOdd.ours, manual, pages, taskset)),
                                sh(QStringLiteral("rm -f '%1'; exec %3qpdf --empty --pages '%2' 1-z:odd -- '%1'")
                                       .arg(realOdd.qpdf, manual, taskset))});
                rows.push_back({"merge 20 largest" + how,
                                sh(QStringLiteral("rm -f '%1'; exec %3'%STEP%' merge '%1'%2")
                                       .arg(realMerged.ours, mergeInputs, taskset)),
                                sh(QStringLiteral("rm -f '%1'; exec %3qpdf --empty --pages%2 -- '%1'")
                                       .arg(realMerged.qpdf, mergeInputs, taskset))});
            }
        }
        const auto withStep = [](QStringList command, const QString &program) {
            command.last().replace(QStringLiteral("%STEP%"), program);
            return command;
        };
        std::printf("%d alternating runs, medians (pinned: %s):\n", runs, qPrintable(pin.trimmed()));
        BenchSupport::printComparisonHeader("qpdf ms");
        // PDF_BENCH_STEP_BEFORE names an older build of the step program, run in turn with both.
        const QString before = qEnvironmentVariable("PDF_BENCH_STEP_BEFORE");
        std::vector<std::pair<std::string, BenchSupport::Comparison>> measured;
        for (const Row &row : rows) {
            const QStringList ours = withStep(row.ours, step);
            if (before.isEmpty()) {
                measured.push_back({row.name, BenchSupport::compare(ours, row.theirs, runs)});
                BenchSupport::printComparison(row.name.c_str(), measured.back().second, "<= 1.0, <= 1.5 MiB");
                continue;
            }
            const auto [old, now] = BenchSupport::compareWithBefore(withStep(row.ours, before), ours, row.theirs, runs);
            measured.push_back({row.name + " before", old});
            measured.push_back({row.name, now});
            BenchSupport::printComparison(measured[measured.size() - 2].first.c_str(), old, "");
            BenchSupport::printComparison(row.name.c_str(), now, "<= 1.0, <= 1.5 MiB");
        }
        // Each program started and ended at once, through the same shell: in
        // the app the libraries are loaded once, at launch.
        const BenchSupport::Comparison start = BenchSupport::compare({step, "--start"}, {"qpdf", "--version"}, runs);
        BenchSupport::printComparison("start alone", start);
        // With the engine (and qpdf under it) loaded, as qpdf --version has
        // its library: what every row above holds before its work.
        const BenchSupport::Comparison engine =
            BenchSupport::compare({step, "--start-engine"}, {"qpdf", "--version"}, runs);
        BenchSupport::printComparison("start with the engine", engine);
        // The work's own memory: each peak less what its program holds at
        // the start (ours with the engine loaded).
        std::printf("\n%-26s %9s %9s %6s\n", "memory of the work", "ours MiB", "qpdf MiB", "ratio");
        for (const auto &[name, c] : measured) {
            const double ours = (c.oursPeakKiB - engine.oursPeakKiB) / 1024.0;
            const double theirs = (c.peerPeakKiB - engine.peerPeakKiB) / 1024.0;
            std::printf("%-26s %9.1f %9.1f %6.2f\n", name.c_str(), ours, theirs, theirs > 0 ? ours / theirs : 0.0);
        }
        std::fflush(stdout);

        // The outputs of this build (an older one may have run last): each
        // passes qpdf --check and has qpdf's pages.
        for (const Row &row : rows)
            BenchSupport::spawn(withStep(row.ours, step), true);
        std::fflush(stdout);
        // True when ours passes and has qpdf's pages; said unless quiet.
        const auto verify = [](const char *name, const QString &ours, const QString &theirs, bool quiet = false) {
            QFile a(ours), b(theirs);
            if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) {
                std::printf("%s: output missing\n", name);
                return false;
            }
            const QByteArray oursBytes = a.readAll();
            const QByteArray theirBytes = b.readAll();
            QString message;
            const bool checked = qpdfCheck(oursBytes, &message);
            const QList<PdfPageLook> oursPages = inspectPages(oursBytes);
            const QList<PdfPageLook> theirPages = inspectPages(theirBytes);
            bool samePages = oursPages.size() == theirPages.size();
            for (qsizetype i = 0; samePages && i < oursPages.size(); ++i)
                samePages = oursPages[i].mediaBox == theirPages[i].mediaBox
                            && oursPages[i].contents == theirPages[i].contents
                            && oursPages[i].imageRawData == theirPages[i].imageRawData;
            if (!quiet || !checked || !samePages)
                std::printf("%s: qpdf --check %s, %lld pages %s\n", name, checked ? "passes" : "FAILS",
                            qlonglong(oursPages.size()),
                            samePages ? "as qpdf's (boxes, contents, pictures)" : "DIFFER from qpdf's");
            return checked && samePages;
        };
        if (!realOnly) {
            verify("merge", oursMerged, qpdfMerged);
            verify("extract", oursOdd, qpdfOdd);
            verify("extract photos", oursPhotos, qpdfPhotos);
            verify("split part 7", QDir(oursSplit).filePath(QStringLiteral("big_part_7.pdf")),
                   QDir(qpdfSplit).filePath(QStringLiteral("big-0061-0070.pdf")));
        }
        if (!real.manual.isEmpty()) {
            verify("real merge", realMerged.ours, realMerged.qpdf);
            verify("real extract", realOdd.ours, realOdd.qpdf);
            // Every part of the split against qpdf's part of the same pages.
            const QString base = QFileInfo(real.manual).completeBaseName();
            const int width = int(QString::number(real.manualPages).size());
            int parts = 0, good = 0;
            for (int k = 1; (k - 1) * 10 < real.manualPages; ++k, ++parts) {
                const int first = (k - 1) * 10 + 1;
                const int last = std::min(k * 10, real.manualPages);
                good += verify(qPrintable(QStringLiteral("real split part %1").arg(k)),
                               QDir(realSplit.ours).filePath(QStringLiteral("%1_part_%2.pdf").arg(base).arg(k)),
                               QDir(realSplit.qpdf)
                                   .filePath(QStringLiteral("part-%1-%2.pdf")
                                                 .arg(first, width, 10, QLatin1Char('0'))
                                                 .arg(last, width, 10, QLatin1Char('0'))),
                               true);
            }
            std::printf("real split: %d of %d parts pass qpdf --check with qpdf's pages\n", good, parts);
        }
        std::printf("\n");
        if (realOnly)
            return 0;
    }
    auto compare = [](const Case &c) {
        const Measure ours = spawn(c.ours);
        const Measure theirs = spawn(c.theirs);
        std::printf("%-26s %10.3f %10.3f %7.2f %10.1f %10.1f %7.2f%s\n", c.name, ours.seconds, theirs.seconds,
                    ours.seconds / theirs.seconds, ours.maxRssKb / 1024.0, theirs.maxRssKb / 1024.0,
                    double(ours.maxRssKb) / double(theirs.maxRssKb),
                    ours.status == 0 && theirs.status == 0 ? "" : "  (a step failed)");
    };
    const std::string base = dir.toStdString() + "/";
    // pdftoppm fits each page into a 150 px square; ours is 150 px wide.
    const Case render{"page images 300 at 150 px",
                      {self, "step", "render", dir.toStdString()},
                      {"pdftoppm", "-scale-to", "150", "-png", base + "pages300.pdf", base + "pdftoppm/page"}};
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
        std::printf("page images: pdftoppm is not installed (apt-get install poppler-utils); skipped\n");
    } else {
        std::printf("\n%-26s %10s %10s %7s %10s %10s %7s\n", "step", "ours s", "pdftoppm s", "ratio", "ours MiB",
                    "pdftoppm MiB", "ratio");
        compare(render);
    }
    const Measure page = spawn({self, "step", "page", dir.toStdString()});
    if (page.status != 0)
        std::printf("extraction page step failed\n");

    const QString img2pdf = QStandardPaths::findExecutable(QStringLiteral("img2pdf"));
    if (img2pdf.isEmpty()) {
        std::printf("images to pdf: img2pdf is not installed (apt-get install img2pdf); skipped\n");
        return 0;
    }
    writePhotos(d);
    std::vector<std::string> img2pdfArgs{
        img2pdf.toStdString(),      "--pagesize", "A4", "--border", "20pt", "--fit", "into", "-o",
        base + "img2pdf_images.pdf"};
    qint64 inputBytes = 0;
    for (int i = 0; i < kPhotos; ++i) {
        const std::string photo = base + "photo_" + std::to_string(i) + ".jpg";
        img2pdfArgs.push_back(photo);
        inputBytes += QFileInfo(QString::fromStdString(photo)).size();
    }
    const Measure ours = spawn({self, "step", "images", dir.toStdString()});
    const Measure theirs = spawn(img2pdfArgs);
    const double oursMiB = QFileInfo(d.filePath(QStringLiteral("ours_images.pdf"))).size() / 1048576.0;
    const double theirsMiB = QFileInfo(d.filePath(QStringLiteral("img2pdf_images.pdf"))).size() / 1048576.0;
    std::printf("\n%-26s %10s %10s %7s %10s %10s %7s %10s %10s\n", "step", "ours s", "img2pdf s", "ratio", "ours MiB",
                "img2pdf MiB", "ratio", "ours out", "img2pdf out");
    std::printf("%-26s %10.3f %10.3f %7.2f %10.1f %10.1f %7.2f %9.1fM %9.1fM%s\n", "images to pdf 30 x 12 MP",
                ours.seconds, theirs.seconds, ours.seconds / theirs.seconds, ours.maxRssKb / 1024.0,
                theirs.maxRssKb / 1024.0, double(ours.maxRssKb) / double(theirs.maxRssKb), oursMiB, theirsMiB,
                ours.status == 0 && theirs.status == 0 ? "" : "  (a step failed)");
    std::printf("(input JPEGs: %.1f MiB)\n", inputBytes / 1048576.0);
    return 0;
}
