/*
 * Defines a conversation message and the set of changes that copyWith applies to it. A caller
 * fills in only the entries of ChatMessageChanges it wants to alter and gets a new message back,
 * while the old one stays as it was. Small queries on the message answer whether it has an error,
 * artifacts, file changes or references, so callers need not unpack the optionals.
 */
#pragma once

#include "features/llm/domain/models/chat/chat_enums.h"
#include "features/llm/domain/models/clearable.h"
#include "features/llm/domain/models/runtime/run_records.h"
#include "features/llm/domain/models/runtime/runtime_models.h"
#include "features/llm/domain/models/runtime/stream_phase.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// Declared ahead because copyWith takes it by reference, while its full definition comes after
// ChatMessage.
struct ChatMessageChanges;

// One entry of a conversation thread, with the run details of an answer.
// Immutable in use: every change goes through copyWith.
struct ChatMessage
{
    QString id;
    MessageRole role = MessageRole::user;
    QString content;
    QDateTime timestamp;
    QString providerId;
    // Empty means that no count is known, which differs from a known count of 0.
    std::optional<int> promptTokens;
    std::optional<int> completionTokens;
    std::optional<int> rating;
    std::optional<QString> feedback;
    std::optional<QStringList> attachments;
    bool isStreaming = false;
    // Separate from isStreaming, and copyWith does not align the two: a caller that ends a stream
    // has to pass both. A message built with defaults counts as completed.
    MessageStatus status = MessageStatus::completed;
    std::optional<QString> errorMessage;
    std::optional<AgentFailureInfo> failure;
    std::optional<StreamPhase> currentPhase;
    std::optional<IntentRouteResult> intentRouteResult;
    std::optional<RAGResultInfo> ragResult;
    QList<ToolCallInfo> toolCalls;
    QList<ArtifactInfo> artifacts;
    QList<SubAgentInfo> subAgentTraces;
    std::optional<AgentPlan> agentPlan;
    std::optional<AgentStepInfo> currentStep;
    QList<AgentStepInfo> agentSteps;
    std::optional<WebSearchResult> webSearchResult;
    std::optional<FileChangeset> fileChangeset;
    std::optional<SubAgentInfo> subAgentInfo;
    std::optional<UserQuestion> userQuestion;
    std::optional<OperationalNotice> operationalNotice;
    std::optional<ToolSourceReadiness> toolSourceReadiness;
    std::optional<RunCancellation> cancellation;
    std::optional<UsageInfo> usage;
    QString thinkingContent;

    // role, timestamp, feedback and attachments never change.
    ChatMessage copyWith(const ChatMessageChanges &changes) const;

    // Looks at status alone, so a message may carry errorMessage or failure and still return
    // false.
    bool hasError() const { return status == MessageStatus::error; }
    bool hasArtifacts() const { return !artifacts.isEmpty(); }
    // A changeset that is present but lists no changes counts as none. The presence test must come
    // first, since reading an empty optional is undefined.
    bool hasFileChanges() const { return fileChangeset && !fileChangeset->changes.isEmpty(); }
    bool hasWebSearchResults() const { return webSearchResult && !webSearchResult->results.isEmpty(); }
    bool hasReferences() const { return ragResult && !ragResult->references.isEmpty(); }

    bool operator==(const ChatMessage &) const = default;
};

// copyWith arguments. Plain optionals keep the old value when none;
// Clearable ones tell a left-out argument (keep) from std::nullopt (clear).
struct ChatMessageChanges
{
    std::optional<QString> id;
    std::optional<QString> content;
    std::optional<QString> providerId;
    Clearable<int> promptTokens;
    Clearable<int> completionTokens;
    Clearable<int> rating;
    std::optional<bool> isStreaming;
    std::optional<MessageStatus> status;
    Clearable<QString> errorMessage;
    Clearable<AgentFailureInfo> failure;
    Clearable<StreamPhase> currentPhase;
    Clearable<IntentRouteResult> intentRouteResult;
    Clearable<RAGResultInfo> ragResult;
    // The list fields have no separate clear: an empty list given here empties the field, while
    // std::nullopt keeps the old entries.
    std::optional<QList<ToolCallInfo>> toolCalls;
    std::optional<QList<ArtifactInfo>> artifacts;
    std::optional<QList<SubAgentInfo>> subAgentTraces;
    Clearable<AgentPlan> agentPlan;
    Clearable<AgentStepInfo> currentStep;
    std::optional<QList<AgentStepInfo>> agentSteps;
    Clearable<WebSearchResult> webSearchResult;
    Clearable<FileChangeset> fileChangeset;
    Clearable<SubAgentInfo> subAgentInfo;
    Clearable<UserQuestion> userQuestion;
    Clearable<OperationalNotice> operationalNotice;
    Clearable<ToolSourceReadiness> toolSourceReadiness;
    Clearable<RunCancellation> cancellation;
    Clearable<UsageInfo> usage;
    std::optional<QString> thinkingContent;
};
