#pragma once

#include "core/state/provider_watcher.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "features/llm/presentation/providers/llm_thread_branch_controller.h"
#include "features/llm/presentation/providers/llm_thread_sidebar_provider.h"
#include "features/llm/ui/widgets/project_list/task_sidebar_rows.h"

#include <QCoro/QCoroTask>

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <optional>

class QLabel;
class QVariantAnimation;
class QScrollArea;
class QVBoxLayout;

namespace task_sidebar {
struct SectionsPlan;
}
class ResponsiveDialog;

// The three removal dialogs; each calls done once with its answer (none
// when cancelled or dismissed).
class ThreadPurgeDialog final
{
public:
    static ResponsiveDialog *show(QWidget *parent, ProviderContainer &container, const llmpb::Thread &thread,
                                  std::function<void(std::optional<llmpb::ThreadPurgeScope>)> done);
};
class ProjectDeletionDispositionDialog final
{
public:
    static ResponsiveDialog *show(QWidget *parent, ProviderContainer &container, const ChatProject &project,
                                  std::function<void(std::optional<llmpb::ProjectWorkspaceDisposition>)> done);
};
class ProjectPurgeResultDialog final
{
public:
    static ResponsiveDialog *show(QWidget *parent, ProviderContainer &container,
                                  const llmpb::ProjectPurgeReport &report, std::function<void(bool retry)> done);
};

// Archive, pin, unpin or delete one task (delete asks first), with notices.
QCoro::Task<> mutateSidebarTask(QWidget *context, ProviderContainer &container, llmpb::Thread thread,
                                llmpb::ThreadLifecycleAction action);
// Asks for a new title and renames the task; a failed rename shows an error notice.
QCoro::Task<> renameSidebarTask(QWidget *context, ProviderContainer &container, llmpb::Thread thread);

// Pending local follow-ups of lifecycle changes with their retry; no room
// while nothing is pending.
class ThreadLifecycleReconciliationBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThreadLifecycleReconciliationBanner)

public:
    ThreadLifecycleReconciliationBanner(ProviderContainer &container, QString surface,
                                        std::optional<QString> projectFilter, QWidget *parent = nullptr);
    ~ThreadLifecycleReconciliationBanner() override;

    bool isRetrying(const QString &identity) const { return m_retrying.contains(identity); }

private:
    void rebuild();
    void showPanelColor(const QColor &target);
    void paintPanel(const QColor &color);
    QCoro::Task<> retry(ThreadLifecyclePendingReconciliation item);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QString m_surface;
    std::optional<QString> m_projectFilter;
    QSet<QString> m_retrying;
    QVBoxLayout *m_column = nullptr;
    QColor m_panelColor;
    QVariantAnimation *m_panelAnimation = nullptr;
};

// The root user tasks of one expanded project.
class ProjectThreadTree final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectThreadTree)

public:
    ProjectThreadTree(ProviderContainer &container, ChatProject project, TaskSidebarFocusController *focus,
                      QScrollArea *scroll, QWidget *parent = nullptr);
    ~ProjectThreadTree() override;

    QList<TaskSidebarThreadRow *> rows() const;

Q_SIGNALS:
    // Left arrow on one of its rows: back to the project.
    void focusParentRequested();

private:
    void rebuild();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    ChatProject m_project;
    TaskSidebarFocusController *m_focus = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
};

// The chain of the current task and its ancestors, shown from two tasks on.
class ThreadBreadcrumb final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThreadBreadcrumb)

public:
    ThreadBreadcrumb(ProviderContainer &container, QWidget *parent = nullptr);
    ~ThreadBreadcrumb() override;

private:
    void follow();
    void rebuild();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    Subscription m_chain;
    std::optional<QString> m_chainThread;
    std::optional<ChatProject> m_project;
    QWidget *m_bar = nullptr;
};

// The body of the task sidebar: the banner, then pinned tasks, projects with
// their trees and recent tasks in one scrolling list.
class ProjectList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectList)

public:
    explicit ProjectList(ProviderContainer &container, QWidget *parent = nullptr);
    ~ProjectList() override;

    int watchedBackgroundRuns() const { return int(m_runWatchers.size()); }
    TaskSidebarFocusController &focusController() { return m_focus; }
    QScrollArea *scrollArea() const { return m_scroll; }
    void flushRebuild();

Q_SIGNALS:
    void newProjectRequested();

private:
    void scheduleRebuild();
    static void detachRows(QWidget *body);
    void rebuild();
    void syncWatches();
    QWidget *buildSections(const QList<ChatProject> &projects);
    void buildProjectionNotices(const task_sidebar::SectionsPlan &plan, QWidget *sections, QVBoxLayout *column);
    QWidget *projectItem(const ChatProject &project, const QString &currentId, QWidget *parent);
    QWidget *entryRow(const ThreadSidebarEntry &entry, const QString &section, const QString &currentProjectId,
                      const QString &currentThreadId, QWidget *parent);
    void toggleProject(const QString &projectId, bool expanded);
    void focusProject(const QString &projectId);
    void handleProjectAction(const ChatProject &project, const QString &value);
    void showRenameDialog(const ChatProject &project);
    QCoro::Task<> renameProject(ChatProject project, QString name);
    QCoro::Task<> localRename(ChatProject project);
    QCoro::Task<> confirmDelete(ChatProject project);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QSet<QString> m_collapsed;
    std::map<QString, Subscription> m_taskLists;
    std::map<QString, Subscription> m_runWatchers;
    TaskSidebarFocusController m_focus;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QString m_focusAfterRebuild;
    QString m_focusTreeOf;
    bool m_rebuildPending = false;
};
