/*
 * Takes the draft from the composer to a run, either as a new message or as guidance for a run in
 * progress, and reports the outcome. submitComposer picks the route: guidance while generating,
 * otherwise sendMessage once the conversation snapshot is loaded; both routes turn the pending
 * attachments into messages through buildAttachments. Spoken commands pass their own checks,
 * replace the draft and then take the same entry point. The widget can be destroyed at any
 * co_await, so each coroutine keeps a QPointer to it where it needs the widget afterwards, and
 * reaches the provider container through a local pointer instead of a member. m_sending and
 * m_submittingGuidance turn away a second submit while the first is still being prepared.
 */
#include "features/llm/ui/widgets/chat/composer/chat_input.h"

#include "base/errors.h"
#include "core/async/outcome.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/log/log.h"
#include "core/navigation/navigator.h"
#include "core/state/provider_awaiters.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/llm/presentation/providers/chat_attachment_messages.h"
#include "features/llm/presentation/providers/llm_goal_providers.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/llm/presentation/providers/llm_providers.h"
#include "features/llm/presentation/providers/llm_skill_tool_providers.h"
#include "features/llm/presentation/providers/messages/conversation_recovery_provider.h"
#include "features/llm/presentation/providers/messages/current_message_snapshot_provider.h"
#include "features/llm/presentation/providers/messages/first_visible_ai_answer_sender.h"
#include "features/llm/presentation/providers/voice/speech_input_controller.h"
#include "features/llm/presentation/screens/composer_rules.h"
#include "features/llm/ui/widgets/chat/composer/chat_input_parts.h"
#include "features/llm/ui/widgets/chat/message_blocks/message_bubble.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>

#include <algorithm>

namespace {

const char *const kNotReadyFallback =
    "The conversation is still loading. Your draft was restored; wait a moment and try again.";

// Empty covers two cases: the provider has no value to give, or its value holds no project. The
// AsyncValue stays in a local because the pointer taken from it points inside it.
std::optional<ChatProject> currentProject(ProviderContainer &container)
{
    const AsyncValue<std::optional<ChatProject>> value = container.read(currentProjectProvider);
    const std::optional<ChatProject> *project = value.valueOrNull();
    return project ? *project : std::nullopt;
}

// Leaves the sending mark when a send leaves before clearing its draft.
class SendingMark final
{
public:
    // Raises the flag at once, so a submit that arrives while the owner of this mark is suspended
    // already sees it.
    SendingMark(QPointer<ChatInput> owner, bool *flag)
        : m_owner(std::move(owner))
        , m_flag(flag)
    {
        *m_flag = true;
    }
    ~SendingMark() { release(); }
    Q_DISABLE_COPY_MOVE(SendingMark)
    void release()
    {
        // The flag is a member of the widget, so it may be written only while the widget lives;
        // the QPointer turns null when the widget is destroyed.
        if (m_owner && m_flag)
            *m_flag = false;
        // Makes a second release do nothing. sendMessage releases right after clearing the draft,
        // yet the destructor runs only when the coroutine ends; by then a later send may have
        // raised the flag again, and the old mark must not lower it.
        m_flag = nullptr;
    }

private:
    QPointer<ChatInput> m_owner;
    bool *m_flag;
};

} // namespace

// A failed cancel becomes an Outcome instead of an exception, so it ends as a titled error message
// and the caller sees no throw. Success shows nothing here.
QCoro::Task<> ChatInput::stopGeneration()
{
    QPointer<ChatInput> self(this);
    ProviderContainer *container = &m_container;
    auto cancel = awaitOutcome(container->notifier(messageListProvider).cancelGeneration(), publicFailure);
    const Outcome<void> cancelled = co_await cancel;
    if (!cancelled && self) {
        AppFeedbackErrorOptions options;
        options.title = chat_input_parts::text(*container, "llm.run.cancel_failed", "取消本轮任务失败");
        container->notifier(appFeedbackProvider).error(cancelled.failure(), options);
    }
}

