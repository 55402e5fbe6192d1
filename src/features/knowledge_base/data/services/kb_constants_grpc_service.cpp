/*
 * Provides the knowledge constants service as one shared instance whose call ends in an error.
 */
#include "features/knowledge_base/data/services/kb_constants_grpc_service.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"

KBConstantsOperations::~KBConstantsOperations() = default;

KBConstantsGrpcService::KBConstantsGrpcService()
    : BaseGrpcService(QStringLiteral("KBConstantsGrpcService"))
{
}

KBConstantsGrpcService &KBConstantsGrpcService::instance()
{
    static KBConstantsGrpcService service;
    return service;
}

QCoro::Task<QList<DocumentDomainGroup>> KBConstantsGrpcService::listDocumentTypes()
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    // Never reached, but the co_return makes this a coroutine, so the error is thrown where the
    // task is awaited.
    co_return {};
}
