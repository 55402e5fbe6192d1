#pragma once

#include "features/document_tools/pdf/pdf_work.h"

#include <QtCore/QSize>
#include <QtCore/QSizeF>

#include <optional>

class QPdfDocument;

enum class PdfImagePageSize {
    a4,
    letter,
    a3,
    a5,
};

struct PdfImagesToPdfRequest
{
    // One page each, in this order.
    QStringList imagePaths;
    QString outputPath;
    PdfImagePageSize pageSize = PdfImagePageSize::a4;
    // The image is centred in the content area either way; this only
    // chooses how the box around it is described.
    bool fitToPage = true;
};

// The box a thumbnail fits in: the page scaled to fit, its aspect kept, at
// least one pixel on its short side. An ordinary page's thumbnail is the
// box's width wide; a page more than four times as tall as wide is as tall
// as the box.
inline constexpr QSize kPdfThumbnailBox{150, 600};

struct PdfRenderRequest
{
    QString inputPath;
    // The box each page image fits in.
    QSize box = kPdfThumbnailBox;
};

// The page images of a rendering, and why it gave none.
struct PdfRenderResult
{
    // One entry per page, in page order; none for a page that gave no image.
    QList<std::optional<QByteArray>> pages;
    // Why the file gave no page to render: refused before a byte was read
    // (a pipe, a folder, too large), locked, damaged, without pages, or
    // not readable at all. A stopped rendering is no failure.
    std::optional<PdfFailure> failure;

    bool operator==(const PdfRenderResult &) const = default;
};

// What opening a file for page images gave: the pages to render, or (when
// none) why.
struct PdfRenderOpening
{
    int pages = 0;
    std::optional<PdfFailure> failure;
};

// What the PDF tool pages ask of the PDF service; tests put a scripted one
// behind pdfServiceProvider. Every operation awaits its blocking work on a
// worker and says every failure in its result (no exception leaves it).
// None stops when its page closes: the page passes a token nobody cancels,
// and a run goes on to its end (a split keeps the parts it wrote).
class PdfDocumentOperations
{
public:
    using Progress = PdfWork::Progress;

    virtual ~PdfDocumentOperations() = default;

    // Page count and size; stopped: fails as cancelled.
    virtual QCoro::Task<PdfResult> getInfo(PdfInfoRequest request, CancelToken cancel) = 0;
    // Nothing to stop: writes its file to the end.
    virtual QCoro::Task<PdfResult> mergeInputs(PdfMergeRequest request, Progress progress) = 0;
    // Stopped between pages: fails with "拆分已取消" and keeps the parts it wrote.
    virtual QCoro::Task<PdfResult> split(PdfSplitRequest request, CancelToken cancel, Progress progress) = 0;
    // Stopped between pages: fails as cancelled and writes nothing.
    virtual QCoro::Task<PdfResult> extractPages(PdfExtractRequest request, CancelToken cancel) = 0;
    // Nothing to stop: writes its file to the end.
    virtual QCoro::Task<PdfResult> imagesToPdf(PdfImagesToPdfRequest request) = 0;
    // The page images; a failure yields the entries made so far and, when
    // no page could be rendered, why; stopped: the pages rendered.
    virtual QCoro::Task<PdfRenderResult> renderAllPages(PdfRenderRequest request, CancelToken cancel,
                                                        Progress progress) = 0;
    // False when the PDF engine library cannot be loaded: then no file can be read.
    virtual bool engineLoaded() { return true; }
};

// The PDF work of the document tools. Every unit of work runs in a bridge of
// its own that is disposed afterwards; results are written with
// SafeOutputFile, so no existing file is ever replaced. A file that lists
// one page thousands of times takes a while: a cancel stops it between pages.
class PdfService final : public PdfDocumentOperations
{
public:
    // The application's service, its folders made by systemOutputFolders().
    static PdfService &instance();
    // A service whose runs make their folders through folders, which
    // outlives it.
    explicit PdfService(const OutputFolderMaker &folders);

    QCoro::Task<PdfResult> getInfo(PdfInfoRequest request, CancelToken cancel) override;
    QCoro::Task<PdfResult> mergeInputs(PdfMergeRequest request, Progress progress) override;
    QCoro::Task<PdfResult> split(PdfSplitRequest request, CancelToken cancel, Progress progress) override;
    QCoro::Task<PdfResult> extractPages(PdfExtractRequest request, CancelToken cancel) override;
    QCoro::Task<PdfResult> imagesToPdf(PdfImagesToPdfRequest request) override;
    QCoro::Task<PdfRenderResult> renderAllPages(PdfRenderRequest request, CancelToken cancel,
                                                Progress progress) override;
    bool engineLoaded() override;

    // Loads a file for page images once it passes FileReadBudget (pdfBytes:
    // openChecked) and its page tree passes pdfPageTreeLeafCount; the number
    // of pages to render, or why there are none. Blocking.
    static PdfRenderOpening openForRendering(QPdfDocument &document, const QString &path);
    // The same over a file already opened: every reader (the tree walk, Qt
    // Pdf, qpdf's rewrite) reads that descriptor, never the name.
    static PdfRenderOpening openForRendering(QPdfDocument &document, OpenedFile file, const QString &path);
    // PNG of one page (1-based) on white, fitted to box (pdfPageImageSize); blocking.
    static std::optional<QByteArray> renderPage(QPdfDocument &document, int pageNumber, QSize box);

private:
    const OutputFolderMaker &m_folders;
};

// The page size in points, portrait.
std::pair<double, double> pdfImagePageSizePoints(PdfImagePageSize size);

// The pixels of a page of `points` fitted to box: scaled to fit, its aspect
// kept, each side at least one pixel; nothing for a page or box without area.
std::optional<QSize> pdfPageImageSize(QSizeF points, QSize box);
