/*
 * Builds the AI chat screen and rearranges it as its width, language, theme and provider state
 * change. The constructor creates the sidebar, the workspace column with toolbar, message list and
 * composer, the side panels and the drawer, and then followState subscribes to the providers.
 * Placement and visibility meet in arrange(), which resizes, panel changes and sidebar toggles all
 * call. One sidebar widget serves both the inline place and the drawer and is moved between their
 * layouts. applyTexts sets labels, icons and colours, while showEvent makes the guide card and
 * starts the one-time loads.
 */
#include "features/llm/ui/pages/llm_chat_page.h"

#include "core/async/uncaught_error.h"
#include "core/connection/connection_provider.h"
#include "core/connection/node_agent_connection.h"
#include "core/debug/keys/llm.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/feature_guide_card.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/tappable_card.h"
#include "core/widgets/controls/eliding_combo_box.h"
#include "core/widgets/dialogs/dialog_await.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_chat_controller.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/llm/presentation/providers/llm_providers.h"
#include "features/llm/presentation/providers/llm_skill_tool_providers.h"
#include "features/llm/presentation/providers/messages/conversation_recovery_provider.h"
#include "features/llm/presentation/providers/messages/current_message_snapshot_provider.h"
#include "features/llm/presentation/screens/chat_screen_rules.h"
#include "features/llm/ui/pages/llm_chat_page_parts.h"
#include "features/llm/ui/widgets/chat/chat_message_list.h"
#include "features/llm/ui/widgets/chat/composer/chat_input.h"
#include "features/llm/ui/widgets/chat/toolbar/llm_toolbar_menu.h"
#include "features/llm/ui/widgets/chat/toolbar/system_tts_button.h"
#include "features/llm/ui/widgets/chat_project_files.h"
#include "features/llm/ui/widgets/workspace_settings_button.h"

#include "features/llm/ui/widgets/chat/workspace/run_workspace_panel.h"
#include "features/llm/ui/widgets/project_list/project_list.h"
#include <QtGui/QKeyEvent>

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QToolButton>

namespace {

// A one-pixel line in the theme's divider colour (set with the texts).
QWidget *chatPageDivider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QWidget(parent);
    // The dividers share this name on purpose: applyTexts finds them by it to colour them.
    line->setObjectName(MCPDebugKeys::llmDivider());
    // Without it a plain QWidget would not paint the background that applyTexts sets.
    line->setAttribute(Qt::WA_StyledBackground);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

const TaggedLogger &recoveryLogger()
{
    // Made at the first call and kept, so nothing runs during static initialisation.
    static const TaggedLogger log(QStringLiteral("LLM-Recovery"));
    return log;
}

// Takes the recovery by value, so the coroutine owns it for as long as it is suspended. It refers
// to no page and may outlive one.
QCoro::Task<> recoverAfterReconnect(ConversationRecovery recovery)
{
    // The caller does not wait for the result, so a failed recovery ends here as a logged warning.
    // Only exceptions derived from std::exception are caught.
    try {
        auto run = recovery();
        co_await run;
    } catch (const std::exception &error) {
        recoveryLogger().w(QStringLiteral("重连后恢复 AI 会话失败: ") + QString::fromUtf8(error.what()), error);
    }
}

} // namespace

LLMChatPage::LLMChatPage(ProviderContainer &container, std::optional<QString> initialPrompt, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_initialPrompt(std::move(initialPrompt))
{
    // The order below matters: m_content and m_row must exist before the sidebar and workspace are
    // placed in them, and every widget before the subscriptions whose callbacks use it.
    setObjectName(MCPDebugKeys::llmChatPage());
    m_stack = new QStackedLayout(this);
    // The stack manages only m_content; the drawer is a child of the page outside every layout,
    // which lets it lie on top.
    m_content = new QWidget(this);
    m_stack->addWidget(m_content);
    m_row = new QHBoxLayout(m_content);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    buildSidebar();
    m_row->addWidget(m_sidebar);

    buildWorkspace();
    buildDrawer();
    // Subscribes after the builders, because the callbacks dereference widgets without a null
    // check.
    followState();
    // Most texts can be set again in place; the guide card cannot and is rebuilt.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) {
        applyTexts();
        retranslateGuide();
    });
    // The toolbar's colours and the provider notice follow a theme switch.
    new ThemeFollower(this, [this] { applyTexts(); });
}

