/*
 * Draws the sidebar's projects and tasks from provider state and runs the rename, local naming and
 * delete flows started from its rows. A change in the watched lists, current project or language
 * goes to scheduleRebuild, which refreshes the subscriptions at once and queues one rebuild for
 * the next event loop pass. rebuild throws the old body away and makes a new one, so collapse
 * state, pending focus and the shared focus controller live in the list rather than in the rows.
 * The flows are coroutines that write to providers and let the watchers bring the result back to
 * the screen. They can outlast the widget, so after a suspension they test a QPointer before using
 * it.
 */
#include "features/llm/ui/widgets/project_list/project_list.h"

#include "core/async/async_result.h"
#include "core/async/next_pass.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/feedback/async_value_shimmer_x.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/state/reduced_motion_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_providers.h"
#include "features/llm/presentation/providers/llm_thread_sidebar_provider.h"
#include "features/llm/presentation/providers/run_session_registry.h"
#include "features/llm/presentation/screens/chat_screen_rules.h"
#include "features/llm/presentation/screens/task_sidebar_rules.h"
#include "features/llm/ui/widgets/project_list/project_list_parts.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtCore/QVariantAnimation>
#include <QtGui/QAccessible>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

using project_list_parts::i18nOf;

// ---- project list

ProjectList::ProjectList(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::llmProjectList());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        new ThreadLifecycleReconciliationBanner(container, QStringLiteral("sidebar"), std::nullopt, this));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(MCPDebugKeys::llmTaskSidebarScroll());
    // The scroll area stays out of the focus chain, so keyboard focus goes to the rows inside it.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width; with the horizontal bar off, content wider than that
    // could not be scrolled to.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);
    // Handlers queue a rebuild instead of running one, so several providers changing in the same
    // pass cost a single new body.
    m_watcher.watch(projectListProvider, [this](const AsyncValue<QList<ChatProject>> &) { scheduleRebuild(); });
    m_watcher.watch(threadSidebarProjectionProvider,
                    [this](const AsyncValue<ThreadSidebarProjection> &) { scheduleRebuild(); });
    m_watcher.watch(currentProjectProvider,
                    [this](const AsyncValue<std::optional<ChatProject>> &) { scheduleRebuild(); });
    // A change in the registry alters which runs are watched but queues no rebuild from here.
    m_watcher.watch(backgroundRunRegistryProvider,
                    [this](const QMap<QString, BackgroundRunBinding> &) { syncWatches(); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { scheduleRebuild(); });
    // The first body is built directly, so the list has content before the event loop runs. It has
    // to come after m_scroll is created, because rebuild reads the scroll bar and installs the
    // body there.
    rebuild();
}

// QWidget's destructor deletes the child rows after m_focus, a member, is already gone. Clearing
// their pointers here keeps a dying row from reaching into it.
ProjectList::~ProjectList()
{
    // The rows outlive this list's members otherwise: let them forget the controller first.
    detachRows(m_body);
}

// Cuts the tie between the rows under body and the focus controller and scroll area. A null body,
// as before the first build, is accepted.
void ProjectList::detachRows(QWidget *body)
{
    if (!body)
        return;
    // findChildren searches recursively, so task rows nested inside a project's tree are reached
    // as well as direct ones.
    for (TaskSidebarRow *row : body->findChildren<TaskSidebarRow *>())
        row->setFocusController(nullptr, nullptr);
}

// Merges requests: the first sets m_rebuildPending and starts a zero timer, later ones before it
// fires return early. With this as the timer's context, a destroyed list gets no call.
void ProjectList::scheduleRebuild()
{
    // Runs even when a rebuild is already pending, since the set of projects or runs may have
    // changed again since the first request.
    syncWatches();
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        // flushRebuild may have done the work already. The flag is then clear and this late timer
        // does nothing.
        if (m_rebuildPending)
            rebuild();
    });
}

// Carries out a queued rebuild now, for callers that need the current rows before the event loop
// turns. Without a pending request it leaves the body untouched.
void ProjectList::flushRebuild()
{
    if (m_rebuildPending)
        rebuild();
}

