/*
 * Opens PDF inputs, streams output through partial files and turns failures into a PdfResult.
 * Opening, chunk writes and publishing run on a background worker that the coroutines await. A
 * page count goes from openInput() through a bridge of its own to countPagesIn(). Output goes from
 * FileSink::create() through write() or writeNow() to finish(), and a sink dropped before that
 * discards its partial file. Errors travel as exceptions: PdfOutputError works out why a write
 * failed while it is being built, and failedResult() logs the exception and maps it to a kind and
 * a text.
 */
#include "features/document_tools/pdf/pdf_work.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/file/file_write_error.h"
#include "core/file/safe_output_file.h"
#include "core/i18n/i18n_service.h"
#include "features/document_tools/domain/file_name_list.h"
#include "features/document_tools/pdf/pdf_work_parts.h"
#include "packages/pagewright/bridge/create_bridge.h"
#include "packages/pagewright/bridge/protocol/binary_codec.h"
#include "packages/pagewright/io/file_source.h"
#include "packages/pagewright/ops/pdf.h"
#include "packages/pagewright/ops/pdf_doc.h"
#include "packages/pagewright/types/errors.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace pdf_work_parts {

// A refused or unreadable file raises on the worker and surfaces here at the co_await, before an
// engine is involved.
QCoro::Task<std::shared_ptr<DataSource>> openInput(QString path)
{
    auto opening = runInBackground([path]() -> std::shared_ptr<DataSource> {
        // The engine reads what this open checked: a name swapped for a pipe
        // afterwards is never opened.
        return std::make_shared<FileSource>(FileReadBudget::openChecked(path, FileReadBudget::pdfBytes), path);
    });
    co_return co_await opening;
}

QCoro::Task<std::shared_ptr<FileSink>> FileSink::create(std::shared_ptr<const OutputFolder> folder, QString path)
{
    auto opening = runInBackground([folder, path] {
        try {
            return std::make_shared<FileSink>(path, SafeOutputFile::createPartial(folder, path));
        } catch (const FileSystemError &e) {
            // Converted inside the worker because building a PdfOutputError may look at the folder
            // and the free space, which blocks.
            throw PdfOutputError(e, path);
        }
    });
    co_return co_await opening;
}

// The Descriptor is shared, so a background write that still holds it keeps the partial file alive
// even if the sink goes first.
FileSink::FileSink(QString path, std::unique_ptr<SafeOutputFile::Partial> partial)
    : m_file(std::make_shared<Descriptor>())
{
    m_file->path = std::move(path);
    // Must be read before the next line moves partial away, which leaves the pointer null.
    m_file->fd = partial->fd();
    m_file->partial = std::move(partial);
}

FileSink::~FileSink()
{
    // Does nothing after a successful finish(); otherwise an abandoned sink gives up its partial
    // file here.
    discard();
}

namespace {

// One write() may take fewer bytes than asked, so the loop resumes where it stopped: of 10 bytes,
// a first call that takes 4 is followed by one for 6 starting at data + 4. A signal that
// interrupts the call (EINTR) is retried, and a length of 0 makes no call.
void writeAll(int fd, const QString &path, const char *data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, size_t(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw PdfOutputError(FileSystemError(QStringLiteral("Cannot write file"), path, errno), path);
        done += n;
    }
}

} // namespace

QCoro::Task<> FileSink::write(QByteArray chunk)
{
    // finish() sets fd to -1, so a write after it is rejected just like one after discard().
    if (m_file->fd < 0 || m_discarded)
        throw StateError(QStringLiteral("output closed"));
    // Counted before the bytes are written; a failed write discards the sink, so the size then
    // describes no output.
    m_size += chunk.size();
    // The closure holds its own references to the descriptor and the chunk, so both outlast the
    // caller's copies while the worker writes.
    auto writing = runInBackground([file = m_file, chunk] {
        try {
            writeAll(file->fd, file->path, chunk.constData(), chunk.size());
        } catch (...) {
            // Kept as well as thrown: an engine may report merely that its sink failed, and
            // withSinkCause() then needs this exception.
            file->remember(std::current_exception());
            throw;
        }
    });
    try {
        co_await writing;
    } catch (...) {
        discard();
        throw;
    }
}

