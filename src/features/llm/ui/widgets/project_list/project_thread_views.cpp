/*
 * Draws three views of a project's threads: a banner for local updates still pending, the list of
 * threads under a project, and the path of ancestors above the current thread. Each one watches a
 * provider and, on a change, throws its widgets away and builds them again from what the provider
 * holds. Clicks go back to the notifiers through the container, and the resulting provider change
 * brings the next redraw. What must outlive a redraw, such as the retries in progress, is
 * therefore kept in members and not in the widgets.
 */
#include "core/async/outcome.h"
#include "core/debug/keys/llm.h"
#include "features/llm/ui/widgets/project_list/project_list.h"

#include "core/async/async_result.h"
#include "core/async/next_pass.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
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

// ---- banner

ThreadLifecycleReconciliationBanner::ThreadLifecycleReconciliationBanner(ProviderContainer &container, QString surface,
                                                                         std::optional<QString> projectFilter,
                                                                         QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_surface(std::move(surface))
    , m_projectFilter(std::move(projectFilter))
{
    // paintPanel() uses this name as its style sheet selector, so it has to be set before the
    // first redraw.
    setObjectName(QStringLiteral("llm_thread_lifecycle_banner_") + m_surface);
    // A plain QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(8, 8, 8, 8);
    m_watcher.watch(threadLifecyclePendingReconciliationsProvider,
                    [this](const ThreadLifecyclePendingMap &) { rebuild(); });
}

ThreadLifecycleReconciliationBanner::~ThreadLifecycleReconciliationBanner() = default;

// Reads the pending items afresh, keeps those of the filtered project, or all of them without a
// filter, and builds one block for each. It runs when the provider changes and at both ends of a
// retry.
void ThreadLifecycleReconciliationBanner::rebuild()
{
    // A retry redraws from inside its button's click: let the button finish first.
    clearLayout(m_column);
    QList<ThreadLifecyclePendingReconciliation> items;
    for (const ThreadLifecyclePendingReconciliation &item :
         m_container.read(threadLifecyclePendingReconciliationsProvider))
        if (!m_projectFilter || QString::fromStdString(item.thread.project_id()) == *m_projectFilter)
            items.append(item);
    // Hiding comes before the early return, so a banner whose last item was settled takes no room
    // in the list.
    setVisible(!items.isEmpty());
    if (items.isEmpty())
        return;
    const ThemeData &theme = ThemeContextX::of(this);
    showPanelColor(theme.colorScheme.tertiaryContainer);
    const QString message = project_list_parts::text(m_container, "llm.thread_lifecycle.local_reconcile_pending",
                                                     "远端任务已更新，本机列表仍需同步。");
    setAccessibleName(message);
    for (const ThreadLifecyclePendingReconciliation &item : items) {
        auto *block = new QWidget(this);
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->addWidget(
            project_list_parts::noticeRow(QStringLiteral("sync_problem"), theme.colorScheme.onTertiaryContainer,
                                          message, nullptr, {}, QStringLiteral("llm_thread_lifecycle_pending"), block));
        auto *button = new QToolButton(block);
        button->setObjectName(
            MCPDebugKeys::llmThreadLifecycleRetry(m_surface, QString::fromStdString(item.thread.thread_id())));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setMinimumHeight(48);
        button->setText(
            project_list_parts::text(m_container, "llm.thread_lifecycle.retry_local_reconcile", "重试本地同步"));
        // The busy state is looked up by identity, so it survives the redraw and marks just the
        // button of the item being retried.
        const bool busy = m_retrying.contains(item.identity());
        button->setEnabled(!busy);
        button->setProperty("busy", busy);
        if (busy) {
            // The turning ring stands where the icon would; a blank icon keeps its room.
            QPixmap blank(18, 18);
            blank.fill(Qt::transparent);
            button->setIcon(QIcon(blank));
            auto *ring = new ProgressRing(theme.colorScheme.primary, 18, 2, button);
            ring->setObjectName(MCPDebugKeys::llmThreadLifecycleRetryRing());
            auto *inside = new QHBoxLayout(button);
            inside->setContentsMargins(4, 0, 0, 0);
            inside->addWidget(ring, 0, Qt::AlignLeft | Qt::AlignVCenter);
            inside->addStretch(1);
        } else {
            button->setIcon(AppIcons::icon(QStringLiteral("sync"), theme.colorScheme.primary, 18));
        }
        // The item is copied into the handler because the list it comes from ends with this
        // function, long before a click.
        connect(button, &QToolButton::clicked, this, [this, item] { fireAndForget(retry(item)); });
        blockColumn->addWidget(button, 0, Qt::AlignRight);
        m_column->addWidget(block);
    }
    project_list_parts::announce(this);
}

// Stores the colour as well as painting it, so m_panelColor follows the animation step by step.
// The selector names this widget, which keeps the background and the rounded corners off its
// children.
void ThreadLifecycleReconciliationBanner::paintPanel(const QColor &color)
{
    m_panelColor = color;
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }").arg(objectName(), color.name()));
}