// Nests a column, with toolbar, breadcrumb, guide, messages and composer from top to bottom,
// inside a box whose direction arrange() flips. The two side panels follow the column in that box,
// so they end up to its right or below it.
void LLMChatPage::buildWorkspace()
{
    m_workspace = new QWidget(m_content);
    m_workspaceLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_workspace);
    m_workspaceLayout->setContentsMargins(0, 0, 0, 0);
    m_workspaceLayout->setSpacing(0);
    m_column = new QWidget(m_workspace);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Needs m_column as parent, and sets m_toolbar for the next line.
    buildToolbar();
    column->addWidget(m_toolbar);
    column->addWidget(new ThreadBreadcrumb(m_container, m_column));
    // Stays empty until buildGuide puts the card in, so the guide can be replaced or removed
    // without disturbing the column's order.
    m_guidePlace = new QWidget(m_column);
    auto *guideLayout = new QVBoxLayout(m_guidePlace);
    guideLayout->setContentsMargins(12, 8, 12, 0);
    column->addWidget(m_guidePlace);
    // Places the message list and the composer take.
    m_messageListPlace = new QWidget(m_column);
    m_messageListPlace->setObjectName(MCPDebugKeys::llmMessageListPlace());
    auto *listLayout = new QVBoxLayout(m_messageListPlace);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(new ChatMessageList(m_container, m_messageListPlace));
    // The message list takes the spare height; the other rows keep the height they ask for.
    column->addWidget(m_messageListPlace, 1);
    m_composerPlace = new QWidget(m_column);
    m_composerPlace->setObjectName(MCPDebugKeys::llmComposerPlace());
    auto *composerLayout = new QVBoxLayout(m_composerPlace);
    composerLayout->setContentsMargins(0, 0, 0, 0);
    // Receives the prompt at construction; later prompts go through setInitialPrompt.
    m_composer = new ChatInput(m_container, m_initialPrompt, m_composerPlace);
    composerLayout->addWidget(m_composer);
    column->addWidget(m_composerPlace);
    m_workspaceLayout->addWidget(m_column, 1);
    m_filesPanel = new ChatProjectFilesPanel(m_container, false, m_workspace);
    // Closing changes the provider rather than hiding the panel. The watcher in followState then
    // updates the panel and the layout, and other users of the provider see the same state.
    connect(m_filesPanel, &ChatProjectFilesPanel::closeRequested, this,
            [this] { m_container.notifier(chatProjectFilesVisibleProvider).set(false); });
    m_workspaceLayout->addWidget(m_filesPanel);
    m_runWorkspace = new RunWorkspacePanel(m_container, m_workspace);
    m_workspaceLayout->addWidget(m_runWorkspace);
    // Whether this panel has something to show also decides about the toolbar button and the
    // guide, so the whole layout is worked out again.
    connect(m_runWorkspace, &RunWorkspacePanel::presenceChanged, this, [this] { arrange(); });
    m_row->addWidget(m_workspace, 1);
}

void LLMChatPage::buildDrawer()
{
    // The drawer: a scrim over the page with the sidebar sliding in at the left.
    m_drawer = new QWidget(this);
    m_drawer->setObjectName(MCPDebugKeys::llmTaskSidebarDrawer());
    m_drawer->setAttribute(Qt::WA_StyledBackground);
    // Lets eventFilter see presses and keys that reach the scrim.
    m_drawer->installEventFilter(this);
    m_drawer->hide();
    m_drawerPanel = new QWidget(m_drawer);
    m_drawerPanel->setObjectName(MCPDebugKeys::llmTaskSidebarDrawerPanel());
    m_drawerPanel->setAttribute(Qt::WA_StyledBackground);
    // The panel has no content of its own; openCompactTaskSidebar moves the sidebar into this
    // layout.
    auto *drawerLayout = new QVBoxLayout(m_drawerPanel);
    drawerLayout->setContentsMargins(0, 0, 0, 0);
}

// Connects provider state to the widgets. Each callback refreshes its own part, and the update
// methods mostly read the current values from the container, so they can also be called from
// elsewhere.
void LLMChatPage::followState()
{
    // The panel is told first, then the layout, because an open files panel displaces the run
    // workspace and brings the guide back.
    m_watcher.watch(chatProjectFilesVisibleProvider, [this](const bool &visible) {
        m_filesPanel->setWanted(visible);
        arrange();
    });

    m_watcher.watch(currentProjectProvider, [this](const AsyncValue<std::optional<ChatProject>> &) { updateTitle(); });
    m_watcher.watch(currentMessageSnapshotProvider,
                    [this](const std::optional<CurrentMessageSnapshot> &) { updateSaveButton(); });
    m_watcher.watch(projectListProvider, [this](const AsyncValue<QList<ChatProject>> &list) {
        // A reload or an error disables the button even when an earlier list is still held.
        m_newTask->setEnabled(list.hasValue() && !list.isLoading() && !list.hasError());
        updateBlocked();
    });
    // The provider summary is refreshed from two sources, the list of providers and the current
    // project, so either change triggers it.
    m_watcher.watch(llmProviderListProvider,
                    [this](const AsyncValue<QList<ProviderDetail>> &) { updateProviderSummary(); });
    m_watcher.watch(currentProjectProvider,
                    [this](const AsyncValue<std::optional<ChatProject>> &) { updateProviderSummary(); });
    // Only a change into connected recovers; the first status seen does not.
    m_connection = m_container.listen(connectionNotifierProvider, [this](const NodeAgentConnectionState *previous,
                                                                         const NodeAgentConnectionState &next) {
        // Requires an earlier state that was not connected. An update from connected to connected,
        // for instance with other details changed, starts nothing.
        if (previous && previous->status != NodeAgentConnectionStatus::connected
            && next.status == NodeAgentConnectionStatus::connected)
            fireAndForget(recoverAfterReconnect(m_container.read(conversationRecoveryProvider)));
    });
}

