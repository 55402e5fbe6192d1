#pragma once

#include "features/llm/domain/models/runtime/run_approval.h"
#include "features/llm/domain/models/runtime/run_info.h"
#include "features/llm/domain/models/runtime/run_records.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

enum class LLMRunLifecycle {
    userSubmitted,
    assistantStreaming,
    agentPlanning,
    toolRunning,
    subAgentRunning,
    waitingUserApproval,
    waitingUserInput,
    finalizing,
    completed,
    failed,
    cancelled,
    connectionInterrupted,
};
QString enumName(LLMRunLifecycle value);

enum class ArtifactStorageKind { unspecified, workspaceFile, nodeManagedToolOutput };
QString enumName(ArtifactStorageKind value);

// A file a run produced, field by field as the run stream reports it.
struct ArtifactInfo
{
    QString id;
    QString kind;
    QString name;
    QString label;
    QString sourceLabel;
    QString mimeType;
    QString path;
    QString localPath;
    QString localDirectory;
    QString fallbackPath;
    QString accessPath;
    qint64 sizeBytes = 0;
    bool exists = false;
    bool previewable = false;
    QString textPreview;
    ArtifactStorageKind storageKind = ArtifactStorageKind::unspecified;
    bool contentAvailable = false;
    int readPageMaxBytes = 0;
    QString sourceToolCallId;
    QString sourceToolName;

    // The first non-empty of localPath, accessPath, path, fallbackPath.
    QString openPath() const;
    QString openDirPath() const;
    ArtifactInfo withResolvedPath(const QString &resolvedLocalPath) const;
    bool operator==(const ArtifactInfo &) const = default;
};

// Everything before the last "/" (backslashes count as "/"); empty for a bare
// name, a name directly under the root, or an empty path.
QString artifactParentFolder(const QString &path);

struct UsageInfo
{
    qint64 promptTokens = 0;
    qint64 completionTokens = 0;
    qint64 totalTokens = 0;

    bool operator==(const UsageInfo &) const = default;
};

// A route id of a remote reference file.
struct ReferenceRouteId
{
    int algorithmVersion = 0;
    int keyEpoch = 0;
    QByteArray digest;

    bool operator==(const ReferenceRouteId &) const = default;
};

struct ReferenceFile
{
    QString spaceId;
    std::optional<ReferenceRouteId> knowledgeBaseRouteId;
    std::optional<ReferenceRouteId> fileContentRouteId;
    QString fileName;
    QStringList providerPeerIds;

    bool isRemote() const;
    bool operator==(const ReferenceFile &) const = default;
};

struct ReferenceChunk
{
    QString referenceId;
    QString content;
    QString knowledgeBaseId;
    QString documentId;
    QString source;
    double score = 0;
    std::optional<ReferenceFile> file;

    bool operator==(const ReferenceChunk &) const = default;
};

struct RAGResultInfo
{
    QList<ReferenceChunk> references;

    bool operator==(const RAGResultInfo &) const = default;
};

// One name of a metered feature in one language (the protocol's Language number).
struct LocalizedName
{
    int language = 0;
    QString text;

    bool operator==(const LocalizedName &) const = default;
};

// The node agent's settlement states, in its order; unspecified comes last.
enum class RunCostSettlementState { noChargeFinal, pending, settled, released, partial, uncollected, unspecified };
QString enumName(RunCostSettlementState value);

// One metered feature of a run.
struct RunCostLine
{
    QString featureKey;
    QList<LocalizedName> localizedNames;
    qint64 reservedAmount = 0;
    qint64 settledAmount = 0;
    qint64 releasedAmount = 0;
    qint64 uncollectedAmount = 0;
    qint64 itemCount = 0;
    qint64 byteCount = 0;
    RunCostSettlementState settlement = RunCostSettlementState::unspecified;

    bool operator==(const RunCostLine &) const = default;
};

// The authoritative settlement of one run, in whole credits.
struct RunCostSummary
{
    QString runId;
    QList<RunCostLine> entries;
    qint64 reservedAmount = 0;
    qint64 settledAmount = 0;
    qint64 releasedAmount = 0;
    qint64 uncollectedAmount = 0;
    RunCostSettlementState settlement = RunCostSettlementState::unspecified;

