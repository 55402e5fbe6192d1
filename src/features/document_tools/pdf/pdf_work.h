#pragma once

#include "base/errors.h"
#include "core/async/cancel_token.h"
#include "core/file/file_read_budget.h"
#include "core/file/safe_output_file.h"
#include "features/document_tools/domain/pdf_requests.h"
#include "features/document_tools/pdf/unreadable_image_error.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// What went wrong with which file, for a message in the user's language.
enum class PdfFailureKind {
    engineUnavailable, // the PDF engine is missing or incomplete
    damaged,           // the engine could not read the document, or pictures do not decode (text names them)
    passwordProtected, // the document opens only with its password
    noPages,           // the document opens but none of its pages can be read
    fileAccess,        // a file could not be read or written
    refused,           // a reader refused the file before reading it (text says why)
    diskFull,          // the disk filled up while the file was written
    writeDenied,       // no permission to write in the folder (path)
    folderGone,        // the output folder (path) no longer exists
    cancelled,
    request, // the request cannot be done as asked (text says why)
    other,
};

struct PdfFailure
{
    PdfFailureKind kind = PdfFailureKind::other;
    QString path;
    // The sentence to show when the work says why itself: a refusal's own
    // text (already in the interface language), a request it cannot do, a
    // stopped split. Empty: the kind's message names the file.
    QString text;

    bool operator==(const PdfFailure &) const = default;
};

// The outcome of every PDF service operation and its only channel: no
// exception leaves an operation. A failed result always carries `failure`,
// which screens turn into their sentence (documentFailureText); `error` is
// the operation's own account of it for the log, technical when it came
// from an exception.
struct PdfResult
{
    std::optional<QString> outputPath;
    std::optional<QStringList> outputFiles;
    int pageCount = 0;
    std::optional<qint64> fileSize;
    std::optional<QString> error;
    // Set exactly when the work failed.
    std::optional<PdfFailure> failure;
    QStringList warnings;

    bool success() const { return !failure.has_value(); }
    bool hasWarnings() const { return !warnings.isEmpty(); }

    static PdfResult ok(int pageCount, std::optional<QString> outputPath = std::nullopt,
                        std::optional<QStringList> outputFiles = std::nullopt,
                        std::optional<qint64> fileSize = std::nullopt, QStringList warnings = {});
    // A failure the work states itself: text is both the account and the
    // sentence shown.
    static PdfResult fail(PdfFailureKind kind, QString text, QString path = {});
    // A failure from an exception, about path unless it names its own file;
    // an ArgumentError (a request it cannot do) is shown as its message says it.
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

// The PDF service's work through the engine bridge: merge, split, page
// extraction and page counts. It needs nothing of Qt but its core, so a
// small tool can link it alone. Each operation awaits its blocking steps on
// a worker and returns every failure in its result; a cancel stops it
// between pages (an engine call stops at its next page).
namespace PdfWork {

using Progress = std::function<void(int done, int total)>;

// The page count and the file's size; a document without a readable page
// fails (noPages), a cancel fails as cancelled.
QCoro::Task<PdfResult> getInfo(PdfInfoRequest request, CancelToken cancel);
// The merge takes no cancel: once started it writes its file to the end.
QCoro::Task<PdfResult> mergeInputs(PdfMergeRequest request, Progress progress,
                                   const OutputFolderMaker &folders = systemOutputFolders());
// A stopped split fails with "拆分已取消" and keeps the parts it wrote.
QCoro::Task<PdfResult> split(PdfSplitRequest request, CancelToken cancel, Progress progress,
                             const OutputFolderMaker &folders = systemOutputFolders());
// A stopped extraction fails as cancelled and leaves no file.
QCoro::Task<PdfResult> extractPages(PdfExtractRequest request, CancelToken cancel,
                                    const OutputFolderMaker &folders = systemOutputFolders());

// The failed result of an operation that raised, logged as `what` with its
// cause: "<what>: <text of the cause>", its kind from the cause.
PdfResult failedResult(const QString &what, const std::exception_ptr &error, const QString &path);
// The text a failure shows after its operation's prefix.
QString errorText(const std::exception_ptr &error);
// Blocking; raises FileRefusedError for a folder, an undecodable name or more
// than budget bytes (FileReadBudget), FileSystemError when it cannot be read.
QByteArray readWhole(const QString &path, qint64 budget = FileReadBudget::pdfBytes);
// The folder a run writes into, made off the event loop at the run's start
// by folders (a failure is a PdfOutputError about file, else about folder).
// folders outlives the run.
QCoro::Task<std::shared_ptr<const OutputFolder>> makeFolder(QString folder, QString file,
                                                            const OutputFolderMaker &folders);
// Written off the event loop with SafeOutputFile into the run's folder;
// yields the path written. The folder gone, it fails as folderGone.
QCoro::Task<QString> writeFile(std::shared_ptr<const OutputFolder> folder, QString path, QByteArray bytes);
// Those of paths that exist now (a run whose folder went lists only these). Blocking.
QStringList stillThere(const QStringList &paths);

} // namespace PdfWork
