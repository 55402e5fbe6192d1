#pragma once

#include "core/async/clock.h"
#include "core/async/stream.h"
#include "core/state/providers.h"
#include "features/lan_sharing/data/services/lan_p2p_grpc_services.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

// The services of these providers; tests override them.
extern const Provider<SpacePolicyGrpcService *> spacePolicyServiceProvider;
extern const Provider<P2PEndpointGrpcService *> p2pEndpointServiceProvider;
extern const Provider<P2PSpacePolicyGrpcService *> p2pSpacePolicyServiceProvider;
extern const Provider<P2PMonitorGrpcService *> p2pMonitorServiceProvider;

// Cached per space until a write invalidates it.
extern const FutureProviderFamily<SpaceCapabilityPolicy, QString> spacePolicyProvider;
// The active space's entry of spacePolicyProvider, following space changes.
extern const Provider<AsyncValue<SpaceCapabilityPolicy>> activeSpacePolicyProvider;
extern const FutureProvider<QList<P2PEndpoint>> p2pRelayEndpointsProvider;
extern const FutureProviderFamily<P2PSpacePolicy, QString> p2pSpacePolicyProvider;
extern const Provider<AsyncValue<P2PSpacePolicy>> activeP2PSpacePolicyProvider;

// The latest P2P status. The stream reopens whenever it ends or fails,
// after 5 s doubling to 60 s; a second record on one subscription resets
// the wait. Only one reconnect timer is ever pending.
class P2PStatusNotifier final : public AsyncNotifier<P2PStatus>
{
public:
    static constexpr std::chrono::milliseconds kInitialDelay{5000};
    static constexpr std::chrono::milliseconds kMaxDelay{60000};

    ~P2PStatusNotifier() override;
    QCoro::Task<P2PStatus> build() override;

    std::chrono::milliseconds reconnectDelay() const { return m_delay; }

private:
    QCoro::Task<P2PStatus> init();
    QCoro::Task<> reconnect();
    void scheduleReconnect();
    void dispose();

    StreamSubscription m_subscription;
    std::unique_ptr<Timer> m_reconnectTimer;
    std::chrono::milliseconds m_delay = kInitialDelay;
};

// Never disposed while the process runs: the cycle goes on without watchers.
extern const AsyncNotifierProvider<P2PStatusNotifier> p2pStatusProvider;

// Writes of the LAN page's policy and relay controls. Each reloads what it
// changed; a failure reaches the caller.
QCoro::Task<> saveSpacePolicy(ProviderContainer &container, QString spaceId, SpaceCapabilityPolicy policy);
QCoro::Task<> saveP2PSpacePolicy(ProviderContainer &container, P2PSpacePolicy policy);
QCoro::Task<> addRelayEndpoint(ProviderContainer &container, QString multiaddr);
QCoro::Task<> setRelayEndpointEnabled(ProviderContainer &container, QString id, bool enabled);
QCoro::Task<> deleteRelayEndpoint(ProviderContainer &container, QString id);
