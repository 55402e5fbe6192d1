#pragma once

#include "core/async/stream.h"
#include "core/connection/base_grpc_service.h"
#include "features/knowledge_base/domain/models/ingest_progress.h"

#include <QCoro/QCoroTask>

#include <optional>

// The node agent's ingest service: batch progress and cancelling. This
// edition has no channel: the progress stream ends at once without an event
// and a cancel fails with "gRPC service unavailable".
class KBIngestGrpcService final : public BaseGrpcService
{
public:
    static KBIngestGrpcService &instance();

    // The snapshots of the knowledge base's batch (the given one, else the
    // current one).
    Stream<IngestBatchProgress> watchIngestProgress(const QString &knowledgeBaseId,
                                                    const std::optional<QString> &batchId);
    QCoro::Task<CancelIngestBatchResult> cancelIngestBatch(QString knowledgeBaseId, QString batchId);

private:
    KBIngestGrpcService();
};
