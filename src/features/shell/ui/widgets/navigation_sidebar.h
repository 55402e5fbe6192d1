/*
 * Declares the sidebar and its rows. The owner drives the sidebar through setExpanded() and
 * setSidebarWidth(), while selection, texts and colours follow the router and the watched
 * providers by themselves. Rows hold only display state and report activation through tapped(), so
 * navigation stays in the sidebar.
 */
#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_data.h"
#include "features/shell/presentation/models/navigation_item.h"

#include <QtWidgets/QWidget>

#include <optional>

class AppRouter;
class QLabel;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

// One destination row: icon and, while labels show, its label.
class NavigationSidebarItem final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NavigationSidebarItem)

public:
    explicit NavigationSidebarItem(NavigationItem item, QWidget *parent = nullptr);
    ~NavigationSidebarItem() override;

    const NavigationItem &item() const { return m_item; }
    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // Without the label the row centres its icon and offers the text as a tooltip.
    void setShowLabel(bool show);
    bool showsLabel() const { return m_showLabel; }
    void setTheme(const ThemeData &theme);

Q_SIGNALS:
    // Emitted for a left click, for Return, Enter or Space, and for a press through the
    // accessibility interface.
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    NavigationItem m_item;
    QString m_label;
    bool m_selected = false;
    bool m_showLabel = true;
    bool m_hovered = false;
    ThemeData m_theme;
};

// The collapsible destination list on the left of the shell.
class NavigationSidebar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NavigationSidebar)

public:
    NavigationSidebar(ProviderContainer &container, AppRouter &router, QWidget *parent = nullptr);
    ~NavigationSidebar() override;

    // Animates only when visible and already given a state; repeating the same state does nothing.
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    void setSidebarWidth(double width);
    QList<NavigationSidebarItem *> items() const { return m_items; }
    int selectedIndex() const { return m_selectedIndex; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyProgress(double progress);
    void buildBrand(QVBoxLayout *column);
    void buildDestinationList(QVBoxLayout *column);
    void buildCollapseToggle();
    void followTheme();
    void relabel();
    void updateSelection();
    void placeCollapseButton();

    ProviderContainer &m_container;
    AppRouter &m_router;
    // Plain pointers: the rows belong to the list widget through Qt's parent ownership.
    QList<NavigationSidebarItem *> m_items;
    // Held as QWidget because the divider class is local to the source file.
    QList<QWidget *> m_dividers;
    QVBoxLayout *m_list = nullptr;
    QLabel *m_brandIcon = nullptr;
    QLabel *m_brandTitle = nullptr;
    QLabel *m_slogan = nullptr;
    QWidget *m_brandText = nullptr;
    QToolButton *m_collapse = nullptr;
    QVariantAnimation *m_animation = nullptr;
    // The last state asked for, empty until the first setExpanded() call.
    std::optional<bool> m_expandedSet;
    bool m_expanded = true;
    double m_sidebarWidth = kSidebarDefaultWidth;
    // From 0 (collapsed) to 1 (expanded), with values between during the animation.
    double m_progress = 1.0;
    bool m_showLabels = true;
    int m_selectedIndex = 0;
    std::optional<I18nService> m_tables;
    ThemeData m_theme;
    // Declared last and so destroyed first, before the members its callbacks use.
    ProviderWatcher m_watcher;
};
