#pragma once

#include "core/async/async_result.h"
#include "core/async/stream.h"
#include "core/state/providers.h"
#include "features/llm/data/services/llm_grpc_service.h"
#include "features/llm/domain/models/chat/chat_message.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/presentation/providers/llm_title_generator.h"
#include "features/llm/presentation/providers/run_session_registry.h"
#include "features/llm/presentation/providers/stream/stream_session_state.h"

#include <QCoro/QCoroTask>

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

// How a send ended. A start that fails otherwise raises its error.
enum class MessageSendOutcome {
    notStarted,
    awaitingConfirmation,
    completed,
    cancelled,
    interrupted,
    superseded,
    failed
};
QString enumName(MessageSendOutcome value);

// The thread the message list must show.
struct MessageListScope
{
    QString projectId;
    QString threadId;

    bool operator==(const MessageListScope &) const = default;
};

template <>
struct std::hash<MessageListScope>
{
    std::size_t operator()(const MessageListScope &s) const noexcept
    {
        return static_cast<std::size_t>(qHashMulti(0, s.projectId, s.threadId));
    }
};

// A boolean the screens and the runtime set.
class FlagNotifier final : public Notifier<bool>
{
public:
    bool build() override { return false; }
    void set(bool value) { setState(value); }
};

// Present only for a current project with a project id and a thread id.
extern const Provider<std::optional<MessageListScope>> messageListScopeProvider;
// True while a run of the current list is being started or streamed.
extern const NotifierProvider<FlagNotifier> isGeneratingProvider;
// Whether the chat's project-files panel is open; a run's first artifacts open it.
extern const NotifierProvider<FlagNotifier> chatProjectFilesVisibleProvider;

class RunCollaborationModeNotifier final : public Notifier<RunCollaborationMode>
{
public:
    explicit RunCollaborationModeNotifier(const QString &) {}
    RunCollaborationMode build() override { return RunCollaborationMode::execute; }
    void set(RunCollaborationMode mode) { setState(mode); }
};

// Keyed by thread id.
extern const NotifierProviderFamily<RunCollaborationModeNotifier, QString> runCollaborationModeProvider;

// Answers the secret requirements of a regeneration's source run with the
// inputs, or none to abandon.
using RegenerationSecretPrompt = std::function<QCoro::Task<std::optional<QList<SkillSecretInputFields>>>(
    QList<SkillSecretInputRequirement> requirements)>;

// The assistant message of a regeneration and the user message it answered.
std::optional<std::pair<ChatMessage, ChatMessage>> resolveRegenerationSource(const QList<ChatMessage> &messages,
                                                                             const QString &assistantMessageId);

// The messages of the current thread, oldest first; the only writer of that
// list. Only the holder of the current run owner token changes it: every late
// callback of a run checks ownership first and then does nothing.
class MessageListNotifier final : public AsyncNotifier<QList<ChatMessage>>
{
public:
    ~MessageListNotifier() override;

    QCoro::Task<QList<ChatMessage>> build() override;

    // Secret values are overwritten with zeros on every exit.
    QCoro::Task<MessageSendOutcome> sendMessage(QString text,
                                                std::optional<QList<llmpb::Attachment>> attachments = std::nullopt,
                                                QList<SkillSecretInputFields> skillSecretInputs = {});
    // ArgumentError "inputBinding" unless the binding is a valid voice binding.
    QCoro::Task<MessageSendOutcome> sendVoiceMessage(QString text, RunInputBinding inputBinding,
                                                     QList<SkillSecretInputFields> skillSecretInputs = {});
    // Raises when the authoritative cancel fails; the run then keeps streaming.
    QCoro::Task<> cancelGeneration();
    void clearMessages();
    // Never raises.
    QCoro::Task<> rateMessage(QString messageId, int rating);
    QCoro::Task<> regenerateMessage(QString assistantMessageId, RegenerationSecretPrompt secretPrompt);
    QCoro::Task<bool> retryRunObservation();
    QCoro::Task<> generateTitleForProject(ChatProject project);

    // The scope whose messages the list holds; none while loading or after a failed load.
    std::optional<MessageListScope> loadedScope() const { return m_loadedScope; }
    std::optional<QString> activeRunId() const { return m_activeRunId; }

private:
    struct RunOwner
    {
    };
    using OwnerToken = std::shared_ptr<const RunOwner>;
    struct SendContext;
    struct ResumeContext;
    using StartAction = std::function<QCoro::Task<RunStreamSession>()>;

    QCoro::Task<MessageSendOutcome> sendWith(QString text, RunInputBinding binding,
                                             QList<SkillSecretInputFields> secrets,
                                             std::optional<QList<llmpb::Attachment>> attachments);
    QCoro::Task<MessageSendOutcome> consumeNewRun(ChatProject project, StartAction start, ChatMessage userMessage);
    void finishSend(const std::shared_ptr<SendContext> &context);
    void onSendEvent(const std::shared_ptr<SendContext> &context, const StreamEvent &event);
    void onSendError(const std::shared_ptr<SendContext> &context, const std::exception_ptr &error);
    void onSendDone(const std::shared_ptr<SendContext> &context);

    QCoro::Task<QList<ChatMessage>> loadMessages(MessageListScope scope);
    QCoro::Task<QList<ChatMessage>> loadPersistedMessages(MessageListScope scope);
    void adoptMessageIdentity(const QString &localId, const QString &stableId);
    QCoro::Task<> adoptRunMessageIdentities(QString projectId, QString runId, QString localAssistantId,
                                            QString localUserId);

    QCoro::Task<> resumeActiveRun(QString projectId, std::optional<QString> backgroundRunId);
    void onResumeEvent(const std::shared_ptr<ResumeContext> &context, const StreamEvent &event);
    void finishRecoveredRun(const QString &projectId, const OwnerToken &owner);
    QCoro::Task<> reloadCurrentMessages();

    void detachLocalStream(const std::optional<MessageListScope> &previousScope = std::nullopt);
    void trackBackgroundRun(const ChatProject &project, const QString &runId);
    void trackBackgroundRunForScope(const MessageListScope &scope, const QString &runId);

    void updateAssistant(const QString &assistantId, const ChatMessage &message);
    void handleStreamError(const std::exception_ptr &error, const QString &assistantId, const ChatMessage &message);
    void publish(QList<ChatMessage> messages);
    void rebuildMsgIndex();
    const QList<ChatMessage> *messages() const;
    bool isCurrentProject(const QString &projectId) const;
    bool ownsRun(const QString &projectId, const OwnerToken &owner) const;
    std::optional<ChatProject> presentProject() const;
    void setGenerating(bool generating);
    void setActiveExecutionRun(std::optional<QString> runId);
    ProviderContainer &container() const;

    LLMRunService *m_service = nullptr;
    TimerFactory *m_timers = nullptr;
    std::optional<MessageListScope> m_loadedScope;
    QHash<QString, qsizetype> m_msgIndex;
    OwnerToken m_runOwner;
    OwnerToken m_cancelledOwner;
    std::optional<QString> m_activeRunId;
    std::optional<StreamSubscription> m_subscription;
    std::shared_ptr<AsyncResult<void>> m_streamCompletion;
    std::shared_ptr<const RunOwner> m_resumeToken;
    std::shared_ptr<TitleGenerator> m_titleGenerator;
    std::unique_ptr<RunWorkspaceRefreshPolicy> m_refreshPolicy;
};

extern const AsyncNotifierProvider<MessageListNotifier> messageListProvider;
