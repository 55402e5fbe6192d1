/*
 * Implements the focusable rows of the sidebar: a shared base with keyboard, mouse, menu and
 * accessibility handling, and two kinds of row on top, for threads and for projects. A subclass
 * builds its content in the body and then hands its menu button to finishLayout(), which wires
 * hover, focus and clicks. Menu choices and accessibility actions both end in handleMenu(), and
 * the rows answer by emitting signals, leaving the work to whoever listens. The focus controller
 * keeps weak pointers to rows so that Home and End can jump between them.
 */
#include "features/llm/ui/widgets/project_list/task_sidebar_rows.h"

#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/state/reduced_motion_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/context_menu_region.h"
#include "core/widgets/focus/desktop_focus_outline.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_goal_providers.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/run_session_registry.h"
#include "features/llm/presentation/screens/task_sidebar_rules.h"

#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace {

// Gives a default-constructed service when the provider holds none, so labels can be built at any
// time.
I18nService taskSidebarI18n(ProviderContainer &container)
{
    const std::optional<I18nService> service = container.read(effectiveI18nProvider);
    return service ? *service : I18nService();
}

// One node per row with the row's menu as custom actions.
class SidebarRowAccessible final : public QAccessibleWidget
{
public:
    explicit SidebarRowAccessible(TaskSidebarRow *row)
        : QAccessibleWidget(row, QAccessible::Button)
    {
    }

    TaskSidebarRow *row() const { return static_cast<TaskSidebarRow *>(widget()); }

    // Reporting no children hides the labels and buttons inside the row from assistive tools. What
    // they offer has to come through the name, the state and the actions instead.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text kind) const override
    {
        // The name is built from the row's data on each request, so there is no stored text to
        // keep up to date.
        if (kind == QAccessible::Name)
            return row()->accessibleLabel();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = row()->accessibleSelected();
        // Three answers are possible: empty leaves the row without any expandable state, true
        // reports it as expanded and false as collapsed.
        if (const std::optional<bool> expanded = row()->accessibleExpanded()) {
            s.expandable = true;
            s.expanded = *expanded;
            s.collapsed = !*expanded;
        }
        return s;
    }

    // The press action comes first, followed by the row's own names in their order.
    QStringList actionNames() const override { return QStringList{pressAction()} + row()->accessibleActionNames(); }
    QString localizedActionName(const QString &name) const override { return name; }
    QString localizedActionDescription(const QString &name) const override { return name; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction()) {
            row()->activate();
            return;
        }
        // The position in this list is the index passed on, so a row's accessibleActionNames() and
        // triggerAccessibleAction() must agree on the order. A name that is not found gives -1 and
        // does nothing.
        const int index = row()->accessibleActionNames().indexOf(name);
        if (index >= 0)
            row()->triggerAccessibleAction(index);
    }
};

// Qt asks the installed factories about objects of every class; a null result tells it to look
// elsewhere.
QAccessibleInterface *sidebarRowFactory(const QString &, QObject *object)
{
    if (auto *row = qobject_cast<TaskSidebarRow *>(object))
        return new SidebarRowAccessible(row);
    return nullptr;
}

QString iconFor(task_sidebar::StatusIcon icon)
{
    switch (icon) {
    case task_sidebar::StatusIcon::sync:
        return QStringLiteral("sync");
    case task_sidebar::StatusIcon::waiting:
        return QStringLiteral("help_outline");
    case task_sidebar::StatusIcon::failed:
        return QStringLiteral("error_outline");
    case task_sidebar::StatusIcon::pinned:
        return QStringLiteral("push_pin");
    case task_sidebar::StatusIcon::chat:
        return QStringLiteral("chat_bubble");
    }
    // Reached only by a value outside the cases above, for which there is no icon name.
    return {};
}

} // namespace

