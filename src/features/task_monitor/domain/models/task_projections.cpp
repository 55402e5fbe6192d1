/*
 * Turns the flat task map into counts per category, LAN transfers grouped by direction and peer,
 * and knowledge-base tasks grouped by root. buildProjections first gathers task pointers into
 * lists per key, then folds each list into a group holding copies of its tasks, so the result does
 * not depend on the map afterwards. The equality helpers compare such results by content, which
 * lets a caller keep an older equal projection and its shared lists.
 */
#include "features/task_monitor/domain/models/task_projections.h"

#include <algorithm>

namespace {

// Also ends the walk when parent links form a loop.
constexpr int kMaxParentLinks = 10;

// Zero counters are left out and the order is fixed: 2 active, 0 completed and 1 failed give two
// segments, "2" then "1".
template <typename Group>
QList<SummarySegment> segmentsOf(const Group &group)
{
    QList<SummarySegment> segments;
    if (group.activeCount > 0)
        segments.append({QString::number(group.activeCount), QStringLiteral("task_monitor.summary.active_count")});
    if (group.completedCount > 0)
        segments.append(
            {QString::number(group.completedCount), QStringLiteral("task_monitor.summary.completed_count")});
    if (group.failedCount > 0)
        segments.append({QString::number(group.failedCount), QStringLiteral("task_monitor.summary.failed_count")});
    return segments;
}

// Cancelled, paused and retryExhausted tasks raise no counter, so the three counts can add up to
// less than the group's task count.
template <typename Group>
void countTask(Group &group, const TaskSnapshotInfo &task)
{
    if (task.isActive())
        ++group.activeCount;
    else if (task.status == MonitorTaskStatus::completed)
        ++group.completedCount;
    else if (task.status == MonitorTaskStatus::failed)
        ++group.failedCount;
}

// Order matters, as tasks are compared position by position. Fields left out, such as displayName,
// make a difference only when a compared one, such as revision, changes with them.
bool taskSummariesEqual(const QList<TaskSnapshotInfo> &a, const QList<TaskSnapshotInfo> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const TaskSnapshotInfo &x = a.at(i);
        const TaskSnapshotInfo &y = b.at(i);
        if (x.id != y.id || x.status != y.status || x.category != y.category || !(x.progress == y.progress)
            || x.retryCount != y.retryCount || x.maxRetries != y.maxRetries || x.revision != y.revision)
            return false;
    }
    return true;
}

// isDownload and peerKey need no check of their own, because buildProjections derives both from
// groupKey.
bool lanGroupsEqual(const QList<LanTransferGroup> &a, const QList<LanTransferGroup> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const LanTransferGroup &x = a.at(i);
        const LanTransferGroup &y = b.at(i);
        if (x.groupKey != y.groupKey || !(x.averageProgress == y.averageProgress)
            || x.bytesPerSecond != y.bytesPerSecond || x.activeCount != y.activeCount
            || x.completedCount != y.completedCount || x.failedCount != y.failedCount
            || !taskSummariesEqual(x.tasks, y.tasks))
            return false;
    }
    return true;
}

bool kbGroupsEqual(const QList<KBImportGroup> &a, const QList<KBImportGroup> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const KBImportGroup &x = a.at(i);
        const KBImportGroup &y = b.at(i);
        if (x.rootTaskId != y.rootTaskId || x.kbName != y.kbName || !(x.averageProgress == y.averageProgress)
            || x.activeCount != y.activeCount || x.completedCount != y.completedCount || x.failedCount != y.failedCount
            || x.totalChunks != y.totalChunks || x.doneChunks != y.doneChunks || !taskSummariesEqual(x.tasks, y.tasks))
            return false;
    }
    return true;
}

} // namespace

QList<SummarySegment> LanTransferGroup::summarySegments() const
{
    return segmentsOf(*this);
}

QList<SummarySegment> KBImportGroup::summarySegments() const
{
    return segmentsOf(*this);
}

// Compares the lists behind the pointers, since each buildProjections call allocates new ones;
// neither pointer may be null.
bool TaskProjections::operator==(const TaskProjections &other) const
{
    return totalCount == other.totalCount && activeCount == other.activeCount && categoryCounts == other.categoryCounts
           && lanGroupsEqual(*lanGroups, *other.lanGroups) && kbGroupsEqual(*kbGroups, *other.kbGroups);
}

// Uses only cheap figures that operator== also covers, so equal projections hash alike; different
// ones may collide.
size_t qHash(const TaskProjections &projections, size_t seed)
{
    return qHashMulti(seed, projections.totalCount, projections.activeCount, projections.categoryCounts.size());
}

bool isKbRelatedCategory(TaskCategory category)
{
    return category == TaskCategory::knowledgeBase || category == TaskCategory::fileProcessing
           || category == TaskCategory::fileSplitting || category == TaskCategory::embedding
           || category == TaskCategory::ocr;
}

