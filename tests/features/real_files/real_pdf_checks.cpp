/*
 * Runs the PDF service over real files and compares what it does with independent readings.
 * survey() asks the service for the page count, lets Qt Pdf read the page sizes in a separate
 * process and uses pdfinfo to decide when those two disagree or Qt Pdf gives no answer. The sizes
 * it accepts become the expectation for check(), which merges, splits, extracts and renders
 * thumbnails and holds every result against them. All findings go into the shared tally; nothing
 * is returned or thrown for a bad file.
 */
#include "features/real_files/real_pdf_checks.h"

#include "features/document_tools/pdf/pdf_service.h"
#include "features/real_files/real_file_tally.h"
#include "support/wait_for_task.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtPdf/QPdfDocument>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Qt Pdf renders one page at a time in the whole process, so a long file
// gets this many pages, spread from first to last, through the renderer
// renderAllPages calls; shorter files go through renderAllPages itself.
constexpr int kRealThumbnailPages = 12;

// Reads in this process and without a time limit, so it is used for files the service has just
// written; sources go through boundedPageSizesOf(). Sizes are in points, and nullopt means the
// file could not be loaded.
std::optional<QList<QSizeF>> pageSizesOf(const QString &path)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return std::nullopt;
    QList<QSizeF> sizes;
    for (int page = 0; page < document.pageCount(); ++page)
        sizes.append(document.pagePointSize(page));
    return sizes;
}

// Qt Pdf's reading of a source, in a process of its own under a time limit
// (REAL_FILES_REFERENCE_SECONDS, 120 by default): on a page tree it cannot
// walk its load never returns, and a stuck thread would stall the run.
struct ReferenceReading
{
    // Unreadable is the default, so the plain "return {}" in boundedPageSizesOf() reports exactly
    // that.
    enum class Outcome { read, unreadable, noAnswer } outcome = Outcome::unreadable;
    QList<QSizeF> sizes;
};

// The helper program prints one line per page with width and height, such as "595.28 841.89", and
// signals failure by its exit code.
ReferenceReading boundedPageSizesOf(const QString &path)
{
    // Gives 0 when the variable is unset or not a number; 0 and negative values then fall back to
    // 120 seconds.
    const int limit = qEnvironmentVariableIntValue("REAL_FILES_REFERENCE_SECONDS");
    QProcess reader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets the helper run on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    reader.setProcessEnvironment(environment);
    reader.start(QStringLiteral(PDF_PAGE_SIZES_PATH), {path});
    if (!reader.waitForFinished((limit > 0 ? limit : 120) * 1000)) {
        reader.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while its
        // program still runs.
        reader.waitForFinished();
        return {ReferenceReading::Outcome::noAnswer, {}};
    }
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return {};
    ReferenceReading reading{ReferenceReading::Outcome::read, {}};
    const QStringList lines =
        QString::fromLatin1(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char(' '));
        // One malformed line discards the whole reading, since a skipped page would shift all
        // sizes after it.
        if (fields.size() != 2)
            return {};
        reading.sizes.append(QSizeF(fields.at(0).toDouble(), fields.at(1).toDouble()));
    }
    return reading;
}

