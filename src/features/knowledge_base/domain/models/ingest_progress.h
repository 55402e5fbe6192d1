#pragma once

#include "core/models/document_failure_reason.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <array>

// Where a file of an ingest batch stands; the first five are active.
enum class IngestStatus { pending, scanning, parsing, embedding, indexing, completed, failed, cancelled };

bool isActiveIngestStatus(IngestStatus status);
// "pending", "scanning", …: the tail of its "kb.ingest.status." key.
QString ingestStatusName(IngestStatus status);

struct IngestFileProgress
{
    QString fileName;
    IngestStatus status = IngestStatus::pending;
    QString errorMessage;
    DocumentFailureReason failureReason = DocumentFailureReason::unspecified;
    double progress = 0;

    bool operator==(const IngestFileProgress &) const = default;
};

// One snapshot of an ingest batch.
struct IngestBatchProgress
{
    int pendingCount = 0;
    int processingCount = 0;
    int completedCount = 0;
    int failedCount = 0;
    int cancelledCount = 0;
    double overallProgress = 0;
    QList<IngestFileProgress> files;

    bool isBusy() const { return pendingCount > 0 || processingCount > 0; }
    // Whether the snapshot reports any file at all, by a counter or the list.
    bool reportsFiles() const;
    // Finished for good: some file reported and none pending or processing.
    // An all-zero snapshot (a batch the node agent has not registered yet)
    // is not an end.
    bool isTerminal() const { return reportsFiles() && !isBusy(); }

    bool operator==(const IngestBatchProgress &) const = default;
};

enum class CancelIngestBatchOutcome { unspecified, cancelled, alreadyTerminal, notFound, serviceUnavailable, failed };

struct CancelIngestBatchResult
{
    CancelIngestBatchOutcome outcome = CancelIngestBatchOutcome::unspecified;
    // For a successful cancel: whether unfinished files were stopped (else the
    // batch had nothing left to stop).
    bool stoppedPendingFiles = false;

    bool operator==(const CancelIngestBatchResult &) const = default;
};

enum class PipelineStage { submitted, scanning, parsing, embedding, indexing, completed };
enum class StageStatus { done, active, pending };

inline constexpr int kPipelineStageCount = 6;
using PipelineSnapshot = std::array<StageStatus, kPipelineStageCount>;

// The status of each stage, in stage order, for a progress value.
PipelineSnapshot pipelineSnapshot(const IngestBatchProgress &progress);
// "pending" for submitted, else the stage's own name.
QString pipelineStageName(PipelineStage stage);
