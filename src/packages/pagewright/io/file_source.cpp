#include "packages/pagewright/io/file_source.h"

#include "base/errors.h"
#include "core/async/background.h"

#include <QtCore/QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

FileSource::FileSource(const QString &path)
    : m_file(std::make_shared<Descriptor>())
{
    m_file->path = path;
    m_file->fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info
    {
    };
    if (m_file->fd < 0 || ::fstat(m_file->fd, &info) != 0)
        throw FileSystemError(QStringLiteral("Cannot open file"), path, errno);
    m_length = qint64(info.st_size);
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
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw FileSystemError(QStringLiteral("Cannot read file"), path, errno);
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
    const qint64 wanted = std::clamp<qint64>(count, 0, m_length - start);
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