// Brings both subscription maps in line with the providers. Each map is built anew: entries still
// wanted are moved over, missing ones are opened, and those left behind are destroyed when the new
// map replaces the old. Moving keeps an existing subscription open instead of closing and
// reopening it.
void ProjectList::syncWatches()
{
    // One open watcher for each background run of another task.
    const AsyncValue<std::optional<ChatProject>> current = m_container.read(currentProjectProvider);
    const std::optional<ChatProject> *project = current.valueOrNull();
    const QString currentThread = project && *project ? (*project)->threadId : QString();
    const QMap<QString, BackgroundRunBinding> runs = m_container.read(backgroundRunRegistryProvider);
    std::map<QString, Subscription> kept;
    for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
        // The run in the current project's thread is left out. With no current project nothing is
        // skipped, and each registered run gets an entry.
        if (project && *project && it.key() == currentThread)
            continue;
        // The null character keeps the two parts apart: thread "a" with run "bc" and thread "ab"
        // with run "c" would otherwise share the key "abc". As the run id is part of the key, a
        // new run in the same thread gets a new watcher.
        const QString key = it.key() + QChar(0) + it->runId;
        if (auto found = m_runWatchers.find(key); found != m_runWatchers.end())
            kept.emplace(key, std::move(found->second));
        else
            kept.emplace(key, m_container.listen(backgroundRunWatcherProvider(*it), [](const auto *, const auto &) {}));
    }
    m_runWatchers = std::move(kept);
    // Each project's task list feeds its subtitle.
    const AsyncValue<QList<ChatProject>> list = m_container.read(projectListProvider);
    // While the project list has no value this map stays empty, so the assignment below drops the
    // task list subscriptions. They are opened again once projects arrive.
    std::map<QString, Subscription> lists;
    if (const QList<ChatProject> *projects = list.valueOrNull())
        for (const ChatProject &p : *projects) {
            // A known project keeps its subscription. This also lets the callback below come back
            // here through scheduleRebuild without opening a second one for the same id.
            if (auto found = m_taskLists.find(p.id); found != m_taskLists.end())
                lists.emplace(p.id, std::move(found->second));
            else
                lists.emplace(p.id, m_container.listen(projectTaskListProvider(p.id),
                                                       [this](const auto *, const auto &) { scheduleRebuild(); }));
        }
    m_taskLists = std::move(lists);
}

