#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

// One workspace (space) the user can switch to.
struct WorkspaceItem
{
    QString id;
    QString name;
    bool isPublic = false;
    bool isDefault = false;

    bool operator==(const WorkspaceItem &) const = default;
};

// What the node agent reports about its machine and the signed-in profile.
struct SystemInfo
{
    QString profileId;
    // "ready" once the profile's workspaces can be used.
    QString status;
    QList<WorkspaceItem> workspaces;

    bool operator==(const SystemInfo &) const = default;
};
