/*
 * Declares the rows of a sidebar: a shared base with an actions button, a menu and hover and focus
 * state, one row type for a thread and one for a project. A subclass fills body() and hands its
 * button to finishLayout; the base gets the menu from menuItems() and has handleMenu() for the
 * value picked. What the user asks for leaves a row as a signal, so whoever creates the row
 * connects to it and carries out the request. The accessible... virtuals describe a row to the
 * accessibility side without exposing its type.
 */
#pragma once

#include "core/state/provider_watcher.h"
#include "protocol/llm/llm_messages.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;
class QToolButton;

// The registered rows of one sidebar, for Home and End.
class TaskSidebarFocusController final
{
public:
    void registerRow(QWidget *row);
    void unregisterRow(QWidget *row);
    bool contains(QWidget *row) const { return m_rows.contains(row); }
    // Focuses the top-most (first) or bottom-most row on screen, by y then x,
    // and scrolls it into view within scroll (when given).
    void focusBoundary(bool first, QScrollArea *scroll) const;

private:
    // An entry turns null by itself when its widget is destroyed, so a row that was never
    // unregistered leaves no dangling pointer. Code that walks the list has to skip the null
    // entries.
    QList<QPointer<QWidget>> m_rows;
};

// Shared by the task and project rows: one focus stop, an actions button
// that shows while the row is useful, the menu by button, right click,
// Shift+F10 or the Menu key, and one accessibility node with custom actions.
class TaskSidebarRow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskSidebarRow)

public:
    struct MenuItem
    {
        QString value; // empty: a divider
        QString label;
        bool danger = false;
        QString key;
    };

    ~TaskSidebarRow() override;

    void setFocusController(TaskSidebarFocusController *controller, QScrollArea *scroll);
    bool actionsVisible() const;
    QToolButton *actionsButton() const { return m_actions; }
    // The open menu (for tests), or none.
    QWidget *openMenu() const { return m_menu; }

    virtual QString accessibleLabel() const = 0;
    virtual QStringList accessibleActionNames() const = 0;
    virtual void triggerAccessibleAction(int index) = 0;
    virtual bool accessibleSelected() const { return false; }
    // Three answers are possible: nullopt for a row that cannot expand, false for collapsed, true
    // for expanded. Thread rows keep the default.
    virtual std::optional<bool> accessibleExpanded() const { return std::nullopt; }
    virtual void activate() = 0;

    void showMenu();
    // focusNextChild() is protected in QWidget, so outside code needs this forwarder. It follows
    // the tab order and may therefore land on a widget that is not a row.
    void focusNextRow() { focusNextChild(); }

protected:
    TaskSidebarRow(ProviderContainer &container, QWidget *parent);
    // Subclasses build the content into body() and call finishLayout.
    QWidget *body() const { return m_body; }
    void finishLayout(QToolButton *actions);
    virtual QList<MenuItem> menuItems() const = 0;
    virtual void handleMenu(const QString &value) = 0;
    // True keeps the actions button up without hover or focus: for a thread row while it is
    // selected, for a project row while it is current.
    virtual bool keepActionsShown() const = 0;
    void updateActionsVisibility();
    void announceNameChange();
    QString tr(const char *key, const char *fallback = nullptr) const;

    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Held by reference, so the container has to outlive the row.
    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    bool m_hovered = false;
    bool m_focused = false;

private:
    void openMenuAt(const QPoint &globalPos);

    QWidget *m_body = nullptr;
    QToolButton *m_actions = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    // Turns null when the menu is destroyed, so openMenu() cannot return a stale pointer.
    QPointer<QWidget> m_menu;
    // The controller is no QObject, so QPointer cannot watch it as it does the scroll area. It has
    // to stay alive for as long as the row may use it.
    TaskSidebarFocusController *m_focusController = nullptr;
    QPointer<QScrollArea> m_scroll;
    bool m_shownActions = false;
};

class TaskSidebarThreadRow final : public TaskSidebarRow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskSidebarThreadRow)

public:
    TaskSidebarThreadRow(ProviderContainer &container, QString sectionId, QString projectName, llmpb::Thread thread,
                         bool selected, int indent, QWidget *parent = nullptr);
    ~TaskSidebarThreadRow() override;

    const llmpb::Thread &thread() const { return m_thread; }
    bool running() const { return m_running; }
    QString titleText() const;
    QString statusIconName() const;
    QString unreadBadgeText() const; // empty without a badge

    QString accessibleLabel() const override;
    QStringList accessibleActionNames() const override;
    void triggerAccessibleAction(int index) override;
    bool accessibleSelected() const override { return m_selected; }
    void activate() override;

Q_SIGNALS:
    void selectRequested();
    void renameRequested();
    void lifecycleRequested(llmpb::ThreadLifecycleAction action);
    void focusParentRequested();

protected:
    QList<MenuItem> menuItems() const override;
    void handleMenu(const QString &value) override;
    bool keepActionsShown() const override { return m_selected; }
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();

    QString m_sectionId;
    QString m_projectName;
    llmpb::Thread m_thread;
    // Feeds both accessibleSelected() and keepActionsShown(), so the two cannot disagree.
    bool m_selected = false;
    bool m_running = false;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_badge = nullptr;
};

// The row keeps its own copy of these values, so a later change to the caller's struct does not
// reach it.
struct ProjectRowInput
{
    QString projectId;
    QString name;
    QString subtitle;
    int taskCount = 0;
    bool current = false;
    bool expanded = true;
};

// Reports expansion rather than selection: accessibleSelected() stays at the base's false even for
// the current project.
class ProjectSidebarProjectRow final : public TaskSidebarRow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectSidebarProjectRow)

public:
    ProjectSidebarProjectRow(ProviderContainer &container, ProjectRowInput input, QWidget *parent = nullptr);
    ~ProjectSidebarProjectRow() override;

    const ProjectRowInput &input() const { return m_input; }
    bool compact() const;
    QString subtitleText() const;

    QString accessibleLabel() const override;
    QStringList accessibleActionNames() const override;
    void triggerAccessibleAction(int index) override;
    // Holds a value in every case, so a project with a taskCount of 0 is still announced as
    // expanded or collapsed.
    std::optional<bool> accessibleExpanded() const override { return m_input.expanded; }
    // Only asks for the toggle. m_input.expanded keeps its value here, so the receiver of the
    // signal decides whether the state changes.
    void activate() override { Q_EMIT toggleRequested(); }

Q_SIGNALS:
    void toggleRequested();
    // Right arrow on a collapsed project: expand, then focus into the tree.
    void expandIntoRequested();
    void actionRequested(const QString &value);

protected:
    QList<MenuItem> menuItems() const override;
    void handleMenu(const QString &value) override;
    bool keepActionsShown() const override { return m_input.current; }
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyCompact();

    ProjectRowInput m_input;
    QLabel *m_name = nullptr;
    QLabel *m_subtitle = nullptr;
    QToolButton *m_expand = nullptr;
};

// Installs the accessibility factory of the sidebar rows (once).
void installTaskSidebarAccessibility();