// The page count poppler's pdfinfo gives, when it is installed and answers.
std::optional<int> pdfinfoPageCount(const QString &path)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {path});
    // A program that is not installed never starts, so the wait returns false and the caller gets
    // no count.
    if (!pdfinfo.waitForFinished(60'000) || pdfinfo.exitStatus() != QProcess::NormalExit || pdfinfo.exitCode() != 0)
        return std::nullopt;
    // With the multiline option the anchors match at each line, so "Pages:   12" is found anywhere
    // in the output and gives 12.
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)\\s*$"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(QString::fromUtf8(pdfinfo.readAllStandardOutput()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

QString sizeText(const QSizeF &size)
{
    return QStringLiteral("%1x%2 pt").arg(size.width(), 0, 'f', 2).arg(size.height(), 0, 'f', 2);
}

// Ties one source file to the tally, so that each finding is booked under the source and not under
// the temporary output. The tally is held by reference and must outlive the run.
struct PdfRun
{
    QString source;
    RealFileTally &tally;

    // An output file of step: its pages, read by Qt Pdf, must be expected, in order.
    void checkOutput(const QString &step, const QString &outputPath, const QList<QSizeF> &expected) const
    {
        // Counted before the output is looked at, so failed outputs are part of the total too.
        tally.addChecked(QStringLiteral("PDF outputs"));
        const QString what = step + QStringLiteral(" -> ") + QFileInfo(outputPath).fileName();
        const std::optional<QList<QSizeF>> sizes = pageSizesOf(outputPath);
        if (!sizes) {
            tally.fail(QStringLiteral("unreadable output"), source, what + QStringLiteral(": Qt Pdf cannot load it"));
            return;
        }
        // Must come before the loop, which uses the same index for both lists.
        if (sizes->size() != expected.size()) {
            tally.fail(QStringLiteral("page count"), source,
                       what + QStringLiteral(": %1 pages, expected %2").arg(sizes->size()).arg(expected.size()));
            return;
        }
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QSizeF a = sizes->at(i), b = expected.at(i);
            // A hundredth of a point allows for rounding when sizes are written and read again.
            // Only the first differing page is reported, as one shift usually spoils all that
            // follow.
            if (std::abs(a.width() - b.width()) > 0.01 || std::abs(a.height() - b.height()) > 0.01) {
                tally.fail(
                    QStringLiteral("page size"), source,
                    what + QStringLiteral(": page %1 is %2, the source's %3").arg(i + 1).arg(sizeText(a), sizeText(b)));
                return;
            }
        }
    }

    // A failed result: a refusal when it names the file, else a failure of kind.
    void failed(const QString &kind, const QString &step, const PdfResult &result) const
    {
        const QString reason = result.error.value_or(QStringLiteral("no reason given"));
        // The file counts as named when the failure carries its path or the reason contains its
        // file name.
        const bool named = (result.failure && result.failure->path == source)
                           || reason.contains(QFileInfo(source).fileName());
        // Only the page count step can end in a refusal. A merge that fails and names the file is
        // still a failure of kind merge, because survey() has already shown that the service can
        // read the file.
        if (named && kind == QLatin1String("page count"))
            tally.refuse(source, step + QStringLiteral(": ") + reason);
        else
            tally.fail(named ? kind : QStringLiteral("refused without naming the file"), source,
                       step + QStringLiteral(": ") + reason);
    }
};

