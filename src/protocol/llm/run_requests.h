#pragma once

#include "protocol/llm/llm_messages.h"
#include "protocol/llm/skill_secrets.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <variant>
#include <vector>

// Upload frames carry at most this many bytes of the file each.
inline constexpr qsizetype kRunAttachmentChunkBytes = 262'144;

struct ChatRequestFields
{
    QString threadId{};
    QString userMessage{};
    QList<llmpb::Attachment> attachments{};
    QStringList selectedToolIds{};
    QStringList selectedSkillIds{};
    llmpb::ReasoningEffort reasoningEffort = llmpb::REASONING_EFFORT_UNSPECIFIED;
    llmpb::CollaborationMode collaborationMode = llmpb::COLLABORATION_MODE_DEFAULT;
    bool webSearchEnabled = false;
};

// The chat request of a new run; the per-run overrides are never set.
llmpb::ChatRequest buildChatRequest(const ChatRequestFields &fields);

llmpb::AttachmentKind attachmentKindFor(bool isFolder, bool isImage);

// An attachment the chat input sends; localPath only when the node agent runs
// on this machine.
llmpb::Attachment buildChatAttachment(llmpb::AttachmentKind kind, const QString &name, const QString &mimeType,
                                      qint64 size, const std::optional<QString> &localPath);

// A remote node agent gets files through an upload; a folder cannot go that way.
void requireUploadableAttachmentKind(llmpb::AttachmentKind kind);

// One typed answer value: text (also secret answers), yes/no, whole number,
// other number, or the chosen options.
using UserInputChoice = std::variant<QString, bool, qint64, double, QStringList>;
llmpb::UserInputValue buildUserInputValue(const UserInputChoice &choice);

llmpb::RunInputContext buildTextInputContext();
llmpb::RunInputContext buildVoiceInputContext(const QString &mediaSessionId, const QString &mediaSessionGeneration,
                                              const QString &inputTurnId);

struct GoalBinding
{
    QString goalId{};
    qint64 expectedVersion = 0;
};

// The start request; secret values are copied in. Pair it with a
// SkillSecretWipe over the same inputs.
llmpb::StartRunRequest buildStartRunRequest(llmpb::ChatRequest chatRequest, const QString &requestId,
                                            llmpb::RunInputContext inputContext,
                                            const QList<SkillSecretInputFields> &secrets,
                                            const std::optional<GoalBinding> &goal);
llmpb::RegenerateRunRequest buildRegenerateRunRequest(const QString &sourceRunId, const QString &requestId,
                                                      const QList<SkillSecretInputFields> &secrets);

// A start succeeded only with success set and a run that has an id.
bool isSuccessfulStart(const llmpb::StartRunResponse &response);
// The answer the client makes itself when a lost start turns out to have run.
llmpb::StartRunResponse startResponseForFoundRun(const llmpb::Run &run);

llmpb::GetRunRequest buildGetRunRequest(const QString &runId);
llmpb::GetRunRequest buildRunStartLookupRequest(const QString &requestId, const QString &threadId);

llmpb::UploadRunAttachmentRequest buildUploadMetadataFrame(const QString &projectId, const QString &name,
                                                           llmpb::AttachmentKind kind, const QString &mimeType,
                                                           qint64 declaredSize);
// Splits one block of the file read into chunk frames, in order.
std::vector<llmpb::UploadRunAttachmentRequest> buildUploadChunkFrames(QByteArrayView block);

llmpb::ListRunsRequest buildListRunsRequest(const QString &threadId, int pageSize, const QString &pageToken);
llmpb::WatchRunRequest buildWatchRunRequest(const QString &runId);
llmpb::ResolveRunArtifactAccessRequest buildArtifactAccessRequest(const QString &artifactId, bool containingDirectory);
llmpb::GetRunRuntimeMetricsSummaryRequest buildRuntimeMetricsSummaryRequest(const QString &threadId);
// Only 7, 30 or 90 days; anything else fails with ArgumentError "days".
llmpb::GetUsageAnalyticsRequest buildUsageAnalyticsRequest(int days, int utcOffsetMinutes);

struct ApprovalAnswerFields
{
    QString questionId{};
    std::optional<UserInputChoice> value{}; // none: the older plain text answer
    QString plainAnswer{};
};

// decision is never RUN_APPROVAL_DECISION_CONTINUE_WITHOUT_ANSWER from this client.
llmpb::ResolveRunApprovalRequest buildResolveRunApprovalRequest(const QString &approvalId, const QString &projectId,
                                                                const QString &runId,
                                                                llmpb::RunApprovalDecision decision,
                                                                const QList<ApprovalAnswerFields> &answers,
                                                                const QString &requestId);
