/*
 * Lets the user choose skills for a project, with search, grouping by category, a token budget and
 * a banner for the community skill sync. Two provider watches drive the content: one delivers the
 * available skills, the other the sync status. Skill states, searches and clicks end in one
 * refresh function, which derives the title buttons, the confirm count, the budget and the visible
 * page from the stored state, selection and query. Rows are rebuilt only when the skill data or
 * the query changes. Confirming copies the project id and the selection, closes the dialog and
 * saves in a coroutine that reports a failure as a message.
 */
#include "features/llm/ui/widgets/chat/project_config/skill_picker.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/focus/decorative_icons.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_skill_tool_providers.h"
#include "features/llm/presentation/screens/project_config_rules.h"
#include "features/llm/ui/widgets/chat/project_config/project_config_parts.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>

namespace {

// The switch has no default label, so a compiler can warn when a new category is not handled. Such
// a value would get the same icon as "other".
QString categoryIcon(SkillCategory category)
{
    switch (category) {
    case SkillCategory::role:
        return QStringLiteral("person");
    case SkillCategory::domain:
        return QStringLiteral("school");
    case SkillCategory::workflow:
        return QStringLiteral("route");
    case SkillCategory::coding:
        return QStringLiteral("code");
    case SkillCategory::other:
        break;
    }
    return QStringLiteral("help_outline");
}

// Used for the group headers. The icons inside rows are coloured by selection instead, so a
// category colour never suggests that a skill is chosen.
QColor categoryColor(SkillCategory category, const QWidget *widget)
{
    const ThemeData &theme = ThemeContextX::of(widget);
    switch (category) {
    case SkillCategory::role:
        return theme.colorScheme.primary;
    case SkillCategory::domain:
        return theme.colorScheme.tertiary;
    case SkillCategory::workflow:
        return theme.colorScheme.secondary;
    case SkillCategory::coding:
        return ThemeContextX::statusVisual(widget).success;
    case SkillCategory::other:
        break;
    }
    return theme.colorScheme.onSurfaceVariant;
}

// The id and the list are copied into the coroutine, since the dialog they came from is already
// closing. Only the container is referenced, and it has to stay alive until the save ends.
QCoro::Task<> storeSkills(ProviderContainer &container, QString projectId, QStringList ids)
{
    // The failure comes back as an Outcome value, which leaves this function free to show it; the
    // confirm handler does not wait for the result.
    auto store = awaitOutcome(updateProjectSelectedSkills(container, projectId, ids), publicFailure);
    const Outcome<void> stored = co_await store;
    if (!stored)
        ScaffoldMessengerX::showError(container, stored.failure());
}

// The dialog's content and state: project id, selection, query, seeded flag.
class SkillPickerContent final : public QWidget
{
public:
    // The title and the confirm button must exist before this runs, as both are updated from here.
    // The widgets are built first and the watches start last.
    SkillPickerContent(ProviderContainer &container, QString projectId, project_config::PickerTitle *title,
                       QPushButton *confirm, QWidget *parent)
        : QWidget(parent)
        , m_container(container)
        , m_watch(container, this)
        , m_projectId(std::move(projectId))
        , m_title(title)
        , m_confirm(confirm)
    {
        setObjectName(MCPDebugKeys::llmSkillPickerContent());
        const ThemeData &theme = ThemeContextX::of(parent);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The calls fix the order from top to bottom: banner, budget, search, then the body, whose
        // stretch factor gives it all the remaining height.
        buildSyncBanner(theme, column);
        buildBudget(column);
        buildSearch(theme, column);
        buildBody(theme);
        column->addWidget(m_body, 1);
        connectTitle();
        // Must stay last, because the callbacks use the banner, the budget, the search field, the
        // body and the title buttons without checking them for null.
        watchSkills();
    }

