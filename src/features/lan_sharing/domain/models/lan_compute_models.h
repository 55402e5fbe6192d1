/*
 * Plain value records for the compute nodes of a LAN, their plugins and model pools, scheduling
 * results and signed usage receipts. ComputeStatus ties the node and pool records together, while
 * the schedule explanation and the receipt page stand apart from it. Members start at zero, false,
 * empty or unspecified, so a default object is a valid "nothing reported" value. The defaulted
 * comparisons cover every member, so any changed figure makes two records differ.
 */
#pragma once

#include "tessaramundelion/facade/lan_share/comput/compute.pb.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace computepb = tessaramundelion::facade::lan_share::comput;

// One GPU entry per node. Both name and label are searched by ComputeNodeInfo::matchesSearch.
struct ComputeGpuInfo
{
    QString name;
    qint64 memoryTotalMb = 0;
    qint64 memoryFreeMb = 0;
    // 0 or less: no load reported.
    double utilizationPercent = 0;
    bool available = false;
    QString label;

    bool operator==(const ComputeGpuInfo &) const = default;
};

// A default object has zero figures and both known flags false, which lets a reader tell a missing
// measurement from a real zero.
struct ComputeNodeResources
{
    qint64 memoryTotalMb = 0;
    qint64 memoryAvailableMb = 0;
    double cpuPercent = 0;
    ComputeGpuInfo gpu;
    bool memoryKnown = false;
    bool cpuKnown = false;

    bool operator==(const ComputeNodeResources &) const = default;
};

struct ComputeModelState
{
    QString modelId;
    QString state;

    // A case-sensitive substring test, so a prefixed enum name such as "STATE_RUNNING" counts as
    // well as plain "RUNNING", while "running" does not.
    bool isRunning() const { return state.contains(QLatin1String("RUNNING")); }
    bool operator==(const ComputeModelState &) const = default;
};

struct ComputePluginInfo
{
    QString pluginId;
    QString pluginName;
    ComputeModelState modelState;

    bool operator==(const ComputePluginInfo &) const = default;
};

// The labels are computed from nodeId, displayName and address on each call, so they cannot go
// stale when those fields change.
struct ComputeNodeInfo
{
    QString nodeId;
    QString displayName;
    QString address;
    bool online = false;
    ComputeNodeResources resources;
    bool schedulable = false;
    QList<ComputePluginInfo> plugins;

    QString hostLabel() const;
    QString displayNameWithAddress() const;
    QString shortId() const;
    // Counts plugins whose model state is running; two running out of three gives 2.
    int runningPluginCount() const;
    bool matchesSearch(const QString &query) const;

    bool operator==(const ComputeNodeInfo &) const = default;
};

struct ComputeModelReplicaInfo
{
    QString replicaId;
    QStringList devices;

    bool operator==(const ComputeModelReplicaInfo &) const = default;
};

// The counts and the replica list are separate fields, and nothing here keeps them in step.
struct ComputeModelPoolInfo
{
    QString modelId;
    computepb::ComputeOperation operation = computepb::COMPUTE_OPERATION_UNSPECIFIED;
    computepb::ComputeCostDomain costDomain = computepb::COMPUTE_COST_DOMAIN_UNSPECIFIED;
    qint64 totalReplicas = 0;
    qint64 runningReplicas = 0;
    QList<ComputeModelReplicaInfo> replicas;

    // The identity of a pool entry.
    bool sameEntry(const ComputeModelPoolInfo &other) const
    {
        // Ignores the counts and replicas, so an entry is still recognised after its figures
        // change; operator== would then report a difference. The same model under another
        // operation or cost domain is another entry.
        return modelId == other.modelId && operation == other.operation && costDomain == other.costDomain;
    }
    bool isPaidRemote() const { return costDomain == computepb::COMPUTE_COST_DOMAIN_PAID_REMOTE_PROVIDER; }
    bool operator==(const ComputeModelPoolInfo &) const = default;
};

struct ComputeScheduleReasonCount
{
    computepb::ComputeScheduleReason reason = computepb::COMPUTE_SCHEDULE_REASON_UNSPECIFIED;
    qint64 count = 0;

    bool operator==(const ComputeScheduleReasonCount &) const = default;
};

struct ComputeScheduleExplanation
{
    // Only the lengths of the two node lists are read.
    QStringList candidates;
    // Its length is only the fallback for acceptedCount, used when reasonCounts has no ACCEPTED
    // entry.
    QStringList acceptedNodes;
    QList<ComputeScheduleReasonCount> reasonCounts;

    qint64 acceptedCount() const;
    // What is left of the candidates: 5 candidates with an ACCEPTED count of 3 give 2 rejected.
    qint64 rejectedCount() const { return candidates.size() - acceptedCount(); }
};

struct ComputeStatus
{
    bool enabled = false;
    // Empty when the local node is not reported, which differs from a node whose fields are blank.
    std::optional<ComputeNodeInfo> localNode;
    QList<ComputeNodeInfo> nodes;
    QList<ComputeModelPoolInfo> modelPool;

    // Whenever no real status can be had.
    static const ComputeStatus &defaultStatus();
    bool operator==(const ComputeStatus &) const = default;
};

// 0 valid, 1 invalid, 2 and above not verified.
struct ProviderSignatureVerification
{
    // The default equals the valid code, which is why this number alone does not prove a
    // signature.
    int number = 0;
    QString name;

    bool operator==(const ProviderSignatureVerification &) const = default;
};

// Who ran what for whom, with digests and sizes of the request and response. The signature fields
// at the end are read together by signatureValid.
struct LanComputeReceiptAuditRecord
{
    QString executionId;
    QString reservationId;
    QString consumerUid;
    QString consumerNodeId;
    QString providerNodeId;
    QString spaceId;
    QString pluginId;
    QString instanceId;
    int workerType = 0;
    QString modelId;
    QString revision;
    QString precision;
    QString quantization;
    QString runtime;
    QString runtimeVersion;
    QByteArray modelArtifactSha256;
    QString replicaId;
    QStringList deviceIds;
    QByteArray requestSha256;
    QByteArray responseSha256;
    qint64 requestBytes = 0;
    qint64 responseBytes = 0;
    // This and the next two times are milliseconds since the Unix epoch, unlike the second-based
    // times formatDhtUnix takes.
    qint64 startedAtUnixMs = 0;
    qint64 completedAtUnixMs = 0;
    qint64 recordedAtUnixMs = 0;
    bool succeeded = false;
    QString failureCode;
    QByteArray providerCertificateSha256;
    QString signatureAlgorithm;
    ProviderSignatureVerification signatureVerification;

    // A zero verification counts only with an algorithm and a fingerprint:
    // an agent that left the field unset must not claim a valid signature.
    bool signatureValid() const;
    // Not the opposite of signatureValid: with number 2, or with 0 and no algorithm, both return
    // false, and the receipt counts as unverified.
    bool signatureInvalid() const { return signatureVerification.number == 1; }

    bool operator==(const LanComputeReceiptAuditRecord &) const = default;
};

// One page of receipts for a space; hasMore tells that further records exist beyond these.
struct LanComputeReceiptAuditPage
{
    QString spaceId;
    QList<LanComputeReceiptAuditRecord> records;
    bool hasMore = false;
};
