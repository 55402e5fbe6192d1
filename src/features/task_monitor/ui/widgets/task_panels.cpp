/*
 * Fills the two lists of the task monitor: running and waiting tasks, and finished ones. Provider
 * changes lead to rebuild(), which sorts the tasks, fetches their widgets, empties the list layout
 * and fills it again in the new order. Tiles and group cards are kept by key between rebuilds, so
 * their state survives. That depends on the order of steps: widgets to be shown again must be
 * named to clearLayout(), and TaskTileCache::sweep() must run after the last tile() request. The
 * completed panel can also purge the history, after a confirmation and through an asynchronous
 * call.
 */
#include "features/task_monitor/ui/widgets/task_panels.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/task_monitor.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/task_monitor/presentation/providers/task_monitor_providers.h"
#include "features/task_monitor/ui/widgets/task_group_cards.h"
#include "features/task_monitor/ui/widgets/unified_task_tile.h"

#include <QtCore/QEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

namespace {

// In the active panel, a listed task that is neither processing nor in one of these states gets no
// row.
bool isWaiting(MonitorTaskStatus status)
{
    return status == MonitorTaskStatus::pending || status == MonitorTaskStatus::queued
           || status == MonitorTaskStatus::retrying;
}

// Categories whose tasks appear as single tiles under a section header. Transfers, knowledge base
// work and sub-agents are left out because group cards show them.
bool isOtherCategory(TaskCategory category)
{
    return category == TaskCategory::unspecified || category == TaskCategory::fileProcessing
           || category == TaskCategory::meetingTranscription || category == TaskCategory::other;
}

QScrollArea *scrolling(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // setWidget() switches the content's background filling on, so this must come after it;
    // otherwise the content would paint over the panel's background.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// A centred big icon over one or two muted lines.
QWidget *emptyColumn(QLabel *&icon, QLabel *&title, QLabel **hint)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->addStretch();
    icon = new QLabel(view);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addSpacing(16);
    title = new QLabel(view);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    // A null hint gives the version with one line, as the completed panel uses it.
    if (hint) {
        column->addSpacing(8);
        *hint = new QLabel(view);
        (*hint)->setAlignment(Qt::AlignCenter);
        (*hint)->setWordWrap(true);
        column->addWidget(*hint);
    }
    column->addStretch();
    return view;
}

// takeAt() hands over the item, so it is deleted here even when its widget is kept. Kept widgets
// only leave the layout and retain their parent. The others go through deleteLater(), as a rebuild
// may run inside a signal from one of them.
void clearLayout(QVBoxLayout *layout, const QList<QWidget *> &keep)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget(); widget && !keep.contains(widget))
            widget->deleteLater();
        delete item;
    }
}

} // namespace

// Marks the id as used and returns its tile, creating one if there is none or if the old one was
// destroyed, for example along with its card; the QPointer is null then. A change of parent hides
// the tile, so callers show it after placing it.
UnifiedTaskTile *TaskTileCache::tile(const QString &taskId, QWidget *parent)
{
    m_used.insert(taskId);
    QPointer<UnifiedTaskTile> &slot = m_tiles[taskId];
    if (!slot)
        slot = new UnifiedTaskTile(m_container, taskId, parent);
    else if (slot->parentWidget() != parent)
        slot->setParent(parent);
    return slot;
}

// Drops entries whose id was not marked by tile() or whose widget is already gone. The tile is
// hidden at once because deleteLater() acts only when control returns to the event loop. erase()
// returns the next entry, so the iterator advances only in the other branch.
void TaskTileCache::sweep()
{
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (!it.value() || !m_used.contains(it.key())) {
            if (it.value()) {
                it.value()->hide();
                it.value()->deleteLater();
            }
            it = m_tiles.erase(it);
        } else {
            ++it;
        }
    }
}

