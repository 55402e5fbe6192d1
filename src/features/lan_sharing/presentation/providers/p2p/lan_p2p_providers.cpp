/*
 * Supplies space policies, relay endpoints and a live P2P status. The policies and endpoints are
 * fetched on demand and cached; the write functions send a change and then invalidate the matching
 * entry, so the next use fetches it again. The status comes from a stream instead: init()
 * subscribes and waits for a first result, and a stream that ends or fails starts a timer whose
 * reconnect() runs init() again with a longer wait.
 */
#include "features/lan_sharing/presentation/providers/p2p/lan_p2p_providers.h"

#include "core/async/async_result.h"
#include "core/async/uncaught_error.h"
#include "core/state/timer_factory_provider.h"
#include "features/identity/presentation/profile_identity_providers.h"

#include <algorithm>

const FutureProviderFamily<SpaceCapabilityPolicy, QString> spacePolicyProvider{
    [](Ref &ref, const QString &spaceId) -> QCoro::Task<SpaceCapabilityPolicy> {
        SpacePolicyGrpcService *service = ref.read(spacePolicyServiceProvider);
        auto call = service->getPolicy(spaceId);
        co_return co_await call;
    }};

const Provider<AsyncValue<SpaceCapabilityPolicy>> activeSpacePolicyProvider{
    [](Ref &ref) { return ref.watch(spacePolicyProvider(ref.watch(activeSpaceIdProvider))); },
    {.dependencies = {&activeSpaceIdProvider, &spacePolicyProvider}}};

const FutureProvider<QList<P2PEndpoint>> p2pRelayEndpointsProvider{[](Ref &ref) -> QCoro::Task<QList<P2PEndpoint>> {
    P2PEndpointGrpcService *service = ref.read(p2pEndpointServiceProvider);
    auto call = service->listEndpoints();
    co_return co_await call;
}};

const FutureProviderFamily<P2PSpacePolicy, QString> p2pSpacePolicyProvider{
    [](Ref &ref, const QString &spaceId) -> QCoro::Task<P2PSpacePolicy> {
        P2PSpacePolicyGrpcService *service = ref.read(p2pSpacePolicyServiceProvider);
        auto call = service->getPolicy(spaceId);
        co_return co_await call;
    }};

const Provider<AsyncValue<P2PSpacePolicy>> activeP2PSpacePolicyProvider{
    [](Ref &ref) { return ref.watch(p2pSpacePolicyProvider(ref.watch(activeSpaceIdProvider))); },
    {.dependencies = {&activeSpaceIdProvider, &p2pSpacePolicyProvider}}};

P2PStatusNotifier::~P2PStatusNotifier() = default;

QCoro::Task<P2PStatus> P2PStatusNotifier::build()
{
    ref().onDispose([this] { dispose(); });
    auto first = init();
    co_return co_await first;
}

void P2PStatusNotifier::dispose()
{
    m_subscription.cancel();
    m_reconnectTimer.reset();
}

QCoro::Task<P2PStatus> P2PStatusNotifier::init()
{
    auto self = retain();
    // Ends the former subscription first, so its handlers cannot publish or schedule a reconnect
    // beside the new one.
    m_subscription.cancel();
    // Copies of this object share one result: the handlers resolve their captured copy and the
    // await below wakes up.
    AsyncResult<P2PStatus> first;
    try {
        const Stream<P2PStatus> stream = ref().read(p2pMonitorServiceProvider)->watchP2PStatus();
        m_subscription = stream.subscribe(
            [this, first](const P2PStatus &status) mutable {
                // The first record goes out through the return value, which build() or reconnect()
                // turns into the state. Later records have no one waiting and set the state here.
                if (first.isDone()) {
                    setState(AsyncValue<P2PStatus>::data(status));
                    // Reset only from the second record on, so a stream that delivers one record
                    // and then drops keeps lengthening the wait.
                    m_delay = kInitialDelay;
                } else {
                    first.resolve(status);
                }
            },
            [this, first](std::exception_ptr) mutable {
                // Without this, a stream that fails before its first record would leave build() or
                // reconnect() waiting for ever.
                first.resolve(P2PStatus::empty());
                scheduleReconnect();
            },
            [this, first]() mutable {
                first.resolve(P2PStatus::empty());
                scheduleReconnect();
            });
    } catch (...) {
        // A stream that cannot even be opened is retried like one that ended.
        scheduleReconnect();
        co_return P2PStatus::empty();
    }
    const P2PStatus status = co_await first;
    co_return status;
}

