#pragma once

#include "core/state/provider_watcher.h"
#include "features/task_monitor/domain/models/task_projections.h"
#include "features/task_monitor/ui/widgets/task_group_cards.h"
#include "features/task_monitor/ui/widgets/unified_task_tile.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ProviderContainer;

// The rows of a panel by task id: a row that stays listed is the same widget
// after a rebuild; rows no longer listed are deleted.
class TaskTileCache final
{
public:
    explicit TaskTileCache(ProviderContainer &container)
        : m_container(container)
    {
    }
    void begin() { m_used.clear(); }
    UnifiedTaskTile *tile(const QString &taskId, QWidget *parent);
    // Deletes the rows not asked for since begin().
    void sweep();
    UnifiedTaskTile *find(const QString &taskId) const { return m_tiles.value(taskId); }

private:
    ProviderContainer &m_container;
    QHash<QString, QPointer<UnifiedTaskTile>> m_tiles;
    QSet<QString> m_used;
};

// The active tab: knowledge-base groups, LAN peer groups, the sub-agent card,
// then the running and waiting other tasks; or the empty view.
class ActiveTasksPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActiveTasksPanel)

public:
    explicit ActiveTasksPanel(ProviderContainer &container, QWidget *parent = nullptr);
    ~ActiveTasksPanel() override;

    bool showsEmptyView() const;
    QList<TaskGroupCard *> cards() const;
    // Every row listed now, cards included, in order.
    QList<UnifiedTaskTile *> rows() const;
    void rebuild();

private:
    QWidget *emptyView();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    TaskTileCache m_tiles;
    QStackedWidget *m_views = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QHash<QString, QPointer<TaskGroupCard>> m_cards;
    QList<QWidget *> m_order;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyHint = nullptr;
    QLabel *m_emptyIcon = nullptr;
    bool m_ready = false;
};

// The completed tab: the history (at most 200 rows) with clear display and
// the confirmed clear history; or the empty history.
class CompletedTasksPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompletedTasksPanel)

public:
    static constexpr int kMaxRows = 200;
    explicit CompletedTasksPanel(ProviderContainer &container, QWidget *parent = nullptr);
    ~CompletedTasksPanel() override;

    bool showsEmptyView() const;
    QString headerText() const;
    QList<UnifiedTaskTile *> rows() const;
    void rebuild();

private:
    void confirmPurge();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    TaskTileCache m_tiles;
    QList<TaskSnapshotInfo> m_tasks;
    QStackedWidget *m_views = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyText = nullptr;
    QLabel *m_header = nullptr;
    QToolButton *m_clearDisplay = nullptr;
    QToolButton *m_clearHistory = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QList<UnifiedTaskTile *> m_rows;
};