QCoro::Task<> ChatInput::submitComposer(RunInputBinding inputBinding, bool requireCompletion)
{
    QPointer<ChatInput> self(this);
    ProviderContainer *container = &m_container;
    if (m_submittingGuidance) {
        if (requireCompletion)
            throw StateError(QStringLiteral("AI 工作台正在提交引导信息"));
        co_return;
    }
    // Tested before the generating state: a second Enter while attachments or secrets of the first
    // send are being prepared is dropped, not turned into guidance.
    if (m_sending) {
        if (requireCompletion)
            throw StateError(QStringLiteral("AI 工作台正在发送上一条消息"));
        co_return;
    }
    // A running answer sends the draft down the guidance route before the content and snapshot
    // checks below; sendGuidance does its own check for content and for an active run.
    if (container->read(isGeneratingProvider)) {
        auto guidance = sendGuidance();
        co_await std::move(guidance);
        co_return;
    }
    // Nothing to send shows nothing, loaded or not.
    if (!composer_rules::hasContent(draft(), int(m_attachments.size()))) {
        if (requireCompletion)
            throw StateError(QStringLiteral("语音命令为空"));
        co_return;
    }
    // A snapshot that is not loaded gets one recovery attempt before the send is given up. The
    // draft has not been touched yet, so each exit in this block leaves it in the field.
    if (!snapshotLoaded()) {
        const ConversationRecovery recovery = container->read(conversationRecoveryProvider);
        auto run = awaitOutcome(recovery(), publicFailure);
        const Outcome<void> recovered = co_await run;
        if (!recovered) {
            if (self)
                container->notifier(appFeedbackProvider).error(recovered.failure());
            if (requireCompletion)
                std::rethrow_exception(recovered.error());
            co_return;
        }
        if (!self) {
            if (requireCompletion)
                throw StateError(QStringLiteral("AI 工作台已卸载"));
            co_return;
        }
        // Checked again because a recovery that ends without error does not by itself mean the
        // snapshot is there.
        if (!self->snapshotLoaded()) {
            // Without the local service the conversation never loads: "still
            // loading" would not be true. The draft stays in the composer.
            container->notifier(appFeedbackProvider)
                .warning(isChannelAvailable()
                             ? chat_input_parts::text(*container, "chat.input.not_ready", kNotReadyFallback)
                             : chat_input_parts::text(*container, "chat.input.local_service_unavailable",
                                                      kNodeAgentUnavailableText.toUtf8().constData()));
            if (requireCompletion)
                throw StateError(QStringLiteral("语音交互记录尚未加载完成"));
            co_return;
        }
    }
    // The draft is not passed along: sendMessage reads the field itself, so text edited during the
    // recovery is what goes out.
    auto send = self->sendMessage(std::move(inputBinding), requireCompletion);
    co_await std::move(send);
}

