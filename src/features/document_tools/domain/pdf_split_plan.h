#pragma once

#include "features/document_tools/domain/page_ranges.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <vector>

enum class PdfSplitMode {
    everyPage,
    byPageCount,
    byRange,
};

// "每页一个文件", "按页数拆分", "按范围拆分", as the log names the mode.
QString pdfSplitModeName(PdfSplitMode mode);

// The files a split of pageCount pages would write (the page's estimate):
// one per piece of rangeText typed, read or not, for byRange.
int outputFileCountFor(int pageCount, PdfSplitMode mode, int pagesPerFile, const QString &rangeText);

// One file of a split: which pages, its name and how the log and the
// warnings name it.
struct PdfSplitPart
{
    // 0-based, in order; empty for a range without a page in the document.
    QList<int> indices;
    // Page numbers of the range outside the document (byRange).
    QList<int> skipped;
    // "<base>_1-3.pdf", "<base>_part_2.pdf", "<base>_page_5.pdf"; empty without pages.
    QString fileName;
    // One page, checked against the count when extracted (everyPage).
    bool single = false;
    QString startedLog; // logged when its extraction starts
    QString savedLog;   // "<savedLog> 已保存: <path>"
    QString failedLog;
    // The warnings about it, in the interface language ("范围 1-3 …",
    // "第 2 份…", "第 5 页…"). noPagesWarning and skippedWarning are for
    // ranges only; failedWarning leaves "{error}" to fill, partialWarning
    // "{done}" and "{total}".
    QString noPagesWarning;
    QString skippedWarning;
    QString failedWarning;
    QString partialWarning;
    // Whether pages the engine did not extract are worth a warning (not for single pages).
    bool warnsOfMissingPages = false;
    int progressDone = 0;
    int progressTotal = 0;

    bool operator==(const PdfSplitPart &) const = default;
};

// Every part of a split of pageCount pages in order, named after baseName
// (the input's name without its suffix). byPageCount needs pagesPerFile of
// at least 1 and byRange the ranges as typed (start may exceed end); the
// split refuses the request otherwise, so the plan is then empty.
std::vector<PdfSplitPart> pdfSplitPlan(int pageCount, PdfSplitMode mode, int pagesPerFile,
                                       const QList<PageRange> &ranges, const QString &baseName);