void ThreadLifecycleReconciliationBanner::showPanelColor(const QColor &target)
{
    if (m_panelAnimation && m_panelAnimation->endValue().value<QColor>() == target)
        return;
    if (m_panelAnimation)
        m_panelAnimation->stop();
    // The first call has no valid colour to start from, and an equal colour or reduced motion
    // needs no blend, so these cases paint the target at once.
    if (!m_panelColor.isValid() || m_panelColor == target || m_container.read(reducedMotionProvider)) {
        paintPanel(target);
        return;
    }
    // A theme switch blends the panel over to the new colour.
    if (!m_panelAnimation) {
        m_panelAnimation = new QVariantAnimation(this);
        m_panelAnimation->setDuration(200);
        // Connected once, when the animation is created; later colour changes reuse the same
        // object and only set new end points.
        connect(m_panelAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { paintPanel(value.value<QColor>()); });
    }
    // The blend starts from the colour last painted. A theme switch in the middle of a blend thus
    // goes on from what is on screen, without a jump.
    m_panelAnimation->setStartValue(m_panelColor);
    m_panelAnimation->setEndValue(target);
    m_panelAnimation->start();
}

// Marks the item as busy, redraws, awaits the notifier, reports the outcome and redraws again. The
// item is taken by value because the coroutine still needs it after the caller's copy may be gone.
QCoro::Task<> ThreadLifecycleReconciliationBanner::retry(ThreadLifecyclePendingReconciliation item)
{
    const QString identity = item.identity();
    // A second call for an item already under way ends here, while different items can be retried
    // side by side.
    if (m_retrying.contains(identity))
        co_return;
    m_retrying.insert(identity);
    // Redrawn before the wait, so that the button is disabled and shows its ring while the request
    // runs.
    rebuild();
    QPointer<ThreadLifecycleReconciliationBanner> self(this);
    // A local reference to the container spares the code after the wait from reaching it through
    // this.
    ProviderContainer &container = m_container;
    auto run = awaitOutcome(container.notifier(threadBranchControllerProvider).retryLifecycleReconciliation(item), {});
    const auto result = co_await run;
    // The banner can be destroyed during the wait. Members may be touched only after this check,
    // and when it fails the outcome is dropped without a notice.
    if (!self)
        co_return;
    // There are two levels to test. An empty outcome gives the error notice; a filled one with an
    // empty inner value says nothing; otherwise the reconciliation field picks success or warning.
    if (!result) {
        container.notifier(appFeedbackProvider)
            .error(project_list_parts::text(container, "llm.thread_lifecycle.local_reconcile_failed"));
    } else if (*result) {
        auto &notices = container.notifier(appFeedbackProvider);
        if ((*result)->reconciliation == ThreadLifecycleReconciliation::reconciled)
            notices.success(project_list_parts::text(container, "llm.thread_lifecycle.local_reconcile_completed"));
        else
            notices.warning(project_list_parts::text(container, "llm.thread_lifecycle.local_reconcile_pending",
                                                     "远端任务已更新，本机列表仍需同步。"));
    }
    // The mark has to go before the redraw, or the new button would still be drawn busy.
    m_retrying.remove(identity);
    rebuild();
}

// ---- thread tree

ProjectThreadTree::ProjectThreadTree(ProviderContainer &container, ChatProject project,
                                     TaskSidebarFocusController *focus, QScrollArea *scroll, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_project(std::move(project))
    , m_focus(focus)
    , m_scroll(scroll)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // This subscription covers one project's list and is what triggers a redraw after loading,
    // failing or reloading.
    m_watcher.watch(projectTaskListProvider(m_project.id), [this](const AsyncValue<ThreadList> &) { rebuild(); });
}

ProjectThreadTree::~ProjectThreadTree() = default;

// The search is recursive, which it has to be: the rows are children of the inner tree widget, not
// of this one.
QList<TaskSidebarThreadRow *> ProjectThreadTree::rows() const
{
    return findChildren<TaskSidebarThreadRow *>();
}

