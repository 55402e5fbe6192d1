/*
 * Lays out the task monitor and ties its controls to shared provider state. The tab index picks
 * both the visible panel and the scope counted by the category chips. The knowledge base and
 * category selections live in providers, so the page writes them there and redraws its header from
 * a watch instead of updating labels where the change is made. Refresh and clear-filter both
 * restart the shared task map, which affects every reader of that provider and not just this page.
 */
#include "features/task_monitor/ui/pages/task_monitor_page.h"

#include "core/debug/keys/task_monitor.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/text_cut.h"
#include "core/widgets/icons/app_icons.h"
#include "features/task_monitor/presentation/providers/task_monitor_providers.h"
#include "features/task_monitor/ui/widgets/category_filter_bar.h"
#include "features/task_monitor/ui/widgets/task_panels.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

namespace {

// Counted in QString units (UTF-16), without the three dots that follow a cut id.
constexpr int kShortIdLength = 12;

} // namespace

// An initial tab out of range is pulled to the nearest one: -1 opens the active tab, 5 the
// completed tab. Title, tab texts and icons stay blank here, since refreshHeader fills them.
TaskMonitorPage::TaskMonitorPage(ProviderContainer &container, std::optional<QString> knowledgeBaseId, int initialTab,
                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_selectedTab(std::clamp(initialTab, 0, 1))
{
    setObjectName(MCPDebugKeys::taskMonitorPage());
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 0);
    column->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setObjectName(MCPDebugKeys::taskMonitorTitle());
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, semantic.textPrimary));
    titles->addWidget(m_title);
    m_filterLine = new QLabel(this);
    m_filterLine->setObjectName(MCPDebugKeys::taskMonitorFilterLine());
    // The line contains an id supplied from outside the page; plain text keeps QLabel from reading
    // it as markup.
    m_filterLine->setTextFormat(Qt::PlainText);
    m_filterLine->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
    titles->addWidget(m_filterLine);
    titleRow->addLayout(titles, 1);
    m_clearFilter = new QToolButton(this);
    m_clearFilter->setObjectName(MCPDebugKeys::taskMonitorClearFilter());
    m_clearFilter->setAutoRaise(true);
    m_clearFilter->setIconSize(QSize(20, 20));
    titleRow->addWidget(m_clearFilter, 0, Qt::AlignTop);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(MCPDebugKeys::taskMonitorRefresh());
    m_refresh->setAutoRaise(true);
    m_refresh->setIconSize(QSize(20, 20));
    titleRow->addWidget(m_refresh, 0, Qt::AlignTop);
    column->addLayout(titleRow);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(MCPDebugKeys::taskMonitorTabs());
    m_tabs->setDrawBase(true);
    m_tabs->setExpanding(false);
    m_tabs->addTab(QString());
    m_tabs->addTab(QString());
    // Set before currentChanged is connected, so handleTabChanged does not run for the first tab.
    // The filter bar scope and the panel index below must therefore be derived from m_selectedTab
    // as well.
    m_tabs->setCurrentIndex(m_selectedTab);
    column->addWidget(m_tabs);

    m_filterBar =
        new CategoryFilterBar(container, m_selectedTab == 0 ? TaskCountScope::active : TaskCountScope::terminal, this);
    column->addWidget(m_filterBar);
    column->addSpacing(4);
    m_panels = new QStackedWidget(this);
    // Created without a parent; the stacked widget takes ownership in addWidget. The order
    // matters: panel 0 belongs to tab 0 and panel 1 to tab 1.
    m_active = new ActiveTasksPanel(container);
    m_completed = new CompletedTasksPanel(container);
    m_panels->addWidget(m_active);
    m_panels->addWidget(m_completed);
    m_panels->setCurrentIndex(m_selectedTab);
    column->addWidget(m_panels, 1);

    connect(m_tabs, &QTabBar::currentChanged, this, &TaskMonitorPage::handleTabChanged);
    connect(m_clearFilter, &QToolButton::clicked, this, &TaskMonitorPage::clearFilter);
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_container.notifier(unifiedTaskMapProvider).refresh(); });

    // These two watches are the only callers of refreshHeader, so a change of filter or language
    // reaches the header through them.
    m_watcher.watch(selectedKnowledgeBaseIdProvider, [this](const std::optional<QString> &) { refreshHeader(); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { refreshHeader(); });

    // Opened without an id, the page leaves the selection in the providers as it stands. With an
    // id it also selects the knowledge base category, so the chips match the line under the title.
    if (knowledgeBaseId) {
        // After the first frame: the providers change outside the build of the page.
        QPointer<TaskMonitorPage> self(this);
        QTimer::singleShot(0, this, [self, id = *knowledgeBaseId] {
            if (!self)
                return;
            self->m_container.notifier(selectedKnowledgeBaseIdProvider).set(id);
            self->m_container.notifier(selectedCategoryProvider).set(TaskCategory::knowledgeBase);
        });
    }
}

