#pragma once

#include "core/state/provider_watcher.h"

#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;
class ActiveTasksPanel;
class CategoryFilterBar;
class CompletedTasksPanel;
class ProviderContainer;

// The task monitor: title (and where it was opened from), clear-filter and
// refresh, the active and completed tabs under the category chips.
class TaskMonitorPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskMonitorPage)

public:
    TaskMonitorPage(ProviderContainer &container, std::optional<QString> knowledgeBaseId, int initialTab,
                    QWidget *parent = nullptr);
    ~TaskMonitorPage() override;

    // The line under the title: the id whole up to 12 characters, else its
    // first 12 and "...".
    static QString shortKnowledgeBaseId(const QString &id);

    int selectedTab() const { return m_selectedTab; }
    void selectTab(int index);
    QToolButton *refreshButton() const { return m_refresh; }
    ActiveTasksPanel *activePanel() const { return m_active; }
    CompletedTasksPanel *completedPanel() const { return m_completed; }

private:
    void handleTabChanged(int index);
    void clearFilter();
    void refreshHeader();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    int m_selectedTab = 0;
    QLabel *m_title = nullptr;
    QLabel *m_filterLine = nullptr;
    QToolButton *m_clearFilter = nullptr;
    QToolButton *m_refresh = nullptr;
    QTabBar *m_tabs = nullptr;
    CategoryFilterBar *m_filterBar = nullptr;
    QStackedWidget *m_panels = nullptr;
    ActiveTasksPanel *m_active = nullptr;
    CompletedTasksPanel *m_completed = nullptr;
};
