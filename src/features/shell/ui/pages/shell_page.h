#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_data.h"

#include <QtWidgets/QWidget>

#include <optional>

class AppRouter;
class AppStatusBar;
class AppTopBar;
class NavigationSidebar;
class QFrame;
class ShellContentPanel;
class SidebarResizeHandle;

// The frame around every routed page: sidebar, resize handle, content panel
// with the top bar over the branch pages, and the status bar.
class ShellPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShellPage)

public:
    ShellPage(ProviderContainer &container, AppRouter &router, QWidget *parent = nullptr);
    ~ShellPage() override;

    double sidebarWidth() const { return m_sidebarWidth; }
    void setSidebarWidth(double width);
    bool isExpanded() const { return m_expanded; }
    NavigationSidebar *sidebar() const { return m_sidebar; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateLayout();
    void publishMetrics();
    void retextHandle();
    void keepFocusOnPage(QWidget *old, QWidget *now);

    ProviderContainer &m_container;
    AppRouter &m_router;
    QMetaObject::Connection m_focusWatch;
    // Whether the window's last focus was on the page, across a deactivation.
    bool m_focusWasOnPage = false;
    double m_sidebarWidth = 240;
    bool m_expanded = true;
    std::optional<bool> m_expandedChoice;
    ThemeData m_theme;
    std::optional<I18nService> m_tables;
    NavigationSidebar *m_sidebar = nullptr;
    SidebarResizeHandle *m_handle = nullptr;
    QFrame *m_line = nullptr;
    ShellContentPanel *m_panel = nullptr;
    QWidget *m_column = nullptr;
    AppTopBar *m_topBar = nullptr;
    AppStatusBar *m_statusBar = nullptr;
    bool m_publishScheduled = false;
    ProviderWatcher m_watcher;
};