void installTaskSidebarAccessibility()
{
    // The initialiser of a static local runs once, so the factory is installed a single time
    // however many rows are constructed.
    static const bool installed = [] {
        QAccessible::installFactory(sidebarRowFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// ---- focus controller

void TaskSidebarFocusController::registerRow(QWidget *row)
{
    // Rows do not unregister when destroyed, so pointers that have become null are swept out here,
    // before a new one is added. A null row or one already in the list is ignored.
    m_rows.removeIf([](const QPointer<QWidget> &known) { return known.isNull(); });
    if (row && !m_rows.contains(row))
        m_rows.append(row);
}

void TaskSidebarFocusController::unregisterRow(QWidget *row)
{
    m_rows.removeAll(row);
}

// Moves the focus to the first or last usable row as seen on screen. Registration order is no
// help, because a rebuilt row is appended at the end of the list wherever it stands.
void TaskSidebarFocusController::focusBoundary(bool first, QScrollArea *scroll) const
{
    QList<QWidget *> rows;
    QList<QPoint> positions;
    for (const QPointer<QWidget> &row : m_rows) {
        // Passes over rows that are gone, hidden, disabled or unable to take the focus.
        if (!row || !row->isVisible() || row->focusPolicy() == Qt::NoFocus || !row->isEnabled())
            continue;
        rows.append(row);
        // Both lists grow together, so an index means the same row in each; the order computed
        // below relies on that.
        positions.append(row->mapToGlobal(QPoint(0, 0)));
    }
    if (rows.isEmpty())
        return;
    // The result holds indexes, not positions: an order of 2, 0, 1 makes rows[2] the first row and
    // rows[1] the last.
    const QList<int> order = task_sidebar::screenOrder(positions);
    QWidget *target = rows[first ? order.first() : order.last()];
    target->setFocus(Qt::OtherFocusReason);
    // Scrolling is tried only when the row lies inside this area, since mapTo() needs the content
    // widget to be an ancestor.
    if (scroll && scroll->widget() && scroll->widget()->isAncestorOf(target)) {
        const QPoint topLeft = target->mapTo(scroll->widget(), QPoint(0, 0));
        const int viewport = scroll->viewport()->height();
        // The first row is aligned with the top edge, the last with the bottom edge. A last row at
        // y 900 with height 52 in a viewport of 400 gives 900 + 52 - 400 = 552; at y 100 the
        // result would be -248 and is raised to 0.
        const int value = first ? topLeft.y() : topLeft.y() + target->height() - viewport;
        scroll->verticalScrollBar()->setValue(std::max(0, value));
    }
}

// ---- shared row

TaskSidebarRow::TaskSidebarRow(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    // Done before the row can be asked for its accessible interface, so that the factory above
    // gets to answer.
    installTaskSidebarAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Subclasses lay out their content inside this widget. The outer layout holds just the focus
    // outline around it, so its margins can be changed without touching the content.
    m_body = new QWidget(this);
    m_body->setObjectName(MCPDebugKeys::llmSidebarRowBody());
    m_body->setAttribute(Qt::WA_StyledBackground);
    m_body->setMinimumHeight(48);
    outer->addWidget(new DesktopFocusOutline(m_body, 8, this, this));
}

// No unregistering here: the list that owns the controller destroys it before
// its child rows, and a rebuilt row is freed later still. The controller holds
// its rows weakly instead.
TaskSidebarRow::~TaskSidebarRow() = default;

QString TaskSidebarRow::tr(const char *key, const char *fallback) const
{
    return i18n::tr(&m_container, QString::fromUtf8(key), fallback ? QString::fromUtf8(fallback) : QString());
}

// Must be called after the subclass has created its child widgets, because the event filter goes
// only to children that exist at this moment. A label added later would not have its clicks caught
// by it.
void TaskSidebarRow::finishLayout(QToolButton *actions)
{
    m_actions = actions;
    // The row itself is the stop for keyboard focus; the button is reached by the menu keys
    // instead.
    m_actions->setFocusPolicy(Qt::NoFocus);
    m_actions->setAutoRaise(true);
    m_actions->setFixedSize(48, 48);
    m_actions->setIcon(
        AppIcons::icon(QStringLiteral("more_horiz"), ThemeContextX::of(this).colorScheme.onSurfaceVariant, 20));
    // Opacity hides the button while it keeps its 48 pixels in the layout, so the title does not
    // shift on hover. It also stays visible in Qt's sense, which showMenu() checks for.
    m_opacity = new QGraphicsOpacityEffect(m_actions);
    m_opacity->setOpacity(0);
    m_actions->setGraphicsEffect(m_opacity);
    // An unseen button must not take clicks, so it lets the mouse through to what lies beneath it.
    m_actions->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    connect(m_actions, &QToolButton::clicked, this, [this] {
        if (actionsVisible())
            openMenuAt(m_actions->mapToGlobal(QPoint(0, m_actions->height())));
    });
    // The filter is installed on nested children too, since findChildren() searches recursively.
    // The actions button is left out because its click opens the menu.
    for (QWidget *child : findChildren<QWidget *>())
        if (child != m_actions)
            child->installEventFilter(this);
    updateActionsVisibility();
}

// A subclass can ask for the button to stay; otherwise hover or focus is enough on its own.
bool TaskSidebarRow::actionsVisible() const
{
    return keepActionsShown() || m_hovered || m_focused;
}

void TaskSidebarRow::updateActionsVisibility()
{
    // Hover and focus events can only be shown on a button that finishLayout() has already set.
    if (!m_actions)
        return;
    const bool visible = actionsVisible();
    // Switched at once and not at the end of the fade: the button takes clicks as soon as it
    // starts to appear and none once it starts to go.
    m_actions->setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    // Both the remembered state and the real opacity have to match. At 0.4, in the middle of a
    // fade, the test fails and the code goes on to the target.
    if (visible == m_shownActions && m_opacity->opacity() == (visible ? 1.0 : 0.0))
        return;
    m_shownActions = visible;
    const double target = visible ? 1.0 : 0.0;
    if (m_container.read(reducedMotionProvider)) {
        m_opacity->setOpacity(target);
        return;
    }
    // No start value is set, so the fade begins at the current opacity. The effect is its parent,
    // so destroying the effect also ends the animation.
    auto *fade = new QPropertyAnimation(m_opacity, "opacity", m_opacity);
    fade->setDuration(120);
    fade->setEndValue(target);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void TaskSidebarRow::announceNameChange()
{
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

// Leaves the old controller before joining the new one, so the row is not kept in two lists.
// Passing null only takes it out.
void TaskSidebarRow::setFocusController(TaskSidebarFocusController *controller, QScrollArea *scroll)
{
    if (controller == m_focusController)
        return;
    if (m_focusController)
        m_focusController->unregisterRow(this);
    m_focusController = controller;
    m_scroll = scroll;
    if (m_focusController)
        m_focusController->registerRow(this);
}

void TaskSidebarRow::showMenu()
{
    // Treating the row as focused brings up the button, which serves as the anchor for a menu
    // opened from the keyboard.
    m_focused = true;
    updateActionsVisibility();
    // The menu opens at the lower left corner of the button.
    if (m_actions && m_actions->isVisible())
        openMenuAt(m_actions->mapToGlobal(QPoint(0, m_actions->height())));
}

// Builds the menu anew from menuItems() on each call, so its entries match the row's state at that
// time.
void TaskSidebarRow::openMenuAt(const QPoint &globalPos)
{
    // A menu still open from an earlier call is closed first, so a row shows one at a time.
    if (m_menu)
        m_menu->close();
    auto *menu = new QMenu(this);
    // Each menu is used once and frees itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const ThemeData &theme = ThemeContextX::of(this);
    for (const MenuItem &item : menuItems()) {
        // An item without a value stands for a separator.
        if (item.value.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.label);
        // An item's own key wins; without one the name is made from the value, so "pin" becomes
        // llm_sidebar_menu_pin.
        action->setObjectName(item.key.isEmpty() ? QStringLiteral("llm_sidebar_menu_") + item.value : item.key);
        // The value travels with the action because the visible label is translated and cannot
        // identify the choice.
        action->setData(item.value);
        if (item.danger)
            action->setIcon(AppIcons::icon(QStringLiteral("delete_outline"), theme.colorScheme.error, 18));
    }
    // The row may be destroyed between the choice and the next pass, for instance when the tree is
    // rebuilt, so the handler holds it weakly and checks again.
    QPointer<TaskSidebarRow> self(this);
    connect(menu, &QMenu::triggered, this, [self](QAction *action) {
        const QString value = action->data().toString();
        // The menu closes first; the chosen action runs on the next pass.
        QTimer::singleShot(0, self, [self, value] {
            if (self)
                self->handleMenu(value);
        });
    });
    m_menu = menu;
    // popup() returns at once, so the choice arrives through the triggered signal and not as a
    // return value.
    menu->popup(globalPos);
}

// Handles the keys common to both kinds of row. Subclasses deal with Left, Right and F2 first and
// pass the rest on to here.
void TaskSidebarRow::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_F10 && event->modifiers() & Qt::ShiftModifier) || key == Qt::Key_Menu) {
        showMenu();
        return;
    }
    // These keys are used up even when no controller is set, so they do not travel on to the
    // parent.
    if (key == Qt::Key_Home || key == Qt::Key_End) {
        if (m_focusController)
            m_focusController->focusBoundary(key == Qt::Key_Home, m_scroll);
        return;
    }
    if (key == Qt::Key_Enter || key == Qt::Key_Return || key == Qt::Key_Space) {
        activate();
        return;
    }
    // Down and Up follow Qt's tab order. The actions button takes no focus, so it is not a stop on
    // the way.
    if (key == Qt::Key_Down) {
        focusNextChild();
        return;
    }
    if (key == Qt::Key_Up) {
        focusPreviousChild();
        return;
    }
    // Unhandled keys go to QWidget, which ignores them and so lets the parent have them.
    QWidget::keyPressEvent(event);
}

void TaskSidebarRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    updateActionsVisibility();
    QWidget::enterEvent(event);
}

void TaskSidebarRow::leaveEvent(QEvent *event)
{
    // Hover and focus are tracked apart, so moving the mouse away does not hide the button of a
    // row that still has the focus.
    m_hovered = false;
    updateActionsVisibility();
    QWidget::leaveEvent(event);
}

void TaskSidebarRow::focusInEvent(QFocusEvent *event)
{
    m_focused = true;
    updateActionsVisibility();
    QWidget::focusInEvent(event);
}

void TaskSidebarRow::focusOutEvent(QFocusEvent *event)
{
    m_focused = false;
    updateActionsVisibility();
    QWidget::focusOutEvent(event);
}

void TaskSidebarRow::contextMenuEvent(QContextMenuEvent *event)
{
    openMenuAt(event->globalPos());
    // An accepted event is not offered to the parent, which might otherwise open a menu of its own
    // on top.
    event->accept();
}

void TaskSidebarRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the row and released outside does not activate it. Releases on
    // child widgets are caught by eventFilter() before they get here.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
    QWidget::mouseReleaseEvent(event);
}

