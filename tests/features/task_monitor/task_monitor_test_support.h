/*
 * Replaces the outside world of the task monitor for its tests: the task service, the timers, the
 * random draw and the active space. taskMonitorOverrides puts these into a provider container,
 * after which the task map subscribes to the fake service and receives what the test publishes.
 * The service and the clock are passed on as plain pointers, so a test has to declare them before
 * the container.
 */
#pragma once

#include "base/errors.h"
#include "core/async/stream.h"
#include "core/connection/node_agent_connection.h"
#include "core/state/providers.h"
#include "core/state/timer_factory_provider.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/task_monitor/presentation/providers/task_monitor_providers.h"
#include "support/fake_clock.h"
#include "support/pending_replies.h"

#include <memory>

// A task service of the test's own: counts calls, hands out event streams the
// test publishes to, and fails or holds the other operations on request.
class FakeTaskService final : public UnifiedTaskService
{
public:
    Stream<UnifiedTaskEvent> subscribeTaskEvents(const QString &spaceId) override
    {
        // Recorded before the possible throw, so the list counts failed attempts too, which the
        // back-off test relies on.
        spaces.append(spaceId);
        if (failSubscribe)
            throw StateError(kGrpcServiceUnavailableText);
        // Each subscription gets a controller of its own and older ones stay in the list, so
        // back() is the current stream. A failed attempt adds none.
        streams.push_back(std::make_shared<StreamController<UnifiedTaskEvent>>(StreamKind::single));
        return streams.back()->stream();
    }
    QCoro::Task<TaskGraphInfo> getTaskGraph(TaskGraphQuery query) override
    {
        graphQueries.append(query);
        if (realActions) {
            auto call = real().getTaskGraph(query);
            TaskGraphInfo graph = co_await std::move(call);
            co_return graph;
        }
        throw StateError(kGrpcServiceUnavailableText);
    }
    QCoro::Task<int> purgeTerminalTasks() override
    {
        ++purges;
        if (realActions) {
            auto call = real().purgeTerminalTasks();
            const int purged = co_await std::move(call);
            co_return purged;
        }
        // failPurge starts out true, so purgeResult is returned after a test has cleared that
        // flag.
        if (failPurge)
            throw StateError(kGrpcServiceUnavailableText);
        co_return purgeResult;
    }
    QCoro::Task<int> cancelTask(QString taskId) override
    {
        calls.append(QStringLiteral("cancel:") + taskId);
        if (realActions) {
            auto call = real().cancelTask(taskId);
            const int cancelled = co_await std::move(call);
            co_return cancelled;
        }
        // Suspends until the test answers through held, which allows it to look at the state while
        // the call is still running.
        const int value = co_await held.wait();
        co_return value;
    }
    QCoro::Task<> retryTask(QString taskId) override
    {
        calls.append(QStringLiteral("retry:") + taskId);
        // Waits on the same queue as cancelTask and drops the number it receives.
        co_await held.wait();
    }
    QCoro::Task<> deleteTask(QString taskId) override
    {
        calls.append(QStringLiteral("delete:") + taskId);
        co_await held.wait();
    }

    // Needs an earlier successful subscription, because back() on an empty vector is undefined
    // behaviour.
    void publish(const TaskSnapshotInfo &task) { streams.back()->add({UnifiedTaskEvent::Kind::upsert, task}); }

    static UnifiedTaskService &real() { return UnifiedTaskGrpcService::instance(); }

    // Every operation but the subscription goes to this edition's service.
    bool realActions = false;
    bool failSubscribe = false;
    bool failPurge = true;
    int purgeResult = 0;
    int purges = 0;
    QStringList spaces;
    QStringList calls;
    QList<TaskGraphQuery> graphQueries;
    PendingReplies<int> held;
    std::vector<std::shared_ptr<StreamController<UnifiedTaskEvent>>> streams;
};

class TestSpaceNotifier final : public Notifier<QString>
{
public:
    QString build() override { return QString(); }
    void set(const QString &space) { setState(space); }
};
// Stands behind the active space in the overrides. Setting it reaches whatever watches
// activeSpaceIdProvider, as a change of space would.
inline const NotifierProvider<TestSpaceNotifier> testSpaceProvider;

// The casts give each override a pointer to the interface and not to the fake. The draw is
// captured by value, since the lambda is called after this function has returned.
inline std::vector<Override> taskMonitorOverrides(FakeTaskService &service, FakeClock &clock, double random = 0.0)
{
    return {unifiedTaskServiceProvider.overrideWithValue(static_cast<UnifiedTaskService *>(&service)),
            timerFactoryProvider.overrideWithValue(static_cast<TimerFactory *>(&clock)),
            taskReconnectRandomProvider.overrideWithValue(TaskReconnectRandom([random] { return random; })),
            activeSpaceIdProvider.overrideWith([](Ref &ref) { return ref.watch(testSpaceProvider); })};
}

inline TaskSnapshotInfo makeTask(const QString &id, MonitorTaskStatus status,
                                 TaskCategory category = TaskCategory::other, const QString &parent = {})
{
    TaskSnapshotInfo task;
    task.id = id;
    task.parentId = parent;
    task.status = status;
    task.category = category;
    return task;
}

inline TaskMap mapOf(const QList<TaskSnapshotInfo> &tasks)
{
    TaskMap map;
    for (const TaskSnapshotInfo &task : tasks)
        map.insert(task);
    return map;
}

// A map notifier whose state the test sets, for the views.
class InjectedTaskMap final : public Notifier<TaskMap>
{
public:
    TaskMap build() override { return {}; }
    // Replaces the whole map, so a view can be given any state without a service.
    void set(TaskMap map) { setState(std::move(map)); }
};