// On the engine's thread while its job runs: the owner neither finishes nor
// discards the sink before the job's reply. A failure fails the job, whose
// owner then discards the sink.
void FileSink::writeNow(const char *data, qint64 length)
{
    if (m_file->fd < 0 || m_discarded)
        throw StateError(QStringLiteral("output closed"));
    try {
        writeAll(m_file->fd, m_file->path, data, length);
    } catch (...) {
        m_file->remember(std::current_exception());
        throw;
    }
    // Unlike write(), the size grows only once the bytes are written, and a failure leaves the
    // discarding to the owner.
    m_size += length;
}

std::exception_ptr FileSink::failure() const
{
    // The worker or engine thread may be storing a failure at the same moment. The result is null
    // while no write has failed.
    const std::lock_guard lock(m_file->mutex);
    return m_file->failure;
}

void FileSink::Descriptor::remember(std::exception_ptr error)
{
    const std::lock_guard lock(mutex);
    // The first failure wins, since later ones may just follow from it: a full disk stays the
    // cause even if another write then fails differently.
    if (!failure)
        failure = std::move(error);
}

// Yields the path that publish() returns, which callers should use rather than the one they asked
// for.
QCoro::Task<QString> FileSink::finish()
{
    if (m_discarded)
        throw StateError(QStringLiteral("output closed"));
    auto closing = runInBackground([file = m_file] {
        // Cleared before publishing, so a later write() or writeNow() stops at its check instead
        // of using the old descriptor.
        file->fd = -1;
        try {
            return file->partial->publish();
        } catch (const FileSystemError &e) {
            throw PdfOutputError(e, file->path);
        }
    });
    const QString written = co_await closing;
    // Set only after publishing succeeded. If publish() throws, the sink still counts as
    // unfinished and discard() can drop the partial file.
    m_finished = true;
    co_return written;
}

// Repeated calls are harmless: the flags let the partial file be discarded once at most, and not
// after it was published. write(), the destructor and the sink's owner can therefore each call it.
void FileSink::discard()
{
    if (m_finished || m_discarded)
        return;
    m_discarded = true;
    m_file->partial->discard();
}

CancelForwarder::CancelForwarder(const CancelToken &cancel, const std::shared_ptr<CancelHook> &hook)
{
    // No timer for a token nobody can cancel: work may run on threads that
    // end before the forwarder does.
    if (!cancel.canBeCancelled())
        return;
    // Already cancelled: passed on at once, so the work need not wait for a first timer tick.
    if (cancel.isCancelled()) {
        hook->cancel();
        return;
    }
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(20);
    // Polls the token every 20 ms, so a cancel reaches the hook only while this thread's event
    // loop runs. The closure owns copies of both, and the hook may be called again on later ticks
    // until the forwarder is destroyed.
    QObject::connect(m_timer.get(), &QTimer::timeout, [cancel, hook] {
        if (cancel.isCancelled())
            hook->cancel();
    });
    m_timer->start();
}

// Defined where QTimer is a complete type, which the unique_ptr needs to delete it; deleting the
// timer ends the polling.
CancelForwarder::~CancelForwarder() = default;

QCoro::Task<PageCount> countPagesIn(Pdf &pdf, std::shared_ptr<DataSource> source, CancelToken cancel)
{
    // Kept in a variable because the cancel hook must be taken from the pending open before it is
    // awaited. pdf must outlive this coroutine, which holds it by reference.
    const auto opening = pdf.open(source);
    const CancelForwarder forwarder(cancel, opening.hook());
    const auto doc = co_await opening;
    // Copied out before dispose(), after which the document is no longer asked for anything.
    const PageCount count{doc->pageCount(), doc->leftOut()};
    const auto disposing = doc->dispose();
    co_await disposing;
    co_return count;
}

// Gives one sentence whatever the count, naming the file without its folder, or an empty list when
// nothing was left out.
QStringList leftOutWarnings(const QString &path, int count)
{
    if (count < 1)
        return {};
    kLog.w(QStringLiteral("页面树中有 %1 项不是页面，已略过").arg(count));
    return {interfaceLanguageText(
        QStringLiteral("document_tools.pdf_warning.not_pages"),
        QStringLiteral("“{file}”的页面树中有 {count} 项不是页面，已略过"),
        {{QStringLiteral("file"), QFileInfo(path).fileName()}, {QStringLiteral("count"), count}})};
}

// Puts the sink's own exception in place of the engine's sinkFailed. Without this a full disk
// would reach PdfResult::fail() as a plain fileAccess instead of diskFull. Other errors, and a
// sinkFailed for which the sink remembers nothing, come back unchanged. error must not be null, as
// rethrow_exception requires.
std::exception_ptr withSinkCause(const std::exception_ptr &error, const FileSink &sink)
{
    try {
        std::rethrow_exception(error);
    } catch (const PdfEngineError &e) {
        if (e.cause() == PdfEngineErrorCause::sinkFailed) {
            if (std::exception_ptr own = sink.failure())
                return own;
        }
    } catch (...) {
        return error;
    }
    return error;
}

