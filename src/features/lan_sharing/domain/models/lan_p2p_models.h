#pragma once

#include "core/utils/format_utils.h"
#include "tessaramundelion/facade/lan_share/lan_share.pb.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// The six capability switches of one space.
enum class SpaceCapability { lan, p2p, fileShare, computeShare, kbSearch, analysisAssetSync };

struct SpaceCapabilityPolicy
{
    QString spaceId;
    bool lanEnabled = false;
    bool p2pEnabled = false;
    bool fileShareEnabled = false;
    bool computeShareEnabled = false;
    bool kbSearchEnabled = false;
    bool analysisAssetSyncEnabled = false;

    bool value(SpaceCapability capability) const;
    // A copy with one switch set; the space and the other switches stay.
    SpaceCapabilityPolicy copyWith(SpaceCapability capability, bool enabled) const;
    // Fields 1-7; the creation time stays unset.
    tessaramundelion::facade::lan_share::SpacePolicy toPb() const;

    bool operator==(const SpaceCapabilityPolicy &) const = default;
};

enum class P2PEndpointType { bootstrap, relay, announce };
enum class P2PEndpointSource { local, server };

struct P2PEndpoint
{
    QString id;
    P2PEndpointType type = P2PEndpointType::relay;
    P2PEndpointSource source = P2PEndpointSource::local;
    QString label;
    QString multiaddr;
    bool enabled = false;
    int priority = 0;
    int weight = 0;

    // A relay the user adds by its address: local, on, priority and weight 100.
    static P2PEndpoint newRelay(const QString &multiaddr);
    tessaramundelion::facade::lan_share::UpsertP2PEndpointRequest toUpsertRequest() const;

    bool operator==(const P2PEndpoint &) const = default;
};

struct P2PSpacePolicy
{
    QString spaceId;
    bool publishEnabled = false;
    bool remoteAccessEnabled = false;

    P2PSpacePolicy copyWith(std::optional<bool> publish, std::optional<bool> remoteAccess) const;
    tessaramundelion::facade::lan_share::SetP2PSpacePolicyRequest toSetRequest() const;

    bool operator==(const P2PSpacePolicy &) const = default;
};

enum class DHTPolicyRefreshState { unregistered, normal, retrying, offlineGrace, expired };

// How the public sharing network works for one space, as the node agent reports it.
struct DHTSpaceOperationalStatus
{
    QString spaceId;
    bool policyReceived = false;
    bool nodeRunning = false;
    bool networkEnabled = false;
    bool queryEnabled = false;
    bool publishEnabled = false;
    bool republishEnabled = false;
    bool networkActive = false;
    bool queryActive = false;
    bool publishActive = false;
    bool republishActive = false;
    bool writeLeaseValid = false;
    qint64 policyRevision = 0;
    qint64 globalPolicyRevision = 0;
    qint64 writeLeaseExpiresAt = 0;
    QString serverReason;
    QString policyError;
    QString policyLayer;
    DHTPolicyRefreshState refreshState = DHTPolicyRefreshState::unregistered;
    qint64 refreshFailures = 0;
    qint64 nextRefreshAt = 0;
    QString refreshError;
    bool refreshing = false;
    qint64 backlogValid = 0;
    qint64 neverAnnounced = 0;
    qint64 backlogExpired = 0;
    qint64 backlogRetrying = 0;
    qint64 quarantined = 0;
    qint64 oldestBacklogAt = 0;
    qint64 nextRetryAt = 0;
    QString publishError;
    QString backlogQueryError;
    qint64 backlogSampledAt = 0;
    qint64 stageStoredOnly = 0;
    qint64 stageProvider = 0;
    qint64 stageMetadata = 0;
    qint64 stageCompleted = 0;
    qint64 firstPublishInFlight = 0;
    qint64 republishInFlight = 0;
    qint64 querySamples = 0;
    qint64 cacheHits = 0;
    qint64 networkQueries = 0;
    qint64 queryErrors = 0;
    qint64 emptyResults = 0;
    qint64 validationRejections = 0;
    qint64 p95LatencyMs = 0;
    qint64 lastQueryAt = 0;
    qint64 routeCacheReadFailures = 0;
    qint64 routeCacheWriteFailures = 0;

    bool hasFailure() const;
    // No failure, and the network in effect or not allowed at all.
    bool healthy() const;

    bool operator==(const DHTSpaceOperationalStatus &) const = default;
};

// This node's P2P network, as the status stream reports it.
struct P2PStatus
{
    QString peerId;
    QStringList listenAddresses;
    int connectedPeers = 0;
    int routingTableSize = 0;
    QString natType;
    QString reachability;
    bool relayActive = false;
    QString relayStatus = QStringLiteral("未知");
    int assistedConnectionsTotal = 0;
    int assistedConnections = 0;
    qint64 bytesSent = 0;
    qint64 bytesReceived = 0;
    qint64 uptimeSeconds = 0;
    bool online = false;
    QList<DHTSpaceOperationalStatus> dhtSpaces;

    // No status known.
    static const P2PStatus &empty();

    bool operator==(const P2PStatus &) const = default;
};

QString dhtRefreshStateText(DHTPolicyRefreshState state);
// The one line under a space's title: the first rule that holds.
QString dhtSummary(const DHTSpaceOperationalStatus &status);
// "未知" below 1, else local "yyyy-MM-dd HH:mm".
QString formatDhtUnix(qint64 seconds);
// The transfer figures: "0 B", "1023 B", "1.5 KB", "1.0 MB", "3.00 GB".
inline constexpr ByteSizeStyle kP2PByteSizes{.zeroBelowOne = true};

enum class DHTCapabilityState { active, inactive, off };
DHTCapabilityState dhtCapabilityState(bool enabled, bool active);
QString dhtCapabilityStateText(DHTCapabilityState state);

// One line of the expanded diagnostics: an error line reads "label：value".
struct DHTDiagnosticLine
{
    QString label;
    QString value;
    bool error = false;

    bool operator==(const DHTDiagnosticLine &) const = default;
};

QList<DHTDiagnosticLine> dhtDiagnosticLines(const DHTSpaceOperationalStatus &status);
