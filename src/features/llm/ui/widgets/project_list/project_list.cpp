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

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtCore/QVariantAnimation>
#include <QtGui/QAccessible>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

namespace {

QString text(ProviderContainer &container, const QString &key, const QString &fallback = {}, const TrArgs &args = {})
{
    return i18n::tr(&container, key, fallback, args);
}
QString text(ProviderContainer &container, const char *key, const char *fallback = nullptr, const TrArgs &args = {})
{
    return text(container, QString::fromUtf8(key), fallback ? QString::fromUtf8(fallback) : QString(), args);
}

I18nService i18nOf(ProviderContainer &container)
{
    const std::optional<I18nService> service = container.read(effectiveI18nProvider);
    return service ? *service : I18nService();
}

QPushButton *dialogButton(QWidget *parent, const QString &label, bool filled, const QString &key = {})
{
    auto *button = new QPushButton(label, parent);
    button->setProperty("variant", filled ? QStringLiteral("filled") : QStringLiteral("text"));
    if (!key.isEmpty())
        button->setObjectName(key);
    return button;
}

QLabel *wrapped(const QString &value, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setWordWrap(true);
    return label;
}

QProgressBar *busyBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("llm_sidebar_progress"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    return bar;
}

// An icon, a text taking the free width, an optional trailing control.
QWidget *noticeRow(const QString &icon, const QColor &colour, const QString &message, QWidget *trailing,
                   const QMargins &margins, const QString &key, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(margins);
    layout->setSpacing(8);
    auto *iconLabel = new QLabel(row);
    iconLabel->setPixmap(AppIcons::pixmap(icon, colour, 18, row->devicePixelRatioF()));
    layout->addWidget(iconLabel, 0, Qt::AlignTop);
    auto *label = wrapped(message, row);
    label->setObjectName(key + QStringLiteral("_text"));
    layout->addWidget(label, 1);
    if (trailing) {
        trailing->setParent(row);
        layout->addWidget(trailing);
    }
    row->setAccessibleName(message);
    return row;
}

// Qt 6.4 has no live region: a new error row tells assistive tools its name changed.
void announce(QWidget *widget)
{
    QTimer::singleShot(0, widget, [widget] {
        QAccessibleEvent event(widget, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    });
}

template <typename T>
QCoro::Task<std::optional<T>> awaitAnswer(std::function<void(std::function<void(std::optional<T>)>)> open)
{
    AsyncResult<std::optional<T>> answer;
    open([answer](std::optional<T> value) mutable { answer.resolve(std::move(value)); });
    auto result = co_await answer;
    co_return result;
}

QString projectName(const ChatProject &project)
{
    return chat_screens::workspaceDisplayName(project);
}

}  // namespace

// ---- dialogs

ResponsiveDialog *ThreadPurgeDialog::show(QWidget *parent, ProviderContainer &container, const llmpb::Thread &thread,
                                          std::function<void(std::optional<llmpb::ThreadPurgeScope>)> done)
{
    const QString id = QString::fromStdString(thread.thread_id());
    auto *dialog = new ResponsiveDialog(parent, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(text(container, "llm.thread_purge.title"));
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(wrapped(text(container, "llm.thread_purge.message"), content));
    auto *current = new QRadioButton(text(container, "llm.thread_purge.current_only"), content);
    current->setObjectName(MCPDebugKeys::llmThreadLifecycleAction(id, QStringLiteral("purge_current")));
    current->setChecked(true);
    auto *subtree = new QRadioButton(text(container, "llm.thread_purge.subtree"), content);
    subtree->setObjectName(MCPDebugKeys::llmThreadLifecycleAction(id, QStringLiteral("purge_subtree")));
    column->addWidget(current);
    column->addWidget(subtree);
    auto *warning = wrapped(text(container, "llm.thread_purge.subtree_warning"), content);
    warning->setContentsMargins(24, 0, 0, 0);
    column->addWidget(warning);
    dialog->setContent(content);
    QPushButton *cancel = dialogButton(dialog, text(container, "common.cancel", "取消"), false);
    QPushButton *confirm = dialogButton(dialog, text(container, "llm.thread_purge.confirm_current"), true,
                                        MCPDebugKeys::llmThreadLifecycleAction(id, QStringLiteral("purge_confirm")));
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    QObject::connect(subtree, &QRadioButton::toggled, confirm, [confirm, subtree, &container] {
        confirm->setText(subtree->isChecked() ? text(container, "llm.thread_purge.confirm_subtree")
                                              : text(container, "llm.thread_purge.confirm_current"));
    });
    auto answer = std::make_shared<std::optional<llmpb::ThreadPurgeScope>>();
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, answer, subtree] {
        *answer = subtree->isChecked() ? llmpb::THREAD_PURGE_SCOPE_SUBTREE : llmpb::THREAD_PURGE_SCOPE_CURRENT_ONLY;
        dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, done = std::move(done)](int) { done(*answer); });
    dialog->open();
    return dialog;
}

