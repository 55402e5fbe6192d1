/*
 * Carries a chat message from the send to its final outcome, and handles cancelling, rating,
 * retrying and regenerating. Text and voice sends meet in sendWith, and regeneration joins them in
 * consumeNewRun, which shows the user message with a streaming placeholder, starts the run and
 * waits for its stream to end. The stream callbacks share one SendContext and touch the list only
 * while its owner token still holds the run, so a project switch or a cancel silences them. The
 * first outcome recorded stands, and finishSend fills in one when none was. State is checked again
 * after awaits, since the project or the list may have changed meanwhile.
 */
#include "features/llm/presentation/providers/llm_providers.h"

#include "base/errors.h"
#include "core/async/next_pass.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/log/log.h"
#include "core/state/timer_factory_provider.h"
#include "features/llm/data/services/run_event_watcher.h"
#include "features/llm/domain/models/enum_text.h"
#include "features/llm/presentation/providers/llm_goal_providers.h"
#include "features/llm/presentation/providers/llm_message_list_parts.h"
#include "features/llm/presentation/providers/llm_message_mapper.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/llm/presentation/providers/llm_skill_tool_providers.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/encoding.h"

#include <QtCore/QSet>

namespace {

void zeroSecrets(const QList<SkillSecretInputFields> &secrets)
{
    // Entries without a value are skipped before the dereference.
    for (const SkillSecretInputFields &secret : secrets) {
        if (secret.value)
            zeroBytes(*secret.value);
    }
}

// Zeroes the caller's secret values when the send path leaves, by any exit.
class SecretZeroing final
{
public:
    explicit SecretZeroing(QList<SkillSecretInputFields> secrets)
        : m_secrets(std::move(secrets))
    {
    }
    ~SecretZeroing() { zeroSecrets(m_secrets); }
    // A short-lived copy would wipe the values in its destructor while the send still needs them.
    Q_DISABLE_COPY_MOVE(SecretZeroing)

private:
    QList<SkillSecretInputFields> m_secrets;
};

// An empty result means the stream goes on. onSendEvent uses a value both to fix the outcome and
// to release the waiting send.
std::optional<MessageSendOutcome> terminalOutcome(StreamPhase phase)
{
    switch (phase) {
    case StreamPhase::completed:
        return MessageSendOutcome::completed;
    case StreamPhase::cancelled:
        return MessageSendOutcome::cancelled;
    case StreamPhase::error:
        return MessageSendOutcome::failed;
    default:
        return std::nullopt;
    }
}

ChatMessage cancelledCopy(const ChatMessage &message)
{
    // The explicit empty values clear the error, step, sub-agent and question of the interrupted
    // answer. The content is not named here, so the text streamed so far stays.
    return message.copyWith({.isStreaming = false,
                             .status = MessageStatus::cancelled,
                             .errorMessage = std::nullopt,
                             .currentPhase = StreamPhase::cancelled,
                             .currentStep = std::nullopt,
                             .subAgentInfo = std::nullopt,
                             .userQuestion = std::nullopt});
}

RunCollaborationModeChoice choiceOf(RunCollaborationMode mode)
{
    // Without a default label the compiler can warn when a mode is added. Execute leaves the
    // switch and shares the return below with any value outside the enumerators.
    switch (mode) {
    case RunCollaborationMode::plan:
        return RunCollaborationModeChoice::plan;
    case RunCollaborationMode::review:
        return RunCollaborationModeChoice::review;
    case RunCollaborationMode::execute:
        break;
    }
    return RunCollaborationModeChoice::execute;
}

} // namespace

