#pragma once

#include <QtCore/QString>

#include <condition_variable>
#include <mutex>
#include <thread>

// Files that are not regular files, as a user's folder can hold them: a
// named pipe, and a link to a device that reads without end.
namespace SpecialFiles {
bool makePipe(const QString &path);
bool linkToEndlessDevice(const QString &path);
} // namespace SpecialFiles

// A small file system of its own (tmpfs, "size=16k", MS_RDONLY for a
// read-only one) mounted on path while it lives; only root can mount, so
// mounted() tells a test whether to go on or skip.
class ScratchMount final
{
public:
    ScratchMount(const QString &path, const char *options, unsigned long flags = 0);
    ~ScratchMount();
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool mounted() const { return m_mounted; }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    bool m_mounted = false;
};

// Bounds a read that may wait on a pipe or read a device without end. After
// the bound it opens the pipe for writing and closes it, so a reader waiting
// in open() or read() sees the pipe's end; a read still going after a second
// bound ends the program with a message instead of hanging the suite.
class ReadBound final
{
public:
    explicit ReadBound(const QString &pipePath, int boundMs = 5000);
    ~ReadBound();
    ReadBound(const ReadBound &) = delete;
    ReadBound &operator=(const ReadBound &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_watch;
};