bool TaskSidebarRow::eventFilter(QObject *watched, QEvent *event)
{
    // Clicks on the labels inside count as clicks on the row.
    if (event->type() == QEvent::MouseButtonRelease && watched != m_actions) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            activate();
            // Ends the event here. A label ignores the release and Qt would hand it up to the row,
            // where mouseReleaseEvent() would call activate() a second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- task row

TaskSidebarThreadRow::TaskSidebarThreadRow(ProviderContainer &container, QString sectionId, QString projectName,
                                           llmpb::Thread thread, bool selected, int indent, QWidget *parent)
    : TaskSidebarRow(container, parent)
    , m_sectionId(std::move(sectionId))
    , m_projectName(std::move(projectName))
    , m_thread(std::move(thread))
    , m_selected(selected)
{
    const QString projectId = QString::fromStdString(m_thread.project_id());
    const QString threadId = QString::fromStdString(m_thread.thread_id());
    setObjectName(MCPDebugKeys::llmTaskSidebarRow());
    // Space is left at the sides and 4 pixels below, which forms the gap to the next row.
    layout()->setContentsMargins(8, 0, 8, 4);
    // Set ahead of the style sheet, which takes its selector from this name.
    body()->setObjectName(MCPDebugKeys::llmTaskSidebarThread(m_sectionId, projectId, threadId));
    const ThemeData &theme = ThemeContextX::of(this);
    if (m_selected) {
        // A colour scheme may lack the container colour; an invalid one gives way to the plain
        // secondary colour.
        const QColor fill = theme.colorScheme.secondaryContainer.isValid() ? theme.colorScheme.secondaryContainer
                                                                           : theme.colorScheme.secondary;
        body()->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                                  .arg(body()->objectName(), fill.name(), theme.colorScheme.primary.name()));
    }
    auto *row = new QHBoxLayout(body());
    // The caller's indent shows the nesting: an indent of 32 puts the icon 44 pixels in, an indent
    // of 0 puts it at 12.
    row->setContentsMargins(indent + 12, 0, 0, 0);
    row->setSpacing(12);
    m_icon = new QLabel(body());
    m_icon->setObjectName(MCPDebugKeys::llmTaskSidebarStatusIcon());
    m_icon->setFixedSize(24, 24);
    row->addWidget(m_icon);
    m_title = new QLabel(body());
    m_title->setObjectName(MCPDebugKeys::llmTaskSidebarTitle());
    m_title->setMinimumWidth(20);
    // With the Ignored policy a long title does not push the sidebar wider; the label takes the
    // width left over, down to the minimum of 20 pixels.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);
    m_badge = new QLabel(body());
    m_badge->setObjectName(MCPDebugKeys::llmTaskSidebarUnread());
    m_badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 0 5px;")
                               .arg(theme.colorScheme.error.name(), theme.colorScheme.onError.name()));
    row->addWidget(m_badge);
    auto *actionsButton = new QToolButton(body());
    actionsButton->setObjectName(MCPDebugKeys::llmTaskSidebarThreadMenu(m_sectionId, projectId, threadId));
    row->addWidget(actionsButton);
    // Comes after the icon, title and badge exist, so they get the click filter, and before
    // refresh(), which sets a tooltip on the button.
    finishLayout(actionsButton);

    // Only the yes-or-no answer for this task redraws the row.
    m_watcher.watch(backgroundRunRegistryProvider.select([threadId](const QMap<QString, BackgroundRunBinding> &runs) {
        return runs.contains(threadId);
    }),
                    [this](const bool &) { refresh(); });
    // Narrowed in the same way: switching between two other threads leaves the answer false, so
    // this row is not redrawn. A missing project also gives false.
    m_watcher.watch(currentProjectProvider.select([threadId](const AsyncValue<std::optional<ChatProject>> &current) {
        const std::optional<ChatProject> *project = current.valueOrNull();
        return project && *project && (*project)->threadId == threadId;
    }),
                    [this](const bool &) { refresh(); });
    // This one is not tied to the task; refresh() looks at the run id only when the row's thread
    // is the current one.
    m_watcher.watch(activeExecutionRunIdProvider, [this](const auto &) { refresh(); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { refresh(); });
    // The labels were created without text or icon, and this call fills them without waiting for a
    // provider to change.
    refresh();
}

