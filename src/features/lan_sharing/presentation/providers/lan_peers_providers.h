#pragma once

#include "core/async/clock.h"
#include "core/async/stream.h"
#include "core/state/providers.h"
#include "features/lan_sharing/data/services/lan_nodes_grpc_service.h"
#include "features/lan_sharing/data/services/lan_remote_browser_grpc_service.h"
#include "features/lan_sharing/data/services/lan_transfer_grpc_service.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>

#include <chrono>
#include <cstdint>
#include <memory>

// The services the LAN providers reach; tests override them.
extern const Provider<LanNodesGrpcService *> lanNodesGrpcServiceProvider;
extern const Provider<NetworkStatusGrpcService *> networkStatusGrpcServiceProvider;
extern const Provider<LanTransferGrpcService *> lanTransferGrpcServiceProvider;
extern const Provider<LanRemoteBrowserGrpcService *> lanRemoteBrowserGrpcServiceProvider;

// The live list of all known peers: the watch stream's lists, or one list
// call when the stream cannot be had. It holds data from the first read on
// and never fails. Every stream start and the disposal take a new
// generation; a list of an older generation is dropped.
class LanPeersNotifier final : public AsyncNotifier<QList<LanPeerInfo>>
{
public:
    static constexpr std::chrono::milliseconds kReconnectDelay{5000};

    ~LanPeersNotifier() override;

    QCoro::Task<QList<LanPeerInfo>> build() override;
    // Loading, then the stream's list or the fallback list of this refresh.
    QCoro::Task<> refresh();

    std::uint64_t generation() const { return m_generation; }

private:
    std::uint64_t startStream();
    QCoro::Task<> loadFallback(std::uint64_t generation);
    QCoro::Task<QList<LanPeerInfo>> fallbackLoad();
    void replacePeers(const QList<LanPeerInfo> &peers);
    void scheduleReconnect(std::uint64_t generation);
    void dispose();

    StreamSubscription m_subscription;
    std::unique_ptr<Timer> m_reconnectTimer;
    QList<LanPeerInfo> m_peers;
    std::uint64_t m_generation = 0;
    std::uint64_t m_streamGeneration = 0;
    std::chrono::milliseconds m_reconnectDelay = kReconnectDelay;
};

extern const AsyncNotifierProvider<LanPeersNotifier> lanPeersProvider;

// One cached page of the peer list's server-side query; equal keys share it.
extern const FutureProviderFamily<LanPeerQueryResult, LanPeerQuery> lanPeerQueryProvider;

// This node's network status.
extern const FutureProvider<NetworkStatusInfo> lanNetworkStatusProvider;

// One per container.
extern const Provider<std::shared_ptr<LanDownloadActions>> lanDownloadActionsProvider;

// One folder of a peer's share, listed once and kept until invalidated, so a
// folder visited again shows at once. Keys differing only in the peer's name
// share a listing.
extern const FutureProviderFamily<RemoteDirectoryResult, BrowseParams> remoteBrowseProvider;
