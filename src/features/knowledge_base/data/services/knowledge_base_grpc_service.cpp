/*
 * Serves the knowledge base operations through one shared object, with each operation written as a
 * coroutine that ends in an exception instead of a result. A caller gets a task back from the call
 * and meets the StateError when it awaits that task.
 */
#include "features/knowledge_base/data/services/knowledge_base_grpc_service.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"

// Defined out of line so the interface's vtable is emitted in this translation unit.
KnowledgeBaseOperations::~KnowledgeBaseOperations() = default;

KnowledgeBaseGrpcService::KnowledgeBaseGrpcService()
    : BaseGrpcService(QStringLiteral("KnowledgeBaseGrpcService"))
{
}

KnowledgeBaseGrpcService &KnowledgeBaseGrpcService::instance()
{
    static KnowledgeBaseGrpcService service;
    return service;
}

// Each operation checks the channel first; this edition has no client to
// carry a request past that check.
QCoro::Task<QList<KnowledgeBase>> KnowledgeBaseGrpcService::listKnowledgeBases()
{
    requireChannelAvailable();
    // The co_return below is never reached, yet it makes the body a coroutine; without it the
    // throw would leave the call itself, not the awaited task.
    throw StateError(kGrpcServiceUnavailableText);
    co_return {};
}

QCoro::Task<KnowledgeBase> KnowledgeBaseGrpcService::createKnowledgeBase(KnowledgeBaseFormValues)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return {};
}

QCoro::Task<KnowledgeBase> KnowledgeBaseGrpcService::updateKnowledgeBase(QString, KnowledgeBaseFormValues)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return {};
}

QCoro::Task<bool> KnowledgeBaseGrpcService::deleteKnowledgeBase(QString)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return false;
}

QCoro::Task<AnalysisResultConflictPage> KnowledgeBaseGrpcService::listAnalysisResultConflicts(QString)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return {};
}
