/*
 * Offers the directory-watch calls through one shared instance and the provider that hands it out.
 * Each call asks the connector for its channel first and ends in a StateError if that returns, so
 * no watch is read or changed.
 */
#include "features/knowledge_base/data/services/kb_directory_watch_grpc_service.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"
#include "protocol/knowledge/lan_search_catalogue.h"

KBDirectoryWatchGrpcService::KBDirectoryWatchGrpcService()
    : BaseGrpcService(QStringLiteral("KBDirectoryWatchGrpcService"))
{
}

KBDirectoryWatchGrpcService &KBDirectoryWatchGrpcService::instance()
{
    static KBDirectoryWatchGrpcService service;
    return service;
}

QCoro::Task<QList<KBDirectoryWatchOperations::Watch>> KBDirectoryWatchGrpcService::list(QString knowledgeBaseId)
{
    // Taking the channel throws in this edition, before the request exists.
    const auto channel = NodeAgentConnector::instance().channel();
    const auto request = directoryWatchesRequest(knowledgeBaseId.toStdString());
    Q_UNUSED(channel);
    Q_UNUSED(request);
    throw StateError(kNodeAgentUnavailableText);
    // The co_return after the throw is never reached, yet it makes the function a coroutine: the
    // error is kept in the task and surfaces when the caller awaits it.
    co_return {};
}

QCoro::Task<KBDirectoryWatchOperations::Watch> KBDirectoryWatchGrpcService::put(bool, QString, Mode, QString)
{
    // The result is dropped, as the call matters only for the error it raises.
    NodeAgentConnector::instance().channel();
    throw StateError(kNodeAgentUnavailableText);
    co_return {};
}

QCoro::Task<> KBDirectoryWatchGrpcService::deleteWatch(Watch)
{
    NodeAgentConnector::instance().channel();
    throw StateError(kNodeAgentUnavailableText);
    co_return;
}

QCoro::Task<> KBDirectoryWatchGrpcService::reconcile(Watch)
{
    NodeAgentConnector::instance().channel();
    throw StateError(kNodeAgentUnavailableText);
    co_return;
}

QCoro::Task<KBDirectoryWatchOperations::Detection> KBDirectoryWatchGrpcService::detect(QString)
{
    NodeAgentConnector::instance().channel();
    throw StateError(kNodeAgentUnavailableText);
    co_return {};
}

// The pointer leads to a function-local static, so whoever reads the provider must not delete it.
const Provider<KBDirectoryWatchOperations *> kbDirectoryWatchServiceProvider{
    [](Ref &) -> KBDirectoryWatchOperations * { return &KBDirectoryWatchGrpcService::instance(); }};