// What one send's handlers share.
struct MessageListNotifier::SendContext
{
    ChatProject project;
    // The id the answer has in the list now. It starts equal to localAssistantId and changes when
    // an event names another one.
    QString assistantId;
    // Keeps the first, locally made id, which adoptRunMessageIdentities needs after assistantId
    // has moved on.
    QString localAssistantId;
    QString userMessageId;
    ChatMessage assistant;
    StreamSessionState session;
    std::unique_ptr<StreamUiUpdateScheduler> scheduler;
    // The count after the previous event, kept to notice the step from no artifacts to some.
    int artifactCount = 0;
    // Empty until something settles the send; later writers check it first and leave a set value
    // alone.
    std::optional<MessageSendOutcome> outcome;
    bool identitiesAdopted = false;
    // Set by the first stream error; events that still arrive afterwards are ignored.
    bool streamFailed = false;
    // Compared by pointer identity. Each send makes its own token, so two sends in the same
    // project are told apart.
    OwnerToken owner;
    std::optional<QString> runId;
    // Null until the run has started; consumeNewRun waits on it.
    std::shared_ptr<AsyncResult<void>> completion;

    // May be called repeatedly: a terminal event, an error, the end of the stream and
    // cancelGeneration can all come first, and the result is resolved once.
    void complete() const
    {
        if (completion && !completion->isDone())
            completion->resolve();
    }
};

// Sending

QCoro::Task<MessageSendOutcome> MessageListNotifier::sendMessage(QString text,
                                                                 std::optional<QList<llmpb::Attachment>> attachments,
                                                                 QList<SkillSecretInputFields> skillSecretInputs)
{
    auto send = sendWith(std::move(text), RunInputBinding{}, std::move(skillSecretInputs), std::move(attachments));
    co_return co_await send;
}

QCoro::Task<MessageSendOutcome> MessageListNotifier::sendVoiceMessage(QString text, RunInputBinding inputBinding,
                                                                      QList<SkillSecretInputFields> skillSecretInputs)
{
    // sendWith's zeroing guard does not exist yet at this point, so the secrets are wiped by hand
    // before the throw.
    if (inputBinding.origin != RunInputOrigin::voice || !inputBinding.isValid()) {
        zeroSecrets(skillSecretInputs);
        throw ArgumentError(QStringLiteral("inputBinding"));
    }
    auto send = sendWith(std::move(text), std::move(inputBinding), std::move(skillSecretInputs), std::nullopt);
    co_return co_await send;
}