    QStringList selection() const { return m_selection; }
    // Returns a reference into this widget, so a caller that closes the dialog has to copy the id
    // first.
    const QString &projectId() const { return m_projectId; }

private:
    // Creates the parts for both the running and the failed case. showSync later decides which of
    // them are visible and sets the text and colours.
    void buildSyncBanner(const ThemeData &theme, QVBoxLayout *column)
    {
        ProviderContainer &container = m_container;
        m_banner = new QWidget(this);
        m_banner->setObjectName(MCPDebugKeys::llmSkillPickerSyncBanner());
        auto *bannerRow = new QHBoxLayout(m_banner);
        bannerRow->setContentsMargins(10, 8, 10, 8);
        bannerRow->setSpacing(8);
        m_bannerRing = new ProgressRing(theme.colorScheme.primary, 14, 2, m_banner);
        bannerRow->addWidget(m_bannerRing);
        m_bannerIcon = project_config::iconLabel(QStringLiteral("cloud_off"), theme.colorScheme.error, 16, m_banner);
        bannerRow->addWidget(m_bannerIcon);
        m_bannerText = new ElidingLabel(m_banner);
        m_bannerText->setMaximumLines(2);
        m_bannerText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        bannerRow->addWidget(m_bannerText, 1);
        m_bannerRetry = new QPushButton(project_config::text(container, "common.retry", "重试"), m_banner);
        m_bannerRetry->setObjectName(MCPDebugKeys::llmSkillPickerSyncRetry());
        m_bannerRetry->setProperty("variant", QStringLiteral("text"));
        // Starts the sync without waiting for it. Progress and failure come back through the watch
        // on the same provider, which updates this banner.
        connect(m_bannerRetry, &QPushButton::clicked, this,
                [this] { fireAndForget(m_container.notifier(skillRepoSyncProvider).sync()); });
        bannerRow->addWidget(m_bannerRetry);
        column->addWidget(m_banner);
    }

    // Leaves the icon, text and bar empty; refreshChrome fills them whenever the selection or the
    // skills change.
    void buildBudget(QVBoxLayout *column)
    {
        m_budget = new QWidget(this);
        m_budget->setObjectName(MCPDebugKeys::llmSkillPickerBudget());
        auto *budgetColumn = new QVBoxLayout(m_budget);
        budgetColumn->setContentsMargins(0, 8, 0, 8);
        budgetColumn->setSpacing(6);
        auto *budgetLine = new QHBoxLayout;
        budgetLine->setSpacing(6);
        m_budgetIcon = new QLabel(m_budget);
        m_budgetIcon->setFixedSize(16, 16);
        budgetLine->addWidget(m_budgetIcon, 0, Qt::AlignTop);
        m_budgetText = new ElidingLabel(m_budget);
        m_budgetText->setMaximumLines(2);
        m_budgetText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        budgetLine->addWidget(m_budgetText, 1);
        budgetColumn->addLayout(budgetLine);
        m_budgetBar = new QProgressBar(m_budget);
        m_budgetBar->setObjectName(MCPDebugKeys::llmSkillPickerBudgetBar());
        // The bar works in thousandths, so a fraction of 0.425 becomes the value 425.
        m_budgetBar->setRange(0, 1000);
        m_budgetBar->setTextVisible(false);
        m_budgetBar->setFixedHeight(4);
        budgetColumn->addWidget(m_budgetBar);
        column->addWidget(m_budget);
    }

    void buildSearch(const ThemeData &theme, QVBoxLayout *column)
    {
        ProviderContainer &container = m_container;
        m_search = new QLineEdit(this);
        m_search->setObjectName(MCPDebugKeys::llmSkillPickerSearch());
        m_search->setPlaceholderText(
            project_config::text(container, "skill.picker.search_hint", "搜索标题、描述或标签"));
        m_search->setAccessibleName(m_search->placeholderText());
        addDecorativeIcon(m_search, AppIcons::icon(QStringLiteral("search"), theme.colorScheme.onSurfaceVariant, 18));
        m_clearSearch =
            m_search->addAction(AppIcons::icon(QStringLiteral("close"), theme.colorScheme.onSurfaceVariant, 18),
                                QLineEdit::TrailingPosition);
        m_clearSearch->setObjectName(MCPDebugKeys::llmSkillPickerClearSearch());
        m_clearSearch->setToolTip(project_config::text(container, "skill.picker.clear_search", "清除搜索"));
        // The query starts empty, so there is nothing to clear yet.
        m_clearSearch->setVisible(false);
        // Clearing the field emits textChanged, so the handler below does the rest and no separate
        // reset is needed.
        connect(m_clearSearch, &QAction::triggered, this, [this] { m_search->clear(); });
        // m_query has to be set first, because rebuildList and refreshChrome both filter by it.
        // The first renews the rows, and the second switches between the list and the no-match
        // page.
        connect(m_search, &QLineEdit::textChanged, this, [this](const QString &query) {
            m_query = query;
            m_clearSearch->setVisible(!query.isEmpty());
            rebuildList();
            refreshChrome();
        });
        column->addWidget(m_search);
        column->addSpacing(8);
    }

