#pragma once

#include "features/task_monitor/domain/models/task_snapshot.h"

#include <QtCore/QMap>

#include <memory>

// One decimal counter of a group's summary line and its translation key.
struct SummarySegment
{
    QString count;
    QString key;

    bool operator==(const SummarySegment &) const = default;
};

// One direction of LAN transfers with one peer.
struct LanTransferGroup
{
    QString groupKey;
    bool isDownload = true;
    QString peerKey;
    std::optional<QString> peerName;
    QList<TaskSnapshotInfo> tasks;
    double averageProgress = 0;
    qint64 bytesPerSecond = 0;
    int activeCount = 0;
    int completedCount = 0;
    int failedCount = 0;

    QList<SummarySegment> summarySegments() const;
};

// The knowledge-base tasks under one root task.
struct KBImportGroup
{
    QString rootTaskId;
    std::optional<QString> kbName;
    QList<TaskSnapshotInfo> tasks;
    int activeCount = 0;
    int completedCount = 0;
    int failedCount = 0;
    double averageProgress = 0;
    qint64 totalChunks = 0;
    qint64 doneChunks = 0;

    QString title() const { return kbName.value_or(rootTaskId); }
    QList<SummarySegment> summarySegments() const;
};

// Shared, never changed once built: the selections compare the lists by
// identity, so an unchanged projection notifies nobody.
using LanTransferGroups = std::shared_ptr<const QList<LanTransferGroup>>;
using KBImportGroups = std::shared_ptr<const QList<KBImportGroup>>;

struct TaskProjections
{
    QMap<TaskCategory, int> categoryCounts;
    int totalCount = 0;
    int activeCount = 0;
    LanTransferGroups lanGroups = std::make_shared<const QList<LanTransferGroup>>();
    KBImportGroups kbGroups = std::make_shared<const QList<KBImportGroup>>();

    // What the screens show: counts, group figures and task summaries
    // (id, status, category, progress, counters). Reals compare exactly.
    bool operator==(const TaskProjections &other) const;
};

size_t qHash(const TaskProjections &projections, size_t seed = 0);

bool isKbRelatedCategory(TaskCategory category);
// The root of a task: parent links followed while the parent is known, at
// most 10 of them.
QString findRootId(const QString &taskId, const TaskMap &tasks, int depth = 0);
TaskProjections buildProjections(const TaskMap &tasks);
