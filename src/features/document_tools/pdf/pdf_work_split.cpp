#include "features/document_tools/pdf/pdf_work.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/i18n/i18n_service.h"
#include "core/log/log.h"
#include "features/document_tools/pdf/pdf_work_page_source.h"
#include "features/document_tools/pdf/pdf_work_parts.h"
#include "packages/pagewright/types/data_source.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

// The split: parts of one source, extracted on the editor's lane and
// written on lanes side by side.
namespace {

// Parts in flight per lane when lanes work side by side: enough that a
// lane never runs dry, few enough that pending outputs stay small.
constexpr int kPartsPerLane = 4;

// A part's bytes written with SafeOutputFile under the first free name.
QCoro::Task<pdf_work_parts::PageRangeResult> writeRange(std::shared_ptr<const OutputFolder> folder,
                                                        pdf_work_parts::ValidPages pages, QByteArray bytes,
                                                        QString outputPath)
{
    pdf_work_parts::PageRangeResult result;
    auto writing = PdfWork::writeFile(std::move(folder), outputPath, bytes);
    result.path = co_await writing;
    result.extracted = int(pages.indices.size());
    result.requested = pages.requested;
    result.outOfRange = pages.outOfRange;
    result.bytes = bytes.size();
    co_return result;
}

// One part of a split, extracted and then written; failures come back as
// values, since the caller turns them into a warning and goes on with the
// next part.
struct PartExtraction
{
    bool skipped = false; // nothing to extract
    pdf_work_parts::PageSource::Extracted extracted;
    std::exception_ptr failure;
};

struct PartOutcome
{
    bool skipped = false;
    pdf_work_parts::PageRangeResult result;
    std::exception_ptr failure;
};

// Ranges of several pages are logged as a range extraction of their own is.
QCoro::Task<PartExtraction> extractPart(pdf_work_parts::PageSource &source, QList<int> indices, QString target,
                                        bool single)
{
    PartExtraction part;
    if (indices.isEmpty()) {
        part.skipped = true;
        co_return part;
    }
    if (!single)
        pdf_work_parts::logRangeStart(indices, target);
    try {
        auto extracting = source.extract(indices, single);
        part.extracted = co_await extracting;
    } catch (...) {
        part.failure = std::current_exception();
    }
    co_return part;
}

QCoro::Task<PartOutcome> writePart(std::shared_ptr<const OutputFolder> folder, PartExtraction part, QString target,
                                   bool single)
{
    PartOutcome outcome{.skipped = part.skipped, .failure = part.failure};
    if (outcome.skipped || outcome.failure)
        co_return outcome;
    try {
        auto writing = writeRange(std::move(folder), part.extracted.pages, std::move(part.extracted.bytes), target);
        outcome.result = co_await writing;
        if (!single)
            pdf_work_parts::logRangeSaved(outcome.result);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

// A sentence of the split's own, in the interface language.
QString splitText(const char *key, const char *fallback, const TrArgs &args = {})
{
    return interfaceLanguageText(QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Why no part was written, with the first three warnings when there are any.
QString nothingWrittenText(const QStringList &warnings)
{
    if (warnings.isEmpty())
        return splitText("document_tools.split_nothing_written", "没有成功拆分任何页面");
    const QString separator = splitText("document_tools.warning_separator", "；");
    return splitText("document_tools.split_nothing_written_because", "没有成功拆分任何页面：{warnings}",
                     {{QStringLiteral("warnings"), warnings.mid(0, 3).join(separator)}});
}

// Tells a part's outcome: its file listed, or a warning.
void tell(const PdfSplitPart &part, const PartOutcome &outcome, QStringList &outputFiles, QStringList &warnings)
{
    if (outcome.skipped) {
        warnings.append(part.noPagesWarning);
        return;
    }
    if (!part.skipped.isEmpty())
        warnings.append(
            fillPlaceholders(part.skippedWarning, {{QStringLiteral("pages"), pdf_work_parts::joined(part.skipped)}}));
    if (outcome.failure) {
        pdf_work_parts::kLog.e(part.failedLog, LogError(outcome.failure, true));
        warnings.append(
            fillPlaceholders(part.failedWarning, {{QStringLiteral("error"), PdfWork::errorText(outcome.failure)}}));
        return;
    }
    const pdf_work_parts::PageRangeResult &result = outcome.result;
    outputFiles.append(result.path);
    if (part.warnsOfMissingPages && result.hasWarnings())
        warnings.append(fillPlaceholders(part.partialWarning, {{QStringLiteral("done"), result.extracted},
                                                               {QStringLiteral("total"), result.requested}}));
    pdf_work_parts::kLog.d(part.savedLog + QStringLiteral(" 已保存: ") + result.path);
}

// What the parts of a split came to.
struct PartsRun
{
    QStringList outputFiles;
    QStringList warnings;
    bool stopped = false;
    // A write failure that every later part would meet too; it ended the split.
    std::exception_ptr ending;
};

// The parts in order, each written to its target (none: nothing to extract).
QCoro::Task<PartsRun> runParts(pdf_work_parts::PageSource &source, std::shared_ptr<const OutputFolder> runFolder,
                               std::vector<PdfSplitPart> parts, QStringList targets, CancelToken cancel,
                               PdfWork::Progress progress)
{
    PartsRun run;
    const auto cancelled = [&cancel] { return cancel.isCancelled(); };
    // A few parts per lane in flight: each lane has its next parts queued
    // behind the current one, so writing one file overlaps extracting the
    // next ones and a lane never waits for the loop. A large source, on
    // one lane, keeps a single part ahead, so few of its large outputs
    // wait in memory. Only this loop writes, in order and only after
    // checking for a cancel, so a part extracted ahead of a cancel is never
    // written.
    const int lanes = source.laneCount();
    const size_t window = lanes > 1 ? size_t(kPartsPerLane * lanes) : 2;
    std::deque<QCoro::Task<PartExtraction>> ahead;
    size_t started = 0;
    const auto fill = [&](size_t upTo) {
        for (; started < std::min(upTo, parts.size()); ++started) {
            const PdfSplitPart &part = parts[started];
            pdf_work_parts::kLog.d(part.startedLog);
            ahead.push_back(extractPart(source, part.indices, targets[int(started)], part.single));
        }
    };
    // The file of the part before is written while this part's extraction
    // is awaited. A part is written only once the part before has been told
    // and its progress reported, and only without a cancel.
    std::optional<QCoro::Task<PartOutcome>> writing; // of part i - 1
    for (size_t i = 0; i <= parts.size(); ++i) {
        std::optional<PartExtraction> extraction;
        if (i < parts.size() && !(run.stopped = cancelled())) {
            fill(i + window);
            if (started == parts.size())
                source.retire();
            QCoro::Task<PartExtraction> current = std::move(ahead.front());
            ahead.pop_front();
            extraction = co_await current;
        }
        if (writing) {
            QCoro::Task<PartOutcome> pending = std::move(*writing);
            writing.reset();
            const PartOutcome outcome = co_await pending;
            if (pdf_work_parts::stoppingFailure(outcome.failure)) {
                pdf_work_parts::kLog.e(QStringLiteral("写入拆分结果失败，停止拆分"), LogError(outcome.failure, true));
                run.ending = outcome.failure;
                break;
            }
            tell(parts[i - 1], outcome, run.outputFiles, run.warnings);
            pdf_work_parts::report(progress, parts[i - 1].progressDone, parts[i - 1].progressTotal);
        }
        if (!extraction || (run.stopped = cancelled()))
            break;
        writing.emplace(writePart(runFolder, std::move(*extraction), targets[int(i)], parts[i].single));
    }
    if (run.stopped || run.ending) {
        // Settled before returning: they wrote nothing.
        while (!ahead.empty()) {
            QCoro::Task<PartExtraction> pending = std::move(ahead.front());
            ahead.pop_front();
            const PartExtraction discarded = co_await pending;
            Q_UNUSED(discarded);
        }
    }
    co_return run;
}

// Everything of a split after reading its input: the plan of its parts, then
// the parts. Failures of single parts become warnings, any other failure is
// raised.
QCoro::Task<PdfResult> splitSource(pdf_work_parts::PageSource &source, PdfSplitRequest request, CancelToken cancel,
                                   PdfWork::Progress progress, const OutputFolderMaker &folders)
{
    const QString &inputPath = request.inputPath;
    const QString &outputFolder = request.outputFolder;
    auto counting = source.countPages();
    const int count = co_await counting;
    pdf_work_parts::kLog.d(QStringLiteral("PDF 总页数: %1").arg(count));
    if (count < 1)
        throw PdfNoPagesError(QStringLiteral("PDF 文件没有页面"));
    if (request.mode == PdfSplitMode::byPageCount && request.pagesPerFile < 1)
        co_return PdfResult::fail(PdfFailureKind::request,
                                  splitText("document_tools.split_pages_per_file_invalid", "每份页数必须大于 0"),
                                  inputPath);

    std::vector<PdfSplitPart> parts = pdfSplitPlan(count, request.mode, request.pagesPerFile,
                                                   request.ranges.value_or(QList<PageRange>()),
                                                   QFileInfo(inputPath).completeBaseName());
    const QDir folder(outputFolder);
    QStringList targets;
    QString firstTarget;
    for (const PdfSplitPart &part : parts) {
        targets.append(part.fileName.isEmpty() ? QString() : folder.filePath(part.fileName));
        if (firstTarget.isEmpty())
            firstTarget = targets.back();
    }
    // Made once: a folder that goes later ends the split, never made again.
    // A folder that cannot be made fails as the first part's write would,
    // its cause (no permission, the disk full) named as extraction names it.
    auto making = PdfWork::makeFolder(outputFolder, firstTarget, folders);
    const std::shared_ptr<const OutputFolder> runFolder = co_await making;
    pdf_work_parts::kLog.d(QStringLiteral("输出目录已创建: ") + outputFolder);
    if (request.mode == PdfSplitMode::byRange && (!request.ranges || request.ranges->isEmpty()))
        co_return PdfResult::fail(PdfFailureKind::request,
                                  splitText("document_tools.split_no_ranges", "未指定页面范围"), inputPath);
    auto running = runParts(source, runFolder, std::move(parts), targets, cancel, std::move(progress));
    const PartsRun run = co_await running;
    // Parts written can go while later ones are written (their folder
    // emptied meanwhile): the result lists only those still where it wrote
    // them, none once their folder went.
    const QStringList written = run.outputFiles;
    auto looking = runInBackground([written] { return PdfWork::stillThere(written); });
    const QStringList there = co_await looking;
    if (run.ending) {
        // The parts written before stay.
        PdfResult failed =
            PdfResult::fail(QStringLiteral("拆分 PDF 失败: ") + PdfWork::errorText(run.ending), run.ending, inputPath);
        failed.outputFiles = there;
        failed.warnings = run.warnings;
        co_return failed;
    }
    if (run.stopped)
        co_return PdfResult::fail(PdfFailureKind::cancelled, QStringLiteral("拆分已取消"), inputPath);
    if (run.outputFiles.isEmpty())
        co_return PdfResult::fail(PdfFailureKind::other, nothingWrittenText(run.warnings), inputPath);
    const QStringList warnings = pdf_work_parts::leftOutWarnings(inputPath, source.leftOut()) + run.warnings;
    if (there.isEmpty()) {
        // Every part went after it was written: with its folder, or alone.
        auto checking = runInBackground([outputFolder] { return QFileInfo(outputFolder).isDir(); });
        const bool folderThere = co_await checking;
        PdfResult gone;
        gone.error = QStringLiteral("拆分 PDF 失败: 写入的文件已不存在");
        gone.failure = folderThere ? PdfFailure{PdfFailureKind::fileAccess, written.front()}
                                   : PdfFailure{PdfFailureKind::folderGone, outputFolder};
        gone.outputFiles = there;
        gone.warnings = run.warnings;
        pdf_work_parts::kLog.e(*gone.error);
        co_return gone;
    }
    if (there.size() < written.size())
        pdf_work_parts::kLog.w(QStringLiteral("拆分完成后 %1 个文件已不存在").arg(written.size() - there.size()));
    pdf_work_parts::kLog.i(
        QStringLiteral("拆分完成，生成 %1 个文件，警告 %2 条").arg(there.size()).arg(warnings.size()));
    co_return PdfResult::ok(int(there.size()), std::nullopt, there, std::nullopt, warnings);
}

} // namespace

QCoro::Task<PdfResult> PdfWork::split(PdfSplitRequest request, CancelToken cancel, Progress progress,
                                      const OutputFolderMaker &folders)
{
    const QString inputPath = request.inputPath;
    pdf_work_parts::kLog.i(QStringLiteral("开始拆分 PDF: %1 -> %2 (模式: %3)")
                               .arg(inputPath, request.outputFolder, pdfSplitModeName(request.mode)));
    try {
        auto opening = pdf_work_parts::openInput(inputPath);
        const std::shared_ptr<DataSource> input = co_await opening;
        pdf_work_parts::kLog.d(QStringLiteral("PDF 文件大小: %1 字节").arg(input->length()));
        pdf_work_parts::PageSource source(input, cancel);
        auto splitting =
            pdf_work_parts::closingAfter(source, splitSource(source, request, cancel, std::move(progress), folders));
        const PdfResult result = co_await splitting;
        co_return result;
    } catch (...) {
        co_return failedResult(QStringLiteral("拆分 PDF 失败"), std::current_exception(), inputPath);
    }
}
