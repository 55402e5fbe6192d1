#pragma once

#include "protocol/llm/llm_messages.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// Model parameters of a project as the chat settings dialog edits them.
struct ProjectSettingsValues
{
    double temperature = 0.7;
    int maxTokens = 262'144;
    double topP = 1.0;
    double frequencyPenalty = 0.0;
    int candidateMemoryTtlDays = 30;

    bool operator==(const ProjectSettingsValues &) const = default;
};

struct AgentConfigValues
{
    int maxSteps = 10;
    bool requireStepApproval = false;
    QString summaryStyle{};
    bool codingEnabled = false;

    bool operator==(const AgentConfigValues &) const = default;
};

// The project's values, or the defaults when the record lacks them.
ProjectSettingsValues projectSettingsOf(const llmpb::Project &project);
AgentConfigValues agentConfigOf(const llmpb::Project &project);
llmpb::ApprovalReviewerConfig approvalReviewerOf(const llmpb::Project &project);

// The code of the workspace's failure, none without one; an unspecified,
// success or unknown code reads as ERROR_CODE_INTERNAL_ERROR.
std::optional<tessaramundelion::client::common::ErrorCode> workspaceFailureCode(const llmpb::WorkspaceInfo &workspace);

// Range checked (temperature 0 to 2, max tokens 1 to 1,048,576, top-p 0 to 1,
// frequency penalty -2 to 2, retention 1 to 365 days, steps 1 to 50); a value
// outside throws ArgumentError named after the field.
llmpb::ProjectSettings buildProjectSettings(const ProjectSettingsValues &values);
llmpb::AgentConfig buildAgentConfig(const AgentConfigValues &values);

// The reviewer runs on the chosen local provider; without one it is off.
llmpb::ApprovalReviewerConfig buildApprovalReviewerConfig(const std::optional<QString> &providerId);

// What a save changes; an absent member leaves the project's value alone. An
// empty tool or skill list empties the selection through its clear flag.
struct ProjectUpdate
{
    std::optional<QString> title{};
    std::optional<QString> providerId{};
    std::optional<QString> systemPrompt{};
    std::optional<llmpb::ProjectSettings> settings{};
    std::optional<llmpb::AgentMode> agentMode{};
    std::optional<llmpb::AgentConfig> agentConfig{};
    std::optional<llmpb::ApprovalReviewerConfig> approvalReviewer{};
    std::optional<QStringList> selectedToolIds{};
    std::optional<QStringList> selectedSkillIds{};
};
llmpb::UpdateProjectRequest buildUpdateProjectRequest(const QString &projectId, const ProjectUpdate &update);

llmpb::ListProjectsRequest buildListProjectsRequest(const QString &pageToken);
llmpb::ValidateApprovalReviewerRequest buildValidateApprovalReviewerRequest(const QString &providerId);
llmpb::DeleteProjectRequest buildDeleteProjectRequest(const QString &requestId, const QString &projectId,
                                                      llmpb::ProjectWorkspaceDisposition disposition);
llmpb::GetProjectConceptGraphRequest buildProjectConceptGraphRequest(const QString &projectId);

// pageSize 1 to 200, else ArgumentError "pageSize"; no cursor on the first page.
llmpb::ListProjectMemoriesRequest buildListProjectMemoriesRequest(
    const QString &projectId, const QList<llmpb::WorkspaceMemoryTrustLevel> &trustLevels,
    const QList<llmpb::WorkspaceMemoryStatus> &statuses, int pageSize, bool includeExpired,
    const std::optional<llmpb::ProjectMemoryCursor> &cursor);

// What a memory mutation knows of the item it changes.
struct ProjectMemoryItemState
{
    QString itemId{};
    llmpb::WorkspaceMemoryTrustLevel trustLevel = llmpb::WORKSPACE_MEMORY_TRUST_LEVEL_UNSPECIFIED;
    llmpb::WorkspaceMemoryStatus status = llmpb::WORKSPACE_MEMORY_STATUS_UNSPECIFIED;
    qint64 updatedAt = 0;
    QString targetText{};
};

llmpb::SetProjectMemoryTrustRequest buildConfirmProjectMemoryRequest(const QString &projectId,
                                                                     const ProjectMemoryItemState &item);
// Only an active item: StateError "Only active memory can be revoked".
llmpb::RevokeProjectMemoryRequest buildRevokeProjectMemoryRequest(const QString &projectId,
                                                                  const ProjectMemoryItemState &item);
// Only an active item and a corrected text of 1 to 4096 characters after
// trimming: ArgumentError "Active memory and corrected text are required".
llmpb::CorrectProjectMemoryRequest buildCorrectProjectMemoryRequest(const QString &projectId,
                                                                    const ProjectMemoryItemState &item,
                                                                    const QString &correctedText);
llmpb::ForgetProjectMemoryRequest buildForgetProjectMemoryRequest(const QString &projectId,
                                                                  const ProjectMemoryItemState &item);
llmpb::RebuildProjectMemoryIndexRequest buildRebuildProjectMemoryIndexRequest(const QString &projectId);

// An exported memory file: 1 to 524,288 bytes holding one bundle. Otherwise
// ArgumentError "Invalid project memory import file size" or FormatError
// "Invalid project memory protobuf bundle", and no request is built.
llmpb::ProjectMemoryImportBundle readProjectMemoryFile(QByteArrayView bytes);
llmpb::PreviewProjectMemoryImportRequest buildPreviewProjectMemoryImportRequest(
    const QString &projectId, const llmpb::ProjectMemoryImportBundle &bundle);
llmpb::ImportProjectMemoriesRequest buildImportProjectMemoriesRequest(const QString &projectId,
                                                                      const llmpb::ProjectMemoryImportBundle &bundle,
                                                                      const QString &expectedPlanSha256);
