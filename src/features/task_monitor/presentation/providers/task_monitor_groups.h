/*
 * Gives the status bar plain value types for transfer and import groups, and two providers that
 * hand them over as lists. Each group carries its tasks, counters and progress as stored fields;
 * the counters are not computed from the tasks here. The defaulted comparisons cover all fields,
 * tasks included, so any difference makes two groups unequal.
 */
#pragma once

#include "core/state/providers.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

enum class MonitorTaskStatus { unspecified, pending, running, retrying, completed, failed, cancelled };

struct TaskSnapshotInfo
{
    QString taskId;
    MonitorTaskStatus status = MonitorTaskStatus::unspecified;
    std::optional<QDateTime> nextRetryAt;
    // Stored separately from status and not derived from it, so whoever fills the snapshot must
    // set both.
    bool isTerminal = false;

    bool operator==(const TaskSnapshotInfo &) const = default;
};

struct LanTransferGroup
{
    QString groupId;
    bool isDownload = true;
    QString peerId;
    std::optional<QString> peerName;
    QList<TaskSnapshotInfo> tasks;
    double progressPercent = 0;
    qint64 speedBytesPerSecond = 0;
    int activeCount = 0;
    int completedCount = 0;
    int failedCount = 0;

    bool operator==(const LanTransferGroup &) const = default;
};

struct KBImportGroup
{
    QString knowledgeBaseId;
    std::optional<QString> titleText;
    QList<TaskSnapshotInfo> tasks;
    int activeCount = 0;
    int completedCount = 0;
    int failedCount = 0;
    double progressPercent = 0;
    int totalChunks = 0;
    int doneChunks = 0;

    // Only an unset titleText falls back to the id; an empty one is returned as it is.
    QString title() const { return titleText.value_or(knowledgeBaseId); }
    bool operator==(const KBImportGroup &) const = default;
};

// The task monitor's groups as the status bar reads them. This edition has no
// task monitor yet, so both lists stay empty until it lands.
inline const Provider<QList<LanTransferGroup>> lanTransferGroupsProvider{
    [](Ref &) { return QList<LanTransferGroup>(); }};
inline const Provider<QList<KBImportGroup>> kbIngestGroupsProvider{[](Ref &) { return QList<KBImportGroup>(); }};
