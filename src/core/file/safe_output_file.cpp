#include "core/file/safe_output_file.h"

#include "base/errors.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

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

// Opens the first free name of the series exclusively; the caller owns the file.
std::unique_ptr<QFile> createExclusive(const QString &requested)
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
        auto file = std::make_unique<QFile>(dir.filePath(name));
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file;
        if (somethingExists(file->fileName()))
            continue; // taken, also by a writer that raced us to it
        throw FileSystemError(file->errorString(), file->fileName());
    }
    throw StateError(QStringLiteral("无法生成不覆盖已有文件的输出路径"));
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
    std::unique_ptr<QFile> file = createExclusive(path);
    const QString written = file->fileName();
    try {
        produce([&file, &written](const char *data, qsizetype size) {
            if (size > 0 && file->write(data, size) != size)
                throw FileSystemError(file->errorString(), written);
        });
        if (!file->flush())
            throw FileSystemError(file->errorString(), written);
    } catch (...) {
        file->close();
        QFile::remove(written);
        throw;
    }
    file->close();
    if (file->error() != QFileDevice::NoError) {
        QFile::remove(written);
        throw FileSystemError(file->errorString(), written);
    }
    return written;
}

QString SafeOutputFile::writeString(const QString &path, const QString &text)
{
    return writeAll(path, text.toUtf8());
}