TaskSidebarThreadRow::~TaskSidebarThreadRow() = default;

// Recomputes the icon, colour, tooltips, title and badge from the providers and the row's own copy
// of the thread. The widgets stay, so focus and hover are not lost.
void TaskSidebarThreadRow::refresh()
{
    const QString threadId = QString::fromStdString(m_thread.thread_id());
    const bool background = m_container.read(backgroundRunRegistryProvider).contains(threadId);
    bool currentRun = false;
    const AsyncValue<std::optional<ChatProject>> current = m_container.read(currentProjectProvider);
    const std::optional<ChatProject> *project = current.valueOrNull();
    // The active run id does not say which thread it belongs to here, so it counts for this row
    // only if the project points to the same thread. An empty id means no run.
    if (project && *project && (*project)->threadId == threadId) {
        const auto runId = m_container.read(activeExecutionRunIdProvider);
        currentRun = runId.has_value() && !runId->isEmpty();
    }
    // Either source is enough: a thread in the background registry shows as running while a
    // different thread is open.
    const bool running = background || currentRun;
    // Compared before the member is overwritten, otherwise the change could not be seen at the
    // end.
    const bool changed = running != m_running;
    m_running = running;
    const I18nService i18n = taskSidebarI18n(m_container);
    const ThemeData &theme = ThemeContextX::of(this);
    const task_sidebar::StatusIcon icon = task_sidebar::statusIcon(m_running, m_thread);
    // The default colour, kept for the pinned and chat icons; the three cases below override it.
    QColor colour = theme.colorScheme.onSurfaceVariant;
    if (icon == task_sidebar::StatusIcon::sync)
        colour = theme.colorScheme.primary;
    else if (icon == task_sidebar::StatusIcon::waiting)
        colour = theme.colorScheme.tertiary.isValid() ? theme.colorScheme.tertiary : theme.colorScheme.secondary;
    else if (icon == task_sidebar::StatusIcon::failed)
        colour = theme.colorScheme.error;
    m_icon->setPixmap(AppIcons::pixmap(iconFor(icon), colour, 18, devicePixelRatioF()));
    m_icon->setToolTip(task_sidebar::statusLabel(i18n, m_running, m_thread.status()));
    const QString title = titleText();
    m_title->setText(title);
    setToolTip(title);
    const int unread = m_thread.unread_collaboration_count();
    // A count of 0 hides the badge. Its text is still set, which is why unreadBadgeText() goes by
    // visibility.
    m_badge->setVisible(unread > 0);
    m_badge->setText(QString::number(unread));
    actionsButton()->setToolTip(i18n.tr(QStringLiteral("llm.sidebar.task_menu"), QStringLiteral("任务操作")));
    // The accessible name depends on the running state, so a flip is announced. Other refreshes,
    // such as a changed language, stay silent.
    if (changed)
        announceNameChange();
}