QCoro::Task<MessageSendOutcome> MessageListNotifier::sendWith(QString text, RunInputBinding binding,
                                                              QList<SkillSecretInputFields> secrets,
                                                              std::optional<QList<llmpb::Attachment>> attachments)
{
    // Holds a reference to this notifier while the coroutine is suspended. Being alive is not the
    // same as being mounted, hence the separate check below.
    auto self = retain();
    // Stands before the first early return, so a send that is refused wipes the secrets too. It
    // lasts until the awaited run has ended, because the start action still uses them.
    const SecretZeroing zeroing(secrets);
    if (!mounted())
        co_return MessageSendOutcome::notStarted;
    const AsyncValue<QList<ChatMessage>> &list = state();
    if (list.isLoading() || list.hasError() || !list.hasValue())
        co_return MessageSendOutcome::notStarted;
    ProviderContainer &c = container();
    const AsyncValue<std::optional<ChatProject>> current = c.read(currentProjectProvider);
    // Two levels can be empty: the outer pointer when the provider has no value, the inner
    // optional when no project is current.
    if (current.isLoading() || current.hasError() || !current.valueOrNull() || !*current.valueOrNull())
        co_return MessageSendOutcome::notStarted;
    const ChatProject project = **current.valueOrNull();
    // The list must have been loaded for this very project and thread. Just after a switch it may
    // still show the previous one, and the message would be appended to the wrong conversation.
    if (m_loadedScope != MessageListScope{project.id, project.threadId})
        co_return MessageSendOutcome::notStarted;
    // A placeholder would otherwise stream for ever beside the running answer.
    if (c.read(isGeneratingProvider))
        co_return MessageSendOutcome::notStarted;
    // An earlier start on this thread is still unconfirmed, so a second one is held back;
    // retryRunObservation is the way to settle it.
    if (m_service->pendingRunStart(project.threadId))
        co_return MessageSendOutcome::awaitingConfirmation;

    RunStartInput input;
    input.reasoningEffort = c.read(effectiveReasoningEffortProvider);
    // The stored choice counts for agent projects only; other projects always run in execute mode.
    input.collaborationMode = project.agentMode == AgentMode::agent
                                  ? choiceOf(c.read(runCollaborationModeProvider(project.threadId)))
                                  : RunCollaborationModeChoice::execute;
    input.webSearchEnabled = c.read(webSearchConfigProvider).config.enabled;
    // Made once and captured with the input, so the start action carries the same id however often
    // it is called.
    input.requestId = freshRequestId();
    const std::optional<GoalRuntime> goal = c.read(selectedGoalProvider);
    // A goal that is selected but not active is left out of the request.
    if (goal && goal->status == GoalRuntimeStatus::active)
        input.goal = goal;
    input.attachments = attachments;
    input.inputBinding = binding;
    input.selectedSkillIds = project.selectedSkillIds;
    input.selectedToolIds = project.selectedToolIds;
    input.skillSecretInputs = secrets;
    input.threadId = project.threadId;
    input.userMessage = text;

    ChatMessage user;
    user.id = freshRequestId();
    user.role = MessageRole::user;
    user.status = MessageStatus::completed;
    user.timestamp = QDateTime::currentDateTime();
    user.content = text;
    if (attachments && !attachments->isEmpty()) {
        QStringList names;
        for (const llmpb::Attachment &attachment : *attachments)
            names.append(fromWire(attachment.name()));
        user.attachments = names;
        // Changes the displayed text only. "Hi" with a.txt and b.txt shows a second line reading
        // "📎 a.txt, b.txt", while the request's userMessage stays "Hi".
        user.content = text + QStringLiteral("\n📎 ") + names.join(QStringLiteral(", "));
    } else if (attachments) {
        // Keeps an empty attachment list distinct from none given.
        user.attachments = QStringList{};
    }

    LLMRunService *service = m_service;
    // Deferred, so that consumeNewRun can show both messages before the request goes out.
    StartAction start = [service, input]() { return service->startRunStream(input); };
    auto consume = consumeNewRun(project, std::move(start), std::move(user));
    co_return co_await consume;
}

