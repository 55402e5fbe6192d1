/*
 * Serves batch progress, cancelling and imports from one shared instance, with two ways of having
 * no channel. Watching returns an empty stream and does not throw here, while the other calls are
 * coroutines that fail when awaited.
 */
#include "features/knowledge_base/data/services/kb_ingest_grpc_service.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"

KBIngestGrpcService::KBIngestGrpcService()
    : BaseGrpcService(QStringLiteral("KBIngestGrpcService"))
{
}

KBIngestGrpcService &KBIngestGrpcService::instance()
{
    static KBIngestGrpcService service;
    return service;
}

Stream<IngestBatchProgress> KBIngestGrpcService::watchIngestProgress(const QString &, const std::optional<QString> &)
{
    // Without a channel (and, in this edition, without a client) the stream
    // is empty: it is done as soon as it is listened to.
    NodeAgentConnector::instance();
    // A plain function, not a coroutine: a listener sees the stream end without a snapshot and
    // must not take that for a finished batch.
    return {};
}

QCoro::Task<CancelIngestBatchResult> KBIngestGrpcService::cancelIngestBatch(QString, QString)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return {};
}

QCoro::Task<BatchSubmitResult> KBIngestGrpcService::importLocalPaths(QString, QString, std::shared_ptr<LocalPathSource>,
                                                                     int, std::function<void(int)>)
{
    // The failure comes before any entry is sent, so onSent is never called and a caller cannot
    // wait on it for a first count.
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return {};
}

QCoro::Task<ImportDataProcessingRequirement> KBIngestGrpcService::prepareImportDataProcessing(QString, QString)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return {};
}

QCoro::Task<KnowledgeImportLimits> KBIngestGrpcService::getImportLimits()
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return {};
}