LLMChatPage::~LLMChatPage() = default;

// Stores the new prompt and passes it to the existing composer, which saw the earlier one only at
// construction. An empty optional is passed on too.
void LLMChatPage::setInitialPrompt(std::optional<QString> prompt)
{
    m_initialPrompt = std::move(prompt);
    m_composer->setInitialText(m_initialPrompt);
}

// Combines the user's choice with the page's width, so a sidebar left switched on can still be out
// of line on a narrow page.
bool LLMChatPage::sidebarInline() const
{
    return chat_screens::sidebarInline(m_sidebarVisible, width());
}

// Tells whether a card exists and was not dismissed. It stays true while arrange() hides the
// guide's place in favour of the run workspace.
bool LLMChatPage::guideShown() const
{
    return m_guide && !m_guideDismissed;
}

void LLMChatPage::buildSidebar()
{
    // The page is the first parent; adding the sidebar to m_row in the constructor moves it under
    // m_content.
    m_sidebar = new QWidget(this);
    m_sidebar->setObjectName(MCPDebugKeys::llmTaskSidebar());
    auto *outer = new QHBoxLayout(m_sidebar);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->setSpacing(8);
    m_newTask = new QToolButton(m_sidebar);
    m_newTask->setObjectName(MCPDebugKeys::llmNewTask());
    m_newTask->setAutoRaise(true);
    m_newTask->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_newTask->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_newTask->setMinimumHeight(48);
    // Starts disabled and is enabled by the project list watcher once a list has loaded.
    m_newTask->setEnabled(false);
    connect(m_newTask, &QToolButton::clicked, this, &LLMChatPage::createTask);
    header->addWidget(m_newTask, 1);
    m_addWorkspace = new QToolButton(m_sidebar);
    m_addWorkspace->setObjectName(MCPDebugKeys::llmAddWorkspace());
    m_addWorkspace->setFixedSize(48, 48);
    // createProject is a coroutine; the click starts it and does not wait.
    connect(m_addWorkspace, &QToolButton::clicked, this, [this] { fireAndForget(createProject()); });
    header->addWidget(m_addWorkspace);
    column->addLayout(header);
    column->addWidget(chatPageDivider(Qt::Horizontal, m_sidebar));
    m_projectListPlace = new QWidget(m_sidebar);
    m_projectListPlace->setObjectName(MCPDebugKeys::llmProjectListPlace());
    column->addWidget(m_projectListPlace, 1);
    auto *listLayout = new QVBoxLayout(m_projectListPlace);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto *projectList = new ProjectList(m_container, m_projectListPlace);
    // A request from the list clicks the button, so both ways share one handler.
    connect(projectList, &ProjectList::newProjectRequested, m_addWorkspace, &QAbstractButton::click);
    listLayout->addWidget(projectList);
    outer->addLayout(column, 1);
    // Belongs to the sidebar rather than the page, so it travels along into the drawer.
    outer->addWidget(chatPageDivider(Qt::Vertical, m_sidebar));
}

// Fills one row from left to right: sidebar toggle, titles, save, run workspace, the scrollable
// actions and the menu. Texts and icons come later from applyTexts and arrange().
void LLMChatPage::buildToolbar()
{
    m_toolbar = new QWidget(m_column);
    m_toolbar->setObjectName(MCPDebugKeys::llmChatToolbar());
    auto *outer = new QVBoxLayout(m_toolbar);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(0);
    m_sidebarToggle = new QToolButton(m_toolbar);
    m_sidebarToggle->setObjectName(MCPDebugKeys::llmTaskSidebarToggle());
    m_sidebarToggle->setAutoRaise(true);
    connect(m_sidebarToggle, &QToolButton::clicked, this, &LLMChatPage::toggleSidebar);
    row->addWidget(m_sidebarToggle);
    row->addSpacing(8);
    buildToolbarTitle(row);
    row->addSpacing(8);
    m_save = new QToolButton(m_toolbar);
    m_save->setObjectName(MCPDebugKeys::llmSaveResult());
    m_save->setAutoRaise(true);
    // Stays disabled until updateSaveButton finds a completed answer.
    m_save->setEnabled(false);
    // The controller saves through its dialog and reports the outcome itself.
    connect(m_save, &QToolButton::clicked, this,
            [this] { fireAndForget(m_container.notifier(llmChatControllerProvider).exportConversation()); });
    row->addWidget(m_save);
    m_openRunWorkspace = new QToolButton(m_toolbar);
    m_openRunWorkspace->setObjectName(MCPDebugKeys::llmOpenRunWorkspace());
    m_openRunWorkspace->setAutoRaise(true);
    // Hidden at first; arrange() shows it when the run workspace is wanted but has no room beside
    // the conversation.
    m_openRunWorkspace->hide();
    connect(m_openRunWorkspace, &QToolButton::clicked, this, [this] { showCompactRunWorkspace(); });
    row->addWidget(m_openRunWorkspace);
    row->addSpacing(8);
    buildToolbarActions(row);
    row->addSpacing(4);
    row->addWidget(new LLMToolbarMenu(m_container, m_toolbar));
    outer->addLayout(row);
    outer->addWidget(chatPageDivider(Qt::Horizontal, m_toolbar));
}