QString TaskSidebarThreadRow::titleText() const
{
    return task_sidebar::threadTitle(taskSidebarI18n(m_container), m_thread);
}

QString TaskSidebarThreadRow::statusIconName() const
{
    return iconFor(task_sidebar::statusIcon(m_running, m_thread));
}

QString TaskSidebarThreadRow::unreadBadgeText() const
{
    // isVisibleTo() asks whether the badge would show if the row did, so the answer is right even
    // while the window is hidden.
    return m_badge->isVisibleTo(this) ? m_badge->text() : QString();
}

QString TaskSidebarThreadRow::accessibleLabel() const
{
    return task_sidebar::threadAccessibleLabel(taskSidebarI18n(m_container), m_thread, m_projectName, m_running);
}

// The rules give the values in menu order and this function adds the labels. An empty value
// matches no branch and keeps an empty label, which openMenuAt() turns into a separator.
QList<TaskSidebarRow::MenuItem> TaskSidebarThreadRow::menuItems() const
{
    QList<MenuItem> items;
    for (const QString &value : task_sidebar::threadMenuValues(m_thread.is_pinned())) {
        MenuItem item;
        item.value = value;
        if (value == QLatin1String("rename"))
            item.label = tr("llm.thread_tree.rename", "重命名任务");
        else if (value == QLatin1String("pin"))
            item.label = tr("llm.thread_lifecycle.pin");
        else if (value == QLatin1String("unpin"))
            item.label = tr("llm.thread_lifecycle.unpin");
        else if (value == QLatin1String("archive"))
            item.label = tr("llm.thread_lifecycle.archive");
        else if (value == QLatin1String("delete")) {
            item.label = tr("llm.thread_lifecycle.delete");
            // Gives the entry the delete icon in the error colour.
            item.danger = true;
        }
        items.append(item);
    }
    return items;
}