QCoro::Task<MessageSendOutcome> MessageListNotifier::consumeNewRun(ChatProject project, StartAction start,
                                                                   ChatMessage userMessage)
{
    auto self = retain();
    // No await lies between sendWith's isGeneratingProvider check and this line, so two quick
    // sends cannot both pass the check.
    setGenerating(true);
    // Kept for two uses: the list to return to when the start fails, and the base for the new
    // indexes.
    const QList<ChatMessage> previous = messages() ? *messages() : QList<ChatMessage>{};

    auto context = std::make_shared<SendContext>();
    context->project = project;
    context->localAssistantId = freshRequestId();
    context->assistantId = context->localAssistantId;
    context->userMessageId = userMessage.id;
    context->assistant = message_list::streamingAssistant(context->localAssistantId, QDateTime::currentDateTime());
    QList<ChatMessage> shown = previous;
    shown.append(userMessage);
    shown.append(context->assistant);
    setState(AsyncValue<QList<ChatMessage>>::data(std::move(shown)));
    // Indexes follow the append order: after 4 earlier messages the user message is at 4 and the
    // placeholder at 5.
    m_msgIndex.insert(userMessage.id, previous.size());
    m_msgIndex.insert(context->localAssistantId, previous.size() + 1);
    context->scheduler = std::make_unique<StreamUiUpdateScheduler>(*m_timers, std::chrono::milliseconds(33));
    // Installing a fresh token takes the run over from any earlier send, whose callbacks then fail
    // their ownership check.
    context->owner = std::make_shared<const RunOwner>();
    m_runOwner = context->owner;

    bool started = false;
    std::exception_ptr failure;
    try {
        auto call = start();
        RunStreamSession session = co_await call;
        // Separates a failed start, where the new messages can be taken back, from a failure after
        // a run exists, where the answer stays and shows the error.
        started = true;
        context->runId = session.runId;
        // Ownership was lost while the start was awaited. The run exists all the same, so it is
        // handed to background tracking and its events are not subscribed here.
        if (!ownsRun(project.id, context->owner)) {
            trackBackgroundRun(project, session.runId);
            context->outcome = MessageSendOutcome::superseded;
        } else {
            m_activeRunId = session.runId;
            setActiveExecutionRun(session.runId);
            // Created before subscribing, so a callback that fires during subscribe already has
            // something to resolve.
            context->completion = std::make_shared<AsyncResult<void>>();
            m_streamCompletion = context->completion;
            // The notifier stores the subscription, so callbacks holding it strongly would form a
            // cycle. When it is gone, the error and done callbacks still resolve the completion
            // and the waiting coroutine can finish.
            const std::weak_ptr<NotifierBase> weak = weak_from_this();
            auto me = [weak] { return std::static_pointer_cast<MessageListNotifier>(weak.lock()); };
            StreamSubscription subscription = session.events.subscribe(
                [me, context](const StreamEvent &event) {
                    if (auto n = me())
                        n->onSendEvent(context, event);
                },
                [me, context](std::exception_ptr error) {
                    if (auto n = me())
                        n->onSendError(context, error);
                    else
                        context->complete();
                },
                [me, context] {
                    if (auto n = me())
                        n->onSendDone(context);
                    else
                        context->complete();
                });
            // An error may arrive before subscribe returns, when onSendError has no stored
            // subscription to cancel. The check keeps such an ended subscription from being stored
            // afterwards.
            if (m_runOwner == context->owner && !context->streamFailed)
                m_subscription.emplace(std::move(subscription));
            // Resumes normally even after a stream error, because onSendError records that in the
            // context and does not throw here.
            const std::shared_ptr<AsyncResult<void>> completion = context->completion;
            co_await *completion;
        }
    } catch (...) {
        // Stored and handled below, because a catch block may not contain co_await and one branch
        // awaits a refresh.
        failure = std::current_exception();
    }

    std::exception_ptr raise;
    if (failure) {
        context->scheduler->cancel();
        const bool owned = ownsRun(project.id, context->owner);
        // The user has moved to another project, so the failure is not shown in the list now on
        // screen.
        if (!isCurrentProject(project.id)) {
            if (!context->outcome)
                context->outcome = MessageSendOutcome::superseded;
        } else if (!started && owned && exceptionAs<RunStartUnconfirmed>(failure)) {
            // The service may have accepted this start, so both messages stay and the error goes
            // onto the answer. Taking them back could hide a run that exists.
            if (!context->outcome)
                context->outcome = MessageSendOutcome::interrupted;
            handleStreamError(failure, context->assistantId, context->assistant);
        } else if (!started && owned) {
            // No run came of it: the user message and the placeholder are both removed again.
            publish(previous);
            const CommonPublicFailure *publicFailure = exceptionAs<CommonPublicFailure>(failure);
            if (publicFailure && publicFailure->kind() == CommonPublicFailureKind::notFound) {
                // Released before the refresh is awaited, so the chat is not held as generating
                // meanwhile.
                setGenerating(false);
                try {
                    auto refresh = container().notifier(projectListProvider).refresh();
                    co_await refresh;
                } catch (const std::exception &error) {
                    // A failed refresh is only logged; the send still ends as notStarted without
                    // an exception.
                    message_list::logger().w(
                        QStringLiteral("刷新 Project 列表失败: ") + QString::fromUtf8(error.what()), error);
                }
                if (!context->outcome)
                    context->outcome = MessageSendOutcome::notStarted;
            } else {
                // Thrown only after finishSend, so the caller gets the exception with the run
                // state already released.
                raise = failure;
            }
        } else {
            // Covers a run that failed after its start and a start that failed once ownership was
            // gone. Only the first writes the error to the answer.
            if (!context->outcome)
                context->outcome = MessageSendOutcome::failed;
            if (started && owned)
                handleStreamError(failure, context->assistantId, context->assistant);
        }
    }

    finishSend(context);
    const MessageSendOutcome outcome = context->outcome.value_or(MessageSendOutcome::superseded);
    // finishSend reads this mark to recognise a cancel, so it is cleared afterwards, and only when
    // it belongs to this send.
    if (context->owner == m_cancelledOwner)
        m_cancelledOwner.reset();
    if (raise)
        std::rethrow_exception(raise);
    co_return outcome;
}