// Tells work that writes several files whether to give up: a value means later writes into the
// folder would fail too, nothing means the error concerns this one file or is absent.
std::optional<PdfFailure> stoppingFailure(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const PdfOutputError &e) {
        return e.stopping();
    } catch (...) {
        return std::nullopt;
    }
}

void report(const PdfWork::Progress &progress, int done, int total)
{
    // Calling an empty std::function would throw bad_function_call.
    if (progress)
        progress(done, total);
}

} // namespace pdf_work_parts

namespace {

QCoro::Task<pdf_work_parts::PageCount> countPages(std::shared_ptr<DataSource> source, CancelToken cancel)
{
    // Not a coroutine itself, so it just hands on the task. The lambda copies source and cancel
    // because it may run after this function has returned.
    return pdf_work_parts::inOwnBridge<pdf_work_parts::PageCount>(
        [source, cancel](Pdf &pdf) { return pdf_work_parts::countPagesIn(pdf, source, cancel); });
}

} // namespace

// The order of the handlers matters: PdfOutputError is a FileSystemError, so it must be caught
// before its base or its ready-made sentence would be wrapped in technical text. error must not be
// null.
QString PdfWork::errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PdfError &e) {
        return e.toString();
    } catch (const ArgumentError &e) {
        return QStringLiteral("Invalid argument(s): ") + e.message();
    } catch (const FileRefusedError &e) {
        return e.message(); // already the user's text
    } catch (const UnreadableImageError &e) {
        return e.message(); // already the user's text
    } catch (const FileWriteError &e) {
        return e.message(); // already the user's text
    } catch (const PdfOutputError &e) {
        if (e.saysWhy())
            return e.message();
        // The two-argument arg() fills both places in one pass, so a "%2" inside the message is
        // left as it is.
        return QStringLiteral("FileSystemException: %1, path = '%2'").arg(e.message(), e.path());
    } catch (const FileSystemError &e) {
        return QStringLiteral("FileSystemException: %1, path = '%2'").arg(e.message(), e.path());
    } catch (const WireTypeError &e) {
        return QStringLiteral("TypeError: ") + e.message();
    } catch (const WireFormatError &e) {
        return QStringLiteral("FormatException: ") + e.message();
    } catch (...) {
        const QString form = exceptionTextForm(error);
        return form.isEmpty() ? QStringLiteral("Exception: unknown error") : form;
    }
}

QByteArray PdfWork::readWhole(const QString &path, qint64 budget)
{
    return FileReadBudget::readWhole(path, budget);
}

QCoro::Task<QString> PdfWork::writeFile(std::shared_ptr<const OutputFolder> folder, QString path, QByteArray bytes)
{
    auto writing = runInBackground([folder, path, bytes] {
        try {
            return SafeOutputFile::writeBytes(folder, path, bytes);
        } catch (const FileSystemError &e) {
            // The size goes along so that, when the system error was lost, the free space can be
            // compared with what this write needed.
            throw PdfOutputError(e, path, bytes.size());
        }
    });
    co_return co_await writing;
}

