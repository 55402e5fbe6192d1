/*
 * Holds the task sidebar's decisions apart from its widgets: thread and project texts, status
 * icons, menu values, which threads the tree lists, and how a loaded projection becomes sections.
 * A thread's status goes through shownStatus, where a live run overrides the stored value, then
 * through statusWord into a translation key, and threadAccessibleLabel combines that with title
 * and unread count. Menu values are plain strings that lifecycleActionFor maps back to protobuf
 * actions. The functions work from their arguments alone and can be called in any order.
 */
#include "features/llm/presentation/screens/task_sidebar_rules.h"

#include "core/i18n/i18n_service.h"

#include <algorithm>
#include <numeric>

namespace task_sidebar {

// These words become the end of the translation keys built in statusLabel, so changing one also
// changes the key that is looked up.
QString statusWord(llmpb::ThreadStatus status)
{
    switch (status) {
    case llmpb::THREAD_STATUS_IDLE:
        return QStringLiteral("idle");
    case llmpb::THREAD_STATUS_ACTIVE:
        return QStringLiteral("active");
    case llmpb::THREAD_STATUS_WAITING_USER:
        return QStringLiteral("waiting_user");
    case llmpb::THREAD_STATUS_COMPLETED:
        return QStringLiteral("completed");
    case llmpb::THREAD_STATUS_FAILED:
        return QStringLiteral("failed");
    case llmpb::THREAD_STATUS_CANCELLED:
        return QStringLiteral("cancelled");
    // Also catches numbers this build has no name for, which open protobuf enums can carry.
    default:
        return QStringLiteral("unknown");
    }
}

llmpb::ThreadStatus shownStatus(bool running, llmpb::ThreadStatus stored)
{
    return running ? llmpb::THREAD_STATUS_ACTIVE : stored;
}

QString statusLabel(const I18nService &i18n, bool running, llmpb::ThreadStatus stored)
{
    // The key is assembled at run time, for example "llm.thread_tree.status.waiting_user", so
    // searching the code for a full key will not find it. A running thread stored as failed uses
    // the "active" ending.
    return i18n.tr(QStringLiteral("llm.thread_tree.status.") + statusWord(shownStatus(running, stored)));
}

// The checks are ranked: activity first, then waiting, then failure. The pin appears only when
// none of these applies, so a pinned thread that failed shows the failure.
StatusIcon statusIcon(bool running, const llmpb::Thread &thread)
{
    if (running || thread.status() == llmpb::THREAD_STATUS_ACTIVE)
        return StatusIcon::sync;
    if (thread.status() == llmpb::THREAD_STATUS_WAITING_USER)
        return StatusIcon::waiting;
    if (thread.status() == llmpb::THREAD_STATUS_FAILED)
        return StatusIcon::failed;
    return thread.is_pinned() ? StatusIcon::pinned : StatusIcon::chat;
}

QString threadTitle(const I18nService &i18n, const llmpb::Thread &thread)
{
    const QString title = QString::fromStdString(thread.title());
    return title.isEmpty() ? i18n.tr(QStringLiteral("llm.thread_branch.untitled")) : title;
}

QString unreadText(const I18nService &i18n, int unread)
{
    // Zero and negative counts share the text for nothing unread.
    if (unread < 1)
        return i18n.tr(QStringLiteral("llm.sidebar.no_unread"), QStringLiteral("无未读"));
    return i18n.tr(QStringLiteral("llm.sidebar.unread_count"), QStringLiteral("{count} 条未读"),
                   {{QStringLiteral("count"), unread}});
}

QString threadAccessibleLabel(const I18nService &i18n, const llmpb::Thread &thread, const QString &projectName,
                              bool running)
{
    return i18n.tr(QStringLiteral("llm.sidebar.thread_semantics"),
                   QStringLiteral("{title}，项目 {project}，{status}，{unread}"),
                   {{QStringLiteral("title"), threadTitle(i18n, thread)},
                    {QStringLiteral("project"), projectName},
                    {QStringLiteral("status"), statusLabel(i18n, running, thread.status())},
                    {QStringLiteral("unread"), unreadText(i18n, thread.unread_collaboration_count())}});
}

// The pinned flag picks one of two opposite entries, so pin and unpin are never offered together.
QStringList threadMenuValues(bool pinned)
{
    return {QStringLiteral("rename"), pinned ? QStringLiteral("unpin") : QStringLiteral("pin"),
            QStringLiteral("archive"), QString(), QStringLiteral("delete")};
}

// Values without a lifecycle action, such as "rename" and the empty entry, give nullopt, so the
// caller has to handle those itself.
std::optional<llmpb::ThreadLifecycleAction> lifecycleActionFor(const QString &value)
{
    if (value == QLatin1String("pin"))
        return llmpb::THREAD_LIFECYCLE_ACTION_PIN;
    if (value == QLatin1String("unpin"))
        return llmpb::THREAD_LIFECYCLE_ACTION_UNPIN;
    if (value == QLatin1String("archive"))
        return llmpb::THREAD_LIFECYCLE_ACTION_ARCHIVE;
    if (value == QLatin1String("delete"))
        return llmpb::THREAD_LIFECYCLE_ACTION_DELETE;
    return std::nullopt;
}

QStringList projectMenuValues()
{
    return {QStringLiteral("rename"), QStringLiteral("ai_rename"), QString(), QStringLiteral("delete")};
}

bool projectRowCompact(int width)
{
    return width < 240;
}

QString projectSubtitle(const I18nService &i18n, const ChatProject &project, const ThreadList *tasks)
{
    // The pointer separates not loaded from empty: null falls through to the message count, while
    // an empty list shows a count of 0.
    if (tasks)
        return i18n.tr(QStringLiteral("llm.sidebar.project_task_count"), QStringLiteral("{count} 个任务"),
                       {{QStringLiteral("count"), int(tasks->size())}});
    const QString base = i18n.tr(QStringLiteral("project.message_count"), QStringLiteral("{count} 条消息"),
                                 {{QStringLiteral("count"), project.messageCount}});
    const WorkspaceInfo &workspace = project.workspace;
    if (!workspace.gitEnabled)
        return base;
    // Keeps a visible marker in the text when the branch name is empty.
    const QString branch = workspace.branch.isEmpty() ? QStringLiteral("git") : workspace.branch;
    switch (workspace.gitState) {
    case WorkspaceGitState::dirty:
        // The base text, already translated, is passed in as messageCount. With 12 messages,
        // branch main and 3 changed files, the fallback pattern gives "12 条消息 · main · 3 changes".
        return i18n.tr(QStringLiteral("project.git_dirty_suffix"),
                       QStringLiteral("{messageCount} · {branch} · {count} changes"),
                       {{QStringLiteral("messageCount"), base},
                        {QStringLiteral("branch"), branch},
                        {QStringLiteral("count"), workspace.changedFileCount}});
    case WorkspaceGitState::ready:
        return base + QStringLiteral(" · ") + branch;
    // In other git states the branch is left out, even if a name is present.
    default:
        return base;
    }
}

QString projectAccessibleLabel(const I18nService &i18n, const QString &name, int taskCount, bool current)
{
    QString label = i18n.tr(QStringLiteral("llm.sidebar.project_semantics"),
                            QStringLiteral("项目 {name}，{count} 个任务"),
                            {{QStringLiteral("name"), name}, {QStringLiteral("count"), taskCount}});
    if (current)
        label += QStringLiteral("，")
                 + i18n.tr(QStringLiteral("llm.sidebar.contains_current_task"), QStringLiteral("包含当前任务"));
    return label;
}

// All conditions must hold: the thread belongs to the project, has an id, has no parent, is of the
// user kind and is in the active lifecycle state. Child threads are therefore left out.
bool treeShows(const llmpb::Thread &thread, const QString &projectId)
{
    return QString::fromStdString(thread.project_id()) == projectId && !thread.thread_id().empty()
           && thread.parent_thread_id().empty() && thread.kind() == llmpb::THREAD_KIND_USER
           && thread.lifecycle_state() == llmpb::THREAD_LIFECYCLE_STATE_ACTIVE;
}

ThreadList treeThreads(const ThreadList &tasks, const QString &projectId)
{
    // Appends in input order, so any sorting of the tasks is kept.
    ThreadList shown;
    for (const llmpb::Thread &thread : tasks)
        if (treeShows(thread, projectId))
            shown.append(thread);
    return shown;
}

SectionsPlan planSections(const AsyncValue<ThreadSidebarProjection> &projection)
{
    SectionsPlan plan;
    plan.progress = projection.isLoading();
    // A reload after a failure counts as loading, so progress replaces the error until the reload
    // ends.
    plan.error = projection.hasError() && !projection.isLoading();
    const ThreadSidebarProjection *latest = projection.valueOrNull();
    // An earlier value may still be held while loading, and its lists stay visible then; with an
    // error they are left empty.
    if (latest && !plan.error) {
        plan.pinned = latest->pinned;
        plan.recent = latest->recent;
    }
    // Depends only on the held value, so the warning can be set while the lists are hidden by an
    // error.
    plan.partialWarning = latest && !latest->failedProjectIds.isEmpty();
    return plan;
}

// Returns indices into positions, not points, sorted top to bottom and then left to right. The
// points (10,0), (0,5) and (0,0) give 2, 0, 1. Two points share a row only if their y values are
// equal, and the stable sort keeps identical points in input order.
QList<int> screenOrder(const QList<QPoint> &positions)
{
    QList<int> order(positions.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QPoint &pa = positions[a];
        const QPoint &pb = positions[b];
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return order;
}

bool breadcrumbShows(int chainLength)
{
    return chainLength >= 2;
}

QString purgeStatusLine(const I18nService &i18n, const llmpb::ProjectPurgeReport &report)
{
    // Every status other than blocked gets the partial message, so this suits only reports of a
    // purge that did not finish.
    return report.status() == llmpb::PROJECT_PURGE_STATUS_BLOCKED
               ? i18n.tr(QStringLiteral("project.delete.blocked_message"))
               : i18n.tr(QStringLiteral("project.delete.partial_message"));
}

QStringList purgeReportLines(const I18nService &i18n, const llmpb::ProjectPurgeReport &report)
{
    QStringList lines;
    // Keys end in the numeric enum values, so renumbering the protobuf enums would detach the
    // translations. Resource lines come before blocker lines.
    for (const auto &resource : report.resources())
        lines << i18n.tr(QStringLiteral("project.delete.resource.") + QString::number(int(resource.kind())))
                     + QStringLiteral(": ")
                     + i18n.tr(QStringLiteral("project.delete.outcome.") + QString::number(int(resource.outcome())));
    for (const auto &blocker : report.blockers())
        lines << i18n.tr(QStringLiteral("project.delete.blocker"), {},
                         {{QStringLiteral("kind"), i18n.tr(QStringLiteral("project.delete.blocker_kind.")
                                                           + QString::number(int(blocker.kind())))},
                          {QStringLiteral("count"), int(blocker.count())}});
    return lines;
}

} // namespace task_sidebar