// Replaces the whole body with one built from the current provider values, carrying focus and
// scroll position across. Focus is remembered by object name, because the widget holding it is
// about to be replaced.
void ProjectList::rebuild()
{
    // Cleared first, so a change arriving while the body is being built can queue another rebuild.
    m_rebuildPending = false;
    QWidget *focused = QApplication::focusWidget();
    // A target set by toggleProject wins over the widget that has focus now.
    QString focusKey = m_focusAfterRebuild;
    // Focus outside the old body is left alone: the key stays empty and nothing is focused at the
    // end. A focused widget without an object name ends the same way.
    if (focusKey.isEmpty() && focused && m_body && m_body->isAncestorOf(focused))
        focusKey = focused->objectName();
    m_focusAfterRebuild.clear();
    const int scrollValue = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;

    const AsyncValue<QList<ChatProject>> list = m_container.read(projectListProvider);
    // The new body is put together in full before the swap, so the old one stays in place until
    // then.
    auto *body = new QWidget;
    body->setObjectName(MCPDebugKeys::llmProjectListBody());
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const ThemeData &theme = ThemeContextX::of(this);
    // A value is shown unless the provider has settled on an error. During a reload after a
    // failure the earlier projects therefore stay visible; once the reload fails too, the failure
    // view replaces them. Loading without any value falls through to the shimmer.
    if (const QList<ChatProject> *projects = list.valueOrNull(); projects && !(list.hasError() && !list.isLoading())) {
        column->addWidget(buildSections(*projects));
    } else if (list.hasError() && !list.isLoading()) {
        auto *failure = new QWidget(body);
        failure->setObjectName(MCPDebugKeys::llmProjectListFailure());
        auto *layout = new QVBoxLayout(failure);
        layout->setAlignment(Qt::AlignCenter);
        auto *icon = new QLabel(failure);
        icon->setPixmap(
            AppIcons::pixmap(QStringLiteral("error_outline"), theme.colorScheme.error, 32, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);
        layout->addSpacing(8);
        auto *label = new QLabel(project_list_parts::text(m_container, "common.load_failed", "加载失败"), failure);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        // Why, when it is this edition's missing local service, and a way to try again.
        QString reason;
        if (!isChannelAvailable()) {
            reason = project_list_parts::text(m_container, "llm.project_list.local_service_unavailable",
                                              kNodeAgentUnavailableText.toUtf8().constData());
            auto *why = new QLabel(reason, failure);
            why->setObjectName(MCPDebugKeys::llmProjectListFailureReason());
            why->setAlignment(Qt::AlignCenter);
            why->setWordWrap(true);
            layout->addWidget(why);
        }
        // A screen reader gets the message and, when there is one, the reason as a single name for
        // the block.
        failure->setAccessibleName(reason.isEmpty() ? label->text() : label->text() + QLatin1Char(' ') + reason);
        layout->addSpacing(8);
        auto *retry = new QPushButton(project_list_parts::text(m_container, "common.retry", "重试"), failure);
        retry->setObjectName(MCPDebugKeys::llmProjectListRetry());
        retry->setProperty("variant", QStringLiteral("text"));
        // Invalidating makes the provider load again; the watch set up in the constructor then
        // queues the rebuild that replaces this view.
        connect(retry, &QPushButton::clicked, this, [this] { m_container.invalidate(projectListProvider); });
        layout->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
        column->addWidget(failure);
        column->addStretch(1);
        project_list_parts::announce(failure);
    } else {
        // Loading: six shimmering rows, sized to their content above a stretch.
        QWidget *shimmer = AsyncValueShimmerX::placeholders([] { return new ShimmerListTile(); }, 6, false);
        shimmer->setObjectName(MCPDebugKeys::llmProjectListShimmer());
        shimmer->setParent(body);
        column->addWidget(shimmer);
        column->addStretch(1);
    }
    // setWidget deletes the widget it replaces at once. Taking the old body out first and using
    // deleteLater below lets code still running in one of its rows return before the row is
    // destroyed.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(body);
    m_body = body;
    if (old) {
        // takeWidget leaves the old body without a parent, and m_body already points to the new
        // one, so the destructor would no longer reach these rows. They must let go of the
        // controller before waiting for deletion.
        detachRows(old);
        old->deleteLater();
    }
    // The scroll bar clamps the value, so a position beyond the end of a shorter list lands on its
    // last reachable one.
    m_scroll->verticalScrollBar()->setValue(scrollValue);
    // Set when a collapsed project is expanded to step into it. It takes precedence over focusKey,
    // which toggleProject has filled with the project row's own name.
    if (!m_focusTreeOf.isEmpty()) {
        const QString projectId = m_focusTreeOf;
        m_focusTreeOf.clear();
        // After the next frame, when the tree is laid out.
        QTimer::singleShot(0, this, [this, projectId] {
            // Looked up when the timer fires, not captured earlier, because another rebuild may
            // have replaced the body in the meantime.
            auto *row = m_body ? m_body->findChild<ProjectSidebarProjectRow *>(QStringLiteral("llm_project_row_")
                                                                               + MCPDebugKeys::slug(projectId))
                               : nullptr;
            if (row && row->isVisible()) {
                // focusNextRow starts from the project row, so that row takes focus first and then
                // passes it on.
                row->setFocus();
                row->focusNextRow();
            }
        });
    } else if (!focusKey.isEmpty()) {
        // If the named widget did not survive the rebuild, for example because its task is gone,
        // no other one is chosen in its place.
        if (auto *target = body->findChild<QWidget *>(focusKey))
            target->setFocus(Qt::OtherFocusReason);
    }
}

// Lays out pinned tasks, notices, projects and recent tasks in that order. Pinned and recent
// vanish with their heading when empty, while the projects heading stays and an empty project list
// gets a hint with a button to create one.
QWidget *ProjectList::buildSections(const QList<ChatProject> &projects)
{
    auto *sections = new QWidget;
    sections->setObjectName(MCPDebugKeys::llmTaskSidebarSections());
    auto *column = new QVBoxLayout(sections);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    const AsyncValue<std::optional<ChatProject>> current = m_container.read(currentProjectProvider);
    const std::optional<ChatProject> *currentValue = current.valueOrNull();
    // Without a current project both ids are empty strings, so ordinary rows compare unequal and
    // none is marked as current.
    const QString currentId = currentValue && *currentValue ? (*currentValue)->id : QString();
    const QString currentThread = currentValue && *currentValue ? (*currentValue)->threadId : QString();
    const task_sidebar::SectionsPlan plan =
        task_sidebar::planSections(m_container.read(threadSidebarProjectionProvider));
    const ThemeData &theme = ThemeContextX::of(this);

    auto heading = [&](const QString &id, const QString &label) {
        auto *title = new QLabel(label, sections);
        title->setObjectName(MCPDebugKeys::llmTaskSidebarSection(id));
        title->setContentsMargins(16, 8, 0, 4);
        QFont font = title->font();
        font.setWeight(QFont::Medium);
        title->setFont(font);
        title->setAccessibleDescription(QStringLiteral("heading"));
        column->addWidget(title);
    };
    if (!plan.pinned.isEmpty()) {
        heading(QStringLiteral("pinned"), project_list_parts::text(m_container, "llm.sidebar.pinned", "置顶任务"));
        for (const ThreadSidebarEntry &entry : plan.pinned)
            column->addWidget(entryRow(entry, QStringLiteral("pinned"), currentId, currentThread, sections));
    }
    buildProjectionNotices(plan, sections, column);
    heading(QStringLiteral("projects"), project_list_parts::text(m_container, "llm.sidebar.projects", "项目"));
    if (projects.isEmpty()) {
        auto *empty = new QWidget(sections);
        empty->setObjectName(MCPDebugKeys::llmProjectListEmpty());
        auto *layout = new QVBoxLayout(empty);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);
        auto *icon = new QLabel(empty);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(AppIcons::pixmap(QStringLiteral("folder_open"), theme.colorScheme.onSurfaceVariant, 48,
                                         devicePixelRatioF()));
        layout->addWidget(icon);
        auto *label = project_list_parts::wrapped(project_list_parts::text(m_container, "project.empty"), empty);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.onSurfaceVariant.name()));
        layout->addWidget(label);
        auto *button = new QToolButton(empty);
        button->setObjectName(MCPDebugKeys::llmNewProjectEmpty());
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIcon(AppIcons::icon(QStringLiteral("add"), theme.colorScheme.primary, 18));
        button->setText(project_list_parts::text(m_container, "llm.new_project"));
        button->setMaximumWidth(220);
        connect(button, &QToolButton::clicked, this, &ProjectList::newProjectRequested);
        layout->addWidget(button, 0, Qt::AlignCenter);
        column->addWidget(empty);
    } else {
        for (const ChatProject &project : projects)
            column->addWidget(projectItem(project, currentId, sections));
    }
    if (!plan.recent.isEmpty()) {
        column->addSpacing(8);
        heading(QStringLiteral("recent"), project_list_parts::text(m_container, "llm.sidebar.recent", "最近任务"));
        for (const ThreadSidebarEntry &entry : plan.recent)
            column->addWidget(entryRow(entry, QStringLiteral("recent"), currentId, currentThread, sections));
    }
    // Takes up spare height below the last section, so short lists stay at the top.
    column->addStretch(1);
    return sections;
}

