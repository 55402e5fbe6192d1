/*
 * Opens a path once and judges the result through the descriptor, so the checks and the later
 * reads concern the same file. The fresh descriptor goes straight into an OpenedFile, which closes
 * it on the early returns. A regular file's descriptor moves on into the result with its size.
 */
#include "base/regular_file.h"

#include <QtCore/QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

OpenedFile::OpenedFile(int descriptor, qint64 size)
    : m_descriptor(descriptor)
    , m_size(size)
{
}

OpenedFile::~OpenedFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

OpenedFile::OpenedFile(OpenedFile &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_size(other.m_size)
{
}

OpenedFile &OpenedFile::operator=(OpenedFile &&other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        // The source is left at -1, so its destructor closes nothing.
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_size = other.m_size;
    }
    return *this;
}

int OpenedFile::release()
{
    return std::exchange(m_descriptor, -1);
}

RegularFileOpening openRegularFile(const QString &path)
{
    RegularFileOpening opening;
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        opening.error = errno;
        return opening;
    }
    OpenedFile file(descriptor, 0);
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0) {
        // The errno is copied before the return, because closing the descriptor on the way out may
        // change it.
        opening.error = errno;
        return opening;
    }
    if (S_ISDIR(status.st_mode)) {
        opening.status = RegularFileOpening::Status::folder;
        return opening;
    }
    if (!S_ISREG(status.st_mode)) {
        opening.status = RegularFileOpening::Status::notRegular;
        return opening;
    }
    // Reads of a regular file never wait anyway; readers that hand the
    // descriptor on (Qt, stdio) expect a blocking one.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    opening.status = RegularFileOpening::Status::opened;
    // release() empties the local guard first; otherwise its destructor would close the descriptor
    // the result now owns.
    opening.file = OpenedFile(file.release(), qint64(status.st_size));
    return opening;
}