void LLMChatPage::buildToolbarTitle(QHBoxLayout *row)
{
    auto *titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(2);
    m_title = new QLabel(m_toolbar);
    m_title->setObjectName(MCPDebugKeys::llmSessionTitle());
    // An explicit minimum replaces the label's own, which is as wide as its text. A long title
    // could otherwise keep the toolbar from shrinking.
    m_title->setMinimumWidth(40);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    titleColumn->addWidget(m_title);
    m_agentBadge = new QLabel(m_toolbar);
    m_agentBadge->setObjectName(MCPDebugKeys::llmAgentModeBadge());
    // The badge and the git line start hidden because they depend on a project; updateTitle shows
    // them.
    m_agentBadge->hide();
    titleColumn->addWidget(m_agentBadge, 0, Qt::AlignLeft);
    m_gitLine = new QLabel(m_toolbar);
    m_gitLine->setObjectName(MCPDebugKeys::llmWorkspaceGitLine());
    m_gitLine->setMinimumWidth(40);
    m_gitLine->hide();
    titleColumn->addWidget(m_gitLine);
    row->addLayout(titleColumn, 1);
}

// Puts the actions in a scroll area, so a narrow toolbar scrolls them sideways instead of
// squeezing the title. arrange() limits its width.
void LLMChatPage::buildToolbarActions(QHBoxLayout *row)
{
    // Holds the provider selector, the settings and speech buttons and the files button.
    m_actionsViewport = new QScrollArea(m_toolbar);
    m_actionsViewport->setObjectName(MCPDebugKeys::llmToolbarActionsViewport());
    m_actionsViewport->setFocusPolicy(Qt::NoFocus);
    m_actionsViewport->setFrameShape(QFrame::NoFrame);
    // The inner widget grows with the viewport, which gives the leading stretch room to push the
    // actions to the right.
    m_actionsViewport->setWidgetResizable(true);
    m_actionsViewport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_actionsViewport->setFixedHeight(40);
    auto *actions = new QWidget(m_actionsViewport);
    auto *actionsRow = new QHBoxLayout(actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    actionsRow->setSpacing(4);
    actionsRow->addStretch(1);
    m_providersLoading = new ProgressRing(QColor(), 24, 2, actions);
    m_providersLoading->setObjectName(MCPDebugKeys::llmProviderLoading());
    actionsRow->addWidget(m_providersLoading);
    m_providersFailed = new QLabel(actions);
    m_providersFailed->setObjectName(MCPDebugKeys::llmProviderFailed());
    actionsRow->addWidget(m_providersFailed);
    auto *noProvider = new TappableCard([this] { goToModelSettings(); }, actions);
    noProvider->setObjectName(MCPDebugKeys::llmNoProviderButton());
    noProvider->setCursor(Qt::PointingHandCursor);
    auto *noProviderRow = new QHBoxLayout(noProvider);
    noProviderRow->setContentsMargins(8, 4, 6, 4);
    noProviderRow->setSpacing(6);
    // Creates the three labels with names only; they get no content here.
    for (const char *part : {MCPDebugKeys::text::llmNoProviderIcon, MCPDebugKeys::text::llmNoProviderText,
                             MCPDebugKeys::text::llmNoProviderArrow}) {
        auto *label = new QLabel(noProvider);
        label->setObjectName(QString::fromLatin1(part));
        noProviderRow->addWidget(label);
    }
    m_noProvider = noProvider;
    actionsRow->addWidget(m_noProvider);
    m_providerSelector = new ElidingComboBox(actions);
    m_providerSelector->setObjectName(MCPDebugKeys::llmProviderSelector());
    // activated fires for a choice by the user and not for index changes made in code, so
    // refilling the box does not switch the provider.
    connect(m_providerSelector, &QComboBox::activated, this, [this](int index) {
        // The item data carries the provider's id. An entry without data gives an empty string and
        // is ignored, as is a choice made without a current project.
        const QString chosen = m_providerSelector->itemData(index).toString();
        const std::optional<ChatProject> current = currentProjectOf(m_container);
        if (!chosen.isEmpty() && current)
            fireAndForget(switchProvider(current->id, chosen));
    });
    actionsRow->addWidget(m_providerSelector);
    // The small expand icon, drawn over the styled box's empty drop-down.
    m_providerArrow = new QLabel(m_providerSelector);
    // Clicks on the icon pass through to the box beneath and open its list.
    m_providerArrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_providerArrow->setFixedSize(18, 18);
    // The arrow is in no layout, so eventFilter moves it whenever the box is resized.
    m_providerSelector->installEventFilter(this);
    m_workspaceSettings = new WorkspaceSettingsButton(m_container, true, actions);
    actionsRow->addWidget(m_workspaceSettings);
    actionsRow->addWidget(new SystemTTSButton(m_container, actions));
    m_filesButton = new ChatProjectFilesButton(m_container, true, actions);
    m_filesButton->setObjectName(MCPDebugKeys::llmProjectFilesButton());
    actionsRow->addWidget(m_filesButton);
    m_actionsViewport->setWidget(actions);
    row->addWidget(m_actionsViewport);
}

// Makes the guide card at most once at a time and never after a dismissal. Without a value for
// expanded, the window's size decides whether it starts open.
void LLMChatPage::buildGuide(std::optional<bool> expanded)
{
    // showEvent calls this at every show, so an existing card must be left alone.
    if (m_guide || m_guideDismissed)
        return;
    const QSize window = this->window() ? this->window()->size() : size();
    FeatureGuideCardOptions options;
    options.expandTooltip = llm_chat_page_parts::text(m_container, "common.expand", "展开");
    options.collapseTooltip = llm_chat_page_parts::text(m_container, "common.collapse", "收起");
    options.dismissTooltip = llm_chat_page_parts::text(m_container, "common.close", "关闭");
    options.onDismiss = [this] { dismissGuide(); };
    // retranslateGuide passes the old card's state here, so a language change does not fold or
    // unfold the guide.
    options.initiallyExpanded = expanded.value_or(chat_screens::guideStartsExpanded(window.width(), window.height()));
    std::vector<FeatureGuideStep> steps{
        {llm_chat_page_parts::text(m_container, "llm.guide.project_title", "创建项目"),
         llm_chat_page_parts::text(m_container, "llm.guide.project_description", "")},
        {llm_chat_page_parts::text(m_container, "llm.guide.context_title", "添加上下文"),
         llm_chat_page_parts::text(m_container, "llm.guide.context_description", "")},
        {llm_chat_page_parts::text(m_container, "llm.guide.task_title", "描述任务"),
         llm_chat_page_parts::text(m_container, "llm.guide.task_description", "")},
    };
    m_guide = new FeatureGuideCard(llm_chat_page_parts::text(m_container, "llm.guide.title", "开始使用 AI 工作区"),
                                   llm_chat_page_parts::text(m_container, "llm.guide.description", ""),
                                   std::move(steps), options, m_guidePlace);
    m_guide->setObjectName(MCPDebugKeys::llmWorkspaceGuide());
    m_guidePlace->layout()->addWidget(m_guide);
}

// The guide card takes its texts when made: a new language makes a new one.
void LLMChatPage::retranslateGuide()
{
    // Before the first show there is no card, and buildGuide will use the language current by
    // then.
    if (!m_guide)
        return;
    // Read before the old card is given up, since the replacement has to start the same way.
    const bool expanded = m_guide->isExpanded();
    deleteWidgetLater(m_guide);
    // Must be cleared, or buildGuide would take the old card as present and return.
    m_guide = nullptr;
    buildGuide(expanded);
}

void LLMChatPage::dismissGuide()
{
    // Remembered in this page only: a new page starts with the guide again.
    m_guideDismissed = true;
    if (m_guide) {
        m_guide->hide();
        // The call comes from the card's own dismiss callback, so deleting it at once would
        // destroy the object whose code is still running. Hiding it first takes it off the screen
        // immediately.
        m_guide->deleteLater();
        m_guide = nullptr;
    }
    m_guidePlace->hide();
}

// Sets everything that depends on language or theme. It can run any number of times, since each
// call overwrites the earlier texts, icons and style sheets.
void LLMChatPage::applyTexts()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const QColor onSurface = theme.colorScheme.onSurfaceVariant;
    m_newTask->setText(llm_chat_page_parts::text(m_container, "llm.sidebar.new_task", "新任务"));
    m_newTask->setIcon(AppIcons::icon(QStringLiteral("edit_note"), theme.colorScheme.primary, 20));
    // The search covers all descendants of the page, so the sidebar's dividers are coloured in the
    // drawer as well.
    for (QWidget *line : findChildren<QWidget *>(MCPDebugKeys::llmDivider()))
        line->setStyleSheet(QStringLiteral("background: %1;").arg(theme.colorScheme.outlineVariant.name()));
    m_addWorkspace->setToolTip(llm_chat_page_parts::text(m_container, "llm.sidebar.add_workspace", "添加工作区"));
    m_addWorkspace->setIcon(AppIcons::icon(QStringLiteral("create_new_folder"), onSurface, 22));
    m_addWorkspace->setStyleSheet(
        QStringLiteral(
            "QToolButton#llm_add_workspace { border: 1px solid %1; border-radius: 8px; background: transparent; }"
            "QToolButton#llm_add_workspace:hover { background: %2; }"
            // The sheet hides the style's ring: the button rings itself.
            "QToolButton#llm_add_workspace:focus { border: 2px solid %3; }")
            .arg(ThemeContextX::cssColor(theme.colorScheme.outline),
                 ThemeContextX::cssColor(theme.colorScheme.onSurface, 0.08),
                 ThemeContextX::cssColor(theme.colorScheme.primary)));
    m_save->setToolTip(llm_chat_page_parts::text(m_container, "llm.save_result", "保存结果"));
    // The text is set even for the compact toolbar, where arrange() shows only the icon, so
    // widening needs no new text.
    m_save->setText(m_save->toolTip());
    m_save->setIcon(AppIcons::icon(QStringLiteral("save"), onSurface, 20));
    m_openRunWorkspace->setToolTip(llm_chat_page_parts::text(m_container, "llm.run_workspace.title", "执行工作区"));
    m_openRunWorkspace->setIcon(AppIcons::icon(QStringLiteral("view_sidebar"), onSurface, 20));
    m_agentBadge->setText(llm_chat_page_parts::text(m_container, "llm.agent_mode_badge", "智能体"));
    // The sidebar toggle, the drawer and the files panel's border take their colours in arrange(),
    // and the git line in updateTitle, so both must run again after a theme switch.
    arrange();
    updateTitle();
}