    bool hasActivity() const { return !entries.isEmpty(); }
    bool operator==(const RunCostSummary &) const = default;
};

// The health counters of a thread's recent runs, aggregated over a bounded window.
struct RunRuntimeMetricsSummary
{
    qint64 aggregatedRunCount = 0;
    qint64 windowRunCount = 0;
    qint64 totalTokenCount = 0;
    qint64 modelRequestCount = 0;
    qint64 modelRetryCount = 0;
    qint64 modelRecoveryCount = 0;
    qint64 toolCallCount = 0;
    qint64 toolBlockedCount = 0;
    qint64 toolFailedCount = 0;
    qint64 sandboxDenialCount = 0;
    qint64 restartRecoveryCount = 0;
    qint64 contextArchiveInterruptionCount = 0;
    qint64 replayRefusedCount = 0;
    qint64 secretInputRequiredCount = 0;
    qint64 promptTokenCount = 0;
    qint64 completionTokenCount = 0;

    bool operator==(const RunRuntimeMetricsSummary &) const = default;
};

// One secret a selected skill needs before a run may start.
struct SkillSecretInputRequirement
{
    QString skillId;
    // The heading the secret dialog shows.
    QString name;
    QString dependencyId;
    QString inputLabel;
    // Shown joined by " → " (for example the script and what it reaches).
    QString sourceText;
    QString targetText;
    // SHA-256 of the exact script that consumes the value (32 bytes).
    QByteArray consumerSha256;
    bool optional = false;

    bool operator==(const SkillSecretInputRequirement &) const = default;
};

struct RunInputBinding
{
    RunInputOrigin origin = RunInputOrigin::text;
    QString mediaSessionId;
    QString mediaSessionGeneration;
    QString inputTurnId;

    bool isValid() const;
    bool operator==(const RunInputBinding &) const = default;
};

struct RunContextWindow
{
    qint64 usedTokens = 0;
    qint64 maxTokens = 0;

    bool operator==(const RunContextWindow &) const = default;
};

enum class RunSubAgentStatus { unspecified, pending, running, backgrounded, completed, failed, cancelled };
QString enumName(RunSubAgentStatus value);

// One sub-agent of a run as the workspace reports it.
struct RunSubAgent
{
    QString id;
    QString runId;
    QString task;
    QString title;
    RunSubAgentStatus status = RunSubAgentStatus::unspecified;
    QString progress;
    QString resultSummary;
    bool background = false;

    bool operator==(const RunSubAgent &) const = default;
};

struct RunWorkspace
{
    std::optional<RunInfo> run;
    QList<ToolCallInfo> toolCalls;
    QList<RunSubAgent> subAgents;
    QList<ArtifactInfo> artifacts;
    QList<RunApproval> approvals;
    std::optional<RunContextWindow> contextWindow;

    bool hasActivity() const;
    QList<RunApproval> pendingApprovals() const;
    bool operator==(const RunWorkspace &) const = default;
};

// The first twelve in the node agent's order; unspecified comes last.
enum class RunPlanRevisionSource {
    initial,
    userGuidance,
    goalUpdate,
    parentGuidance,
    childReport,
    collaboratorReport,
    permissionChange,
    approval,
    provider,
    checkpoint,
    result,
    recovery,
    unspecified,
};
QString enumName(RunPlanRevisionSource value);

enum class RunPlanReconciliationStatus { current, stale, revising, restored, interrupted, unspecified };
QString enumName(RunPlanReconciliationStatus value);

struct RunPlanReconciliation
{
    RunPlanReconciliationStatus status = RunPlanReconciliationStatus::unspecified;
    QString note;

    bool operator==(const RunPlanReconciliation &) const = default;
};

enum class RunPlanNodeStatus {
    pending,
    ready,
    running,
    waitingApproval,
    waitingUser,
    blocked,
    succeeded,
    failed,
    cancelRequested,
    cancelled,
    skipped,
    notApplicable,
    resultStale,
    compensationRequired,
    superseded,
    unspecified,
};
QString enumName(RunPlanNodeStatus value);

