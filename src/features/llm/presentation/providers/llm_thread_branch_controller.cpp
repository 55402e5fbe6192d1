/*
 * Selects, forks, creates and renames threads and changes their lifecycle, then publishes the
 * project that shows the resulting thread. An asynchronous operation checks its input and the
 * shared busy flag, calls the gateway, checks mounted() after the await and then invalidates the
 * cached thread lists. Archive and delete have a second step, choosing a replacement for a thread
 * that is on screen. If that step throws, the commit stays in m_committed and a pending entry is
 * published, from which retryLifecycleReconciliation runs the second step again without repeating
 * the mutation.
 */
#include "features/llm/presentation/providers/llm_thread_branch_controller.h"

#include "base/errors.h"
#include "core/state/provider_awaiters.h"
#include "features/llm/domain/models/enum_text.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_thread_sidebar_provider.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/encoding.h"
#include "protocol/wire/enum_read.h"
#include "protocol/wire/timestamps.h"

namespace {

// The NUL keeps the two parts apart: without it "a" with "bc" and "ab" with "c" would give the
// same key.
QString joinKey(const QString &first, const QString &second)
{
    return first + QChar(u'\0') + second;
}

// identity() builds its text here too, so a key of m_committed also addresses the matching entry
// in the pending map.
QString lifecycleKey(const QString &threadId, llmpb::ThreadLifecycleAction action)
{
    return joinKey(threadId, QString::number(int(action)));
}

// Clears the busy flag however the operation ends.
class BusyScope final
{
public:
    // Sets the flag at once, so an operation creates the scope after its own state() check; the
    // other way round it would refuse itself.
    explicit BusyScope(std::function<void(bool)> set)
        : m_set(std::move(set))
    {
        m_set(true);
    }
    ~BusyScope() { m_set(false); }
    Q_DISABLE_COPY_MOVE(BusyScope)

private:
    std::function<void(bool)> m_set;
};

// The project showing the thread, as selection and creation make it.
ChatProject withThread(const ChatProject &project, const llmpb::Thread &thread)
{
    std::optional<QDateTime> lastMessageAt;
    if (thread.has_last_message_at())
        lastMessageAt = dateTimeFromTimestamp(thread.last_message_at());
    // A missing updated_at becomes the current time, since an unset Timestamp would read as 1970.
    return project.copyWith({.lastMessageAt = lastMessageAt,
                             .messageCount = thread.message_count(),
                             .threadId = fromWire(thread.thread_id()),
                             .totalTokens = thread.total_tokens(),
                             .updatedAt = thread.has_updated_at() ? dateTimeFromTimestamp(thread.updated_at())
                                                                  : QDateTime::currentDateTime()});
}

// Accepts another active root user thread of the same project. The id test keeps the replaced
// thread out even if a listing still reports it as active.
bool isReplacementCandidate(const llmpb::Thread &candidate, const llmpb::Thread &replaced)
{
    return candidate.thread_id() != replaced.thread_id() && candidate.project_id() == replaced.project_id()
           && candidate.parent_thread_id().empty() && readEnum(candidate.kind()) == llmpb::THREAD_KIND_USER
           && readEnum(candidate.lifecycle_state()) == llmpb::THREAD_LIFECYCLE_STATE_ACTIVE;
}

} // namespace

QString enumName(ThreadSelectionResult value)
{
    // The names follow the order of the enumerators, because the number picks the name:
    // projectUnavailable is 2. Reordering the enum means reordering this list.
    return qualifiedEnumText("ThreadSelectionResult", {"selected", "invalidIdentity", "projectUnavailable"},
                             static_cast<int>(value));
}

QString enumName(ThreadLifecycleReconciliation value)
{
    return qualifiedEnumText("ThreadLifecycleReconciliation", {"reconciled", "pending"}, static_cast<int>(value));
}

