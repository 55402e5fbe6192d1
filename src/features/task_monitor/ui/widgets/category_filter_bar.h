#pragma once

#include "core/state/provider_watcher.h"
#include "features/task_monitor/domain/models/task_snapshot.h"

#include <QtWidgets/QWidget>

class FilterChip;
class ProviderContainer;

// Eight category chips with the counts of one scope; pressing a chip selects
// its category (all categories through the first).
class CategoryFilterBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryFilterBar)

public:
    CategoryFilterBar(ProviderContainer &container, TaskCountScope scope, QWidget *parent = nullptr);
    ~CategoryFilterBar() override;

    static const QList<TaskCategory> &chipCategories();
    // "task_monitor_category_<key>"
    static QString chipKey(TaskCategory category);

    void setScope(TaskCountScope scope);
    TaskCountScope scope() const { return m_scope; }
    QList<FilterChip *> chips() const { return m_chips; }

private:
    void watchCounts();
    void refresh();

    ProviderContainer &m_container;
    TaskCountScope m_scope;
    ProviderWatcher m_watcher;
    ProviderWatcher m_countWatcher;
    QList<FilterChip *> m_chips;
};
