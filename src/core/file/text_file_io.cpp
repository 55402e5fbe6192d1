#include "core/file/text_file_io.h"

#include "core/utils/errors.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStringDecoder>

NotUtf8Error::NotUtf8Error(QString path)
    : FormatError(QStringLiteral("The file is not valid UTF-8"))
    , m_path(std::move(path))
{
}

namespace TextFileIo {

QString readUtf8(const QString &path)
{
    QFile file(path);
    // A folder opens on Linux and reads as nothing.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        throw FileSystemError(file.errorString(), path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(file.errorString(), path);
    // Stateless: a sequence cut off at the end counts as malformed too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw NotUtf8Error(path);
    return text;
}

void replaceUtf8(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemError(file.errorString(), path);
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileSystemError(reason, path);
    }
    if (!file.commit())
        throw FileSystemError(file.errorString(), path);
}

} // namespace TextFileIo
