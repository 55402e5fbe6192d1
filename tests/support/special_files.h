#pragma once

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <condition_variable>
#include <memory>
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

// A file in a temporary folder of its own that the system refuses to write,
// for one fault: a read-only disk (EROFS), a full one (ENOSPC) or a folder
// where the file should be (EISDIR). The disks are scratch mounts, so only
// root gets them: ready() tells a test whether to go on or skip.
class UnwritableFile final
{
public:
    enum class Fault { readOnlyDisk, fullDisk, folderInItsPlace };

    explicit UnwritableFile(Fault fault);
    ~UnwritableFile();
    UnwritableFile(const UnwritableFile &) = delete;
    UnwritableFile &operator=(const UnwritableFile &) = delete;

    // The rows of a test that takes each fault: an int column "fault".
    static void addFaultRows();

    bool ready() const { return m_ready; }
    const QString &path() const { return m_path; }
    // The system's error a write of the file meets.
    int osError() const { return m_osError; }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<ScratchMount> m_mount;
    QString m_path;
    int m_osError = 0;
    bool m_ready = false;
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
