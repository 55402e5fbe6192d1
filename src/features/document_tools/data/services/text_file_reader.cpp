/*
 * Loads a file into a string in one go and throws instead of returning partial or repaired text.
 */
#include "features/document_tools/data/services/text_file_reader.h"

#include "core/utils/errors.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>

QString readUtf8TextFile(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("cannot read file: %1").arg(file.errorString()), path);
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own, so the error state tells a failed read from an
    // empty file.
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(QStringLiteral("cannot read file: %1").arg(file.errorString()), path);
    // Stateless: a sequence cut off at the end counts as malformed too.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // Decoding happens on the conversion to QString above, so the error flag means nothing before
    // it.
    if (decoder.hasError())
        throw FormatError(QStringLiteral("file is not valid UTF-8 text"));
    return text;
}
