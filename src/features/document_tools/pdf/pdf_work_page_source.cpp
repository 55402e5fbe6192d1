#include "features/document_tools/pdf/pdf_work_page_source.h"

#include "base/errors.h"

// What PageSource's callers share: the pages kept, the log lines of a range
// and the source closed after the work.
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

} // namespace pdf_work_parts
