/*
 * Builds the pinned and recent task lists of the sidebar and decides where a new task should go.
 * The projection provider watches the project list and a task list per project; while one of them
 * is loading, its build waits and ends with an empty projection, and the watches start it again.
 * Once they have settled, buildThreadSidebarProjection filters, removes duplicates, splits by pin
 * and sorts. Invalidating a task list therefore carries through to the projection.
 * resolveSidebarNewTaskRoute stands apart and works purely on its arguments.
 */
#include "features/llm/presentation/providers/llm_thread_sidebar_provider.h"

#include "core/state/provider_awaiters.h"
#include "features/llm/domain/models/enum_text.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/encoding.h"
#include "protocol/wire/enum_read.h"

#include <QtCore/QSet>

#include <algorithm>
#include <tuple>

namespace {

// Exact times: seconds and nanoseconds since the epoch.
using Instant = std::tuple<qint64, qint32>;

// An absent time becomes {0, 0}, so it sorts behind times after 1970. Tuples compare seconds first
// and nanoseconds on a tie.
Instant instantOf(bool present, const google::protobuf::Timestamp &time)
{
    return present ? Instant{time.seconds(), time.nanos()} : Instant{0, 0};
}

// The later of the two times: an update at {100, 0} and a message at {100, 5} give {100, 5}.
Instant recentTime(const llmpb::Thread &thread)
{
    const Instant updated = instantOf(thread.has_updated_at(), thread.updated_at());
    const Instant lastMessage = instantOf(thread.has_last_message_at(), thread.last_message_at());
    return lastMessage > updated ? lastMessage : updated;
}

// A pinned thread without a pin time is placed by its recent time.
Instant pinnedTime(const llmpb::Thread &thread)
{
    return thread.has_pinned_at() ? instantOf(true, thread.pinned_at()) : recentTime(thread);
}

bool isSidebarTask(const llmpb::Thread &thread)
{
    return !thread.project_id().empty() && !thread.thread_id().empty() && thread.parent_thread_id().empty()
           && readEnum(thread.kind()) == llmpb::THREAD_KIND_USER
           && readEnum(thread.lifecycle_state()) == llmpb::THREAD_LIFECYCLE_STATE_ACTIVE;
}

// Holds the sort keys beside the entry, so they are worked out once per thread and not in each
// comparison.
struct Keyed
{
    ThreadSidebarEntry entry;
    QString identity;
    Instant recent;
    Instant pinned;
};

// Every tie ends at the identity, which is unique: the order needs no stable sort.
bool newerRecent(const Keyed &a, const Keyed &b)
{
    if (a.recent != b.recent)
        return a.recent > b.recent;
    return a.identity < b.identity;
}

// Latest pin first; equal pin times fall back to the recent order and so in the end to the
// identity.
bool newerPinned(const Keyed &a, const Keyed &b)
{
    if (a.pinned != b.pinned)
        return a.pinned > b.pinned;
    return newerRecent(a, b);
}

QList<ThreadSidebarEntry> entriesOf(const QList<Keyed> &keyed, qsizetype limit)
{
    QList<ThreadSidebarEntry> entries;
    for (qsizetype i = 0; i < keyed.size() && i < limit; ++i)
        entries.append(keyed.at(i).entry);
    return entries;
}

// Waits until the provider settles. The build that waits is replaced by the
// rebuild its watch causes, so its own result is dropped.
template <typename T>
QCoro::Task<> settle(ProviderContainer &container, const ProviderOf<AsyncValue<T>> &provider)
{
    SettledValue<T> settled(container, provider);
    co_await std::move(settled);
}

QCoro::Task<ThreadSidebarProjection> computeProjection(Ref &ref)
{
    const AsyncValue<QList<ChatProject>> listed = ref.watch(projectListProvider);
    if (listed.isLoading()) {
        auto wait = settle(ref.container(), projectListProvider);
        co_await wait;
        co_return ThreadSidebarProjection{};
    }
    // Loading is ruled out here, so value() meets either a list or the failure, which then fails
    // the projection.
    const QList<ChatProject> projects = listed.value();
    // The task lists are all watched before one is awaited, so they can load side by side. Waiting
    // inside this loop would load them one after another.
    QList<AsyncValue<ThreadList>> lists;
    lists.reserve(projects.size());
    for (const ChatProject &project : projects)
        lists.append(ref.watch(projectTaskListProvider(project.id)));
    // Waiting for the first unsettled list is enough, since the next build checks them again.
    for (qsizetype i = 0; i < projects.size(); ++i) {
        if (lists.at(i).isLoading()) {
            auto wait = settle(ref.container(), projectTaskListProvider(projects.at(i).id));
            co_await wait;
            co_return ThreadSidebarProjection{};
        }
    }
    QHash<QString, ThreadList> threads;
    QStringList failed;
    for (qsizetype i = 0; i < projects.size(); ++i) {
        // A settled list without an error has a value, which the dereference below relies on. A
        // failed one costs its own project and not the whole sidebar.
        const AsyncValue<ThreadList> &list = lists.at(i);
        if (list.hasError())
            failed.append(projects.at(i).id);
        else
            threads.insert(projects.at(i).id, *list.valueOrNull());
    }
    ThreadSidebarProjection projection = buildThreadSidebarProjection(projects, threads);
    projection.failedProjectIds = failed;
    co_return projection;
}

} // namespace

