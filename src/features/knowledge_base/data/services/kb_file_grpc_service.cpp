/*
 * Answers the file record calls of the knowledge base through one shared instance, each ending in
 * an error instead of a result. The arguments are unnamed because none is read.
 */
#include "features/knowledge_base/data/services/kb_file_grpc_service.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"

KBFileGrpcService::KBFileGrpcService()
    : BaseGrpcService(QStringLiteral("KBFileGrpcService"))
{
}

KBFileGrpcService &KBFileGrpcService::instance()
{
    static KBFileGrpcService service;
    return service;
}

QCoro::Task<FileListResult> KBFileGrpcService::listKBFileRecords(int, std::optional<QString>, QString,
                                                                 KBFileReferenceFilter)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    // Only there to make the body a coroutine; the caller meets the error on co_await, so a try
    // block has to enclose the await.
    co_return {};
}

QCoro::Task<int> KBFileGrpcService::deleteKBFileRecords(QStringList)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return 0;
}

QCoro::Task<FileListResult> KBFileGrpcService::listKnowledgeBaseFiles(QString)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return {};
}