// Separators are left out, so positions here differ from those in the menu. With rename, pin, a
// separator and delete, the names would be numbered 0, 1 and 2, and delete would be 2.
QStringList TaskSidebarThreadRow::accessibleActionNames() const
{
    QStringList names;
    for (const MenuItem &item : menuItems())
        if (!item.value.isEmpty())
            names << item.label;
    return names;
}

void TaskSidebarThreadRow::triggerAccessibleAction(int index)
{
    QStringList values = task_sidebar::threadMenuValues(m_thread.is_pinned());
    // Drops the separators just as accessibleActionNames() does, so that both count the same
    // entries.
    values.removeAll(QString());
    if (index >= 0 && index < values.size())
        handleMenu(values[index]);
}

// Renaming is not a lifecycle action and has its own signal. Other values are looked up, and one
// without a matching action emits nothing.
void TaskSidebarThreadRow::handleMenu(const QString &value)
{
    if (value == QLatin1String("rename")) {
        Q_EMIT renameRequested();
        return;
    }
    if (const auto action = task_sidebar::lifecycleActionFor(value))
        Q_EMIT lifecycleRequested(*action);
}

void TaskSidebarThreadRow::activate()
{
    Q_EMIT selectRequested();
}

// Right opens the thread just as Enter does, and Left asks the listener to move the focus to the
// parent. These keys are handled ahead of the base class.
void TaskSidebarThreadRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Right:
        activate();
        return;
    case Qt::Key_Left:
        Q_EMIT focusParentRequested();
        return;
    case Qt::Key_F2:
        Q_EMIT renameRequested();
        return;
    default:
        TaskSidebarRow::keyPressEvent(event);
    }
}