QString ThreadLifecyclePendingReconciliation::identity() const
{
    return lifecycleKey(fromWire(thread.thread_id()), action);
}

// Protobuf messages have no operator==, so the threads are compared by their deterministic
// encoding. The cheap fields come first and spare the encoding when they already differ.
bool ThreadLifecyclePendingReconciliation::operator==(const ThreadLifecyclePendingReconciliation &other) const
{
    return action == other.action && replacementTitle == other.replacementTitle
           && commitSequence == other.commitSequence
           && encodeDeterministic(thread) == encodeDeterministic(other.thread);
}

// Changes a copy and hands it to setState, so the map is replaced as a whole. An entry with the
// same thread and action overwrites the earlier one, whatever its commitSequence.
void ThreadLifecyclePendingReconciliationsNotifier::put(const ThreadLifecyclePendingReconciliation &entry)
{
    ThreadLifecyclePendingMap next = state();
    next.insert(entry.identity(), entry);
    setState(std::move(next));
}

void ThreadLifecyclePendingReconciliationsNotifier::remove(const QString &identity)
{
    // Leaves the state alone when there is nothing to remove, so runLifecycle can call this after
    // a success without first asking whether an entry exists.
    if (!state().contains(identity))
        return;
    ThreadLifecyclePendingMap next = state();
    next.remove(identity);
    setState(std::move(next));
}

// Gives the id remembered under the key or stores a fresh one. Callers remove the key after their
// co_await returned; an exception skips that removal, so the next attempt with the same key finds
// the same id.
QString ThreadBranchController::requestIdFor(QHash<QString, QString> &ids, const QString &key)
{
    auto it = ids.find(key);
    if (it == ids.end())
        it = ids.insert(key, freshRequestId());
    return *it;
}

void ThreadBranchController::refreshThreadViews(const QString &projectId)
{
    ProviderContainer &container = ref().container();
    container.invalidate(projectTaskListProvider(projectId));
    container.invalidate(threadTreeProvider(projectId));
    // The sidebar projection is not keyed by project, so a change in one project rebuilds it for
    // all of them.
    container.invalidate(threadSidebarProjectionProvider);
}

// Does not look at the busy flag, because forkCurrentThreadAtMessage and selectReplacement call it
// while they hold that flag themselves.
ThreadSelectionResult ThreadBranchController::selectThread(const QString &projectId, const llmpb::Thread &thread)
{
    const llmpb::ThreadLifecycleState lifecycle = readEnum(thread.lifecycle_state());
    // The thread's own project id must agree with projectId, otherwise a project would be shown
    // with a thread of another one. Archived and deleted threads cannot be shown.
    if (projectId.isEmpty() || thread.thread_id().empty() || fromWire(thread.project_id()) != projectId
        || lifecycle == llmpb::THREAD_LIFECYCLE_STATE_ARCHIVED || lifecycle == llmpb::THREAD_LIFECYCLE_STATE_DELETED)
        return ThreadSelectionResult::invalidIdentity;
    ProviderContainer &container = ref().container();
    const AsyncValue<QList<ChatProject>> listed = container.read(projectListProvider);
    const QList<ChatProject> *projects = listed.valueOrNull();
    if (!projects)
        return ThreadSelectionResult::projectUnavailable;
    const auto found = std::find_if(projects->begin(), projects->end(),
                                    [&](const ChatProject &project) { return project.id == projectId; });
    if (found == projects->end())
        return ThreadSelectionResult::projectUnavailable;
    const ChatProject selected = withThread(*found, thread);
    container.notifier(projectListProvider).upsertProject(selected);
    container.notifier(currentProjectProvider).setProject(selected);
    return ThreadSelectionResult::selected;
}

