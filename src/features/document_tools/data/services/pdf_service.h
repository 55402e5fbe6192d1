#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <atomic>
#include <memory>
#include <optional>

class QPdfDocument;

// A 1-based page range as typed; start may exceed end.
struct PageRange
{
    int start = 0;
    int end = 0;

    // Comma-separated chunks "n" or "a-b"; anything else is skipped.
    static QList<PageRange> parse(const QString &text);

    bool operator==(const PageRange &) const = default;
};

struct PdfMergeInput
{
    QString path;
    // Empty: every page.
    QList<PageRange> ranges;

    bool operator==(const PdfMergeInput &) const = default;
};

enum class PdfSplitMode {
    everyPage,
    byPageCount,
    byRange,
};

enum class PdfImagePageSize {
    a4,
    letter,
    a3,
    a5,
};

// The outcome of every PDF service operation; failures carry the
// user-facing text instead of raising.
struct PdfResult
{
    bool success = false;
    std::optional<QString> outputPath;
    std::optional<QStringList> outputFiles;
    int pageCount = 0;
    std::optional<qint64> fileSize;
    std::optional<QString> error;
    QStringList warnings;

    bool hasWarnings() const { return !warnings.isEmpty(); }

    static PdfResult ok(int pageCount, std::optional<QString> outputPath = std::nullopt,
                        std::optional<QStringList> outputFiles = std::nullopt,
                        std::optional<qint64> fileSize = std::nullopt, QStringList warnings = {});
    static PdfResult fail(QString error);

    bool operator==(const PdfResult &) const = default;
};

// What the PDF tool pages ask of the PDF service; tests put a scripted one
// behind pdfServiceProvider.
class PdfDocumentOperations
{
public:
    using Progress = std::function<void(int done, int total)>;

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

    // The same work, stopped between pages once cancel is set: a file that
    // lists one page thousands of times takes a while. A stopped split fails
    // with "拆分已取消" and keeps the parts it wrote; a stopped rendering
    // returns the pages it rendered; stopped information or extraction fails
    // as cancelled and writes nothing.
    using CancelFlag = std::shared_ptr<const std::atomic_bool>;
    QCoro::Task<PdfResult> getInfo(QString inputPath, CancelFlag cancel);
    QCoro::Task<PdfResult> extractPages(QString inputPath, QString outputPath, QList<int> pageNumbers,
                                        CancelFlag cancel);
    QCoro::Task<PdfResult> split(QString inputPath, PdfSplitMode mode, Progress progress, QString outputFolder,
                                 int pagesPerFile, std::optional<QList<PageRange>> ranges, CancelFlag cancel);
    QCoro::Task<QList<std::optional<QByteArray>>> renderAllPages(QString inputPath, Progress progress, int width,
                                                                 CancelFlag cancel);

    // PNG of one page (1-based) on white, `width` pixels wide; blocking.
    static std::optional<QByteArray> renderPage(QPdfDocument &document, int pageNumber, int width);

private:
    PdfService() = default;
};

QString pdfSplitModeName(PdfSplitMode mode);
// The page size in points, portrait.
std::pair<double, double> pdfImagePageSizePoints(PdfImagePageSize size);
