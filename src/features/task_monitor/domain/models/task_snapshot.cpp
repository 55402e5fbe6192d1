/*
 * Maps task enums to translation keys and names, sorts statuses into active and terminal, and
 * implements the id-indexed task list. TaskMap keeps the tasks in a list and their positions in a
 * hash; find goes through the hash, and each change must leave both in step. Replacing or
 * appending keeps the other positions valid, whereas removal and retain rebuild the hash.
 */
#include "features/task_monitor/domain/models/task_snapshot.h"

QString taskCategoryKey(TaskCategory category)
{
    // Preset for TaskCategory::other and for a value outside the enum; lanDownload gives
    // "task_monitor.category.lan_download".
    const char *name = "other";
    switch (category) {
    case TaskCategory::unspecified:
        name = "unspecified";
        break;
    case TaskCategory::knowledgeBase:
        name = "knowledge_base";
        break;
    case TaskCategory::fileProcessing:
        name = "file_processing";
        break;
    case TaskCategory::fileSplitting:
        name = "file_splitting";
        break;
    case TaskCategory::embedding:
        name = "embedding";
        break;
    case TaskCategory::ocr:
        name = "ocr";
        break;
    case TaskCategory::lanDownload:
        name = "lan_download";
        break;
    case TaskCategory::lanUpload:
        name = "lan_upload";
        break;
    case TaskCategory::meetingTranscription:
        name = "meeting_transcription";
        break;
    case TaskCategory::llmChat:
        name = "llm_chat";
        break;
    case TaskCategory::llmSubAgent:
        name = "llm_sub_agent";
        break;
    case TaskCategory::skillExecution:
        name = "skill_execution";
        break;
    case TaskCategory::other:
        break;
    }
    return QStringLiteral("task_monitor.category.") + QLatin1String(name);
}

QString taskErrorKindKey(TaskErrorKind kind)
{
    // Preset for TaskErrorKind::none, so a task without an error still gets a key.
    const char *name = "none";
    switch (kind) {
    case TaskErrorKind::none:
        break;
    case TaskErrorKind::transientNetwork:
        name = "transient_network";
        break;
    case TaskErrorKind::transientTimeout:
        name = "transient_timeout";
        break;
    case TaskErrorKind::transientResource:
        name = "transient_resource";
        break;
    case TaskErrorKind::permanentNotFound:
        name = "permanent_not_found";
        break;
    case TaskErrorKind::permanentAuth:
        name = "permanent_auth";
        break;
    case TaskErrorKind::permanentInvalid:
        name = "permanent_invalid";
        break;
    case TaskErrorKind::permanentDependency:
        name = "permanent_dependency";
        break;
    case TaskErrorKind::userCancelled:
        name = "user_cancelled";
        break;
    }
    return QStringLiteral("task_monitor.error.") + QLatin1String(name);
}

QString monitorTaskStatusName(MonitorTaskStatus status)
{
    switch (status) {
    case MonitorTaskStatus::pending:
        return QStringLiteral("pending");
    case MonitorTaskStatus::queued:
        return QStringLiteral("queued");
    case MonitorTaskStatus::processing:
        return QStringLiteral("processing");
    case MonitorTaskStatus::completed:
        return QStringLiteral("completed");
    case MonitorTaskStatus::failed:
        return QStringLiteral("failed");
    case MonitorTaskStatus::cancelled:
        return QStringLiteral("cancelled");
    case MonitorTaskStatus::paused:
        return QStringLiteral("paused");
    case MonitorTaskStatus::retryExhausted:
        return QStringLiteral("retryExhausted");
    case MonitorTaskStatus::retrying:
        return QStringLiteral("retrying");
    }
    // Reached only by a value outside the enum, as each enumerator returns above.
    return QStringLiteral("pending");
}

// paused is neither active here nor terminal below, so a paused task matches neither test.
bool isActiveStatus(MonitorTaskStatus status)
{
    return status == MonitorTaskStatus::pending || status == MonitorTaskStatus::queued
           || status == MonitorTaskStatus::processing || status == MonitorTaskStatus::retrying;
}

bool isTerminalStatus(MonitorTaskStatus status)
{
    return status == MonitorTaskStatus::completed || status == MonitorTaskStatus::failed
           || status == MonitorTaskStatus::cancelled || status == MonitorTaskStatus::retryExhausted;
}

QString taskFailureTextKey(const TaskSnapshotInfo &task)
{
    if (task.documentFailureReason != DocumentFailureReason::unspecified)
        return documentFailureReasonKey(task.documentFailureReason);
    return taskErrorKindKey(task.errorKind);
}

// The pointer leads into m_tasks, so use it before the map is next changed; an unknown id gives
// null.
const TaskSnapshotInfo *TaskMap::find(const QString &id) const
{
    const auto it = m_index.constFind(id);
    return it == m_index.constEnd() ? nullptr : &m_tasks.at(*it);
}

void TaskMap::insert(const TaskSnapshotInfo &task)
{
    const auto it = m_index.constFind(task.id);
    if (it != m_index.constEnd()) {
        // Overwriting in place keeps the task's position, so the index entry stays right.
        m_tasks[*it] = task;
        return;
    }
    // The size before the append is the new task's position; swapping these two lines would store
    // one too many.
    m_index.insert(task.id, m_tasks.size());
    m_tasks.append(task);
}

void TaskMap::remove(const QString &id)
{
    if (!m_index.contains(id))
        return;
    // Removal shifts later tasks down: taking out position 1 of 4 moves 2 and 3 to 1 and 2, so
    // their index entries must be rebuilt.
    m_tasks.removeAt(m_index.value(id));
    reindex();
}

// Starts from scratch in one pass over the tasks, relying on ids being unique, which insert
// ensures.
void TaskMap::reindex()
{
    m_index.clear();
    for (qsizetype i = 0; i < m_tasks.size(); ++i)
        m_index.insert(m_tasks.at(i).id, i);
}