ResponsiveDialog *ProjectDeletionDispositionDialog::show(
    QWidget *parent, ProviderContainer &container, const ChatProject &project,
    std::function<void(std::optional<llmpb::ProjectWorkspaceDisposition>)> done)
{
    auto *dialog = new ResponsiveDialog(parent, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(text(container, "project.delete.files_title"));
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(wrapped(text(container, "project.delete.files_message"), content));
    auto *keep = new QRadioButton(text(container, "project.delete.keep_files"), content);
    keep->setObjectName(MCPDebugKeys::llmProjectDeleteDisposition(QStringLiteral("keep")));
    keep->setChecked(true);
    column->addWidget(keep);
    QRadioButton *managed = nullptr;
    if (project.workspace.ownership == WorkspaceOwnership::managed) {
        managed = new QRadioButton(text(container, "project.delete.delete_managed_files"), content);
        managed->setObjectName(MCPDebugKeys::llmProjectDeleteDisposition(QStringLiteral("delete_managed")));
        column->addWidget(managed);
        auto *explanation = wrapped(text(container, "project.delete.managed_files_explanation"), content);
        explanation->setContentsMargins(24, 0, 0, 0);
        column->addWidget(explanation);
    } else {
        auto *retained = wrapped(text(container, "project.delete.user_workspace_retained"), content);
        retained->setObjectName(QStringLiteral("llm_project_delete_retained"));
        QFont small = retained->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        retained->setFont(small);
        column->addWidget(retained);
    }
    dialog->setContent(content);
    QPushButton *cancel = dialogButton(dialog, text(container, "common.cancel", "取消"), false);
    QPushButton *execute = dialogButton(dialog, text(container, "project.delete.execute_keep"), true,
                                        MCPDebugKeys::llmProjectDeleteExecute(project.id));
    dialog->addAction(cancel);
    dialog->addAction(execute);
    if (managed)
        QObject::connect(managed, &QRadioButton::toggled, execute, [execute, managed, &container] {
            execute->setText(managed->isChecked() ? text(container, "project.delete.execute_managed")
                                                  : text(container, "project.delete.execute_keep"));
        });
    auto answer = std::make_shared<std::optional<llmpb::ProjectWorkspaceDisposition>>();
    QObject::connect(execute, &QPushButton::clicked, dialog, [dialog, answer, managed] {
        *answer = managed && managed->isChecked() ? llmpb::PROJECT_WORKSPACE_DISPOSITION_DELETE_MANAGED
                                                  : llmpb::PROJECT_WORKSPACE_DISPOSITION_KEEP;
        dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, done = std::move(done)](int) { done(*answer); });
    dialog->open();
    return dialog;
}

ResponsiveDialog *ProjectPurgeResultDialog::show(QWidget *parent, ProviderContainer &container,
                                                 const llmpb::ProjectPurgeReport &report,
                                                 std::function<void(bool)> done)
{
    auto *dialog = new ResponsiveDialog(parent, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(text(container, "project.delete.incomplete_title"));
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const I18nService i18n = i18nOf(container);
    column->addWidget(wrapped(task_sidebar::purgeStatusLine(i18n, report), content));
    column->addSpacing(12);
    for (const QString &line : task_sidebar::purgeReportLines(i18n, report)) {
        auto *label = wrapped(line, content);
        label->setObjectName(QStringLiteral("llm_project_purge_line"));
        column->addWidget(label);
    }
    dialog->setContent(content);
    auto retry = std::make_shared<bool>(false);
    QPushButton *close = dialogButton(dialog, text(container, "common.close", "关闭"), false,
                                      QStringLiteral("llm_project_purge_close"));
    dialog->addAction(close);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    if (report.retry_allowed()) {
        QPushButton *again = dialogButton(dialog, text(container, "common.retry", "重试"), true,
                                          QStringLiteral("llm_project_purge_retry"));
        dialog->addAction(again);
        QObject::connect(again, &QPushButton::clicked, dialog, [dialog, retry] {
            *retry = true;
            dialog->accept();
        });
    }
    QObject::connect(dialog, &QDialog::finished, dialog, [retry, done = std::move(done)](int) { done(*retry); });
    dialog->open();
    return dialog;
}

// ---- task actions

QCoro::Task<> mutateSidebarTask(QWidget *context, ProviderContainer &container, llmpb::Thread thread,
                                llmpb::ThreadLifecycleAction action)
{
    QPointer<QWidget> screen(context);
    if (action == llmpb::THREAD_LIFECYCLE_ACTION_DELETE) {
        const QString id = QString::fromStdString(thread.thread_id());
        auto confirmed = co_await awaitAnswer<bool>([&](std::function<void(std::optional<bool>)> done) {
            AppDialog::confirmDanger(context, text(container, "llm.sidebar.delete_title", "删除任务？"),
                                     text(container, "llm.sidebar.delete_message", "任务将移入最近删除，并可在任务管理中恢复。"),
                                     std::move(done), text(container, "llm.thread_lifecycle.delete"),
                                     text(container, "common.cancel", "取消"),
                                     MCPDebugKeys::llmThreadLifecycleAction(id, QStringLiteral("delete_confirm")));
        });
        if (!screen || confirmed.value_or(false) == false)
            co_return;
    }
    auto &notices = container.notifier(appFeedbackProvider);
    try {
        auto run = container.notifier(threadBranchControllerProvider)
                       .mutateLifecycle(thread, action, text(container, "llm.sidebar.new_task_default", "新任务"));
        auto result = co_await run;
        if (!result)
            co_return;
        if (result->reconciliation == ThreadLifecycleReconciliation::pending)
            notices.warning(text(container, "llm.thread_lifecycle.local_reconcile_pending", "远端任务已更新，本机列表仍需同步。"));
        else
            notices.success(text(container, "llm.thread_lifecycle.updated"));
    } catch (...) {
        notices.error(text(container, "llm.thread_lifecycle.update_failed"));
    }
}

QCoro::Task<> renameSidebarTask(QWidget *context, ProviderContainer &container, llmpb::Thread thread)
{
    QPointer<QWidget> screen(context);
    auto answer = co_await awaitAnswer<QString>([&](std::function<void(std::optional<QString>)> done) {
        auto *dialog = new ResponsiveDialog(context, true);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setObjectName(QStringLiteral("llm_thread_rename_dialog"));
        dialog->setTitle(text(container, "llm.thread_tree.rename", "重命名任务"));
        auto *content = new QWidget(dialog);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new QLabel(text(container, "common.name", "名称"), content));
        auto *field = new QLineEdit(QString::fromStdString(thread.title()), content);
        field->setObjectName(QStringLiteral("llm_thread_rename_field"));
        field->setMaxLength(120);
        column->addWidget(field);
        dialog->setContent(content);
        QPushButton *cancel = dialogButton(dialog, text(container, "common.cancel", "取消"), false);
        QPushButton *save = dialogButton(dialog, text(container, "common.save", "保存"), true,
                                         QStringLiteral("llm_thread_rename_save"));
        save->setAutoDefault(false);
        cancel->setAutoDefault(false);
        dialog->addAction(cancel);
        dialog->addAction(save);
        auto result = std::make_shared<std::optional<QString>>();
        QObject::connect(save, &QPushButton::clicked, dialog, [dialog, field, result] {
            *result = field->text();
            dialog->accept();
        });
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        QObject::connect(dialog, &QDialog::finished, dialog, [result, done = std::move(done)](int) { done(*result); });
        dialog->open();
        field->setFocus();
    });
    if (!answer || !screen)
        co_return;
    try {
        auto rename = container.notifier(threadBranchControllerProvider).renameThread(thread, *answer);
        auto renamed = co_await rename;
        Q_UNUSED(renamed);
    } catch (const std::exception &error) {
        // A failed rename says why instead of vanishing into the log.
        container.notifier(appFeedbackProvider).error(publicErrorMessage(error));
    }
}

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
    setObjectName(QStringLiteral("llm_thread_lifecycle_banner_") + m_surface);
    setAttribute(Qt::WA_StyledBackground);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(8, 8, 8, 8);
    m_watcher.watch(threadLifecyclePendingReconciliationsProvider, [this](const ThreadLifecyclePendingMap &) { rebuild(); });
}

