#pragma once

#include "features/knowledge_base/domain/models/ingest_progress.h"

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

class SpinClock;

// The six stages of a batch in a row: an indicator per stage joined by
// lines, a label under each. Painted in one widget.
class IngestPipelineTimeline final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IngestPipelineTimeline)

public:
    explicit IngestPipelineTimeline(QWidget *parent = nullptr);
    ~IngestPipelineTimeline() override;

    void setSnapshot(const PipelineSnapshot &snapshot);
    PipelineSnapshot snapshot() const { return m_snapshot; }
    // One label per stage, in stage order.
    void setLabels(const QStringList &labels);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PipelineSnapshot m_snapshot{};
    QStringList m_labels;
    SpinClock *m_spin = nullptr;
};