// Shows one of three contents: a busy bar, an error row with a retry button, or the thread rows.
// Loading is tested before failure, so the bar wins whenever isLoading() holds, whatever else the
// value carries.
void ProjectThreadTree::rebuild()
{
    clearLayout(m_column);
    const AsyncValue<ThreadList> tasks = m_container.read(projectTaskListProvider(m_project.id));
    const ThemeData &theme = ThemeContextX::of(this);
    if (tasks.isLoading()) {
        auto *holder = new QWidget(this);
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(project_list_parts::busyBar(holder));
        m_column->addWidget(holder);
        return;
    }
    if (tasks.hasError()) {
        // Created without a parent, since noticeRow() takes it over as the trailing control.
        auto *retry = new QToolButton;
        retry->setObjectName(MCPDebugKeys::llmProjectTaskRetry(m_project.id));
        retry->setAutoRaise(true);
        retry->setIcon(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.primary, 20));
        retry->setToolTip(project_list_parts::text(m_container, "common.retry", "重试"));
        const QString projectId = m_project.id;
        // The click only invalidates the provider. The redraw comes from the subscription made in
        // the constructor, not from this handler.
        connect(retry, &QToolButton::clicked, this,
                [this, projectId] { m_container.invalidate(projectTaskListProvider(projectId)); });
        QWidget *row =
            project_list_parts::noticeRow(QStringLiteral("error_outline"), theme.colorScheme.error,
                                          project_list_parts::text(m_container, "llm.thread_tree.load_failed"), retry,
                                          QMargins(24, 4, 8, 4), QStringLiteral("llm_thread_tree_failure"), this);
        m_column->addWidget(row);
        // The failure appears without any action on the row itself, so assistive tools are told
        // about it.
        project_list_parts::announce(row);
        return;
    }
    auto *tree = new QWidget(this);
    tree->setObjectName(MCPDebugKeys::llmProjectTaskTree(m_project.id));
    auto *rows = new QVBoxLayout(tree);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QString section = QStringLiteral("project_") + m_project.id;
    const QString name = project_list_parts::projectName(m_project);
    // treeThreads() settles which threads are listed and in which order; a missing value is passed
    // on as an empty list.
    for (const llmpb::Thread &thread :
         task_sidebar::treeThreads(tasks.valueOrNull() ? *tasks.valueOrNull() : ThreadList{}, m_project.id)) {
        const QString projectId = m_project.id;
        // The thread the project currently points to is drawn as selected. The indent of 32 is
        // added to the row's own 12, so the content starts 44 pixels in.
        auto *row = new TaskSidebarThreadRow(m_container, section, name, thread,
                                             QString::fromStdString(thread.thread_id()) == m_project.threadId, 32,
                                             tree);
        // The handlers copy the thread, because the loop variable is a reference that is no longer
        // valid when a click arrives.
        connect(row, &TaskSidebarThreadRow::selectRequested, this, [this, projectId, thread] {
            m_container.notifier(threadBranchControllerProvider).selectThread(projectId, thread);
        });
        connect(row, &TaskSidebarThreadRow::renameRequested, this,
                [this, thread] { fireAndForget(renameSidebarTask(this, m_container, thread)); });
        connect(row, &TaskSidebarThreadRow::lifecycleRequested, this,
                [this, thread](llmpb::ThreadLifecycleAction action) {
                    fireAndForget(mutateSidebarTask(this, m_container, thread, action));
                });
        connect(row, &TaskSidebarThreadRow::focusParentRequested, this, &ProjectThreadTree::focusParentRequested);
        // Replaces the general object name that the row's constructor has set, so each tree node
        // can be found by its thread.
        row->setObjectName(QStringLiteral("llm_thread_tree_node_")
                           + MCPDebugKeys::slug(QString::fromStdString(thread.thread_id())));
        // Registers the row for the Home and End keys and tells it which area to scroll.
        row->setFocusController(m_focus, m_scroll);
        rows->addWidget(row);
    }
    m_column->addWidget(tree);
}

// ---- breadcrumb

ThreadBreadcrumb::ThreadBreadcrumb(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::llmThreadBreadcrumbPlace());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stays hidden until rebuild() finds an ancestry worth showing.
    setVisible(false);
    m_watcher.watch(currentProjectProvider, [this](const AsyncValue<std::optional<ChatProject>> &) { follow(); });
}

ThreadBreadcrumb::~ThreadBreadcrumb() = default;