ActiveTasksPanel::ActiveTasksPanel(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_tiles(container)
{
    setObjectName(MCPDebugKeys::taskMonitorActivePanel());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_views = new QStackedWidget(this);
    outer->addWidget(m_views);
    QWidget *empty = emptyColumn(m_emptyIcon, m_emptyTitle, &m_emptyHint);
    empty->setObjectName(MCPDebugKeys::taskMonitorActiveEmpty());
    // Must be added first: showsEmptyView() and rebuild() take index 0 as the empty view and index
    // 1 as the list.
    m_views->addWidget(empty);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 8, 0, 8);
    m_listLayout->setSpacing(0);
    m_views->addWidget(scrolling(m_list));

    // The new value is ignored because rebuild() reads the providers afresh, whichever of them
    // changed.
    auto rebuildLater = [this](const auto &) { rebuild(); };
    m_watcher.watch(activeTaskListProvider, rebuildLater);
    m_watcher.watch(selectedCategoryProvider, rebuildLater);
    m_watcher.watch(lanTransferGroupsProvider, rebuildLater);
    m_watcher.watch(kbIngestGroupsProvider, rebuildLater);
    m_watcher.watch(effectiveI18nProvider, rebuildLater);
    // Calls that arrive while the watches are being registered return early, so the first build
    // happens once, when the setup is complete.
    m_ready = true;
    rebuild();
}

ActiveTasksPanel::~ActiveTasksPanel() = default;

bool ActiveTasksPanel::showsEmptyView() const
{
    return m_views->currentIndex() == 0;
}

QList<TaskGroupCard *> ActiveTasksPanel::cards() const
{
    QList<TaskGroupCard *> cards;
    for (QWidget *widget : m_order) {
        if (auto *card = qobject_cast<TaskGroupCard *>(widget))
            cards.append(card);
    }
    return cards;
}

// Flattens the list in display order: a card contributes its current rows, a single tile itself,
// and section headers nothing. A collapsed card adds no rows.
QList<UnifiedTaskTile *> ActiveTasksPanel::rows() const
{
    QList<UnifiedTaskTile *> rows;
    for (QWidget *widget : m_order) {
        if (auto *card = qobject_cast<TaskGroupCard *>(widget))
            rows.append(card->rows());
        else if (auto *tile = qobject_cast<UnifiedTaskTile *>(widget))
            rows.append(tile);
    }
    return rows;
}

