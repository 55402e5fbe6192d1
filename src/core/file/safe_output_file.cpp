/*
 * Carries a result from the caller's bytes to a finished file. writeBytes and writeString go
 * through writeStream, which gets an open descriptor from createPartial, fills it and calls
 * publish to link or rename the file into place. OutputFolder keeps the target folder open, and
 * the partial file is made and named relative to that descriptor, while a fresh stat of the path
 * shows whether the folder has moved. reserve takes a shorter route through createExclusive and
 * holds no folder. Failures travel as errno values, which must be saved before another call can
 * overwrite them.
 */
#include "core/file/safe_output_file.h"

#include "base/errors.h"
#include "core/file/file_write_error.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

FileNameParts FileNameParts::of(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" splits into "a.tar" and ".gz". No dot gives -1 and ".profile" gives 0; both keep
    // the whole name as the stem.
    if (dot <= 0)
        return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot)};
}

namespace {

bool somethingExists(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, yet such a link still occupies the
    // name and makes an exclusive create fail.
    return info.exists() || info.isSymLink();
}

// Creates folder and the folders above it; answers 0 or the error number of
// the step that failed, so the failure can say why.
int makeFolders(const QByteArray &folder)
{
    struct stat status
    {
    };
    // stat follows links, so a link to a folder is accepted; a plain file in the way is reported
    // as ENOTDIR.
    if (::stat(folder.constData(), &status) == 0)
        return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    const qsizetype slash = folder.lastIndexOf('/');
    // For "/a/b" this recurses into "/a", where the slash is at 0 and the recursion ends.
    if (slash > 0) {
        if (const int error = makeFolders(folder.first(slash)))
            return error;
    }
    // EEXIST is no failure: another process may have made the folder since the stat above.
    if (::mkdir(folder.constData(), 0777) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

QString absoluteFolder(const QString &folder)
{
    // Gives different spellings of a folder one form, which createPartial relies on when it
    // compares strings. Symbolic links are not resolved.
    return QDir::cleanPath(QDir(folder).absolutePath());
}

void ensureFolder(const QString &folder, const QString &requested)
{
    // requested serves only the error, which should name the file the user asked for and not its
    // folder.
    if (const int error = makeFolders(QFile::encodeName(absoluteFolder(folder))))
        throw FileWriteError(requested, error);
}

[[noreturn]] void throwWriteError(const QString &path, int error)
{
    throw FileWriteError(path, error);
}

QString trimmedRequest(const QString &path)
{
    const QString requested = path.trimmed();
    if (requested.isEmpty())
        throw ArgumentError(QStringLiteral("输出文件不能为空"));
    return requested;
}

// Name i of the series of requested's file name: name, name_1 … name_9999.
QString seriesName(const QString &requested, int i)
{
    FileNameParts parts = FileNameParts::of(QFileInfo(requested).fileName());
    // The stem is empty only when the file name is, as for a path ending in a slash.
    if (parts.stem.isEmpty())
        parts.stem = QStringLiteral("output");
    // "report.txt" gives "report.txt" for 0 and "report_2.txt" for 2.
    return i == 0 ? parts.stem + parts.extension
                  : QStringLiteral("%1_%2%3").arg(parts.stem).arg(i).arg(parts.extension);
}

constexpr int kLastInSeries = 9999;

[[noreturn]] void throwSeriesFull()
{
    throw StateError(QStringLiteral("无法生成不覆盖已有文件的输出路径"));
}

// Creates the first free name of the series exclusively, empty.
QString createExclusive(const QString &path)
{
    const QString requested = trimmedRequest(path);
    const QString folder = QFileInfo(requested).path();
    ensureFolder(folder, requested);
    const QDir dir(folder);
    for (int i = 0; i <= kLastInSeries; ++i) {
        const QString candidate = dir.filePath(seriesName(requested, i));
        // O_EXCL makes the test for a free name and its creation one step, so two writers cannot
        // both get the same name.
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Saved first, since the lookup below makes system calls of its own.
        const int error = errno;
        if (!somethingExists(candidate)) // else taken, also by a writer that raced us to it
            throwWriteError(candidate, error);
    }
    throwSeriesFull();
}

// All of size bytes, however many calls it takes.
void writeFully(int fd, const char *data, qsizetype size, const QString &path)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            // A signal came before any byte was written, so the same range is tried again.
            if (errno == EINTR)
                continue;
            throwWriteError(path, errno);
        }
        // write may take fewer bytes than asked; the next round goes on with the rest.
        data += written;
        size -= written;
    }
}

