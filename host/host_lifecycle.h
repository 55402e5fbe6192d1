#pragma once

#include <QtCore/QtGlobal>

#include <memory>

class QSocketNotifier;
class SecurityScopedBookmarkHandler;

// Turns SIGTERM, SIGINT and SIGHUP into a normal end of the event loop
// (QCoreApplication::exit with 0), so that what follows exec() and the application's
// quit hooks still run. The handler only writes a byte to a pipe; the loop
// reads it. One at a time; the previous handlers come back when it goes.
class TerminationSignals final
{
public:
    TerminationSignals();
    ~TerminationSignals();
    Q_DISABLE_COPY_MOVE(TerminationSignals)

    // False when the pipe could not be made; signals then act as before.
    bool isInstalled() const { return m_notifier != nullptr; }

private:
    int m_readFd = -1;
    int m_writeFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// The host's loop: runs the event loop, then ends every access still running
// (the end the platform asked for, a signal included). Answers exec()'s code.
int runHostEventLoop(SecurityScopedBookmarkHandler &bookmarks);
