#pragma once

#include "features/llm/domain/models/error_code.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// The records in which a run's progress travels: failures, cancellations,
// the plan, tool calls, steps and sub-agents, and the payloads the stream
// hands through to the screens unchanged.

enum class AgentFailureOrigin { orchestration, modelProvider, network, hostStorage, toolSource, configuration };
QString enumName(AgentFailureOrigin value);

enum class AgentRecoveryAction {
    retryRun,
    checkProviderSettings,
    updateCredentials,
    checkPermissions,
    checkNetwork,
    freeStorage,
    checkToolSettings,
    restartNodeAgent,
    contactSupport,
};
QString enumName(AgentRecoveryAction value);

struct AgentFailureInfo
{
    LlmErrorCode code{};
    AgentFailureOrigin origin = AgentFailureOrigin::orchestration;
    AgentRecoveryAction recoveryAction = AgentRecoveryAction::contactSupport;
    bool retryableWithoutChanges = false;

    bool operator==(const AgentFailureInfo &) const = default;
};

enum class AgentPlanStepStatus { unspecified, pending, running, completed, failed, skipped };
QString enumName(AgentPlanStepStatus value);

struct AgentPlanStep
{
    int stepNumber = 0;
    QString title;
    QString description;
    AgentPlanStepStatus status = AgentPlanStepStatus::unspecified;
    QList<int> dependsOn;
    bool readOnly = false;
    QString expectedOutput;

    bool operator==(const AgentPlanStep &) const = default;
};

struct AgentPlan
{
    QString planId;
    QList<AgentPlanStep> steps;
    bool requiresApproval = false;
    QStringList risks;
    QStringList assumptions;
    QStringList successCriteria;

    bool operator==(const AgentPlan &) const = default;
};

enum class RunCancellationReason {
    unspecified,
    userRequested,
    approvalRejected,
    approvalCancelled,
    budgetDeclined,
    dataProcessingDeclined,
    superseded,
};
QString enumName(RunCancellationReason value);

struct RunCancellation
{
    RunCancellationReason reason = RunCancellationReason::unspecified;

    bool operator==(const RunCancellation &) const = default;
};

struct RunInterruption
{
    bool canRegenerate = false;

    bool operator==(const RunInterruption &) const = default;
};

enum class ToolCallSource { unspecified, model, coordinator, subAgent, runtime };
QString enumName(ToolCallSource value);

enum class ToolCallOutcome { unspecified, completed, failed, blocked, aborted };
QString enumName(ToolCallOutcome value);

// A tool call, identified by its call id and tool name.
struct ToolCallInfo
{
    QString id;
    QString name;
    QString arguments;
    QString result;
    bool isComplete = false;
    bool isError = false;
    qint64 durationMs = 0;
    qint64 attempt = 0;
    std::optional<QDateTime> startedAt;
    ToolCallSource source = ToolCallSource::unspecified;
    ToolCallOutcome outcome = ToolCallOutcome::unspecified;
    bool requiresApproval = false;
    bool isReplayed = false;
    std::optional<QString> approvalId;
    std::optional<QDateTime> finishedAt;

    bool operator==(const ToolCallInfo &) const = default;
};

// One step of the agent's work; index is 1-based.
struct AgentStepInfo
{
    int index = 0;
    int totalSteps = 0;
    QString title;
    QString description;
    QString status;
    int toolCallCount = 0;

    bool operator==(const AgentStepInfo &) const = default;
};

struct SubAgentInfo
{
    QString id;
    int order = 0;
    int stepCount = 0;
    QString task;
    int toolCallCount = 0;
    int tokenCount = 0;
    QString status;
    QString summary;
    bool success = false;

    bool operator==(const SubAgentInfo &) const = default;
};

// Payloads the runtime carries unchanged from the stream to the screens.
struct IntentRouteResult
{
    QString intent;
    QString route;
    double confidence = 0;

    bool operator==(const IntentRouteResult &) const = default;
};

struct WebSearchItem
{
    QString title;
    QString url;
    QString snippet;

    bool operator==(const WebSearchItem &) const = default;
};

struct WebSearchResult
{
    QString query;
    QList<WebSearchItem> results;
    // The search provider's name (may be empty) and the search time (0 when not given).
    QString provider;
    qint64 searchTimeMs = 0;

    bool operator==(const WebSearchResult &) const = default;
};

// The kinds of a staged file change, in wire order.
enum class FileChangeAction { unspecified, write, append, delete_, move, copy, mkdir };
// "FileChangeAction." and the value's name ("delete" for delete_).
QString enumName(FileChangeAction value);

// One staged change of a run's sandbox. An empty original text means a new file.
struct FileChangeItem
{
    QString path;
    FileChangeAction action = FileChangeAction::unspecified;
    QString destinationPath;
    QString originalContent;
    QString modifiedContent;
    QString diff;
    bool isBinary = false;
    qint64 originalSize = 0;
    qint64 modifiedSize = 0;

    bool operator==(const FileChangeItem &) const = default;
};

// The staged changes of an agent run. The id is the run that staged them:
// a decision resolves only that run's file-changes approval.
struct FileChangeset
{
    QString id;
    QList<FileChangeItem> changes;
    // The count the service reports; not recomputed from the list.
    int fileCount = 0;
    QString diff;
    QString gitLog;

    bool operator==(const FileChangeset &) const = default;
};

struct UserQuestion
{
    QString id;
    QString question;
    QStringList options;

    bool operator==(const UserQuestion &) const = default;
};

struct OperationalNotice
{
    QString code;
    QString message;
    QString severity;

    bool operator==(const OperationalNotice &) const = default;
};

struct ToolSourceReadiness
{
    bool ready = false;
    QStringList pendingSources;

    bool operator==(const ToolSourceReadiness &) const = default;
};