// Returns the project now showing the fork, or none when nothing was forked or the user has gone
// elsewhere. A gateway failure leaves as an exception and keeps the request id.
QCoro::Task<std::optional<ChatProject>> ThreadBranchController::forkCurrentThreadAtMessage(QString messageId)
{
    // Declared before busy and therefore destroyed after it: the scope's destructor still calls
    // setState on this controller.
    auto self = retain();
    const QString throughMessageId = messageId.trimmed();
    const std::optional<ChatProject> before = currentProjectOf(ref().container());
    // These checks precede the request id and the busy flag, so a refused call changes nothing.
    if (!before || before->threadId.isEmpty() || throughMessageId.isEmpty() || state())
        co_return std::nullopt;
    const QString key = joinKey(before->threadId, throughMessageId);
    const QString requestId = requestIdFor(m_forkRequestIds, key);
    BusyScope busy([this](bool value) { setState(value); });
    ThreadGateway *gateway = ref().read(threadGatewayProvider);
    auto call = gateway->forkThread(requestId, before->threadId, throughMessageId, before->title);
    const llmpb::Thread forked = co_await call;
    // The controller may have been disposed of during the await, and what follows needs its ref.
    if (!mounted())
        co_return std::nullopt;
    m_forkRequestIds.remove(key);
    refreshThreadViews(before->id);
    const std::optional<ChatProject> now = currentProjectOf(ref().container());
    // The user moved on while the fork ran: it exists but is not shown.
    if (!now || now->id != before->id || now->threadId != before->threadId)
        co_return std::nullopt;
    selectThread(now->id, forked);
    // Read back from the provider, since selectThread reports a result code and not the project.
    co_return currentProjectOf(ref().container());
}

// The title may be blank. It is part of the key, so the same project with another title counts as
// a new request with its own id.
QCoro::Task<std::optional<ChatProject>> ThreadBranchController::createRootThread(ChatProject project, QString title)
{
    auto self = retain();
    if (project.id.isEmpty() || state())
        co_return std::nullopt;
    const QString trimmed = title.trimmed();
    const QString key = joinKey(project.id, trimmed);
    const QString requestId = requestIdFor(m_rootThreadRequestIds, key);
    BusyScope busy([this](bool value) { setState(value); });
    // The settled value is dropped: the wait matters, so that the project set below does not meet
    // a load still under way.
    SettledValue<std::optional<ChatProject>> current(ref().container(), currentProjectProvider);
    co_await std::move(current);
    if (!mounted())
        co_return std::nullopt;
    ThreadGateway *gateway = ref().read(threadGatewayProvider);
    auto call = gateway->createUserThread(project.id, requestId, trimmed);
    const llmpb::Thread created = co_await call;
    if (!mounted())
        co_return std::nullopt;
    m_rootThreadRequestIds.remove(key);
    refreshThreadViews(project.id);
    // Starts from the project passed in and not from the project list, so unlike selectThread this
    // needs no loaded list.
    const ChatProject updated = withThread(project, created);
    ProviderContainer &container = ref().container();
    container.notifier(projectListProvider).upsertProject(updated);
    container.notifier(currentProjectProvider).setProject(updated);
    co_return updated;
}

// Uses no remembered request id; the call carries the version of the record the caller holds,
// which must be positive. The renamed thread is returned even after disposal, as the rename has
// happened by then, and just the refresh is left out.
QCoro::Task<std::optional<llmpb::Thread>> ThreadBranchController::renameThread(llmpb::Thread thread, QString title)
{
    auto self = retain();
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty() || thread.version() <= 0 || state())
        co_return std::nullopt;
    BusyScope busy([this](bool value) { setState(value); });
    ThreadGateway *gateway = ref().read(threadGatewayProvider);
    auto call = gateway->renameThread(thread.version(), fromWire(thread.thread_id()), trimmed);
    llmpb::Thread renamed = co_await call;
    if (mounted())
        refreshThreadViews(fromWire(thread.project_id()));
    co_return renamed;
}