// Adds a row for each flag set in the plan. The flags are tested independently, so a busy bar can
// stand above an error or a partial warning. The project section is built regardless, so trouble
// with the projection does not hide the projects.
void ProjectList::buildProjectionNotices(const task_sidebar::SectionsPlan &plan, QWidget *sections, QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    if (plan.progress) {
        auto *holder = new QWidget(sections);
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(project_list_parts::busyBar(holder));
        column->addWidget(holder);
    }
    if (plan.error) {
        auto *retry = new QToolButton;
        retry->setObjectName(MCPDebugKeys::llmSidebarProjectionRetry());
        retry->setAutoRaise(true);
        retry->setText(project_list_parts::text(m_container, "common.retry", "重试"));
        connect(retry, &QToolButton::clicked, this,
                [this] { m_container.invalidate(threadSidebarProjectionProvider); });
        QWidget *row = project_list_parts::noticeRow(
            QStringLiteral("error_outline"), theme.colorScheme.error,
            project_list_parts::text(m_container, "llm.sidebar.projection_load_failed", "任务列表暂时无法加载"), retry,
            QMargins(12, 12, 12, 12), QStringLiteral("llm_sidebar_projection_error"), sections);
        column->addWidget(row);
        project_list_parts::announce(row);
    }
    if (plan.partialWarning) {
        QWidget *row = project_list_parts::noticeRow(
            QStringLiteral("warning_amber"), theme.colorScheme.onSurfaceVariant,
            project_list_parts::text(m_container, "llm.sidebar.partial_load_failed",
                                     "部分任务未加载，可在对应项目中重试"),
            nullptr, QMargins(12, 8, 12, 8), QStringLiteral("llm_sidebar_partial_warning"), sections);
        column->addWidget(row);
        project_list_parts::announce(row);
    }
}

