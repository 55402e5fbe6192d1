/*
 * Asks the node agent for one folder of a peer's share and turns transport failures into the
 * public one. The service packs its arguments into a request, gives that to its client and awaits
 * the answer; a GrpcTransportError goes to throwLanTransportFailure with the logger and the
 * operation's name. Real listings come from a client subclass passed to the constructor.
 */
#include "features/lan_sharing/data/services/lan_remote_browser_grpc_service.h"

#include "core/connection/grpc_transport_error.h"
#include "core/log/log.h"
#include "features/lan_sharing/data/services/lan_grpc_failure.h"
#include "protocol/lan_share/lan_share_requests.h"

namespace lanpb = tessaramundelion::facade::lan_share;

namespace {

const TaggedLogger &remoteBrowserLogger()
{
    static const TaggedLogger log(QStringLiteral("LanBrowserGrpc"));
    return log;
}

} // namespace

LanRemoteBrowserClient::~LanRemoteBrowserClient() = default;

QCoro::Task<RemoteDirectoryResult> LanRemoteBrowserClient::listDirectory(lanpb::ListRemoteDirectoryRequest)
{
    // The co_return below makes this a coroutine, so what this throws is kept in the task and
    // surfaces at co_await.
    takeLiteNodeAgentChannel();
    co_return {};
}

LanRemoteBrowserGrpcService::LanRemoteBrowserGrpcService(std::shared_ptr<LanRemoteBrowserClient> client)
    : BaseGrpcService(QStringLiteral("LanRemoteBrowserGrpcService"))
    , m_client(std::move(client))
{
}

LanRemoteBrowserGrpcService &LanRemoteBrowserGrpcService::instance()
{
    static LanRemoteBrowserGrpcService service(std::make_shared<LanRemoteBrowserClient>());
    return service;
}

QCoro::Task<RemoteDirectoryResult> LanRemoteBrowserGrpcService::listDirectory(QString peerId, QString peerName,
                                                                              QString path, QString shareId)
{
    // The helper takes the share id before the path, the reverse of this method; all four are
    // QStrings, so the compiler accepts a swap.
    lanpb::ListRemoteDirectoryRequest request = remoteDirectoryRequest(peerId, peerName, shareId, path);
    try {
        auto call = m_client->listDirectory(std::move(request));
        // Awaiting inside the try is what lets the handler see errors stored in the task.
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, remoteBrowserLogger(), QStringLiteral("listDirectory"), error);
    }
}