void ActiveTasksPanel::rebuild()
{
    if (!m_ready)
        return;
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    // The empty view is refreshed even while the list is showing, so its text and colors are
    // current when the panel switches to it.
    m_emptyIcon->setPixmap(
        AppIcons::icon(QStringLiteral("check_circle_outline"), semantic.textTertiary, 64).pixmap(64, 64));
    m_emptyTitle->setText(i18n::tr(&m_container, QStringLiteral("task_monitor.no_active_tasks")));
    m_emptyTitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, semantic.textSecondary));
    m_emptyHint->setText(i18n::tr(&m_container, QStringLiteral("task_monitor.active_hint")));
    m_emptyHint->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textTertiary));

    const TaskCategory category = m_container.read(selectedCategoryProvider);
    const QList<TaskSnapshotInfo> listed = m_container.read(activeTaskListProvider);
    const LanTransferGroups lanGroups = m_container.read(lanTransferGroupsProvider);
    const KBImportGroups kbGroups = m_container.read(kbIngestGroupsProvider);

    QList<LanTransferGroup> lan;
    if (category == TaskCategory::unspecified || category == TaskCategory::lanDownload
        || category == TaskCategory::lanUpload) {
        // Groups without active tasks are skipped, then those of the wrong direction: with
        // lanDownload selected an upload group is dropped, while unspecified keeps both.
        for (const LanTransferGroup &group : *lanGroups) {
            if (group.activeCount < 1)
                continue;
            if ((category == TaskCategory::lanDownload && !group.isDownload)
                || (category == TaskCategory::lanUpload && group.isDownload))
                continue;
            lan.append(group);
        }
    }
    QList<KBImportGroup> kb;
    if (category == TaskCategory::unspecified || category == TaskCategory::knowledgeBase
        || category == TaskCategory::fileSplitting || category == TaskCategory::embedding
        || category == TaskCategory::ocr) {
        for (const KBImportGroup &group : *kbGroups) {
            // The same test that the card uses to pick its rows, so a group that gets a card has
            // at least one row to show when expanded.
            const bool matches = std::any_of(group.tasks.begin(), group.tasks.end(), [category](const auto &task) {
                return task.isActive() && (category == TaskCategory::unspecified || task.category == category);
            });
            if (matches)
                kb.append(group);
        }
    }
    QList<TaskSnapshotInfo> subAgents, subRunning, subWaiting, running, waiting;
    const bool showSubAgents = category == TaskCategory::unspecified || category == TaskCategory::llmChat
                               || category == TaskCategory::llmSubAgent;
    // A sub-agent task goes into subAgents whatever its status, because the badge counts them all,
    // and also into the list for its state. With another category selected it falls through both
    // branches and is not shown.
    for (const TaskSnapshotInfo &task : listed) {
        if (task.category == TaskCategory::llmSubAgent && showSubAgents) {
            subAgents.append(task);
            if (task.status == MonitorTaskStatus::processing)
                subRunning.append(task);
            else if (isWaiting(task.status))
                subWaiting.append(task);
        } else if (isOtherCategory(task.category)) {
            if (task.status == MonitorTaskStatus::processing)
                running.append(task);
            else if (isWaiting(task.status))
                waiting.append(task);
        }
    }

    m_tiles.begin();
    QList<QWidget *> order;
    QSet<QString> usedCards;
    // Returns the card stored under key and calls make only if there is none, which keeps a card
    // open or collapsed across rebuilds. The prefixes "kb:" and "lan:" keep the card types apart;
    // the static_casts below rely on a key always meaning the same type.
    auto cardFor = [this, &usedCards](const QString &key, auto make) {
        usedCards.insert(key);
        QPointer<TaskGroupCard> &slot = m_cards[key];
        if (!slot)
            slot = make();
        return slot.data();
    };
    for (const KBImportGroup &group : kb) {
        auto *card = static_cast<KBImportGroupCard *>(cardFor(QStringLiteral("kb:") + group.rootTaskId, [this] {
            return new KBImportGroupCard(
                m_container, [this](const QString &id) { return m_tiles.tile(id, m_list); }, m_list);
        }));
        card->setGroup(group, category);
        order.append(card);
    }
    for (const LanTransferGroup &group : lan) {
        auto *card = static_cast<PeerGroupSection *>(cardFor(QStringLiteral("lan:") + group.groupKey, [this] {
            return new PeerGroupSection(
                m_container, [this](const QString &id) { return m_tiles.tile(id, m_list); }, m_list);
        }));
        card->setGroup(group, category);
        order.append(card);
    }
    if (!subAgents.isEmpty()) {
        auto *card = static_cast<SubAgentGroupCard *>(cardFor(QStringLiteral("sub-agents"), [this] {
            return new SubAgentGroupCard(
                m_container, [this](const QString &id) { return m_tiles.tile(id, m_list); }, m_list);
        }));
        card->setTasks(subAgents, subRunning, subWaiting);
        order.append(card);
    }
    QList<QWidget *> keep = order;
    // The list of widgets to keep holds the cards and the existing tiles of the running and
    // waiting tasks. A tile missing from it would be scheduled for deletion, and tile() would
    // still return it below, since its QPointer stays set until the deletion happens. Old section
    // headers are not listed and go away.
    clearLayout(m_listLayout, [&] {
        QList<QWidget *> all = keep;
        for (const QString &id : [&] {
                 QStringList ids;
                 for (const auto &task : running + waiting)
                     ids.append(task.id);
                 return ids;
             }())
            if (UnifiedTaskTile *tile = m_tiles.find(id))
                all.append(tile);
        return all;
    }());
    for (QWidget *widget : order) {
        m_listLayout->addWidget(widget);
        m_listLayout->addSpacing(4);
    }
    // Headers are made anew each time because their count is fixed, while tiles are reused. There
    // is no row limit here, unlike in the cards.
    const auto addSection = [&](const QString &key, const QColor &color, const QList<TaskSnapshotInfo> &tasks) {
        auto *header = new TaskSectionHeader(i18n::tr(&m_container, key), int(tasks.size()), color, m_list);
        m_listLayout->addWidget(header);
        order.append(header);
        for (const TaskSnapshotInfo &task : tasks) {
            UnifiedTaskTile *tile = m_tiles.tile(task.id, m_list);
            m_listLayout->addWidget(tile);
            tile->show();
            order.append(tile);
        }
    };
    if (!running.isEmpty()) {
        addSection(QStringLiteral("task_monitor.status.processing"), theme.colorScheme.primary, running);
        m_listLayout->addSpacing(8);
    }
    if (!waiting.isEmpty())
        addSection(QStringLiteral("task_monitor.section.waiting"), ThemeContextX::statusVisual(this).warning, waiting);
    m_listLayout->addStretch();

    // Cards whose group is no longer listed are removed. clearLayout() may have scheduled them
    // already, and a second deleteLater() does no harm. If the group returns, it gets a new,
    // expanded card.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!usedCards.contains(it.key())) {
            if (it.value())
                it.value()->deleteLater();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    // Comes after the cards and sections have requested their tiles; run earlier, it would delete
    // tiles that are still needed.
    m_tiles.sweep();
    // Replaced once the new list is complete, so cards() and rows() do not walk over headers and
    // tiles dropped in this pass.
    m_order = order;
    const bool empty = kb.isEmpty() && lan.isEmpty() && subAgents.isEmpty() && running.isEmpty() && waiting.isEmpty();
    m_views->setCurrentIndex(empty ? 0 : 1);
}