// One route for every result: the bytes go into a file without a name (or a
// hidden part file), which takes its name only once it is whole, so a kill
// or a full disk never leaves a short file under the name the user chose.
QString writeAll(const std::shared_ptr<const OutputFolder> &folder, const QString &path, const QByteArray &bytes)
{
    return SafeOutputFile::writeStream(
        folder, path, [&bytes](const SafeOutputFile::Sink &sink) { sink(bytes.constData(), bytes.size()); });
}

// Linking a descriptor's file by its /proc name needs no privilege; without
// /proc an unnamed file could not be given a name, so parts are named then.
bool canLinkDescriptors()
{
    // Tested on the first call and then kept for the life of the process.
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

} // namespace

std::shared_ptr<const OutputFolder> OutputFolder::make(const QString &folder, const QString &file)
{
    const QString path = absoluteFolder(folder);
    const QString named = file.isEmpty() ? path : file;
    const QByteArray encoded = QFile::encodeName(path);
    if (const int error = makeFolders(encoded))
        throwWriteError(named, error);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throwWriteError(named, errno);
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0) {
        // close may change errno, so the cause is taken before it.
        const int error = errno;
        ::close(fd);
        throwWriteError(named, error);
    }
    // The object now owns fd and closes it in its destructor. Device and inode are recorded from
    // the open descriptor, not from the path, so they describe the very folder that is held.
    return std::shared_ptr<const OutputFolder>(
        new OutputFolder(path, fd, quint64(status.st_dev), quint64(status.st_ino)));
}

OutputFolder::OutputFolder(QString path, int fd, quint64 device, quint64 inode)
    : m_path(std::move(path))
    , m_fd(fd)
    , m_device(device)
    , m_inode(inode)
{
}