QCoro::Task<> ChatInput::sendMessage(RunInputBinding inputBinding, bool requireCompletion)
{
    QPointer<ChatInput> self(this);
    ProviderContainer *container = &m_container;
    // Both forms are kept: the trimmed one is sent, the untrimmed one goes back into the field on
    // failure. For "  hi  " the message is "hi" and the restored draft is "  hi  ".
    const QString untrimmed = draft();
    const QString content = untrimmed.trimmed();
    // Repeats the check of submitComposer because the draft may have been emptied while the
    // recovery was awaited.
    if (content.isEmpty() && m_attachments.isEmpty()) {
        if (requireCompletion)
            throw StateError(QStringLiteral("语音命令为空"));
        co_return;
    }
    const std::optional<ChatProject> project = currentProject(*container);
    if (!project) {
        if (requireCompletion)
            throw StateError(QStringLiteral("AI 工作台尚未加载完成"));
        co_return;
    }
    // From here until the draft is cleared further submits are refused. The early returns below
    // need no cleanup, as the mark's destructor lowers the flag.
    SendingMark sending(self, &m_sending);
    // An empty optional means the requirements are not known; an empty list means they are known
    // and nothing has to be asked. The two must not be merged, since the first stops the send and
    // the second lets it through.
    std::optional<QList<SkillSecretInputRequirement>> requirements =
        container->read(availableSkillsProvider).secretInputRequirements(project->selectedSkillIds);
    // The skill list is loaded only when the project has skills selected, and the requirements are
    // then read again because load() hands back no result.
    if (!requirements && !project->selectedSkillIds.isEmpty()) {
        auto load = container->notifier(availableSkillsProvider).load();
        co_await std::move(load);
        if (!self)
            co_return;
        requirements = container->read(availableSkillsProvider).secretInputRequirements(project->selectedSkillIds);
    }
    if (!requirements) {
        const QString stale = chat_input_parts::text(
            *container, "llm.skill_secret.dependencies_stale",
            "Skill credential requirements are incomplete. Refresh the Skill list and try again.");
        container->notifier(appFeedbackProvider).error(stale);
        if (requireCompletion)
            throw StateError(stale);
        co_return;
    }
    SkillSecretAnswer secrets;
    if (!requirements->isEmpty()) {
        // The dialog is opened only when at least one secret is required. No answer ends the send
        // while the draft is still in the field, so nothing has to be restored.
        const SkillSecretDialogFn dialog = container->read(skillSecretInputDialogProvider);
        auto ask = dialog(this, *requirements);
        std::optional<SkillSecretAnswer> answer = co_await std::move(ask);
        if (!answer) {
            if (requireCompletion)
                throw StateError(QStringLiteral("Agent Run 未启动"));
            co_return;
        }
        secrets = std::move(*answer);
        // The secrets are wiped by hand on this exit because the scope guard below does not exist
        // yet.
        if (!self) {
            secrets.values->wipe();
            co_return;
        }
    }
    // Every way out from here zeroes the secret values.
    const std::shared_ptr<SkillSecretValues> secretValues = secrets.values;
    // The guard holds its own shared pointer, so the wipe also works after the widget is gone and
    // when an exception leaves the coroutine. It dereferences the pointer even if no dialog ran,
    // so a default SkillSecretAnswer must carry a non-null values object.
    const auto wipe = qScopeGuard([secretValues] { secretValues->wipe(); });

    // Attachments are built before the draft is cleared, so a failure here only needs a message:
    // text and panel are still in place.
    auto build = awaitOutcome(buildAttachments(project->id), publicFailure);
    const Outcome<QList<llmpb::Attachment>> built = co_await build;
    if (!built) {
        if (self)
            container->notifier(appFeedbackProvider).error(built.failure());
        if (requireCompletion)
            std::rethrow_exception(built.error());
        co_return;
    }
    const QList<llmpb::Attachment> &attachmentMessages = *built;
    if (!self)
        co_return;
    // Copied before clearComposer so that a failed or unstarted run can put the panel's list back.
    const QList<PendingChatAttachment> sentAttachments = m_attachments;
    clearComposer();
    // Released now and not at the end of the coroutine, because the run is awaited below. With the
    // flag still up, a submit during the run would be refused and could not become guidance.
    sending.release();
    const QString message =
        content.isEmpty() ? chat_input_parts::text(*container, "chat.input.attachment_only", "请查看附件") : content;
    const std::shared_ptr<FirstVisibleAiAnswerSender> sender = container->read(firstVisibleAiAnswerSenderProvider);
    // No attachments are passed as an empty optional, not as an empty list.
    std::optional<QList<llmpb::Attachment>> attached;
    if (!attachmentMessages.isEmpty())
        attached = attachmentMessages;
    auto run = awaitOutcome(inputBinding.origin == RunInputOrigin::voice
                                ? sender->sendVoice(message, inputBinding, project->id, secrets.inputs)
                                : sender->send(message, project->id, attached, secrets.inputs),
                            publicFailure);
    const Outcome<MessageSendOutcome> sent = co_await run;
    if (!sent) {
        // The draft goes back before the provider check, which may have to wait for a fresh list;
        // the user gets the text back without that delay.
        const std::exception_ptr error = sent.error();
        if (self)
            self->restoreComposer(untrimmed, sentAttachments);
        // Only an invalid request leads to the provider check. If the project's provider is
        // missing from the list, a warning with a way to Settings takes the place of the general
        // error; otherwise the code falls through to that error.
        if (composer_rules::isInvalidRequest(error)) {
            auto check = isCurrentProviderReady(project->providerId);
            const bool ready = co_await std::move(check);
            if (!ready) {
                if (!self) {
                    if (requireCompletion)
                        std::rethrow_exception(error);
                    co_return;
                }
                AppFeedbackActionOptions options;
                options.actionLabel =
                    chat_input_parts::text(*container, "chat.input.provider_not_ready_action", "Open Settings");
                // The action can be pressed long after this coroutine has ended, so it carries its
                // own guarded pointer and does nothing once the composer is gone.
                QPointer<ChatInput> target = self;
                options.onAction = [target] {
                    if (target)
                        Navigator::go(target, QStringLiteral("/settings"));
                };
                container->notifier(appFeedbackProvider)
                    .warning(chat_input_parts::text(*container, "chat.input.provider_not_ready",
                                                    "The current AI Provider has not passed validation. Test the "
                                                    "connection in Settings and try again."),
                             options);
                if (requireCompletion)
                    std::rethrow_exception(error);
                co_return;
            }
        }
        if (self) {
            AppFeedbackErrorOptions options;
            options.dataState = composer_rules::sendFailureDataState(error);
            container->notifier(appFeedbackProvider).error(sent.failure(), options);
        }
        if (requireCompletion)
            std::rethrow_exception(error);
        co_return;
    }
    const MessageSendOutcome outcome = *sent;
    // Any outcome other than these two leaves the composer cleared. These two come back without an
    // exception, yet the draft must return to the field, as after a failure.
    if (outcome != MessageSendOutcome::notStarted && outcome != MessageSendOutcome::awaitingConfirmation)
        co_return;
    if (!self) {
        if (requireCompletion)
            throw StateError(QStringLiteral("Agent Run 未启动"));
        co_return;
    }
    self->restoreComposer(untrimmed, sentAttachments);
    container->notifier(appFeedbackProvider)
        .warning(outcome == MessageSendOutcome::notStarted
                     ? chat_input_parts::text(*container, "chat.input.not_ready", kNotReadyFallback)
                     : chat_input_parts::text(*container, "stream.start_unconfirmed", kNotReadyFallback));
    if (requireCompletion)
        throw StateError(QStringLiteral("Agent Run 未启动"));
}

