#pragma once

#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>

#include <optional>

// Where the client's components and the node agent's files lie, for one process.
struct ComponentPaths
{
    QString executablePath;
    QProcessEnvironment environment;
    QString platformName; // "macos", "windows", "linux"
    std::optional<QString> dataDirectory;

    // This process: its executable, environment, platform and data directory.
    static ComponentPaths current();

    // The ones below throw StateError "无法确定客户端数据目录" without a data directory.
    QString nodeAgentPath() const;
    QString updaterPath() const;
    QString updateRoot(const QString &componentId) const;
    QString backgroundServiceDisabledMarker() const;
    QString nodeAgentProcessFile() const;
    QString nodeAgentPortFile() const;
    // What the updater replaces for the user interface on this platform.
    QString uiInstallTarget() const;

private:
    QString componentRoot() const;
    QString dataRoot() const;
};