    // The order in which pages are added is part of the logic: refreshChrome uses the body value
    // as the page index. The pages are 0 loading, 1 empty, 2 list, 3 no match and 4 error, so a
    // new or moved page needs the same change in SkillPickerBody.
    void buildBody(const ThemeData &theme)
    {
        ProviderContainer &container = m_container;
        m_body = new QStackedWidget(this);
        m_body->setObjectName(MCPDebugKeys::llmSkillPickerBody());
        auto *loading = new QWidget(m_body);
        auto *loadingLayout = new QVBoxLayout(loading);
        loadingLayout->addWidget(new ProgressRing(theme.colorScheme.primary, 32, 3, loading), 0, Qt::AlignCenter);
        loading->setObjectName(MCPDebugKeys::llmSkillPickerLoading());
        m_body->addWidget(loading);

        auto *sync = new QPushButton(AppIcons::icon(QStringLiteral("download"), theme.colorScheme.onPrimary, 18),
                                     project_config::text(container, "skill.picker.sync", "同步社区技能"));
        sync->setObjectName(MCPDebugKeys::llmSkillPickerSync());
        sync->setProperty("variant", QStringLiteral("filled"));
        // The button does not change the page itself. The sync banner shows the progress, and the
        // page changes when the skills provider delivers a new state.
        connect(sync, &QPushButton::clicked, this,
                [this] { fireAndForget(m_container.notifier(skillRepoSyncProvider).sync()); });
        auto *empty = new EmptyState(QStringLiteral("psychology"),
                                     project_config::text(container, "skill.picker.empty", "暂无可用技能"),
                                     project_config::text(container, "skill.picker.empty.hint",
                                                          "点击下方按钮同步社区技能，或在设置中创建自定义技能"),
                                     sync, m_body);
        empty->setObjectName(MCPDebugKeys::llmSkillPickerEmpty());
        m_body->addWidget(empty);

        // Stays without a widget until rebuildList sets the first list.
        m_listScroll = new QScrollArea(m_body);
        m_listScroll->setObjectName(MCPDebugKeys::llmSkillPickerList());
        m_listScroll->setWidgetResizable(true);
        m_listScroll->setFrameShape(QFrame::NoFrame);
        m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_body->addWidget(m_listScroll);

        auto *noMatch =
            new QLabel(project_config::text(container, "skill.picker.search_empty", "没有匹配的技能"), m_body);
        noMatch->setObjectName(MCPDebugKeys::llmSkillPickerNoMatch());
        noMatch->setAlignment(Qt::AlignCenter);
        noMatch->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant));
        m_body->addWidget(noMatch);

