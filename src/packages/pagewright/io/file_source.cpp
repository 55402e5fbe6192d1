/*
 * Reads byte ranges of a regular file through one descriptor, either on a background thread or
 * directly on the caller's. Both ways clamp the range to the length taken at opening and then
 * share one read loop. The descriptor sits behind a shared pointer, so it closes when the last
 * source or running read lets go.
 */
#include "packages/pagewright/io/file_source.h"

#include "base/errors.h"
#include "core/async/background.h"

#include <QtCore/QFile>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

// A plain descriptor: pread leaves no position behind, so reads from
// several threads never interfere.
struct FileSource::Descriptor
{
    QString path;
    int fd = -1;

    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

OpenedFile openOrThrow(const QString &path)
{
    RegularFileOpening opening = openRegularFile(path);
    switch (opening.status) {
    case RegularFileOpening::Status::opened:
        return std::move(opening.file);
    case RegularFileOpening::Status::folder:
    case RegularFileOpening::Status::notRegular:
        throw FileSystemError(QStringLiteral("Not a regular file"), path);
    case RegularFileOpening::Status::failed:
        break;
    }
    // Only a failed open gets here, and it carries the system's error code.
    throw FileSystemError(QStringLiteral("Cannot open file"), path, opening.error);
}

} // namespace

FileSource::FileSource(const QString &path)
    : FileSource(openOrThrow(path), path)
{
}

FileSource::FileSource(OpenedFile file, const QString &path)
    : m_file(std::make_shared<Descriptor>())
{
    m_file->path = path;
    m_length = file.size();
    // release() passes the descriptor to m_file, whose destructor closes it.
    m_file->fd = file.release();
}

qint64 FileSource::length() const
{
    return m_length;
}

namespace {

// Up to count bytes at start into into; fewer only at the end of the file.
qint64 preadFully(int fd, const QString &path, qint64 start, qint64 count, char *into)
{
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, into + done, size_t(count - done), off_t(start + done));
        // A signal interrupted the call before any byte was read, so the same range is tried
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw FileSystemError(QStringLiteral("Cannot read file"), path, errno);
        // The file ended early, as when it was shortened after opening; the caller gets the bytes
        // read so far.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

QCoro::Task<QByteArray> FileSource::readAt(qint64 offset, qint64 count)
{
    const qint64 start = std::clamp<qint64>(offset, 0, m_length);
    // With a length of 100, offset 90 and count 50 give start 90 and wanted 10; a negative count
    // gives 0.
    const qint64 wanted = std::clamp<qint64>(count, 0, m_length - start);
    // Captures the descriptor rather than this, so the read outlives the source.
    auto reading = runInBackground([file = m_file, start, wanted] {
        QByteArray bytes(qsizetype(wanted), Qt::Uninitialized);
        bytes.truncate(qsizetype(preadFully(file->fd, file->path, start, wanted, bytes.data())));
        return bytes;
    });
    co_return co_await reading;
}

qint64 FileSource::readIntoNow(qint64 offset, qint64 count, char *into)
{
    const qint64 start = std::clamp<qint64>(offset, 0, m_length);
    const qint64 wanted = std::clamp<qint64>(count, 0, m_length - start);
    return preadFully(m_file->fd, m_file->path, start, wanted, into);
}
