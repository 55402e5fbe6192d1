// pdf_bench [work folder]: each step runs in a child process of its own, so
// wall time and peak memory (max RSS) compare like for like with qpdf's.
// Images to PDF (30 generated 12-megapixel JPEGs) is compared with img2pdf
// (Debian package img2pdf), when it is installed; it is skipped otherwise.
// Page images of a generated 300-page PDF at 150 px go beside pdftoppm
// (Debian package poppler-utils), and the extraction page reports what it
// keeps once all 300 thumbnails are loaded.
#include "../bench_support.h"
#include "core/state/providers.h"
#include "features/document_tools/data/services/pdf_service.h"
#include "features/document_tools/ui/pages/pdf_extract/pdf_extract_page.h"
#include "features/document_tools/ui/widgets/pdf_page_grid.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "pdf_fixtures.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtCore/QTemporaryDir>
#include <QtCore/QEventLoop>
#include <QtWidgets/QApplication>

#include <QCoro/QCoroTask>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct Measure
{
    double seconds = 0;
    long maxRssKb = 0;
    int status = -1;
};

Measure spawn(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    Measure m;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return m;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    m.seconds = timer.nsecsElapsed() / 1e9;
    m.maxRssKb = usage.ru_maxrss;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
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

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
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

// One step inside this process, through the PDF service.
int runStep(const QString &step, const QString &dir)
{
    PdfEngineBindings::setSharedLibraryPath(enginePath());
    const QDir d(dir);
    PdfResult result;
    if (step == QLatin1String("render")) {
        const auto images = QCoro::waitFor(
            PdfService::instance().renderAllPages(d.filePath(QStringLiteral("pages300.pdf")), {}, 150));
        int made = 0;
        for (const auto &png : images)
            made += png ? 1 : 0;
        return made == kPreviewPages ? 0 : 1;
    }
    if (step == QLatin1String("images")) {
        QStringList paths;
        for (int i = 0; i < kPhotos; ++i)
            paths << d.filePath(QStringLiteral("photo_%1.jpg").arg(i));
        result = QCoro::waitFor(PdfService::instance().imagesToPdf(true, paths, d.filePath(QStringLiteral("ours_images.pdf")),
                                                                   PdfImagePageSize::a4));
    } else if (step == QLatin1String("merge")) {
        QList<PdfMergeInput> inputs;
        for (int i = 0; i < 50; ++i)
            inputs.append({d.filePath(QStringLiteral("in_%1.pdf").arg(i)), {}});
        result = QCoro::waitFor(PdfService::instance().mergeInputs(inputs, {}, d.filePath(QStringLiteral("ours_merged.pdf"))));
    } else if (step == QLatin1String("split")) {
        result = QCoro::waitFor(PdfService::instance().split(d.filePath(QStringLiteral("big.pdf")), PdfSplitMode::byPageCount,
                                                             {}, d.filePath(QStringLiteral("ours_split")), 10, std::nullopt));
    } else {
        QList<int> pages;
        for (int n = 1; n <= 1000; n += 2)
            pages.append(n);
        result = QCoro::waitFor(PdfService::instance().extractPages(d.filePath(QStringLiteral("big.pdf")),
                                                                    d.filePath(QStringLiteral("ours_odd.pdf")), pages));
    }
    if (!result.success)
        std::fprintf(stderr, "%s\n", qPrintable(result.error.value_or(QString())));
    return result.success ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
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
    for (int i = 0; i < 50; ++i)
        writeFile(d.filePath(QStringLiteral("in_%1.pdf").arg(i)), makePdf(widthsFrom(100 + i, 20)));
    QList<double> widths;
    for (int i = 0; i < 1000; ++i)
        widths.append(100 + i % 400);
    writeFile(d.filePath(QStringLiteral("big.pdf")), makePdf(widths));
    QList<double> previewWidths;
    for (int i = 0; i < kPreviewPages; ++i)
        previewWidths.append(i % 2 ? 420 : 595);
    writeFile(d.filePath(QStringLiteral("pages300.pdf")), makePdf(previewWidths));
    QDir().mkpath(d.filePath(QStringLiteral("pdftoppm")));
    QDir().mkpath(d.filePath(QStringLiteral("qpdf_split")));

    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string base = dir.toStdString() + "/";
    std::vector<std::string> mergeArgs{"qpdf", "--empty", "--pages"};
    for (int i = 0; i < 50; ++i)
        mergeArgs.push_back(base + "in_" + std::to_string(i) + ".pdf");
    mergeArgs.insert(mergeArgs.end(), {"--", base + "qpdf_merged.pdf"});

    struct Case
    {
        const char *name;
        std::vector<std::string> ours;
        std::vector<std::string> theirs;
    };
    const std::vector<Case> cases{
        {"merge 50 x 20 pages", {self, "step", "merge", dir.toStdString()}, mergeArgs},
        {"split 1000 pages by 10", {self, "step", "split", dir.toStdString()},
         {"qpdf", "--split-pages=10", base + "big.pdf", base + "qpdf_split/big.pdf"}},
        {"extract every other page", {self, "step", "extract", dir.toStdString()},
         {"qpdf", base + "big.pdf", "--pages", base + "big.pdf", "1-z:odd", "--", base + "qpdf_odd.pdf"}},
    };
    // pdftoppm fits each page into a 150 px square; ours is 150 px wide.
    const Case render{"page images 300 at 150 px", {self, "step", "render", dir.toStdString()},
                      {"pdftoppm", "-scale-to", "150", "-png", base + "pages300.pdf", base + "pdftoppm/page"}};
    auto compare = [](const Case &c) {
        const Measure ours = spawn(c.ours);
        const Measure theirs = spawn(c.theirs);
        std::printf("%-26s %10.3f %10.3f %7.2f %10.1f %10.1f %7.2f%s\n", c.name, ours.seconds, theirs.seconds,
                    ours.seconds / theirs.seconds, ours.maxRssKb / 1024.0, theirs.maxRssKb / 1024.0,
                    double(ours.maxRssKb) / double(theirs.maxRssKb),
                    ours.status == 0 && theirs.status == 0 ? "" : "  (a step failed)");
    };
    // The split row alone, alternating runs and medians (PDF_BENCH_RUNS, 7 by default).
    {
        const int runs = std::max(1, qEnvironmentVariableIntValue("PDF_BENCH_RUNS") ?: 7);
        const QString splitDir = d.filePath(QStringLiteral("ours_split"));
        // The split alone, in a small program (PDF_BENCH_SPLIT names another build of it).
        const QString step = qEnvironmentVariable("PDF_BENCH_SPLIT", QStringLiteral(PDF_SPLIT_STEP));
        const QStringList ours{"/bin/sh", "-c",
                               QStringLiteral("rm -rf '%1'; exec '%2' '%3' '%1'")
                                   .arg(splitDir, step, d.filePath(QStringLiteral("big.pdf")))};
        // Both write into a fresh folder: replacing existing files makes ext4
        // flush them on close, which would time the disk instead of the work.
        const QString qpdfDir = d.filePath(QStringLiteral("qpdf_split"));
        const QStringList theirs{"/bin/sh", "-c",
                                 QStringLiteral("rm -rf '%1' && mkdir '%1' && exec qpdf --split-pages=10 '%2' '%1/big.pdf'")
                                     .arg(qpdfDir, d.filePath(QStringLiteral("big.pdf")))};
        std::printf("%d alternating runs, medians:\n", runs);
        BenchSupport::printComparisonHeader("qpdf ms");
        // PDF_BENCH_SPLIT_BEFORE names an older build of the split step, run in turn with both.
        const QString before = qEnvironmentVariable("PDF_BENCH_SPLIT_BEFORE");
        if (!before.isEmpty()) {
            QStringList beforeCommand = ours;
            beforeCommand.last().replace(step, before);
            const auto [old, now] = BenchSupport::compareWithBefore(beforeCommand, ours, theirs, runs);
            BenchSupport::printComparison("split before", old, "");
            BenchSupport::printComparison("split 1000 by 10", now, "<= 1.0");
        } else {
            const BenchSupport::Comparison split = BenchSupport::compare(ours, theirs, runs);
            BenchSupport::printComparison("split 1000 by 10", split, "<= 1.0");
            // Each program started and ended at once, through the same shell
            // steps: the split without its process start (in the app the
            // libraries are loaded once, at launch).
            const QStringList oursStart{"/bin/sh", "-c",
                                        QStringLiteral("rm -rf '%1'; exec '%2' --start").arg(splitDir, step)};
            const QStringList theirsStart{
                "/bin/sh", "-c", QStringLiteral("rm -rf '%1' && mkdir '%1' && exec qpdf --version").arg(qpdfDir)};
            const BenchSupport::Comparison start = BenchSupport::compare(oursStart, theirsStart, runs);
            BenchSupport::printComparison("start alone", start);
            const double oursWork = split.oursMs - start.oursMs;
            const double theirsWork = split.peerMs - start.peerMs;
            std::printf("%-20s %9.0f %9.0f %6.2f\n", "split minus start", oursWork, theirsWork,
                        theirsWork > 0 ? oursWork / theirsWork : 0.0);
        }
        std::printf("\nsingle runs:\n");
    }
    std::printf("%-26s %10s %10s %7s %10s %10s %7s\n", "step", "ours s", "qpdf s", "ratio", "ours MiB", "qpdf MiB",
                "ratio");
    std::fflush(stdout);
    for (const Case &c : cases)
        compare(c);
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
    std::vector<std::string> img2pdfArgs{img2pdf.toStdString(), "--pagesize", "A4", "--border", "20pt", "--fit", "into",
                                         "-o", base + "img2pdf_images.pdf"};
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
