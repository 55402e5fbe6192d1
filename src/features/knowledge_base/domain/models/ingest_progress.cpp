/*
 * Classifies ingest statuses and condenses a batch's progress into one status per pipeline stage.
 * The snapshot combines two sources: the file list shows how far the most advanced file has got,
 * and the batch counters decide when stages count as done. The name functions map enum values to
 * fixed strings.
 */
#include "features/knowledge_base/domain/models/ingest_progress.h"

#include <algorithm>

bool isActiveIngestStatus(IngestStatus status)
{
    return status == IngestStatus::pending || status == IngestStatus::scanning || status == IngestStatus::parsing
           || status == IngestStatus::embedding || status == IngestStatus::indexing;
}

QString ingestStatusName(IngestStatus status)
{
    switch (status) {
    case IngestStatus::pending:
        return QStringLiteral("pending");
    case IngestStatus::scanning:
        return QStringLiteral("scanning");
    case IngestStatus::parsing:
        return QStringLiteral("parsing");
    case IngestStatus::embedding:
        return QStringLiteral("embedding");
    case IngestStatus::indexing:
        return QStringLiteral("indexing");
    case IngestStatus::completed:
        return QStringLiteral("completed");
    case IngestStatus::failed:
        return QStringLiteral("failed");
    // Leaves the switch for the shared return, which also answers for a value outside the enum.
    // With no default label, compilers can warn about an enumerator that is not handled.
    case IngestStatus::cancelled:
        break;
    }
    return QStringLiteral("cancelled");
}

bool IngestBatchProgress::reportsFiles() const
{
    return pendingCount > 0 || processingCount > 0 || completedCount > 0 || failedCount > 0 || cancelledCount > 0
           || !files.isEmpty();
}

namespace {

// A failed or cancelled status doesn't tell which stage the file had reached, so it counts as
// submitted and never moves the batch forward.
PipelineStage stageOf(IngestStatus status)
{
    switch (status) {
    case IngestStatus::scanning:
        return PipelineStage::scanning;
    case IngestStatus::parsing:
        return PipelineStage::parsing;
    case IngestStatus::embedding:
        return PipelineStage::embedding;
    case IngestStatus::indexing:
        return PipelineStage::indexing;
    case IngestStatus::completed:
        return PipelineStage::completed;
    case IngestStatus::pending:
    case IngestStatus::failed:
    case IngestStatus::cancelled:
        break;
    }
    return PipelineStage::submitted;
}

} // namespace

// Two files at parsing and embedding with completedCount 0 give done, done, done, active, pending,
// pending. Once one file has completed while another is processing, the first five stages are done
// and the last stays pending until the batch is no longer busy.
PipelineSnapshot pipelineSnapshot(const IngestBatchProgress &progress)
{
    // std::max compares enumerators by declaration order, so PipelineStage must stay in pipeline
    // order. With no files the submitted stage is the active one.
    PipelineStage furthest = PipelineStage::submitted;
    for (const IngestFileProgress &file : progress.files)
        furthest = std::max(furthest, stageOf(file.status));
    PipelineSnapshot snapshot{};
    // The cast relies on kPipelineStageCount matching the number of enumerators, numbered from
    // zero.
    for (int i = 0; i < kPipelineStageCount; ++i) {
        const auto stage = static_cast<PipelineStage>(i);
        if (stage == PipelineStage::completed) {
            snapshot[i] = progress.isBusy() || progress.completedCount < 1 ? StageStatus::pending : StageStatus::done;
        } else if (progress.completedCount > 0 || stage < furthest) {
            snapshot[i] = StageStatus::done;
        } else {
            snapshot[i] = stage == furthest ? StageStatus::active : StageStatus::pending;
        }
    }
    return snapshot;
}

QString pipelineStageName(PipelineStage stage)
{
    switch (stage) {
    case PipelineStage::submitted:
        return QStringLiteral("pending");
    case PipelineStage::scanning:
        return QStringLiteral("scanning");
    case PipelineStage::parsing:
        return QStringLiteral("parsing");
    case PipelineStage::embedding:
        return QStringLiteral("embedding");
    case PipelineStage::indexing:
        return QStringLiteral("indexing");
    case PipelineStage::completed:
        break;
    }
    return QStringLiteral("completed");
}