OutputFolder::~OutputFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool OutputFolder::isThere() const
{
    struct stat status
    {
    };
    // An inode number is unique only within its file system, hence the device too. While m_fd is
    // open the inode cannot be reused, so a folder deleted and made again under the same path does
    // not match.
    return ::stat(QFile::encodeName(m_path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
           && quint64(status.st_dev) == m_device && quint64(status.st_ino) == m_inode;
}

void OutputFolder::checkThere(const QString &file) const
{
    // causeOf turns ENOENT into folderMissing.
    if (!isThere())
        throwWriteError(file, ENOENT);
}

OutputFolderMaker::~OutputFolderMaker() = default;

std::shared_ptr<const OutputFolder> OutputFolderMaker::make(const QString &folder, const QString &file) const
{
    return OutputFolder::make(folder, file);
}

const OutputFolderMaker &systemOutputFolders()
{
    static const OutputFolderMaker folders;
    return folders;
}

// Takes over fd. An empty partName marks a file without a name, and publish and discard choose
// their steps by it.
SafeOutputFile::Partial::Partial(std::shared_ptr<const OutputFolder> folder, QString requested, QByteArray partName,
                                 int fd)
    : m_folder(std::move(folder))
    , m_requested(std::move(requested))
    , m_partName(std::move(partName))
    , m_fd(fd)
{
}

SafeOutputFile::Partial::~Partial()
{
    // A nameless file needs no unlink: it vanishes when its last descriptor is closed below.
    discard();
    if (m_fd >= 0)
        ::close(m_fd);
}

void SafeOutputFile::Partial::discard()
{
    if (m_done)
        return;
    // Makes a second discard harmless and a later publish fail.
    m_done = true;
    if (!m_partName.isEmpty())
        ::unlinkat(m_folder->fd(), m_partName.constData(), 0);
}

QString SafeOutputFile::Partial::publish()
{
    // EBADF is not among the numbers causeOf lists, so this is reported as other.
    if (m_done)
        throwWriteError(m_requested, EBADF);
    const int dir = m_folder->fd();
    // Whatever fails below, nothing of this file stays.
    struct Failing
    {
        Partial &partial;
        bool armed = true;
        // Runs on every exit by exception, a full series included, until the success path disarms
        // it.
        ~Failing()
        {
            if (armed)
                partial.discard();
        }
    } failing{*this};
    const bool named = !m_partName.isEmpty();
    if (named) {
        // A part file is closed before it gets its final name, because close can still report a
        // failed write. The -1 keeps the destructor from closing the number again. A nameless file
        // must stay open, as the link below goes through its descriptor.
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0 && errno != EINTR)
            throwWriteError(m_requested, errno);
    }
    m_folder->checkThere(m_requested);
    // Used only for a nameless file; for a named part m_fd is already -1 here.
    const QByteArray byDescriptor = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(m_fd);
    // Spells the returned path as the caller did, while the system calls below work relative to
    // dir.
    const QDir shown(QFileInfo(m_requested).path());
    for (int i = 0; i <= kLastInSeries; ++i) {
        const QString name = seriesName(m_requested, i);
        // With "a.png" and "a_1.png" taken, two rounds end in EEXIST and the third links
        // "a_2.png".
        const QByteArray target = QFile::encodeName(name);
        // A hard link appears whole and fails on a taken name.
        const int linked =
            named ? ::linkat(dir, m_partName.constData(), dir, target.constData(), 0)
                  : ::linkat(AT_FDCWD, byDescriptor.constData(), dir, target.constData(), AT_SYMLINK_FOLLOW);
        int error = linked == 0 ? 0 : errno;
        if (error == EEXIST)
            continue;
        // Only a named part can take this way, since rename needs a source name.
        if (error != 0 && named
            && (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS)) {
            // No hard links here: an exclusively made placeholder is
            // replaced by the rename instead.
            const int placeholder = ::openat(dir, target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (placeholder < 0) {
                if (errno == EEXIST)
                    continue;
                throwWriteError(shown.filePath(name), errno);
            }
            ::close(placeholder);
            if (::renameat(dir, m_partName.constData(), dir, target.constData()) != 0) {
                // Saved before the unlink that takes the empty placeholder away again.
                error = errno;
                ::unlinkat(dir, target.constData(), 0);
                throwWriteError(shown.filePath(name), error);
            }
            // The part's old name is gone after the rename, so discard must not try to remove it.
            m_partName.clear();
            error = 0;
        }
        if (error != 0)
            throwWriteError(shown.filePath(name), error);
        if (!named) {
            // The link is made by now, so a failed close has to take the published name back.
            const int fd = std::exchange(m_fd, -1);
            if (::close(fd) != 0 && errno != EINTR) {
                error = errno;
                ::unlinkat(dir, target.constData(), 0);
                throwWriteError(m_requested, error);
            }
        }
        // Moved away or replaced while it was linked: the result would sit
        // where nobody looks for it.
        if (!m_folder->isThere()) {
            ::unlinkat(dir, target.constData(), 0);
            // The unlink above goes through dir, which still reaches the folder wherever it was
            // moved.
            throwWriteError(m_requested, ENOENT);
        }
        failing.armed = false;
        discard(); // the hidden part file, now that the result has its name
        return shown.filePath(name);
    }
    throwSeriesFull();
}

std::shared_ptr<const OutputFolder> SafeOutputFile::folderFor(const QString &path)
{
    const QString requested = trimmedRequest(path);
    return OutputFolder::make(QFileInfo(requested).path(), requested);
}

std::unique_ptr<SafeOutputFile::Partial> SafeOutputFile::createPartial(const QString &path)
{
    return createPartial(folderFor(path), path);
}

std::unique_ptr<SafeOutputFile::Partial> SafeOutputFile::createPartial(
    const std::shared_ptr<const OutputFolder> &folder, const QString &path)
{
    // Recurses once at most, as folderFor returns a folder or throws.
    if (!folder)
        return createPartial(folderFor(path), path);
    const QString requested = trimmedRequest(path);
    // Later steps use only the file name, relative to the folder's descriptor. A path elsewhere
    // would be written here but reported there.
    if (absoluteFolder(QFileInfo(requested).path()) != folder->path())
        throw ArgumentError(QStringLiteral("输出文件不在输出文件夹中"));
    folder->checkThere(requested);
    // Mode 0666 under the umask, as the published result would have anyway.
    if (canLinkDescriptors()) {
        // Opened through the held descriptor, so the file lands in the folder that was made even
        // if its path changes meanwhile.
        const int fd = ::openat(folder->fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0)
            return std::unique_ptr<Partial>(new Partial(folder, requested, {}, fd));
        const int error = errno;
        // These errors lead on to a hidden part file; others, such as a full disk, are raised at
        // once.
        if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL)
            throwWriteError(requested, error);
    }
    const QString fileName = QFileInfo(requested).fileName();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For "photo.png" and the random number 48879 this is ".photo.png.0000beef.part".
        const QByteArray part =
            QFile::encodeName(QStringLiteral(".%1.%2.part")
                                  .arg(fileName)
                                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const int fd = ::openat(folder->fd(), part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return std::unique_ptr<Partial>(new Partial(folder, requested, part, fd));
        const int error = errno;
        // Only a name clash is worth another random number.
        if (error != EEXIST)
            throwWriteError(requested, error);
    }
    throwSeriesFull();
}

QString SafeOutputFile::reserve(const QString &path)
{
    return createExclusive(path);
}

QString SafeOutputFile::writeBytes(const QString &path, const QByteArray &bytes)
{
    return writeAll(folderFor(path), path, bytes);
}

QString SafeOutputFile::writeBytes(const std::shared_ptr<const OutputFolder> &folder, const QString &path,
                                   const QByteArray &bytes)
{
    return writeAll(folder, path, bytes);
}

QString SafeOutputFile::writeString(const QString &path, const QString &text)
{
    // toUtf8 adds no byte-order mark.
    return writeAll(folderFor(path), path, text.toUtf8());
}

QString SafeOutputFile::writeStream(const QString &path, const std::function<void(const Sink &)> &produce)
{
    return writeStream(folderFor(path), path, produce);
}

QString SafeOutputFile::writeStream(const std::shared_ptr<const OutputFolder> &folder, const QString &path,
                                    const std::function<void(const Sink &)> &produce)
{
    // If produce or a write throws, destroying this object removes the unfinished file.
    const std::unique_ptr<Partial> partial = createPartial(folder, path);
    const QString requested = path.trimmed();
    const int fd = partial->fd();
    // Small pieces (an encoder's rows) are gathered, so a picture costs a
    // few system calls, not one per row.
    constexpr qsizetype gatherBytes = 256 * 1024;
    QByteArray gathered;
    produce([fd, &requested, &gathered](const char *data, qsizetype size) {
        // With 200 KiB gathered, a piece of 100 KiB reaches the limit: the gathered bytes are
        // written first, to keep file order, and then the piece itself without a copy.
        if (gathered.size() + size < gatherBytes) {
            gathered.append(data, size);
            return;
        }
        writeFully(fd, gathered.constData(), gathered.size(), requested);
        gathered.clear();
        writeFully(fd, data, size, requested);
    });
    // Writes what stayed below the limit; publishing before this would lose the tail.
    writeFully(fd, gathered.constData(), gathered.size(), requested);
    return partial->publish();
}