ThreadLifecycleReconciliationBanner::~ThreadLifecycleReconciliationBanner() = default;

void ThreadLifecycleReconciliationBanner::rebuild()
{
    // A retry redraws from inside its button's click: let the button finish first.
    clearLayout(m_column);
    QList<ThreadLifecyclePendingReconciliation> items;
    for (const ThreadLifecyclePendingReconciliation &item : m_container.read(threadLifecyclePendingReconciliationsProvider))
        if (!m_projectFilter || QString::fromStdString(item.thread.project_id()) == *m_projectFilter)
            items.append(item);
    setVisible(!items.isEmpty());
    if (items.isEmpty())
        return;
    const ThemeData &theme = ThemeContextX::of(this);
    showPanelColor(theme.colorScheme.tertiaryContainer);
    const QString message = text(m_container, "llm.thread_lifecycle.local_reconcile_pending", "远端任务已更新，本机列表仍需同步。");
    setAccessibleName(message);
    for (const ThreadLifecyclePendingReconciliation &item : items) {
        auto *block = new QWidget(this);
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->addWidget(noticeRow(QStringLiteral("sync_problem"), theme.colorScheme.onTertiaryContainer, message,
                                         nullptr, {}, QStringLiteral("llm_thread_lifecycle_pending"), block));
        auto *button = new QToolButton(block);
        button->setObjectName(MCPDebugKeys::llmThreadLifecycleRetry(m_surface, QString::fromStdString(item.thread.thread_id())));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setMinimumHeight(48);
        button->setText(text(m_container, "llm.thread_lifecycle.retry_local_reconcile", "重试本地同步"));
        const bool busy = m_retrying.contains(item.identity());
        button->setEnabled(!busy);
        button->setProperty("busy", busy);
        if (busy) {
            // The turning ring stands where the icon would; a blank icon keeps its room.
            QPixmap blank(18, 18);
            blank.fill(Qt::transparent);
            button->setIcon(QIcon(blank));
            auto *ring = new ProgressRing(theme.colorScheme.primary, 18, 2, button);
            ring->setObjectName(QStringLiteral("llm_thread_lifecycle_retry_ring"));
            auto *inside = new QHBoxLayout(button);
            inside->setContentsMargins(4, 0, 0, 0);
            inside->addWidget(ring, 0, Qt::AlignLeft | Qt::AlignVCenter);
            inside->addStretch(1);
        } else {
            button->setIcon(AppIcons::icon(QStringLiteral("sync"), theme.colorScheme.primary, 18));
        }
        connect(button, &QToolButton::clicked, this, [this, item] { fireAndForget(retry(item)); });
        blockColumn->addWidget(button, 0, Qt::AlignRight);
        m_column->addWidget(block);
    }
    announce(this);
}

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
    if (!m_panelColor.isValid() || m_panelColor == target || m_container.read(reducedMotionProvider)) {
        paintPanel(target);
        return;
    }
    // A theme switch blends the panel over to the new colour.
    if (!m_panelAnimation) {
        m_panelAnimation = new QVariantAnimation(this);
        m_panelAnimation->setDuration(200);
        connect(m_panelAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { paintPanel(value.value<QColor>()); });
    }
    m_panelAnimation->setStartValue(m_panelColor);
    m_panelAnimation->setEndValue(target);
    m_panelAnimation->start();
}