QString ThreadSidebarEntry::identity() const
{
    return fromWire(thread.project_id()) + QChar(u'\0') + fromWire(thread.thread_id());
}

bool ThreadSidebarEntry::operator==(const ThreadSidebarEntry &other) const
{
    return project == other.project && encodeDeterministic(thread) == encodeDeterministic(other.thread);
}

QString enumName(SidebarNewTaskRouteKind value)
{
    return qualifiedEnumText("SidebarNewTaskRouteKind", {"blocked", "useCurrent", "createWorkspace", "chooseWorkspace"},
                             static_cast<int>(value));
}

// Projects without an entry in threadsByProject are skipped. Of several threads with the same
// identity the first one met is kept.
ThreadSidebarProjection buildThreadSidebarProjection(const QList<ChatProject> &projects,
                                                     const QHash<QString, ThreadList> &threadsByProject)
{
    QList<Keyed> pinned;
    QList<Keyed> recent;
    QSet<QString> taken;
    for (const ChatProject &project : projects) {
        const auto threads = threadsByProject.constFind(project.id);
        if (threads == threadsByProject.constEnd())
            continue;
        for (const llmpb::Thread &thread : *threads) {
            // Goes by the project id in the thread itself, so a thread filed under the wrong
            // project is left out.
            if (fromWire(thread.project_id()) != project.id || !isSidebarTask(thread))
                continue;
            Keyed keyed{{project, thread}, {}, recentTime(thread), pinnedTime(thread)};
            keyed.identity = keyed.entry.identity();
            // A project listed twice would otherwise show its tasks twice, and the sort order
            // counts on identities being unique.
            if (taken.contains(keyed.identity))
                continue;
            taken.insert(keyed.identity);
            (thread.is_pinned() ? pinned : recent).append(std::move(keyed));
        }
    }
    std::sort(pinned.begin(), pinned.end(), newerPinned);
    std::sort(recent.begin(), recent.end(), newerRecent);
    ThreadSidebarProjection projection;
    projection.pinned = entriesOf(pinned, pinned.size());
    // The limit applies after sorting, so of 12 recent tasks the 8 newest remain. Pinned tasks are
    // not cut.
    projection.recent = entriesOf(recent, ThreadSidebarProjection::kRecentLimit);
    return projection;
}

// Uses the current project if it is still listed. Otherwise the user chooses among the listed
// projects, or creates one if the list is empty.
SidebarNewTaskRoute resolveSidebarNewTaskRoute(const std::optional<ChatProject> &current,
                                               const AsyncValue<QList<ChatProject>> &projects)
{
    // Without a settled list an empty result cannot be told from an unknown one, and the user
    // might be sent to create a workspace while others exist.
    if (projects.isLoading() || projects.hasError() || !projects.valueOrNull())
        return {SidebarNewTaskRouteKind::blocked, std::nullopt};
    const QList<ChatProject> &list = *projects.valueOrNull();
    // The current project may have left the list since it was selected, so being set is not
    // enough.
    if (current && !current->id.isEmpty()) {
        const bool listed = std::any_of(list.begin(), list.end(),
                                        [&](const ChatProject &project) { return project.id == current->id; });
        if (listed)
            return {SidebarNewTaskRouteKind::useCurrent, current};
    }
    return {list.isEmpty() ? SidebarNewTaskRouteKind::createWorkspace : SidebarNewTaskRouteKind::chooseWorkspace,
            std::nullopt};
}

const FutureProvider<ThreadSidebarProjection> threadSidebarProjectionProvider{computeProjection};

const FutureProviderFamily<ThreadList, QString> projectTaskListProvider{
    [](Ref &ref, const QString &projectId) -> QCoro::Task<ThreadList> {
        ThreadGateway *gateway = ref.watch(threadGatewayProvider);
        auto call = gateway->listUserThreads(projectId);
        co_return co_await call;
    }};

const FutureProviderFamily<ThreadList, QString> threadTreeProvider{
    [](Ref &ref, const QString &projectId) -> QCoro::Task<ThreadList> {
        ThreadGateway *gateway = ref.watch(threadGatewayProvider);
        auto call = gateway->listThreadTree(projectId);
        co_return co_await call;
    }};

const FutureProviderFamily<ThreadList, QString> threadAncestryProvider{
    [](Ref &ref, const QString &threadId) -> QCoro::Task<ThreadList> {
        // Tested before the watch, so an empty id does not depend on the gateway either.
        if (threadId.isEmpty())
            co_return ThreadList{};
        ThreadGateway *gateway = ref.watch(threadGatewayProvider);
        auto call = gateway->getThreadAncestry(threadId);
        co_return co_await call;
    }};
