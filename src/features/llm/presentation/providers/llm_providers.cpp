/*
 * Keeps the message list of the current project's thread: loads it page by page, appends
 * placeholders for a start still awaiting confirmation and applies later changes by message id. A
 * build first drops the loaded scope and detaches the old stream, then loads, and records the new
 * scope only if it is still the wanted one. Late callbacks are tested against that recorded scope,
 * so they find no current project while a load is under way. An index from message id to position
 * speeds up updates and is checked against the published list before use.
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

QString enumName(MessageSendOutcome value)
{
    static const char *const names[] = {"notStarted",  "awaitingConfirmation", "completed", "cancelled",
                                        "interrupted", "superseded",           "failed"};
    // The enum value is the array index, so the names must stay in the enum's order: cancelled is
    // 3 and gives "MessageSendOutcome.cancelled". A new outcome needs its name at the same place,
    // or the read goes wrong or past the end.
    return QStringLiteral("MessageSendOutcome.") + QLatin1String(names[int(value)]);
}

const Provider<std::optional<MessageListScope>> messageListScopeProvider{
    [](Ref &ref) -> std::optional<MessageListScope> {
        const AsyncValue<std::optional<ChatProject>> current = ref.watch(currentProjectProvider);
        const std::optional<ChatProject> *project = current.valueOrNull();
        if (!project || !*project || (*project)->id.isEmpty() || (*project)->threadId.isEmpty())
            return std::nullopt;
        return MessageListScope{(*project)->id, (*project)->threadId};
    }};

const NotifierProviderFamily<RunCollaborationModeNotifier, QString> runCollaborationModeProvider;

std::optional<std::pair<ChatMessage, ChatMessage>> resolveRegenerationSource(const QList<ChatMessage> &messages,
                                                                             const QString &assistantMessageId)
{
    // Finds the assistant message, then walks back to the nearest user message. With u1, a1, u2,
    // a2, a3, asking for a3 gives a3 and u2, passing over a2. The id of a user message, or an
    // assistant message with no user message before it, gives none.
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const ChatMessage &assistant = messages.at(i);
        if (assistant.id != assistantMessageId || assistant.role != MessageRole::assistant)
            continue;
        for (qsizetype j = i - 1; j >= 0; --j) {
            if (messages.at(j).role == MessageRole::user)
                return std::make_pair(assistant, messages.at(j));
        }
        return std::nullopt;
    }
    return std::nullopt;
}

MessageListNotifier::~MessageListNotifier()
{
    // Queued callbacks hold the generator too, so dropping this reference might not end it; it is
    // disposed explicitly.
    if (m_titleGenerator)
        m_titleGenerator->dispose();
}

ProviderContainer &MessageListNotifier::container() const
{
    return ref().container();
}

// Null once unmounted or while the state holds no value. The result points to the notifier's
// state, so callers copy the list before they change and publish it.
const QList<ChatMessage> *MessageListNotifier::messages() const
{
    if (!mounted())
        return nullptr;
    return state().valueOrNull();
}

void MessageListNotifier::publish(QList<ChatMessage> messages)
{
    setState(AsyncValue<QList<ChatMessage>>::data(std::move(messages)));
    // Must follow setState, because the rebuild reads the published list.
    rebuildMsgIndex();
}

void MessageListNotifier::rebuildMsgIndex()
{
    m_msgIndex.clear();
    if (const QList<ChatMessage> *list = messages()) {
        for (qsizetype i = 0; i < list->size(); ++i)
            m_msgIndex.insert(list->at(i).id, i);
    }
}

bool MessageListNotifier::isCurrentProject(const QString &projectId) const
{
    if (!mounted())
        return false;
    const std::optional<MessageListScope> scope = container().read(messageListScopeProvider);
    // The wanted scope must also be the loaded one. This is false during a load, and also after a
    // switch to another thread of the same project until that thread's messages are in.
    return scope && scope->projectId == projectId && m_loadedScope == scope;
}

bool MessageListNotifier::ownsRun(const QString &projectId, const OwnerToken &owner) const
{
    // Tokens carry no data and are compared by address, so a newer run's token never equals an
    // older one. A null token owns nothing, even when no run is active.
    return isCurrentProject(projectId) && owner && owner == m_runOwner;
}

std::optional<ChatProject> MessageListNotifier::presentProject() const
{
    if (!mounted())
        return std::nullopt;
    return currentProjectOf(container());
}

void MessageListNotifier::setGenerating(bool generating)
{
    if (mounted())
        container().notifier(isGeneratingProvider).set(generating);
}

void MessageListNotifier::setActiveExecutionRun(std::optional<QString> runId)
{
    if (mounted())
        container().notifier(activeExecutionRunIdProvider).set(std::move(runId));
}

QCoro::Task<QList<ChatMessage>> MessageListNotifier::build()
{
    // Saved before the reset because detachLocalStream still needs to know which thread the old
    // stream belonged to. From the reset until the load succeeds, isCurrentProject answers false.
    const std::optional<MessageListScope> previousScope = m_loadedScope;
    m_loadedScope.reset();
    if (m_titleGenerator)
        m_titleGenerator->dispose();
    Ref &r = ref();
    m_titleGenerator = std::make_shared<TitleGenerator>(r.element().sharedRef());
    m_service = r.read(llmRunServiceProvider);
    m_timers = r.read(timerFactoryProvider);
    // Created once and kept across rebuilds, unlike the title generator, which is replaced each
    // time.
    if (!m_refreshPolicy)
        m_refreshPolicy = std::make_unique<RunWorkspaceRefreshPolicy>(systemClock(), std::chrono::milliseconds(1200));
    detachLocalStream(previousScope);

    const std::weak_ptr<NotifierBase> weak = weak_from_this();
    const std::shared_ptr<TitleGenerator> generator = m_titleGenerator;
    // The notifier is captured weakly so that its own dispose callback does not keep it alive. The
    // generator is captured strongly, so this callback ends the one belonging to this build even
    // if the member has since been replaced.
    r.onDispose([weak, generator] {
        generator->dispose();
        if (auto self = std::static_pointer_cast<MessageListNotifier>(weak.lock()))
            self->detachLocalStream();
    });
    // The flags are reset on a later pass of the event loop, not inside the build, and by then the
    // notifier may be gone. The exists checks avoid creating a provider just to reset it.
    postToEventLoop([weak] {
        auto self = std::static_pointer_cast<MessageListNotifier>(weak.lock());
        if (!self || !self->mounted())
            return;
        ProviderContainer &c = self->container();
        if (c.exists(isGeneratingProvider))
            c.notifier(isGeneratingProvider).set(false);
        if (c.exists(activeExecutionRunIdProvider))
            c.notifier(activeExecutionRunIdProvider).set(std::nullopt);
    });

    const std::optional<MessageListScope> scope = r.watch(messageListScopeProvider);
    if (!scope)
        co_return QList<ChatMessage>{};
    const QString threadId = scope->threadId;
    // The selection narrows the registry to this thread's binding, so background runs of other
    // threads do not cause a reload here.
    const std::optional<BackgroundRunBinding> binding = r.watch(backgroundRunRegistryProvider.select(
        [threadId](const QMap<QString, BackgroundRunBinding> &map) -> std::optional<BackgroundRunBinding> {
            const auto found = map.constFind(threadId);
            if (found == map.constEnd())
                return std::nullopt;
            return *found;
        }));

    // Holds the notifier alive across the suspension. That does not keep it mounted, hence the
    // test after the await.
    auto self = retain();
    auto load = loadMessages(*scope);
    QList<ChatMessage> loaded = co_await load;
    if (!mounted())
        co_return loaded;

    // The user may have switched threads during the load. The result is then returned without
    // recording its scope, resuming a run or scheduling a title; the watched scope brings a new
    // build.
    if (container().read(messageListScopeProvider) == scope) {
        m_loadedScope = scope;
        // Filled from the loaded list, because rebuildMsgIndex reads the state and this list is
        // published only after the return.
        m_msgIndex.clear();
        for (qsizetype i = 0; i < loaded.size(); ++i)
            m_msgIndex.insert(loaded.at(i).id, i);
        // Asked again after the load, since a start may have become pending or been settled
        // meanwhile. No active run is looked for while one is pending.
        if (!m_service->pendingRunStart(scope->threadId)) {
            fireAndForget(
                resumeActiveRun(scope->projectId, binding ? std::optional<QString>(binding->runId) : std::nullopt));
        }
        const QString projectId = scope->projectId;
        const std::shared_ptr<TitleGenerator> titles = m_titleGenerator;
        // Posted so that it runs after this build has returned its list. It uses this build's
        // generator, which a later build disposes.
        postToEventLoop([weak, projectId, threadId, loaded, titles] {
            auto me = std::static_pointer_cast<MessageListNotifier>(weak.lock());
            if (me && me->isCurrentProject(projectId))
                titles->scheduleThreadAutoTitle(projectId, threadId, loaded);
        });
    }
    co_return loaded;
}

// Persisted messages

QCoro::Task<QList<ChatMessage>> MessageListNotifier::loadMessages(MessageListScope scope)
{
    auto self = retain();
    // Read before the load, so the same answer decides both whether a failure is raised and
    // whether placeholders are added.
    const std::optional<PendingRunStart> pending = m_service->pendingRunStart(scope.threadId);
    QList<ChatMessage> loaded;
    std::exception_ptr failure;
    try {
        auto load = loadPersistedMessages(scope);
        loaded = co_await load;
    } catch (...) {
        failure = std::current_exception();
    }
    // With a pending start a failed load is dropped: the list then holds just the two
    // placeholders, and the text the user sent stays visible.
    if (failure && !pending)
        std::rethrow_exception(failure);
    if (!pending)
        co_return loaded;

    ChatMessage user;
    // Built from the request id, so reloading while the same start is pending gives the same
    // message ids: request r1 becomes "pending-user:r1" and "pending-assistant:r1".
    user.id = QStringLiteral("pending-user:") + pending->requestId;
    user.role = MessageRole::user;
    user.content = pending->userMessage;
    user.timestamp = QDateTime::currentDateTime();
    user.status = MessageStatus::completed;
    ChatMessage assistant;
    assistant.id = QStringLiteral("pending-assistant:") + pending->requestId;
    assistant.role = MessageRole::assistant;
    assistant.timestamp = QDateTime::currentDateTime();
    assistant.status = MessageStatus::connectionInterrupted;
    assistant.currentPhase = StreamPhase::connectionInterrupted;
    assistant.failure = RunStartUnconfirmed().failure();
    loaded.append(user);
    loaded.append(assistant);
    co_return loaded;
}

QCoro::Task<QList<ChatMessage>> MessageListNotifier::loadPersistedMessages(MessageListScope scope)
{
    auto self = retain();
    try {
        const std::optional<ChatProject> project = presentProject();
        // The current project may already have moved on from the requested scope; an empty list is
        // returned then and nothing is asked of the service.
        if (!project || project->id != scope.projectId || project->threadId != scope.threadId)
            co_return QList<ChatMessage>{};
        LLMRunService *service = m_service;
        QList<ChatMessage> result;
        QHash<QString, QByteArray> encodings;
        QSet<QString> usedTokens;
        std::optional<QString> token;
        for (;;) {
            auto call = service->listMessages(token, scope.threadId);
            const llmpb::ListThreadMessagesResponse page = co_await call;
            if (!page.success())
                throw commonPublicFailureFromError(page.has_error() ? &page.error() : nullptr);
            for (const llmpb::Message &record : page.messages()) {
                const QString id = fromWire(record.message_id());
                // A message may recur, for instance when pages overlap. Deterministic encoding
                // makes equal records equal in bytes: an identical repeat is skipped and keeps its
                // first position, while a differing one fails the whole load, as neither snapshot
                // can be preferred.
                const QByteArray encoded = encodeDeterministic(record);
                const auto seen = encodings.constFind(id);
                if (seen == encodings.constEnd()) {
                    encodings.insert(id, encoded);
                    result.append(mapProjectMessage(record));
                } else if (*seen != encoded) {
                    throw StateError(QStringLiteral("listMessages returned conflicting snapshots for one message"));
                }
            }
            const QString next = fromWire(page.next_page_token()).trimmed();
            if (next.isEmpty())
                co_return result;
            // A token seen before would make the loop run forever: after tokens a and b, a second
            // a raises instead of fetching that page again.
            if (usedTokens.contains(next))
                throw StateError(QStringLiteral("listMessages returned a repeated page token"));
            usedTokens.insert(next);
            token = next;
        }
    } catch (const std::exception &error) {
        message_list::logger().e(QStringLiteral("加载会话消息失败: ") + QString::fromUtf8(error.what()),
                                 LogError(error, true));
        throw;
    }
}

void MessageListNotifier::adoptMessageIdentity(const QString &localId, const QString &stableId)
{
    const QList<ChatMessage> *list = messages();
    if (!list || stableId.isEmpty() || stableId == localId)
        return;
    QList<ChatMessage> next = adoptStableMessageIdentity(*list, stableId, localId);
    // Relies on Qt's implicit sharing: an untouched copy has the same data pointer and size, so
    // nothing is published when no identity changed.
    if (next.constData() != list->constData() || next.size() != list->size())
        publish(std::move(next));
}

QCoro::Task<> MessageListNotifier::adoptRunMessageIdentities(QString projectId, QString runId, QString localAssistantId,
                                                             QString localUserId)
{
    auto self = retain();
    try {
        auto call = m_service->getRunInfo(runId);
        const RunInfo run = co_await call;
        // Held against the shown thread: the run belongs to it, not to the project id.
        if (!mounted() || !isCurrentProject(projectId) || !m_loadedScope || run.threadId != m_loadedScope->threadId)
            co_return;
        // Each call reads the published list afresh, so the second works on the result of the
        // first. An empty stable id leaves the local one in place.
        adoptMessageIdentity(localUserId, run.userMessageId);
        // Failures are logged and go no further; the messages then keep their local ids.
        adoptMessageIdentity(localAssistantId, run.assistantMessageId);
    } catch (const std::exception &error) {
        message_list::logger().w(QStringLiteral("收敛 Run 消息 ID 失败: run=") + runId + QStringLiteral(" error=")
                                     + QString::fromUtf8(error.what()),
                                 LogError(error, true));
    } catch (...) {
        message_list::logger().w(QStringLiteral("收敛 Run 消息 ID 失败: run=") + runId
                                 + QStringLiteral(" error=unknown"));
    }
}

// The list

void MessageListNotifier::updateAssistant(const QString &assistantId, const ChatMessage &message)
{
    const QList<ChatMessage> *list = messages();
    if (!list)
        return;
    auto usable = [&](qsizetype position) {
        return position >= 0 && position < list->size() && list->at(position).id == assistantId;
    };
    // The index is a hint that may be out of date, so the position must be in range and hold the
    // expected id. One rebuild is tried; if the message is still not found, the update is dropped.
    qsizetype position = m_msgIndex.value(assistantId, -1);
    if (!usable(position)) {
        rebuildMsgIndex();
        position = m_msgIndex.value(assistantId, -1);
        if (!usable(position))
            return;
    }
    QList<ChatMessage> next = *list;
    next[position] = message;
    // Skips the index rebuild of publish, since replacing one message moves no other. Should the
    // new message carry another id, the next lookup by that id misses and rebuilds the index.
    setState(AsyncValue<QList<ChatMessage>>::data(std::move(next)));
}

void MessageListNotifier::handleStreamError(const std::exception_ptr &error, const QString &assistantId,
                                            const ChatMessage &message)
{
    message_list::logger().e(QStringLiteral("[CATCH] 流式对话异常: ") + message_list::describe(error), LogError(error));
    ChatMessage next;
    // Losing the watch on a run is shown as an interrupted connection with the exception's own
    // failure record. Other errors become an error message with their public text; the detailed
    // description goes to the log.
    if (const RunWatchException *watch = exceptionAs<RunWatchException>(error)) {
        next = message.copyWith({.isStreaming = false,
                                 .status = MessageStatus::connectionInterrupted,
                                 .errorMessage = std::nullopt,
                                 .failure = watch->failure(),
                                 .currentPhase = StreamPhase::connectionInterrupted});
    } else {
        next = buildStreamErrorMessage(message, publicErrorMessage(error));
    }
    updateAssistant(assistantId, next);
}

QCoro::Task<> MessageListNotifier::generateTitleForProject(ChatProject project)
{
    auto self = retain();
    // Local copies of the generator and the list, because a rebuild during the await may replace
    // both.
    const std::shared_ptr<TitleGenerator> generator = m_titleGenerator;
    const QList<ChatMessage> shown = messages() ? *messages() : QList<ChatMessage>{};
    if (!generator)
        co_return;
    auto run = generator->generateTitleForProject(std::move(project), shown);
    co_await run;
}

const NotifierProvider<FlagNotifier> isGeneratingProvider;
const NotifierProvider<FlagNotifier> chatProjectFilesVisibleProvider;
const AsyncNotifierProvider<MessageListNotifier> messageListProvider;