void P2PStatusNotifier::scheduleReconnect()
{
    // The stream may end after disposal; a timer started then would outlive the cleanup in
    // dispose().
    if (!mounted())
        return;
    TimerFactory *timers = ref().read(timerFactoryProvider);
    // Assigning replaces a timer that is still pending. The callback holds a bare this, which
    // dispose() covers by resetting the timer.
    m_reconnectTimer = timers->singleShot(m_delay, [this] { fireAndForget(reconnect()); });
}

QCoro::Task<> P2PStatusNotifier::reconnect()
{
    auto self = retain();
    // The next wait grows before the new stream can end and ask for it.
    m_delay = std::min(m_delay * 2, kMaxDelay);
    auto next = init();
    const P2PStatus status = co_await next;
    if (mounted())
        setState(AsyncValue<P2PStatus>::data(status));
}

// spaceId only selects the cache entry to drop and is not sent, so it must name the space the
// policy belongs to. The container is held by reference and must live until the task ends.
QCoro::Task<> saveSpacePolicy(ProviderContainer &container, QString spaceId, SpaceCapabilityPolicy policy)
{
    SpacePolicyGrpcService *service = container.read(spacePolicyServiceProvider);
    auto call = service->setPolicy(std::move(policy));
    co_await call;
    container.invalidate(spacePolicyProvider(spaceId));
}

QCoro::Task<> saveP2PSpacePolicy(ProviderContainer &container, P2PSpacePolicy policy)
{
    // Copied before the policy is moved away; afterwards its spaceId could be empty and the wrong
    // entry would be invalidated.
    const QString spaceId = policy.spaceId;
    P2PSpacePolicyGrpcService *service = container.read(p2pSpacePolicyServiceProvider);
    auto call = service->setPolicy(std::move(policy));
    co_await call;
    container.invalidate(p2pSpacePolicyProvider(spaceId));
}

QCoro::Task<> addRelayEndpoint(ProviderContainer &container, QString multiaddr)
{
    P2PEndpointGrpcService *service = container.read(p2pEndpointServiceProvider);
    auto call = service->upsertEndpoint(P2PEndpoint::newRelay(multiaddr));
    co_await call;
    // Reached only when the write succeeded; an exception skips it and the cached list stays.
    container.invalidate(p2pRelayEndpointsProvider);
}

QCoro::Task<> setRelayEndpointEnabled(ProviderContainer &container, QString id, bool enabled)
{
    P2PEndpointGrpcService *service = container.read(p2pEndpointServiceProvider);
    auto call = service->setEndpointEnabled(std::move(id), enabled);
    co_await call;
    container.invalidate(p2pRelayEndpointsProvider);
}

QCoro::Task<> deleteRelayEndpoint(ProviderContainer &container, QString id)
{
    P2PEndpointGrpcService *service = container.read(p2pEndpointServiceProvider);
    auto call = service->deleteEndpoint(std::move(id));
    co_await call;
    container.invalidate(p2pRelayEndpointsProvider);
}

const Provider<SpacePolicyGrpcService *> spacePolicyServiceProvider{
    [](Ref &) { return &SpacePolicyGrpcService::instance(); }};
const Provider<P2PEndpointGrpcService *> p2pEndpointServiceProvider{
    [](Ref &) { return &P2PEndpointGrpcService::instance(); }};
const Provider<P2PSpacePolicyGrpcService *> p2pSpacePolicyServiceProvider{
    [](Ref &) { return &P2PSpacePolicyGrpcService::instance(); }};
const Provider<P2PMonitorGrpcService *> p2pMonitorServiceProvider{
    [](Ref &) { return &P2PMonitorGrpcService::instance(); }};
const AsyncNotifierProvider<P2PStatusNotifier> p2pStatusProvider;
