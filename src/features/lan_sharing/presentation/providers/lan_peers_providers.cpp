/*
 * Keeps the list of LAN peers current and defines the providers through which LAN data and
 * services are read. startStream() opens a watch under a new generation, and its callbacks carry
 * that number so that late events can be told apart. m_streamGeneration records the last
 * generation whose stream delivered a list, which lets a slower list call see that it has been
 * overtaken. Lists from either source are stored by replacePeers().
 */
#include "features/lan_sharing/presentation/providers/lan_peers_providers.h"

#include "core/async/uncaught_error.h"
#include "core/log/log.h"
#include "core/state/timer_factory_provider.h"

LanPeersNotifier::~LanPeersNotifier() = default;

QCoro::Task<QList<LanPeerInfo>> LanPeersNotifier::build()
{
    ref().onDispose([this] { dispose(); });
    // Started without waiting for a list, so the first read gives what m_peers holds, at first an
    // empty list, and the stream fills it in later.
    startStream();
    // A copy: the member must stay as it is.
    const QList<LanPeerInfo> current = m_peers;
    co_return current;
}

void LanPeersNotifier::dispose()
{
    // Raising the number makes a list call still under way drop its result when it resumes.
    ++m_generation;
    m_subscription.cancel();
    m_reconnectTimer.reset();
}

std::uint64_t LanPeersNotifier::startStream()
{
    const std::uint64_t generation = ++m_generation;
    // Only one watch at a time: the previous one's lists would be of an older
    // generation anyway.
    m_subscription.cancel();
    m_reconnectTimer.reset();
    try {
        LanNodesGrpcService *service = ref().read(lanNodesGrpcServiceProvider);
        const Stream<QList<LanPeerInfo>> stream = service->watchPeers();
        m_subscription = stream.subscribe(
            [this, generation](const QList<LanPeerInfo> &peers) {
                if (generation != m_generation)
                    return;
                // Must be set along with the list: loadFallback() and refresh() compare it to
                // decide whether their own list is still wanted.
                m_streamGeneration = generation;
                m_reconnectDelay = kReconnectDelay;
                replacePeers(peers);
            },
            [this, generation](std::exception_ptr) { scheduleReconnect(generation); },
            [this, generation] { scheduleReconnect(generation); });
    } catch (...) {
        // Reached when the watch could not be opened at all. A stream that fails after opening
        // goes through scheduleReconnect() instead.
        fireAndForget(loadFallback(generation));
    }
    return generation;
}

void LanPeersNotifier::scheduleReconnect(std::uint64_t generation)
{
    // The end of a replaced stream must not start another one, so just the current generation may
    // arm the timer.
    if (generation != m_generation || !mounted())
        return;
    TimerFactory *timers = ref().read(timerFactoryProvider);
    m_reconnectTimer = timers->singleShot(m_reconnectDelay, [this, generation] {
        // Checked again because a refresh or the disposal may have come during the wait.
        if (generation == m_generation && mounted())
            startStream();
    });
}

QCoro::Task<> LanPeersNotifier::loadFallback(std::uint64_t generation)
{
    auto self = retain();
    auto load = fallbackLoad();
    const QList<LanPeerInfo> peers = co_await load;
    // The list call can finish after a newer start or after the stream's first list; in both cases
    // its result is older and is dropped.
    if (mounted() && generation == m_generation && generation != m_streamGeneration)
        replacePeers(peers);
}

// Turns every failure into an empty list, so neither caller needs error handling. An empty result
// therefore does not prove that there are no peers.
QCoro::Task<QList<LanPeerInfo>> LanPeersNotifier::fallbackLoad()
{
    auto self = retain();
    try {
        LanNodesGrpcService *service = ref().read(lanNodesGrpcServiceProvider);
        auto call = service->listPeers();
        co_return co_await call;
    } catch (...) {
        // Read as no peers; the stream may still deliver them.
        Log::w(QStringLiteral("[LAN] 读取节点列表失败"), LogError(std::current_exception()));
        co_return QList<LanPeerInfo>();
    }
}

