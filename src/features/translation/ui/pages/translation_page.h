#pragma once

#include "core/state/provider_watcher.h"

#include <QtWidgets/QWidget>

class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;
class LanguagePairSelector;
class PermissionBlockedView;
class ProviderContainer;
class TranslationModeSelector;

// The translation workbench: text, file, subtitle and language detection tabs
// under a mode bar and a language bar. The tabs' data lives in providers that
// outlast the page; a tab off screen is let go and made again when shown.
class TranslationPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TranslationPage)

public:
    static constexpr int kTabCount = 4;

    explicit TranslationPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~TranslationPage() override;

    int currentTab() const;
    void selectTab(int index);
    QTabBar *tabBar() const { return m_tabs; }
    QWidget *currentTabContent() const { return m_content; }
    QWidget *connectionIndicator() const { return m_connection; }
    PermissionBlockedView *blockedView() const { return m_blocked; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateBlock();
    void handleTabChanged(int index);
    void showTabContent(int index);
    void applyTexts();
    void applyWidth();
    void rebuildConnectionIndicator();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QLabel *m_title = nullptr;
    QWidget *m_headerRow = nullptr;
    QWidget *m_connection = nullptr;
    QWidget *m_body = nullptr;
    QTabBar *m_tabs = nullptr;
    QWidget *m_modeBar = nullptr;
    TranslationModeSelector *m_mode = nullptr;
    QWidget *m_langBar = nullptr;
    LanguagePairSelector *m_pair = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_content = nullptr;
    PermissionBlockedView *m_blocked = nullptr;
    bool m_compact = false;
    bool m_wide = false;
};
