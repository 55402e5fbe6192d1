#pragma once

#include "core/state/provider_watcher.h"
#include "features/task_monitor/domain/models/task_snapshot.h"

#include <QtWidgets/QDialog>

class QLabel;
class QStackedWidget;
class QTreeWidget;
class QVBoxLayout;
class ProviderContainer;
class ProgressRing;

// The graph of a root task: title row with close, the space line, and the
// graph area (loading ring, the task tree, or the public failure text).
class TaskGraphDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskGraphDialog)

public:
    TaskGraphDialog(ProviderContainer &container, const QString &taskId, const QString &space,
                    QWidget *parent = nullptr);
    ~TaskGraphDialog() override;

    QString errorText() const;
    bool loading() const;

Q_SIGNALS:
    void closeRequested();

private:
    void buildHeader(QVBoxLayout *column);
    void buildArea(QVBoxLayout *column);
    void retranslate();

    ProviderContainer &m_container;
    TaskGraphQuery m_query;
    ProviderWatcher m_watcher;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_space = nullptr;
    QStackedWidget *m_area = nullptr;
    ProgressRing *m_ring = nullptr;
    QTreeWidget *m_tree = nullptr;
    QLabel *m_error = nullptr;
};

// Opens the graph dialog over parent's window (as wide as a dialog, 72 % of
// the window's height) and returns it; it deletes itself when closed.
QDialog *showTaskGraphDialog(ProviderContainer &container, QWidget *parent, const QString &rootTaskId,
                             const QString &space);
