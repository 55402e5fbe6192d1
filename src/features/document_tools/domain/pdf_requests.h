#pragma once

#include "features/document_tools/domain/page_ranges.h"
#include "features/document_tools/domain/pdf_split_plan.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

struct PdfMergeInput
{
    QString path;
    // Empty: every page.
    QList<PageRange> ranges;

    bool operator==(const PdfMergeInput &) const = default;
};

// What each PDF operation is asked, one record per operation.
struct PdfInfoRequest
{
    QString inputPath;
};

struct PdfMergeRequest
{
    QList<PdfMergeInput> inputs;
    QString outputPath;
};

struct PdfSplitRequest
{
    QString inputPath;
    // Made when missing; the parts get the first free names there.
    QString outputFolder;
    PdfSplitMode mode = PdfSplitMode::byPageCount;
    int pagesPerFile = 1;
    // byRange only, as typed: bounds and order are the split's to report.
    std::optional<QList<PageRange>> ranges;
};

struct PdfExtractRequest
{
    QString inputPath;
    QString outputPath;
    // 1-based, in this order; repeats stay.
    QList<int> pageNumbers;
};
