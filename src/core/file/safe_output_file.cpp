#include "core/file/safe_output_file.h"

#include "base/errors.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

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
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("无法创建输出目录"), folder);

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

// Opens the first free name of the series exclusively; the caller owns the file.
std::unique_ptr<QFile> createExclusive(const QString &requested)
{
    std::unique_ptr<QFile> created;
    claimFirstFree(requested, [&created](const QString &candidate) {
        auto file = std::make_unique<QFile>(candidate);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            created = std::move(file);
            return true;
        }
        if (somethingExists(candidate))
            return false; // taken, also by a writer that raced us to it
        throw FileSystemError(file->errorString(), candidate);
    });
    return created;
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
        throw FileSystemError(QString::fromLocal8Bit(std::strerror(error)), candidate, error);
    QFile placeholder(candidate);
    if (!placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (somethingExists(candidate))
            return false;
        throw FileSystemError(placeholder.errorString(), candidate);
    }
    placeholder.close();
    if (::rename(partial.constData(), target.constData()) != 0) {
        const int renameError = errno;
        QFile::remove(candidate);
        throw FileSystemError(QString::fromLocal8Bit(std::strerror(renameError)), candidate, renameError);
    }
    return true;
}

QString writeAll(const QString &path, const QByteArray &bytes)
{
    std::unique_ptr<QFile> file = createExclusive(path);
    const QString written = file->fileName();
    const bool ok = file->write(bytes) == bytes.size() && file->flush();
    const QString error = file->errorString();
    file->close();
    if (!ok || file->error() != QFileDevice::NoError) {
        QFile::remove(written);
        throw FileSystemError(error, written);
    }
    return written;
}

} // namespace

QString SafeOutputFile::reserve(const QString &path)
{
    return createExclusive(path)->fileName();
}

QString SafeOutputFile::writeBytes(const QString &path, const QByteArray &bytes)
{
    return writeAll(path, bytes);
}

QString SafeOutputFile::writeStream(const QString &path, const std::function<void(const Sink &)> &produce)
{
    const QString partial = createPartial(path);
    QFile file(partial);
    try {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw FileSystemError(file.errorString(), path);
        produce([&file, &path](const char *data, qsizetype size) {
            if (size > 0 && file.write(data, size) != size)
                throw FileSystemError(file.errorString(), path);
        });
        if (!file.flush())
            throw FileSystemError(file.errorString(), path);
        file.close();
        if (file.error() != QFileDevice::NoError)
            throw FileSystemError(file.errorString(), path);
    } catch (...) {
        file.close();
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
    if (!QDir().mkpath(info.path()))
        throw FileSystemError(QStringLiteral("无法创建输出目录"), info.path());
    // Mode 0666 under the umask, as the published result would have anyway.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString partial = QDir(info.path()).filePath(
            QStringLiteral(".%1.%2.part").arg(info.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                    QLatin1Char('0')));
        const int fd = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return partial;
        }
        const int error = errno;
        if (error != EEXIST)
            throw FileSystemError(QString::fromLocal8Bit(std::strerror(error)), requested, error);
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
