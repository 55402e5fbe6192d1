/*
 * Declares the cards that gather related tasks under one collapsible header, and two small widgets
 * for section titles and cut-off lists. TaskGroupCard holds the widgets and the expanded flag,
 * while a derived class holds the group data and implements refresh(). The panel feeds a card
 * through setGroup() or setTasks(); toggle() redraws from the data already stored. Rows come from
 * the panel's tile source and are only borrowed.
 */
#pragma once

#include "core/i18n/i18n_service.h"
#include "features/task_monitor/domain/models/task_projections.h"

#include <QtWidgets/QFrame>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class ProviderContainer;
class StatusBadge;
class TaskProgressBar;
class UnifiedTaskTile;

// Gives the row of a task, reusing the one the panel already has, so a row
// keeps its state (busy) while its task changes.
using TaskTileSource = std::function<UnifiedTaskTile *(const QString &taskId)>;

// A coloured mark, the bold title and the count in a pill.
class TaskSectionHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskSectionHeader)

public:
    TaskSectionHeader(const QString &title, int count, const QColor &color, QWidget *parent = nullptr);
    ~TaskSectionHeader() override;
    QString title() const;
    int count() const { return m_count; }

private:
    QLabel *m_title = nullptr;
    int m_count = 0;
};

// "Showing {shown} of {total}" under a card that lists fewer rows than it holds.
class ActiveTaskWindowNotice final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActiveTaskWindowNotice)

public:
    ActiveTaskWindowNotice(ProviderContainer &container, int shown, int total, QWidget *parent = nullptr);
    ~ActiveTaskWindowNotice() override;
    int shown() const { return m_shown; }
    int total() const { return m_total; }
    QString text() const;

private:
    QLabel *m_label = nullptr;
    int m_shown;
    int m_total;
};

// A card with a tappable header (icon, title, summary, arrow), an optional
// progress row and, while expanded, its rows. Expanded at first.
class TaskGroupCard : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskGroupCard)

public:
    TaskGroupCard(ProviderContainer &container, TaskTileSource tiles, QWidget *parent = nullptr);
    ~TaskGroupCard() override;

    bool expanded() const { return m_expanded; }
    void toggle();
    QString titleText() const;
    QString summaryText() const;
    bool showsProgress() const;
    // The rows shown now (none while collapsed).
    QList<UnifiedTaskTile *> rows() const;
    // Null while the card is collapsed or when its rows cover the full total.
    ActiveTaskWindowNotice *notice() const;
    // Rebuilds from the current group.
    virtual void refresh() = 0;

protected:
    // One run of rows. An empty title means no heading, which leaves color unused, and a section
    // without ids is skipped completely.
    struct Section
    {
        QString title;
        QColor color;
        QStringList taskIds;
    };

    void setHeader(const QString &icon, const QColor &iconColor, const QString &title, const QString &summary,
                   const std::optional<QString> &badge = std::nullopt);
    // Takes a percentage such as 42.5, not a fraction; no value hides the row.
    void setProgress(std::optional<double> percent);
    void setSections(const QList<Section> &sections, int shown, int total, bool divider);
    void mousePressEvent(QMouseEvent *event) override;
    QString text(const QString &key, const TrArgs &args = {}) const;
    QString summaryOf(const QList<SummarySegment> &segments) const;

    // Held by reference, so the container must outlive the card.
    ProviderContainer &m_container;

private:
    // Called for each listed id whenever an expanded card refreshes, also after a click and
    // outside a panel rebuild, so whatever it captures must live as long as the card.
    TaskTileSource m_tiles;
    bool m_expanded = true;
    QWidget *m_header = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_summary = nullptr;
    StatusBadge *m_badge = nullptr;
    QLabel *m_arrow = nullptr;
    QWidget *m_progressRow = nullptr;
    TaskProgressBar *m_bar = nullptr;
    QLabel *m_percent = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    // Borrowed tiles in display order, emptied at the start of each setSections() call.
    QList<UnifiedTaskTile *> m_rows;
    ActiveTaskWindowNotice *m_notice = nullptr;
};

// Lists the active tasks of one import group that match the selected category.
class KBImportGroupCard final : public TaskGroupCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KBImportGroupCard)

public:
    // Caps the rows drawn, not the total that the notice reports.
    static constexpr int kMaxRows = 50;
    KBImportGroupCard(ProviderContainer &container, TaskTileSource tiles, QWidget *parent = nullptr);
    ~KBImportGroupCard() override;
    void setGroup(const KBImportGroup &group, TaskCategory category);
    void refresh() override;

private:
    KBImportGroup m_group;
    TaskCategory m_category = TaskCategory::unspecified;
};

// Lists the active transfers with one peer in one direction; color, icon and title follow that
// direction.
class PeerGroupSection final : public TaskGroupCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PeerGroupSection)

public:
    static constexpr int kMaxRows = 50;
    PeerGroupSection(ProviderContainer &container, TaskTileSource tiles, QWidget *parent = nullptr);
    ~PeerGroupSection() override;
    void setGroup(const LanTransferGroup &group, TaskCategory category);
    void refresh() override;

private:
    LanTransferGroup m_group;
    // The unspecified value means no filter, so active tasks of each category are listed.
    TaskCategory m_category = TaskCategory::unspecified;
};

// Shows sub-agent tasks in two sections, running before waiting, with a finished count as the
// badge.
class SubAgentGroupCard final : public TaskGroupCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SubAgentGroupCard)

public:
    // One limit shared by both sections, not a limit for each.
    static constexpr int kMaxRows = 50;
    SubAgentGroupCard(ProviderContainer &container, TaskTileSource tiles, QWidget *parent = nullptr);
    ~SubAgentGroupCard() override;
    void setTasks(const QList<TaskSnapshotInfo> &all, const QList<TaskSnapshotInfo> &processing,
                  const QList<TaskSnapshotInfo> &waiting);
    void refresh() override;

private:
    QList<TaskSnapshotInfo> m_all;
    QList<TaskSnapshotInfo> m_processing;
    QList<TaskSnapshotInfo> m_waiting;
};