QCoro::Task<QList<llmpb::Attachment>> ChatInput::buildAttachments(QString projectId)
{
    // The list as it stands now: edits of the panel meanwhile never fail the send.
    const QList<PendingChatAttachment> pending = m_attachments;
    if (pending.isEmpty())
        co_return QList<llmpb::Attachment>{};
    QPointer<ChatInput> self(this);
    ProviderContainer *container = &m_container;
    // Whether the service runs on this machine is asked anew for each build with attachments. The
    // local result is what the build uses, so it works without the widget; the member is only
    // updated if the widget still lives.
    const SameMachineCheck check = container->read(sameMachineCheckProvider);
    auto ask = check();
    const bool same = co_await std::move(ask);
    if (self)
        self->m_sameMachine = same;
    auto build = buildAttachmentMessages(pending, same, projectId, container->read(runAttachmentUploadProvider));
    QList<llmpb::Attachment> messages = co_await std::move(build);
    co_return messages;
}

// Called only after a send has failed as an invalid request, to choose the message shown. Ready
// means that the id appears in a freshly fetched list: id "a" against providers "b" and "c" gives
// false, and so does an empty id.
QCoro::Task<bool> ChatInput::isCurrentProviderReady(QString providerId)
{
    if (providerId.isEmpty())
        co_return false;
    ProviderContainer *container = &m_container;
    try {
        // Dropping the cached list first makes the wait below settle on current data, not on what
        // was known before the failure.
        container->invalidate(llmProviderListProvider);
        SettledValue<QList<ProviderDetail>> settled(*container, llmProviderListProvider);
        const AsyncValue<QList<ProviderDetail>> list = co_await std::move(settled);
        const QList<ProviderDetail> *providers = list.valueOrNull();
        // A list that cannot be had counts as ready, so the user sees the original send error and
        // not a claim about the provider that was never confirmed.
        if (list.hasError() || !providers)
            co_return true;
        const bool found = std::any_of(providers->begin(), providers->end(),
                                       [&](const ProviderDetail &provider) { return provider.id == providerId; });
        co_return found;
    } catch (...) {
        // The run's own answer decides then; the check only spares a doomed send.
        Log::w(QStringLiteral("[Chat] 无法确认模型提供方是否可用"), LogError(std::current_exception()));
        co_return true;
    }
}

