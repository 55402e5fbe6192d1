/*
 * Splits logging into an immediate console echo in the calling thread and file jobs posted to a
 * worker object on the writer thread. Jobs run in the order they were queued and share one
 * LogFileState, which therefore needs no lock while the thread runs. A configure() job has to
 * supply a folder before append, prune or clearFolder does anything. A failed job prints a
 * "file_log_error=" line; the awaited calls also hand the exception to their caller through the
 * future.
 */
#include "core/log/rotating_file_log_output.h"

#include "base/errors.h"
#include "core/async/next_pass.h"
#include "core/debug/keys/core.h"
#include "core/log/log_redaction.h"
#include "core/log/safe_logback_printer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

#include <QCoro/QCoroFuture>

#include <cstdio>

struct LogFileState
{
    std::optional<QString> folder;
    AppLogConfig config;
    LogClock clock = [] { return QDateTime::currentDateTime(); };
};

namespace {

const QString currentFileName = QStringLiteral("daskel.log");
const QString nodeAgentLogName = QStringLiteral("node_agent.log");
constexpr qint64 tailBytes = 256 * 1024;
constexpr int clearAttempts = 5;

QString numberedFile(const QDir &dir, qint64 number)
{
    return dir.filePath(QStringLiteral("daskel.%1.log").arg(number));
}

void makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("无法创建日志文件夹"), folder);
}

// A file that is already gone counts as removed; only a failed deletion throws.
void removeIfExists(const QString &path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw FileSystemError(QStringLiteral("无法删除日志文件"), path);
}

// QFile::rename never overwrites, so the caller has to clear the target name first.
void renameFile(const QString &from, const QString &to)
{
    if (!QFile::rename(from, to))
        throw FileSystemError(QStringLiteral("无法重命名日志文件"), from);
}

// The listing is complete before a caller loops over it, so entries can be deleted on the way.
QFileInfoList plainFiles(const QDir &dir)
{
    return dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
}

bool isLogFile(const QFileInfo &entry)
{
    const QString name = entry.fileName();
    // The size check keeps out a file named just ".log".
    return name.size() > 4 && name.endsWith(QLatin1StringView(".log"));
}

// Deletes by number and by age. With retainedFiles = 5, daskel.5.log goes and daskel.4.log stays,
// which leaves the current file plus four numbered ones.
void prune(const LogFileState &state)
{
    if (!state.folder)
        return;
    const QDir dir(*state.folder);
    if (!dir.exists())
        return;
    static const QRegularExpression numbered(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(daskel\.(\d+)\.log)")));
    const QDateTime cutOff = state.clock().addDays(-qint64(state.config.retentionDays));
    const int retained = state.config.retainedFiles;
    for (const QFileInfo &entry : plainFiles(dir)) {
        const QString name = entry.fileName();
        if (!name.startsWith(QLatin1StringView("daskel")))
            continue;
        const QRegularExpressionMatch match = numbered.match(name);
        bool deleteIt = false;
        if (match.hasMatch()) {
            bool ok = false;
            const qulonglong number = match.capturedView(1).toULongLong(&ok);
            // A number too large to read is certainly past the retained count.
            deleteIt = !ok || retained <= 0 || number >= qulonglong(retained);
        }
        // Age counts for any name starting with "daskel", so the current file can go too when its
        // last write lies before the cut-off.
        if (!deleteIt)
            deleteIt = entry.lastModified() < cutOff;
        if (deleteIt)
            removeIfExists(entry.filePath());
    }
}

// Needs state.folder to be set, which append checks. Files move up from the highest number down,
// so no file is overwritten before it has moved: with retainedFiles = 4, 2 becomes 3, 1 becomes 2,
// then the current file becomes 1. With retainedFiles = 1 the loop is skipped and prune deletes
// the new daskel.1.log at once.
void rotate(const LogFileState &state)
{
    const QDir dir(*state.folder);
    for (int k = state.config.retainedFiles - 2; k >= 1; --k) {
        if (QFileInfo::exists(numberedFile(dir, k))) {
            removeIfExists(numberedFile(dir, k + 1));
            renameFile(numberedFile(dir, k), numberedFile(dir, k + 1));
        }
    }
    const QString current = dir.filePath(currentFileName);
    if (QFileInfo::exists(current)) {
        removeIfExists(numberedFile(dir, 1));
        renameFile(current, numberedFile(dir, 1));
    }
    prune(state);
}

void append(const LogFileState &state, const QStringList &lines)
{
    if (!state.folder || !state.config.fileLoggingEnabled)
        return;
    // The bytes are built first because their count decides on the rotation.
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += SafeLogbackPrinter::stripColours(line).toUtf8();
        bytes += '\n';
    }
    const QString current = QDir(*state.folder).filePath(currentFileName);
    const QFileInfo info(current);
    const qint64 size = info.exists() ? info.size() : 0;
    const qint64 limit = qint64(state.config.maxFileSizeMb) * 1024 * 1024;
    // An event is never split over two files. At a limit of 1 MB (1,048,576 bytes), a file of
    // 1,048,000 bytes still takes 576 more, while 577 rotate it first. An empty or missing file is
    // not rotated, so a single event above the limit is still written whole.
    if (size > 0 && size + bytes.size() > limit)
        rotate(state);
    // The file is open for this one write only, so the writer holds no handle when a later job
    // renames or deletes it.
    QFile file(current);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size())
        throw FileSystemError(QStringLiteral("无法写入日志文件"), current);
}