QCoro::Task<> ThreadLifecycleReconciliationBanner::retry(ThreadLifecyclePendingReconciliation item)
{
    const QString identity = item.identity();
    if (m_retrying.contains(identity))
        co_return;
    m_retrying.insert(identity);
    rebuild();
    QPointer<ThreadLifecycleReconciliationBanner> self(this);
    ProviderContainer &container = m_container;
    try {
        auto run = container.notifier(threadBranchControllerProvider).retryLifecycleReconciliation(item);
        auto result = co_await run;
        if (!self)
            co_return;
        if (result) {
            auto &notices = container.notifier(appFeedbackProvider);
            if (result->reconciliation == ThreadLifecycleReconciliation::reconciled)
                notices.success(text(container, "llm.thread_lifecycle.local_reconcile_completed"));
            else
                notices.warning(text(container, "llm.thread_lifecycle.local_reconcile_pending", "远端任务已更新，本机列表仍需同步。"));
        }
    } catch (...) {
        if (!self)
            co_return;
        container.notifier(appFeedbackProvider).error(text(container, "llm.thread_lifecycle.local_reconcile_failed"));
    }
    m_retrying.remove(identity);
    rebuild();
}

// ---- thread tree

ProjectThreadTree::ProjectThreadTree(ProviderContainer &container, ChatProject project, std::function<void()> focusParent,
                                     TaskSidebarFocusController *focus, QScrollArea *scroll, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_project(std::move(project))
    , m_focusParent(std::move(focusParent))
    , m_focus(focus)
    , m_scroll(scroll)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_watcher.watch(projectTaskListProvider(m_project.id), [this](const AsyncValue<ThreadList> &) { rebuild(); });
}

ProjectThreadTree::~ProjectThreadTree() = default;

QList<TaskSidebarThreadRow *> ProjectThreadTree::rows() const
{
    return findChildren<TaskSidebarThreadRow *>();
}

