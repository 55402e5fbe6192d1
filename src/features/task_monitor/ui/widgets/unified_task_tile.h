#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "features/task_monitor/domain/models/task_snapshot.h"

#include <QtWidgets/QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;
class ProgressRing;
class ProviderContainer;
class SpinClock;

// The status glyph of a task; the sync arrows turn while it is processing.
class TaskStatusIcon final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskStatusIcon)

public:
    explicit TaskStatusIcon(QWidget *parent = nullptr);
    ~TaskStatusIcon() override;

    void setStatus(MonitorTaskStatus status);
    MonitorTaskStatus status() const { return m_status; }
    bool turning() const { return m_turning; }
    QString iconName() const;

    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MonitorTaskStatus m_status = MonitorTaskStatus::pending;
    bool m_turning = false;
    SpinClock *m_spin = nullptr;
};

// A thin rounded bar at progress / 100 on the muted track.
class TaskProgressBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskProgressBar)

public:
    explicit TaskProgressBar(QWidget *parent = nullptr);
    ~TaskProgressBar() override;

    void setProgress(double percent);
    // The filled fraction, clamped to 0..1 (0 for NaN).
    double fraction() const;
    void setColor(const QColor &color);

    QSize sizeHint() const override { return {120, 4}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress = 0;
    std::optional<QColor> m_color;
};

// The row's buttons: graph always; cancel while active; view error and retry
// when failed; delete when finished. One action at a time.
class TaskActionButtons final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskActionButtons)

public:
    TaskActionButtons(ProviderContainer &container, QWidget *parent = nullptr);
    ~TaskActionButtons() override;

    void setTask(const TaskSnapshotInfo &task);
    bool busy() const { return m_busy; }
    void retranslate();

private:
    QToolButton *addButton(const QString &icon, const QString &key);
    void relayout();
    void run(const QString &action);
    void confirmDelete();
    void showErrorDetails();
    void openGraph();
    QString text(const QString &key, const TrArgs &args = {}) const;

    ProviderContainer &m_container;
    TaskSnapshotInfo m_task;
    bool m_busy = false;
    QToolButton *m_graph = nullptr;
    QToolButton *m_cancel = nullptr;
    QToolButton *m_viewError = nullptr;
    QToolButton *m_retry = nullptr;
    QToolButton *m_delete = nullptr;
    ProgressRing *m_spinner = nullptr;
};

// One task of the monitor, following its snapshot by id; empty once the
// task has left the map.
class UnifiedTaskTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnifiedTaskTile)

public:
    UnifiedTaskTile(ProviderContainer &container, const QString &taskId, QWidget *parent = nullptr);
    ~UnifiedTaskTile() override;

    const QString &taskId() const { return m_taskId; }
    QString titleText() const;
    QString subtitleText() const;
    TaskStatusIcon *statusIcon() const { return m_icon; }
    TaskActionButtons *actions() const { return m_actions; }
    TaskProgressBar *progressBar() const { return m_bar; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void elideTitle();
    void showTask(const std::optional<TaskSnapshotInfo> &task);
    void refresh();

    ProviderContainer &m_container;
    QString m_taskId;
    ProviderWatcher m_watcher;
    std::optional<TaskSnapshotInfo> m_task;
    QString m_fullTitle;
    QWidget *m_body = nullptr;
    TaskStatusIcon *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_progressRow = nullptr;
    TaskProgressBar *m_bar = nullptr;
    QLabel *m_percent = nullptr;
    TaskActionButtons *m_actions = nullptr;
};

// The subtitle of a retrying task: when (or that) it waits, and its count.
QString retryingSubtitle(ProviderContainer *container, const TaskSnapshotInfo &task);