QString readTail(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("无法读取日志文件"), path);
    // A file of 300 KiB is read from offset 44 KiB; one of up to 256 KiB is read whole.
    const qint64 start = qMax<qint64>(0, file.size() - tailBytes);
    if (start > 0 && !file.seek(start))
        throw FileSystemError(QStringLiteral("无法读取日志文件"), path);
    QString text = QString::fromUtf8(file.read(tailBytes));
    if (start > 0) {
        // The first line of a cut read is likely partial.
        const qsizetype newline = text.indexOf(u'\n');
        // This also drops a character whose UTF-8 bytes the seek split. A tail without a line
        // break is kept as it is.
        if (newline >= 0)
            text.remove(0, newline + 1);
    }
    // Text of nothing but white space ends up empty, and readSnapshot then leaves out its heading
    // as well.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

// Takes the folder as an argument instead of reading the state, so it also works before
// configure(). The count and size cover each ".log" file, the preview only the two named ones.
AppLogSnapshot readSnapshot(const QString &folder)
{
    makeFolder(folder);
    const QDir dir(folder);
    AppLogSnapshot snapshot;
    snapshot.directoryPath = folder;
    for (const QFileInfo &entry : plainFiles(dir)) {
        if (!isLogFile(entry))
            continue;
        ++snapshot.fileCount;
        snapshot.totalBytes += entry.size();
    }
    QStringList parts;
    for (const QString &name : {currentFileName, nodeAgentLogName}) {
        const QString tail = readTail(dir.filePath(name));
        if (!tail.isEmpty())
            parts.append(QStringLiteral("=== ") + name + QStringLiteral(" ===\n") + tail);
    }
    snapshot.previewText = parts.join(QStringLiteral("\n\n"));
    return snapshot;
}

// Five attempts with four pauses hold up the job chain for about 400 ms at most per file. Failure
// is returned, not thrown, so clearFolder goes on to the remaining files.
bool deleteWithRetries(const QString &path)
{
    for (int attempt = 1; attempt <= clearAttempts; ++attempt) {
        if (!QFileInfo::exists(path) || QFile::remove(path))
            return true;
        if (attempt < clearAttempts)
            QThread::msleep(100); // on the writer thread, never the caller's
    }
    return false;
}

void clearFolder(const LogFileState &state)
{
    if (!state.folder)
        return;
    const QDir dir(*state.folder);
    if (!dir.exists())
        return;
    for (const QFileInfo &entry : plainFiles(dir)) {
        // The node agent writes its own log; deleting it under that process loses its lines.
        if (isLogFile(entry) && entry.fileName() != nodeAgentLogName)
            deleteWithRetries(entry.filePath());
    }
}

} // namespace

RotatingFileLogOutput::RotatingFileLogOutput()
    : m_thread(std::make_unique<QThread>())
    , m_worker(std::make_unique<QObject>())
    , m_state(std::make_unique<LogFileState>())
    , m_console(&RotatingFileLogOutput::printToStdout)
{
    m_thread->setObjectName(MCPDebugKeys::logWriter());
    m_worker->setObjectName(MCPDebugKeys::logFileWorker());
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
}

RotatingFileLogOutput::~RotatingFileLogOutput()
{
    // The thread must have ended before the members go, since queued jobs hold plain pointers to
    // this object and its state.
    shutdown();
}

void RotatingFileLogOutput::output(const QStringList &lines)
{
    printToConsole(lines);
    // The flag only spares needless jobs; append checks the configuration again when it runs.
    if (m_filesEnabled.load(std::memory_order_relaxed))
        enqueue([state = m_state.get(), lines] { append(*state, lines); });
}