CompletedTasksPanel::CompletedTasksPanel(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_tiles(container)
{
    setObjectName(MCPDebugKeys::taskMonitorCompletedPanel());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_views = new QStackedWidget(this);
    outer->addWidget(m_views);
    QWidget *empty = emptyColumn(m_emptyIcon, m_emptyText, nullptr);
    empty->setObjectName(MCPDebugKeys::taskMonitorHistoryEmpty());
    m_views->addWidget(empty);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(content);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 8, 4);
    headerRow->setSpacing(4);
    m_header = new QLabel(header);
    m_header->setObjectName(MCPDebugKeys::taskMonitorHistoryHeader());
    headerRow->addWidget(m_header, 1);
    auto compact = [header](const QString &key) {
        auto *button = new QToolButton(header);
        button->setObjectName(key);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(16, 16));
        QFont small = button->font();
        small.setPointSizeF(9);
        button->setFont(small);
        return button;
    };
    m_clearDisplay = compact(MCPDebugKeys::taskMonitorClearDisplay());
    headerRow->addWidget(m_clearDisplay);
    m_clearHistory = compact(MCPDebugKeys::taskMonitorClearHistory());
    headerRow->addWidget(m_clearHistory);
    column->addWidget(header);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 8);
    m_listLayout->setSpacing(0);
    column->addWidget(scrolling(m_list), 1);
    m_views->addWidget(content);

    // Clears the finished tasks from the task map without asking. The history button below goes
    // through confirmPurge(), which purges first and then makes this same call.
    connect(m_clearDisplay, &QToolButton::clicked, this,
            [this] { m_container.notifier(unifiedTaskMapProvider).clearTerminal(); });
    connect(m_clearHistory, &QToolButton::clicked, this, &CompletedTasksPanel::confirmPurge);
    // The list is stored so that a language change can rebuild without a new one.
    m_watcher.watch(completedTaskListProvider, [this](const QList<TaskSnapshotInfo> &tasks) {
        m_tasks = tasks;
        rebuild();
    });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { rebuild(); });
}

CompletedTasksPanel::~CompletedTasksPanel() = default;

bool CompletedTasksPanel::showsEmptyView() const
{
    return m_views->currentIndex() == 0;
}

QString CompletedTasksPanel::headerText() const
{
    return m_header->text();
}

QList<UnifiedTaskTile *> CompletedTasksPanel::rows() const
{
    return m_rows;
}

