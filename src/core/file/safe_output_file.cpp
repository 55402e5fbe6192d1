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

FileNameParts FileNameParts::of(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot)};
}

namespace {

bool somethingExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Creates folder and the folders above it; answers 0 or the error number of
// the step that failed, so the failure can say why.
int makeFolders(const QByteArray &folder)
{
    struct stat status
    {
    };
    if (::stat(folder.constData(), &status) == 0)
        return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash > 0) {
        if (const int error = makeFolders(folder.first(slash)))
            return error;
    }
    if (::mkdir(folder.constData(), 0777) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

void ensureFolder(const QString &folder, const QString &requested)
{
    if (const int error = makeFolders(QFile::encodeName(QDir::cleanPath(QDir(folder).absolutePath()))))
        throw FileWriteError(requested, error);
}

[[noreturn]] void throwWriteError(const QString &path, int error)
{
    throw FileWriteError(path, error);
}

// The first free name of the series name, name_1 … name_9999 that claim
// takes: claim returns false when the name is taken and throws on any other
// failure. The folder is created first.
QString claimFirstFree(const QString &requested, const std::function<bool(const QString &)> &claim)
{
    const QString path = requested.trimmed();
    if (path.isEmpty())
        throw ArgumentError(QStringLiteral("输出文件不能为空"));

    const QFileInfo info(path);
    const QString folder = info.path();
    ensureFolder(folder, path);

    FileNameParts parts = FileNameParts::of(info.fileName());
    if (parts.stem.isEmpty())
        parts.stem = QStringLiteral("output");

    const QDir dir(folder);
    for (int i = 0; i <= 9999; ++i) {
        const QString name = i == 0 ? parts.stem + parts.extension
                                    : QStringLiteral("%1_%2%3").arg(parts.stem).arg(i).arg(parts.extension);
        const QString candidate = dir.filePath(name);
        if (claim(candidate))
            return candidate;
    }
    throw StateError(QStringLiteral("无法生成不覆盖已有文件的输出路径"));
}

// Creates the first free name of the series exclusively, empty.
QString createExclusive(const QString &requested)
{
    return claimFirstFree(requested, [](const QString &candidate) {
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        const int error = errno;
        if (somethingExists(candidate))
            return false; // taken, also by a writer that raced us to it
        throwWriteError(candidate, error);
    });
}

// Gives partial the candidate name unless it is taken. A hard link appears
// whole and fails on a taken name; where the file system has no hard links,
// an exclusively created placeholder is replaced by the rename.
bool publishAs(const QByteArray &partial, const QString &candidate)
{
    const QByteArray target = QFile::encodeName(candidate);
    if (::link(partial.constData(), target.constData()) == 0) {
        ::unlink(partial.constData());
        return true;
    }
    const int error = errno;
    if (error == EEXIST)
        return false;
    if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP && error != EMLINK && error != ENOSYS)
        throwWriteError(candidate, error);
    const int placeholder = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (placeholder < 0) {
        const int placeholderError = errno;
        if (somethingExists(candidate))
            return false;
        throwWriteError(candidate, placeholderError);
    }
    ::close(placeholder);
    if (::rename(partial.constData(), target.constData()) != 0) {
        const int renameError = errno;
        QFile::remove(candidate);
        throwWriteError(candidate, renameError);
    }
    return true;
}

// All of size bytes, however many calls it takes.
void writeFully(int fd, const char *data, qsizetype size, const QString &path)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwWriteError(path, errno);
        }
        data += written;
        size -= written;
    }
}

// One route for every result: the bytes go into a hidden part file, which
// takes its name only once it is whole, so a kill or a full disk never leaves
// a short file under the name the user chose.
QString writeAll(const QString &path, const QByteArray &bytes)
{
    return SafeOutputFile::writeStream(
        path, [&bytes](const SafeOutputFile::Sink &sink) { sink(bytes.constData(), bytes.size()); });
}

} // namespace

QString SafeOutputFile::reserve(const QString &path)
{
    return createExclusive(path);
}

QString SafeOutputFile::writeBytes(const QString &path, const QByteArray &bytes)
{
    return writeAll(path, bytes);
}

QString SafeOutputFile::writeStream(const QString &path, const std::function<void(const Sink &)> &produce)
{
    const QString partial = createPartial(path);
    int fd = -1;
    try {
        fd = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            throwWriteError(path, errno);
        // Small pieces (an encoder's rows) are gathered, so a picture costs
        // a few system calls, not one per row.
        constexpr qsizetype gatherBytes = 256 * 1024;
        QByteArray gathered;
        produce([fd, &path, &gathered](const char *data, qsizetype size) {
            if (gathered.size() + size < gatherBytes) {
                gathered.append(data, size);
                return;
            }
            writeFully(fd, gathered.constData(), gathered.size(), path);
            gathered.clear();
            writeFully(fd, data, size, path);
        });
        writeFully(fd, gathered.constData(), gathered.size(), path);
        const int closing = ::close(fd);
        fd = -1;
        if (closing != 0 && errno != EINTR)
            throwWriteError(path, errno);
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        QFile::remove(partial);
        throw;
    }
    return publish(partial, path);
}

QString SafeOutputFile::createPartial(const QString &path)
{
    const QString requested = path.trimmed();
    if (requested.isEmpty())
        throw ArgumentError(QStringLiteral("输出文件不能为空"));
    const QFileInfo info(requested);
    ensureFolder(info.path(), requested);
    // Mode 0666 under the umask, as the published result would have anyway.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString partial =
            QDir(info.path())
                .filePath(QStringLiteral(".%1.%2.part")
                              .arg(info.fileName())
                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const int fd = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return partial;
        }
        const int error = errno;
        if (error != EEXIST)
            throwWriteError(requested, error);
    }
    throw StateError(QStringLiteral("无法生成不覆盖已有文件的输出路径"));
}

QString SafeOutputFile::publish(const QString &partial, const QString &path)
{
    const QByteArray from = QFile::encodeName(partial);
    try {
        return claimFirstFree(path, [&from](const QString &candidate) { return publishAs(from, candidate); });
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
}

QString SafeOutputFile::writeString(const QString &path, const QString &text)
{
    return writeAll(path, text.toUtf8());
}