void LLMChatPage::updateTitle()
{
    const AsyncValue<std::optional<ChatProject>> current = m_container.read(currentProjectProvider);
    const ThemeData &theme = ThemeContextX::of(this);
    // Hidden up front, so the early returns below can't leave the previous project's badge or git
    // line standing.
    m_agentBadge->hide();
    m_gitLine->hide();
    // A reload that still holds a value skips this and keeps the title, which avoids a flicker.
    // The error case below treats an older value alike.
    if (current.isLoading() && !current.hasValue()) {
        m_title->setText(llm_chat_page_parts::text(m_container, "common.loading", "加载中..."));
        return;
    }
    if (current.hasError() && !current.hasValue()) {
        m_title->setText(llm_chat_page_parts::text(m_container, "common.error", "错误"));
        return;
    }
    // Two levels can be empty: a null pointer means no value has loaded, and an empty optional
    // means that no project is current. Both show the title of a new session.
    const std::optional<ChatProject> *project = current.valueOrNull();
    if (!project || !project->has_value()) {
        m_title->setText(llm_chat_page_parts::text(m_container, "llm.new_session", "新对话"));
        return;
    }
    m_title->setText((*project)->title);
    m_agentBadge->setVisible((*project)->isAgent());
    const WorkspaceInfo &workspace = (*project)->workspace;
    if (workspace.gitEnabled) {
        const std::optional<I18nService> i18n = m_container.read(effectiveI18nProvider);
        // A default I18nService stands in while no language service is available.
        m_gitLine->setText(chat_screens::workspaceGitLine(i18n ? *i18n : I18nService(), workspace));
        // The default colour stays for states other than ready, error and dirty.
        QColor colour = theme.colorScheme.onSurfaceVariant;
        if (workspace.gitState == WorkspaceGitState::ready)
            colour = theme.colorScheme.primary;
        else if (workspace.gitState == WorkspaceGitState::error)
            colour = theme.colorScheme.error;
        else if (workspace.gitState == WorkspaceGitState::dirty)
            colour = QColor(0xB26A00);
        m_gitLine->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(colour.name()));
        m_gitLine->show();
    }
}

