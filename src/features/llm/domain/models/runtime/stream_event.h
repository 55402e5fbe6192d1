#pragma once

#include "features/llm/domain/models/runtime/run_records.h"
#include "features/llm/domain/models/runtime/runtime_models.h"
#include "features/llm/domain/models/runtime/stream_phase.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// A streamed tool-call fragment: where the call stands in the list and what
// is known of it so far.
struct ToolCallDelta
{
    int index = 0;
    QString id;
    QString name;

    bool operator==(const ToolCallDelta &) const = default;
};

// One event of a run's event stream.
struct StreamEvent
{
    StreamPhase phase = StreamPhase::init;
    QString contentDelta;
    QString thinkingDelta;
    QString finalContent;
    QString finalThinkingContent;
    QString messageId;
    QString providerId;
    QString runId;
    std::optional<AgentFailureInfo> failure;
    bool reset = false;
    // The node agent's event sequence number; 0 in events the client makes.
    qint64 sequence = 0;
    std::optional<IntentRouteResult> intentRouteResult;
    std::optional<RAGResultInfo> ragResult;
    std::optional<ToolCallInfo> toolCall;
    std::optional<QList<ToolCallInfo>> toolCalls;
    std::optional<ToolCallDelta> toolCallDelta;
    QList<ArtifactInfo> artifacts;
    std::optional<UsageInfo> usage;
    std::optional<AgentPlan> agentPlan;
    std::optional<AgentStepInfo> step;
    std::optional<WebSearchResult> webSearchResult;
    std::optional<FileChangeset> fileChangeset;
    std::optional<SubAgentInfo> subAgentInfo;
    QStringList approvalIds;
    std::optional<UserQuestion> userQuestion;
    std::optional<OperationalNotice> operationalNotice;
    std::optional<ToolSourceReadiness> toolSourceReadiness;
    std::optional<RunCancellation> cancellation;
    std::optional<RunInterruption> interruption;

    bool operator==(const StreamEvent &) const = default;
};