namespace {

bool folderExists(const QString &path)
{
    // False for a plain file of that name too, which therefore counts as a missing folder.
    return QFileInfo(path).isDir();
}

// A folder that is missing: gone, unless the nearest folder above it that
// exists refuses to hold it.
PdfFailure missingFolderFailure(const QString &folder)
{
    // With /a/b/c missing and only /a present, the search steps from /a/b to /a. If /a is not
    // writable the result is writeDenied for /a, otherwise folderGone for /a/b/c. The root is its
    // own parent, which ends the loop.
    QString above = QFileInfo(folder).absolutePath();
    while (!folderExists(above) && QFileInfo(above).absolutePath() != above)
        above = QFileInfo(above).absolutePath();
    if (folderExists(above) && ::access(QFile::encodeName(above).constData(), W_OK) != 0)
        return {PdfFailureKind::writeDenied, above};
    return {PdfFailureKind::folderGone, folder};
}

// Names a cause that would also stop later writes into the folder, or nothing when the failure may
// concern this file alone. The system error decides first; only an error of 0 leads to the checks
// of the folder itself.
std::optional<PdfFailure> outputCause(const FileSystemError &error, const QString &outputPath, qint64 bytes)
{
    const int osError = error.osError();
    const QString folder = QFileInfo(outputPath).absolutePath();
    // The run's own folder is gone or was replaced by another of its name.
    if (const auto *write = dynamic_cast<const FileWriteError *>(&error);
        write && write->cause() == FileWriteError::Cause::folderMissing && osError == ENOENT)
        return folderExists(folder) ? PdfFailure{PdfFailureKind::folderGone, folder} : missingFolderFailure(folder);
    switch (osError) {
    case ENOSPC:
    case EDQUOT:
        return PdfFailure{PdfFailureKind::diskFull, outputPath};
    case EACCES:
    case EPERM:
    case EROFS:
        return PdfFailure{PdfFailureKind::writeDenied, folder};
    case ENOENT:
    case ENOTDIR:
        // The folder is there, so something else on the path was missing, and other files may
        // still be written.
        if (!folderExists(folder))
            return missingFolderFailure(folder);
        return std::nullopt;
    case 0:
        break;
    default:
        return std::nullopt;
    }
    // Some writers lose the system's error: the folder tells instead.
    if (!folderExists(folder))
        return missingFolderFailure(folder);
    const QByteArray name = QFile::encodeName(folder);
    if (::access(name.constData(), W_OK) != 0)
        return PdfFailure{PdfFailureKind::writeDenied, folder};
    struct statvfs space = {};
    if (::statvfs(name.constData(), &space) == 0) {
        // Space open to unprivileged users, in bytes: 100 blocks of 4096 give 409600, so a write
        // of 500000 counts as diskFull. With an unknown size (0) the limit is 1 byte, and just a
        // completely full disk is reported.
        const qint64 free = qint64(space.f_bavail) * qint64(space.f_frsize);
        if (free < std::max<qint64>(bytes, 1))
            return PdfFailure{PdfFailureKind::diskFull, outputPath};
    }
    return std::nullopt;
}

} // namespace

// Copies message, path and system error into a new object, which loses the original type;
// m_saysWhy therefore records here whether it was a FileWriteError.
PdfOutputError::PdfOutputError(const FileSystemError &error, const QString &outputPath, qint64 bytes)
    : FileSystemError(error.message(), error.path().isEmpty() ? outputPath : error.path(), error.osError())
    , m_stopping(outputCause(error, outputPath, bytes))
    , m_saysWhy(dynamic_cast<const FileWriteError *>(&error) != nullptr)
{
}

namespace {

QString unreadableImagesSentence(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return interfaceLanguageText(QStringLiteral("document_tools.images_unreadable_files"),
                                 QStringLiteral("{files} 无法读取，请移除后再转换"),
                                 {{QStringLiteral("files"), quotedFileNames(interfaceLanguageText, names)},
                                  {QStringLiteral("count"), int(names.size())}});
}

} // namespace

UnreadableImageError::UnreadableImageError(const QStringList &paths)
    : FormatError(unreadableImagesSentence(paths))
    , m_paths(paths)
{
}

PdfResult PdfResult::ok(int pageCount, std::optional<QString> outputPath, std::optional<QStringList> outputFiles,
                        std::optional<qint64> fileSize, QStringList warnings)
{
    PdfResult r;
    r.pageCount = pageCount;
    r.outputPath = std::move(outputPath);
    r.outputFiles = std::move(outputFiles);
    r.fileSize = fileSize;
    r.warnings = std::move(warnings);
    return r;
}

PdfResult PdfResult::fail(PdfFailureKind kind, QString text, QString path)
{
    PdfResult r;
    // Copied here because the next line moves text away.
    r.error = text;
    r.failure = PdfFailure{kind, std::move(path), std::move(text)};
    return r;
}