void LLMChatPage::updateSaveButton()
{
    const std::optional<CurrentMessageSnapshot> snapshot = m_container.read(currentMessageSnapshotProvider);
    // No snapshot also disables the button.
    m_save->setEnabled(snapshot && snapshot->hasCompletedAssistantAnswer());
}

// On a wide page this flips the stored choice; on a narrow one it opens the drawer and leaves the
// choice as it was, so the inline sidebar returns unchanged when the page widens.
void LLMChatPage::toggleSidebar()
{
    if (width() >= chat_screens::kSidebarInlineMinWidth) {
        m_sidebarVisible = !m_sidebarVisible;
        arrange();
    } else {
        openCompactTaskSidebar();
    }
}

bool LLMChatPage::hasSidebarDrawer() const
{
    // Judged by the window's width, unlike sidebarInline, which uses the page's own.
    const QWidget *top = window();
    return chat_screens::hasSidebarDrawer(top ? top->width() : width());
}

// Moves the sidebar out of the row into the drawer panel and covers the page with the scrim. Does
// nothing when already open or when the window is too wide for a drawer.
void LLMChatPage::openCompactTaskSidebar()
{
    if (m_drawerOpen || !hasSidebarDrawer())
        return;
    // Set before arrange(), which then sizes the drawer instead of hiding the sidebar for lack of
    // inline room.
    m_drawerOpen = true;
    m_row->removeWidget(m_sidebar);
    m_drawerPanel->layout()->addWidget(m_sidebar);
    // arrange() may have hidden the sidebar while it was out of line.
    m_sidebar->show();
    m_drawer->setGeometry(rect());
    m_drawer->show();
    // Brings the scrim above the page content, its sibling.
    m_drawer->raise();
    arrange();
    // Moves the keyboard into the drawer. An Escape that the focused widget ignores travels up its
    // parents to m_drawer, where eventFilter catches it.
    m_newTask->setFocus(Qt::PopupFocusReason);
}