// The number the split gave a part: its page or part number, last in its name.
int partNumber(const QString &path)
{
    // Takes the first number of a trailing range: "report_12" gives 12 and "report_5-8" gives 5. A
    // name without a number at its end gives 0.
    static const QRegularExpression trailing(QStringLiteral("(\\d+)(?:-\\d+)?$"));
    const QRegularExpressionMatch match = trailing.match(QFileInfo(path).completeBaseName());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

QStringList RealPdfs::find(const QString &root)
{
    QStringList found;
    QDirIterator it(root, {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    // The directory iterator promises no order; sorting gives every run the same sequence and so
    // the same partners.
    std::sort(found.begin(), found.end());
    return found;
}

// The service is asked first. Each early return leaves usable false and the page sizes empty, so a
// file that was refused, set aside or failed here offers nothing for check() to work with.
RealPdfs::Survey RealPdfs::survey(const QString &path, RealFileTally &tally)
{
    tally.addInput(QStringLiteral("PDFs"));
    Survey survey{path, false, {}};
    const PdfRun run{path, tally};
    const PdfResult info = waitForTaskOnAppThread([&] { return PdfService::instance().getInfo({path}, {}); });
    if (!info.success()) {
        run.failed(QStringLiteral("page count"), QStringLiteral("page count"), info);
        return survey;
    }
    // Only what the service read is held to the reference.
    const ReferenceReading reference = boundedPageSizesOf(path);
    // A missing pdfinfo count never equals a number, so without pdfinfo a file in this state is
    // booked as a failure and not set aside.
    if (reference.outcome == ReferenceReading::Outcome::noAnswer) {
        // Without Qt Pdf's reading the pages cannot be judged; poppler's count
        // says whether the service's reading can stand.
        if (pdfinfoPageCount(path) == info.pageCount)
            tally.setAside(QStringLiteral("Qt Pdf does not answer"), path,
                           QStringLiteral("no reading within the time limit, pdfinfo counts %1 pages as the service")
                               .arg(info.pageCount));
        else
            tally.fail(QStringLiteral("reference"), path,
                       QStringLiteral("Qt Pdf does not answer and pdfinfo does not count the service's %1 pages")
                           .arg(info.pageCount));
        return survey;
    }
    if (reference.outcome == ReferenceReading::Outcome::unreadable) {
        tally.fail(QStringLiteral("reference"), path, QStringLiteral("Qt Pdf cannot load what the service read"));
        return survey;
    }
    const QList<QSizeF> &sizes = reference.sizes;
    // With 10 pages from the service, 12 from Qt Pdf and 10 from pdfinfo, the file is set aside.
    // If Qt Pdf finds fewer pages than the service, it is a failure whatever pdfinfo says.
    if (info.pageCount != sizes.size()) {
        const QString counts =
            QStringLiteral("the service counts %1 pages, Qt Pdf %2").arg(info.pageCount).arg(sizes.size());
        // Qt Pdf also counts page objects outside the page tree; what the
        // tree holds is what every PDF tool here works on.
        if (sizes.size() > info.pageCount && pdfinfoPageCount(path) == info.pageCount)
            tally.setAside(QStringLiteral("Qt Pdf counts pages outside the page tree"), path,
                           counts + QStringLiteral(", pdfinfo %1").arg(info.pageCount));
        else
            tally.fail(QStringLiteral("page count"), path, counts);
        return survey;
    }
    // A file on whose zero pages both readers agree is no failure, but check() needs at least one
    // page to extract and render.
    survey.usable = info.pageCount > 0;
    survey.pageSizes = sizes;
    return survey;
}

// Expects two surveys with at least one page each, since page 1 of both is used. A failed merge,
// split or extraction is booked and the next step still runs, as each works from the source and
// not from an earlier output.
void RealPdfs::check(const Survey &file, const Survey &partner, const QString &workRoot, RealFileTally &tally)
{
    // Each call gets a folder of its own, so parallel runs cannot overwrite each other's outputs;
    // it is removed with its contents on return.
    QTemporaryDir folder(workRoot + QStringLiteral("/pdf-XXXXXX"));
    const QString out = folder.path() + QLatin1Char('/');
    const PdfRun run{file.path, tally};
    PdfService &service = PdfService::instance();
    const QList<QSizeF> &sizes = file.pageSizes;
    const int count = int(sizes.size());

    // The whole file, then the first pages of the next one.
    const int borrowed = std::min(2, int(partner.pageSizes.size()));
    const QList<PdfMergeInput> inputs{{file.path, {}}, {partner.path, {PageRange{1, borrowed}}}};
    const PdfResult merged = waitForTaskOnAppThread([&] {
        return service.mergeInputs({inputs, out + QStringLiteral("merged.pdf")}, {});
    });
    if (!merged.success())
        run.failed(QStringLiteral("merge"), QStringLiteral("merge with ") + QFileInfo(partner.path).fileName(), merged);
    else
        run.checkOutput(QStringLiteral("merge"), *merged.outputPath, sizes + partner.pageSizes.mid(0, borrowed));

    // Short files page by page, longer ones in three parts.
    const bool everyPage = count <= 6;
    // Rounds a third of the pages up: 7 pages give 3 per part (3, 3, 1) and 10 give 4 per part (4,
    // 4, 2).
    const int perPart = everyPage ? 1 : (count + 2) / 3;
    QDir().mkpath(out + QStringLiteral("split"));
    const PdfResult split = waitForTaskOnAppThread([&] {
        return service.split({.inputPath = file.path,
                              .outputFolder = out + QStringLiteral("split"),
                              .mode = everyPage ? PdfSplitMode::everyPage : PdfSplitMode::byPageCount,
                              .pagesPerFile = perPart},
                             {}, {});
    });
    if (!split.success()) {
        run.failed(QStringLiteral("split"), QStringLiteral("split"), split);
    } else {
        QStringList parts = split.outputFiles.value_or(QStringList());
        // Sorted by number because as text a part numbered 15 would come before one numbered 8,
        // and the parts would be compared with the wrong pages.
        std::sort(parts.begin(), parts.end(),
                  [](const QString &a, const QString &b) { return partNumber(a) < partNumber(b); });
        // Rounded up, as the last part may be short: 10 pages at 4 give (10 + 3) / 4 = 3 parts.
        // The expected sizes for that part are cut off at the end of the list in the same way.
        const int expectedParts = (count + perPart - 1) / perPart;
        // A warning fails the split even when the number of parts is right.
        if (parts.size() != expectedParts || split.hasWarnings())
            tally.fail(QStringLiteral("split"), file.path,
                       QStringLiteral("%1 parts of %2 pages, expected %3; %4")
                           .arg(parts.size())
                           .arg(perPart)
                           .arg(expectedParts)
                           .arg(split.warnings.join(QStringLiteral("; "))));
        else
            for (qsizetype k = 0; k < parts.size(); ++k)
                run.checkOutput(QStringLiteral("split"), parts.at(k), sizes.mid(k * perPart, perPart));
    }

    // Out of order on purpose: extraction keeps the order asked for.
    QList<int> pages{count, 1, (count + 1) / 2};
    // One or two pages repeat only next to each other.
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    // For 10 pages the request is 10, 1, 5; for two pages 2, 1; for a single page just 1.
    const PdfResult extracted = waitForTaskOnAppThread([&] {
        return service.extractPages({file.path, out + QStringLiteral("extracted.pdf"), pages}, {});
    });
    if (!extracted.success()) {
        run.failed(QStringLiteral("extract"), QStringLiteral("extract"), extracted);
    } else {
        // Built in the requested order, so an output sorted by page number fails. Pages count from
        // 1 and the list from 0.
        QList<QSizeF> expected;
        for (int page : pages)
            expected.append(sizes.at(page - 1));
        run.checkOutput(QStringLiteral("extract"), *extracted.outputPath, expected);
    }

    // The two lists run in parallel: thumbnails.at(i) belongs to page rendered.at(i).
    QList<int> rendered;
    QList<std::optional<QByteArray>> thumbnails;
    if (count <= kRealThumbnailPages) {
        for (int page = 1; page <= count; ++page)
            rendered.append(page);
        thumbnails = waitForTaskOnAppThread([&] { return service.renderAllPages({file.path}, {}, {}); }).pages;
    } else {
        // Spreads the picks evenly with both ends included: 100 pages give 1, 10, 19 and so on to
        // 100. As count is at least 13 here, the step is above one page and no page is picked
        // twice. The product is formed in 64 bits so that it cannot overflow.
        for (int k = 0; k < kRealThumbnailPages; ++k)
            rendered.append(1 + int(qint64(k) * (count - 1) / (kRealThumbnailPages - 1)));
        QPdfDocument document;
        // If the file opens with another page count, no thumbnail is made and the size comparison
        // below reports it.
        if (PdfService::openForRendering(document, file.path).pages == count)
            for (int page : std::as_const(rendered))
                thumbnails.append(PdfService::renderPage(document, page, kPdfThumbnailBox));
    }
    tally.addChecked(QStringLiteral("thumbnails"), int(thumbnails.size()));
    // Without this check the loop could read past the end of the thumbnails.
    if (thumbnails.size() != rendered.size()) {
        tally.fail(QStringLiteral("thumbnails"), file.path,
                   QStringLiteral("%1 thumbnails for %2 pages").arg(thumbnails.size()).arg(rendered.size()));
        return;
    }
    for (qsizetype i = 0; i < rendered.size(); ++i) {
        const int page = rendered.at(i);
        const std::optional<QByteArray> &png = thumbnails.at(i);
        // A page without data becomes a null image of 0 by 0, so it fails the size comparison
        // against any normal page size.
        const QImage image = png ? QImage::fromData(*png, "PNG") : QImage();
        // What the document pages ask for their page grid.
        const QSize expected = pdfPageImageSize(sizes.at(page - 1), kPdfThumbnailBox).value_or(QSize());
        // One pixel of difference is allowed for rounding when the page is scaled into the box.
        if (std::abs(image.width() - expected.width()) > 1 || std::abs(image.height() - expected.height()) > 1) {
            tally.fail(QStringLiteral("thumbnails"), file.path,
                       png ? QStringLiteral("page %1: thumbnail %2x%3, expected %4x%5")
                                 .arg(page)
                                 .arg(image.width())
                                 .arg(image.height())
                                 .arg(expected.width())
                                 .arg(expected.height())
                           : QStringLiteral("page %1 gave no thumbnail").arg(page));
            // The first bad page is enough; the rest of the file is not looked at.
            return;
        }
    }
}