// ---- project row

ProjectSidebarProjectRow::ProjectSidebarProjectRow(ProviderContainer &container, ProjectRowInput input, QWidget *parent)
    : TaskSidebarRow(container, parent)
    , m_input(std::move(input))
{
    setObjectName(QStringLiteral("llm_project_row_") + MCPDebugKeys::slug(m_input.projectId));
    const ThemeData &theme = ThemeContextX::of(this);
    auto *row = new QHBoxLayout(body());
    row->setSpacing(12);
    m_expand = new QToolButton(body());
    m_expand->setObjectName(MCPDebugKeys::llmProjectExpand(m_input.projectId));
    m_expand->setFocusPolicy(Qt::NoFocus);
    m_expand->setAutoRaise(true);
    m_expand->setFixedSize(48, 48);
    m_expand->setIconSize(QSize(36, 28));
    {
        // The folder with its chevron and, for the current project, a dot.
        const qreal dpr = devicePixelRatioF();
        // The canvas is sized in device pixels, 72 by 56 at a ratio of 2. Setting the ratio on it
        // lets the drawing below use the logical 36 by 28.
        QPixmap canvas(QSize(36, 28) * dpr);
        canvas.setDevicePixelRatio(dpr);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        // The folder covers x 10 to 32 and the chevron x 0 to 14, so the two overlap by 4 pixels.
        painter.drawPixmap(10, 2,
                           AppIcons::pixmap(m_input.expanded ? QStringLiteral("folder_open") : QStringLiteral("folder"),
                                            theme.colorScheme.onSurfaceVariant, 22, dpr));
        painter.drawPixmap(
            0, 6,
            AppIcons::pixmap(m_input.expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                             theme.colorScheme.onSurfaceVariant, 14, dpr));
        if (m_input.current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.colorScheme.primary);
            // The dot spans 28 to 36 and 19 to 27, which fits the canvas and overlaps the folder's
            // lower right corner.
            painter.drawEllipse(QRectF(28, 19, 8, 8));
        }
        // The painter has to let go of the pixmap before the icon takes its copy.
        painter.end();
        m_expand->setIcon(QIcon(canvas));
    }
    m_expand->setToolTip(m_input.expanded ? tr("common.collapse") : tr("common.expand"));
    connect(m_expand, &QToolButton::clicked, this, &ProjectSidebarProjectRow::toggleRequested);
    row->addWidget(m_expand);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_name = new QLabel(m_input.name, body());
    m_name->setObjectName(MCPDebugKeys::llmProjectRowName());
    // As in the thread rows, a long name is clipped to the free width and does not widen the
    // sidebar.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont font = m_name->font();
    font.setBold(m_input.current);
    m_name->setFont(font);
    texts->addWidget(m_name);
    m_subtitle = new QLabel(m_input.subtitle, body());
    m_subtitle->setObjectName(MCPDebugKeys::llmProjectRowSubtitle());
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont small = m_subtitle->font();
    // Scaled from the inherited size, so a font of 10 points gives 9.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_subtitle->setFont(small);
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.onSurfaceVariant.name()));
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    auto *actionsButton = new QToolButton(body());
    actionsButton->setObjectName(MCPDebugKeys::llmProjectActions(m_input.projectId));
    actionsButton->setToolTip(tr("llm.sidebar.project_menu", "项目操作"));
    row->addWidget(actionsButton);
    setToolTip(m_input.name);
    finishLayout(actionsButton);
    // Needs the body's layout from above. The width is not final yet, so resizeEvent() repeats the
    // call.
    applyCompact();
}