void MessageListNotifier::finishSend(const std::shared_ptr<SendContext> &context)
{
    const QString projectId = context->project.id;
    if (!context->outcome) {
        // Checked first, because a cancelled send is usually still in the current project and
        // would otherwise count as interrupted. A stream that ends there without a terminal phase
        // does count as interrupted.
        if (context->owner == m_cancelledOwner)
            context->outcome = MessageSendOutcome::cancelled;
        else if (isCurrentProject(projectId))
            context->outcome = MessageSendOutcome::interrupted;
        else
            context->outcome = MessageSendOutcome::superseded;
    }
    // The run was started but is no longer followed here, so background tracking takes it over.
    if (context->outcome == MessageSendOutcome::superseded && context->runId)
        trackBackgroundRun(context->project, *context->runId);
    context->scheduler->cancel();
    // A newer send may have installed its own completion, which must stay.
    if (m_streamCompletion && m_streamCompletion == context->completion)
        m_streamCompletion.reset();
    if (context->owner == m_runOwner) {
        // Moved out and cancelled last, so anything the cancel sets off finds no stored
        // subscription and no owner.
        std::optional<StreamSubscription> old = std::move(m_subscription);
        m_subscription.reset();
        m_activeRunId.reset();
        setActiveExecutionRun(std::nullopt);
        m_runOwner.reset();
        if (old)
            old->cancel();
    }
    // After a switch, the generating flag and the list belong to another project and are left
    // alone.
    if (!isCurrentProject(projectId))
        return;
    setGenerating(false);
    const QList<ChatMessage> *list = messages();
    if (!list)
        return;
    // A copy, because the calls below may replace the list behind the pointer.
    const QList<ChatMessage> shown = *list;
    ProviderContainer &c = container();
    refreshRunWorkspace(c);
    c.notifier(projectListProvider).updateMessageCount(projectId, int(shown.size()));
    // Cancelled, failed and interrupted answers do not trigger a title.
    if (context->outcome == MessageSendOutcome::completed && m_titleGenerator)
        m_titleGenerator->scheduleThreadAutoTitle(projectId, context->project.threadId, shown);
}