// Builds one project's row and, when it is expanded, the tree of its tasks underneath. The
// handlers capture the id and state by value, because the arguments are references that end with
// the build.
QWidget *ProjectList::projectItem(const ChatProject &project, const QString &currentId, QWidget *parent)
{
    auto *item = new QWidget(parent);
    auto *column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const AsyncValue<ThreadList> tasks = m_container.read(projectTaskListProvider(project.id));
    // Tasks count as loaded only when settled without an error. During a reload a project with 12
    // earlier tasks passes a null list to the subtitle and a task count of 0, not the old figures.
    const ThreadList *loaded = tasks.isLoading() || tasks.hasError() ? nullptr : tasks.valueOrNull();
    ProjectRowInput input;
    input.projectId = project.id;
    input.name = project_list_parts::projectName(project);
    input.subtitle = task_sidebar::projectSubtitle(i18nOf(m_container), project, loaded);
    input.taskCount = loaded ? int(loaded->size()) : 0;
    input.current = project.id == currentId;
    // The set holds the closed projects, so one that has never been toggled, including a newly
    // created one, starts expanded.
    input.expanded = !m_collapsed.contains(project.id);
    const QString id = project.id;
    const bool expanded = input.expanded;
    auto *row = new ProjectSidebarProjectRow(m_container, input, item);
    connect(row, &ProjectSidebarProjectRow::toggleRequested, this,
            [this, id, expanded] { toggleProject(id, expanded); });
    connect(row, &ProjectSidebarProjectRow::actionRequested, this,
            [this, project](const QString &value) { handleProjectAction(project, value); });
    // Opens the project and moves focus into its tree. A collapsed row carries expanded as false,
    // so toggleProject takes its id out of m_collapsed, and the rebuild finds m_focusTreeOf and
    // goes past the row.
    connect(row, &ProjectSidebarProjectRow::expandIntoRequested, this, [this, id, expanded] {
        m_focusTreeOf = id;
        toggleProject(id, expanded);
    });
    // Project rows, tree rows and section rows receive the same controller and scroll area, so
    // focus is managed across the sections as one list.
    row->setFocusController(&m_focus, m_scroll);
    column->addWidget(row);
    if (input.expanded) {
        auto *tree = new ProjectThreadTree(m_container, project, &m_focus, m_scroll, item);
        connect(tree, &ProjectThreadTree::focusParentRequested, this, [this, id] { focusProject(id); });
        column->addWidget(tree);
    }
    return item;
}

