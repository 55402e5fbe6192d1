/*
 * Carries a termination signal from its handler into the Qt event loop through a pipe, since a
 * handler may only call async-signal-safe functions and Qt's are not. The constructor makes the
 * pipe, then the notifier, then installs the handlers, so a handler never runs without a
 * descriptor to write to. The exit it asks for makes exec() return in runHostEventLoop, which then
 * ends the bookmark accesses.
 */
#include "host/host_lifecycle.h"

#include "host/security_scoped_bookmark_channel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t s_writeFd = -1;
std::array<struct sigaction, kSignals.size()> s_previous{};

void onSignal(int)
{
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a pending end; nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(s_writeFd, &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals()
{
    Q_ASSERT(s_writeFd == -1);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readFd = fds[0];
    m_writeFd = fds[1];
    s_writeFd = m_writeFd;

    m_notifier = std::make_unique<QSocketNotifier>(m_readFd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [fd = m_readFd] {
        char bytes[64];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        // Not quit(): windows that refuse to close (close prevention) would veto it.
        QCoreApplication::exit(0);
    });

    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &s_previous[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &s_previous[i], nullptr);
    // Cleared only once the old handlers are back, as onSignal writes to it. The notifier then
    // goes before the descriptor it watches is closed.
    s_writeFd = -1;
    m_notifier.reset();
    ::close(m_readFd);
    ::close(m_writeFd);
}

int runHostEventLoop(SecurityScopedBookmarkHandler &bookmarks)
{
    const int exitCode = QCoreApplication::exec();
    bookmarks.stopAccessAll();
    return exitCode;
}