        m_body->addWidget(buildErrorView(theme));
    }

    // Needs m_body to exist already, as the page is created as its child. The message is left
    // empty here and is filled by refreshChrome.
    QWidget *buildErrorView(const ThemeData &theme)
    {
        ProviderContainer &container = m_container;
        auto *error = new QWidget(m_body);
        error->setObjectName(MCPDebugKeys::llmSkillPickerError());
        auto *errorColumn = new QVBoxLayout(error);
        errorColumn->addStretch(1);
        errorColumn->addWidget(
            project_config::iconLabel(QStringLiteral("error_outline"), theme.colorScheme.error, 40, error), 0,
            Qt::AlignHCenter);
        m_errorText = new ElidingLabel(error);
        m_errorText->setObjectName(MCPDebugKeys::llmSkillPickerErrorText());
        m_errorText->setMaximumLines(3);
        m_errorText->setAlignment(Qt::AlignHCenter);
        m_errorText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_errorText->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.error));
        errorColumn->addWidget(m_errorText);
        auto *retry = new QPushButton(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.primary, 18),
                                      project_config::text(container, "common.retry", "重试"), error);
        retry->setObjectName(MCPDebugKeys::llmSkillPickerRetry());
        retry->setProperty("variant", QStringLiteral("outlined"));
        // Loads the skills again; the outcome arrives through the watch, which then picks the next
        // page.
        connect(retry, &QPushButton::clicked, this,
                [this] { fireAndForget(m_container.notifier(availableSkillsProvider).load()); });
        errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
        errorColumn->addStretch(1);
        return error;
    }

    void connectTitle()
    {
        // Works on the whole state, not on the filtered rows. If a search shows 2 of 10 skills,
        // only those 2 have boxes to update; the others take their tick from the selection when
        // they are next built.
        connect(m_title->selectAll(), &QPushButton::clicked, this, [this] {
            m_selection = project_config::selectAllSkills(m_state, m_selection);
            syncChecks();
            refreshChrome();
        });
        connect(m_title->clearAll(), &QPushButton::clicked, this, [this] {
            m_selection.clear();
            syncChecks();
            // Called directly because syncChecks may change no box at all, for example when the
            // selected skills are hidden by the search, and then no row handler would refresh the
            // count and the budget.
            refreshChrome();
        });
    }

    // Connects the two data sources. The skills callback runs in a fixed order: compare, store,
    // seed, rebuild, refresh.
    void watchSkills()
    {
        m_watch.watch(availableSkillsProvider, [this](const AvailableSkillsState &state) {
            // Compared before m_state is overwritten, since afterwards both sides would be equal.
            // Inspections count as well, because the badges in the rows are built from them.
            const bool listChanged = state.skills != m_state.skills || state.inspections != m_state.inspections;
            m_state = state;
            // Comes before the rebuild so that new rows are created with the seeded selection
            // already ticked.
            seed();
            // A change of only the loading flag or the error keeps the existing rows. The null
            // test makes sure a list is built on the first call, even if the state equals the
            // initial one.
            if (listChanged || m_listBody == nullptr)
                rebuildList();
            refreshChrome();
        });
        m_watch.watch(skillRepoSyncProvider, [this](const RepoSyncState &state) { showSync(state); });
    }

    // Fills the selection once, from the project's saved skills, as soon as there are skills to
    // match them with. Later states leave it alone, so a reload does not undo what the user has
    // ticked.
    void seed()
    {
        // An empty list returns without setting the flag, so seeding waits for the first state
        // that has skills.
        if (m_initialised || m_state.skills.isEmpty())
            return;
        // The flag also gates the select all button and the budget, which stay hidden until the
        // selection has been seeded.
        m_initialised = true;
        const std::optional<ChatProject> current = currentProjectOf(m_container);
        m_selection = project_config::seedSkillSelection(m_state, current ? current->selectedSkillIds : QStringList());
        syncChecks();
    }

    // Shows the banner while a sync is running or after it has failed, and hides it for any other
    // status. The ring belongs to the running case, the icon and the retry button to the failed
    // one.
    void showSync(const RepoSyncState &state)
    {
        const ThemeData &theme = ThemeContextX::of(this);
        const bool running = state.status == RepoSyncStatus::cloning || state.status == RepoSyncStatus::pulling;
        const bool failed = state.status == RepoSyncStatus::failed;
        m_banner->setVisible(running || failed);
        m_bannerRing->setVisible(running);
        m_bannerIcon->setVisible(failed);
        m_bannerRetry->setVisible(failed);
        // There is no branch for the other statuses: the old text stays in place, but the banner
        // is hidden.
        if (state.status == RepoSyncStatus::cloning)
            m_bannerText->setFullText(
                project_config::text(m_container, "skill.picker.sync_downloading", "正在下载社区技能..."));
        else if (state.status == RepoSyncStatus::pulling)
            m_bannerText->setFullText(
                project_config::text(m_container, "skill.picker.sync_updating", "正在更新社区技能..."));
        else if (failed)
            m_bannerText->setFullText(project_config::text(m_container, "skill.picker.sync_failed_with_detail",
                                                           "同步失败: {error}",
                                                           {{QStringLiteral("error"), state.error}}));
        const QColor fg = failed ? theme.colorScheme.onErrorContainer : theme.colorScheme.onPrimaryContainer;
        const QColor bg = failed ? theme.colorScheme.errorContainer : theme.colorScheme.primaryContainer;
        m_bannerText->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, fg));
        // The pixmap carries its own colour, so it is drawn again to match the text on the new
        // background.
        m_bannerIcon->setPixmap(AppIcons::icon(QStringLiteral("cloud_off"), fg, 16).pixmap(16, 16));
        m_bannerRing->setColor(fg);
        // A plain QWidget needs this attribute to paint a background that comes from a style
        // sheet.
        m_banner->setAttribute(Qt::WA_StyledBackground, true);
        // The id selector keeps the background and the rounded corners off the child widgets. It
        // has to match the object name given to the banner in buildSyncBanner, otherwise the rule
        // applies to nothing.
        m_banner->setStyleSheet(QStringLiteral("#llm_skill_picker_sync_banner{background:%1;border-radius:8px;}")
                                    .arg(ThemeContextX::cssColor(bg)));
    }

    // The parts that follow the selection; the rows keep their own boxes.
    void refreshChrome()
    {
        const ThemeData &theme = ThemeContextX::of(this);
        const QStringList listed = project_config::skillIds(m_state.skills);
        // Judged against all skills rather than the filtered ones, so typing a query does not make
        // the button come and go.
        m_title->selectAll()->setVisible(m_initialised && project_config::offersSelectAll(listed, m_selection));
        m_title->clearAll()->setVisible(!m_selection.isEmpty());
        // The button is created without a text, so this is where it gets one. With 3 skills
        // selected, the fallback text reads "确认 (3)".
        m_confirm->setText(project_config::text(m_container, "common.confirm_count", "确认 ({count})",
                                                {{QStringLiteral("count"), QString::number(m_selection.size())}}));

        // The total is taken over the whole selection, so chosen skills that the search hides
        // still count towards the budget.
        const QSet<QString> chosen(m_selection.cbegin(), m_selection.cend());
        const project_config::TokenBudgetView budget = project_config::tokenBudgetView(m_state.totalTokens(chosen));
        // Without a selection there is nothing to measure, so the whole block is hidden. The
        // values below are still set, which keeps them right for the moment it shows again.
        m_budget->setVisible(m_initialised && !m_selection.isEmpty());
        // One colour serves the icon, the text and the filled part of the bar, so they switch to
        // the warning look together.
        const QColor tone = budget.overBudget ? ThemeContextX::statusVisual(this).warning : theme.colorScheme.primary;
        const TrArgs args{{QStringLiteral("used"), QString::number(budget.used)},
                          {QStringLiteral("max"), QString::number(budget.maximum)}};
        m_budgetIcon->setPixmap(
            AppIcons::icon(budget.overBudget ? QStringLiteral("warning") : QStringLiteral("data_usage"), tone, 16)
                .pixmap(16, 16));
        m_budgetIcon->setAccessibleName(
            budget.overBudget
                ? project_config::text(m_container, "skill.picker.token_warning_semantics", "警告：超出 Token 预算")
                : project_config::text(m_container, "skill.picker.token_ok_semantics", "Token 用量正常"));
        m_budgetText->setFullText(
            budget.overBudget ? project_config::text(m_container, "skill.picker.token_over",
                                                     "超出预算：已使用 {used}，上限 {max}（部分技能将被截断）", args)
                              : project_config::text(m_container, "skill.picker.token_budget",
                                                     "Token 预算：已使用 {used}，上限 {max}", args));
        m_budgetText->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, tone));
        // The cast drops any remainder: 0.4256 gives 425. QProgressBar ignores values outside its
        // range, so the fraction has to lie between 0 and 1 for the bar to move.
        m_budgetBar->setValue(int(budget.fraction * 1000));
        m_budgetBar->setAccessibleName(
            project_config::text(m_container, "skill.picker.token_usage_percent", "Token 使用率 {percent}%",
                                 {{QStringLiteral("percent"), QString::number(budget.percent)}}));
        m_budgetBar->setStyleSheet(QStringLiteral("QProgressBar{border:none;border-radius:2px;background:%1;}"
                                                  "QProgressBar::chunk{border-radius:2px;background:%2;}")
                                       .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerHighest),
                                            ThemeContextX::cssColor(tone)));
        m_budget->setAccessibleName(
            budget.overBudget
                ? project_config::text(m_container, "skill.picker.token_over_semantics",
                                       "Token 预算超出：已使用 {used}，上限 {max}，部分技能将被截断", args)
                : project_config::text(m_container, "skill.picker.token_budget_semantics",
                                       "Token 预算：已使用 {used}，上限 {max}", args));

        // Depends on the unfiltered skills. A query that matches nothing leaves the field visible,
        // so the user can still change it.
        m_search->setVisible(!m_state.skills.isEmpty());
        // Uses the same filter and grouping as rebuildList, so the no-match page appears exactly
        // when the list would have no groups.
        const bool filteredEmpty = project_config::groupSkills(filterSkillsForQuery(m_state.skills, m_query)).isEmpty();
        const project_config::SkillPickerBody body = project_config::skillPickerBody(m_state, filteredEmpty);
        // Set on every refresh and with an empty detail when there is no error; it can only be
        // seen on the error page.
        m_errorText->setFullText(project_config::text(m_container, "skill.picker.error_with_detail",
                                                      "加载技能失败: {error}",
                                                      {{QStringLiteral("error"), m_state.error.value_or(QString())}}));
        // Relies on the page order set up in buildBody.
        m_body->setCurrentIndex(int(body));
    }

    // Builds a new list widget from the current state, query and selection, and swaps it in. It
    // must not be called from a row's toggled handler, because the swap deletes the box that is
    // sending the signal.
    void rebuildList()
    {
        const ThemeData &theme = ThemeContextX::of(this);
        // Emptied first, so that afterwards the map holds only boxes of the new list and none of
        // the rows about to be deleted.
        m_checks.clear();
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 4, 0);
        column->setSpacing(2);
        for (const project_config::SkillGroup &group :
             project_config::groupSkills(filterSkillsForQuery(m_state.skills, m_query))) {
            const auto [key, fallback] = project_config::skillCategoryLabel(group.category);
            const QString label = run_workspace_label(key, fallback);
            const QColor accent = categoryColor(group.category, this);
            auto *header = new QWidget(list);
            auto *headerRow = new QHBoxLayout(header);
            headerRow->setContentsMargins(4, 6, 4, 2);
            headerRow->setSpacing(6);
            headerRow->addWidget(project_config::iconLabel(categoryIcon(group.category), accent, 16, header));
            auto *headerText = new ElidingLabel(header);
            // Counts the skills left after filtering: a label "Role" with 2 matches out of 5 reads
            // "Role (2)".
            headerText->setFullText(label + QStringLiteral(" (%1)").arg(group.skills.size()));
            headerText->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelLarge, accent, 1.0, 600));
            headerRow->addWidget(headerText, 1);
            header->setAccessibleName(project_config::text(
                m_container, "skill.picker.category_semantics", "{label} 分类，{count} 个技能",
                {{QStringLiteral("label"), label}, {QStringLiteral("count"), QString::number(group.skills.size())}}));
            column->addWidget(header);
            for (const SkillInfo &skill : group.skills)
                column->addWidget(skillRow(skill, list));
            column->addSpacing(8);
        }
        // Keeps a short list at the top of the scroll area.
        column->addStretch(1);
        // The scroll area takes ownership of the new list and deletes the previous one, along with
        // its rows and their connections.
        m_listScroll->setWidget(list);
        // Only used to tell that a list has been built; the scroll area owns the widget.
        m_listBody = list;
    }

    QString run_workspace_label(const QString &key, const QString &fallback)
    {
        // The temporary byte arrays live until the end of this statement, so the two pointers are
        // valid for the whole call. Keeping constData() in a variable beyond it would leave a
        // dangling pointer.
        return project_config::text(m_container, key.toUtf8().constData(), fallback.toUtf8().constData());
    }

    // Whether the skill's requirements are being checked, met or missing.
    QWidget *dependencyBadge(const SkillInfo &skill, bool selectable, QWidget *row)
    {
        const ThemeData &theme = ThemeContextX::of(this);
        // Looked up with constFind because a missing entry has its own meaning: no result for this
        // skill yet.
        const auto inspection = m_state.inspections.constFind(skill.id);
        auto *badge = new QWidget(row);
        badge->setObjectName(QStringLiteral("llm_skill_dependency_badge_") + skill.id);
        auto *badgeRow = new QHBoxLayout(badge);
        badgeRow->setContentsMargins(0, 0, 0, 0);
        badgeRow->setSpacing(2);
        QString badgeText;
        QString badgeIcon;
        QColor badgeColor;
        // Tested before selectable, so a skill without a result reads as being checked even if it
        // can already be selected or is still blocked.
        if (inspection == m_state.inspections.constEnd()) {
            badgeText = project_config::text(m_container, "skill.dependency.checking", "检查中");
            badgeIcon = QStringLiteral("hourglass_empty");
            badgeColor = theme.colorScheme.onSurfaceVariant;
        } else if (selectable) {
            // Readiness is taken from the caller's canSelect result, so the badge and the enabled
            // state of the box cannot disagree.
            badgeText = project_config::text(m_container, "skill.dependency.ready", "依赖就绪");
            badgeIcon = QStringLiteral("check_circle");
            badgeColor = theme.colorScheme.primary;
        } else {
            badgeText = project_config::text(m_container, "skill.dependency.missing", "缺少依赖");
            badgeIcon = QStringLiteral("error_outline");
            badgeColor = theme.colorScheme.error;
        }
        badgeRow->addWidget(project_config::iconLabel(badgeIcon, badgeColor, 12, badge));
        auto *badgeLabel = new QLabel(badgeText, badge);
        badgeLabel->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, badgeColor));
        badgeRow->addWidget(badgeLabel);
        badge->setToolTip(badgeText);
        return badge;
    }

    // Builds one skill's row and connects its box to m_selection. Colours, badge and enabled state
    // are fixed at build time, which is why a change in the inspections needs a rebuild; only the
    // icon is repainted on a toggle.
    QWidget *skillRow(const SkillInfo &skill, QWidget *parent)
    {
        const ThemeData &theme = ThemeContextX::of(this);
        // Decides the name's colour, the badge and whether the box can be clicked. It does not
        // remove a skill that is already selected.
        const bool selectable = m_state.canSelect(skill);
        const bool selected = m_selection.contains(skill.id);
        auto *row = new QWidget(parent);
        row->setObjectName(QStringLiteral("llm_skill_picker_row_") + skill.id);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(10);
        auto *icon = project_config::iconLabel(
            categoryIcon(skill.category), selected ? theme.colorScheme.primary : theme.colorScheme.onSurfaceVariant, 20,
            row);
        layout->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ElidingLabel(row);
        name->setMaximumLines(2);
        name->setFullText(skill.name);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setStyleSheet(ThemeContextX::textCss(
            theme.textTheme.bodyMedium, selectable ? theme.colorScheme.onSurface : theme.colorScheme.onSurfaceVariant));
        texts->addWidget(name);
        // The dialog is always narrower than 600: the metadata stands below the name.
        auto *meta = new QHBoxLayout;
        meta->setSpacing(6);
        // Skills without requirements get no badge, as there is nothing to check.
        if (!skill.requirements.isEmpty()) {
            meta->addWidget(dependencyBadge(skill, selectable, row));
        }
        if (skill.isBuiltin)
            meta->addWidget(project_config::chipLabel(
                project_config::text(m_container, "skill.picker.builtin_badge", "内置"), 56, row));
        auto *tokens = new QLabel(project_config::skillTokenText(skill.tokenEstimate), row);
        tokens->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, theme.colorScheme.onSurfaceVariant));
        meta->addWidget(tokens);
        meta->addStretch(1);
        texts->addLayout(meta);
        const QString description = skill.shortDescription();
        if (!description.isEmpty()) {
            auto *line = new ElidingLabel(row);
            line->setFullText(description);
            line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
            texts->addWidget(line);
        }
        layout->addLayout(texts, 1);
        auto *check = new QCheckBox(row);
        check->setObjectName(QStringLiteral("llm_skill_picker_item_") + skill.id);
        check->setAccessibleName(skill.name);
        // Set before the handler is connected, so building rows neither alters the selection nor
        // refreshes the rest of the dialog for each row.
        check->setChecked(selected);
        // Disabling blocks clicks only. A chosen skill that cannot be selected keeps its tick, and
        // clear all can still remove it, since setChecked works on a disabled box.
        check->setEnabled(selectable);
        // The id and the category are copied for the handler, because the skill reference does not
        // outlast the building of the list.
        const QString id = skill.id;
        QPointer<QLabel> iconGuard(icon);
        const SkillCategory category = skill.category;
        // Keeps each id at most once in the selection: it is added only if missing and removed
        // wherever it occurs. When syncChecks sets the box, the selection already agrees and stays
        // as it is.
        connect(check, &QCheckBox::toggled, this, [this, id, iconGuard, category](bool on) {
            if (on && !m_selection.contains(id))
                m_selection.append(id);
            if (!on)
                m_selection.removeAll(id);
            if (iconGuard) {
                // The theme is looked up at the time of the click, so the icon gets the colours in
                // force then and not those from when the row was built.
                const ThemeData &now = ThemeContextX::of(this);
                iconGuard->setPixmap(AppIcons::icon(categoryIcon(category),
                                                    on ? now.colorScheme.primary : now.colorScheme.onSurfaceVariant, 20)
                                         .pixmap(20, 20));
            }
            refreshChrome();
        });
        // Holds only the rows that pass the current search, so m_selection, not this map, tells
        // what is chosen.
        m_checks.insert(id, check);
        layout->addWidget(check, 0, Qt::AlignVCenter);
        return row;
    }

    // Sets every row's box from the selection without running its handler.
    void syncChecks()
    {
        // A box that is set to a new state emits toggled, so its row handler repaints the icon and
        // refreshes the dialog. That handler leaves both m_checks and the already updated
        // m_selection unchanged, so the loop can go on.
        for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it) {
            if (!it.value())
                continue;
            if (it.value()->isChecked() != m_selection.contains(it.key()))
                it.value()->setChecked(m_selection.contains(it.key()));
        }
    }

    // Referenced, not owned, and also used by callbacks, so it must outlive the dialog.
    ProviderContainer &m_container;
    ProviderWatcher m_watch;
    // Set at opening and never changed, so the save goes to the project the dialog was opened for.
    QString m_projectId;
    project_config::PickerTitle *m_title = nullptr;
    // Owned by the dialog; this widget only writes its text.
    QPushButton *m_confirm = nullptr;
    // The last state delivered by the watch. Filtering, token totals and page choice read this
    // copy rather than the provider.
    AvailableSkillsState m_state;
    QStringList m_selection;
    QString m_query;
    bool m_initialised = false;
    QWidget *m_banner = nullptr;
    ProgressRing *m_bannerRing = nullptr;
    QLabel *m_bannerIcon = nullptr;
    ElidingLabel *m_bannerText = nullptr;
    QPushButton *m_bannerRetry = nullptr;
    QWidget *m_budget = nullptr;
    QLabel *m_budgetIcon = nullptr;
    ElidingLabel *m_budgetText = nullptr;
    QProgressBar *m_budgetBar = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_clearSearch = nullptr;
    QStackedWidget *m_body = nullptr;
    QScrollArea *m_listScroll = nullptr;
    QWidget *m_listBody = nullptr;
    ElidingLabel *m_errorText = nullptr;
    QHash<QString, QPointer<QCheckBox>> m_checks;
};

} // namespace

