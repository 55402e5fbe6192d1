#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHashFunctions>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <cstddef>
#include <optional>

// One listing of a peer's shares: the peer's name travels to the node agent
// but is no part of the listing's identity.
struct BrowseParams
{
    QString peerId;
    QString peerName;
    QString shareId;
    QString path;

    bool operator==(const BrowseParams &other) const
    {
        return peerId == other.peerId && shareId == other.shareId && path == other.path;
    }
};

size_t qHash(const BrowseParams &params, size_t seed = 0) noexcept;

// One entry of a remote listing; at the top level each entry is a share that
// carries its id in the metadata under "share_id".
struct RemoteEntry
{
    bool isDirectory = false;
    QString name;
    QString path;
    qint64 size = 0;
    std::optional<QDateTime> modifiedAt;
    QMap<QString, QString> metadata;

    QString shareId() const;
    // Empty for a folder; B, KB and MB with one decimal, GB with two.
    QString formattedSize() const;

    bool operator==(const RemoteEntry &) const = default;
};

struct RemoteDirectoryResult
{
    QList<RemoteEntry> entries;

    bool operator==(const RemoteDirectoryResult &) const = default;
};

// Whether a peer's entry may name a local download: its name and the last
// segment of its path must each be one plain file name (not empty, ".",
// "..", no "/", "\" or NUL, no drive prefix such as "C:", no leading ":",
// which Qt reads as a resource path). A path that is only the share's root
// has no segment of its own; the name decides then.
bool isSafeRemoteEntry(const RemoteEntry &entry);
bool isSafeRemoteFileName(const QString &name);