// Starts from kind other about path, and each handler refines that. Derived types come before
// FileSystemError, which would otherwise catch a PdfOutputError and lose its stopping cause. Some
// handlers also replace the prefixed error text with the exception's own sentence.
PdfResult PdfResult::fail(QString error, const std::exception_ptr &cause, const QString &path)
{
    PdfResult r;
    r.error = error;
    PdfFailure failure{PdfFailureKind::other, path};
    try {
        std::rethrow_exception(cause);
    } catch (const ArgumentError &e) {
        // Our own sentence about the request (a page range), already in the
        // interface language: it is shown without the account's prefix.
        failure = {PdfFailureKind::request, path, e.message()};
    } catch (const FileWriteError &e) {
        // The result could not be written: the sentence names the file and why.
        r.error = e.message();
        failure = {PdfFailureKind::fileAccess, e.path().isEmpty() ? path : e.path(), e.message()};
    } catch (const PdfCancelled &) {
        failure.kind = PdfFailureKind::cancelled;
    } catch (const PdfEngineError &e) {
        switch (e.cause()) {
        case PdfEngineErrorCause::passwordRequired:
            failure.kind = PdfFailureKind::passwordProtected;
            break;
        case PdfEngineErrorCause::sourceFailed:
        case PdfEngineErrorCause::sinkFailed:
            failure.kind = PdfFailureKind::fileAccess;
            break;
        case PdfEngineErrorCause::damaged:
        case PdfEngineErrorCause::unspecified:
            // The bridge's own text for a library without the engine's functions.
            failure.kind = e.message().startsWith(QLatin1String("Engine function unavailable"))
                               ? PdfFailureKind::engineUnavailable
                               : PdfFailureKind::damaged;
            break;
        }
    } catch (const PdfNoPagesError &) {
        failure.kind = PdfFailureKind::noPages;
    } catch (const UnreadableImageError &e) {
        failure = {PdfFailureKind::damaged, e.path(), e.message()};
    } catch (const PdfOutputError &e) {
        // A stopping cause brings its own path, such as the folder for writeDenied; without one
        // the output file is named.
        failure = e.stopping().value_or(PdfFailure{PdfFailureKind::fileAccess, e.path()});
        // A refused write of the result already names the file and why.
        if (e.saysWhy())
            r.error = e.message();
    } catch (const FileRefusedError &e) {
        failure = {PdfFailureKind::refused, e.path().isEmpty() ? path : e.path(), e.message()};
    } catch (const FileSystemError &e) {
        failure.kind = PdfFailureKind::fileAccess;
        if (!e.path().isEmpty())
            failure.path = e.path();
    } catch (...) {
        failure.kind = PdfFailureKind::other; // unexpected: the generic text, the cause in the log
    }
    r.failure = failure;
    return r;
}

QCoro::Task<std::shared_ptr<const OutputFolder>> PdfWork::makeFolder(QString folder, QString file,
                                                                     const OutputFolderMaker &folders)
{
    // Captures the address of folders, not a copy, so the maker must live until the worker is
    // done.
    auto making = runInBackground([folder, file, maker = &folders] {
        try {
            return maker->make(folder, file);
        } catch (const FileSystemError &e) {
            // With no file given the folder itself is the output path, so the cause is looked for
            // in its parent: for /a/b that is /a.
            throw PdfOutputError(e, file.isEmpty() ? folder : file);
        }
    });
    co_return co_await making;
}

// Keeps the order and duplicates of paths; a symbolic link whose target is gone counts as missing.
QStringList PdfWork::stillThere(const QStringList &paths)
{
    QStringList there;
    for (const QString &path : paths) {
        if (QFileInfo::exists(path))
            there.append(path);
    }
    return there;
}

PdfResult PdfWork::failedResult(const QString &what, const std::exception_ptr &error, const QString &path)
{
    pdf_work_parts::kLog.e(what, LogError(error, true));
    return PdfResult::fail(what + QStringLiteral(": ") + errorText(error), error, path);
}

// The whole run sits inside the try, so a failed open, a cancel and an empty document alike end as
// a failed result.
QCoro::Task<PdfResult> PdfWork::getInfo(PdfInfoRequest request, CancelToken cancel)
{
    const QString inputPath = request.inputPath;
    pdf_work_parts::kLog.d(QStringLiteral("getInfo: ") + inputPath);
    try {
        auto opening = pdf_work_parts::openInput(inputPath);
        const std::shared_ptr<DataSource> input = co_await opening;
        auto counting = countPages(input, cancel);
        const pdf_work_parts::PageCount count = co_await counting;
        pdf_work_parts::kLog.d(QStringLiteral("PDF 页数: %1").arg(count.pages));
        // As a merge of it would: a document without a readable page fails.
        if (count.pages < 1)
            throw PdfNoPagesError(QStringLiteral("PDF 文件没有页面"));
        // The source is still held here, so its length comes from the file that was counted and
        // the path is not looked up again.
        co_return PdfResult::ok(count.pages, std::nullopt, std::nullopt, input->length(),
                                pdf_work_parts::leftOutWarnings(inputPath, count.leftOut));
    } catch (...) {
        co_return failedResult(QStringLiteral("读取 PDF 失败"), std::current_exception(), inputPath);
    }
}
