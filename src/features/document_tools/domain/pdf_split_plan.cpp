/*
 * Plans how a document is divided into files before anything is written. pdfSplitPlan picks one of
 * three builders by mode, and each returns its parts in order with page indices, file name, log
 * lines, warning texts and progress figures already filled in. Page numbers in names and messages
 * are 1-based, while the indices are 0-based. outputFileCountFor works out its estimate
 * separately, without building a plan, so a change to how parts are formed has to be made in both.
 */
#include "features/document_tools/domain/pdf_split_plan.h"

#include "core/i18n/i18n_service.h"

#include <algorithm>

QString pdfSplitModeName(PdfSplitMode mode)
{
    switch (mode) {
    case PdfSplitMode::everyPage:
        return QStringLiteral("每页一个文件");
    case PdfSplitMode::byPageCount:
        return QStringLiteral("按页数拆分");
    case PdfSplitMode::byRange:
        return QStringLiteral("按范围拆分");
    }
    return {};
}

// An estimate for display. It tolerates input that pdfSplitPlan answers with an empty plan, such
// as pagesPerFile below 1.
int outputFileCountFor(int pageCount, PdfSplitMode mode, int pagesPerFile, const QString &rangeText)
{
    if (pageCount <= 0)
        return 0;
    switch (mode) {
    case PdfSplitMode::byPageCount:
        // Division rounded up, with pagesPerFile raised to at least 1: 10 pages at 3 per file give
        // (10 + 3 - 1) / 3 = 4 files.
        return (pageCount + std::max(pagesPerFile, 1) - 1) / std::max(pagesPerFile, 1);
    // Only the piece count is used, so the parser's messages can stay in its default fallback
    // language.
    case PdfSplitMode::byRange:
        // One file per piece typed, read or not: the estimate does not judge.
        return parsePageRangeSelection(rangeText, pageCount).pieces;
    case PdfSplitMode::everyPage:
        return pageCount;
    }
    return 0;
}