// Coroutines here await a named future: g++ 12 can destroy a temporary of the
// co_await expression twice (a lambda with captures), corrupting shared data.
// Each then waits for the next pass of the event loop: a worker that finished
// before the await must not resume the caller inside the call that started
// it, since callers show a busy state meanwhile.
QCoro::Task<> RotatingFileLogOutput::configure(AppLogConfig config, QString folder)
{
    // Set before the job is queued, so lines logged right after this call queue up behind it and
    // find the folder in place. The old value is kept for the job to restore.
    const bool wasEnabled = m_filesEnabled.exchange(config.fileLoggingEnabled && !m_stopped);
    const QFuture<void> done = enqueueAwaited<void>([this, config, folder, wasEnabled] {
        try {
            makeFolder(folder);
        } catch (...) {
            // A folder that cannot be made leaves the writer as it was.
            m_filesEnabled = wasEnabled;
            throw;
        }
        m_state->config = config;
        m_state->folder = folder;
        // The new settings are already in force here, so a failed prune is reported but does not
        // fail configure().
        try {
            prune(*m_state);
        } catch (...) {
            reportFailure(std::current_exception());
        }
    });
    co_await done;
    co_await NextEventLoopPass();
}

QCoro::Task<AppLogSnapshot> RotatingFileLogOutput::snapshot(QString folder)
{
    const QFuture<AppLogSnapshot> done = enqueueAwaited<AppLogSnapshot>([folder] { return readSnapshot(folder); });
    AppLogSnapshot snapshot = co_await done;
    co_await NextEventLoopPass();
    co_return snapshot;
}

QCoro::Task<> RotatingFileLogOutput::clear()
{
    const QFuture<void> done = enqueueAwaited<void>([state = m_state.get()] { clearFolder(*state); });
    co_await done;
    co_await NextEventLoopPass();
}

QCoro::Task<> RotatingFileLogOutput::run(std::function<void()> fileWork)
{
    const QFuture<void> done = enqueueAwaited<void>(std::move(fileWork));
    co_await done;
    co_await NextEventLoopPass();
}

void RotatingFileLogOutput::drain()
{
    // A blocking call from the writer thread to itself would deadlock, and after shutdown no event
    // loop is left to answer it.
    if (m_stopped || QThread::currentThread() == m_thread.get())
        return;
    // Posted calls run in order, so once this empty one has run, the earlier jobs are done.
    QMetaObject::invokeMethod(
        m_worker.get(), [] {}, Qt::BlockingQueuedConnection);
}

void RotatingFileLogOutput::shutdown()
{
    // Makes a second call harmless, such as the destructor's after an explicit shutdown().
    if (m_stopped.exchange(true))
        return;
    m_filesEnabled = false;
    // quit() alone could end the event loop with jobs still waiting, so they are run first.
    if (QThread::currentThread() != m_thread.get())
        QMetaObject::invokeMethod(
            m_worker.get(), [] {}, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

void RotatingFileLogOutput::setConsoleSink(LogConsoleSink sink)
{
    // Calling an empty std::function throws, hence the fallback to stdout.
    m_console = sink ? std::move(sink) : LogConsoleSink(&RotatingFileLogOutput::printToStdout);
}

void RotatingFileLogOutput::setClock(LogClock clock)
{
    // Goes through the queue because the state belongs to the jobs; jobs queued earlier still see
    // the old clock.
    enqueue([state = m_state.get(), clock = std::move(clock)] {
        state->clock = clock ? clock : LogClock([] { return QDateTime::currentDateTime(); });
    });
}

void RotatingFileLogOutput::printToConsole(const QStringList &lines) const
{
    m_console(lines);
}

void RotatingFileLogOutput::printToStdout(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    // One write per event keeps lines of concurrent callers apart.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void RotatingFileLogOutput::enqueue(std::function<void()> job)
{
    // Qt does not support exceptions thrown through its event loop, so none may leave a job.
    auto guarded = [this, job = std::move(job)] {
        try {
            job();
        } catch (...) {
            reportFailure(std::current_exception());
        }
    };
    // After shutdown no thread is left to race with, so the job runs in place.
    if (m_stopped)
        guarded();
    else
        QMetaObject::invokeMethod(m_worker.get(), std::move(guarded), Qt::QueuedConnection);
}

template <typename R>
QFuture<R> RotatingFileLogOutput::enqueueAwaited(std::function<R()> job)
{
    // std::function needs a copyable callable and QPromise can only be moved, so the job shares it
    // by pointer.
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    enqueue([this, promise, job = std::move(job)] {
        try {
            if constexpr (std::is_void_v<R>)
                job();
            else
                promise->addResult(job());
        } catch (...) {
            reportFailure(std::current_exception());
            // Caught here and not left to enqueue's guard, so that the awaiting coroutine gets the
            // exception.
            promise->setException(std::current_exception());
        }
        // Reached on success and failure alike; without it the awaiting coroutine would never
        // resume.
        promise->finish();
    });
    return future;
}

void RotatingFileLogOutput::reportFailure(const std::exception_ptr &error) const
{
    // Written straight to the console: through output(), a failing disk would answer each report
    // with another failing append.
    printToConsole({QStringLiteral("file_log_error=") + safeLogErrorType(error)});
}
