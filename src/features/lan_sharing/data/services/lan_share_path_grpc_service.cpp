/*
 * Lists, adds and removes the shares of this node through a replaceable client. Each service
 * method builds its argument, starts the client coroutine and awaits it within a try block, so a
 * GrpcTransportError is rethrown as whatever handleGrpcError makes of it. The methods keep no
 * share list between calls, so a caller lists again to see a change.
 */
#include "features/lan_sharing/data/services/lan_share_path_grpc_service.h"

#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "features/lan_sharing/data/services/lan_grpc_failure.h"

namespace lanpb = tessaramundelion::facade::lan_share;

LanSharePathService::~LanSharePathService() = default;
LanSharePathClient::~LanSharePathClient() = default;

QCoro::Task<QList<SharePathEntry>> LanSharePathClient::listShareConfigs(lanpb::ListShareConfigsRequest)
{
    // Thrown inside a coroutine, the error waits in the task until the caller awaits it.
    takeLiteNodeAgentChannel();
    co_return {};
}

QCoro::Task<> LanSharePathClient::createShareConfig(SharePathEntry)
{
    takeLiteNodeAgentChannel();
    co_return;
}

QCoro::Task<> LanSharePathClient::deleteShareConfig(QString)
{
    takeLiteNodeAgentChannel();
    co_return;
}

LanSharePathGrpcService::LanSharePathGrpcService(std::shared_ptr<LanSharePathClient> client)
    : BaseGrpcService(QStringLiteral("LanSharePathGrpcService"))
    , m_client(std::move(client))
{
}

LanSharePathGrpcService &LanSharePathGrpcService::instance()
{
    // Built on first use and shared from then on; tests or other setups can construct their own
    // service with another client.
    static LanSharePathGrpcService service(std::make_shared<LanSharePathClient>());
    return service;
}

QCoro::Task<QList<SharePathEntry>> LanSharePathGrpcService::listSharePaths()
{
    try {
        auto call = m_client->listShareConfigs(lanpb::ListShareConfigsRequest());
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throw handleGrpcError(error);
    }
}

QCoro::Task<> LanSharePathGrpcService::createSharePath(bool isFile, QString path, QString name, QString suffix)
{
    // The id stays empty here, since the caller has none to give for a new share.
    SharePathEntry entry;
    entry.isFile = isFile;
    entry.path = std::move(path);
    entry.name = std::move(name);
    entry.suffix = std::move(suffix);
    try {
        auto call = m_client->createShareConfig(std::move(entry));
        // There is no result to return, but without this await a failed creation would go
        // unnoticed by the handler.
        co_await call;
    } catch (const GrpcTransportError &error) {
        throw handleGrpcError(error);
    }
}

QCoro::Task<> LanSharePathGrpcService::deleteSharePath(QString id)
{
    try {
        // The id is moved into the call, so it must not be read afterwards, not even in the
        // handler.
        auto call = m_client->deleteShareConfig(std::move(id));
        co_await call;
    } catch (const GrpcTransportError &error) {
        throw handleGrpcError(error);
    }
}
