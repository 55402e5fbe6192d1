#pragma once

#include "core/state/async_value.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "features/llm/presentation/providers/llm_thread_sidebar_provider.h"
#include "protocol/llm/llm_messages.h"

#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class I18nService;

// What the task sidebar decides without a widget: sections, row texts and
// icons, the tree's filter and the order of rows for Home and End.
namespace task_sidebar {

// The word after "llm.thread_tree.status.".
QString statusWord(llmpb::ThreadStatus status);
llmpb::ThreadStatus shownStatus(bool running, llmpb::ThreadStatus stored);
QString statusLabel(const I18nService &i18n, bool running, llmpb::ThreadStatus stored);

enum class StatusIcon { sync, waiting, failed, pinned, chat };
StatusIcon statusIcon(bool running, const llmpb::Thread &thread);

QString threadTitle(const I18nService &i18n, const llmpb::Thread &thread);
QString unreadText(const I18nService &i18n, int unread);
QString threadAccessibleLabel(const I18nService &i18n, const llmpb::Thread &thread, const QString &projectName,
                              bool running);

// "rename", "pin" or "unpin", "archive", "" (a divider), "delete".
QStringList threadMenuValues(bool pinned);
// Lifecycle action of a menu value; none for "rename" and unknown values.
std::optional<llmpb::ThreadLifecycleAction> lifecycleActionFor(const QString &value);

// "rename", "ai_rename", "" (a divider), "delete".
QStringList projectMenuValues();
bool projectRowCompact(int width);
// The task count once the list is loaded, else the message count with the git state.
QString projectSubtitle(const I18nService &i18n, const ChatProject &project, const ThreadList *tasks);
QString projectAccessibleLabel(const I18nService &i18n, const QString &name, int taskCount, bool current);

// The rows of a project's tree: active root user tasks of that project.
bool treeShows(const llmpb::Thread &thread, const QString &projectId);
ThreadList treeThreads(const ThreadList &tasks, const QString &projectId);

struct SectionsPlan
{
    QList<ThreadSidebarEntry> pinned;
    QList<ThreadSidebarEntry> recent;
    bool progress = false;
    bool error = false;
    bool partialWarning = false;
};
// A failure hides pinned and recent; a reload keeps the earlier value's rows.
SectionsPlan planSections(const AsyncValue<ThreadSidebarProjection> &projection);

// Indices of the positions sorted by y, then x.
QList<int> screenOrder(const QList<QPoint> &positions);

bool breadcrumbShows(int chainLength);

// The lines of an incomplete project deletion.
QStringList purgeReportLines(const I18nService &i18n, const llmpb::ProjectPurgeReport &report);
QString purgeStatusLine(const I18nService &i18n, const llmpb::ProjectPurgeReport &report);

} // namespace task_sidebar
