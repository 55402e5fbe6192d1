/*
 * Keeps the live task map of the active space and derives from it what the task monitor reads.
 * UnifiedTaskMapNotifier subscribes to the service's events, applies them to a pending map and
 * publishes that, reconnecting with growing delays when the stream fails or ends.
 * TaskProjectionsNotifier, the filtered lists, counts and lookups watch the map and recompute when
 * it changes. The task operations at the end go straight to the service and leave the map alone. A
 * generation number, raised on every connect and cancel, silences callbacks of an older
 * subscription.
 */
#include "features/task_monitor/presentation/providers/task_monitor_providers.h"

#include "core/state/timer_factory_provider.h"
#include "features/identity/presentation/profile_identity_providers.h"

#include <QtCore/QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLongestBaseSeconds = 60;

} // namespace

const Provider<TaskReconnectRandom> taskReconnectRandomProvider{
    [](Ref &) { return TaskReconnectRandom([] { return QRandomGenerator::global()->generateDouble(); }); }};

// Doubles from 3 s: attempts 0 to 4 have bases 3, 6, 12, 24 and 48, later ones 60. A random part
// of up to 30 percent is added, rounded down: attempt 4 with random 0.5 gives 48 + 7 = 55 s.
// attempt must not be negative.
std::chrono::seconds UnifiedTaskMapNotifier::reconnectDelay(int attempt, double random)
{
    const int base = attempt < 5 ? 3 << attempt : kLongestBaseSeconds;
    // A NaN or infinite random value counts as 0, since casting it to int below would be
    // undefined.
    const double r = std::clamp(std::isfinite(random) ? random : 0.0, 0.0, 1.0);
    const auto extra = static_cast<int>(std::floor(r * base * 0.3));
    return std::chrono::seconds(base + extra);
}

TaskMap UnifiedTaskMapNotifier::build()
{
    // Watched, so a change of space builds the map anew.
    const QString spaceId = ref().watch(activeSpaceIdProvider);
    ref().onDispose([this] { cancelAll(); });
    cancelAll();
    m_pending = TaskMap();
    // Events that arrive inside connect go to m_pending without setState, and reach listeners as
    // the return value.
    m_building = true;
    connect(spaceId);
    m_building = false;
    return m_pending;
}

void UnifiedTaskMapNotifier::cancelAll()
{
    ++m_generation;
    m_subscription.cancel();
    m_reconnectTimer.reset();
}

void UnifiedTaskMapNotifier::refresh()
{
    cancelAll();
    m_pending = TaskMap();
    m_reconnectCount = 0;
    // Listeners see the empty map at once, even if the new subscription delivers nothing.
    setState(m_pending);
    connect(ref().read(activeSpaceIdProvider));
}

void UnifiedTaskMapNotifier::clearTerminal()
{
    TaskMap next = state();
    next.retain([](const TaskSnapshotInfo &task) { return !task.isTerminal(); });
    // m_pending has to lose the tasks too, or the next event would publish them again.
    m_pending = next;
    setState(std::move(next));
}

void UnifiedTaskMapNotifier::connect(const QString &spaceId)
{
    m_spaceId = spaceId;
    m_subscription.cancel();
    const quint64 generation = ++m_generation;
    std::weak_ptr<NotifierBase> weak = retain();
    // The weak pointer is tested first, so m_generation is not read through a destroyed notifier.
    auto alive = [weak, generation, this]() -> bool { return !weak.expired() && generation == m_generation; };
    try {
        UnifiedTaskService *service = ref().read(unifiedTaskServiceProvider);
        Stream<UnifiedTaskEvent> events = service->subscribeTaskEvents(spaceId);
        m_subscription = events.subscribe(
            [this, alive](const UnifiedTaskEvent &event) {
                if (alive())
                    apply(event);
            },
            [this, alive](std::exception_ptr) {
                if (alive())
                    scheduleReconnect();
            },
            [this, alive] {
                if (alive())
                    scheduleReconnect();
            });
    } catch (...) {
        // subscribeTaskEvents may throw at once, as UnifiedTaskGrpcService does; this takes the
        // same back-off as a stream error.
        scheduleReconnect();
    }
}

// Tasks in m_pending stay during the wait, and events after the reconnect are applied on top of
// them.
void UnifiedTaskMapNotifier::scheduleReconnect()
{
    m_reconnectTimer.reset();
    m_subscription.cancel();
    const double random = ref().read(taskReconnectRandomProvider)();
    const std::chrono::seconds wait = reconnectDelay(m_reconnectCount, random);
    // Raised after the delay is computed, so the first retry uses attempt 0 and waits 3 s.
    ++m_reconnectCount;
    TimerFactory *timers = ref().read(timerFactoryProvider);
    // The timer is a member: replacing or dropping it cancels the callback.
    m_reconnectTimer = timers->singleShot(wait, [this] {
        if (mounted())
            connect(m_spaceId);
    });
}

void UnifiedTaskMapNotifier::apply(const UnifiedTaskEvent &event)
{
    // A delivered event proves the subscription: the back-off starts over.
    m_reconnectCount = 0;
    if (event.kind == UnifiedTaskEvent::Kind::removed)
        m_pending.remove(event.task.id);
    else
        m_pending.insert(event.task);
    if (!m_building)
        setState(m_pending);
}

const NotifierProvider<UnifiedTaskMapNotifier> unifiedTaskMapProvider;

