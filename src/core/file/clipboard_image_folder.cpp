#include "core/file/clipboard_image_folder.h"

#include "core/file/app_dir.h"

#include <QtCore/QDir>

QString clipboardImageBaseDirectory()
{
    // Only an absolute runtime folder counts; a relative one is to be ignored.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return runtime;
    const std::optional<QString> data = AppDir::basePath();
    return data ? QDir(*data).filePath(QStringLiteral("tmp")) : QString();
}

QString clipboardImageFolder(const QString &baseDirectory)
{
    if (baseDirectory.isEmpty())
        return {};
    return QDir(baseDirectory).filePath(QStringLiteral("tessaramundelion-clipboard"));
}