// Opens the dialog whatever state the skills are in, because its content has pages for loading,
// empty and failed lists. Only a missing project prevents it.
ResponsiveDialog *showSkillPicker(QWidget *context, ProviderContainer &container)
{
    const std::optional<ChatProject> project = currentProjectOf(container);
    if (!project) {
        ScaffoldMessengerX::showWarning(
            container, project_config::text(container, "llm.feedback.project_required", "请先创建或选择一个项目"));
        return nullptr;
    }
    // Starts a load only if there is nothing to show and none is running. A failed load that left
    // no skills is therefore tried again each time the picker opens.
    const AvailableSkillsState skills = container.read(availableSkillsProvider);
    if (skills.skills.isEmpty() && !skills.isLoading)
        fireAndForget(container.notifier(availableSkillsProvider).load());
    fireAndForget(container.notifier(skillRepoSyncProvider).checkStatus());

    auto *dialog = new ResponsiveDialog(context, true);
    dialog->setObjectName(MCPDebugKeys::llmSkillPicker());
    auto *title = new project_config::PickerTitle(container, QStringLiteral("psychology"),
                                                  project_config::text(container, "skill.picker.title", "选择技能"),
                                                  MCPDebugKeys::llmSkillPicker(), dialog);
    dialog->setTitleWidget(title);
    auto *cancel = new QPushButton(project_config::text(container, "common.cancel", "取消"), dialog);
    cancel->setObjectName(MCPDebugKeys::llmSkillPickerCancel());
    cancel->setProperty("variant", QStringLiteral("text"));
    // Created before the content, which receives it and writes the count into it.
    auto *confirm = new QPushButton(dialog);
    confirm->setObjectName(MCPDebugKeys::llmSkillPickerConfirm());
    confirm->setProperty("variant", QStringLiteral("filled"));
    confirm->setDefault(true);
    auto *content = new SkillPickerContent(container, project->id, title, confirm, dialog);
    const QWidget *window = context ? context->window() : nullptr;
    // The height is fixed at opening, so switching pages or filtering does not resize the dialog.
    // Without a context widget, a window height of 800 is assumed.
    content->setFixedHeight(int(responsiveDialogMaxHeight(window ? window->height() : 800)));
    dialog->setContent(content);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Rejected); });
    // The handler belongs to the dialog, so it checks through this pointer that the content still
    // exists.
    QPointer<SkillPickerContent> state(content);
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, state, &container] {
        if (!state)
            return;
        // Both values are copied before done(), because closing the dialog may destroy the content
        // that holds them.
        const QString projectId = state->projectId();
        const QStringList ids = state->selection();
        dialog->done(QDialog::Accepted);
        // The save outlives the dialog and works on its own copies; a failure appears as a message
        // after the picker has closed.
        fireAndForget(storeSkills(container, projectId, ids));
    });
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    dialog->open();
    return dialog;
}
