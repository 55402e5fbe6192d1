#pragma once

#include "core/state/provider_watcher.h"
#include "features/llm/domain/models/chat/chat_project.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QWidget>

#include <optional>

class ChatProjectFilesButton;
class ChatProjectFilesPanel;
class FeatureGuideCard;
class QBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class RunWorkspacePanel;

// The assistant's page: the task sidebar, the conversation column with its
// toolbar and guide, and one optional side panel. The message list, the
// composer, the sidebar's list and the run workspace fill their places later.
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

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildSidebar();
    void buildToolbar();
    void buildGuide();
    void applyTexts();
    void arrange();
    void updateTitle();
    void updateSaveButton();
    void toggleSidebar();
    void dismissGuide();
    void createTask();
    void chooseWorkspace(const QList<ChatProject> &projects);
    QCoro::Task<> createRootThread(ChatProject project);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    Subscription m_connection;
    std::optional<QString> m_initialPrompt;
    bool m_sidebarVisible = true;
    bool m_guideDismissed = false;
    bool m_toolbarWide = false;
    bool m_entryLoadsDone = false;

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
    QScrollArea *m_actionsViewport = nullptr;
    QWidget *m_guidePlace = nullptr;
    FeatureGuideCard *m_guide = nullptr;
    QWidget *m_messageListPlace = nullptr;
    QWidget *m_composerPlace = nullptr;
    QWidget *m_workspace = nullptr;
    QBoxLayout *m_workspaceLayout = nullptr;
    ChatProjectFilesPanel *m_filesPanel = nullptr;
    ChatProjectFilesButton *m_filesButton = nullptr;
    RunWorkspacePanel *m_runWorkspace = nullptr;
};
