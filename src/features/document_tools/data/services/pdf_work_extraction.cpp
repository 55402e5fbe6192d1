#include "features/document_tools/data/services/pdf_work.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/log/log.h"
#include "features/document_tools/data/services/pdf_work_parts.h"
#include "packages/pagewright/bridge/create_bridge.h"
#include "packages/pagewright/bridge/shared_bridge.h"
#include "packages/pagewright/io/memory_sink.h"
#include "packages/pagewright/ops/pdf.h"
#include "packages/pagewright/runtime/host.h"
#include "packages/pagewright/types/data_source.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// Split and page extraction: pages taken out of one source, written on
// lanes side by side.
namespace {

// Parts in flight per lane when lanes work side by side: enough that a
// lane never runs dry, few enough that pending outputs stay small.
constexpr int kPartsPerLane = 4;

// A failure whose text form is "Exception: " and the message.
class PdfServiceException final : public AppException
{
public:
    using AppException::AppException;
};

template <typename T>
QString listText(const QList<T> &values)
{
    QStringList parts;
    for (const T &v : values)
        parts.append(QString::number(v));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

template <typename T>
QString joined(const QList<T> &values)
{
    QStringList parts;
    for (const T &v : values)
        parts.append(QString::number(v));
    return parts.join(QStringLiteral(", "));
}

struct PageRangeResult
{
    QString path;
    int extracted = 0;
    int requested = 0;
    QList<int> outOfRange;
    qint64 bytes = 0;

    bool hasWarnings() const { return !outOfRange.isEmpty() || extracted != requested; }
};

struct ValidPages
{
    QList<int> indices;
    QList<int> outOfRange;
    int requested = 0;
};

// The indices from 0 to count - 1 in the given order (repeats stay); the
// others are noted as page numbers.
ValidPages validPages(int count, const QList<int> &indices)
{
    ValidPages pages;
    pages.requested = int(indices.size());
    for (int i : indices) {
        if (i >= 0 && i < count)
            pages.indices.append(i);
        else
            pages.outOfRange.append(i + 1);
    }
    if (pages.indices.isEmpty())
        throw PdfServiceException(QStringLiteral("没有成功提取任何页面"));
    return pages;
}

QCoro::Task<PageRangeResult> writeRange(ValidPages pages, QByteArray bytes, QString outputPath)
{
    PageRangeResult result;
    auto writing = PdfWork::writeFile(outputPath, bytes);
    result.path = co_await writing;
    result.extracted = int(pages.indices.size());
    result.requested = pages.requested;
    result.outOfRange = pages.outOfRange;
    result.bytes = bytes.size();
    co_return result;
}

void logRangeStart(const QList<int> &indices, const QString &outputPath)
{
    pdf_work_parts::kLog.d(
        QStringLiteral("_extractPageRange: 页面索引=%1, 输出=%2").arg(listText(indices), outputPath));
}

void logRangeSaved(const PageRangeResult &result)
{
    pdf_work_parts::kLog.d(QStringLiteral("范围保存成功: %1/%2 页, %3 字节")
                               .arg(result.extracted)
                               .arg(result.requested)
                               .arg(result.bytes));
}

// The source of one split or extraction in one bridge, parsed once by one
// editor, which gives the page count and the pages. With more than one
// lane (maxLanes, 0: as many as fit, see lanesFor), the editor's lane only
// takes each part's pages out of the document (qpdf objects never cross
// lanes) and the bridge's other lanes write the parts side by side: every
// lane parsing the source itself cost a parse and the whole document's
// objects per lane.
class PageSource final
{
public:
    PageSource(std::shared_ptr<DataSource> input, PdfWork::CancelFlag cancel, int maxLanes = 0)
        : m_pdf(std::make_shared<Pdf>(createBridge()))
        , m_input(std::move(input))
        , m_cancel(std::move(cancel))
        , m_lanes(maxLanes > 0 ? std::min(maxLanes, lanesFor(m_input->length())) : lanesFor(m_input->length()))
    {
    }

    // Lanes wanted, decided once for the split.
    int laneCount() const { return m_lanes; }

    // The count comes with the editor.
    QCoro::Task<int> countPages()
    {
        const auto opening = m_pdf->bridge()->openEditor(m_input);
        const pdf_work_parts::CancelForwarder forwarder(m_cancel, opening.hook());
        m_editor = co_await opening;
        m_count = m_editor->pageCount();
        const int count = m_count;
        co_return count;
    }

    // A part's pages taken out of the source; nothing is written yet
    // (bytes stays empty when the pages went into a sink of the caller's).
    struct Extracted
    {
        ValidPages pages;
        QByteArray bytes;
    };

    // Extracts once countPages() succeeded, into the given sink or else into
    // bytes. With `single`, the one index is checked against the count first.
    QCoro::Task<Extracted> extract(QList<int> indices, bool single, std::shared_ptr<DataSink> into = {})
    {
        if (single) {
            const int index = indices.value(0);
            if (index < 0 || index >= m_count)
                throw ArgumentError(QStringLiteral("页面索引 %1 超出范围 (0-%2)").arg(index).arg(m_count - 1));
        }
        Extracted extracted{validPages(m_count, indices), {}};
        auto sink = into ? std::shared_ptr<MemorySink>() : std::make_shared<MemorySink>();
        const std::shared_ptr<DataSink> target = into ? into : sink;
        if (m_lanes > 1) {
            const auto detaching = m_editor->detachPages(extracted.pages.indices);
            const pdf_work_parts::CancelForwarder detachForwarder(m_cancel, detaching.hook());
            const qint64 part = co_await detaching;
            const auto writing = m_pdf->bridge()->writePart(part, target);
            const pdf_work_parts::CancelForwarder writeForwarder(m_cancel, writing.hook());
            co_await writing;
        } else {
            const auto extracting = m_editor->extractPages(extracted.pages.indices, target);
            const pdf_work_parts::CancelForwarder forwarder(m_cancel, extracting.hook());
            co_await extracting;
        }
        if (sink)
            extracted.bytes = sink->takeBytes();
        co_return extracted;
    }

    // With one lane, queues the editor's disposal behind the extractions
    // already on its lane, so it runs while the last parts are still being
    // written; no part may be extracted after it. Parts written on other
    // lanes are taken from the editor after their pages, so with several
    // lanes the editor goes only in close().
    void retire()
    {
        if (m_retired || m_lanes > 1 || !m_editor)
            return;
        m_retired = true;
        m_disposing.push_back(m_editor->dispose());
    }

    // Disposes the editor and then the bridge; a failing dispose changes no
    // result, since killing the bridge's lanes frees what is left.
    QCoro::Task<> close()
    {
        if (!m_retired && m_editor) {
            m_retired = true;
            m_disposing.push_back(m_editor->dispose());
        }
        for (const auto &task : m_disposing) {
            try {
                co_await task;
            } catch (...) {
                Log::w(QStringLiteral("PDF 编辑器未能关闭"), LogError(std::current_exception()));
            }
        }
        m_disposing.clear();
        m_editor.reset();
        m_pdf->dispose();
    }

private:
    // A large source's parts are large: one lane keeps few of them waiting.
    static constexpr qint64 kSideBySideBytes = 64 * 1024 * 1024;

    // For a source of moderate size, as many lanes of the bridge as cores
    // can run them (on one core, taking the pages out apart from writing
    // them only costs).
    static int lanesFor(qint64 bytes)
    {
        if (bytes > kSideBySideBytes)
            return 1;
        return std::clamp(QThread::idealThreadCount(), 1, defaultLaneCount());
    }

    std::shared_ptr<Pdf> m_pdf;
    std::shared_ptr<DataSource> m_input;
    PdfWork::CancelFlag m_cancel;
    std::shared_ptr<SharedEditorHandle> m_editor;
    std::vector<PdfTask<void>> m_disposing;
    const int m_lanes;
    bool m_retired = false;
    int m_count = 0;
};

QString rangeLabel(const PageRange &r)
{
    return QStringLiteral("范围 %1-%2").arg(r.start).arg(r.end);
}

// One part of a split, extracted and then written; failures come back as
// values, since the caller turns them into a warning and goes on with the
// next part.
struct PartExtraction
{
    bool skipped = false; // nothing to extract
    PageSource::Extracted extracted;
    std::exception_ptr failure;
};

struct PartOutcome
{
    bool skipped = false;
    PageRangeResult result;
    std::exception_ptr failure;
};

// Ranges of several pages are logged as a range extraction of their own is.
QCoro::Task<PartExtraction> extractPart(PageSource &source, QList<int> indices, QString target, bool single)
{
    PartExtraction part;
    if (indices.isEmpty()) {
        part.skipped = true;
        co_return part;
    }
    if (!single)
        logRangeStart(indices, target);
    try {
        auto extracting = source.extract(indices, single);
        part.extracted = co_await extracting;
    } catch (...) {
        part.failure = std::current_exception();
    }
    co_return part;
}

QCoro::Task<PartOutcome> writePart(PartExtraction part, QString target, bool single)
{
    PartOutcome outcome{.skipped = part.skipped, .failure = part.failure};
    if (outcome.skipped || outcome.failure)
        co_return outcome;
    try {
        auto writing = writeRange(part.extracted.pages, std::move(part.extracted.bytes), target);
        outcome.result = co_await writing;
        if (!single)
            logRangeSaved(outcome.result);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

// Everything of a split after reading its input; failures of single parts
// become warnings, any other failure is raised.
QCoro::Task<PdfResult> splitSource(PageSource &source, QString inputPath, PdfSplitMode mode,
                                   PdfWork::Progress progress, QString outputFolder, int pagesPerFile,
                                   std::optional<QList<PageRange>> ranges, PdfWork::CancelFlag cancel)
{
    const auto cancelled = [&cancel] { return cancel && cancel->load(); };
    auto counting = source.countPages();
    const int count = co_await counting;
    pdf_work_parts::kLog.d(QStringLiteral("PDF 总页数: %1").arg(count));
    if (count < 1)
        throw PdfNoPagesError(QStringLiteral("PDF 文件没有页面"));
    if (mode == PdfSplitMode::byPageCount && pagesPerFile < 1)
        co_return PdfResult::fail(QStringLiteral("每份页数必须大于 0"));

    const QString base = QFileInfo(inputPath).completeBaseName();
    auto making = runInBackground([outputFolder] { return QDir().mkpath(outputFolder); });
    const bool madeFolder = co_await making;
    if (!madeFolder)
        throw FileSystemError(QStringLiteral("Creation failed"), outputFolder);
    pdf_work_parts::kLog.d(QStringLiteral("输出目录已创建: ") + outputFolder);
    const QDir folder(outputFolder);

    QStringList outputFiles;
    QStringList warnings;
    // Every part of the split in order: what to extract (nothing for a range
    // without valid pages), how its outcome is told, and the progress after it.
    struct Part
    {
        QList<int> indices;
        QString target;
        bool single = false;
        QString started; // logged when its extraction starts
        std::function<void(const PartOutcome &)> done;
        int progressDone = 0;
        int progressTotal = 0;
    };
    std::vector<Part> parts;
    if (mode == PdfSplitMode::byRange) {
        if (!ranges || ranges->isEmpty())
            co_return PdfResult::fail(QStringLiteral("未指定页面范围"));
        const int total = int(ranges->size());
        for (int c = 1; c <= total; ++c) {
            const PageRange range = (*ranges)[c - 1];
            const QString label = rangeLabel(range);
            Part part{.started = QStringLiteral("处理范围 %1: %2-%3").arg(c).arg(range.start).arg(range.end),
                      .progressDone = c,
                      .progressTotal = total};
            QList<int> skipped;
            for (int n = std::min(range.start, range.end); n <= std::max(range.start, range.end); ++n) {
                if (n >= 1 && n <= count)
                    part.indices.append(n - 1);
                else
                    skipped.append(n);
            }
            if (!part.indices.isEmpty())
                part.target =
                    folder.filePath(QStringLiteral("%1_%2-%3.pdf").arg(base).arg(range.start).arg(range.end));
            part.done = [&outputFiles, &warnings, range, label, skipped, c](const PartOutcome &outcome) {
                if (outcome.skipped) {
                    warnings.append(label + QStringLiteral(" 没有有效页面"));
                    return;
                }
                if (!skipped.isEmpty())
                    warnings.append(label + QStringLiteral(" 跳过无效页面：") + joined(skipped));
                const PageRangeResult &result = outcome.result;
                if (!outcome.failure) {
                    outputFiles.append(result.path);
                    if (result.hasWarnings())
                        warnings.append(label
                                        + QStringLiteral(" 仅成功 %1/%2 页").arg(result.extracted).arg(result.requested));
                    pdf_work_parts::kLog.d(label + QStringLiteral(" 已保存: ") + result.path);
                } else {
                    pdf_work_parts::kLog.e(QStringLiteral("处理范围 %1-%2 失败").arg(range.start).arg(range.end),
                                           LogError(outcome.failure, true));
                    warnings.append(label + QStringLiteral(" 失败：") + PdfWork::errorText(outcome.failure));
                }
            };
            parts.push_back(std::move(part));
        }
    } else if (mode == PdfSplitMode::byPageCount) {
        for (int k = 1; (k - 1) * pagesPerFile < count; ++k) {
            const int first = (k - 1) * pagesPerFile;
            const int last = std::min(k * pagesPerFile, count);
            Part part{.target = folder.filePath(QStringLiteral("%1_part_%2.pdf").arg(base).arg(k)),
                      .started = QStringLiteral("处理页面范围: %1 - %2").arg(first + 1).arg(last),
                      .progressDone = last,
                      .progressTotal = count};
            for (int i = first; i < last; ++i)
                part.indices.append(i);
            part.done = [&outputFiles, &warnings, k](const PartOutcome &outcome) {
                const PageRangeResult &result = outcome.result;
                if (!outcome.failure) {
                    outputFiles.append(result.path);
                    if (result.hasWarnings())
                        warnings.append(
                            QStringLiteral("第 %1 份仅成功 %2/%3 页").arg(k).arg(result.extracted).arg(result.requested));
                    pdf_work_parts::kLog.d(QStringLiteral("部分 %1 已保存: %2").arg(k).arg(result.path));
                } else {
                    pdf_work_parts::kLog.e(QStringLiteral("处理部分 %1 失败").arg(k), LogError(outcome.failure, true));
                    warnings.append(QStringLiteral("第 %1 份失败：").arg(k) + PdfWork::errorText(outcome.failure));
                }
            };
            parts.push_back(std::move(part));
        }
    } else {
        for (int n = 1; n <= count; ++n) {
            Part part{.target = folder.filePath(QStringLiteral("%1_page_%2.pdf").arg(base).arg(n)),
                      .single = true,
                      .started = QStringLiteral("处理第 %1/%2 页").arg(n).arg(count),
                      .progressDone = n,
                      .progressTotal = count};
            part.indices.append(n - 1);
            part.done = [&outputFiles, &warnings, n](const PartOutcome &outcome) {
                if (!outcome.failure) {
                    outputFiles.append(outcome.result.path);
                    pdf_work_parts::kLog.d(QStringLiteral("页面 %1 已保存: %2").arg(n).arg(outcome.result.path));
                } else {
                    pdf_work_parts::kLog.e(QStringLiteral("处理第 %1 页失败").arg(n), LogError(outcome.failure, true));
                    warnings.append(QStringLiteral("第 %1 页失败：").arg(n) + PdfWork::errorText(outcome.failure));
                }
            };
            parts.push_back(std::move(part));
        }
    }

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
            const Part &part = parts[started];
            pdf_work_parts::kLog.d(part.started);
            ahead.push_back(extractPart(source, part.indices, part.target, part.single));
        }
    };
    // The file of the part before is written while this part's extraction
    // is awaited. A part is written only once the part before has been told
    // and its progress reported, and only without a cancel.
    std::optional<QCoro::Task<PartOutcome>> writing; // of part i - 1
    bool stopped = false;
    // A write failure that every later part would meet too ends the split.
    std::exception_ptr ending;
    for (size_t i = 0; i <= parts.size(); ++i) {
        std::optional<PartExtraction> extraction;
        if (i < parts.size() && !(stopped = cancelled())) {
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
                ending = outcome.failure;
                break;
            }
            parts[i - 1].done(outcome);
            pdf_work_parts::report(progress, parts[i - 1].progressDone, parts[i - 1].progressTotal);
        }
        if (!extraction || (stopped = cancelled()))
            break;
        writing.emplace(writePart(std::move(*extraction), parts[i].target, parts[i].single));
    }
    if (stopped || ending) {
        // Settled before returning: they wrote nothing.
        while (!ahead.empty()) {
            QCoro::Task<PartExtraction> pending = std::move(ahead.front());
            ahead.pop_front();
            const PartExtraction discarded = co_await pending;
            Q_UNUSED(discarded);
        }
    }
    if (ending) {
        // The parts written before stay, and the result lists them.
        PdfResult failed =
            PdfResult::fail(QStringLiteral("拆分 PDF 失败: ") + PdfWork::errorText(ending), ending, inputPath);
        failed.outputFiles = outputFiles;
        failed.warnings = warnings;
        co_return failed;
    }
    if (stopped)
        co_return PdfResult::fail(QStringLiteral("拆分已取消"));

    if (outputFiles.isEmpty()) {
        QString text = QStringLiteral("没有成功拆分任何页面");
        if (!warnings.isEmpty())
            text += QStringLiteral("：") + warnings.mid(0, 3).join(QStringLiteral("；"));
        co_return PdfResult::fail(text);
    }
    pdf_work_parts::kLog.i(
        QStringLiteral("拆分完成，生成 %1 个文件，警告 %2 条").arg(outputFiles.size()).arg(warnings.size()));
    co_return PdfResult::ok(int(outputFiles.size()), std::nullopt, outputFiles, std::nullopt, warnings);
}

// extractPages once its source is read: the 1-based numbers into one file.
QCoro::Task<PdfResult> extractFrom(PageSource &source, QString outputPath, QList<int> pageNumbers)
{
    auto counting = source.countPages();
    const int count = co_await counting;
    pdf_work_parts::kLog.d(QStringLiteral("源文件总页数: %1").arg(count));
    if (count < 1)
        throw PdfNoPagesError(QStringLiteral("PDF 文件没有页面"));
    QList<int> kept;
    QList<int> invalid;
    for (int n : pageNumbers) {
        if (n >= 1 && n <= count) {
            kept.append(n - 1);
        } else {
            invalid.append(n);
            pdf_work_parts::kLog.w(QStringLiteral("页码 %1 超出范围 (1-%2)").arg(n).arg(count));
        }
    }
    if (kept.isEmpty())
        co_return PdfResult::fail(QStringLiteral("没有有效的页码可提取"));
    logRangeStart(kept, outputPath);
    // The pages go straight into the file as the engine writes them.
    auto creating = pdf_work_parts::FileSink::create(outputPath);
    const std::shared_ptr<pdf_work_parts::FileSink> sink = co_await creating;
    auto extracting = source.extract(kept, false, sink);
    PageSource::Extracted extracted;
    try {
        extracted = co_await extracting;
    } catch (...) {
        std::rethrow_exception(pdf_work_parts::withSinkCause(std::current_exception(), *sink));
    }
    source.retire();
    auto finishing = sink->finish();
    PageRangeResult range;
    range.path = co_await finishing;
    range.extracted = int(extracted.pages.indices.size());
    range.requested = extracted.pages.requested;
    range.outOfRange = extracted.pages.outOfRange;
    range.bytes = sink->size();
    logRangeSaved(range);
    const qint64 size = QFileInfo(range.path).size();
    QString message = QStringLiteral("成功提取 %1 页").arg(kept.size());
    if (!invalid.isEmpty())
        message += QStringLiteral("，忽略了 %1 个无效页码").arg(invalid.size());
    pdf_work_parts::kLog.i(QStringLiteral("提取完成: ") + message);
    QStringList warnings;
    if (!invalid.isEmpty())
        warnings.append(QStringLiteral("忽略无效页码：") + joined(invalid));
    if (range.hasWarnings())
        warnings.append(QStringLiteral("部分页面提取失败：") + joined(range.outOfRange));
    co_return PdfResult::ok(int(kept.size()), range.path, std::nullopt, size, warnings);
}

// The outcome of work on source, once the source is closed, whatever the
// work's outcome.
QCoro::Task<PdfResult> closingAfter(PageSource &source, QCoro::Task<PdfResult> work)
{
    std::exception_ptr failure;
    PdfResult result;
    try {
        result = co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
    auto closing = source.close();
    co_await closing;
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

} // namespace

QCoro::Task<PdfResult> PdfWork::extractPages(QString inputPath, QString outputPath, QList<int> pageNumbers,
                                                CancelFlag cancel)
{
    pdf_work_parts::kLog.i(
        QStringLiteral("提取页面: %1 -> %2, 页码: %3").arg(inputPath, outputPath, listText(pageNumbers)));
    try {
        auto opening = pdf_work_parts::openInput(inputPath);
        const std::shared_ptr<DataSource> input = co_await opening;
        // One unit on one lane: its editor's open gives the count and the pages.
        PageSource source(input, cancel, 1);
        auto extracting = closingAfter(source, extractFrom(source, outputPath, pageNumbers));
        const PdfResult result = co_await extracting;
        co_return result;
    } catch (...) {
        const auto error = std::current_exception();
        pdf_work_parts::kLog.e(QStringLiteral("提取页面失败"), LogError(error, true));
        co_return PdfResult::fail(QStringLiteral("提取页面失败: ") + errorText(error), error, inputPath);
    }
}

QCoro::Task<PdfResult> PdfWork::split(QString inputPath, PdfSplitMode mode, Progress progress,
                                         QString outputFolder, int pagesPerFile,
                                         std::optional<QList<PageRange>> ranges, CancelFlag cancel)
{
    pdf_work_parts::kLog.i(QStringLiteral("开始拆分 PDF: %1 -> %2 (模式: PdfSplitMode.%3)")
                               .arg(inputPath, outputFolder, pdfSplitModeName(mode)));
    try {
        auto opening = pdf_work_parts::openInput(inputPath);
        const std::shared_ptr<DataSource> input = co_await opening;
        pdf_work_parts::kLog.d(QStringLiteral("PDF 文件大小: %1 字节").arg(input->length()));
        PageSource source(input, cancel);
        auto splitting = closingAfter(
            source, splitSource(source, inputPath, mode, progress, outputFolder, pagesPerFile, ranges, cancel));
        const PdfResult result = co_await splitting;
        co_return result;
    } catch (...) {
        const auto error = std::current_exception();
        pdf_work_parts::kLog.e(QStringLiteral("拆分 PDF 失败"), LogError(error, true));
        co_return PdfResult::fail(QStringLiteral("拆分 PDF 失败: ") + errorText(error), error, inputPath);
    }
}
