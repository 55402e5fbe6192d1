/*
 * Fetches LAN peers, by list, page or search, and this node's network status. Two independent
 * pairs do the work: a service awaits its client and turns transport failures into a log line and
 * a mapped error. The peer watch is different, as its stream goes straight from client to caller.
 * Default instances use the base clients, whose operations throw at the node-agent channel.
 */
#include "features/lan_sharing/data/services/lan_nodes_grpc_service.h"

#include "core/connection/grpc_transport_error.h"
#include "core/log/log.h"
#include "features/lan_sharing/data/services/lan_grpc_failure.h"
#include "protocol/lan_share/lan_share_requests.h"

namespace lanpb = tessaramundelion::facade::lan_share;

namespace {

// Built on first use, which avoids depending on the initialization order of statics in other
// source files.
const TaggedLogger &nodesLogger()
{
    static const TaggedLogger log(QStringLiteral("LanNodesGrpc"));
    return log;
}

const TaggedLogger &statusLogger()
{
    static const TaggedLogger log(QStringLiteral("NetStatusGrpc"));
    return log;
}

} // namespace

LanNodesClient::~LanNodesClient() = default;

QCoro::Task<QList<LanPeerInfo>> LanNodesClient::listPeers(lanpb::ListPeersRequest)
{
    takeLiteNodeAgentChannel();
    co_return {};
}

QCoro::Task<LanPeerQueryResult> LanNodesClient::queryPeers(LanPeerQuery)
{
    takeLiteNodeAgentChannel();
    co_return {};
}

QCoro::Task<PeerSearchResult> LanNodesClient::searchPeers(PeerSearchMode, QString, QString)
{
    takeLiteNodeAgentChannel();
    co_return {};
}

// With no co_return this is a plain function, so it throws at the call itself, unlike the
// coroutines above, whose error waits in the task.
Stream<QList<LanPeerInfo>> LanNodesClient::watchPeers()
{
    takeLiteNodeAgentChannel();
}

NetworkStatusClient::~NetworkStatusClient() = default;

QCoro::Task<NetworkStatusInfo> NetworkStatusClient::getNetworkStatus(lanpb::GetNetworkStatusRequest)
{
    takeLiteNodeAgentChannel();
    co_return {};
}

LanNodesGrpcService::LanNodesGrpcService(std::shared_ptr<LanNodesClient> client)
    : BaseGrpcService(QStringLiteral("LanNodesGrpcService"))
    , m_client(std::move(client))
{
}

LanNodesGrpcService &LanNodesGrpcService::instance()
{
    static LanNodesGrpcService service(std::make_shared<LanNodesClient>());
    return service;
}

QCoro::Task<QList<LanPeerInfo>> LanNodesGrpcService::listPeers()
{
    try {
        auto call = m_client->listPeers(listPeersRequest());
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, nodesLogger(), QStringLiteral("listPeers"), error);
    }
}

// The first three parameters are all QString, so swapped arguments still compile; keep the order
// page token, query, space id. Fields of the key not set here keep their LanPeerQuery defaults,
// including the page size of 50.
QCoro::Task<LanPeerQueryResult> LanNodesGrpcService::queryPeers(QString pageToken, QString query, QString spaceId,
                                                                LanPeerView view)
{
    LanPeerQuery key;
    key.spaceId = std::move(spaceId);
    key.view = view;
    key.query = std::move(query);
    key.pageToken = std::move(pageToken);
    try {
        auto call = m_client->queryPeers(std::move(key));
        // The task sits in a local of this coroutine, so it stays alive while the await is
        // suspended.
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, nodesLogger(), QStringLiteral("queryPeers"), error);
    }
}

QCoro::Task<PeerSearchResult> LanNodesGrpcService::searchPeers(PeerSearchMode mode, QString nodeId, QString address)
{
    try {
        auto call = m_client->searchPeers(mode, std::move(nodeId), std::move(address));
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, nodesLogger(), QStringLiteral("searchPeers"), error);
    }
}

// Nothing is caught here: an error on opening reaches the caller as the client threw it, without
// the log line or mapping the other methods add.
Stream<QList<LanPeerInfo>> LanNodesGrpcService::watchPeers()
{
    return m_client->watchPeers();
}

NetworkStatusGrpcService::NetworkStatusGrpcService(std::shared_ptr<NetworkStatusClient> client)
    : BaseGrpcService(QStringLiteral("NetworkStatusGrpcService"))
    , m_client(std::move(client))
{
}

NetworkStatusGrpcService &NetworkStatusGrpcService::instance()
{
    static NetworkStatusGrpcService service(std::make_shared<NetworkStatusClient>());
    return service;
}

// The log line carries the client's operation name, so a failure here appears as "getNetworkStatus
// 失败" and not under getStatus.
QCoro::Task<NetworkStatusInfo> NetworkStatusGrpcService::getStatus()
{
    try {
        auto call = m_client->getNetworkStatus(lanpb::GetNetworkStatusRequest());
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, statusLogger(), QStringLiteral("getNetworkStatus"), error);
    }
}