void MessageListNotifier::onSendEvent(const std::shared_ptr<SendContext> &context, const StreamEvent &event)
{
    const QString projectId = context->project.id;
    // Late events are dropped whole: they change neither the outcome nor the list.
    if (context->streamFailed || !ownsRun(projectId, context->owner))
        return;
    const std::optional<MessageSendOutcome> terminal = terminalOutcome(event.phase);
    if (terminal && !context->outcome)
        context->outcome = terminal;
    if (!event.messageId.isEmpty() && event.messageId != context->assistantId) {
        const QString old = context->assistantId;
        // Context and list change together, so the next updateAssistant call looks for the id the
        // list now holds.
        context->assistantId = event.messageId;
        context->assistant = context->assistant.copyWith({.id = event.messageId});
        adoptMessageIdentity(old, event.messageId);
    }
    if (!event.messageId.isEmpty() && !context->identitiesAdopted && context->runId) {
        // Set before the call, so later events do not start it again. The call is not awaited, as
        // the event callback cannot suspend.
        context->identitiesAdopted = true;
        fireAndForget(
            adoptRunMessageIdentities(projectId, *context->runId, context->localAssistantId, context->userMessageId));
    }
    // Folds the event into the answer so far; the session carries what must be remembered between
    // events.
    context->assistant = StreamEventHandler::handleEvent(event, std::move(context->assistant), context->session);
    ProviderContainer &c = container();
    m_refreshPolicy->refreshForEvent(c, event);
    // Opens the files view only on the step from none to some. If the user closes it afterwards,
    // further artifacts of this answer do not reopen it.
    if (context->artifactCount == 0 && context->assistant.hasArtifacts() && !c.read(chatProjectFilesVisibleProvider))
        c.notifier(chatProjectFilesVisibleProvider).set(true);
    context->artifactCount = int(context->assistant.artifacts.size());
    // A heartbeat still reaches the handler and the refresh policy above, but causes no redraw.
    if (event.phase == StreamPhase::heartbeat)
        return;

    const std::weak_ptr<NotifierBase> weak = weak_from_this();
    // The context owns the scheduler, and the scheduler may hold this action, so a strong capture
    // would keep both alive.
    const std::weak_ptr<SendContext> weakContext = context;
    StreamUiUpdateScheduler::Action apply = [weak, weakContext](const ChatMessage &message) {
        auto self = std::static_pointer_cast<MessageListNotifier>(weak.lock());
        auto ctx = weakContext.lock();
        if (self && ctx && self->ownsRun(ctx->project.id, ctx->owner))
            self->updateAssistant(ctx->assistantId, message);
    };
    // Text deltas go through the scheduler; a reset or any other phase is shown at once. A
    // completed event therefore puts the full answer into the list before the send is released.
    if (event.reset || (event.phase != StreamPhase::llmDelta && event.phase != StreamPhase::llmStreaming))
        context->scheduler->flushNow(context->assistant, apply);
    else
        context->scheduler->schedule(context->assistant, std::move(apply));
    // Comes last: the resumed send runs finishSend, which cancels the scheduler.
    if (terminal)
        context->complete();
}

void MessageListNotifier::onSendError(const std::shared_ptr<SendContext> &context, const std::exception_ptr &error)
{
    if (!context->streamFailed && ownsRun(context->project.id, context->owner)) {
        if (!context->outcome) {
            // Losing sight of a run says nothing about how it ended, so that is interrupted and
            // any other error is failed. An outcome from an earlier terminal event stands.
            context->outcome = exceptionAs<RunWatchException>(error) ? MessageSendOutcome::interrupted
                                                                     : MessageSendOutcome::failed;
        }
        // Cancelled first, so a waiting text update cannot overwrite the error state set next.
        context->scheduler->cancel();
        handleStreamError(error, context->assistantId, context->assistant);
    }
    // The subscription ends at its first error.
    context->streamFailed = true;
    if (context->owner == m_runOwner && m_subscription) {
        std::optional<StreamSubscription> old = std::move(m_subscription);
        m_subscription.reset();
        old->cancel();
    }
    context->complete();
}

void MessageListNotifier::onSendDone(const std::shared_ptr<SendContext> &context)
{
    // Writes out the last deltas still waiting, which finishSend would otherwise cancel. If no
    // terminal phase came, the outcome stays empty and finishSend decides it.
    if (!context->streamFailed && ownsRun(context->project.id, context->owner))
        context->scheduler->flushPending();
    context->complete();
}

// Cancel, clear, rate, retry, regenerate

QCoro::Task<> MessageListNotifier::cancelGeneration()
{
    auto self = retain();
    // Taken before the await, so the cancel mark names the run the user meant.
    const OwnerToken owner = m_runOwner;
    const std::optional<QString> runId = m_activeRunId;
    // While the start is still awaited there is no run id; then no request is sent and only the
    // local state below is released.
    if (runId && !runId->isEmpty()) {
        std::exception_ptr failure;
        try {
            auto call = m_service->cancelRun(*runId);
            co_await call;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            message_list::logger().w(QStringLiteral("cancelGeneration: authoritative CancelRun failed: ")
                                         + message_list::describe(failure),
                                     LogError(failure));
            // Nothing has changed locally yet: after a refused cancel the stream stays attached
            // and the answer goes on.
            std::rethrow_exception(failure);
        }
        if (!mounted())
            co_return;
    }
    // Must precede the resolve below, which can resume consumeNewRun, whose finishSend looks for
    // this mark.
    m_cancelledOwner = owner;
    std::optional<StreamSubscription> old = std::move(m_subscription);
    m_subscription.reset();
    if (old)
        old->cancel();
    const std::shared_ptr<AsyncResult<void>> completion = std::move(m_streamCompletion);
    m_streamCompletion.reset();
    if (completion && !completion->isDone())
        completion->resolve();
    m_activeRunId.reset();
    m_runOwner.reset();
    setActiveExecutionRun(std::nullopt);
    setGenerating(false);
    const QList<ChatMessage> *list = messages();
    if (!list || list->isEmpty())
        co_return;
    // Searches from the newest message and stops at the first streaming answer. The loop must end
    // after the update, since the list may have been replaced.
    for (qsizetype i = list->size() - 1; i >= 0; --i) {
        const ChatMessage &message = list->at(i);
        if (message.role == MessageRole::assistant && message.isStreaming) {
            updateAssistant(message.id, cancelledCopy(message));
            break;
        }
    }
}