void LLMChatPage::closeCompactTaskSidebar()
{
    if (!m_drawerOpen)
        return;
    // Cleared before arrange() runs, since arrange() calls this method while the flag is set and
    // would otherwise recurse.
    m_drawerOpen = false;
    m_drawer->hide();
    m_drawerPanel->layout()->removeWidget(m_sidebar);
    // Index 0 puts the sidebar back to the left of the workspace.
    m_row->insertWidget(0, m_sidebar);
    arrange();
    // Returns the keyboard to the button that opens the drawer, as the focused widget may just
    // have been hidden.
    m_sidebarToggle->setFocus(Qt::OtherFocusReason);
}

bool LLMChatPage::eventFilter(QObject *watched, QEvent *event)
{
    // Centres the 18-pixel arrow vertically and leaves 4 pixels at the right: in a box of 200 by
    // 32 it stands at 178, 7. The event is then passed on, so the box still handles its resize.
    if (watched == m_providerSelector && event->type() == QEvent::Resize)
        m_providerArrow->move(m_providerSelector->width() - 22, (m_providerSelector->height() - 18) / 2);
    if (watched == m_drawer) {
        // A press on the scrim or Escape closes the drawer.
        if (event->type() == QEvent::MouseButtonPress) {
            closeCompactTaskSidebar();
            // Returning true consumes the event, so nothing behind the drawer reacts to it.
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            closeCompactTaskSidebar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Works the whole layout out from the current widths and state and keeps no memory of the last
// arrangement, so each branch must undo what the other one set. The steps run from the sidebar to
// the toolbar to the panels, because each width depends on the one before.
void LLMChatPage::arrange()
{
    // The window has grown past the drawer's range. Closing puts the sidebar back and calls
    // arrange() itself; this outer call then continues with the drawer closed and sets the same
    // layout again.
    if (m_drawerOpen && !hasSidebarDrawer())
        closeCompactTaskSidebar();
    const bool inlineSidebar = sidebarInline();
    const ThemeData &theme = ThemeContextX::of(this);
    if (m_drawerOpen) {
        // The drawer's sidebar is sized by the window, the inline one by the page.
        const int drawerWidth = qRound(chat_screens::sidebarWidth(window() ? window()->width() : width()));
        m_sidebar->setFixedWidth(drawerWidth);
        // No layout manages the drawer, so it has to follow the page's size here.
        m_drawer->setGeometry(rect());
        m_drawerPanel->setGeometry(0, 0, drawerWidth, height());
        m_drawer->setStyleSheet(QStringLiteral("#llm_task_sidebar_drawer { background: %1; }"
                                               "#llm_task_sidebar_drawer_panel { background: %2; }")
                                    .arg(ThemeContextX::cssColor(QColor(0, 0, 0), 0.32),
                                         ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow)));
    } else {
        m_sidebar->setVisible(inlineSidebar);
        if (inlineSidebar)
            m_sidebar->setFixedWidth(qRound(chat_screens::sidebarWidth(width())));
    }
    m_sidebarToggle->setIcon(AppIcons::icon(inlineSidebar ? QStringLiteral("menu_open") : QStringLiteral("menu"),
                                            theme.colorScheme.onSurfaceVariant, 22));
    m_sidebarToggle->setToolTip(inlineSidebar
                                    ? llm_chat_page_parts::text(m_container, "llm.hide_projects", "隐藏项目列表")
                                    : llm_chat_page_parts::text(m_container, "llm.show_projects", "显示项目列表"));
    // The width left for the conversation, which the later choices use. It must come after the
    // sidebar's fixed width is set. If a sidebar took 280 of a 1,200 page, 920 would remain.
    const double toolbarWidth = width() - (inlineSidebar ? m_sidebar->width() : 0);
    m_toolbarWide = chat_screens::toolbarWide(toolbarWidth);
    m_save->setToolButtonStyle(m_toolbarWide ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    m_actionsViewport->setMaximumWidth(qRound(chat_screens::toolbarActionsViewportLimit(toolbarWidth)));
    m_filesButton->setCompact(!m_toolbarWide);
    // The workspace settings button is offered in the compact toolbar only.
    m_workspaceSettings->setVisible(!m_toolbarWide);
    updateProviderSummary();
    // The files panel stands beside a conversation area of 900, else below it.
    const bool beside = chat_screens::sidePanelBeside(toolbarWidth);
    m_workspaceLayout->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_filesPanel->setCompact(!beside);
    if (beside) {
        // Lifts the height limits of the stacked arrangement before fixing the width.
        m_filesPanel->setMinimumHeight(0);
        m_filesPanel->setMaximumHeight(QWIDGETSIZE_MAX);
        m_filesPanel->setFixedWidth(qRound(chat_screens::sidePanelWidth(toolbarWidth)));
    } else {
        // setFixedWidth set both the minimum and the maximum, so both have to be released when the
        // panel moves below.
        m_filesPanel->setMinimumWidth(0);
        m_filesPanel->setMaximumWidth(QWIDGETSIZE_MAX);
        m_filesPanel->setMinimumHeight(128);
        m_filesPanel->setMaximumHeight(int(chat_screens::kFilesPanelStackedMaxHeight));
    }
    // Draws the border on the edge that faces the conversation: left when beside it, top when
    // below.
    m_filesPanel->setStyleSheet(
        QStringLiteral("#llm_project_files_panel { border-%1: 1px solid %2; }")
            .arg(beside ? QStringLiteral("left") : QStringLiteral("top"), theme.colorScheme.outlineVariant.name()));
    // The files panel wins; the run workspace stands beside the conversation
    // or, when there is no room, opens from the toolbar as a sheet.
    const bool runWorkspaceWanted = !m_container.read(chatProjectFilesVisibleProvider)
                                    && m_runWorkspace->view() != RunWorkspacePanel::View::nothing;
    const bool runWorkspace = beside && runWorkspaceWanted;
    // The panel and the toolbar button exclude each other, since one needs beside and the other
    // its opposite.
    m_runWorkspace->setVisible(runWorkspace);
    m_openRunWorkspace->setVisible(runWorkspaceWanted && !beside);
    // The guide gives way to a wanted run workspace even if that can only open as a sheet.
    m_guidePlace->setVisible(!runWorkspaceWanted && !m_guideDismissed);
    if (runWorkspace)
        m_runWorkspace->setFixedWidth(qRound(chat_screens::sidePanelWidth(toolbarWidth)));
}

void LLMChatPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every width rule lives in arrange(), so a resize needs nothing else.
    arrange();
}

void LLMChatPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done at show rather than in the constructor, because the starting state depends on the size
    // of the window, which the page may not yet belong to when it is made.
    buildGuide();
    // A page can be shown many times; the loads belong to the first show only.
    if (!m_entryLoadsDone) {
        m_entryLoadsDone = true;
        // None is awaited: each keeps its failure in its own state.
        m_container.invalidate(llmProviderListProvider);
        fireAndForget(m_container.notifier(availableToolsProvider).load());
        fireAndForget(m_container.notifier(availableSkillsProvider).load());
        fireAndForget(m_container.notifier(webSearchConfigProvider).load());
    }
}

// Opens the run workspace as a sheet at the bottom of the window. It makes a second panel on the
// same container and leaves m_runWorkspace where it is, so closing the sheet has nothing to put
// back.
void LLMChatPage::showCompactRunWorkspace()
{
    QWidget *host = window();
    const ThemeData &theme = ThemeContextX::of(this);
    auto *sheet = new QDialog(host, Qt::Dialog | Qt::FramelessWindowHint);
    sheet->setObjectName(MCPDebugKeys::llmRunWorkspaceSheet());
    // Frameless, it shows no title; a screen reader still names it by one.
    sheet->setWindowTitle(m_openRunWorkspace->toolTip());
    // Closing deletes the sheet together with its panel, so each opening starts with a new one.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setAttribute(Qt::WA_StyledBackground);
    sheet->setStyleSheet(QStringLiteral("#llm_run_workspace_sheet { background: %1; border-top: 1px solid %2; }"
                                        "#llm_run_workspace_sheet_handle { background: %3; border-radius: 2px; }")
                             .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow),
                                  ThemeContextX::cssColor(theme.colorScheme.outlineVariant),
                                  ThemeContextX::cssColor(theme.colorScheme.onSurfaceVariant, 0.4)));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(8);
    auto *handle = new QFrame(sheet);
    handle->setObjectName(MCPDebugKeys::llmRunWorkspaceSheetHandle());
    handle->setFixedSize(32, 4);
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    // A bottom sheet's usual limits: at most 640 wide and 9/16 of the window
    // high, standing on the window's bottom edge; the panel takes 0.88 of it.
    const QRect area(host->mapToGlobal(QPoint(0, 0)), host->size());
    // In a window of 800 by 960 the sheet is 640 wide and 540 high, and the panel 475.
    const int sheetWidth = std::min(area.width(), 640);
    const int sheetHeight = qRound(area.height() * 9.0 / 16.0);
    auto *panel = new RunWorkspacePanel(m_container, sheet);
    panel->setFixedHeight(qRound(sheetHeight * 0.88));
    layout->addWidget(panel);
    layout->addStretch(1);
    sheet->setFixedSize(sheetWidth, sheetHeight);
    // Works in global coordinates, because a dialog is a window of its own. In the same example
    // the sheet stands 80 from the left and 420 from the top of the window.
    sheet->move(area.x() + (area.width() - sheetWidth) / 2, area.y() + area.height() - sheetHeight);
    returnFocusAfterClose(sheet);
    // open() returns at once and blocks only the host window, so no nested event loop runs here.
    // The sheet must therefore live on the heap.
    sheet->open();
}
