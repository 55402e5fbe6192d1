#pragma once

#include "core/state/provider_watcher.h"
#include "core/widgets/access/access_block.h"
#include "features/llm/domain/models/chat/chat_project.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QWidget>

#include <optional>

class ChatInput;
class ChatProjectFilesButton;
class ChatProjectFilesPanel;
class ElidingComboBox;
class FeatureGuideCard;
class PermissionBlockedView;
class ProgressRing;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class RunWorkspacePanel;
class WorkspaceSettingsButton;

// The assistant's page: the task sidebar, the conversation column with its
// toolbar, guide, message list and composer, and one optional side panel.
class LLMChatPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LLMChatPage)

public:
    LLMChatPage(ProviderContainer &container, std::optional<QString> initialPrompt, QWidget *parent = nullptr);
    ~LLMChatPage() override;

    const std::optional<QString> &initialPrompt() const { return m_initialPrompt; }
    // The route keeps the page and hands it a new prompt.
    void setInitialPrompt(std::optional<QString> prompt);

    bool sidebarInline() const;
    bool isToolbarWide() const { return m_toolbarWide; }
    bool guideShown() const;
    // The slide-in sidebar of a window narrower than 900.
    bool hasSidebarDrawer() const;
    bool sidebarDrawerOpen() const { return m_drawerOpen; }
    void openCompactTaskSidebar();
    void closeCompactTaskSidebar();
    ChatInput *composer() const { return m_composer; }
    // The whole page is the blocked view while the project list fails that way.
    PermissionBlockedView *blockedView() const { return m_blocked; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSidebar();
    void buildWorkspace();
    void buildDrawer();
    void followState();
    void buildToolbar();
    void buildToolbarTitle(QHBoxLayout *row);
    void buildToolbarActions(QHBoxLayout *row);
    // Expanded as asked, else as the window's size says.
    void buildGuide(std::optional<bool> expanded = std::nullopt);
    void retranslateGuide();
    void applyTexts();
    void arrange();
    void updateTitle();
    void updateSaveButton();
    void toggleSidebar();
    void dismissGuide();
    void updateBlocked();
    void updateProviderSummary();
    void updateProviderWidgets();
    void fitActionsViewport();
    void createTask();
    void chooseWorkspace(const QList<ChatProject> &projects);
    // Below the side-by-side width the run workspace opens as a modal bottom sheet.
    void showCompactRunWorkspace();
    QCoro::Task<> createRootThread(ChatProject project);
    QCoro::Task<> createProject();
    // The route the Parts give for adding a model ("settings"); without the
    // local service it also says that model services come from it.
    void goToModelSettings();
    QCoro::Task<> switchProvider(QString projectId, QString providerId);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    Subscription m_connection;
    std::optional<QString> m_initialPrompt;
    bool m_sidebarVisible = true;
    bool m_guideDismissed = false;
    bool m_toolbarWide = false;
    bool m_entryLoadsDone = false;
    bool m_drawerOpen = false;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_content = nullptr;
    QHBoxLayout *m_row = nullptr;
    PermissionBlockedView *m_blocked = nullptr;
    std::optional<AccessBlock> m_block;
    QWidget *m_drawer = nullptr;
    QWidget *m_drawerPanel = nullptr;
    QWidget *m_sidebar = nullptr;
    QToolButton *m_newTask = nullptr;
    QToolButton *m_addWorkspace = nullptr;
    QWidget *m_projectListPlace = nullptr;
    QWidget *m_column = nullptr;
    QWidget *m_toolbar = nullptr;
    QToolButton *m_sidebarToggle = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_agentBadge = nullptr;
    QLabel *m_gitLine = nullptr;
    QToolButton *m_save = nullptr;
    QToolButton *m_openRunWorkspace = nullptr;
    QScrollArea *m_actionsViewport = nullptr;
    ProgressRing *m_providersLoading = nullptr;
    QLabel *m_providersFailed = nullptr;
    QWidget *m_noProvider = nullptr;
    ElidingComboBox *m_providerSelector = nullptr;
    QLabel *m_providerArrow = nullptr;
    WorkspaceSettingsButton *m_workspaceSettings = nullptr;
    QWidget *m_guidePlace = nullptr;
    FeatureGuideCard *m_guide = nullptr;
    QWidget *m_messageListPlace = nullptr;
    QWidget *m_composerPlace = nullptr;
    ChatInput *m_composer = nullptr;
    QWidget *m_workspace = nullptr;
    QBoxLayout *m_workspaceLayout = nullptr;
    ChatProjectFilesPanel *m_filesPanel = nullptr;
    ChatProjectFilesButton *m_filesButton = nullptr;
    RunWorkspacePanel *m_runWorkspace = nullptr;
};