TaskMonitorPage::~TaskMonitorPage() = default;

// An id of 12 units comes back unchanged, while "0123456789abc" with 13 becomes "0123456789ab...".
QString TaskMonitorPage::shortKnowledgeBaseId(const QString &id)
{
    return id.size() <= kShortIdLength ? id : leftAtCharacterBoundary(id, kShortIdLength) + QStringLiteral("...");
}

// Goes through the tab bar, whose currentChanged signal makes handleTabChanged move the panel and
// the scope. Choosing the current tab emits nothing.
void TaskMonitorPage::selectTab(int index)
{
    m_tabs->setCurrentIndex(std::clamp(index, 0, 1));
}

void TaskMonitorPage::handleTabChanged(int index)
{
    // QTabBar reports -1 when it has no current tab; that must not reach the panels or be stored.
    if (index == m_selectedTab || index < 0)
        return;
    m_selectedTab = index;
    m_panels->setCurrentIndex(index);
    m_filterBar->setScope(index == 0 ? TaskCountScope::active : TaskCountScope::terminal);
}

// Resets both selections, then empties the task map and reconnects at once, so clearing the filter
// also reloads the tasks.
void TaskMonitorPage::clearFilter()
{
    m_container.notifier(selectedKnowledgeBaseIdProvider).set(std::nullopt);
    m_container.notifier(selectedCategoryProvider).set(TaskCategory::unspecified);
    m_container.notifier(unifiedTaskMapProvider).refresh();
}

// Rewrites all header texts and icons on each call, so it can serve a filter change and a language
// change alike.
void TaskMonitorPage::refreshHeader()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_title->setText(i18n::tr(&m_container, QStringLiteral("nav.task_monitor")));
    const std::optional<QString> id = m_container.read(selectedKnowledgeBaseIdProvider);
    // An empty id counts as no filter, just like a missing one: the line and the clear button are
    // both hidden.
    const bool filtered = id && !id->isEmpty();
    m_filterLine->setVisible(filtered);
    m_clearFilter->setVisible(filtered);
    m_filterLine->setText(filtered ? i18n::tr(&m_container, QStringLiteral("task.knowledge_base_filter"), {},
                                              {{QStringLiteral("name"), shortKnowledgeBaseId(*id)}})
                                   : QString());
    m_clearFilter->setToolTip(
        i18n::tr(&m_container, QStringLiteral("task.clear_filter"), QStringLiteral("Clear filter")));
    m_clearFilter->setIcon(AppIcons::icon(QStringLiteral("filter_alt_off"), semantic.textSecondary, 20));
    m_refresh->setToolTip(i18n::tr(&m_container, QStringLiteral("task.refresh"), QStringLiteral("Refresh")));
    m_refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), semantic.textSecondary, 20));
    m_tabs->setTabText(0, i18n::tr(&m_container, QStringLiteral("task.active"), QStringLiteral("Active")));
    m_tabs->setTabIcon(0, AppIcons::icon(QStringLiteral("play_arrow"), theme.colorScheme.primary, 18));
    m_tabs->setTabText(1, i18n::tr(&m_container, QStringLiteral("task.completed"), QStringLiteral("Completed")));
    m_tabs->setTabIcon(1, AppIcons::icon(QStringLiteral("check"), theme.colorScheme.primary, 18));
}
