/*
 * Defines a project with its nested settings, agent, reviewer and workspace records, plus the
 * changes that copyWith accepts. The nested records are plain values with defaults, so a new
 * project starts as a standard chat without a reviewer. Comparing two projects compares the nested
 * records too.
 */
#pragma once

#include "features/llm/domain/models/chat/chat_enums.h"
#include "features/llm/domain/models/error_code.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

struct ProjectSettings
{
    double temperature = 0.7;
    int maxTokens = 262144;
    double topP = 1.0;
    double frequencyPenalty = 0.0;
    int candidateMemoryTtlDays = 30;

    // Doubles are compared exactly, without a tolerance, so 0.3 and the sum 0.1 + 0.2 count as
    // different settings.
    bool operator==(const ProjectSettings &) const = default;
};

struct AgentConfig
{
    int maxSteps = 10;
    QString planningProviderId;
    bool requireStepApproval = false;
    QString summaryStyle;
    bool codingEnabled = false;

    bool operator==(const AgentConfig &) const = default;
};

struct ApprovalReviewerConfig
{
    ApprovalReviewerMode mode = ApprovalReviewerMode::disabled;
    QString providerId;

    bool operator==(const ApprovalReviewerConfig &) const = default;
};

struct WorkspaceInfo
{
    QString path;
    bool gitEnabled = true;
    WorkspaceGitState gitState = WorkspaceGitState::unknown;
    QString branch;
    QString head;
    int changedFileCount = 0;
    WorkspaceOwnership ownership = WorkspaceOwnership::unknown;
    // Needs only the forward declaration of the enum, because an enum with a fixed base type is
    // complete without its enumerators.
    std::optional<LlmErrorCode> failureCode;

    bool operator==(const WorkspaceInfo &) const = default;
};

struct ChatProjectChanges;

// One project (a task with its current thread). Immutable in use.
struct ChatProject
{
    QString id;
    ProjectKind kind = ProjectKind::standard;
    QString threadId;
    QString title;
    QString providerId;
    QString systemPrompt;
    QDateTime createdAt;
    QDateTime updatedAt;
    // Empty until a message time is set, and copyWith can then replace it but not remove it.
    std::optional<QDateTime> lastMessageAt;
    int messageCount = 0;
    qint64 totalTokens = 0;
    bool isPinned = false;
    bool isArchived = false;
    WorkspaceInfo workspace;
    ProjectSettings settings;
    AgentMode agentMode = AgentMode::chat;
    AgentConfig agentConfig;
    ApprovalReviewerConfig approvalReviewer;
    QStringList selectedToolIds;
    QStringList selectedSkillIds;
    bool isDefaultTitle = false;

    // None keeps the old value for every argument (lastMessageAt cannot be cleared).
    ChatProject copyWith(const ChatProjectChanges &changes) const;

    // Depends on agentMode only; kind plays no part.
    bool isAgent() const { return agentMode == AgentMode::agent; }
    // Tool ids beginning with "kb/" (case-sensitive): the knowledge-base tools.
    int selectedKBToolCount() const;

    bool operator==(const ChatProject &) const = default;
};

// Seven fields have no entry and so stay fixed through copyWith: id, kind, providerId, createdAt,
// isPinned, isArchived and workspace.
struct ChatProjectChanges
{
    std::optional<AgentConfig> agentConfig;
    std::optional<AgentMode> agentMode;
    std::optional<ApprovalReviewerConfig> approvalReviewer;
    std::optional<bool> isDefaultTitle;
    std::optional<QDateTime> lastMessageAt;
    std::optional<int> messageCount;
    std::optional<QStringList> selectedSkillIds;
    std::optional<QStringList> selectedToolIds;
    // Replaces the whole record. To change only the temperature, copy the project's settings,
    // alter that one field and pass the copy, or the rest falls back to defaults.
    std::optional<ProjectSettings> settings;
    std::optional<QString> systemPrompt;
    std::optional<QString> threadId;
    // Setting a title leaves isDefaultTitle as it was, so pass both when the title stops being the
    // default.
    std::optional<QString> title;
    std::optional<qint64> totalTokens;
    std::optional<QDateTime> updatedAt;
};