void MessageListNotifier::clearMessages()
{
    publish({});
    if (const std::optional<ChatProject> project = presentProject())
        container().notifier(projectListProvider).updateMessageCount(project->id, 0);
}

QCoro::Task<> MessageListNotifier::rateMessage(QString messageId, int rating)
{
    auto self = retain();
    const std::optional<ChatProject> project = presentProject();
    if (!project || project->threadId.isEmpty())
        co_return;
    std::exception_ptr failure;
    try {
        auto call = m_service->rateMessage(messageId, rating, project->threadId);
        co_await call;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted())
        co_return;
    if (failure) {
        message_list::logger().w(QStringLiteral("rateMessage 失败: ") + message_list::describe(failure),
                                 LogError(failure));
        // The list is untouched on failure; a new rating appears only once the service has
        // accepted it.
        container().notifier(appFeedbackProvider).error(publicErrorMessage(failure));
        co_return;
    }
    // Read again after the await. If the rated message has gone from the list, the loop changes
    // nothing.
    const QList<ChatMessage> *list = messages();
    if (!list)
        co_return;
    QList<ChatMessage> next = *list;
    for (ChatMessage &message : next) {
        if (message.id == messageId)
            message = message.copyWith({.rating = rating});
    }
    publish(std::move(next));
}

QCoro::Task<bool> MessageListNotifier::retryRunObservation()
{
    auto self = retain();
    const std::optional<ChatProject> project = presentProject();
    const QList<ChatMessage> *list = messages();
    // Applies only while the newest message is an interrupted answer; otherwise there is nothing
    // to take up again.
    if (!project || !list || list->isEmpty() || list->last().status != MessageStatus::connectionInterrupted)
        co_return false;
    const QString rememberedId = list->last().id;
    const QString projectId = project->id;
    // Used after the await: same project, same last message, still interrupted. Anything else
    // means the list has moved on and this result no longer applies.
    auto stillObserving = [this, projectId, rememberedId] {
        if (!mounted() || !isCurrentProject(projectId))
            return false;
        const QList<ChatMessage> *now = messages();
        return now && !now->isEmpty() && now->last().id == rememberedId
               && now->last().status == MessageStatus::connectionInterrupted;
    };
    std::exception_ptr failure;
    bool prevented = false;
    try {
        auto call = m_service->reconcilePendingRunStart(project->threadId);
        prevented = co_await call;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!stillObserving())
        co_return false;
    const auto lastAssistant = [this]() -> std::optional<ChatMessage> {
        const QList<ChatMessage> *now = messages();
        // Reads the list without a null check, so it may be called only after stillObserving
        // returned true and with no await in between.
        for (qsizetype i = now->size() - 1; i >= 0; --i) {
            if (now->at(i).role == MessageRole::assistant)
                return now->at(i);
        }
        return std::nullopt;
    };
    if (failure) {
        if (const std::optional<ChatMessage> assistant = lastAssistant())
            handleStreamError(failure, assistant->id, *assistant);
        co_return false;
    }
    // True closes the answer as cancelled; false has the list provider loaded afresh, so the
    // answer's state comes from there.
    if (prevented) {
        if (const std::optional<ChatMessage> assistant = lastAssistant()) {
            updateAssistant(assistant->id, assistant->copyWith({.isStreaming = false,
                                                                .status = MessageStatus::cancelled,
                                                                .errorMessage = std::nullopt,
                                                                .failure = std::nullopt,
                                                                .currentPhase = StreamPhase::cancelled}));
        }
    } else {
        container().invalidate(messageListProvider);
    }
    co_return prevented;
}

