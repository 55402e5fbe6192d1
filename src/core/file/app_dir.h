#pragma once

#include <QtCore/QString>

#include <optional>

// Where the application keeps its own data: the sandbox container's Data folder
// under the home folder, with tmp, logs, node_agent and components inside.
class AppDir final
{
public:
    AppDir() = delete;

    static QString bundleIdentifier();
    static std::optional<QString> homeDir();
    static std::optional<QString> basePath();
    // Creates the data directory and its tmp folder; throws FileSystemError on failure.
    static std::optional<QString> ensureBasePath();
    static std::optional<QString> nodeAgentDir();
    static std::optional<QString> logsDir();
    static std::optional<QString> componentsDir();
};
