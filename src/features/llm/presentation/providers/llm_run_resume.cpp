/*
 * Reattaches the message list to a run that is still going on the server, and detaches it again
 * when the list moves to another scope. resumeActiveRun picks a run, finds or creates its
 * assistant message and subscribes to the event stream; onResumeEvent folds the events into that
 * message, and finishRecoveredRun clears the state. Two identity tokens guard the waits:
 * m_resumeToken marks the latest resume attempt, m_runOwner the stream that may change the list.
 * Work holding an outdated token stops without touching newer state.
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

// Shared by the three stream callbacks, so a changed message id or a partly built message reaches
// the next event. The owner is compared with m_runOwner to tell whether this stream is still the
// current one.
struct MessageListNotifier::ResumeContext
{
    QString projectId;
    QString assistantId;
    ChatMessage assistant;
    StreamSessionState session;
    OwnerToken owner;
};

// Background runs and resume

void MessageListNotifier::trackBackgroundRun(const ChatProject &project, const QString &runId)
{
    trackBackgroundRunForScope(MessageListScope{project.id, project.threadId}, runId);
}

void MessageListNotifier::trackBackgroundRunForScope(const MessageListScope &scope, const QString &runId)
{
    if (runId.isEmpty() || !mounted())
        return;
    container()
        .notifier(backgroundRunRegistryProvider)
        .track(BackgroundRunBinding{scope.projectId, scope.threadId, runId});
}

// Hands the running stream over to background tracking. The run must be recorded first, since
// m_activeRunId is cleared further down.
void MessageListNotifier::detachLocalStream(const std::optional<MessageListScope> &previousScope)
{
    if (previousScope && m_activeRunId)
        trackBackgroundRunForScope(*previousScope, *m_activeRunId);
    // A resumeActiveRun still waiting holds the old token and gives up at its next token check.
    m_resumeToken.reset();
    // Moved into a local and the member cleared before resolving, so code woken by the result
    // finds no completion left in the notifier. The subscription below is treated the same way
    // before its cancel.
    const std::shared_ptr<AsyncResult<void>> completion = std::move(m_streamCompletion);
    m_streamCompletion.reset();
    if (completion && !completion->isDone())
        completion->resolve();
    std::optional<StreamSubscription> old = std::move(m_subscription);
    m_subscription.reset();
    if (old)
        old->cancel();
    m_activeRunId.reset();
    m_runOwner.reset();
}

QCoro::Task<> MessageListNotifier::resumeActiveRun(QString projectId, std::optional<QString> backgroundRunId)
{
    // Keeps the notifier alive across the waits. It may still be unmounted meanwhile, hence the
    // mounted checks after them.
    auto self = retain();
    // Compared by address, so a later call replaces the token and this attempt notices after its
    // wait.
    const auto token = std::make_shared<const RunOwner>();
    m_resumeToken = token;
    try {
        const std::optional<ChatProject> project = presentProject();
        if (!project || project->id != projectId || project->threadId.isEmpty())
            co_return;
        const QString threadId = project->threadId;
        auto call = m_service->listRuns(20, threadId);
        const QList<RunInfo> runs = co_await call;
        if (!mounted() || m_resumeToken != token)
            co_return;

        std::optional<RunInfo> candidate;
        if (backgroundRunId) {
            for (const RunInfo &run : runs) {
                if (run.runId == *backgroundRunId) {
                    candidate = run;
                    break;
                }
            }
        }
        std::optional<RunInfo> resumable;
        // The requested run wins unless it has finished; otherwise the first resumable run in the
        // list is taken. If r1 was requested but is completed and r2 is running, r2 is resumed.
        if (candidate && shouldWatchRun(candidate))
            resumable = candidate;
        else
            resumable = selectResumableRun(runs);

        if (!resumable) {
            // The requested run ended while it was in the background, so its result is loaded from
            // the stored messages. It leaves the registry after the reload; an exception from the
            // reload skips the removal.
            if (candidate && isCurrentProject(projectId)) {
                auto reload = reloadCurrentMessages();
                co_await reload;
                if (mounted())
                    container().notifier(backgroundRunRegistryProvider).remove(threadId, candidate->runId);
            }
            co_return;
        }
        if (!isCurrentProject(projectId) || m_subscription)
            co_return;
        // Other work can run during this pass, so project, messages and token are checked again
        // before the list is changed.
        co_await NextEventLoopPass();
        if (!mounted() || !messages() || !isCurrentProject(projectId) || m_resumeToken != token)
            co_return;

        auto context = std::make_shared<ResumeContext>();
        context->projectId = projectId;
        // A run without a message id yet gets a temporary one, for example "recovering:r7" for run
        // r7. onResumeEvent replaces it once an event brings the real id.
        context->assistantId = resumable->assistantMessageId.isEmpty()
                                   ? QStringLiteral("recovering:") + resumable->runId
                                   : resumable->assistantMessageId;
        const QList<ChatMessage> &list = *messages();
        bool found = false;
        for (const ChatMessage &message : list) {
            if (message.id == context->assistantId) {
                context->assistant = message;
                found = true;
                break;
            }
        }
        if (!found) {
            context->assistant = message_list::streamingAssistant(
                context->assistantId,
                resumable->createdAt ? resumable->createdAt->toLocalTime() : QDateTime::currentDateTime());
            QList<ChatMessage> next = list;
            next.append(context->assistant);
            publish(std::move(next));
        }

        m_activeRunId = resumable->runId;
        setActiveExecutionRun(resumable->runId);
        // Set before subscribing, because an event delivered during subscribe must already pass
        // the ownsRun check.
        context->owner = std::make_shared<const RunOwner>();
        m_runOwner = context->owner;
        setGenerating(true);

        RunStreamSession session = m_service->resumeRunStream(resumable->runId);
        // The callbacks hold the notifier weakly, so an open stream does not keep it alive; the
        // context is held strongly because it has no link back.
        const std::weak_ptr<NotifierBase> weak = weak_from_this();
        auto me = [weak] { return std::static_pointer_cast<MessageListNotifier>(weak.lock()); };
        StreamSubscription subscription = session.events.subscribe(
            [me, context](const StreamEvent &event) {
                if (auto n = me())
                    n->onResumeEvent(context, event);
            },
            [me, context](std::exception_ptr error) {
                auto n = me();
                if (!n)
                    return;
                if (n->ownsRun(context->projectId, context->owner))
                    n->handleStreamError(error, context->assistantId, context->assistant);
                n->finishRecoveredRun(context->projectId, context->owner);
            },
            [me, context] {
                if (auto n = me())
                    n->finishRecoveredRun(context->projectId, context->owner);
            });
        // If the stream already ended inside subscribe, finishRecoveredRun has cleared the owner,
        // and storing the subscription would make a finished run look active.
        if (m_runOwner == context->owner)
            m_subscription.emplace(std::move(subscription));
    } catch (const std::exception &error) {
        Log::e(QStringLiteral("恢复活动 Run 失败: project=") + projectId + QStringLiteral(" error=")
                   + QString::fromUtf8(error.what()),
               error);
        if (mounted() && m_activeRunId) {
            const OwnerToken owner = m_runOwner;
            finishRecoveredRun(projectId, owner);
        }
    }
}

void MessageListNotifier::onResumeEvent(const std::shared_ptr<ResumeContext> &context, const StreamEvent &event)
{
    if (!ownsRun(context->projectId, context->owner))
        return;
    // The message in the list must be renamed together with the context, or updateAssistant below
    // would look for an id the list does not have.
    if (!event.messageId.isEmpty() && event.messageId != context->assistantId) {
        const QString old = context->assistantId;
        context->assistantId = event.messageId;
        context->assistant = context->assistant.copyWith({.id = event.messageId});
        adoptMessageIdentity(old, event.messageId);
    }
    context->assistant = StreamEventHandler::handleEvent(event, std::move(context->assistant), context->session);
    m_refreshPolicy->refreshForEvent(container(), event);
    updateAssistant(context->assistantId, context->assistant);
    if (event.phase == StreamPhase::completed || event.phase == StreamPhase::cancelled
        || event.phase == StreamPhase::error) {
        // Taken out first so that the reset in finishRecoveredRun does not drop the subscription
        // whose callback is running now. The cancel comes last, since context refers to that
        // callback's own capture.
        std::optional<StreamSubscription> taken = std::move(m_subscription);
        m_subscription.reset();
        finishRecoveredRun(context->projectId, context->owner);
        if (taken)
            taken->cancel();
    }
}

void MessageListNotifier::finishRecoveredRun(const QString &projectId, const OwnerToken &owner)
{
    // Makes a second call harmless: after a final event the stream's own end also arrives here,
    // but the owner is already gone.
    if (!owner || owner != m_runOwner)
        return;
    // Copied before the reset, as the registry entry is removed by this id.
    const QString runId = m_activeRunId.value_or(QString());
    m_subscription.reset();
    m_activeRunId.reset();
    m_runOwner.reset();
    if (!isCurrentProject(projectId))
        return;
    if (const std::optional<ChatProject> project = presentProject())
        container().notifier(backgroundRunRegistryProvider).remove(project->threadId, runId);
    setGenerating(false);
    refreshRunWorkspace(container());
}

QCoro::Task<> MessageListNotifier::reloadCurrentMessages()
{
    auto self = retain();
    if (!m_loadedScope)
        co_return;
    const MessageListScope scope = *m_loadedScope;
    auto load = loadMessages(scope);
    QList<ChatMessage> loaded = co_await load;
    // The scope may have changed during the load, so both the loaded and the selected scope must
    // still equal the one requested; otherwise the messages are dropped.
    if (!mounted() || m_loadedScope != scope || container().read(messageListScopeProvider) != scope)
        co_return;
    publish(std::move(loaded));
}