namespace {

// A warning in the interface language; placeholders without an argument
// stay for the split to fill.
QString warningText(const char *key, const char *fallback, const TrArgs &args)
{
    // The fallbacks hold Chinese text and need UTF-8 decoding; the keys are plain ASCII.
    return interfaceLanguageText(QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Makes one part per range, including ranges without a page in the document, so part c matches the
// c-th typed range. Progress counts ranges here, not pages.
std::vector<PdfSplitPart> rangeParts(int count, const QList<PageRange> &ranges, const QString &base)
{
    std::vector<PdfSplitPart> parts;
    const int total = int(ranges.size());
    for (int c = 1; c <= total; ++c) {
        const PageRange range = ranges[c - 1];
        // Only the bounds are filled in now; {pages}, {error}, {done} and {total} are known only
        // once the split runs.
        const TrArgs bounds{{QStringLiteral("start"), range.start}, {QStringLiteral("end"), range.end}};
        PdfSplitPart part{.startedLog = QStringLiteral("处理范围 %1: %2-%3").arg(c).arg(range.start).arg(range.end),
                          .savedLog = QStringLiteral("范围 %1-%2").arg(range.start).arg(range.end),
                          .failedLog = QStringLiteral("处理范围 %1-%2 失败").arg(range.start).arg(range.end),
                          .noPagesWarning = warningText("document_tools.split_warning.range_no_pages",
                                                        "范围 {start}-{end} 没有有效页面", bounds),
                          .skippedWarning = warningText("document_tools.split_warning.range_skipped",
                                                        "范围 {start}-{end} 跳过无效页面：{pages}", bounds),
                          .failedWarning = warningText("document_tools.split_warning.range_failed",
                                                       "范围 {start}-{end} 失败：{error}", bounds),
                          .partialWarning = warningText("document_tools.split_warning.range_partial",
                                                        "范围 {start}-{end} 仅成功 {done}/{total} 页", bounds),
                          .warnsOfMissingPages = true,
                          .progressDone = c,
                          .progressTotal = total};
        // Walks upwards whichever way the range was typed, so "5-3" takes pages 3, 4 and 5 in that
        // order while its name and messages keep 5-3. In a document of 5 pages, "4-6" gives
        // indices 3 and 4 and puts 6 in skipped.
        for (int n = std::min(range.start, range.end); n <= std::max(range.start, range.end); ++n) {
            if (n >= 1 && n <= count)
                part.indices.append(n - 1);
            else
                part.skipped.append(n);
        }
        // The empty name goes with empty indices and marks a part that has no file to write.
        if (!part.indices.isEmpty())
            part.fileName = QStringLiteral("%1_%2-%3.pdf").arg(base).arg(range.start).arg(range.end);
        parts.push_back(std::move(part));
    }
    return parts;
}

// Needs pagesPerFile of at least 1, which pdfSplitPlan checks before calling; with 0 the loop
// condition would stay true for any document with pages.
std::vector<PdfSplitPart> countParts(int count, int pagesPerFile, const QString &base)
{
    std::vector<PdfSplitPart> parts;
    for (int k = 1; (k - 1) * pagesPerFile < count; ++k) {
        // first is a 0-based index and last is exclusive, which makes last also the 1-based number
        // of the final page. With 10 pages at 3 per file, part 2 has indices 3 to 5 and logs 4 -
        // 6, and part 4 is cut short to index 9.
        const int first = (k - 1) * pagesPerFile;
        const int last = std::min(k * pagesPerFile, count);
        // Progress is measured in pages, so a short last part still ends exactly at count.
        PdfSplitPart part{.fileName = QStringLiteral("%1_part_%2.pdf").arg(base).arg(k),
                          .startedLog = QStringLiteral("处理页面范围: %1 - %2").arg(first + 1).arg(last),
                          .savedLog = QStringLiteral("部分 %1").arg(k),
                          .failedLog = QStringLiteral("处理部分 %1 失败").arg(k),
                          .failedWarning = warningText("document_tools.split_warning.part_failed",
                                                       "第 {part} 份失败：{error}", {{QStringLiteral("part"), k}}),
                          .partialWarning = warningText("document_tools.split_warning.part_partial",
                                                        "第 {part} 份仅成功 {done}/{total} 页",
                                                        {{QStringLiteral("part"), k}}),
                          .warnsOfMissingPages = true,
                          .progressDone = last,
                          .progressTotal = count};
        for (int i = first; i < last; ++i)
            part.indices.append(i);
        parts.push_back(std::move(part));
    }
    return parts;
}

// Makes one part per page. partialWarning stays empty because warnsOfMissingPages keeps its
// default of false, and a single page cannot succeed in part.
std::vector<PdfSplitPart> pageParts(int count, const QString &base)
{
    std::vector<PdfSplitPart> parts;
    for (int n = 1; n <= count; ++n) {
        parts.push_back({.indices = {n - 1},
                         .fileName = QStringLiteral("%1_page_%2.pdf").arg(base).arg(n),
                         .single = true,
                         .startedLog = QStringLiteral("处理第 %1/%2 页").arg(n).arg(count),
                         .savedLog = QStringLiteral("页面 %1").arg(n),
                         .failedLog = QStringLiteral("处理第 %1 页失败").arg(n),
                         .failedWarning = warningText("document_tools.split_warning.page_failed",
                                                      "第 {page} 页失败：{error}", {{QStringLiteral("page"), n}}),
                         .progressDone = n,
                         .progressTotal = count});
    }
    return parts;
}

} // namespace

std::vector<PdfSplitPart> pdfSplitPlan(int pageCount, PdfSplitMode mode, int pagesPerFile,
                                       const QList<PageRange> &ranges, const QString &baseName)
{
    switch (mode) {
    case PdfSplitMode::byRange:
        return rangeParts(pageCount, ranges, baseName);
    case PdfSplitMode::byPageCount:
        // An empty plan stands for a refused page count and keeps countParts within its
        // precondition.
        return pagesPerFile < 1 ? std::vector<PdfSplitPart>() : countParts(pageCount, pagesPerFile, baseName);
    case PdfSplitMode::everyPage:
        return pageParts(pageCount, baseName);
    }
    return {};
}
