/*
 * Tests the provider that keeps the LAN peer list, which is fed by a watch stream and by list
 * calls. Fake clients record the calls, hold list replies until a test completes them by index,
 * and let the test supply the stream; a fake clock drives the reconnect delay. Replies are often
 * completed out of order, to show which source may replace the list and which late result is
 * dropped. The last tests cover the keyed query provider, the network status provider, failure
 * messages with their log lines, and the services with nothing overridden.
 */
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/node_agent_connection.h"
#include "core/state/timer_factory_provider.h"
#include "features/lan_sharing/presentation/providers/lan_peers_providers.h"

#include "features/lan_sharing/lan_test_doubles.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>

#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

using PeersValue = AsyncValue<QList<LanPeerInfo>>;

// Sets only the node ID, which is what the tests use to tell one source's list from another's.
QList<LanPeerInfo> peersNamed(const QStringList &ids)
{
    QList<LanPeerInfo> peers;
    for (const QString &id : ids) {
        LanPeerInfo peer;
        peer.nodeId = id;
        peers << peer;
    }
    return peers;
}

// Gives an empty list both when there is no value and when the value holds no peers. A test that
// must tell these apart also checks hasValue, as firstWatchIsData does.
QStringList idsOf(const PeersValue &value)
{
    QStringList ids;
    if (const QList<LanPeerInfo> *peers = value.valueOrNull()) {
        for (const LanPeerInfo &peer : *peers)
            ids << peer.nodeId;
    }
    return ids;
}

// The overrides hold plain pointers to the services and the clock, so those are declared before
// the container and outlive it. The subscription is declared last and therefore ends first.
struct PeersHarness
{
    FakeClock clock;
    std::shared_ptr<FakeLanNodesClient> client = std::make_shared<FakeLanNodesClient>();
    LanNodesGrpcService service{client};
    std::shared_ptr<FakeNetworkStatusClient> statusClient = std::make_shared<FakeNetworkStatusClient>();
    NetworkStatusGrpcService statusService{statusClient};
    std::unique_ptr<ProviderContainer> container;
    // Each state the listener receives, in order, so a test can also check states that were
    // replaced before it could read them.
    QList<PeersValue> states;
    std::optional<Subscription> watching;

    PeersHarness()
        : container(std::make_unique<ProviderContainer>(
            std::vector<Override>{lanNodesGrpcServiceProvider.overrideWithValue(&service),
                                  networkStatusGrpcServiceProvider.overrideWithValue(&statusService),
                                  timerFactoryProvider.overrideWithValue(&clock)}))
    {
        // Each list call now waits until the test completes its reply. Indexes follow the order of
        // the calls, counted from 0 over the whole test.
        client->holdLists = true;
    }

    // A test that wants a working stream sets client->watch before calling this. With none set,
    // opening the stream fails and a list call is made in its place.
    void watch()
    {
        watching.emplace(container->listen(lanPeersProvider,
                                           [this](const PeersValue *, const PeersValue &next) { states << next; }));
    }
    PeersValue value() { return container->read(lanPeersProvider); }
    LanPeersNotifier &notifier() { return container->notifier(lanPeersProvider); }
};

} // namespace