void ProjectThreadTree::rebuild()
{
    clearLayout(m_column);
    const AsyncValue<ThreadList> tasks = m_container.read(projectTaskListProvider(m_project.id));
    const ThemeData &theme = ThemeContextX::of(this);
    if (tasks.isLoading()) {
        auto *holder = new QWidget(this);
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(busyBar(holder));
        m_column->addWidget(holder);
        return;
    }
    if (tasks.hasError()) {
        auto *retry = new QToolButton;
        retry->setObjectName(MCPDebugKeys::llmProjectTaskRetry(m_project.id));
        retry->setAutoRaise(true);
        retry->setIcon(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.primary, 20));
        retry->setToolTip(text(m_container, "common.retry", "重试"));
        const QString projectId = m_project.id;
        connect(retry, &QToolButton::clicked, this,
                [this, projectId] { m_container.invalidate(projectTaskListProvider(projectId)); });
        QWidget *row = noticeRow(QStringLiteral("error_outline"), theme.colorScheme.error,
                                 text(m_container, "llm.thread_tree.load_failed"), retry, QMargins(24, 4, 8, 4),
                                 QStringLiteral("llm_thread_tree_failure"), this);
        m_column->addWidget(row);
        announce(row);
        return;
    }
    auto *tree = new QWidget(this);
    tree->setObjectName(MCPDebugKeys::llmProjectTaskTree(m_project.id));
    auto *rows = new QVBoxLayout(tree);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QString section = QStringLiteral("project_") + m_project.id;
    const QString name = projectName(m_project);
    for (const llmpb::Thread &thread : task_sidebar::treeThreads(tasks.valueOrNull() ? *tasks.valueOrNull() : ThreadList{},
                                                                  m_project.id)) {
        TaskSidebarThreadRowActions actions;
        QPointer<ProjectThreadTree> self(this);
        const QString projectId = m_project.id;
        actions.select = [this, projectId, thread] {
            m_container.notifier(threadBranchControllerProvider).selectThread(projectId, thread);
        };
        actions.rename = [this, thread] { fireAndForget(renameSidebarTask(this, m_container, thread)); };
        actions.lifecycle = [this, thread](llmpb::ThreadLifecycleAction action) {
            fireAndForget(mutateSidebarTask(this, m_container, thread, action));
        };
        actions.focusParent = m_focusParent;
        auto *row = new TaskSidebarThreadRow(m_container, section, name, thread,
                                             QString::fromStdString(thread.thread_id()) == m_project.threadId,
                                             std::move(actions), 32, tree);
        row->setObjectName(QStringLiteral("llm_thread_tree_node_")
                           + MCPDebugKeys::slug(QString::fromStdString(thread.thread_id())));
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
    setObjectName(QStringLiteral("llm_thread_breadcrumb_place"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setVisible(false);
    m_watcher.watch(currentProjectProvider, [this](const AsyncValue<std::optional<ChatProject>> &) { follow(); });
}

ThreadBreadcrumb::~ThreadBreadcrumb() = default;

void ThreadBreadcrumb::follow()
{
    const AsyncValue<std::optional<ChatProject>> current = m_container.read(currentProjectProvider);
    const std::optional<ChatProject> *project = current.valueOrNull();
    std::optional<ChatProject> next = project ? *project : std::nullopt;
    m_project = next;
    const std::optional<QString> thread = next ? std::optional<QString>(next->threadId) : std::nullopt;
    if (thread != m_chainThread) {
        m_chainThread = thread;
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
    const ThreadList *threads = chain.isLoading() || chain.hasError() ? nullptr : chain.valueOrNull();
    if (!threads || !task_sidebar::breadcrumbShows(int(threads->size()))) {
        setVisible(false);
        return;
    }
    const ThemeData &theme = ThemeContextX::of(this);
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("llm_thread_breadcrumb"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setStyleSheet(QStringLiteral("#llm_thread_breadcrumb { border-bottom: 1px solid %1; }")
                             .arg(theme.colorScheme.outlineVariant.name()));
    auto *outer = new QHBoxLayout(m_bar);
    outer->setContentsMargins(12, 4, 12, 4);
    auto *scroll = new QScrollArea(m_bar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *row = new QWidget(scroll);
    auto *items = new QHBoxLayout(row);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(2);
    const QString projectId = m_project->id;
    bool first = true;
    for (const llmpb::Thread &thread : *threads) {
        if (!first) {
            auto *chevron = new QLabel(row);
            chevron->setObjectName(QStringLiteral("llm_thread_breadcrumb_chevron"));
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
        button->setText(button->fontMetrics().elidedText(title, Qt::ElideRight, 220));
        button->setToolTip(title);
        connect(button, &QToolButton::clicked, this, [this, projectId, thread] {
            m_container.notifier(threadBranchControllerProvider).selectThread(projectId, thread);
        });
        items->addWidget(button);
    }
    items->addStretch(1);
    scroll->setWidget(row);
    scroll->setFixedHeight(row->sizeHint().height() + 4);
    outer->addWidget(scroll);
    layout()->addWidget(m_bar);
    setVisible(true);
}

// ---- project list

ProjectList::ProjectList(ProviderContainer &container, std::function<void()> newProject, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_newProject(std::move(newProject))
{
    setObjectName(QStringLiteral("llm_project_list"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ThreadLifecycleReconciliationBanner(container, QStringLiteral("sidebar"), std::nullopt, this));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("llm_task_sidebar_scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);
    m_watcher.watch(projectListProvider, [this](const AsyncValue<QList<ChatProject>> &) { scheduleRebuild(); });
    m_watcher.watch(threadSidebarProjectionProvider, [this](const AsyncValue<ThreadSidebarProjection> &) { scheduleRebuild(); });
    m_watcher.watch(currentProjectProvider, [this](const AsyncValue<std::optional<ChatProject>> &) { scheduleRebuild(); });
    m_watcher.watch(backgroundRunRegistryProvider, [this](const QMap<QString, BackgroundRunBinding> &) { syncWatches(); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { scheduleRebuild(); });
    rebuild();
}

ProjectList::~ProjectList()
{
    // The rows outlive this list's members otherwise: let them forget the controller first.
    detachRows(m_body);
}

void ProjectList::detachRows(QWidget *body)
{
    if (!body)
        return;
    for (TaskSidebarRow *row : body->findChildren<TaskSidebarRow *>())
        row->setFocusController(nullptr, nullptr);
}

void ProjectList::scheduleRebuild()
{
    syncWatches();
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildPending)
            rebuild();
    });
}

void ProjectList::flushRebuild()
{
    if (m_rebuildPending)
        rebuild();
}

void ProjectList::syncWatches()
{
    // One open watcher for each background run of another task.
    const AsyncValue<std::optional<ChatProject>> current = m_container.read(currentProjectProvider);
    const std::optional<ChatProject> *project = current.valueOrNull();
    const QString currentThread = project && *project ? (*project)->threadId : QString();
    const QMap<QString, BackgroundRunBinding> runs = m_container.read(backgroundRunRegistryProvider);
    std::map<QString, Subscription> kept;
    for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
        if (project && *project && it.key() == currentThread)
            continue;
        const QString key = it.key() + QChar(0) + it->runId;
        if (auto found = m_runWatchers.find(key); found != m_runWatchers.end())
            kept.emplace(key, std::move(found->second));
        else
            kept.emplace(key, m_container.listen(backgroundRunWatcherProvider(*it), [](const auto *, const auto &) {}));
    }
    m_runWatchers = std::move(kept);
    // Each project's task list feeds its subtitle.
    const AsyncValue<QList<ChatProject>> list = m_container.read(projectListProvider);
    std::map<QString, Subscription> lists;
    if (const QList<ChatProject> *projects = list.valueOrNull())
        for (const ChatProject &p : *projects) {
            if (auto found = m_taskLists.find(p.id); found != m_taskLists.end())
                lists.emplace(p.id, std::move(found->second));
            else
                lists.emplace(p.id, m_container.listen(projectTaskListProvider(p.id),
                                                      [this](const auto *, const auto &) { scheduleRebuild(); }));
        }
    m_taskLists = std::move(lists);
}

void ProjectList::rebuild()
{
    m_rebuildPending = false;
    QWidget *focused = QApplication::focusWidget();
    QString focusKey = m_focusAfterRebuild;
    if (focusKey.isEmpty() && focused && m_body && m_body->isAncestorOf(focused))
        focusKey = focused->objectName();
    m_focusAfterRebuild.clear();
    const int scrollValue = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;

    const AsyncValue<QList<ChatProject>> list = m_container.read(projectListProvider);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("llm_project_list_body"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const ThemeData &theme = ThemeContextX::of(this);
    if (const QList<ChatProject> *projects = list.valueOrNull(); projects && !(list.hasError() && !list.isLoading())) {
        column->addWidget(buildSections(*projects));
    } else if (list.hasError() && !list.isLoading()) {
        auto *failure = new QWidget(body);
        failure->setObjectName(QStringLiteral("llm_project_list_failure"));
        auto *layout = new QVBoxLayout(failure);
        layout->setAlignment(Qt::AlignCenter);
        auto *icon = new QLabel(failure);
        icon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), theme.colorScheme.error, 32, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);
        layout->addSpacing(8);
        auto *label = new QLabel(text(m_container, "common.load_failed", "加载失败"), failure);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        // Why, when it is this edition's missing local service, and a way to try again.
        QString reason;
        if (!isChannelAvailable()) {
            reason = text(m_container, "llm.project_list.local_service_unavailable",
                          kNodeAgentUnavailableText.toUtf8().constData());
            auto *why = new QLabel(reason, failure);
            why->setObjectName(QStringLiteral("llm_project_list_failure_reason"));
            why->setAlignment(Qt::AlignCenter);
            why->setWordWrap(true);
            layout->addWidget(why);
        }
        failure->setAccessibleName(reason.isEmpty() ? label->text() : label->text() + QLatin1Char(' ') + reason);
        layout->addSpacing(8);
        auto *retry = new QPushButton(text(m_container, "common.retry", "重试"), failure);
        retry->setObjectName(QStringLiteral("llm_project_list_retry"));
        retry->setProperty("variant", QStringLiteral("text"));
        connect(retry, &QPushButton::clicked, this, [this] { m_container.invalidate(projectListProvider); });
        layout->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
        column->addWidget(failure);
        column->addStretch(1);
        announce(failure);
    } else {
        // Loading: six shimmering rows, sized to their content above a stretch.
        QWidget *shimmer = AsyncValueShimmerX::placeholders([] { return new ShimmerListTile(); }, 6, false);
        shimmer->setObjectName(QStringLiteral("llm_project_list_shimmer"));
        shimmer->setParent(body);
        column->addWidget(shimmer);
        column->addStretch(1);
    }
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(body);
    m_body = body;
    if (old) {
        detachRows(old);
        old->deleteLater();
    }
    m_scroll->verticalScrollBar()->setValue(scrollValue);
    if (!m_focusTreeOf.isEmpty()) {
        const QString projectId = m_focusTreeOf;
        m_focusTreeOf.clear();
        // After the next frame, when the tree is laid out.
        QTimer::singleShot(0, this, [this, projectId] {
            auto *row = m_body ? m_body->findChild<ProjectSidebarProjectRow *>(QStringLiteral("llm_project_row_")
                                                                              + MCPDebugKeys::slug(projectId))
                               : nullptr;
            if (row && row->isVisible()) {
                row->setFocus();
                row->focusNextRow();
            }
        });
    } else if (!focusKey.isEmpty()) {
        if (auto *target = body->findChild<QWidget *>(focusKey))
            target->setFocus(Qt::OtherFocusReason);
    }
}

QWidget *ProjectList::buildSections(const QList<ChatProject> &projects)
{
    auto *sections = new QWidget;
    sections->setObjectName(QStringLiteral("llm_task_sidebar_sections"));
    auto *column = new QVBoxLayout(sections);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    const AsyncValue<std::optional<ChatProject>> current = m_container.read(currentProjectProvider);
    const std::optional<ChatProject> *currentValue = current.valueOrNull();
    const QString currentId = currentValue && *currentValue ? (*currentValue)->id : QString();
    const QString currentThread = currentValue && *currentValue ? (*currentValue)->threadId : QString();
    const task_sidebar::SectionsPlan plan = task_sidebar::planSections(m_container.read(threadSidebarProjectionProvider));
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
        heading(QStringLiteral("pinned"), text(m_container, "llm.sidebar.pinned", "置顶任务"));
        for (const ThreadSidebarEntry &entry : plan.pinned)
            column->addWidget(entryRow(entry, QStringLiteral("pinned"), currentId, currentThread, sections));
    }
    if (plan.progress) {
        auto *holder = new QWidget(sections);
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(busyBar(holder));
        column->addWidget(holder);
    }
    if (plan.error) {
        auto *retry = new QToolButton;
        retry->setObjectName(QStringLiteral("llm_sidebar_projection_retry"));
        retry->setAutoRaise(true);
        retry->setText(text(m_container, "common.retry", "重试"));
        connect(retry, &QToolButton::clicked, this, [this] { m_container.invalidate(threadSidebarProjectionProvider); });
        QWidget *row = noticeRow(QStringLiteral("error_outline"), theme.colorScheme.error,
                                 text(m_container, "llm.sidebar.projection_load_failed", "任务列表暂时无法加载"), retry,
                                 QMargins(12, 12, 12, 12), QStringLiteral("llm_sidebar_projection_error"), sections);
        column->addWidget(row);
        announce(row);
    }
    if (plan.partialWarning) {
        QWidget *row = noticeRow(QStringLiteral("warning_amber"), theme.colorScheme.onSurfaceVariant,
                                 text(m_container, "llm.sidebar.partial_load_failed", "部分任务未加载，可在对应项目中重试"),
                                 nullptr, QMargins(12, 8, 12, 8), QStringLiteral("llm_sidebar_partial_warning"), sections);
        column->addWidget(row);
        announce(row);
    }
    heading(QStringLiteral("projects"), text(m_container, "llm.sidebar.projects", "项目"));
    if (projects.isEmpty()) {
        auto *empty = new QWidget(sections);
        empty->setObjectName(QStringLiteral("llm_project_list_empty"));
        auto *layout = new QVBoxLayout(empty);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);
        auto *icon = new QLabel(empty);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(AppIcons::pixmap(QStringLiteral("folder_open"), theme.colorScheme.onSurfaceVariant, 48,
                                         devicePixelRatioF()));
        layout->addWidget(icon);
        auto *label = wrapped(text(m_container, "project.empty"), empty);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.onSurfaceVariant.name()));
        layout->addWidget(label);
        auto *button = new QToolButton(empty);
        button->setObjectName(QStringLiteral("llm_new_project_empty"));
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIcon(AppIcons::icon(QStringLiteral("add"), theme.colorScheme.primary, 18));
        button->setText(text(m_container, "llm.new_project"));
        button->setMaximumWidth(220);
        connect(button, &QToolButton::clicked, this, [this] {
            if (m_newProject)
                m_newProject();
        });
        layout->addWidget(button, 0, Qt::AlignCenter);
        column->addWidget(empty);
    } else {
        for (const ChatProject &project : projects)
            column->addWidget(projectItem(project, currentId, sections));
    }
    if (!plan.recent.isEmpty()) {
        column->addSpacing(8);
        heading(QStringLiteral("recent"), text(m_container, "llm.sidebar.recent", "最近任务"));
        for (const ThreadSidebarEntry &entry : plan.recent)
            column->addWidget(entryRow(entry, QStringLiteral("recent"), currentId, currentThread, sections));
    }
    column->addStretch(1);
    return sections;
}

QWidget *ProjectList::projectItem(const ChatProject &project, const QString &currentId, QWidget *parent)
{
    auto *item = new QWidget(parent);
    auto *column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const AsyncValue<ThreadList> tasks = m_container.read(projectTaskListProvider(project.id));
    const ThreadList *loaded = tasks.isLoading() || tasks.hasError() ? nullptr : tasks.valueOrNull();
    ProjectRowInput input;
    input.projectId = project.id;
    input.name = projectName(project);
    input.subtitle = task_sidebar::projectSubtitle(i18nOf(m_container), project, loaded);
    input.taskCount = loaded ? int(loaded->size()) : 0;
    input.current = project.id == currentId;
    input.expanded = !m_collapsed.contains(project.id);
    const QString id = project.id;
    const bool expanded = input.expanded;
    auto *row = new ProjectSidebarProjectRow(
        m_container, input, [this, id, expanded] { toggleProject(id, expanded); },
        [this, project](const QString &value) { handleProjectAction(project, value); }, item);
    row->setExpandInto([this, id, expanded] {
        m_focusTreeOf = id;
        toggleProject(id, expanded);
    });
    row->setFocusController(&m_focus, m_scroll);
    column->addWidget(row);
    if (input.expanded)
        column->addWidget(new ProjectThreadTree(m_container, project, [this, id] { focusProject(id); }, &m_focus,
                                                m_scroll, item));
    return item;
}

QWidget *ProjectList::entryRow(const ThreadSidebarEntry &entry, const QString &section, const QString &currentProjectId,
                               const QString &currentThreadId, QWidget *parent)
{
    TaskSidebarThreadRowActions actions;
    const ThreadSidebarEntry held = entry;
    actions.select = [this, held] {
        m_container.notifier(threadBranchControllerProvider).selectThread(held.project.id, held.thread);
    };
    actions.rename = [this, held] { fireAndForget(renameSidebarTask(this, m_container, held.thread)); };
    actions.lifecycle = [this, held](llmpb::ThreadLifecycleAction action) {
        fireAndForget(mutateSidebarTask(this, m_container, held.thread, action));
    };
    actions.focusParent = [this, held] { focusProject(held.project.id); };
    const bool selected = entry.project.id == currentProjectId
                          && QString::fromStdString(entry.thread.thread_id()) == currentThreadId;
    auto *row = new TaskSidebarThreadRow(m_container, section, projectName(entry.project), entry.thread, selected,
                                         std::move(actions), 0, parent);
    row->setObjectName(QStringLiteral("llm_task_sidebar_row_") + section + QLatin1Char('_')
                       + MCPDebugKeys::slug(QString::fromStdString(entry.thread.thread_id())));
    row->setFocusController(&m_focus, m_scroll);
    return row;
}

void ProjectList::toggleProject(const QString &projectId, bool expanded)
{
    if (expanded)
        m_collapsed.insert(projectId);
    else
        m_collapsed.remove(projectId);
    m_focusAfterRebuild = QStringLiteral("llm_project_row_") + MCPDebugKeys::slug(projectId);
    scheduleRebuild();
}

void ProjectList::focusProject(const QString &projectId)
{
    if (!m_body)
        return;
    if (auto *row = m_body->findChild<ProjectSidebarProjectRow *>(QStringLiteral("llm_project_row_")
                                                                  + MCPDebugKeys::slug(projectId)))
        row->setFocus(Qt::OtherFocusReason);
}

void ProjectList::handleProjectAction(const ChatProject &project, const QString &value)
{
    if (value == QLatin1String("rename"))
        showRenameDialog(project);
    else if (value == QLatin1String("ai_rename"))
        fireAndForget(localRename(project));
    else if (value == QLatin1String("delete"))
        fireAndForget(confirmDelete(project));
}

void ProjectList::showRenameDialog(const ChatProject &project)
{
    auto *dialog = new ResponsiveDialog(this, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("llm_project_rename_dialog"));
    dialog->setTitle(text(m_container, "project.rename.title", "重命名项目"));
    auto *field = new QLineEdit(project.title, dialog);
    field->setObjectName(QStringLiteral("llm_project_rename_field"));
    field->setPlaceholderText(text(m_container, "project.rename.hint", "输入项目名称"));
    field->setMinimumWidth(ResponsiveDialog::contentWidthFor(window()));
    dialog->setContent(field);
    QPushButton *cancel = dialogButton(dialog, text(m_container, "common.cancel", "取消"), false);
    QPushButton *confirm = dialogButton(dialog, text(m_container, "common.confirm", "确定"), true,
                                        QStringLiteral("llm_project_rename_confirm"));
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    QPointer<ProjectList> self(this);
    auto submit = [self, dialog, field, project] {
        const QString name = field->text().trimmed();
        dialog->accept();
        if (self && !name.isEmpty() && name != project.title)
            fireAndForget(self->renameProject(project, name));
    };
    connect(confirm, &QPushButton::clicked, dialog, submit);
    connect(field, &QLineEdit::returnPressed, dialog, submit);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->open();
    field->setFocus();
}

QCoro::Task<> ProjectList::renameProject(ChatProject project, QString name)
{
    // The current project takes the new title only once the list has it.
    QPointer<ProjectList> self(this);
    ProviderContainer &container = m_container;
    try {
        auto update = container.notifier(projectListProvider).updateProjectTitle(project.id, name);
        co_await update;
    } catch (const std::exception &error) {
        if (self)
            container.notifier(appFeedbackProvider).error(publicErrorMessage(error));
        co_return;
    }
    if (!self)
        co_return;
    const AsyncValue<std::optional<ChatProject>> current = container.read(currentProjectProvider);
    const std::optional<ChatProject> *value = current.valueOrNull();
    if (value && *value && (*value)->id == project.id) {
        ChatProjectChanges changes;
        changes.title = name;
        container.notifier(currentProjectProvider).setProject((*value)->copyWith(changes));
    }
}

QCoro::Task<> ProjectList::localRename(ChatProject project)
{
    QPointer<ProjectList> self(this);
    ProviderContainer &container = m_container;
    container.notifier(currentProjectProvider).setProject(project);
    {
        auto loaded = std::make_shared<AsyncResult<void>>();
        auto done = [loaded](const auto *, const AsyncValue<QList<ChatMessage>> &value) {
            if (!value.isLoading())
                loaded->resolve();
        };
        Subscription wait = container.listen(messageListProvider, done, true);
        AsyncResult<void> waiting = *loaded;
        co_await waiting;
    }
    if (!self)
        co_return;
    const AsyncValue<std::optional<ChatProject>> current = container.read(currentProjectProvider);
    const std::optional<ChatProject> *value = current.valueOrNull();
    if (!value || !*value || (*value)->id != project.id)
        co_return;
    ScaffoldMessengerX::showInfo(container, text(container, "llm.feedback.ai_naming", "正在本地生成标题..."));
    try {
        auto naming = container.notifier(messageListProvider).generateTitleForProject(project);
        co_await naming;
        if (self)
            container.notifier(appFeedbackProvider).success(text(container, "llm.feedback.title_updated", "标题已更新"));
    } catch (const std::exception &error) {
        if (self)
            container.notifier(appFeedbackProvider)
                .error(text(container, "llm.feedback.ai_naming_failed", "本地命名失败: {error}",
                            {{QStringLiteral("error"), publicErrorMessage(error)}}));
    }
}

QCoro::Task<> ProjectList::confirmDelete(ChatProject project)
{
    QPointer<ProjectList> self(this);
    ProviderContainer &container = m_container;
    if (container.read(isGeneratingProvider)) {
        auto closed = co_await awaitAnswer<bool>([&](std::function<void(std::optional<bool>)> done) {
            AppDialog::info(this, text(container, "project.delete.active_title"),
                            text(container, "project.delete.active_message"), std::move(done),
                            text(container, "common.confirm", "确定"));
        });
        Q_UNUSED(closed);
        co_return;
    }
    auto confirmed = co_await awaitAnswer<bool>([&](std::function<void(std::optional<bool>)> done) {
        AppDialog::confirmNamedDanger(
            this, text(container, "project.delete.title"),
            text(container, "project.delete.confirm", {}, {{QStringLiteral("name"), project.title}}), project.title,
            text(container, "common.type_name_to_confirm", "输入“{name}”以确认", {{QStringLiteral("name"), project.title}}),
            MCPDebugKeys::llmProjectDeleteNameInput(project.id), std::move(done), text(container, "project.delete.btn"),
            text(container, "common.cancel", "取消"), MCPDebugKeys::llmProjectDeleteConfirm(project.id),
            MCPDebugKeys::llmProjectDeleteCancel(project.id));
    });
    if (!self || !confirmed.value_or(false))
        co_return;
    auto disposition = co_await awaitAnswer<llmpb::ProjectWorkspaceDisposition>(
        [&](std::function<void(std::optional<llmpb::ProjectWorkspaceDisposition>)> done) {
            ProjectDeletionDispositionDialog::show(this, container, project, std::move(done));
        });
    if (!self || !disposition)
        co_return;
    const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (;;) {
        llmpb::ProjectPurgeReport report;
        try {
            auto call = container.notifier(projectListProvider).deleteProject(project.id, requestId, *disposition);
            report = co_await call;
        } catch (const std::exception &error) {
            if (self)
                container.notifier(appFeedbackProvider).error(publicErrorMessage(error));
            co_return;
        }
        if (!self || report.status() == llmpb::PROJECT_PURGE_STATUS_COMPLETED)
            co_return;
        auto retry = co_await awaitAnswer<bool>([&](std::function<void(std::optional<bool>)> done) {
            ProjectPurgeResultDialog::show(this, container, report, [done](bool again) { done(again); });
        });
        if (!self || !retry.value_or(false))
            co_return;
    }
}