ProjectSidebarProjectRow::~ProjectSidebarProjectRow() = default;

// Worked out from the present width each time, so there is no stored flag that could fall behind.
bool ProjectSidebarProjectRow::compact() const
{
    return task_sidebar::projectRowCompact(width());
}

QString ProjectSidebarProjectRow::subtitleText() const
{
    return m_subtitle->text();
}

// Tightens the spacing in a narrow sidebar: the content starts 4 + 8 = 12 pixels from the edge
// instead of 8 + 16 = 24. The cast relies on the constructor having given the body a QHBoxLayout.
void ProjectSidebarProjectRow::applyCompact()
{
    const bool isCompact = compact();
    layout()->setContentsMargins(isCompact ? 4 : 8, 2, isCompact ? 4 : 8, 2);
    auto *row = static_cast<QHBoxLayout *>(body()->layout());
    row->setContentsMargins(isCompact ? 8 : 16, 0, 0, 0);
    row->setSpacing(isCompact ? 8 : 12);
}

void ProjectSidebarProjectRow::resizeEvent(QResizeEvent *event)
{
    TaskSidebarRow::resizeEvent(event);
    applyCompact();
}

QString ProjectSidebarProjectRow::accessibleLabel() const
{
    return task_sidebar::projectAccessibleLabel(taskSidebarI18n(m_container), m_input.name, m_input.taskCount,
                                                m_input.current);
}

// The third entry has no value and becomes the separator ahead of delete. Delete also brings its
// own key, which replaces the object name made from the value.
QList<TaskSidebarRow::MenuItem> ProjectSidebarProjectRow::menuItems() const
{
    return {
        {QStringLiteral("rename"), tr("project.rename_action"), false, {}},
        {QStringLiteral("ai_rename"), tr("project.ai_rename"), false, {}},
        {{}, {}, false, {}},
        {QStringLiteral("delete"), tr("common.delete"), true, MCPDebugKeys::llmProjectDeleteAction(m_input.projectId)}};
}

// Expanding comes first although the menu lacks it, since the expand button itself is hidden from
// assistive tools. The order must match the cases in triggerAccessibleAction().
QStringList ProjectSidebarProjectRow::accessibleActionNames() const
{
    return {m_input.expanded ? tr("common.collapse") : tr("common.expand"), tr("project.rename_action"),
            tr("project.ai_rename"), tr("common.delete")};
}

// Index 0 toggles; 1 to 3 are sent through handleMenu() with the same values as the menu uses, so
// both ways have the same effect.
void ProjectSidebarProjectRow::triggerAccessibleAction(int index)
{
    switch (index) {
    case 0:
        Q_EMIT toggleRequested();
        return;
    case 1:
        handleMenu(QStringLiteral("rename"));
        return;
    case 2:
        handleMenu(QStringLiteral("ai_rename"));
        return;
    case 3:
        handleMenu(QStringLiteral("delete"));
        return;
    default:
        return;
    }
}

// Passes the value on unchanged; the listener carries out the rename or the deletion.
void ProjectSidebarProjectRow::handleMenu(const QString &value)
{
    Q_EMIT actionRequested(value);
}

void ProjectSidebarProjectRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        // Left closes an open row. On a closed one the key is used up without effect.
        if (m_input.expanded)
            Q_EMIT toggleRequested();
        return;
    case Qt::Key_Right:
        if (m_input.expanded) {
            // On an open row Right steps to the next widget in tab order instead of toggling
            // again.
            focusNextChild();
        } else {
            // The tree is drawn on the next pass; the list moves the focus then.
            Q_EMIT expandIntoRequested();
        }
        return;
    case Qt::Key_F2:
        handleMenu(QStringLiteral("rename"));
        return;
    default:
        TaskSidebarRow::keyPressEvent(event);
    }
}
