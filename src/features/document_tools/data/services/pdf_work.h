#pragma once

#include "base/errors.h"
#include "core/file/file_read_budget.h"
#include "features/document_tools/domain/page_ranges.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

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

// What went wrong with which file, for a message in the user's language.
enum class PdfFailureKind {
    engineUnavailable, // the PDF engine is missing or incomplete
    damaged,           // the engine could not read the document
    passwordProtected, // the document opens only with its password
    noPages,           // the document opens but none of its pages can be read
    fileAccess,        // a file could not be read or written
    refused,           // a reader refused the file before reading it (text says why)
    diskFull,          // the disk filled up while the file was written
    writeDenied,       // no permission to write in the folder (path)
    folderGone,        // the output folder (path) no longer exists
    cancelled,
    other,
};

struct PdfFailure
{
    PdfFailureKind kind = PdfFailureKind::other;
    QString path;
    // For refused: the refusal's own text, already in the interface language.
    QString text;

    bool operator==(const PdfFailure &) const = default;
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
    // Set when the failure came from an exception: error then holds its
    // technical text, which screens replace by the kind's message.
    std::optional<PdfFailure> failure;
    QStringList warnings;

    bool hasWarnings() const { return !warnings.isEmpty(); }

    static PdfResult ok(int pageCount, std::optional<QString> outputPath = std::nullopt,
                        std::optional<QStringList> outputFiles = std::nullopt,
                        std::optional<qint64> fileSize = std::nullopt, QStringList warnings = {});
    static PdfResult fail(QString error);
    // A failure from an exception, about path unless it names its own file;
    // an ArgumentError keeps its own text and gets no failure kind.
    static PdfResult fail(QString error, const std::exception_ptr &cause, const QString &path);

    bool operator==(const PdfResult &) const = default;
};

// A result could not be written. stopping() names the cause when it fails
// every later write into the same folder as well (the disk full, no
// permission, the folder gone), so work writing several files ends there.
class PdfOutputError final : public FileSystemError
{
public:
    // The cause comes from the error's system error, else from a look at the
    // folder now (bytes: what the write needed, 0 when unknown). Blocking.
    PdfOutputError(const FileSystemError &error, const QString &outputPath, qint64 bytes = 0);

    const std::optional<PdfFailure> &stopping() const { return m_stopping; }
    // The message is already the user's sentence (a refused write of
    // SafeOutputFile names the file and the cause).
    bool saysWhy() const { return m_saysWhy; }

private:
    std::optional<PdfFailure> m_stopping;
    bool m_saysWhy = false;
};

// The document opened, but it lists no page that can be read.
class PdfNoPagesError final : public FormatError
{
public:
    using FormatError::FormatError;
};

QString pdfSplitModeName(PdfSplitMode mode);

// The PDF service's work through the engine bridge: merge, split, page
// extraction and page counts. It needs nothing of Qt but its core, so a
// small tool can link it alone.
namespace PdfWork {

using Progress = std::function<void(int done, int total)>;
// Set to stop between pages.
using CancelFlag = std::shared_ptr<const std::atomic_bool>;

QCoro::Task<PdfResult> mergeInputs(QList<PdfMergeInput> inputs, Progress progress, QString outputPath);
QCoro::Task<PdfResult> extractPages(QString inputPath, QString outputPath, QList<int> pageNumbers, CancelFlag cancel);
QCoro::Task<PdfResult> split(QString inputPath, PdfSplitMode mode, Progress progress, QString outputFolder,
                             int pagesPerFile, std::optional<QList<PageRange>> ranges, CancelFlag cancel);
QCoro::Task<PdfResult> getInfo(QString inputPath, CancelFlag cancel);

// The text a failure shows after its operation's prefix.
QString errorText(const std::exception_ptr &error);
// Blocking; raises FileRefusedError for a folder, an undecodable name or more
// than budget bytes (FileReadBudget), FileSystemError when it cannot be read.
QByteArray readWhole(const QString &path, qint64 budget = FileReadBudget::pdfBytes);
// Written off the event loop with SafeOutputFile; yields the path written.
QCoro::Task<QString> writeFile(QString path, QByteArray bytes);

} // namespace PdfWork
