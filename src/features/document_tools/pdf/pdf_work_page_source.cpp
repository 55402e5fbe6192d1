/*
 * Runs page extraction from one source through a single editor that moves through fixed stages.
 * countPages opens it and stores the count, extract relies on both, retire may dispose it early,
 * and close disposes it if that has not happened and then the bridge. The lane number settled in
 * the constructor decides how extract writes and whether retire acts at all.
 */
#include "features/document_tools/pdf/pdf_work_page_source.h"

#include "base/errors.h"
#include "packages/pagewright/bridge/create_bridge.h"
#include "packages/pagewright/io/memory_sink.h"

#include <QtCore/QThread>

#include <algorithm>

// PageSource, and what its callers share: the pages kept, the log lines of a
// range and the source closed after the work.
namespace {

// A failure whose text form is "Exception: " and the message.
class PdfServiceException final : public AppException
{
public:
    using AppException::AppException;
};

} // namespace

namespace pdf_work_parts {

ValidPages validPages(int count, const QList<int> &indices)
{
    ValidPages pages;
    pages.requested = int(indices.size());
    // With count 5, the indices 0, 7, 0 give indices 0, 0, outOfRange 8 and requested 3, so a
    // caller sees a loss by comparing the kept size with requested.
    for (int i : indices) {
        if (i >= 0 && i < count)
            pages.indices.append(i);
        else
            pages.outOfRange.append(i + 1);
    }
    // An empty input list ends here too, so the engine is not asked for zero pages.
    if (pages.indices.isEmpty())
        throw PdfServiceException(QStringLiteral("没有成功提取任何页面"));
    return pages;
}

void logRangeStart(const QList<int> &indices, const QString &outputPath)
{
    pdf_work_parts::kLog.d(QStringLiteral("提取页面范围: 页面索引=%1, 输出=%2").arg(listText(indices), outputPath));
}

void logRangeSaved(const PageRangeResult &result)
{
    pdf_work_parts::kLog.d(QStringLiteral("范围保存成功: %1/%2 页, %3 字节")
                               .arg(result.extracted)
                               .arg(result.requested)
                               .arg(result.bytes));
}

// m_lanes reads m_input, not the moved-from parameter, which works because m_input is declared
// before it. A positive maxLanes can only lower what lanesFor gives; input must not be null.
PageSource::PageSource(std::shared_ptr<DataSource> input, CancelToken cancel, int maxLanes)
    : m_pdf(std::make_shared<Pdf>(createBridge()))
    , m_input(std::move(input))
    , m_cancel(std::move(cancel))
    , m_lanes(maxLanes > 0 ? std::min(maxLanes, lanesFor(m_input->length())) : lanesFor(m_input->length()))
{
}

QCoro::Task<int> PageSource::countPages()
{
    const auto opening = m_pdf->bridge()->openEditor(m_input);
    // Must outlive the await below, as it passes on a cancel only while it exists.
    const CancelForwarder forwarder(m_cancel, opening.hook());
    m_editor = co_await opening;
    m_count = m_editor->pageCount();
    const int count = m_count;
    co_return count;
}

QCoro::Task<PageSource::Extracted> PageSource::extract(QList<int> indices, bool single, std::shared_ptr<DataSink> into)
{
    if (single) {
        // value(0) yields 0 for an empty list, which validPages then rejects.
        const int index = indices.value(0);
        if (index < 0 || index >= m_count)
            throw ArgumentError(QStringLiteral("页面索引 %1 超出范围 (0-%2)").arg(index).arg(m_count - 1));
    }
    Extracted extracted{validPages(m_count, indices), {}};
    // Stays null when the caller supplied a sink; that later decides whether bytes is filled.
    auto sink = into ? std::shared_ptr<MemorySink>() : std::make_shared<MemorySink>();
    const std::shared_ptr<DataSink> target = into ? into : sink;
    if (m_lanes > 1) {
        // Two engine calls, each with its own hook, so each needs its own forwarder for a cancel
        // to reach it.
        const auto detaching = m_editor->detachPages(extracted.pages.indices);
        const CancelForwarder detachForwarder(m_cancel, detaching.hook());
        const qint64 part = co_await detaching;
        const auto writing = m_pdf->bridge()->writePart(part, target);
        const CancelForwarder writeForwarder(m_cancel, writing.hook());
        co_await writing;
    } else {
        const auto extracting = m_editor->extractPages(extracted.pages.indices, target);
        const CancelForwarder forwarder(m_cancel, extracting.hook());
        co_await extracting;
    }
    if (sink)
        extracted.bytes = sink->takeBytes();
    co_return extracted;
}

void PageSource::retire()
{
    if (m_retired || m_lanes > 1 || !m_editor)
        return;
    m_retired = true;
    // Kept rather than awaited; close() waits for it and logs its failure. m_editor stays set so
    // leftOut() keeps working.
    m_disposing.push_back(m_editor->dispose());
}

QCoro::Task<> PageSource::close()
{
    if (!m_retired && m_editor) {
        m_retired = true;
        m_disposing.push_back(m_editor->dispose());
    }
    // Every disposal is awaited before the bridge goes, and a failure is only logged so the steps
    // below still run.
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

int PageSource::lanesFor(qint64 bytes)
{
    // A source of exactly 64 MiB still gets several lanes if the cores allow. The clamp needs
    // defaultLaneCount() to be at least 1.
    if (bytes > kSideBySideBytes)
        return 1;
    return std::clamp(QThread::idealThreadCount(), 1, defaultLaneCount());
}

// The outcome of work on source, once the source is closed, whatever the
// work's outcome.
QCoro::Task<PdfResult> closingAfter(PageSource &source, QCoro::Task<PdfResult> work)
{
    // A catch block cannot contain co_await, so the failure is held here and rethrown once close()
    // is done.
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

} // namespace pdf_work_parts
