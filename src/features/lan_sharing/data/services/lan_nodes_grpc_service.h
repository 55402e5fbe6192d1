#pragma once

#include "core/async/stream.h"
#include "core/connection/base_grpc_service.h"
#include "features/lan_sharing/domain/models/lan_peer_models.h"

#include "tessaramundelion/facade/lan_share/lan_share.pb.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

// The node agent's peer operations, one coroutine or stream each. A failed
// call throws GrpcTransportError. The base forms take the node-agent channel,
// which throws this edition's unavailable-service error before any request.
class LanNodesClient
{
public:
    virtual ~LanNodesClient();
    virtual QCoro::Task<QList<LanPeerInfo>> listPeers(tessaramundelion::facade::lan_share::ListPeersRequest request);
    // The key's constant fields (offline peers, 50 a page, default sort) travel too.
    virtual QCoro::Task<LanPeerQueryResult> queryPeers(LanPeerQuery query);
    virtual QCoro::Task<PeerSearchResult> searchPeers(PeerSearchMode mode, QString nodeId, QString address);
    // Opening throws when the stream cannot be had; each event is the whole list.
    virtual Stream<QList<LanPeerInfo>> watchPeers();
};

class NetworkStatusClient
{
public:
    virtual ~NetworkStatusClient();
    virtual QCoro::Task<NetworkStatusInfo> getNetworkStatus(
        tessaramundelion::facade::lan_share::GetNetworkStatusRequest request);
};

// Peers of the LAN: the list, server-side pages and the search. Transport
// failures are logged under "LanNodesGrpc" and thrown as the public failure;
// any other error passes unchanged.
class LanNodesGrpcService final : public BaseGrpcService
{
public:
    explicit LanNodesGrpcService(std::shared_ptr<LanNodesClient> client);

    static LanNodesGrpcService &instance();

    QCoro::Task<QList<LanPeerInfo>> listPeers();
    QCoro::Task<LanPeerQueryResult> queryPeers(QString pageToken, QString query, QString spaceId, LanPeerView view);
    // By node id in local mode, by address in network mode.
    QCoro::Task<PeerSearchResult> searchPeers(PeerSearchMode mode, QString nodeId = {}, QString address = {});
    // Throws when the watch cannot be opened.
    Stream<QList<LanPeerInfo>> watchPeers();

private:
    std::shared_ptr<LanNodesClient> m_client;
};

// This node's network status, logged under "NetStatusGrpc".
class NetworkStatusGrpcService final : public BaseGrpcService
{
public:
    explicit NetworkStatusGrpcService(std::shared_ptr<NetworkStatusClient> client);

    static NetworkStatusGrpcService &instance();

    QCoro::Task<NetworkStatusInfo> getStatus();

private:
    std::shared_ptr<NetworkStatusClient> m_client;
};