enum class RunPlanAssigneeKind {
    currentAgent,
    childAgent,
    collaborator,
    localCapability,
    lanCapability,
    cloudCapability,
    user,
    unspecified
};
QString enumName(RunPlanAssigneeKind value);

enum class RunPlanAttemptOutcome { unspecified, running, succeeded, failed, cancelled, skipped };
QString enumName(RunPlanAttemptOutcome value);

// One step of a plan.
struct RunPlanNode
{
    QString id;
    QString title;
    QString detail;
    RunPlanNodeStatus status = RunPlanNodeStatus::pending;
    RunPlanAssigneeKind assignee = RunPlanAssigneeKind::unspecified;

    bool operator==(const RunPlanNode &) const = default;
};

// One attempt at a step, named by the step's id.
struct RunPlanAttempt
{
    QString nodeId;
    RunPlanAttemptOutcome outcome = RunPlanAttemptOutcome::unspecified;
    QString note;

    bool operator==(const RunPlanAttempt &) const = default;
};

struct RunPlan
{
    QString runId;
    int revision = 0;
    QString note;
    RunPlanRevisionSource revisionSource = RunPlanRevisionSource::unspecified;
    QList<RunPlanNode> steps;
    QList<RunPlanAttempt> attempts;
    RunPlanRevisionAuthorKind authorKind = RunPlanRevisionAuthorKind::unspecified;
    RunPlanReconciliation reconciliation;

    bool hasActivity() const;
    bool operator==(const RunPlan &) const = default;
};

// One revision of a plan in its history.
struct RunPlanRevisionSummary
{
    int revision = 0;
    RunPlanRevisionSource revisionSource = RunPlanRevisionSource::unspecified;
    RunPlanRevisionAuthorKind authorKind = RunPlanRevisionAuthorKind::unspecified;
    QString note;
    RunPlanReconciliation reconciliation;

    bool operator==(const RunPlanRevisionSummary &) const = default;
};

struct ProjectConcept
{
    QString id;
    QString label;
    // "file", "task", "decision", "term" or another kind.
    QString kind;
    QString summary;

    bool operator==(const ProjectConcept &) const = default;
};

struct ProjectConceptRelation
{
    QString fromId;
    QString toId;
    QString kind;
    QString label;
    QString summary;
    QString secondaryText;

    bool operator==(const ProjectConceptRelation &) const = default;
};

struct ProjectConceptGraph
{
    QList<ProjectConcept> concepts;
    QList<ProjectConceptRelation> relations;

    bool hasActivity() const;
    bool operator==(const ProjectConceptGraph &) const = default;
};

enum class ProjectMemoryTrust { candidate, userAsserted, verified };
QString enumName(ProjectMemoryTrust value);
enum class ProjectMemoryStatus { active, revoked };
QString enumName(ProjectMemoryStatus value);

struct ProjectMemory
{
    QString id;
    QString content;
    QString target;
    // Shown under the memory text in the review.
    QString secondaryText;
    QString scope;
    ProjectMemoryTrust trust = ProjectMemoryTrust::candidate;
    QString origin;
    ProjectMemoryStatus status = ProjectMemoryStatus::active;
    QString revocationReason;
    qint64 updatedAt = 0;
    // Seconds since the epoch; 0 or less never expires.
    qint64 expiresAt = 0;
    QString supersedesId;
    QString replacedById;

    bool isExpired(const QDateTime &now) const;
    bool operator==(const ProjectMemory &) const = default;
};

// The first value holds skills of no named category.
enum class SkillCategory { other, role, domain, workflow, coding };
QString enumName(SkillCategory value);

struct SkillRequirement
{
    QString kind;
    QString name;

    bool operator==(const SkillRequirement &) const = default;
};

struct SkillInfo
{
    QString id;
    QString name;
    QString summary;
    QString description;
    SkillCategory category = SkillCategory::other;
    bool isBuiltin = false;
    QStringList tags;
    int tokenEstimate = 0;
    QList<SkillRequirement> requirements;

    QString shortDescription() const;
    bool operator==(const SkillInfo &) const = default;
};