// Builds a row for a task in the pinned or recent section. Selection needs both the project and
// the thread to match the current ones.
QWidget *ProjectList::entryRow(const ThreadSidebarEntry &entry, const QString &section, const QString &currentProjectId,
                               const QString &currentThreadId, QWidget *parent)
{
    // The handlers run long after the sections plan that entry points into has been destroyed, so
    // they capture this copy.
    const ThreadSidebarEntry held = entry;
    const bool selected = entry.project.id == currentProjectId
                          && QString::fromStdString(entry.thread.thread_id()) == currentThreadId;
    auto *row = new TaskSidebarThreadRow(m_container, section, project_list_parts::projectName(entry.project),
                                         entry.thread, selected, 0, parent);
    connect(row, &TaskSidebarThreadRow::selectRequested, this, [this, held] {
        m_container.notifier(threadBranchControllerProvider).selectThread(held.project.id, held.thread);
    });
    connect(row, &TaskSidebarThreadRow::renameRequested, this,
            [this, held] { fireAndForget(renameSidebarTask(this, m_container, held.thread)); });
    connect(row, &TaskSidebarThreadRow::lifecycleRequested, this, [this, held](llmpb::ThreadLifecycleAction action) {
        fireAndForget(mutateSidebarTask(this, m_container, held.thread, action));
    });
    connect(row, &TaskSidebarThreadRow::focusParentRequested, this, [this, held] { focusProject(held.project.id); });
    // The section is part of the name, so a task present in both sections would have two distinct
    // rows, such as llm_task_sidebar_row_pinned_x and llm_task_sidebar_row_recent_x. A rebuild can
    // then return focus to the right one.
    row->setObjectName(QStringLiteral("llm_task_sidebar_row_") + section + QLatin1Char('_')
                       + MCPDebugKeys::slug(QString::fromStdString(entry.thread.thread_id())));
    row->setFocusController(&m_focus, m_scroll);
    return row;
}

// expanded is the state the row was drawn with, not the one wanted. Two presses before the rebuild
// therefore both ask for the same change instead of cancelling each other out.
void ProjectList::toggleProject(const QString &projectId, bool expanded)
{
    if (expanded)
        m_collapsed.insert(projectId);
    else
        m_collapsed.remove(projectId);
    // Keeps keyboard focus on the toggled project, whose row widget is about to be replaced. The
    // name must match the object name ProjectSidebarProjectRow carries, as projectItem sets none
    // itself.
    m_focusAfterRebuild = QStringLiteral("llm_project_row_") + MCPDebugKeys::slug(projectId);
    scheduleRebuild();
}

// Moves focus at once within the present body, with no rebuild. An id without a row, such as a
// project no longer listed, leaves focus where it is.
void ProjectList::focusProject(const QString &projectId)
{
    if (!m_body)
        return;
    if (auto *row = m_body->findChild<ProjectSidebarProjectRow *>(QStringLiteral("llm_project_row_")
                                                                  + MCPDebugKeys::slug(projectId)))
        row->setFocus(Qt::OtherFocusReason);
}

// Maps a row's menu value to its flow; an unknown value is ignored. The two coroutines take the
// project by value, so they do not depend on the row that sent it.
void ProjectList::handleProjectAction(const ChatProject &project, const QString &value)
{
    if (value == QLatin1String("rename"))
        showRenameDialog(project);
    else if (value == QLatin1String("ai_rename"))
        fireAndForget(localRename(project));
    else if (value == QLatin1String("delete"))
        fireAndForget(confirmDelete(project));
}

