/*
 * Shows the tasks of one graph as a tree, inside a body widget that showTaskGraphDialog wraps in a
 * modal window. The body watches the graph provider for its task id and space and turns each state
 * into one page of a stack: 0 for loading, 1 for the tree, 2 for an error. That page index is the
 * only record of the state, and loading() and errorText() read it back. The body never closes its
 * window itself; it emits closeRequested and the wrapper closes.
 */
#include "features/task_monitor/ui/widgets/task_graph_dialog.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/task_monitor.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/dialogs/dialog_await.h"
#include "core/widgets/icons/app_icons.h"
#include "features/task_monitor/presentation/providers/task_monitor_providers.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

// The header and the stack must exist before the watches are set, since both callbacks write to
// their widgets.
TaskGraphDialog::TaskGraphDialog(ProviderContainer &container, const QString &taskId, const QString &space,
                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_query{taskId, space}
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::taskGraphDialog());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(4);
    buildHeader(column);
    column->addSpacing(12);

    buildArea(column);

    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { retranslate(); });
    m_watcher.watch(taskGraphProvider(m_query), [this](const AsyncValue<TaskGraphInfo> &value) {
        // Only a first load shows the ring. A reload that still carries a graph or an error falls
        // through and keeps showing that.
        if (value.isLoading() && !value.hasValue() && !value.hasError()) {
            m_area->setCurrentIndex(0);
            return;
        }
        // Tested before the value, so an error wins over an older graph held alongside it.
        if (value.hasError()) {
            m_error->setText(publicErrorMessage(value.error()));
            m_area->setCurrentIndex(2);
            return;
        }
        // Deletes the old items, so every update rebuilds the tree, and a branch the user had
        // collapsed opens again through expandAll.
        m_tree->clear();
        QHash<QString, QTreeWidgetItem *> items;
        const TaskGraphInfo &graph = value.value();
        // All items are made before any is linked, so a child may come before its parent in the
        // list. With b (parent a) listed ahead of a (no parent), the first pass makes both and the
        // second puts b under a and a at the top.
        for (const TaskSnapshotInfo &task : graph.tasks) {
            auto *item = new QTreeWidgetItem({task.displayName.isEmpty() ? task.id : task.displayName});
            items.insert(task.id, item);
        }
        for (const TaskSnapshotInfo &task : graph.tasks) {
            // Gives null for a parent id that is not in the graph; such a task goes to the top
            // level, as does one naming itself as parent, so neither is lost.
            QTreeWidgetItem *parent = items.value(task.parentId);
            if (parent && parent != items.value(task.id))
                parent->addChild(items.value(task.id));
            else
                m_tree->addTopLevelItem(items.value(task.id));
        }
        m_tree->expandAll();
        m_area->setCurrentIndex(1);
    });
}

void TaskGraphDialog::buildHeader(QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setPixmap(AppIcons::icon(QStringLiteral("account_tree"), theme.colorScheme.primary, 22).pixmap(22, 22));
    titleRow->addWidget(m_icon);
    m_title = new QLabel(this);
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, semantic.textPrimary));
    titleRow->addWidget(m_title, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(MCPDebugKeys::taskGraphClose());
    close->setAutoRaise(true);
    close->setIcon(AppIcons::icon(QStringLiteral("close"), semantic.textSecondary, 20));
    connect(close, &QToolButton::clicked, this, &TaskGraphDialog::closeRequested);
    titleRow->addWidget(close);
    column->addLayout(titleRow);
    m_space = new QLabel(this);
    m_space->setObjectName(MCPDebugKeys::taskGraphSpace());
    m_space->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
    column->addWidget(m_space);
}

// The order of the addWidget calls fixes the page numbers used by the watch, loading() and
// errorText(). The pages have no parent at first and pass to the stack.
void TaskGraphDialog::buildArea(QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    m_area = new QStackedWidget(this);
    auto *loadingPage = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    m_ring = new ProgressRing(theme.colorScheme.primary, 32, 3, loadingPage);
    loadingLayout->addWidget(m_ring, 0, Qt::AlignCenter);
    m_area->addWidget(loadingPage);
    m_tree = new QTreeWidget;
    m_tree->setObjectName(MCPDebugKeys::taskGraphTree());
    m_tree->setHeaderHidden(true);
    m_area->addWidget(m_tree);
    m_error = new QLabel;
    m_error->setObjectName(MCPDebugKeys::taskGraphError());
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    // Keeps characters in an error message from being read as markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.error));
    m_area->addWidget(m_error);
    column->addWidget(m_area, 1);
}

TaskGraphDialog::~TaskGraphDialog() = default;

// Sets the texts that depend on the language, so that buildHeader can leave them blank.
void TaskGraphDialog::retranslate()
{
    m_title->setText(i18n::tr(&m_container, QStringLiteral("task_monitor.graph.title")));
    // The dialog around the body is named by the heading it shows.
    window()->setWindowTitle(m_title->text());
    // Only the label says "public"; the query keeps its empty space.
    const QString space = m_query.space.isEmpty() ? QStringLiteral("public") : m_query.space;
    m_space->setText(
        i18n::tr(&m_container, QStringLiteral("task_monitor.graph.space"), {}, {{QStringLiteral("space"), space}}));
    // The close button is not kept in a member, so it is found by the object name buildHeader gave
    // it.
    if (auto *close = findChild<QToolButton *>(MCPDebugKeys::taskGraphClose()))
        close->setToolTip(i18n::tr(&m_container, QStringLiteral("common.close")));
}

// The label keeps its last message after the stack moves on, so the text counts only while the
// error page is showing.
QString TaskGraphDialog::errorText() const
{
    return m_area->currentIndex() == 2 ? m_error->text() : QString();
}

bool TaskGraphDialog::loading() const
{
    return m_area->currentIndex() == 0;
}

// Returns while the dialog is still open. The dialog deletes itself on closing, so a caller must
// not hold the bare pointer beyond that.
QDialog *showTaskGraphDialog(ProviderContainer &container, QWidget *parent, const QString &rootTaskId,
                             const QString &space)
{
    QWidget *window = parent ? parent->window() : nullptr;
    auto *dialog = new QDialog(window);
    dialog->setObjectName(MCPDebugKeys::taskGraphDialogWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *body = new TaskGraphDialog(container, rootTaskId, space, dialog);
    QObject::connect(body, &TaskGraphDialog::closeRequested, dialog, &QDialog::close);
    layout->addWidget(body);
    const int width = window ? int(AppLayoutConstraints::dialogWidthForWindow(window->width())) : 560;
    // Truncated to whole pixels: a window 801 high gives 576.72 and so 576. Without a parent the
    // size is 560 by 480.
    const int height = window ? int(window->height() * 0.72) : 480;
    dialog->resize(width, height);
    // Set up before open(), while the focus has not yet moved into the dialog.
    returnFocusAfterClose(dialog);
    dialog->open();
    return dialog;
}