// Brings the ancestry subscription in line with the current project. It subscribes again only when
// the thread differs, but redraws in either case, since the project held in m_project may have
// changed around the same thread.
void ThreadBreadcrumb::follow()
{
    const AsyncValue<std::optional<ChatProject>> current = m_container.read(currentProjectProvider);
    const std::optional<ChatProject> *project = current.valueOrNull();
    // A provider without a value and a provider holding no project both end up as an empty
    // optional here.
    std::optional<ChatProject> next = project ? *project : std::nullopt;
    m_project = next;
    // Being optional, this tells "no project" apart from a project whose thread id is an empty
    // string.
    const std::optional<QString> thread = next ? std::optional<QString>(next->threadId) : std::nullopt;
    if (thread != m_chainThread) {
        m_chainThread = thread;
        // The old handle is dropped first, even when no project follows, so m_chain either belongs
        // to the current thread or is empty.
        m_chain = {};
        if (m_project)
            m_chain = m_container.listen(threadAncestryProvider(m_project->threadId),
                                         [this](const auto *, const AsyncValue<ThreadList> &) { rebuild(); });
    }
    rebuild();
}

void ThreadBreadcrumb::rebuild()
{
    delete m_bar;
    m_bar = nullptr;
    if (!m_project) {
        setVisible(false);
        return;
    }
    const AsyncValue<ThreadList> chain = m_container.read(threadAncestryProvider(m_project->threadId));
    // A chain that is loading or has failed counts as nothing to show; the breadcrumb has neither
    // a busy nor an error view.
    const ThreadList *threads = chain.isLoading() || chain.hasError() ? nullptr : chain.valueOrNull();
    if (!threads || !task_sidebar::breadcrumbShows(int(threads->size()))) {
        setVisible(false);
        return;
    }
    const ThemeData &theme = ThemeContextX::of(this);
    m_bar = new QWidget(this);
    m_bar->setObjectName(MCPDebugKeys::llmThreadBreadcrumb());
    m_bar->setAttribute(Qt::WA_StyledBackground);
    // The selector matches the object name, which keeps the line off the children. The name set
    // above has to be this same text for the border to appear.
    m_bar->setStyleSheet(QStringLiteral("#llm_thread_breadcrumb { border-bottom: 1px solid %1; }")
                             .arg(theme.colorScheme.outlineVariant.name()));
    auto *outer = new QHBoxLayout(m_bar);
    outer->setContentsMargins(12, 4, 12, 4);
    auto *scroll = new QScrollArea(m_bar);
    scroll->setFrameShape(QFrame::NoFrame);
    // The row is stretched to the width of the area, and one that needs more than that can be
    // scrolled sideways.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *row = new QWidget(scroll);
    auto *items = new QHBoxLayout(row);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(2);
    const QString projectId = m_project->id;
    bool first = true;
    for (const llmpb::Thread &thread : *threads) {
        // A chevron goes before each thread but the first, so three threads get two chevrons and
        // none trails at the end.
        if (!first) {
            auto *chevron = new QLabel(row);
            chevron->setObjectName(MCPDebugKeys::llmThreadBreadcrumbChevron());
            chevron->setPixmap(AppIcons::pixmap(QStringLiteral("chevron_right"), theme.colorScheme.onSurfaceVariant, 16,
                                                devicePixelRatioF()));
            items->addWidget(chevron);
        }
        first = false;
        auto *button = new QToolButton(row);
        button->setAutoRaise(true);
        button->setObjectName(QStringLiteral("llm_thread_breadcrumb_")
                              + MCPDebugKeys::slug(QString::fromStdString(thread.thread_id())));
        const QString title = QString::fromStdString(thread.title());
        // A title wider than 220 pixels is cut with an ellipsis; the tooltip below keeps the full
        // text.
        button->setText(button->fontMetrics().elidedText(title, Qt::ElideRight, 220));
        button->setToolTip(title);
        connect(button, &QToolButton::clicked, this, [this, projectId, thread] {
            m_container.notifier(threadBranchControllerProvider).selectThread(projectId, thread);
        });
        items->addWidget(button);
    }
    items->addStretch(1);
    scroll->setWidget(row);
    // A scroll area would otherwise claim a height of its own. With a row hint of 28 pixels the
    // area becomes 32 high.
    scroll->setFixedHeight(row->sizeHint().height() + 4);
    outer->addWidget(scroll);
    layout()->addWidget(m_bar);
    setVisible(true);
}
