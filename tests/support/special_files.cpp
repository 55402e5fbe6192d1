/*
 * Builds file-system conditions on which ordinary reads and writes fail or never end, so that
 * tests can meet them for real. Failures to set one up are kept as a bool instead of being thrown,
 * so a caller checks that before using the path. Mounts are undone by destructors, and the read
 * watchdog runs on its own thread, which its destructor stops and joins.
 */
#include "support/special_files.h"

#include <QtCore/QFile>

#include <QtCore/QDir>
#include <QtTest/QTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace SpecialFiles {

bool makePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool linkToEndlessDevice(const QString &path)
{
    return ::symlink("/dev/zero", QFile::encodeName(path).constData()) == 0;
}

} // namespace SpecialFiles

ScratchMount::ScratchMount(const QString &path, const char *options, unsigned long flags)
    : m_path(path)
{
    QDir().mkpath(path);
    // The root check comes first, so other users never reach mount(). Either failure leaves
    // m_mounted false, and the destructor then unmounts nothing.
    m_mounted = ::geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", flags, options) == 0;
}

ScratchMount::~ScratchMount()
{
    if (m_mounted)
        ::umount(QFile::encodeName(m_path).constData());
}

UnwritableFile::UnwritableFile(Fault fault)
{
    // m_folder is declared before m_mount, so the mount is destroyed first and the folder is no
    // longer a mount point when it is removed.
    const QString folder = m_folder.path();
    switch (fault) {
    case Fault::readOnlyDisk:
        m_mount = std::make_unique<ScratchMount>(folder + QStringLiteral("/read-only"), "size=64k", MS_RDONLY);
        m_osError = EROFS;
        m_ready = m_mount->mounted();
        break;
    case Fault::fullDisk: {
        m_mount = std::make_unique<ScratchMount>(folder + QStringLiteral("/full"), "size=16k");
        m_osError = ENOSPC;
        QFile filler(m_mount->path() + QStringLiteral("/filler"));
        if (m_mount->mounted() && filler.open(QIODevice::WriteOnly)) {
            const QByteArray block(4096, 'x');
            // flush() pushes each block out of QFile's buffer, so the full disk shows up here: at
            // most four blocks of 4096 bytes fit in 16k.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            m_ready = true;
        }
        break;
    }
    case Fault::folderInItsPlace:
        m_osError = EISDIR;
        m_ready = QDir().mkpath(folder + QStringLiteral("/taken/settings.conf"));
        m_path = folder + QStringLiteral("/taken/settings.conf");
        // Returns early because this fault has no mount, and the line after the switch
        // dereferences m_mount.
        return;
    }
    m_path = m_mount->path() + QStringLiteral("/settings.conf");
}

UnwritableFile::~UnwritableFile() = default;

void UnwritableFile::addFaultRows()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("read-only disk") << int(Fault::readOnlyDisk);
    QTest::newRow("full disk") << int(Fault::fullDisk);
    QTest::newRow("folder in its place") << int(Fault::folderInItsPlace);
}

ReadBound::ReadBound(const QString &pipePath, int boundMs)
{
    m_watch = std::thread([this, pipe = QFile::encodeName(pipePath), boundMs] {
        std::unique_lock lock(m_mutex);
        const std::chrono::milliseconds bound(boundMs);
        // The predicate is checked before waiting, so a read that has already finished ends the
        // thread at once.
        if (m_done.wait_for(lock, bound, [this] { return m_finished; }))
            return;
        // A writer that comes and goes: the waiting reader gets the pipe's end.
        const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // With O_NONBLOCK, opening a pipe that has no reader fails instead of blocking this
        // thread.
        if (fd >= 0)
            ::close(fd);
        if (m_done.wait_for(lock, bound, [this] { return m_finished; }))
            return;
        // Two waits have passed by now: 10000 ms for the default bound of 5000.
        std::fprintf(stderr, "FAIL: a read of a pipe or device did not end within %d ms\n", 2 * boundMs);
        std::fflush(stderr);
        std::_Exit(1);
    });
}

ReadBound::~ReadBound()
{
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the thread's
        // check and its wait.
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
    m_watch.join();
}
