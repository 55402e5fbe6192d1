/*
 * Holds the state and child widgets of the card for one ingest batch. The owner passes whole
 * progress values to setProgress, while the id needed for cancelling arrives through the watcher.
 * The child pointers are set during construction and then stay the same; Qt's parent ownership
 * deletes the objects, so the destructor has nothing to free.
 */
#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "features/knowledge_base/domain/models/ingest_progress.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QFrame>

#include <optional>

class IngestFileTimelineModel;
class IngestFileTimelineView;
class IngestPipelineTimeline;
class ProgressRing;
class QGraphicsOpacityEffect;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class StatusBadge;
class WrapLayout;

// The card of a running or finished batch: header with ring or end mark,
// stage pipeline, progress bar, counters, the per-file timeline behind an
// expand toggle, and the cancel and task-monitor actions.
class IngestTimelineCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IngestTimelineCard)

public:
    IngestTimelineCard(ProviderContainer &container, IngestBatchProgress progress, QString knowledgeBaseId,
                       QWidget *parent = nullptr);
    ~IngestTimelineCard() override;

    // Does nothing when the value equals the current one.
    void setProgress(const IngestBatchProgress &progress);
    const IngestBatchProgress &progress() const { return m_progress; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // True from the confirmed answer until the cancel call returns, not while the dialog is open.
    bool isCancelling() const { return m_cancelling; }
    // Asks first, then cancels the batch of the footer.
    void cancelBatch();
    QString title() const;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildHeader();
    void rebuildStats();
    void refresh();
    void retranslate();
    void applyTheme();
    void updateFooter();
    QCoro::Task<> runCancel(QString batchId);
    QString text(const QString &key, const QString &fallback, const TrArgs &args = {}) const;

    // Held by reference, so the container must outlive the card.
    ProviderContainer &m_container;
    IngestBatchProgress m_progress;
    QString m_knowledgeBaseId;
    // No value and an empty string mean the same here: there is nothing to cancel.
    std::optional<QString> m_batchId;
    bool m_expanded = false;
    bool m_cancelling = false;

    ProgressRing *m_ring = nullptr;
    QLabel *m_endMark = nullptr;
    QLabel *m_title = nullptr;
    StatusBadge *m_percent = nullptr;
    IngestPipelineTimeline *m_pipeline = nullptr;
    QProgressBar *m_bar = nullptr;
    QWidget *m_stats = nullptr;
    WrapLayout *m_statsLayout = nullptr;
    QToolButton *m_expand = nullptr;
    IngestFileTimelineModel *m_filesModel = nullptr;
    IngestFileTimelineView *m_files = nullptr;
    QGraphicsOpacityEffect *m_filesFade = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_details = nullptr;
    // Declared last, so it is destroyed before the other members that its callbacks use.
    ProviderWatcher m_watcher;
};