// Holds the controller and the busy flag around runLifecycle. Retries enter here as well, so they
// are refused like a first attempt while another operation runs.
QCoro::Task<std::optional<ThreadLifecycleMutationResult>> ThreadBranchController::mutateLifecycle(
    llmpb::Thread thread, llmpb::ThreadLifecycleAction action, QString replacementTitle)
{
    auto self = retain();
    if (thread.thread_id().empty() || thread.version() <= 0 || action == llmpb::THREAD_LIFECYCLE_ACTION_UNSPECIFIED
        || state())
        co_return std::nullopt;
    BusyScope busy([this](bool value) { setState(value); });
    auto run = runLifecycle(std::move(thread), action, std::move(replacementTitle));
    co_return co_await run;
}

// Commits the mutation, then does the follow-up. Say a thread at version 4 is archived and comes
// back as version 5: that record is kept in m_committed. If the follow-up fails, the retry passes
// the version 5 record, which matches, so the gateway mutation is skipped and the follow-up alone
// runs. A caller holding version 7 does not match, so the commit is dropped and the mutation is
// sent.
QCoro::Task<std::optional<ThreadLifecycleMutationResult>> ThreadBranchController::runLifecycle(
    llmpb::Thread thread, llmpb::ThreadLifecycleAction action, QString replacementTitle)
{
    const QString threadId = fromWire(thread.thread_id());
    const QString key = lifecycleKey(threadId, action);
    // A committed mutation stands for this request only while the caller still
    // holds the record it produced; otherwise the thread changed since.
    if (const auto it = m_committed.constFind(key);
        it != m_committed.constEnd() && it->thread.version() != thread.version())
        m_committed.remove(key);
    if (!m_committed.contains(key)) {
        const QString requestId = requestIdFor(m_lifecycleRequestIds, key);
        ThreadGateway *gateway = ref().read(threadGatewayProvider);
        auto call = gateway->mutateThreadLifecycle(action, thread.version(), requestId, threadId);
        const llmpb::Thread updated = co_await call;
        if (!mounted())
            co_return std::nullopt;
        m_lifecycleRequestIds.remove(key);
        // The sequence tells commits of the same key apart. A retry must name the right one, and
        // the id for creating a replacement thread depends on it.
        m_committed.insert(key, {updated, ++m_commitSequence});
        dropOtherCommittedMutations(threadId, key);
    }
    const CommittedMutation committed = m_committed.value(key);
    // Comes before the follow-up, so the lists show the committed change even if no replacement
    // can be chosen.
    refreshThreadViews(fromWire(thread.project_id()));

    ThreadLifecyclePendingReconciliationsNotifier &pending =
        ref().container().notifier(threadLifecyclePendingReconciliationsProvider);
    const ThreadLifecyclePendingReconciliation entry{committed.thread, action, replacementTitle, committed.sequence};
    bool followedUp = true;
    // Other actions need no replacement thread, so they go straight on to the reconciled result.
    if (action == llmpb::THREAD_LIFECYCLE_ACTION_ARCHIVE || action == llmpb::THREAD_LIFECYCLE_ACTION_DELETE) {
        // The mutation is already applied at this point. A failure from here on must not reach the
        // caller as a failed mutation, so it becomes the pending result.
        try {
            auto follow = selectReplacement(thread, committed.sequence, replacementTitle);
            co_await follow;
        } catch (...) {
            followedUp = false;
        }
        if (!mounted())
            co_return std::nullopt;
    }
    if (!followedUp) {
        // The commit stays in m_committed on this path; without it the retry would send the
        // mutation again.
        pending.put(entry);
        co_return ThreadLifecycleMutationResult{ThreadLifecycleReconciliation::pending};
    }
    // The commit and its pending entry go together, so that no retry is offered for finished work.
    m_committed.remove(key);
    pending.remove(entry.identity());
    co_return ThreadLifecycleMutationResult{ThreadLifecycleReconciliation::reconciled};
}