std::shared_ptr<const TaskProjections> TaskProjectionsNotifier::build()
{
    TaskProjections next = buildProjections(ref().watch(unifiedTaskMapProvider));
    // Handing back the old pointer when the content is equal keeps its group lists identical too,
    // so watchers comparing pointers see no change. m_last must not be null.
    if (next == *m_last)
        return m_last;
    m_last = std::make_shared<const TaskProjections>(std::move(next));
    return m_last;
}

const NotifierProvider<TaskProjectionsNotifier> taskProjectionsProvider;

const Provider<KBImportGroups> kbIngestGroupsProvider{
    [](Ref &ref) { return ref.watch(taskProjectionsProvider)->kbGroups; }};

const Provider<LanTransferGroups> lanTransferGroupsProvider{
    [](Ref &ref) { return ref.watch(taskProjectionsProvider)->lanGroups; }};

const ProviderFamily<QString, QString> taskRootIdProvider{
    [](Ref &ref, const QString &taskId) { return findRootId(taskId, ref.watch(unifiedTaskMapProvider)); }};

const NotifierProvider<SelectedKnowledgeBaseIdNotifier> selectedKnowledgeBaseIdProvider;
const NotifierProvider<SelectedCategoryNotifier> selectedCategoryProvider;

TaskCounts countTasksForScope(const QList<TaskSnapshotInfo> &tasks, TaskCountScope scope)
{
    TaskCounts counts;
    for (const TaskSnapshotInfo &task : tasks) {
        // paused fits neither scope and is not counted.
        const bool counted = scope == TaskCountScope::terminal ? task.isTerminal() : task.isActive();
        if (!counted)
            continue;
        ++counts.categories[task.category];
        ++counts.total;
    }
    return counts;
}

// active false selects terminal tasks, not all inactive ones. unspecified as category means no
// category filter.
QList<TaskSnapshotInfo> filterTaskList(const QList<TaskSnapshotInfo> &tasks, TaskCategory category, bool active)
{
    QList<TaskSnapshotInfo> list;
    for (const TaskSnapshotInfo &task : tasks) {
        if ((active ? task.isActive() : task.isTerminal())
            && (category == TaskCategory::unspecified || task.category == category))
            list.append(task);
    }
    // Tasks without orderTime are sorted as of 1 January 2000, so they follow later ones; the
    // order is newest first and ties keep map order.
    const QDateTime missing(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime);
    std::stable_sort(list.begin(), list.end(), [&missing](const TaskSnapshotInfo &a, const TaskSnapshotInfo &b) {
        return a.orderTime.value_or(missing) > b.orderTime.value_or(missing);
    });
    return list;
}

const Provider<QList<TaskSnapshotInfo>> activeTaskListProvider{[](Ref &ref) {
    return filterTaskList(ref.watch(unifiedTaskMapProvider).values(), ref.watch(selectedCategoryProvider), true);
}};

const Provider<QList<TaskSnapshotInfo>> completedTaskListProvider{[](Ref &ref) {
    return filterTaskList(ref.watch(unifiedTaskMapProvider).values(), ref.watch(selectedCategoryProvider), false);
}};

const ProviderFamily<TaskCounts, TaskCountScope> scopedTaskCountsProvider{[](Ref &ref, const TaskCountScope &scope) {
    return countTasksForScope(ref.watch(unifiedTaskMapProvider).values(), scope);
}};

const ProviderFamily<std::optional<TaskSnapshotInfo>, QString> unifiedTaskByIdProvider{
    [](Ref &ref, const QString &id) -> std::optional<TaskSnapshotInfo> {
        const TaskSnapshotInfo *task = ref.watch(unifiedTaskMapProvider).find(id);
        // Copied, because the pointer is good only as long as the map stays unchanged.
        return task ? std::optional<TaskSnapshotInfo>(*task) : std::nullopt;
    }};

const FutureProviderFamily<TaskGraphInfo, TaskGraphQuery> taskGraphProvider{
    [](Ref &ref, const TaskGraphQuery &query) -> QCoro::Task<TaskGraphInfo> {
        UnifiedTaskService *service = ref.read(unifiedTaskServiceProvider);
        auto call = service->getTaskGraph(query);
        TaskGraphInfo graph = co_await std::move(call);
        co_return graph;
    }};

// container is used only before the co_await, so the pending request does not need it. An
// exception from the service reaches the caller at its own co_await.
QCoro::Task<int> purgeTerminalTasks(ProviderContainer &container)
{
    UnifiedTaskService *service = container.read(unifiedTaskServiceProvider);
    auto call = service->purgeTerminalTasks();
    const int purged = co_await std::move(call);
    co_return purged;
}

QCoro::Task<int> cancelUnifiedTask(ProviderContainer &container, QString taskId)
{
    UnifiedTaskService *service = container.read(unifiedTaskServiceProvider);
    auto call = service->cancelTask(std::move(taskId));
    const int cancelled = co_await std::move(call);
    co_return cancelled;
}

QCoro::Task<> retryUnifiedTask(ProviderContainer &container, QString taskId)
{
    UnifiedTaskService *service = container.read(unifiedTaskServiceProvider);
    auto call = service->retryTask(std::move(taskId));
    co_await std::move(call);
}

QCoro::Task<> deleteUnifiedTask(ProviderContainer &container, QString taskId)
{
    UnifiedTaskService *service = container.read(unifiedTaskServiceProvider);
    auto call = service->deleteTask(std::move(taskId));
    co_await std::move(call);
}
