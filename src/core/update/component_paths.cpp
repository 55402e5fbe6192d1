/*
 * Composes the paths of the client's components from a snapshot of executable, environment,
 * platform and data directory. The data paths pass through dataRoot, which throws before a path
 * without a base can be formed. The user interface's install target is derived from the platform,
 * the executable and the environment instead.
 */
#include "core/update/component_paths.h"

#include "base/errors.h"
#include "core/file/app_dir.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSysInfo>

namespace {

QString join(std::initializer_list<QString> segments)
{
    return QStringList(segments).join(QLatin1Char('/'));
}

QString platformNameOf(const QString &kernel)
{
    if (kernel == QLatin1String("darwin"))
        return QStringLiteral("macos");
    if (kernel == QLatin1String("winnt"))
        return QStringLiteral("windows");
    // Other kernel names pass unchanged, such as "linux", which uiInstallTarget expects in this
    // form.
    return kernel;
}

} // namespace

ComponentPaths ComponentPaths::current()
{
    // Symbolic links are resolved first, so that uiInstallTarget cuts folders off the real
    // location and not off a link's.
    return {QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath(),
            QProcessEnvironment::systemEnvironment(), platformNameOf(QSysInfo::kernelType()), AppDir::basePath()};
}

QString ComponentPaths::dataRoot() const
{
    // An empty directory is refused like an absent one; joining it would give "/components" at the
    // root of the file system.
    if (!dataDirectory || dataDirectory->isEmpty())
        throw StateError(QStringLiteral("无法确定客户端数据目录"));
    return *dataDirectory;
}

QString ComponentPaths::componentRoot() const
{
    return join({dataRoot(), QStringLiteral("components")});
}

QString ComponentPaths::nodeAgentPath() const
{
    return join({componentRoot(), QStringLiteral("node_agent"), QStringLiteral("node_agent")});
}

QString ComponentPaths::updaterPath() const
{
    return join({componentRoot(), QStringLiteral("updater"), QStringLiteral("updater")});
}

QString ComponentPaths::updateRoot(const QString &componentId) const
{
    return join({componentRoot(), QStringLiteral("update"), componentId});
}

QString ComponentPaths::backgroundServiceDisabledMarker() const
{
    return join({componentRoot(), QStringLiteral("node_agent"), QStringLiteral("background-service.disabled")});
}

QString ComponentPaths::nodeAgentProcessFile() const
{
    // Beside the components folder, not in it: with data root /d this is /d/node_agent/pid, while
    // the program is /d/components/node_agent/node_agent.
    return join({dataRoot(), QStringLiteral("node_agent"), QStringLiteral("pid")});
}

QString ComponentPaths::nodeAgentPortFile() const
{
    return join({dataRoot(), QStringLiteral("node_agent"), QStringLiteral("port")});
}

QString ComponentPaths::uiInstallTarget() const
{
    if (platformName == QLatin1String("macos") || platformName == QLatin1String("darwin")) {
        // The bundle: <App>.app/Contents/MacOS/<program>.
        QStringList parts = executablePath.split(QLatin1Char('/'));
        // /Applications/A.app/Contents/MacOS/A loses its last three parts and becomes
        // /Applications/A.app. The empty part before the first slash keeps the result absolute.
        for (int i = 0; i < 3 && !parts.isEmpty(); ++i)
            parts.removeLast();
        return parts.join(QLatin1Char('/'));
    }
    if (platformName == QLatin1String("windows"))
        return QFileInfo(executablePath).absolutePath();
    if (platformName == QLatin1String("linux")) {
        // The AppImage runtime sets this to the image file; the executable's own path points into
        // the temporary mount.
        const QString image = environment.value(QStringLiteral("APPIMAGE"));
        if (image.isEmpty())
            throw StateError(QStringLiteral("当前 Linux 进程不是由 AppImage 启动"));
        return QDir::cleanPath(image);
    }
    throw UnsupportedOperationError(QStringLiteral("不支持的平台: ") + platformName);
}
