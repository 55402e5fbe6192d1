#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHashFunctions>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstddef>
#include <functional>
#include <optional>

// A translation key with the text shown when the tables lack it.
struct LanLabel
{
    QString key;
    QString fallback;

    bool operator==(const LanLabel &) const = default;
};

enum class LanServiceCapabilityType { channel, fileSharing, compute, kbSearch, analysisAssetSync };

// Only available means the peer offers the service now.
enum class LanServiceCapabilityStatus { unspecified, available, unavailable, disabled, degraded };

struct LanServiceCapability
{
    LanServiceCapabilityType type = LanServiceCapabilityType::channel;
    LanServiceCapabilityStatus status = LanServiceCapabilityStatus::unspecified;

    bool operator==(const LanServiceCapability &) const = default;
};

LanLabel lanCapabilityLabel(LanServiceCapabilityType type);

struct LanKBInfo
{
    QString name;
    QString description;
    QStringList tags;

    bool operator==(const LanKBInfo &) const = default;
};

// The host inside a peer's reported address: the text in brackets, or the
// text before a single colon; anything else comes back whole.
QString lanHostFromAddress(const QString &address);

// One LAN peer as the node agent reports it.
struct LanPeerInfo
{
    QString nodeId;
    QString name;
    QString nickname;
    QString address;
    bool online = false;
    std::optional<QDateTime> lastSeen;
    QList<LanServiceCapability> capabilities;
    QList<LanKBInfo> sharedKnowledgeBases;

    // Emptiness is by length: a nickname of blanks is still a name.
    QString effectiveName() const;
    QString hostLabel() const;
    QString displayNameWithAddress() const;
    bool matchesSearch(const QString &query) const;
    bool hasServiceCapability(LanServiceCapabilityType type) const;

    bool operator==(const LanPeerInfo &) const = default;
};

// The labels of the peer's available capabilities in their order, each once,
// joined by " · ".
QString lanServiceCapabilitiesText(const LanPeerInfo &peer, const std::function<QString(const LanLabel &)> &translate);

enum class LanPeerView { all, fileSharing, compute, kbSearch, analysisAssetSync };
// The view of all peers is labelled like the channel itself.
LanLabel lanPeerViewLabel(LanPeerView view);

enum class LanPeerSort { defaultSort, nameAscending, lastSeenDescending };

enum class PeerSearchMode { local, network };

struct LanPeerListItem
{
    LanPeerInfo peer;
    bool inCurrentSpace = false;
    bool spaceKnown = false;

    bool operator==(const LanPeerListItem &) const = default;
};

// The key of one page of the peer list; equal keys share one cached page.
struct LanPeerQuery
{
    QString spaceId;
    LanPeerView view = LanPeerView::all;
    QString query;
    bool includeOffline = true;
    int pageSize = 50;
    QString pageToken;
    LanPeerSort sort = LanPeerSort::defaultSort;

    bool operator==(const LanPeerQuery &) const = default;
};

size_t qHash(const LanPeerQuery &query, size_t seed = 0) noexcept;

struct LanPeerQueryResult
{
    QList<LanPeerListItem> items;
    QString nextPageToken;
    std::optional<qint64> totalCount;

    bool operator==(const LanPeerQueryResult &) const = default;
};

struct PeerSearchResult
{
    QList<LanPeerInfo> peers;

    bool operator==(const PeerSearchResult &) const = default;
};

// This node's network status, as far as the LAN screens read it.
struct NetworkStatusInfo
{
    QString address;
    QStringList addresses;
    QStringList otherAddresses;

    bool operator==(const NetworkStatusInfo &) const = default;
};
