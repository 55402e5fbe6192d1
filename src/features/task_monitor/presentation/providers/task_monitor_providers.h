#pragma once

#include "core/async/clock.h"
#include "core/state/providers.h"
#include "features/task_monitor/data/services/unified_task_grpc_service.h"
#include "features/task_monitor/domain/models/task_projections.h"

#include <functional>
#include <memory>

// The random source of the reconnect jitter: a value in [0, 1).
using TaskReconnectRandom = std::function<double()>;
extern const Provider<TaskReconnectRandom> taskReconnectRandomProvider;

// Every task of the active space by id, fed by the task event stream. A
// failed or ended subscription reconnects after 3 s doubling to 60 s plus up
// to 30 % jitter; a change of the active space starts over with an empty map.
class UnifiedTaskMapNotifier final : public Notifier<TaskMap>
{
public:
    TaskMap build() override;
    // Empties the map and connects at once with the back-off reset.
    void refresh();
    // Removes the terminal tasks locally (the clear-display action).
    void clearTerminal();

    // The delay the next reconnect will wait for, given its jitter draw.
    static std::chrono::seconds reconnectDelay(int attempt, double random);
    int reconnectCount() const { return m_reconnectCount; }
    bool reconnectPending() const { return m_reconnectTimer && m_reconnectTimer->isActive(); }

private:
    void connect(const QString &spaceId);
    void scheduleReconnect();
    void apply(const UnifiedTaskEvent &event);
    void cancelAll();

    StreamSubscription m_subscription;
    std::unique_ptr<Timer> m_reconnectTimer;
    TaskMap m_pending;
    QString m_spaceId;
    int m_reconnectCount = 0;
    quint64 m_generation = 0;
    bool m_building = false;
};

extern const NotifierProvider<UnifiedTaskMapNotifier> unifiedTaskMapProvider;

// Keeps the projections it returned last while a rebuild gives equal ones.
class TaskProjectionsNotifier final : public Notifier<std::shared_ptr<const TaskProjections>>
{
public:
    std::shared_ptr<const TaskProjections> build() override;

private:
    std::shared_ptr<const TaskProjections> m_last = std::make_shared<const TaskProjections>();
};

extern const NotifierProvider<TaskProjectionsNotifier> taskProjectionsProvider;
extern const Provider<KBImportGroups> kbIngestGroupsProvider;
extern const Provider<LanTransferGroups> lanTransferGroupsProvider;
extern const ProviderFamily<QString, QString> taskRootIdProvider;

class SelectedKnowledgeBaseIdNotifier final : public Notifier<std::optional<QString>>
{
public:
    std::optional<QString> build() override { return std::nullopt; }
    void set(std::optional<QString> id) { setState(std::move(id)); }
};

class SelectedCategoryNotifier final : public Notifier<TaskCategory>
{
public:
    TaskCategory build() override { return TaskCategory::unspecified; }
    void set(TaskCategory category) { setState(category); }
};

extern const NotifierProvider<SelectedKnowledgeBaseIdNotifier> selectedKnowledgeBaseIdProvider;
extern const NotifierProvider<SelectedCategoryNotifier> selectedCategoryProvider;

struct TaskCounts
{
    QMap<TaskCategory, int> categories;
    int total = 0;

    int countOf(TaskCategory category) const
    {
        return category == TaskCategory::unspecified ? total : categories.value(category, 0);
    }
    bool operator==(const TaskCounts &) const = default;
};

TaskCounts countTasksForScope(const QList<TaskSnapshotInfo> &tasks, TaskCountScope scope);
// The active (or terminal) tasks of a category, newest first; a task without
// a time counts as 1 January 2000, local time.
QList<TaskSnapshotInfo> filterTaskList(const QList<TaskSnapshotInfo> &tasks, TaskCategory category, bool active);

extern const Provider<QList<TaskSnapshotInfo>> activeTaskListProvider;
extern const Provider<QList<TaskSnapshotInfo>> completedTaskListProvider;
extern const ProviderFamily<TaskCounts, TaskCountScope> scopedTaskCountsProvider;
extern const ProviderFamily<std::optional<TaskSnapshotInfo>, QString> unifiedTaskByIdProvider;
extern const FutureProviderFamily<TaskGraphInfo, TaskGraphQuery> taskGraphProvider;

// Asks the service to purge its terminal records; failures reach the caller.
QCoro::Task<int> purgeTerminalTasks(ProviderContainer &container);
QCoro::Task<int> cancelUnifiedTask(ProviderContainer &container, QString taskId);
QCoro::Task<> retryUnifiedTask(ProviderContainer &container, QString taskId);
QCoro::Task<> deleteUnifiedTask(ProviderContainer &container, QString taskId);

inline size_t qHash(TaskCountScope scope, size_t seed = 0)
{
    return ::qHash(int(scope), seed);
}