void LanPeersNotifier::replacePeers(const QList<LanPeerInfo> &peers)
{
    // The member is updated with the state because build() and refresh() read the list back from
    // it.
    m_peers = peers;
    setState(AsyncValue<QList<LanPeerInfo>>::data(m_peers));
}

QCoro::Task<> LanPeersNotifier::refresh()
{
    auto self = retain();
    // Carries the previous state along, so the old peers are not lost while the new list loads.
    setState(AsyncValue<QList<LanPeerInfo>>::loading().copyWithPrevious(state()));
    // The stream and the list call run side by side. If this start takes generation 4 and the
    // stream delivers first, m_streamGeneration becomes 4 and the list call's answer is ignored;
    // otherwise that answer is shown until the stream delivers.
    const std::uint64_t generation = startStream();
    auto load = fallbackLoad();
    const QList<LanPeerInfo> peers = co_await load;
    if (!mounted() || generation != m_generation)
        co_return;
    if (m_streamGeneration != generation)
        replacePeers(peers);
    else
        setState(AsyncValue<QList<LanPeerInfo>>::data(m_peers));
}

// Each part of the key becomes an argument of the call, so another page token, query, space or
// view is a separate entry.
const FutureProviderFamily<LanPeerQueryResult, LanPeerQuery> lanPeerQueryProvider{
    [](Ref &ref, const LanPeerQuery &key) -> QCoro::Task<LanPeerQueryResult> {
        LanNodesGrpcService *service = ref.read(lanNodesGrpcServiceProvider);
        auto call = service->queryPeers(key.pageToken, key.query, key.spaceId, key.view);
        co_return co_await call;
    },
    {.autoDispose = true}};

const FutureProvider<NetworkStatusInfo> lanNetworkStatusProvider{[](Ref &ref) -> QCoro::Task<NetworkStatusInfo> {
                                                                     NetworkStatusGrpcService *service =
                                                                         ref.read(networkStatusGrpcServiceProvider);
                                                                     auto call = service->getStatus();
                                                                     co_return co_await call;
                                                                 },
                                                                 {.autoDispose = true}};

// The service pointer is dereferenced here, so an override must not supply null.
const Provider<std::shared_ptr<LanDownloadActions>> lanDownloadActionsProvider{
    [](Ref &ref) { return std::make_shared<LanDownloadActions>(*ref.read(lanTransferGrpcServiceProvider)); }};

// Without the autoDispose option used for the peer query, which is what keeps visited folders.
const FutureProviderFamily<RemoteDirectoryResult, BrowseParams> remoteBrowseProvider{
    [](Ref &ref, const BrowseParams &params) -> QCoro::Task<RemoteDirectoryResult> {
        LanRemoteBrowserGrpcService *service = ref.read(lanRemoteBrowserGrpcServiceProvider);
        auto call = service->listDirectory(params.peerId, params.peerName, params.path, params.shareId);
        co_return co_await call;
    }};

// These providers hand out pointers to shared instances that they do not own, so users must not
// delete them.
const Provider<LanNodesGrpcService *> lanNodesGrpcServiceProvider{
    [](Ref &) { return &LanNodesGrpcService::instance(); }};
const Provider<NetworkStatusGrpcService *> networkStatusGrpcServiceProvider{
    [](Ref &) { return &NetworkStatusGrpcService::instance(); }};
const Provider<LanTransferGrpcService *> lanTransferGrpcServiceProvider{
    [](Ref &) { return &LanTransferGrpcService::instance(); }};
const Provider<LanRemoteBrowserGrpcService *> lanRemoteBrowserGrpcServiceProvider{
    [](Ref &) { return &LanRemoteBrowserGrpcService::instance(); }};
const AsyncNotifierProvider<LanPeersNotifier> lanPeersProvider;
