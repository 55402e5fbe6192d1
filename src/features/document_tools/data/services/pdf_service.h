#pragma once

#include "features/document_tools/data/services/pdf_work.h"

class QPdfDocument;

enum class PdfImagePageSize {
    a4,
    letter,
    a3,
    a5,
};

// What the PDF tool pages ask of the PDF service; tests put a scripted one
// behind pdfServiceProvider.
class PdfDocumentOperations
{
public:
    using Progress = PdfWork::Progress;

    virtual ~PdfDocumentOperations() = default;

    virtual QCoro::Task<PdfResult> getInfo(QString inputPath) = 0;
    virtual QCoro::Task<PdfResult> mergeInputs(QList<PdfMergeInput> inputs, Progress progress, QString outputPath) = 0;
    virtual QCoro::Task<PdfResult> imagesToPdf(bool fitToPage, QStringList imagePaths, QString outputPath,
                                               PdfImagePageSize pageSize) = 0;
    virtual QCoro::Task<PdfResult> extractPages(QString inputPath, QString outputPath, QList<int> pageNumbers) = 0;
    virtual QCoro::Task<PdfResult> split(QString inputPath, PdfSplitMode mode, Progress progress, QString outputFolder,
                                         int pagesPerFile, std::optional<QList<PageRange>> ranges) = 0;
    // One entry per page, in page order; none for a page that gave no image.
    virtual QCoro::Task<QList<std::optional<QByteArray>>> renderAllPages(QString inputPath, Progress progress,
                                                                         int width) = 0;
    // False when the PDF engine library cannot be loaded: then no file can be read.
    virtual bool engineLoaded() { return true; }
};

// The PDF work of the document tools. Every unit of work runs in a bridge of
// its own that is disposed afterwards; results are written with
// SafeOutputFile, so no existing file is ever replaced.
class PdfService final : public PdfDocumentOperations
{
public:
    static PdfService &instance();

    QCoro::Task<PdfResult> mergeInputs(QList<PdfMergeInput> inputs, Progress progress, QString outputPath) override;
    QCoro::Task<PdfResult> extractPages(QString inputPath, QString outputPath, QList<int> pageNumbers) override;
    QCoro::Task<PdfResult> split(QString inputPath, PdfSplitMode mode, Progress progress, QString outputFolder,
                                 int pagesPerFile, std::optional<QList<PageRange>> ranges) override;
    QCoro::Task<PdfResult> getInfo(QString inputPath) override;
    QCoro::Task<QList<std::optional<QByteArray>>> renderAllPages(QString inputPath, Progress progress,
                                                                 int width) override;
    QCoro::Task<PdfResult> imagesToPdf(bool fitToPage, QStringList imagePaths, QString outputPath,
                                       PdfImagePageSize pageSize) override;
    bool engineLoaded() override;

    // The same work, stopped between pages once cancel is set: a file that
    // lists one page thousands of times takes a while. A stopped split fails
    // with "拆分已取消" and keeps the parts it wrote; a stopped rendering
    // returns the pages it rendered; stopped information or extraction fails
    // as cancelled and writes nothing.
    using CancelFlag = PdfWork::CancelFlag;
    QCoro::Task<PdfResult> getInfo(QString inputPath, CancelFlag cancel);
    QCoro::Task<PdfResult> extractPages(QString inputPath, QString outputPath, QList<int> pageNumbers,
                                        CancelFlag cancel);
    QCoro::Task<PdfResult> split(QString inputPath, PdfSplitMode mode, Progress progress, QString outputFolder,
                                 int pagesPerFile, std::optional<QList<PageRange>> ranges, CancelFlag cancel);
    QCoro::Task<QList<std::optional<QByteArray>>> renderAllPages(QString inputPath, Progress progress, int width,
                                                                 CancelFlag cancel);

    // Loads a file for page images once it passes FileReadBudget (pdfBytes)
    // and its page tree passes pdfPageTreeLeafCount; the number of pages to
    // render, 0 when the file is refused or does not load. Blocking.
    static int openForRendering(QPdfDocument &document, const QString &path);
    // PNG of one page (1-based) on white, `width` pixels wide; blocking.
    static std::optional<QByteArray> renderPage(QPdfDocument &document, int pageNumber, int width);

private:
    PdfService() = default;
};

// The page size in points, portrait.
std::pair<double, double> pdfImagePageSizePoints(PdfImagePageSize size);