class TestLanPeers final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first build must give an empty list as data at once, before any reply, so that the list
    // never starts in a loading state. The loop at the end checks this for the recorded states
    // too.
    void firstWatchIsData()
    {
        PeersHarness h;
        h.watch();
        const PeersValue first = h.value();
        QVERIFY(!first.isLoading());
        QVERIFY(first.hasValue());
        QVERIFY(idsOf(first).isEmpty());
        // The watch failed, so one list call stands in for it.
        QCOMPARE(h.client->watchOpens, 1);
        QCOMPARE(h.client->count(QStringLiteral("listPeers")), 1);
        h.client->listReplies.complete(0, peersNamed({QStringLiteral("a")}));
        QCOMPARE(idsOf(h.value()), QStringList{QStringLiteral("a")});
        for (const PeersValue &state : h.states)
            QVERIFY(!state.isLoading());
    }

    void refreshLoadsThenData()
    {
        PeersHarness h;
        h.watch();
        // Gets the first build's fallback out of the way, so the refresh below owns replies 1 and
        // 2.
        h.client->listReplies.complete(0, {});
        auto task = h.notifier().refresh();
        QVERIFY(h.value().isLoading());
        // Its own list call and the failed stream's fallback.
        QCOMPARE(h.client->count(QStringLiteral("listPeers")), 3);
        // Reply 2 is the refresh's own call. It ends the loading state and the task although reply
        // 1 is still open.
        h.client->listReplies.complete(2, peersNamed({QStringLiteral("b")}));
        waitForTask(std::move(task));
        QVERIFY(!h.value().isLoading());
        QCOMPARE(idsOf(h.value()), QStringList{QStringLiteral("b")});
        // The stream's fallback of the same generation may still land.
        h.client->listReplies.complete(1, peersNamed({QStringLiteral("b")}));
        QCOMPARE(idsOf(h.value()), QStringList{QStringLiteral("b")});
    }

    // Two refreshes overlap and the newer one finishes first. The older one's replies then arrive
    // with other data and must change nothing, yet its task still has to complete.
    void latestRefreshWins()
    {
        PeersHarness h;
        h.watch();
        h.client->listReplies.complete(0, {});
        auto first = h.notifier().refresh();  // replies 1 (fallback) and 2 (own)
        auto second = h.notifier().refresh(); // replies 3 and 4
        // Reply 3, the fallback of the second refresh, is left open: its own reply is enough to
        // finish it.
        h.client->listReplies.complete(4, peersNamed({QStringLiteral("second")}));
        waitForTask(std::move(second));
        h.client->listReplies.complete(1, peersNamed({QStringLiteral("first")}));
        h.client->listReplies.complete(2, peersNamed({QStringLiteral("first")}));
        waitForTask(std::move(first));
        QCOMPARE(idsOf(h.value()), QStringList{QStringLiteral("second")});
        QVERIFY(!h.value().isLoading());
    }

    // Once the stream has delivered a list, the reply to the refresh's own call may no longer
    // replace it, even though it arrives later.
    void streamListBeatsFallback()
    {
        PeersHarness h;
        h.client->watch = std::make_shared<StreamController<QList<LanPeerInfo>>>();
        h.watch();
        QCOMPARE(h.client->count(QStringLiteral("listPeers")), 0);
        // A refresh opens the watch again, so the new controller has to be in place before the
        // call.
        h.client->watch = std::make_shared<StreamController<QList<LanPeerInfo>>>();
        auto task = h.notifier().refresh();
        h.client->watch->add(peersNamed({QStringLiteral("streamed")}));
        QCOMPARE(idsOf(h.value()), QStringList{QStringLiteral("streamed")});
        // Index 0, since a working stream made no fallback call and the refresh's own call is the
        // first one.
        h.client->listReplies.complete(0, peersNamed({QStringLiteral("fallback")}));
        waitForTask(std::move(task));
        QCOMPARE(idsOf(h.value()), QStringList{QStringLiteral("streamed")});
        QVERIFY(!h.value().isLoading());
    }

    void olderStreamIsDropped()
    {
        PeersHarness h;
        // Kept in its own variable, so the test can still send through this stream after the
        // client has moved on to the next.
        auto older = std::make_shared<StreamController<QList<LanPeerInfo>>>();
        h.client->watch = older;
        h.watch();
        auto newer = std::make_shared<StreamController<QList<LanPeerInfo>>>();
        h.client->watch = newer;
        auto task = h.notifier().refresh();
        // The first watch was cancelled before the second opened.
        older->add(peersNamed({QStringLiteral("old")}));
        QVERIFY(idsOf(h.value()).isEmpty());
        newer->add(peersNamed({QStringLiteral("new")}));
        QCOMPARE(idsOf(h.value()), QStringList{QStringLiteral("new")});
        // The refresh's own reply is an empty list. If it were applied after the stream's list, it
        // would wipe out the new peer.
        h.client->listReplies.complete(0, {});
        waitForTask(std::move(task));
        QCOMPARE(idsOf(h.value()), QStringList{QStringLiteral("new")});
    }

    // A stream that fails is opened again after 5000 ms and not at once: at 4999 ms there is still
    // one open, and one more millisecond makes it two.
    void streamReconnects()
    {
        PeersHarness h;
        h.client->watch = std::make_shared<StreamController<QList<LanPeerInfo>>>();
        h.watch();
        h.client->watch->addError(std::make_exception_ptr(GrpcTransportError(14)));
        QCOMPARE(h.client->watchOpens, 1);
        // The replacement has to be set before the delay runs out, because the reopened watch
        // picks it up.
        h.client->watch = std::make_shared<StreamController<QList<LanPeerInfo>>>();
        h.clock.advance(4999ms);
        QCOMPARE(h.client->watchOpens, 1);
        h.clock.advance(1ms);
        QCOMPARE(h.client->watchOpens, 2);
        h.client->watch->add(peersNamed({QStringLiteral("back")}));
        QCOMPARE(idsOf(h.value()), QStringList{QStringLiteral("back")});
        // Disposal cancels a pending reconnect.
        h.client->watch->close();
        // A stream that closes normally schedules a reconnect as well, which gives disposal a
        // timer to cancel.
        QCOMPARE(h.clock.pendingTimerCount(), 1);
        h.watching.reset();
        h.container.reset();
        QCOMPARE(h.clock.pendingTimerCount(), 0);
    }

    // Covers two ways a reply can outlive its request: the provider is rebuilt while a list call
    // is open, or the whole container is gone.
    void fallbackAfterDisposalDropped()
    {
        PeersHarness h;
        h.watch();
        QCOMPARE(h.client->listReplies.count(), 1);
        // A rebuild disposes the first build: its list is of an old generation.
        h.container->invalidate(lanPeersProvider);
        // The provider is being watched, so invalidating it rebuilds it at once, and the new build
        // makes its own list call as reply 1.
        QCOMPARE(h.client->listReplies.count(), 2);
        h.client->listReplies.complete(0, peersNamed({QStringLiteral("stale")}));
        QVERIFY(idsOf(h.value()).isEmpty());
        h.client->listReplies.complete(1, peersNamed({QStringLiteral("fresh")}));
        QCOMPARE(idsOf(h.value()), QStringList{QStringLiteral("fresh")});
        auto pending = h.notifier().refresh();
        // The refresh added replies 2 and 3, both still open when the container goes away.
        QCOMPARE(h.client->listReplies.count(), 4);
        h.watching.reset();
        // The container pointer is null from here on, so value() and notifier() must not be called
        // again; only the client and the pending task are still used.
        h.container.reset();
        // The notifier is gone; its late list must touch nothing.
        h.client->listReplies.complete(2, peersNamed({QStringLiteral("late")}));
        h.client->listReplies.complete(3, peersNamed({QStringLiteral("late")}));
        // The refresh must still finish after its notifier is gone, or this wait would not end.
        waitForTask(std::move(pending));
    }

    // Equal keys share one provider and one request, although they are separate objects. A key
    // that differs only in its page token is a provider of its own and sends a second request.
    void queryFamilyShares()
    {
        PeersHarness h;
        LanPeerQuery key;
        key.spaceId = QStringLiteral("space-1");
        key.view = LanPeerView::compute;
        key.query = QStringLiteral(" gpu ");
        h.client->page.nextPageToken = QStringLiteral("next");
        // The listeners do nothing; the subscriptions are held only to keep the providers in use.
        const auto ignore = [](const AsyncValue<LanPeerQueryResult> *, const AsyncValue<LanPeerQueryResult> &) {};
        auto a = h.container->listen(lanPeerQueryProvider(key), ignore);
        LanPeerQuery same = key;
        auto b = h.container->listen(lanPeerQueryProvider(same), ignore);
        QTRY_VERIFY(!h.container->read(lanPeerQueryProvider(key)).isLoading());
        QCOMPARE(h.client->count(QStringLiteral("queryPeers")), 1);
        QCOMPARE(h.container->read(lanPeerQueryProvider(key)).valueOrNull()->nextPageToken, QStringLiteral("next"));
        LanPeerQuery nextPage = key;
        nextPage.pageToken = QStringLiteral("next");
        QVERIFY(!(nextPage == key));
        auto c = h.container->listen(lanPeerQueryProvider(nextPage), ignore);
        QTRY_COMPARE(h.client->count(QStringLiteral("queryPeers")), 2);
        // The request carries the key as typed, with its constant fields.
        const LanPeerQuery &sent = h.client->queries.last();
        QCOMPARE(sent.query, QStringLiteral(" gpu "));
        QCOMPARE(sent.pageToken, QStringLiteral("next"));
        QCOMPARE(sent.view, LanPeerView::compute);
        // The key never sets the page size or the offline flag, so these are the defaults of
        // LanPeerQuery.
        QCOMPARE(sent.pageSize, 50);
        QVERIFY(sent.includeOffline);
        // Equal keys must also hash alike, or a hashed lookup could miss the provider they share.
        QCOMPARE(qHash(key), qHash(same));
    }

    // The operation is both the key of the scripted failure and the name expected in the log. The
    // tag tells which of the two services wrote the line.
    void serviceFailures_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("tag");
        // clang-format off
        QTest::newRow("queryPeers") << "queryPeers" << "[LanNodesGrpc]";
        QTest::newRow("searchPeers") << "searchPeers" << "[LanNodesGrpc]";
        QTest::newRow("listPeers") << "listPeers" << "[LanNodesGrpc]";
        QTest::newRow("getNetworkStatus") << "getNetworkStatus" << "[NetStatusGrpc]";
        // clang-format on
    }
    void serviceFailures()
    {
        QFETCH(QString, operation);
        QFETCH(QString, tag);
        PeersHarness h;
        // The harness holds list replies by default, which would keep the listPeers row waiting
        // for a reply nobody completes.
        h.client->holdLists = false;
        h.client->failures.insert(operation, 4);
        // The failure goes into both clients, so the test needs no case for which service owns the
        // operation.
        h.statusClient->failures.insert(operation, 4);
        const std::function<QString()> call = [&]() -> QString {
            if (operation == QLatin1String("queryPeers"))
                return failureOf(h.service.queryPeers({}, {}, QStringLiteral("s"), LanPeerView::all));
            if (operation == QLatin1String("searchPeers"))
                return failureOf(h.service.searchPeers(PeerSearchMode::network, {}, QStringLiteral("10.0.0.2:1")));
            if (operation == QLatin1String("listPeers"))
                return failureOf(h.service.listPeers());
            return failureOf(h.statusService.getStatus());
        };
        LogCapture log;
        // The caller gets the public message for status 4, while the log names the code as
        // DEADLINE_EXCEEDED, and exactly once.
        QCOMPARE(call(), GrpcPublicFailure::forStatus(4).message());
        const QStringList lines = log.settledLinesWith(operation + QStringLiteral(" 失败: code=DEADLINE_EXCEEDED"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(tag), qPrintable(lines.first()));
    }

    void networkStatusProvider()
    {
        PeersHarness h;
        // Set before listening, because that starts the request.
        h.statusClient->status.addresses = {QStringLiteral("/ip4/10.0.0.7/tcp/1")};
        auto watching = h.container->listen(lanNetworkStatusProvider, [](const AsyncValue<NetworkStatusInfo> *,
                                                                         const AsyncValue<NetworkStatusInfo> &) {});
        QTRY_VERIFY(!h.container->read(lanNetworkStatusProvider).isLoading());
        QCOMPARE(h.container->read(lanNetworkStatusProvider).valueOrNull()->addresses,
                 h.statusClient->status.addresses);
    }

    // Uses the shared service instances and a container without overrides, so the refusal passes
    // through the same path as in the app.
    void liteWiring()
    {
        // Nothing is sent and nothing is logged: the channel refuses first.
        LogCapture log;
        const QString lite = QStringLiteral("state: ") + kNodeAgentUnavailableText;
        LanNodesGrpcService &nodes = LanNodesGrpcService::instance();
        QCOMPARE(failureOf(nodes.listPeers()), lite);
        QCOMPARE(failureOf(nodes.queryPeers({}, {}, QStringLiteral("s"), LanPeerView::all)), lite);
        QCOMPARE(failureOf(nodes.searchPeers(PeerSearchMode::local, QStringLiteral("n"))), lite);
        // Opening the watch throws at the call itself and does not report through the stream. The
        // peers provider below has to absorb that and still give an empty list.
        QVERIFY_THROWS_EXCEPTION(StateError, nodes.watchPeers());
        QCOMPARE(failureOf(NetworkStatusGrpcService::instance().getStatus()), lite);
        // Checked before the providers are used, so it speaks only for the direct service calls
        // above.
        QVERIFY(log.settledLinesWith(QStringLiteral("失败")).isEmpty());

        // The real providers: an empty list, never loading, never failing.
        ProviderContainer container;
        auto watching = container.listen(lanPeersProvider, [](const PeersValue *, const PeersValue &) {});
        QVERIFY(!container.read(lanPeersProvider).isLoading());
        QVERIFY(idsOf(container.read(lanPeersProvider)).isEmpty());
        // A refresh must also complete while the channel refuses, leaving neither a loading state
        // nor an error.
        waitForTask(container.notifier(lanPeersProvider).refresh());
        QVERIFY(!container.read(lanPeersProvider).isLoading() && !container.read(lanPeersProvider).hasError());
        auto status = container.listen(lanNetworkStatusProvider, [](const AsyncValue<NetworkStatusInfo> *,
                                                                    const AsyncValue<NetworkStatusInfo> &) {});
        // Unlike the peer list, the status provider passes the refusal on as an error.
        QTRY_VERIFY(container.read(lanNetworkStatusProvider).hasError());
    }
};

APP_TEST(TestLanPeers)

#include "test_lan_peers.moc"
