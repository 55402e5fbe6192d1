/*
 * Takes chosen pages out of one PDF and streams them into one new file. extractPages prepares the
 * output folder, opens the input and builds a one-lane PageSource, then runs extractFrom under
 * closingAfter so the source is closed before any outcome is returned. extractFrom has to count
 * first, because both the check of the page numbers and the extraction depend on the count. Page
 * numbers that are all unusable give a failed result directly, while exceptions travel up to
 * extractPages and become one there.
 */
#include "features/document_tools/pdf/pdf_work.h"

#include "base/errors.h"
#include "core/i18n/i18n_service.h"
#include "core/log/log.h"
#include "features/document_tools/pdf/pdf_work_page_source.h"
#include "features/document_tools/pdf/pdf_work_parts.h"
#include "packages/pagewright/types/data_source.h"

#include <QtCore/QFileInfo>

#include <memory>

// Page extraction: the chosen pages of one source into one file.
namespace {

// extractPages once its source (inputPath) is read: the 1-based numbers into
// one file.
QCoro::Task<PdfResult> extractFrom(pdf_work_parts::PageSource &source, QString inputPath,
                                   std::shared_ptr<const OutputFolder> folder, QString outputPath,
                                   QList<int> pageNumbers)
{
    // This call also opens the editor, which extract() and leftOut() need later.
    auto counting = source.countPages();
    const int count = co_await counting;
    pdf_work_parts::kLog.d(QStringLiteral("源文件总页数: %1").arg(count));
    if (count < 1)
        throw PdfNoPagesError(QStringLiteral("PDF 文件没有页面"));
    QList<int> kept;
    QList<int> invalid;
    for (int n : pageNumbers) {
        // Page numbers are 1-based here and 0-based in the engine. With 5 pages, a request for 3,
        // 9, 3 keeps indices 2, 2 and notes 9 as invalid; order and repeats are preserved.
        if (n >= 1 && n <= count) {
            kept.append(n - 1);
        } else {
            invalid.append(n);
            pdf_work_parts::kLog.w(QStringLiteral("页码 %1 超出范围 (1-%2)").arg(n).arg(count));
        }
    }
    // Some bad numbers only cost a warning later; the request fails when none is usable or none
    // was given. This comes before the sink is created, so no output is started.
    if (kept.isEmpty())
        co_return PdfResult::fail(PdfFailureKind::request,
                                  interfaceLanguageText(QStringLiteral("document_tools.extract_no_valid_pages"),
                                                        QStringLiteral("没有有效的页码可提取"), {}),
                                  outputPath);
    pdf_work_parts::logRangeStart(kept, outputPath);
    // The pages go straight into the file as the engine writes them.
    auto creating = pdf_work_parts::FileSink::create(folder, outputPath);
    const std::shared_ptr<pdf_work_parts::FileSink> sink = co_await creating;
    auto extracting = source.extract(kept, false, sink);
    pdf_work_parts::PageSource::Extracted extracted;
    try {
        extracted = co_await extracting;
    } catch (...) {
        std::rethrow_exception(pdf_work_parts::withSinkCause(std::current_exception(), *sink));
    }
    // Has to follow the last extract(). The editor's disposal can then run while the file is being
    // finished.
    source.retire();
    auto finishing = sink->finish();
    pdf_work_parts::PageRangeResult range;
    // The sink picks the first free name, so this path may differ from outputPath; the size and
    // the result below use this one.
    range.path = co_await finishing;
    range.extracted = int(extracted.pages.indices.size());
    range.requested = extracted.pages.requested;
    range.outOfRange = extracted.pages.outOfRange;
    range.bytes = sink->size();
    pdf_work_parts::logRangeSaved(range);
    const qint64 size = QFileInfo(range.path).size();
    QString message = QStringLiteral("成功提取 %1 页").arg(kept.size());
    if (!invalid.isEmpty())
        message += QStringLiteral("，忽略了 %1 个无效页码").arg(invalid.size());
    pdf_work_parts::kLog.i(QStringLiteral("提取完成: ") + message);
    // Still readable after retire(), since the editor handle is dropped only in close().
    QStringList warnings = pdf_work_parts::leftOutWarnings(inputPath, source.leftOut());
    if (!invalid.isEmpty())
        warnings.append(interfaceLanguageText(QStringLiteral("document_tools.extract_warning.ignored_pages"),
                                              QStringLiteral("忽略无效页码：{pages}"),
                                              {{QStringLiteral("pages"), pdf_work_parts::joined(invalid)}}));
    if (range.hasWarnings())
        warnings.append(interfaceLanguageText(QStringLiteral("document_tools.extract_warning.pages_failed"),
                                              QStringLiteral("部分页面提取失败：{pages}"),
                                              {{QStringLiteral("pages"), pdf_work_parts::joined(range.outOfRange)}}));
    co_return PdfResult::ok(int(kept.size()), range.path, std::nullopt, size, warnings);
}

} // namespace

// Reports failures as results: whatever is thrown while making the folder, opening the input or
// extracting ends in the catch below.
QCoro::Task<PdfResult> PdfWork::extractPages(PdfExtractRequest request, CancelToken cancel,
                                             const OutputFolderMaker &folders)
{
    const QString inputPath = request.inputPath;
    pdf_work_parts::kLog.i(QStringLiteral("提取页面: %1 -> %2, 页码: %3")
                               .arg(inputPath, request.outputPath, pdf_work_parts::listText(request.pageNumbers)));
    try {
        const QString outputPath = request.outputPath;
        auto making = PdfWork::makeFolder(QFileInfo(outputPath.trimmed()).path(), outputPath, folders);
        const std::shared_ptr<const OutputFolder> folder = co_await making;
        auto opening = pdf_work_parts::openInput(inputPath);
        const std::shared_ptr<DataSource> input = co_await opening;
        // One unit on one lane: its editor's open gives the count and the pages.
        pdf_work_parts::PageSource source(input, cancel, 1);
        // extractFrom holds source by reference, so its task must be awaited while this local is
        // alive.
        auto extracting = pdf_work_parts::closingAfter(
            source, extractFrom(source, inputPath, folder, outputPath, request.pageNumbers));
        const PdfResult result = co_await extracting;
        co_return result;
    } catch (...) {
        co_return failedResult(QStringLiteral("提取页面失败"), std::current_exception(), inputPath);
    }
}
