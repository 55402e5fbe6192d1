/*
 * Derives the application's folders from the home folder in the environment. Each path starts from
 * basePath(), and without a home folder the result is empty rather than an error. Only
 * ensureBasePath() touches the disk; the other folder methods just compose names.
 */
#include "core/file/app_dir.h"

#include "base/errors.h"

#include <QtCore/QDir>

namespace {

std::optional<QString> subFolder(const QString &name)
{
    const auto base = AppDir::basePath();
    if (!base)
        return std::nullopt;
    // Joins the names only; whoever uses the folder has to create it.
    return QDir(*base).filePath(name);
}

void makePath(const QString &path)
{
    // mkpath also succeeds when the folder is already there, so repeated calls do no harm.
    if (!QDir().mkpath(path))
        throw FileSystemError(QStringLiteral("无法创建目录"), path);
}

} // namespace

QString AppDir::bundleIdentifier()
{
    return QStringLiteral(ORVANE_BUNDLE_ID);
}

std::optional<QString> AppDir::homeDir()
{
    // An empty value counts as unset: it would put the data under the working folder.
    for (const char *name : {"HOME", "USERPROFILE", "UserProfile"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return std::nullopt;
}

std::optional<QString> AppDir::basePath()
{
    const auto home = homeDir();
    if (!home)
        return std::nullopt;
    // Cleaning drops a trailing slash, which would defeat the suffix comparison below.
    const QString normalized = QDir::cleanPath(*home);
    const QString suffix = QStringLiteral("Library/Containers/%1/Data").arg(bundleIdentifier());
    // A sandboxed process sees its container as home.
    if (normalized == suffix || normalized.endsWith(QLatin1Char('/') + suffix))
        return normalized;
    // Home /h with bundle id B gives /h/Library/Containers/B/Data; with that path as home, the
    // check above returns it unchanged.
    return QDir::cleanPath(normalized + QLatin1Char('/') + suffix);
}

std::optional<QString> AppDir::ensureBasePath()
{
    const auto base = basePath();
    if (!base)
        return std::nullopt;
    makePath(*base);
    makePath(QDir(*base).filePath(QStringLiteral("tmp")));
    return base;
}

std::optional<QString> AppDir::nodeAgentDir()
{
    return subFolder(QStringLiteral("node_agent"));
}

std::optional<QString> AppDir::logsDir()
{
    return subFolder(QStringLiteral("logs"));
}

std::optional<QString> AppDir::componentsDir()
{
    return subFolder(QStringLiteral("components"));
}
