/*
 * Wraps a child widget and turns its context menu events into a popup menu built from a list of
 * entries. The event filter on the child passes the pointer position to openAt, which closes a
 * menu still open, has popup build the next one and remembers it until it is destroyed. Each
 * action carries its entry's value as data, and that value is what the callback receives.
 */
#include "core/widgets/cards/context_menu_region.h"

#include "core/debug/keys/core.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"

#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

ContextMenuRegion::ContextMenuRegion(QWidget *child, std::vector<ContextMenuEntry> entries,
                                     std::function<void(const QVariant &)> onSelected, QWidget *parent)
    : QWidget(parent)
    , m_entries(std::move(entries))
    , m_onSelected(std::move(onSelected))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
        // The filter goes on the child, not on this widget. Context menu events that nested
        // widgets ignore propagate up to the child and so reach it too.
        if (!m_entries.empty())
            child->installEventFilter(this);
    }
}

ContextMenuRegion::~ContextMenuRegion() = default;

bool ContextMenuRegion::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu && !m_entries.empty()) {
        openAt(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ContextMenuRegion::openAt(const QPoint &globalPos)
{
    if (m_entries.empty())
        return;
    if (m_menu)
        m_menu->close();
    QMenu *menu = popup(this, m_entries, m_onSelected, globalPos);
    // A closed menu is deleted later from the event loop, when m_menu may already point to its
    // successor. The comparison keeps the old menu's destroyed signal from clearing the new
    // pointer.
    connect(menu, &QObject::destroyed, this, [this, menu] {
        if (m_menu == menu)
            m_menu = nullptr;
    });
    m_menu = menu;
}

QMenu *ContextMenuRegion::popup(QWidget *owner, const std::vector<ContextMenuEntry> &entries,
                                std::function<void(const QVariant &)> onSelected, const QPoint &globalPos, int iconSize)
{
    auto *menu = new QMenu(owner);
    menu->setObjectName(MCPDebugKeys::contextMenu());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor iconColor = ThemeContextX::of(owner).colorScheme.onSurfaceVariant;
    for (const ContextMenuEntry &entry : entries) {
        QAction *action = entry.icon.isEmpty()
                              ? menu->addAction(entry.label)
                              : menu->addAction(AppIcons::icon(entry.icon, iconColor, iconSize), entry.label);
        action->setData(entry.value);
    }
    // Not exec(): the menu closes on its own and reports through triggered.
    QObject::connect(menu, &QMenu::triggered, menu, [onSelected = std::move(onSelected)](QAction *action) {
        // The closure holds its own copy of the callback, and an empty function is allowed: the
        // choice then has no effect.
        if (onSelected)
            onSelected(action->data());
    });
    menu->popup(globalPos);
    return menu;
}
