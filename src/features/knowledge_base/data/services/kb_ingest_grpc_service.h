#pragma once

#include "core/async/stream.h"
#include "core/connection/base_grpc_service.h"
#include "features/knowledge_base/data/services/local_path_source.h"
#include "features/knowledge_base/domain/models/ingest_progress.h"
#include "features/knowledge_base/domain/models/kb_import_models.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The import calls of the ingest service; tests put fakes behind it.
class KBImportOperations
{
public:
    virtual ~KBImportOperations() = default;

    // Streams the source's entries in requests of batchSize entries; onSent
    // hears how many entries have gone so far.
    virtual QCoro::Task<BatchSubmitResult> importLocalPaths(QString knowledgeBaseId, QString operationId,
                                                            std::shared_ptr<LocalPathSource> pathStream,
                                                            int batchSize = 500,
                                                            std::function<void(int)> onSent = {}) = 0;
    virtual QCoro::Task<ImportDataProcessingRequirement> prepareImportDataProcessing(QString knowledgeBaseId,
                                                                                     QString operationId) = 0;
    virtual QCoro::Task<KnowledgeImportLimits> getImportLimits() = 0;
};

// The node agent's ingest service: batch progress and cancelling. This
// edition has no channel: the progress stream ends at once without an event;
// a cancel and every import call fail with "gRPC service unavailable"
// before a request is built (an import never reads its path stream).
class KBIngestGrpcService final : public BaseGrpcService, public KBImportOperations
{
public:
    static KBIngestGrpcService &instance();

    // The snapshots of the knowledge base's batch (the given one, else the
    // current one).
    Stream<IngestBatchProgress> watchIngestProgress(const QString &knowledgeBaseId,
                                                    const std::optional<QString> &batchId);
    QCoro::Task<CancelIngestBatchResult> cancelIngestBatch(QString knowledgeBaseId, QString batchId);

    QCoro::Task<BatchSubmitResult> importLocalPaths(QString knowledgeBaseId, QString operationId,
                                                    std::shared_ptr<LocalPathSource> pathStream, int batchSize = 500,
                                                    std::function<void(int)> onSent = {}) override;
    QCoro::Task<ImportDataProcessingRequirement> prepareImportDataProcessing(QString knowledgeBaseId,
                                                                             QString operationId) override;
    QCoro::Task<KnowledgeImportLimits> getImportLimits() override;

private:
    KBIngestGrpcService();
};