// Runs after a new commit and discards the commits of other actions on the same thread.
void ThreadBranchController::dropOtherCommittedMutations(const QString &threadId, const QString &keptKey)
{
    // The NUL ends the id: a bare "t1" would also match the keys of thread "t10".
    const QString prefix = threadId + QChar(u'\0');
    ThreadLifecyclePendingReconciliationsNotifier &pending =
        ref().container().notifier(threadLifecyclePendingReconciliationsProvider);
    for (auto it = m_committed.begin(); it != m_committed.end();) {
        if (it.key() != keptKey && it.key().startsWith(prefix)) {
            // Its follow-up no longer matches the thread: nothing is left to retry.
            pending.remove(it.key());
            // erase returns the next element; advancing the erased iterator would be invalid.
            it = m_committed.erase(it);
        } else {
            ++it;
        }
    }
}

// Moves the user off a thread that was archived or deleted, to the first suitable one listed or
// else to a new one. Failures are thrown, which is how runLifecycle learns that the follow-up is
// still open.
QCoro::Task<> ThreadBranchController::selectReplacement(llmpb::Thread thread, quint64 sequence,
                                                        QString replacementTitle)
{
    const QString projectId = fromWire(thread.project_id());
    const QString threadId = fromWire(thread.thread_id());
    const std::optional<ChatProject> current = currentProjectOf(ref().container());
    // The user is looking at something else, so there is nothing to replace. Returning normally
    // counts as a completed follow-up.
    if (!current || current->id != projectId || current->threadId != threadId)
        co_return;
    ThreadGateway *gateway = ref().read(threadGatewayProvider);
    auto listing = gateway->listUserThreads(projectId);
    const QList<llmpb::Thread> threads = co_await listing;
    std::optional<llmpb::Thread> chosen;
    for (const llmpb::Thread &candidate : threads) {
        if (isReplacementCandidate(candidate, thread)) {
            chosen = candidate;
            break;
        }
    }
    // With the sequence in the key, retries of one commit share the id for creating the
    // replacement, while a later commit on the same thread gets its own.
    const QString key = joinKey(threadId, QString::number(sequence));
    if (!chosen) {
        const QString requestId = requestIdFor(m_replacementRequestIds, key);
        auto create = gateway->createUserThread(projectId, requestId, replacementTitle);
        chosen = co_await create;
    }
    // runLifecycle catches this and then returns none through its own mounted() check.
    if (!mounted())
        throw StateError(QStringLiteral("Thread controller was disposed"));
    refreshThreadViews(projectId);
    const ThreadSelectionResult result = selectThread(projectId, *chosen);
    if (result != ThreadSelectionResult::selected)
        throw StateError(QStringLiteral("replacement Thread selection failed: ") + enumName(result));
    // Reached after a successful selection. If the selection failed, the id stays, so the retry
    // repeats the same create request and does not ask for a second thread.
    m_replacementRequestIds.remove(key);
}

// Takes the entry a screen was showing, which may be out of date. It returns none unless the same
// commit is still registered, and then works with the registered copy.
QCoro::Task<std::optional<ThreadLifecycleMutationResult>> ThreadBranchController::retryLifecycleReconciliation(
    ThreadLifecyclePendingReconciliation entry)
{
    auto self = retain();
    // A local copy keeps the iterator valid while the state is replaced.
    const ThreadLifecyclePendingMap registered = ref().container().read(threadLifecyclePendingReconciliationsProvider);
    const auto it = registered.constFind(entry.identity());
    if (it == registered.constEnd() || it->commitSequence != entry.commitSequence)
        co_return std::nullopt;
    auto run = mutateLifecycle(it->thread, it->action, it->replacementTitle);
    co_return co_await run;
}

const NotifierProvider<ThreadLifecyclePendingReconciliationsNotifier> threadLifecyclePendingReconciliationsProvider;
const NotifierProvider<ThreadBranchController> threadBranchControllerProvider;
