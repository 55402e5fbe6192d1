#pragma once

#include "core/models/document_failure_reason.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <variant>

enum class TaskCategory {
    unspecified,
    knowledgeBase,
    fileProcessing,
    fileSplitting,
    embedding,
    ocr,
    lanDownload,
    lanUpload,
    meetingTranscription,
    llmChat,
    llmSubAgent,
    skillExecution,
    other,
};

enum class MonitorTaskStatus {
    pending,
    queued,
    processing,
    completed,
    failed,
    cancelled,
    paused,
    retryExhausted,
    retrying
};

enum class TaskCountScope { active, terminal };

enum class TaskErrorKind {
    none,
    transientNetwork,
    transientTimeout,
    transientResource,
    permanentNotFound,
    permanentAuth,
    permanentInvalid,
    permanentDependency,
    userCancelled,
};

// "task_monitor.category.…"
QString taskCategoryKey(TaskCategory category);
// "task_monitor.error.…"
QString taskErrorKindKey(TaskErrorKind kind);
QString monitorTaskStatusName(MonitorTaskStatus status);
bool isActiveStatus(MonitorTaskStatus status);
bool isTerminalStatus(MonitorTaskStatus status);

struct KnowledgeBaseDetail
{
    qint64 doneChunks = 0;
    qint64 totalChunks = 0;
    std::optional<QString> kbName;

    bool operator==(const KnowledgeBaseDetail &) const = default;
};

struct LanTransferDetail
{
    qint64 bytesPerSecond = 0;
    std::optional<QString> peerId;
    std::optional<QString> peerName;

    bool operator==(const LanTransferDetail &) const = default;
};

using CategoryDetail = std::variant<std::monostate, KnowledgeBaseDetail, LanTransferDetail>;

// One task as the node agent last reported it.
struct TaskSnapshotInfo
{
    QString id;
    QString parentId;
    MonitorTaskStatus status = MonitorTaskStatus::pending;
    TaskCategory category = TaskCategory::other;
    TaskErrorKind errorKind = TaskErrorKind::none;
    DocumentFailureReason documentFailureReason = DocumentFailureReason::unspecified;
    QString displayName;
    double progress = 0;
    int retryCount = 0;
    int maxRetries = 0;
    qint64 revision = 0;
    std::optional<QDateTime> orderTime;
    std::optional<QDateTime> nextRetryAt;
    QString spaceId;
    CategoryDetail detail;

    bool isActive() const { return isActiveStatus(status); }
    bool isTerminal() const { return isTerminalStatus(status); }
    bool operator==(const TaskSnapshotInfo &) const = default;
};

// The translation key of a failed task's text: the document reason when it
// has one, else the error kind.
QString taskFailureTextKey(const TaskSnapshotInfo &task);

// Tasks by id in the order they first arrived. A published map is never
// changed; changes go to a copy.
class TaskMap
{
public:
    const QList<TaskSnapshotInfo> &values() const { return m_tasks; }
    qsizetype size() const { return m_tasks.size(); }
    bool isEmpty() const { return m_tasks.isEmpty(); }
    const TaskSnapshotInfo *find(const QString &id) const;
    // Replaces the task of the same id in place, else appends it.
    void insert(const TaskSnapshotInfo &task);
    void remove(const QString &id);
    // Keeps the tasks for which keep is true.
    template <typename Fn>
    void retain(Fn keep)
    {
        QList<TaskSnapshotInfo> kept;
        for (const TaskSnapshotInfo &task : m_tasks) {
            if (keep(task))
                kept.append(task);
        }
        m_tasks = std::move(kept);
        reindex();
    }

    bool operator==(const TaskMap &other) const { return m_tasks == other.m_tasks; }

private:
    void reindex();

    QList<TaskSnapshotInfo> m_tasks;
    QHash<QString, qsizetype> m_index;
};

// One change of the task event stream.
struct UnifiedTaskEvent
{
    enum class Kind { upsert, removed };
    Kind kind = Kind::upsert;
    TaskSnapshotInfo task;
};

// The graph of one root task and the tasks under it.
struct TaskGraphInfo
{
    QString rootTaskId;
    QList<TaskSnapshotInfo> tasks;
};

struct TaskGraphQuery
{
    QString rootTaskId;
    QString space;

    bool operator==(const TaskGraphQuery &) const = default;
};

inline size_t qHash(const TaskGraphQuery &query, size_t seed = 0)
{
    return qHashMulti(seed, query.rootTaskId, query.space);
}
