#pragma once

#include "core/log/app_log_config.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <memory>

class QObject;
class QThread;
template <typename T>
class QFuture;
struct LogFileState;

// Receives the lines of one event (colour codes included). Called from the
// logging thread and, for "file_log_error=" lines, from the writer thread.
using LogConsoleSink = std::function<void(const QStringList &lines)>;
using LogClock = std::function<QDateTime()>;

// Echoes lines to the console at once and appends them, without colour codes,
// to "daskel.log" with size rotation and pruning. Every file operation is one
// job of a single serial chain run by a worker object on an owned thread, so
// jobs never overlap and a log call never waits for the disk.
class RotatingFileLogOutput final
{
public:
    RotatingFileLogOutput();
    ~RotatingFileLogOutput();
    Q_DISABLE_COPY_MOVE(RotatingFileLogOutput)

    void output(const QStringList &lines);

    // Takes the configuration and folder, creates the folder and prunes it.
    QCoro::Task<> configure(AppLogConfig config, QString folder);
    QCoro::Task<AppLogSnapshot> snapshot(QString folder);
    // Deletes the ".log" files of the folder except the node agent's own log.
    QCoro::Task<> clear();
    // Runs other file work of the log folder in the chain; rethrows its failure.
    QCoro::Task<> run(std::function<void()> fileWork);

    // Blocks until every job queued so far has run.
    void drain();
    // Drains and stops the writer; later lines reach the console only.
    void shutdown();

    // Both are meant to be set before logging starts.
    void setConsoleSink(LogConsoleSink sink);
    void setClock(LogClock clock);

    void printToConsole(const QStringList &lines) const;
    static void printToStdout(const QStringList &lines);

private:
    void enqueue(std::function<void()> job);
    template <typename R>
    QFuture<R> enqueueAwaited(std::function<R()> job);
    void reportFailure(const std::exception_ptr &error) const;

    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_worker;
    std::unique_ptr<LogFileState> m_state; // touched only by jobs
    std::atomic<bool> m_filesEnabled{false};
    std::atomic<bool> m_stopped{false};
    LogConsoleSink m_console;
};