// depth is the number of links already followed. A parent id absent from the map is itself
// returned as the root, so tasks under the same unknown parent still share one.
QString findRootId(const QString &taskId, const TaskMap &tasks, int depth)
{
    QString id = taskId;
    for (int d = depth; d < kMaxParentLinks; ++d) {
        const TaskSnapshotInfo *task = tasks.find(id);
        if (!task || task->parentId.isEmpty())
            return id;
        id = task->parentId;
    }
    return id;
}

TaskProjections buildProjections(const TaskMap &tasks)
{
    TaskProjections result;
    // The pointers refer into tasks.values() and are used only within this call. The hashes give
    // each key's position in its list, which keeps groups in the order their first task appears.
    QList<std::pair<QString, QList<const TaskSnapshotInfo *>>> lanLists;
    QHash<QString, qsizetype> lanIndex;
    QList<std::pair<QString, QList<const TaskSnapshotInfo *>>> kbLists;
    QHash<QString, qsizetype> kbIndex;
    auto append = [](auto &lists, auto &index, const QString &key, const TaskSnapshotInfo *task) {
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            index.insert(key, lists.size());
            lists.append({key, {task}});
        } else {
            lists[*it].second.append(task);
        }
    };

    for (const TaskSnapshotInfo &task : tasks.values()) {
        ++result.categoryCounts[task.category];
        if (task.isActive())
            ++result.activeCount;
        if (task.category == TaskCategory::lanDownload || task.category == TaskCategory::lanUpload) {
            const QString direction = task.category == TaskCategory::lanDownload ? QStringLiteral("download")
                                                                                 : QStringLiteral("upload");
            // A task without a peer id gets a group of its own: t7 downloading yields the key
            // "download:unknown:t7".
            QString peer = QStringLiteral("unknown:") + task.id;
            if (const auto *lan = std::get_if<LanTransferDetail>(&task.detail);
                lan && lan->peerId && !lan->peerId->isEmpty())
                peer = *lan->peerId;
            append(lanLists, lanIndex, direction + QLatin1Char(':') + peer, &task);
        }
        if (isKbRelatedCategory(task.category)) {
            // The step to the parent counts as the first link, hence depth 1, so the limit matches
            // a walk begun at the task itself.
            const QString root = task.parentId.isEmpty() ? task.id : findRootId(task.parentId, tasks, 1);
            append(kbLists, kbIndex, root, &task);
        }
    }

    QList<LanTransferGroup> lanGroups;
    for (const auto &[key, list] : lanLists) {
        LanTransferGroup group;
        group.groupKey = key;
        group.isDownload = key.startsWith(QLatin1String("download:"));
        // Cuts at the first colon only, so "download:unknown:t7" gives the peer key "unknown:t7".
        group.peerKey = key.mid(key.indexOf(QLatin1Char(':')) + 1);
        double sum = 0;
        for (const TaskSnapshotInfo *task : list) {
            group.tasks.append(*task);
            sum += task->progress;
            countTask(group, *task);
            const auto *lan = std::get_if<LanTransferDetail>(&task->detail);
            // A speed left on a task that is no longer active is not added.
            if (task->isActive() && lan)
                group.bytesPerSecond += lan->bytesPerSecond;
            if (!group.peerName && lan && lan->peerName && !lan->peerName->isEmpty())
                group.peerName = lan->peerName;
        }
        // The list has at least one task, as append creates it with one, so this never divides by
        // zero; progress 0.5 and 1.0 average to 0.75.
        group.averageProgress = sum / double(list.size());
        lanGroups.append(std::move(group));
    }
    // Groups with more active tasks come first; ties keep first-seen order.
    std::stable_sort(lanGroups.begin(), lanGroups.end(), [](const LanTransferGroup &a, const LanTransferGroup &b) {
        return a.activeCount > b.activeCount;
    });

    QList<KBImportGroup> kbGroups;
    for (const auto &[root, list] : kbLists) {
        KBImportGroup group;
        group.rootTaskId = root;
        double sum = 0;
        for (const TaskSnapshotInfo *task : list) {
            group.tasks.append(*task);
            sum += task->progress;
            countTask(group, *task);
            if (const auto *kb = std::get_if<KnowledgeBaseDetail>(&task->detail)) {
                group.totalChunks += kb->totalChunks;
                group.doneChunks += kb->doneChunks;
                // The first name that is set wins, even an empty one, unlike peerName above.
                if (!group.kbName && kb->kbName)
                    group.kbName = kb->kbName;
            }
        }
        group.averageProgress = sum / double(list.size());
        kbGroups.append(std::move(group));
    }

    result.totalCount = int(tasks.size());
    result.lanGroups = std::make_shared<const QList<LanTransferGroup>>(std::move(lanGroups));
    result.kbGroups = std::make_shared<const QList<KBImportGroup>>(std::move(kbGroups));
    return result;
}