void CompletedTasksPanel::rebuild()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_emptyIcon->setPixmap(AppIcons::icon(QStringLiteral("history"), semantic.textTertiary, 64).pixmap(64, 64));
    m_emptyText->setText(i18n::tr(&m_container, QStringLiteral("task_monitor.no_history")));
    m_emptyText->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, semantic.textSecondary));
    // The count is the full number of finished tasks, even when fewer rows are drawn; the suffix
    // then names the row limit.
    QString header = i18n::tr(&m_container, QStringLiteral("task_monitor.history_count"), {},
                              {{QStringLiteral("count"), int(m_tasks.size())}});
    if (m_tasks.size() > kMaxRows)
        header += i18n::tr(&m_container, QStringLiteral("task_monitor.history_truncated"), {},
                           {{QStringLiteral("max"), kMaxRows}});
    m_header->setText(header);
    m_header->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
    m_clearDisplay->setText(i18n::tr(&m_container, QStringLiteral("task_monitor.clear_display")));
    m_clearDisplay->setIcon(AppIcons::icon(QStringLiteral("visibility_off"), semantic.textSecondary, 16));
    m_clearDisplay->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(semantic.textSecondary)));
    m_clearHistory->setText(i18n::tr(&m_container, QStringLiteral("task_monitor.clear_history")));
    m_clearHistory->setIcon(AppIcons::icon(QStringLiteral("delete_forever"), theme.colorScheme.error, 16));
    m_clearHistory->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(theme.colorScheme.error)));

    m_tiles.begin();
    QList<QWidget *> rows;
    m_rows.clear();
    // Tiles are fetched before the layout is cleared, so the list of rows can serve as the keep
    // list and reused tiles escape deletion.
    for (const TaskSnapshotInfo &task : m_tasks.mid(0, kMaxRows)) {
        UnifiedTaskTile *tile = m_tiles.tile(task.id, m_list);
        rows.append(tile);
        m_rows.append(tile);
    }
    clearLayout(m_listLayout, rows);
    for (QWidget *row : rows) {
        m_listLayout->addWidget(row);
        row->show();
    }
    m_listLayout->addStretch();
    m_tiles.sweep();
    m_views->setCurrentIndex(m_tasks.isEmpty() ? 0 : 1);
}

void CompletedTasksPanel::confirmPurge()
{
    // The dialog's answer and the purge both arrive later, when the panel may be gone, so it is
    // tracked by a QPointer. The container is a plain pointer and must outlive the call.
    QPointer<CompletedTasksPanel> self(this);
    ProviderContainer *container = &m_container;
    ResponsiveDialog *dialog = AppDialog::confirmDanger(
        this, i18n::tr(container, QStringLiteral("task_monitor.clear_history")),
        i18n::tr(container, QStringLiteral("task_monitor.clear_history_confirm")),
        [self, container](std::optional<bool> confirmed) {
            // A dialog closed without an answer counts as a refusal.
            if (!confirmed.value_or(false))
                return;
            // The coroutine takes its values as parameters, not captures. Parameters are copied
            // into the coroutine's frame, while captures would vanish with this temporary lambda
            // at the first suspension.
            fireAndForget([](QPointer<CompletedTasksPanel> self, ProviderContainer *container) -> QCoro::Task<> {
                auto call = awaitOutcome(purgeTerminalTasks(*container), publicFailure);
                const Outcome<int> purged = co_await call;
                // Runs before the check on self, so the task map is cleared after a successful
                // purge even if the panel was closed meanwhile. After a failure the map is left as
                // it is.
                if (purged)
                    container->notifier(unifiedTaskMapProvider).clearTerminal();
                if (!self)
                    co_return;
                // The result is reported only while the panel exists: the number of purged tasks,
                // or the failure text.
                AppFeedbackNotifier &feedback = container->notifier(appFeedbackProvider);
                if (purged)
                    feedback.success(i18n::tr(container, QStringLiteral("task_monitor.cleared_history"), {},
                                              {{QStringLiteral("count"), *purged}}));
                else
                    feedback.error(i18n::tr(container, QStringLiteral("task_monitor.clear_failed"), {},
                                            {{QStringLiteral("error"), purged.failure()}}));
            }(self, container));
        },
        i18n::tr(container, QStringLiteral("task_monitor.confirm_clear")),
        i18n::tr(container, QStringLiteral("task_monitor.cancel")), MCPDebugKeys::taskMonitorConfirmClear());
    dialog->setObjectName(MCPDebugKeys::taskMonitorPurgeDialog());
}