// Opens the dialog without blocking and returns. The dialog deletes itself on closing, and the
// rename starts from its submit handler.
void ProjectList::showRenameDialog(const ChatProject &project)
{
    auto *dialog = new ResponsiveDialog(this, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(MCPDebugKeys::llmProjectRenameDialog());
    dialog->setTitle(project_list_parts::text(m_container, "project.rename.title", "重命名项目"));
    auto *field = new QLineEdit(project.title, dialog);
    field->setObjectName(MCPDebugKeys::llmProjectRenameField());
    field->setPlaceholderText(project_list_parts::text(m_container, "project.rename.hint", "输入项目名称"));
    field->setMinimumWidth(ResponsiveDialog::contentWidthFor(window()));
    dialog->setContent(field);
    QPushButton *cancel =
        project_list_parts::dialogButton(dialog, project_list_parts::text(m_container, "common.cancel", "取消"), false);
    QPushButton *confirm =
        project_list_parts::dialogButton(dialog, project_list_parts::text(m_container, "common.confirm", "确定"), true,
                                         MCPDebugKeys::llmProjectRenameConfirm());
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    QPointer<ProjectList> self(this);
    // Shared by the button and the Return key. The dialog is the context of both connections, so
    // the raw dialog and field pointers are not used after it is gone; the list is guarded
    // separately.
    auto submit = [self, dialog, field, project] {
        const QString name = field->text().trimmed();
        dialog->accept();
        // An empty or unchanged name closes the dialog without a request. With the title "Notes",
        // typing " Notes " trims to the same text and counts as unchanged.
        if (self && !name.isEmpty() && name != project.title)
            fireAndForget(self->renameProject(project, name));
    };
    connect(confirm, &QPushButton::clicked, dialog, submit);
    connect(field, &QLineEdit::returnPressed, dialog, submit);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->open();
    field->setFocus();
}

// The parameters are values because the coroutine outlives the call that started it; a reference
// could dangle after the first suspension.
QCoro::Task<> ProjectList::renameProject(ChatProject project, QString name)
{
    // The current project takes the new title only once the list has it.
    QPointer<ProjectList> self(this);
    // Taken before suspending, so later steps need not go through this, which may be gone by then.
    // The container itself has to outlive the coroutine.
    ProviderContainer &container = m_container;
    auto update =
        awaitOutcome(container.notifier(projectListProvider).updateProjectTitle(project.id, name), publicFailure);
    const auto updated = co_await update;
    if (!updated) {
        if (self)
            container.notifier(appFeedbackProvider).error(updated.failure());
        co_return;
    }
    if (!self)
        co_return;
    // Read after the wait, since another project may have become current meanwhile. The title is
    // set on that fresh value rather than on the captured project, which keeps other fields that
    // changed in between.
    const AsyncValue<std::optional<ChatProject>> current = container.read(currentProjectProvider);
    const std::optional<ChatProject> *value = current.valueOrNull();
    if (value && *value && (*value)->id == project.id) {
        ChatProjectChanges changes;
        changes.title = name;
        container.notifier(currentProjectProvider).setProject((*value)->copyWith(changes));
    }
}

// Makes the project current, waits for its messages to settle and then has a title generated from
// the message list's notifier. Feedback is given only while the list still exists.
QCoro::Task<> ProjectList::localRename(ChatProject project)
{
    QPointer<ProjectList> self(this);
    ProviderContainer &container = m_container;
    container.notifier(currentProjectProvider).setProject(project);
    {
        // The listener holds a share of this result, so it stays valid for as long as the callback
        // can run.
        auto loaded = std::make_shared<AsyncResult<void>>();
        auto done = [loaded](const auto *, const AsyncValue<QList<ChatMessage>> &value) {
            // Not loading covers a value and an error alike, so a failed message load ends the
            // wait instead of leaving the coroutine suspended.
            if (!value.isLoading())
                loaded->resolve();
        };
        // The inner block limits the subscription to the wait: it is destroyed before the title
        // work below changes anything.
        Subscription wait = container.listen(messageListProvider, done, true);
        AsyncResult<void> waiting = *loaded;
        co_await waiting;
    }
    if (!self)
        co_return;
    const AsyncValue<std::optional<ChatProject>> current = container.read(currentProjectProvider);
    const std::optional<ChatProject> *value = current.valueOrNull();
    // If another project became current during the wait, the loaded messages are no longer known
    // to belong to this one, so naming stops without a notice.
    if (!value || !*value || (*value)->id != project.id)
        co_return;
    ScaffoldMessengerX::showInfo(container,
                                 project_list_parts::text(container, "llm.feedback.ai_naming", "正在本地生成标题..."));
    auto naming = awaitOutcome(container.notifier(messageListProvider).generateTitleForProject(project), publicFailure);
    const auto named = co_await naming;
    if (!self)
        co_return;
    if (named)
        container.notifier(appFeedbackProvider)
            .success(project_list_parts::text(container, "llm.feedback.title_updated", "标题已更新"));
    else
        container.notifier(appFeedbackProvider)
            .error(project_list_parts::text(container, "llm.feedback.ai_naming_failed", "本地命名失败: {error}",
                                            {{QStringLiteral("error"), named.failure()}}));
}

// Asks for the typed project name, then for what happens to the workspace, and then deletes,
// repeating as long as the purge is incomplete and the user wants another try. Leaving either
// question ends the flow before any request is sent.
QCoro::Task<> ProjectList::confirmDelete(ChatProject project)
{
    QPointer<ProjectList> self(this);
    ProviderContainer &container = m_container;
    // The check takes no project id, so a running generation holds back deletion of whichever
    // project was chosen. The dialog only informs; its answer changes nothing.
    if (container.read(isGeneratingProvider)) {
        auto closed =
            co_await project_list_parts::awaitAnswer<bool>([&](std::function<void(std::optional<bool>)> done) {
                AppDialog::info(this, project_list_parts::text(container, "project.delete.active_title"),
                                project_list_parts::text(container, "project.delete.active_message"), std::move(done),
                                project_list_parts::text(container, "common.confirm", "确定"));
            });
        Q_UNUSED(closed);
        co_return;
    }
    auto confirmed = co_await project_list_parts::awaitAnswer<bool>([&](std::function<void(std::optional<bool>)> done) {
        AppDialog::confirmNamedDanger(
            this, project_list_parts::text(container, "project.delete.title"),
            project_list_parts::text(container, "project.delete.confirm", {},
                                     {{QStringLiteral("name"), project.title}}),
            project.title,
            project_list_parts::text(container, "common.type_name_to_confirm", "输入“{name}”以确认",
                                     {{QStringLiteral("name"), project.title}}),
            MCPDebugKeys::llmProjectDeleteNameInput(project.id), std::move(done),
            project_list_parts::text(container, "project.delete.btn"),
            project_list_parts::text(container, "common.cancel", "取消"),
            MCPDebugKeys::llmProjectDeleteConfirm(project.id), MCPDebugKeys::llmProjectDeleteCancel(project.id));
    });
    // A dialog closed without an answer yields an empty optional, which value_or turns into a
    // refusal.
    if (!self || !confirmed.value_or(false))
        co_return;
    auto disposition = co_await project_list_parts::awaitAnswer<llmpb::ProjectWorkspaceDisposition>(
        [&](std::function<void(std::optional<llmpb::ProjectWorkspaceDisposition>)> done) {
            ProjectDeletionDispositionDialog::show(this, container, project, std::move(done));
        });
    if (!self || !disposition)
        co_return;
    // Created once outside the loop, so retries repeat the same id and can be matched to the first
    // request. Moving it inside would make each attempt look like a new deletion.
    const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Goes round again only for a report that is not completed and a yes from the user. If the
    // first report is incomplete and the second completed, deleteProject runs twice with the same
    // id and disposition, and the flow then ends without a message.
    for (;;) {
        auto call = awaitOutcome(
            container.notifier(projectListProvider).deleteProject(project.id, requestId, *disposition), publicFailure);
        const Outcome<llmpb::ProjectPurgeReport> purged = co_await call;
        // A failed call brings no report to show, so it ends the flow with an error message
        // instead of offering the retry dialog.
        if (!purged) {
            if (self)
                container.notifier(appFeedbackProvider).error(purged.failure());
            co_return;
        }
        // Refers into purged, which lives in the coroutine frame until this round ends, so the
        // report stays valid while the result dialog is awaited.
        const llmpb::ProjectPurgeReport &report = *purged;
        if (!self || report.status() == llmpb::PROJECT_PURGE_STATUS_COMPLETED)
            co_return;
        auto retry = co_await project_list_parts::awaitAnswer<bool>([&](std::function<void(std::optional<bool>)> done) {
            ProjectPurgeResultDialog::show(this, container, report, [done](bool again) { done(again); });
        });
        if (!self || !retry.value_or(false))
            co_return;
    }
}