QCoro::Task<> MessageListNotifier::regenerateMessage(QString assistantMessageId, RegenerationSecretPrompt secretPrompt)
{
    auto self = retain();
    const QList<ChatMessage> *list = messages();
    const std::optional<ChatProject> project = presentProject();
    if (!list || !project || container().read(isGeneratingProvider))
        co_return;
    // The pair holds the answer first and the user message it replied to second.
    const auto source = resolveRegenerationSource(*list, assistantMessageId);
    if (!source)
        co_return;
    // Only the runs in this reply, at most 100, are searched; an answer whose run is not among
    // them is left as it is.
    auto listing = m_service->listRuns(100, project->threadId);
    const QList<RunInfo> runs = co_await listing;
    if (!mounted() || !messages() || !isCurrentProject(project->id))
        co_return;
    std::optional<RunInfo> sourceRun;
    for (const RunInfo &run : runs) {
        if (run.assistantMessageId == source->first.id) {
            sourceRun = run;
            break;
        }
    }
    // A run in any other state cannot be the source, so an answer still being produced is not
    // regenerated.
    static const QSet<QString> terminal{QStringLiteral("completed"), QStringLiteral("failed"),
                                        QStringLiteral("cancelled")};
    if (!sourceRun || !terminal.contains(sourceRun->status)) {
        message_list::logger().w(QStringLiteral("regenerateMessage: 未找到所选回答对应的终态源 Run"));
        co_return;
    }

    ChatMessage user;
    user.id = freshRequestId();
    user.role = MessageRole::user;
    user.content = source->second.content;
    user.attachments = source->second.attachments;
    user.timestamp = QDateTime::currentDateTime();
    user.status = MessageStatus::completed;
    const QString requestId = freshRequestId();

    auto requirementsCall = m_service->getRunSkillSecretRequirements(sourceRun->runId);
    const QList<SkillSecretInputRequirement> requirements = co_await requirementsCall;
    QList<SkillSecretInputFields> secrets;
    if (!requirements.isEmpty()) {
        // Without a way to ask, or when the prompt is dismissed, the method ends before anything
        // is added to the list.
        if (!secretPrompt)
            co_return;
        auto prompt = secretPrompt(requirements);
        const std::optional<QList<SkillSecretInputFields>> answered = co_await prompt;
        if (!answered)
            co_return;
        secrets = *answered;
    }
    // Declared as soon as the secrets are complete, so the mounted check below is covered as well
    // as the whole run.
    const SecretZeroing zeroing(secrets);
    if (!mounted())
        co_return;
    LLMRunService *service = m_service;
    const QString sourceRunId = sourceRun->runId;
    StartAction start = [service, requestId, secrets, sourceRunId]() {
        return service->regenerateRunStream(requestId, secrets, sourceRunId);
    };
    // Failures end in the log and are not rethrown. The new turn is appended at the end of the
    // list, so the source messages stay in place whatever the outcome.
    std::exception_ptr failure;
    MessageSendOutcome outcome = MessageSendOutcome::notStarted;
    try {
        auto consume = consumeNewRun(*project, std::move(start), std::move(user));
        outcome = co_await consume;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        message_list::logger().w(QStringLiteral("regenerateMessage: 新分支启动失败，源消息保持不变: ")
                                     + message_list::describe(failure),
                                 LogError(failure));
    } else if (outcome != MessageSendOutcome::completed) {
        message_list::logger().w(QStringLiteral("regenerateMessage: 新分支未完成，源消息保持不变"));
    }
}