QCoro::Task<> ChatInput::sendGuidance()
{
    QPointer<ChatInput> self(this);
    ProviderContainer *container = &m_container;
    // The run id is taken once, before any wait, so the guidance goes to the run that was active
    // at submit even if another becomes active meanwhile.
    const std::optional<QString> runId = container->read(activeExecutionRunIdProvider);
    const QString untrimmed = draft();
    if (!composer_rules::hasActiveRun(runId) || !composer_rules::hasContent(untrimmed, int(m_attachments.size())))
        co_return;
    // Raised before the first wait to turn away a second submit; refresh() follows each change of
    // the flag so that the controls match it. Each later exit with a living widget must lower it
    // again, or the composer would refuse every further submit.
    m_submittingGuidance = true;
    refresh();
    const std::optional<ChatProject> project = currentProject(*container);
    if (!project) {
        m_submittingGuidance = false;
        refresh();
        co_return;
    }
    auto submitting = awaitOutcome(submitGuidance(project->id, untrimmed, *runId), publicFailure);
    const Outcome<void> submitted = co_await submitting;
    if (!self)
        co_return;
    // Unlike sendMessage, the draft is cleared only after success, so a failure needs no restore.
    // Invalidating the guidance provider makes its next read include what was just sent.
    if (submitted) {
        self->clearComposer();
        container->invalidate(activeRunGuidanceProvider);
        container->notifier(appFeedbackProvider)
            .info(chat_input_parts::text(*container, "chat.input.guidance_sent", "引导已发送"));
    } else {
        AppFeedbackErrorOptions options;
        options.title = chat_input_parts::text(*container, "chat.input.guidance_failed", "引导发送失败");
        container->notifier(appFeedbackProvider).error(submitted.failure(), options);
    }
    self->m_submittingGuidance = false;
    self->refresh();
}

// Builds the attachments and hands the guidance to the run.
QCoro::Task<> ChatInput::submitGuidance(QString projectId, QString untrimmed, QString runId)
{
    // Errors are not caught here; they travel to awaitOutcome in sendGuidance. After the wait only
    // the container and the by-value parameters are used, so a destroyed widget does not stop the
    // guidance.
    ProviderContainer *container = &m_container;
    auto build = buildAttachments(projectId);
    const QList<llmpb::Attachment> attachments = co_await std::move(build);
    // Text of nothing but spaces counts as empty: with a picture attached, "   " is sent as the
    // fixed attachment text.
    const QString content = untrimmed.trimmed().isEmpty()
                                ? chat_input_parts::text(*container, "chat.input.attachment_only", "请查看附件")
                                : untrimmed.trimmed();
    std::optional<QList<llmpb::Attachment>> attached;
    if (!attachments.isEmpty())
        attached = attachments;
    const RunGuidanceSubmitter submit = container->read(runGuidanceSubmitterProvider);
    auto call = submit(attached, content, RunGuidanceRuntimeMode::nextSafeBoundary, runId);
    co_await std::move(call);
}

QCoro::Task<> ChatInput::handleSpeechCommand(SpeechWorkbenchCommand command)
{
    QPointer<ChatInput> self(this);
    ProviderContainer *container = &m_container;
    composer_rules::SpeechCommandContext context;
    context.scope = container->read(profileIdentityScopeProvider);
    context.activeSpaceId = container->read(activeSpaceIdProvider);
    context.project = currentProject(*container);
    // The target is checked before anything is changed, so a command meant for another context
    // leaves the user's draft alone.
    if (const std::optional<QString> failure = composer_rules::speechCommandTargetFailure(command, context))
        throw StateError(*failure);
    {
        // Waits for the message list to settle, since the snapshot check below needs the
        // conversation to have had its chance to load. The braces end the waiting object before
        // the widget is used again.
        SettledValue<QList<ChatMessage>> loaded(*container, messageListProvider);
        co_await std::move(loaded);
    }
    if (!self)
        throw StateError(QStringLiteral("AI 工作台已卸载"));
    if (const std::optional<QString> failure =
            composer_rules::speechCommandSnapshotFailure(command, container->read(currentMessageSnapshotProvider)))
        throw StateError(*failure);
    // The typed draft is replaced only after both checks have passed. Passing true below lets
    // refusals such as a send already in progress reach the caller as an exception instead of a
    // quiet return.
    self->replaceWithSpeechTranscript(command.transcript);
    auto submit = self->submitComposer(command.binding, true);
    co_await std::move(submit);
}
