/*
 * Builds output file names by string work alone, without asking whether a file or folder exists.
 * Both factories reduce a path to its last component, split it with FileNameParts::of and join the
 * stem to an extension cleaned by normalizeExtension.
 */
#include "core/file/lite_output_file_target.h"

#include "core/file/safe_output_file.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {

QString normalizeExtension(const QString &extension, const QString &fallback = QStringLiteral(".dat"))
{
    // "png" becomes ".png". A blank value takes the fallback, and a blank fallback ends as ".dat",
    // so the result has at least a dot.
    QString ext = extension.trimmed();
    if (ext.isEmpty())
        ext = fallback.trimmed();
    if (ext.isEmpty())
        ext = QStringLiteral(".dat");
    if (!ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    return ext;
}

QString lastComponent(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

QString LiteOutputFileTarget::expectedPath() const
{
    return QDir(directory).filePath(fileName);
}

QString LiteOutputFileTarget::fileNameFromInput(const std::optional<QString> &extension, const QString &inputPath,
                                                const QString &suffix)
{
    const FileNameParts input = FileNameParts::of(lastComponent(inputPath));
    // Without an extension the input's own is kept: "photo.png" with suffix "_small" gives
    // "photo_small.png". "README" has none to keep and gives "README_small.dat".
    const QString ext = normalizeExtension(extension.value_or(input.extension), input.extension);
    QString stem = input.stem.trimmed();
    if (stem.isEmpty())
        stem = QStringLiteral("output");
    return stem + suffix + ext;
}

QString LiteOutputFileTarget::normalizeFileName(const QString &extension, const QString &defaultBaseName,
                                                const QString &requestedName)
{
    const QString ext = normalizeExtension(extension);
    const QString defaultBase = defaultBaseName.trimmed();
    const QString defaultStem = defaultBase.isEmpty() ? QStringLiteral("output")
                                                      : FileNameParts::of(lastComponent(defaultBase)).stem;

    // Folders in the requested name are dropped, so "sub/a.png" counts as "a.png" and cannot lead
    // out of directory.
    QString name = lastComponent(requestedName.trimmed());
    if (name.isEmpty())
        name = defaultStem + ext;

    const FileNameParts parts = FileNameParts::of(name);
    // With ".jpg" wanted, "a.JPG" keeps its spelling and "a.png" becomes "a.jpg". Whatever follows
    // the last dot counts as the extension, so "v1.2" becomes "v1.jpg".
    if (parts.extension.compare(ext, Qt::CaseInsensitive) == 0)
        return name;
    return parts.stem + ext;
}

LiteOutputFileTarget LiteOutputFileTarget::fromInput(const QString &inputPath, const QString &directory,
                                                     const QString &suffix, const std::optional<QString> &extension)
{
    return {directory, fileNameFromInput(extension, inputPath, suffix)};
}

LiteOutputFileTarget LiteOutputFileTarget::fromFileName(const QString &extension, const QString &defaultBaseName,
                                                        const QString &directory, const QString &requestedName)
{
    return {directory, normalizeFileName(extension, defaultBaseName, requestedName)};
}
