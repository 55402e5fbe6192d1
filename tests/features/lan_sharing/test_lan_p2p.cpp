/*
 * Checks the P2P side of LAN sharing: policy switches, relay endpoints, the status card and the
 * status provider. Calls run from a widget or provider through a gRPC service object to a fake
 * client, which logs each call and answers from fields the test sets, so a test compares what was
 * clicked with what was sent and read again. Held replies freeze a request halfway to expose the
 * busy state, and a fake clock drives the reconnect waits without real delay. Flags that shape the
 * first read must be set before the panel is shown. Table-driven tests cover the pure helpers for
 * column widths, byte sizes and DHT summaries, and the last test saves screenshots.
 */
#include "core/connection/grpc_transport_error.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/widgets/controls/status_badge.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/lan_sharing/presentation/providers/p2p/lan_p2p_providers.h"
#include "features/lan_sharing/ui/widgets/p2p/p2p_relay_endpoints_panel.h"
#include "features/lan_sharing/ui/widgets/p2p/p2p_status_panel.h"
#include "features/lan_sharing/ui/widgets/p2p/space_capability_policy_panel.h"

#include "features/lan_sharing/lan_page_harness.h"
#include "support/app_test.h"
#include "support/log_capture.h"
#include "support/pending_replies.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace std::chrono_literals;
namespace lanpb = tessaramundelion::facade::lan_share;

namespace {

// The node agent's P2P operations answered by the test.
class FakeLanP2PClient final : public LanP2PClient
{
public:
    // The call is logged before any branch, so held and failing reads count too. A held read wins
    // over policyTransportFailure and returns the completed value untouched, so the test must put
    // the space id into it; the normal path fills in the id that was asked for.
    QCoro::Task<SpaceCapabilityPolicy> getSpacePolicy(QString spaceId) override
    {
        calls << QStringLiteral("getPolicy:") + spaceId;
        if (holdPolicy) {
            SpaceCapabilityPolicy held = co_await policyReplies.wait();
            co_return held;
        }
        // Status 14 is UNAVAILABLE in gRPC, the name policyCardStates looks for in the log.
        if (policyTransportFailure)
            throw GrpcTransportError(14, QStringLiteral("down"));
        // The id goes into a copy, so the shared policy record stays free of any particular space.
        SpaceCapabilityPolicy answer = policy;
        answer.spaceId = spaceId;
        co_return answer;
    }
    // The request is stored before the optional wait, so a test can inspect it while the write is
    // still pending. The flags reach policy only after the failure check, so a refused write
    // leaves the next getSpacePolicy answering the old values.
    QCoro::Task<SpaceCapabilityPolicy> setSpacePolicy(lanpb::SetSpacePolicyRequest request) override
    {
        calls << QStringLiteral("setPolicy");
        sentPolicies << request;
        if (holdWrites)
            co_await writeReplies.wait();
        // Read after the wait, so for a held write the value at release time decides the outcome.
        if (failWrites)
            throw GrpcTransportError(13, QStringLiteral("refused"));
        policy.lanEnabled = request.policy().lan_enabled();
        policy.p2pEnabled = request.policy().p2p_enabled();
        policy.fileShareEnabled = request.policy().file_share_enabled();
        policy.computeShareEnabled = request.policy().compute_share_enabled();
        policy.kbSearchEnabled = request.policy().kb_search_enabled();
        policy.analysisAssetSyncEnabled = request.policy().analysis_asset_sync_enabled();
        const SpaceCapabilityPolicy stored = policy;
        co_return stored;
    }
    QCoro::Task<QList<P2PEndpoint>> listEndpoints() override
    {
        calls << QStringLiteral("listEndpoints");
        const QList<P2PEndpoint> answer = endpoints;
        co_return answer;
    }
    // Appends on every success, even for a request that carries an id, and numbers by list size:
    // an empty list gives e1, a list of one gives e2. Only the address is taken from the request;
    // type, source, enabled state, priority and weight are fixed here.
    QCoro::Task<P2PEndpoint> upsertEndpoint(lanpb::UpsertP2PEndpointRequest request) override
    {
        calls << QStringLiteral("upsert");
        upserts << request;
        if (holdWrites)
            co_await writeReplies.wait();
        if (failWrites)
            throw GrpcTransportError(13, QStringLiteral("refused"));
        P2PEndpoint stored{QStringLiteral("e%1").arg(endpoints.size() + 1),
                           P2PEndpointType::relay,
                           P2PEndpointSource::local,
                           {},
                           QString::fromStdString(request.multiaddr()),
                           true,
                           100,
                           100};
        endpoints << stored;
        co_return stored;
    }
    // Only logs the call; endpoints keeps the entry. Tests therefore check for the delete call and
    // the list read after it, not for a vanished row.
    QCoro::Task<> deleteEndpoint(QString id) override
    {
        calls << QStringLiteral("delete:") + id;
        if (failWrites)
            throw GrpcTransportError(13, QStringLiteral("refused"));
        co_return;
    }
    // The bool is formatted as a number, so switching e1 off logs enable:e1:0. The stored endpoint
    // does not change, and a later list still reports its old state.
    QCoro::Task<> setEndpointEnabled(QString id, bool enabled) override
    {
        calls << QStringLiteral("enable:%1:%2").arg(id).arg(enabled);
        if (failWrites)
            throw GrpcTransportError(13, QStringLiteral("refused"));
        co_return;
    }
    QCoro::Task<P2PSpacePolicy> getP2PSpacePolicy(QString spaceId) override
    {
        calls << QStringLiteral("getP2P:") + spaceId;
        P2PSpacePolicy answer = p2pPolicy;
        answer.spaceId = spaceId;
        co_return answer;
    }
    // Keeps the same order as setSpacePolicy: record, wait, fail, then store. p2pPolicy changes
    // only when the write succeeds, so a refused write cannot leak into a later read.
    QCoro::Task<P2PSpacePolicy> setP2PSpacePolicy(lanpb::SetP2PSpacePolicyRequest request) override
    {
        calls << QStringLiteral("setP2P");
        p2pRequests << request;
        if (holdWrites)
            co_await writeReplies.wait();
        if (failWrites)
            throw GrpcTransportError(13, QStringLiteral("refused"));
        p2pPolicy.publishEnabled = request.publish_enabled();
        p2pPolicy.remoteAccessEnabled = request.remote_access_enabled();
        const P2PSpacePolicy stored = p2pPolicy;
        co_return stored;
    }
    // The counter rises before the throw, so failed attempts are counted as well. Each successful
    // call replaces controller, so tests that use client->controller always talk to the newest
    // subscription and must not keep a pointer to an earlier one.
    Stream<P2PStatus> watchP2PStatus() override
    {
        ++watches;
        if (throwOnWatch)
            throw StateError(QStringLiteral("no stream"));
        controller = std::make_unique<StreamController<P2PStatus>>();
        return controller->stream();
    }

    // Matches by prefix because some entries carry arguments: getPolicy counts getPolicy:space-1.
    // A prefix must be long enough to tell calls apart, as getP2P and getPolicy share their first
    // letters.
    int count(const QString &prefix) const
    {
        return int(
            std::count_if(calls.cbegin(), calls.cend(), [&prefix](const QString &c) { return c.startsWith(prefix); }));
    }

    QStringList calls;
    // After the id the flags are LAN, P2P, file share, compute share, knowledge base search and
    // analysis asset sync. They alternate between on and off, so a mapping that swaps two
    // neighbours shows up in policyWrites.
    SpaceCapabilityPolicy policy{QString(), true, false, true, false, true, false};
    // Publishing starts off and remote access on, so spaceP2PPolicy can tell the two switches
    // apart.
    P2PSpacePolicy p2pPolicy{QString(), false, true};
    QList<P2PEndpoint> endpoints;
    QList<lanpb::SetSpacePolicyRequest> sentPolicies;
    QList<lanpb::UpsertP2PEndpointRequest> upserts;
    QList<lanpb::SetP2PSpacePolicyRequest> p2pRequests;
    bool holdPolicy = false;
    bool policyTransportFailure = false;
    bool holdWrites = false;
    bool failWrites = false;
    bool throwOnWatch = false;
    int watches = 0;
    std::unique_ptr<StreamController<P2PStatus>> controller;
    PendingReplies<SpaceCapabilityPolicy> policyReplies;
    // Replies are completed by index, counting only the writes that actually waited; writes made
    // while holdWrites is false take no slot.
    PendingReplies<bool> writeReplies;
};

// The P2P widgets over the fake client in "space-1", with fake time.
struct P2PHarness
{
    // The services share the fake client, and the container receives raw pointers to them and to
    // the clock. The harness must therefore stay where it was built: a copy or move would leave
    // those pointers aimed at the old object.
    explicit P2PHarness(QList<WorkspaceItem> workspaces = {}, const QString &language = QStringLiteral("zh_CN"))
        : spaces(client)
        , endpoints(client)
        , p2pSpaces(client)
        , monitor(client)
    {
        std::vector<Override> overrides = Screens::languageOverrides(language);
        overrides.push_back(activeSpaceIdProvider.overrideWith([](Ref &) { return QStringLiteral("space-1"); }));
        overrides.push_back(workspaceListProvider.overrideWith([workspaces](Ref &) { return workspaces; }));
        overrides.push_back(timerFactoryProvider.overrideWithValue(&clock));
        overrides.push_back(spacePolicyServiceProvider.overrideWithValue(&spaces));
        overrides.push_back(p2pEndpointServiceProvider.overrideWithValue(&endpoints));
        overrides.push_back(p2pSpacePolicyServiceProvider.overrideWithValue(&p2pSpaces));
        overrides.push_back(p2pMonitorServiceProvider.overrideWithValue(&monitor));
        container = std::make_unique<ProviderContainer>(overrides);
        // Collects feedback events in arrival order, skipping the empty state, so count() and
        // feedback.back() see only real messages.
        feedbackWatch = container->listen(appFeedbackProvider, [this](const std::optional<AppFeedbackEvent> *,
                                                                      const std::optional<AppFeedbackEvent> &event) {
            if (event)
                feedback.push_back(*event);
        });
        window.resize(1000, 700);
        // The layout is parented to the window and installed on it, which show() depends on when
        // it calls window.layout().
        new QVBoxLayout(&window);
    }
    // Dialogs are windows of their own and can outlive a test that leaves one open. They are
    // scheduled for deletion and settle() is called in the body, while the container, services and
    // client still exist, since members are destroyed only afterwards. The loop covers each
    // top-level QDialog of the application, not just those of this harness.
    ~P2PHarness()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(widget))
                widget->deleteLater();
        }
        settle();
    }
    // Adding the widget to the layout makes window its parent and owner, so callers pass a fresh
    // object and must not delete it. The template returns the concrete type, which lets a test
    // create, show and keep a panel in one line.
    template <typename W>
    W *show(W *widget)
    {
        window.layout()->addWidget(widget);
        window.show();
        settle();
        return widget;
    }
    int count(AppFeedbackSeverity severity) const
    {
        return int(std::count_if(feedback.cbegin(), feedback.cend(),
                                 [severity](const AppFeedbackEvent &e) { return e.severity == severity; }));
    }

    // Declared before the services because their initialisers take this pointer, and members are
    // built in declaration order.
    std::shared_ptr<FakeLanP2PClient> client = std::make_shared<FakeLanP2PClient>();
    SpacePolicyGrpcService spaces;
    P2PEndpointGrpcService endpoints;
    P2PSpacePolicyGrpcService p2pSpaces;
    P2PMonitorGrpcService monitor;
    FakeClock clock;
    // Comes after the services and the clock so that it is destroyed before them; it refers to
    // them by raw pointer.
    std::unique_ptr<ProviderContainer> container;
    std::vector<AppFeedbackEvent> feedback;
    // Follows feedback because its callback writes into that vector, so the listener goes away
    // first.
    Subscription feedbackWatch;
    // Last member, hence first destroyed: the panels it owns were built over *container and must
    // go before it does.
    QWidget window;
};

// A fully working space: policy received, node running, network on, lease valid, refresh normal.
// Test rows change only the fields they are about, and summary_data uses it unchanged as its
// healthy case.
DHTSpaceOperationalStatus space(const QString &id)
{
    DHTSpaceOperationalStatus status;
    status.spaceId = id;
    status.policyReceived = true;
    status.nodeRunning = true;
    status.networkEnabled = true;
    status.networkActive = true;
    status.publishEnabled = true;
    status.writeLeaseValid = true;
    status.refreshState = DHTPolicyRefreshState::normal;
    return status;
}

// Searches all descendants, hidden labels included, so a check that some text is absent means no
// label holds it, not merely that it cannot be seen.
QStringList labelTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

} // namespace

// Lets addColumn and QFETCH carry the record through QVariant. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(DHTSpaceOperationalStatus)

class TestLanP2P : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs each private slot as a test, except that a slot ending in _data fills the rows
    // for the slot it is named after. A data slot and its test must keep matching names and column
    // names.
    void policyRecord();
    void policyColumns_data();
    void policyColumns();
    void policyCardStates();
    void policyWrites();
    void failedPolicyWrite();
    void notifierReconnects();
    void notifierRecordsAndDisposal();
    void notifierSynchronousThrow();
    void liteStreamGivesTheEmptyRecord();
    void bytes_data();
    void bytes();
    void statusCard();
    void summary_data();
    void summary();
    void diagnosticLines();
    void relays();
    void relayAddDialog();
    void spaceP2PPolicy();
    // Supplies the language and dark columns that screens() fetches.
    void screens_data() { Screens::addLanguageAndThemeRows(); }
    void screens();
};

// Covers the conversions with no client involved. Switching one capability on and back off must
// give an equal record, which proves copyWith leaves the other fields alone, and the flags are
// compared one by one after conversion to the protobuf message.
void TestLanP2P::policyRecord()
{
    const SpaceCapabilityPolicy policy{QStringLiteral("s"), true, false, true, false, true, false};
    const SpaceCapabilityPolicy flipped = policy.copyWith(SpaceCapability::computeShare, true);
    QVERIFY(flipped.computeShareEnabled);
    QCOMPARE(flipped.copyWith(SpaceCapability::computeShare, false), policy);
    const lanpb::SpacePolicy message = policy.toPb();
    QCOMPARE(message.space_id(), "s");
    QVERIFY(message.lan_enabled() && !message.p2p_enabled() && message.file_share_enabled());
    QVERIFY(!message.compute_share_enabled() && message.kb_search_enabled() && !message.analysis_asset_sync_enabled());
    // The creation time stays unset in the message, rather than being sent as a zero value.
    QVERIFY(!message.has_created_at());
    // A new relay is trimmed when it is created, so the spaces around the pasted address never
    // reach the request. Priority and weight start at 100.
    const lanpb::UpsertP2PEndpointRequest request =
        P2PEndpoint::newRelay(QStringLiteral("  /ip4/1.2.3.4/tcp/1  ")).toUpsertRequest();
    QCOMPARE(request.id(), "");
    QCOMPARE(request.type(), lanpb::P2P_ENDPOINT_TYPE_RELAY);
    QCOMPARE(request.source(), lanpb::P2P_ENDPOINT_SOURCE_LOCAL);
    QCOMPARE(request.multiaddr(), "/ip4/1.2.3.4/tcp/1");
    QVERIFY(request.enabled());
    QCOMPARE(request.priority(), 100);
    QCOMPARE(request.weight(), 100);
    QCOMPARE(request.label(), "");
}

// The rows sit on both sides of the two breakpoints: 559 gives one column and 560 two, 959 gives
// two and 960 six. Cells stop growing at 240. At six columns the widths fit (width - 40) / 6
// rounded down: 960 gives 153, 1000 gives 160, and 1800 would give 293 but is capped. A panel of
// 200 is narrower than the cap, so its single cell takes the full 200.
void TestLanP2P::policyColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("cell");
    QTest::newRow("500") << 500 << 1 << 240;
    QTest::newRow("559") << 559 << 1 << 240;
    QTest::newRow("560") << 560 << 2 << 240;
    QTest::newRow("959") << 959 << 2 << 240;
    QTest::newRow("960") << 960 << 6 << 153;
    QTest::newRow("1000") << 1000 << 6 << 160;
    QTest::newRow("1800") << 1800 << 6 << 240;
    QTest::newRow("200") << 200 << 1 << 200;
}

void TestLanP2P::policyColumns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(int, cell);
    QCOMPARE(SpaceCapabilityPolicyPanel::columnsForWidth(width), columns);
    QCOMPARE(SpaceCapabilityPolicyPanel::cellWidthFor(width), cell);
}

// Goes through loading, loaded, unlisted space and transport failure. The inner scopes tear down
// one harness before the next is built, while the log capture spans the whole test.
void TestLanP2P::policyCardStates()
{
    LogCapture log;
    {
        P2PHarness h({{QStringLiteral("space-1"), QStringLiteral("研发空间"), false, false}});
        // Set before the panel exists, because showing it starts the first read; the progress bar
        // is visible only while that read is pending.
        h.client->holdPolicy = true;
        auto *panel = h.show(new SpaceCapabilityPolicyPanel(*h.container));
        auto *bar = panel->findChild<QProgressBar *>(MCPDebugKeys::lanSpacePolicyLoading());
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->height(), 2);
        // Held replies are passed on as they are, hence the explicit id. Only the LAN flag is
        // given, and the P2P switch is expected to be off.
        h.client->policyReplies.complete(0, SpaceCapabilityPolicy{QStringLiteral("space-1"), true});
        QTRY_VERIFY(panel->findChild<ToggleSwitch *>(MCPDebugKeys::lanSpacePolicyLanSwitch())->isVisible());
        QCOMPARE(panel->findChild<QLabel *>(MCPDebugKeys::lanSpacePolicyWorkspace())->text(),
                 QStringLiteral("研发空间"));
        QVERIFY(panel->findChild<ToggleSwitch *>(MCPDebugKeys::lanSpacePolicyLanSwitch())->isChecked());
        QVERIFY(!panel->findChild<ToggleSwitch *>(MCPDebugKeys::lanSpacePolicyP2pSwitch())->isChecked());
        // The same 240 cap that policyColumns checks as arithmetic, here measured on laid-out
        // tiles.
        for (const QFrame *tile : panel->findChildren<QFrame *>(MCPDebugKeys::lanSpacePolicyTile()))
            QVERIFY(tile->width() <= 240);
    }
    {
        // A space the list lacks shows its id; a transport failure its line.
        P2PHarness h({{QStringLiteral("other"), QStringLiteral("别的"), false, false}});
        auto *panel = h.show(new SpaceCapabilityPolicyPanel(*h.container));
        QTRY_VERIFY(panel->findChild<ToggleSwitch *>(MCPDebugKeys::lanSpacePolicyLanSwitch())->isVisible());
        QCOMPARE(panel->findChild<QLabel *>(MCPDebugKeys::lanSpacePolicyWorkspace())->text(),
                 QStringLiteral("space-1"));
    }
    P2PHarness h;
    h.client->policyTransportFailure = true;
    auto *panel = h.show(new SpaceCapabilityPolicyPanel(*h.container));
    auto *error = panel->findChild<QLabel *>(MCPDebugKeys::lanSpacePolicyError());
    QTRY_VERIFY(error->isVisible());
    QVERIFY2(error->text().startsWith(QStringLiteral("Space 能力开关加载失败: ")), qPrintable(error->text()));
    // The thrown numeric code has to appear in the log by name, next to the method that failed,
    // and the label below the card alone would not prove that.
    QTRY_VERIFY(log.contains(QStringLiteral("getPolicy 失败: code=UNAVAILABLE")));
    QVERIFY(log.contains(QStringLiteral("SpacePolicyGrpc")));
}

// Follows one write from click to confirmation. While the reply is held the switch keeps its old
// position and all switches are locked; releasing it leads to a fresh read, the new position and
// one success message.
void TestLanP2P::policyWrites()
{
    P2PHarness h;
    h.client->holdWrites = true;
    auto *panel = h.show(new SpaceCapabilityPolicyPanel(*h.container));
    auto *compute = panel->findChild<ToggleSwitch *>(MCPDebugKeys::lanSpacePolicyComputeSwitch());
    QTRY_VERIFY(compute->isVisible());
    QVERIFY(!compute->isChecked());
    compute->click();
    // Not optimistic, and no second write can start from the same policy.
    QVERIFY(!compute->isChecked());
    QVERIFY(panel->isWriting());
    for (const ToggleSwitch *toggle : panel->findChildren<ToggleSwitch *>())
        QVERIFY(!toggle->isEnabled());
    // A click on a locked switch must not reach the client, so the count stays at one.
    panel->findChild<ToggleSwitch *>(MCPDebugKeys::lanSpacePolicyLanSwitch())->click();
    QCOMPARE(h.client->count(QStringLiteral("setPolicy")), 1);
    const lanpb::SpacePolicy sent = h.client->sentPolicies.first().policy();
    QCOMPARE(sent.space_id(), "space-1");
    // The request carries the complete policy, not just the change: compute share is flipped to on
    // and the other five flags keep their loaded values. Dropping one would switch that capability
    // off on the node.
    QVERIFY(sent.lan_enabled() && !sent.p2p_enabled() && sent.file_share_enabled() && sent.compute_share_enabled()
            && sent.kb_search_enabled() && !sent.analysis_asset_sync_enabled());
    h.client->writeReplies.complete(0, true);
    QTRY_VERIFY(compute->isChecked());
    QTRY_VERIFY(compute->isEnabled());
    // One read for loading and one after the write, so the card shows what the node reports.
    QCOMPARE(h.client->count(QStringLiteral("getPolicy")), 2);
    QCOMPARE(h.count(AppFeedbackSeverity::success), 1);
    QCOMPARE(h.feedback.back().message, QStringLiteral("已更新当前 Space 的能力开关"));
}

// A refused capability write still triggers a second read. The fake throws before storing
// anything, so that read returns P2P as off and the switch comes back enabled and unchecked.
void TestLanP2P::failedPolicyWrite()
{
    P2PHarness h;
    h.client->failWrites = true;
    auto *panel = h.show(new SpaceCapabilityPolicyPanel(*h.container));
    auto *p2p = panel->findChild<ToggleSwitch *>(MCPDebugKeys::lanSpacePolicyP2pSwitch());
    QTRY_VERIFY(p2p->isVisible());
    p2p->click();
    QTRY_COMPARE(h.count(AppFeedbackSeverity::error), 1);
    QVERIFY2(h.feedback.back().message.startsWith(QStringLiteral("更新 Space 能力开关失败: ")),
             qPrintable(h.feedback.back().message));
    QTRY_COMPARE(h.client->count(QStringLiteral("getPolicy")), 2);
    QTRY_VERIFY(p2p->isEnabled());
    QVERIFY(!p2p->isChecked());
}

// Checks the reconnect schedule. Each ended stream must leave exactly one timer, and the wait
// doubles from 5 to 40 seconds and then stays at 60, where doubling would give 80.
void TestLanP2P::notifierReconnects()
{
    P2PHarness h;
    // Listening starts the provider at once: the first watch is counted with no event processing
    // in between. The subscription is held to keep the provider in use for the whole test.
    Subscription watch =
        h.container->listen(p2pStatusProvider, [](const AsyncValue<P2PStatus> *, const AsyncValue<P2PStatus> &) {});
    QCOMPARE(h.client->watches, 1);
    P2PStatus first;
    first.online = true;
    h.client->controller->add(first);
    // An error followed by the end still leaves one timer.
    h.client->controller->addError(std::make_exception_ptr(StateError(QStringLiteral("x"))));
    h.client->controller->close();
    QTRY_VERIFY(h.container->read(p2pStatusProvider).hasValue());
    QCOMPARE(h.container->read(p2pStatusProvider).value().online, true);
    QCOMPARE(h.clock.pendingTimerCount(), 1);
    // The last value is listed twice to show that the wait stays at the cap instead of growing
    // further.
    const std::chrono::milliseconds waits[] = {5s, 10s, 20s, 40s, 60s, 60s};
    int expected = 1;
    for (const std::chrono::milliseconds wait : waits) {
        // Stops one millisecond short to prove the timer is not early, then steps over the edge.
        // With 5 s, advancing 4999 ms leaves the count at 1 and the next millisecond makes it 2.
        h.clock.advance(wait - 1ms);
        QCOMPARE(h.client->watches, expected);
        h.clock.advance(1ms);
        QCOMPARE(h.client->watches, ++expected);
        // One record per subscription does not restart the schedule; otherwise the next wait would
        // drop back to 5 seconds and this loop would fail on its second round.
        h.client->controller->add(P2PStatus::empty());
        h.client->controller->close();
        settle();
        QCOMPARE(h.clock.pendingTimerCount(), 1);
    }
}

// Covers the reset of the wait and the clean-up of timers. The first stream ends without a record,
// yet the provider must still get a value.
void TestLanP2P::notifierRecordsAndDisposal()
{
    P2PHarness h;
    // Held by pointer so the test can drop the listener midway, before the container goes.
    auto watch = std::make_unique<Subscription>(
        h.container->listen(p2pStatusProvider, [](const AsyncValue<P2PStatus> *, const AsyncValue<P2PStatus> &) {}));
    h.client->controller->close();
    QTRY_VERIFY(h.container->read(p2pStatusProvider).hasValue());
    h.clock.advance(5s);
    QCOMPARE(h.client->watches, 2);
    h.client->controller->add(P2PStatus::empty());
    settle();
    // A second record on the same subscription shows at once and resets the wait.
    P2PStatus second;
    second.connectedPeers = 4;
    h.client->controller->add(second);
    settle();
    QCOMPARE(h.container->read(p2pStatusProvider).value().connectedPeers, 4);
    h.client->controller->close();
    settle();
    // This is the second reconnect, which would take 10 seconds without the reset. Reaching the
    // third watch after only 5 proves that the second record restarted the schedule.
    h.clock.advance(5s);
    QCOMPARE(h.client->watches, 3);
    // No retry may be waiting while a stream is open; the timer appears only after the close
    // below.
    QCOMPARE(h.clock.pendingTimerCount(), 0);
    h.client->controller->close();
    settle();
    QCOMPARE(h.clock.pendingTimerCount(), 1);
    h.container->invalidate(p2pStatusProvider);
    watch.reset();
    settle();
    // Invalidation disposes: the old cycle's timer is gone.
    QVERIFY(h.clock.pendingTimerCount() <= 1);
    // Destroying the container has to cancel whatever retry is left, or a later tick would call
    // into a provider that is gone.
    h.container.reset();
    QCOMPARE(h.clock.pendingTimerCount(), 0);
}

// Here the watch call itself throws, before any stream exists. The provider must treat that like a
// stream that ended: publish the empty record, arm one timer and try again after 5 seconds. The
// count of 2 includes the call that threw.
void TestLanP2P::notifierSynchronousThrow()
{
    P2PHarness h;
    h.client->throwOnWatch = true;
    Subscription watch =
        h.container->listen(p2pStatusProvider, [](const AsyncValue<P2PStatus> *, const AsyncValue<P2PStatus> &) {});
    QTRY_VERIFY(h.container->read(p2pStatusProvider).hasValue());
    QCOMPARE(h.container->read(p2pStatusProvider).value(), P2PStatus::empty());
    QCOMPARE(h.clock.pendingTimerCount(), 1);
    h.client->throwOnWatch = false;
    h.clock.advance(5s);
    QCOMPARE(h.client->watches, 2);
}

// Overrides only the timer factory, so the default monitor service is in use and no fake client
// takes part. The empty record must arrive, with one retry pending. The clock is declared before
// the container so that it outlives the timers made from it.
void TestLanP2P::liteStreamGivesTheEmptyRecord()
{
    FakeClock clock;
    ProviderContainer container({timerFactoryProvider.overrideWithValue(static_cast<TimerFactory *>(&clock))});
    Subscription watch =
        container.listen(p2pStatusProvider, [](const AsyncValue<P2PStatus> *, const AsyncValue<P2PStatus> &) {});
    QTRY_VERIFY(container.read(p2pStatusProvider).hasValue());
    QCOMPARE(container.read(p2pStatusProvider).value(), P2PStatus::empty());
    QCOMPARE(clock.pendingTimerCount(), 1);
}

// Steps are powers of 1024, with rows on the edges: 1023 is still bytes and 1024 is 1.0 KB. KB and
// MB show one decimal, GB two, so 1536 gives 1.5 KB and three times 1073741824 gives 3.00 GB.
void TestLanP2P::bytes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    QTest::newRow("1536") << qint64(1536) << "1.5 KB";
    QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
    QTest::newRow("1073741824") << qint64(1073741824) << "1.00 GB";
    QTest::newRow("3221225472") << qint64(3221225472) << "3.00 GB";
}

void TestLanP2P::bytes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatBytes(bytes, kP2PByteSizes), text);
}

// Feeds records straight into the panel, without going through the stream. The card stays hidden
// until a record with content arrives and hides again for the empty one.
void TestLanP2P::statusCard()
{
    P2PHarness h;
    auto *panel = h.show(new P2PStatusPanel(*h.container));
    // isHidden() looks at the card's own flag, whereas isVisible() would also depend on its
    // parents.
    QVERIFY(panel->findChild<QFrame *>(MCPDebugKeys::p2pStatusCard())->isHidden());
    P2PStatus status;
    status.dhtSpaces = {space(QStringLiteral("space-1"))};
    status.peerId = QStringLiteral("12D3KooWpeer");
    status.relayActive = true;
    // A total of zero must leave the assisted connection line out altogether; with a total of 3
    // and 1 current it reads 1 / 3 further down.
    status.assistedConnectionsTotal = 0;
    panel->showStatus(status);
    settle();
    QVERIFY(!panel->findChild<QFrame *>(MCPDebugKeys::p2pStatusCard())->isHidden());
    // online was not set, so the badge says offline even though the relay is active and the space
    // is running.
    QCOMPARE(panel->findChild<StatusBadge *>(MCPDebugKeys::p2pStatusBadge())->text(), QStringLiteral("离线"));
    QVERIFY(panel->findChild<QWidget *>(MCPDebugKeys::p2pAdvancedDiagnostics()));
    QVERIFY(panel->findChild<QWidget *>(MCPDebugKeys::dhtOperationalSpace1()));
    auto *peer = panel->findChild<QLabel *>(MCPDebugKeys::p2pPeerId());
    QCOMPARE(peer->text(), QStringLiteral("本机共享标识：12D3KooWpeer"));
    QCOMPARE(peer->font().families().value(0), QStringLiteral("monospace"));
    QVERIFY(!labelTexts(panel).join('|').contains(QStringLiteral("辅助连接")));
    status.assistedConnectionsTotal = 3;
    status.assistedConnections = 1;
    panel->showStatus(status);
    QVERIFY(labelTexts(panel).join('|').contains(QStringLiteral("1 / 3")));
    panel->showStatus(P2PStatus::empty());
    QVERIFY(panel->findChild<QFrame *>(MCPDebugKeys::p2pStatusCard())->isHidden());
    QVERIFY(Screens::shoot(&h.window, QStringLiteral("lan_p2p_card_hidden_zh_CN.png")));
}

// Each row differs from the healthy baseline in the fields that matter, and the expected text
// shows which condition is reported. Failure and healthy are separate columns because they are not
// opposites: a node that is allowed but not running is neither.
void TestLanP2P::summary_data()
{
    QTest::addColumn<DHTSpaceOperationalStatus>("status");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("failure");
    QTest::addColumn<bool>("healthy");

    // Sets three competing conditions at once. The summary must pick the pending stop of writes
    // and add up both kinds of work in flight: 1 first publish plus 4 republishes gives 5.
    DHTSpaceOperationalStatus converging = space("s");
    converging.publishEnabled = false;
    converging.firstPublishInFlight = 1;
    converging.republishInFlight = 4;
    converging.policyError = "bad";
    converging.refreshError = "late";
    QTest::newRow("stop-write convergence wins") << converging << "停写收敛中：仍有 5 个在途操作" << true << false;
    DHTSpaceOperationalStatus policyError = space("s");
    policyError.policyError = "bad";
    QTest::newRow("policy error") << policyError << "策略校验失败，共享网络已关闭" << true << false;
    DHTSpaceOperationalStatus refresh = space("s");
    refresh.refreshError = "late";
    refresh.refreshFailures = 3;
    QTest::newRow("refresh error") << refresh << "策略刷新失败 3 次" << true << false;
    DHTSpaceOperationalStatus backlog = space("s");
    backlog.backlogQueryError = "io";
    QTest::newRow("backlog read") << backlog << "共享资源状态读取失败" << true << false;
    DHTSpaceOperationalStatus quarantined = space("s");
    quarantined.quarantined = 2;
    QTest::newRow("quarantined") << quarantined << "有 2 条共享资源已隔离" << true << false;
    // The text is the same as for a space in effect, because expiry does not change the summary.
    // Only hasFailure() and healthy() reveal it, so callers cannot judge the state by the text.
    DHTSpaceOperationalStatus expired = space("s");
    expired.refreshState = DHTPolicyRefreshState::expired;
    QTest::newRow("expired alone is a failure") << expired << "节点运行中，策略已实际生效" << true << false;
    DHTSpaceOperationalStatus noPolicy = space("s");
    noPolicy.policyReceived = false;
    QTest::newRow("no policy") << noPolicy << "未收到有效服务端策略" << false << true;
    // Both network flags are off, so the node does what the server asked and counts as healthy.
    // The next row has the network allowed but inactive, which is not healthy.
    DHTSpaceOperationalStatus serverOff = space("s");
    serverOff.networkEnabled = false;
    serverOff.networkActive = false;
    QTest::newRow("closed by the server is healthy") << serverOff << "服务端已关闭Lumivast共享网络" << false << true;
    DHTSpaceOperationalStatus notRunning = space("s");
    notRunning.nodeRunning = false;
    notRunning.networkActive = false;
    QTest::newRow("allowed, not in effect") << notRunning << "策略允许，但节点尚未运行" << false << false;
    // An invalid write lease changes the wording but neither makes the space a failure nor stops
    // it from being healthy.
    DHTSpaceOperationalStatus lease = space("s");
    lease.writeLeaseValid = false;
    QTest::newRow("lease") << lease << "节点运行中，写租约无效" << false << true;
    QTest::newRow("in effect") << space("s") << "节点运行中，策略已实际生效" << false << true;
}

void TestLanP2P::summary()
{
    QFETCH(DHTSpaceOperationalStatus, status);
    QFETCH(QString, summary);
    QFETCH(bool, failure);
    QFETCH(bool, healthy);
    QCOMPARE(dhtSummary(status), summary);
    QCOMPARE(status.hasFailure(), failure);
    QCOMPARE(status.healthy(), healthy);
}

// Checks the wording of the detail lines. A timestamp of zero reads as unknown, and a capability
// has three states: allowed and active, allowed but not active, and closed.
void TestLanP2P::diagnosticLines()
{
    QCOMPARE(formatDhtUnix(0), QStringLiteral("未知"));
    QCOMPARE(dhtCapabilityStateText(dhtCapabilityState(true, true)), QStringLiteral("生效"));
    QCOMPARE(dhtCapabilityStateText(dhtCapabilityState(true, false)), QStringLiteral("未生效"));
    QCOMPARE(dhtCapabilityStateText(dhtCapabilityState(false, false)), QStringLiteral("关闭"));
    DHTSpaceOperationalStatus s = space("s");
    // One hit in three samples gives 33.3%. A single read failure is enough to mark the route
    // cache line as an error.
    s.querySamples = 3;
    s.cacheHits = 1;
    s.routeCacheReadFailures = 1;
    s.refreshState = DHTPolicyRefreshState::expired;
    const QList<DHTDiagnosticLine> lines = dhtDiagnosticLines(s);
    // Returns no value for a missing label, which the check for an absent line relies on.
    const auto find = [&lines](const QString &label) -> std::optional<DHTDiagnosticLine> {
        for (const DHTDiagnosticLine &line : lines) {
            if (line.label == label)
                return line;
        }
        return std::nullopt;
    };
    QVERIFY(find("查询质量")->value.startsWith(QStringLiteral("缓存命中 33.3% · P95 0ms")));
    QCOMPARE(find("查询异常")->value, QStringLiteral("错误 0 · 空结果 0 · 校验拒绝 0"));
    QVERIFY(find("路由缓存")->error);
    QCOMPARE(find("刷新")->value, QStringLiteral("宽限期已过期"));
    QVERIFY(!find("最近查询"));
    s.querySamples = 0;
    // With no samples there is no ratio to show, even though cacheHits is still 1. The line is
    // fetched by position, so inserting one ahead of it would make this check read the wrong line.
    QCOMPARE(dhtDiagnosticLines(s)[7].value, QStringLiteral("暂无查询样本"));
}

// Takes one server-provided relay through a refused toggle, an accepted toggle, a cancelled delete
// and a confirmed delete. Counting the list reads tells which of these steps reload the panel.
void TestLanP2P::relays()
{
    P2PHarness h;
    h.client->endpoints = {{QStringLiteral("e1"),
                            P2PEndpointType::relay,
                            P2PEndpointSource::server,
                            {},
                            QStringLiteral("/ip4/10.0.0.1/tcp/4001"),
                            true,
                            1,
                            1}};
    auto *panel = h.show(new P2PRelayEndpointsPanel(*h.container));
    QTRY_VERIFY(panel->findChild<QLabel *>(MCPDebugKeys::p2pRelaySource()));
    QCOMPARE(panel->findChild<QLabel *>(MCPDebugKeys::p2pRelaySource())->text(), QStringLiteral("服务端下发"));
    auto *toggle = panel->findChild<ToggleSwitch *>(MCPDebugKeys::p2pRelayEndpointSwitchE1());
    // A refused toggle must unlock the switch, leave it on and not read the list again.
    h.client->failWrites = true;
    toggle->click();
    QTRY_VERIFY(toggle->isEnabled());
    QVERIFY(toggle->isChecked());
    QCOMPARE(h.client->count(QStringLiteral("listEndpoints")), 1);
    h.client->failWrites = false;
    toggle->click();
    QTRY_COMPARE(h.client->count(QStringLiteral("listEndpoints")), 2);
    // Zero means the request was to switch off. The refused attempt logged the same entry, so the
    // second list read above is what proves success.
    QCOMPARE(h.client->calls.filter(QStringLiteral("enable:")).last(), QStringLiteral("enable:e1:0"));

    // A cancelled confirmation deletes nothing.
    panel->findChild<QToolButton *>(MCPDebugKeys::p2pRelayEndpointDeleteE1())->click();
    QDialog *confirm = nullptr;
    // The assignment inside the macro is repeated until the dialog turns up; the extra parentheses
    // mark it as intended.
    QTRY_VERIFY((confirm = panel->findChild<QDialog *>(MCPDebugKeys::p2pRelayDeleteDialog())));
    confirm->reject();
    settle();
    QCOMPARE(h.client->count(QStringLiteral("delete:")), 0);
    // The button is looked up again, so the test does not depend on the earlier row widget having
    // survived.
    QTRY_VERIFY(panel->findChild<QToolButton *>(MCPDebugKeys::p2pRelayEndpointDeleteE1()));
    panel->findChild<QToolButton *>(MCPDebugKeys::p2pRelayEndpointDeleteE1())->click();
    QTRY_VERIFY((confirm = panel->findChild<QDialog *>(MCPDebugKeys::p2pRelayDeleteDialog())));
    confirm->findChild<QPushButton *>(MCPDebugKeys::p2pRelayDeleteConfirm())->click();
    QTRY_COMPARE(h.client->count(QStringLiteral("delete:e1")), 1);
    // Three reads in total: the initial load, the accepted toggle and the delete.
    QTRY_COMPARE(h.client->count(QStringLiteral("listEndpoints")), 3);
}

// Covers the add dialog from rejected input through a failed save to a successful one, with the
// dialog staying open until a save succeeds.
void TestLanP2P::relayAddDialog()
{
    P2PHarness h;
    auto *panel = h.show(new P2PRelayEndpointsPanel(*h.container));
    QTRY_VERIFY(panel->findChild<QLabel *>(MCPDebugKeys::p2pRelayEmpty()));
    ResponsiveDialog *dialog = panel->showAddRelayDialog();
    auto *field = dialog->findChild<QPlainTextEdit *>(MCPDebugKeys::p2pRelayAddressField());
    auto *save = dialog->findChild<QPushButton *>(MCPDebugKeys::p2pRelaySaveButton());
    // Blank text counts as no address: the error shows inside the dialog and nothing is sent.
    field->setPlainText(QStringLiteral("   "));
    save->click();
    QVERIFY(dialog->findChild<QLabel *>(MCPDebugKeys::p2pRelayAddressError())->isVisible());
    QCOMPARE(h.client->count(QStringLiteral("upsert")), 0);

    h.client->failWrites = true;
    field->setPlainText(QStringLiteral("  /ip4/1.2.3.4/tcp/4001  "));
    save->click();
    QTRY_COMPARE(h.count(AppFeedbackSeverity::error), 1);
    QVERIFY2(h.feedback.back().message.startsWith(QStringLiteral("保存 Relay 失败：")),
             qPrintable(h.feedback.back().message));
    // After a refused save the text stays exactly as typed, outer spaces included, so the user can
    // retry without entering it again.
    QVERIFY(dialog->isVisible());
    QCOMPARE(field->toPlainText(), QStringLiteral("  /ip4/1.2.3.4/tcp/4001  "));
    QTRY_VERIFY(save->isEnabled());

    h.client->failWrites = false;
    h.client->holdWrites = true;
    // The second click lands while the first is pending and must be ignored. The total of 2 is the
    // refused save plus one new call.
    save->click();
    save->click();
    QCOMPARE(h.client->count(QStringLiteral("upsert")), 2);
    QVERIFY(!save->isEnabled());
    // Index 0 is right although this is the second upsert, because the refused one never waited.
    h.client->writeReplies.complete(0, true);
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(h.client->upserts.last().multiaddr(), "/ip4/1.2.3.4/tcp/4001");
    // The fake appended the new relay, so its row appears once the list is read again, labelled as
    // added on this machine.
    QTRY_VERIFY(panel->findChild<QLabel *>(MCPDebugKeys::p2pRelaySource()));
    QCOMPARE(panel->findChild<QLabel *>(MCPDebugKeys::p2pRelaySource())->text(), QStringLiteral("本机添加"));
}

// The same locked, non-optimistic behaviour as the capability card, for publishing and remote
// access. The two differ after a refusal: this section does not read the policy again.
void TestLanP2P::spaceP2PPolicy()
{
    P2PHarness h;
    h.client->holdWrites = true;
    auto *section = h.show(new P2PSpacePolicySection(*h.container));
    auto *publish = section->findChild<ToggleSwitch *>(MCPDebugKeys::p2pSpacePublishSwitch());
    auto *remote = section->findChild<ToggleSwitch *>(MCPDebugKeys::p2pSpaceRemoteAccessSwitch());
    QTRY_VERIFY(publish->isVisible());
    QVERIFY(!publish->isChecked() && remote->isChecked());
    publish->click();
    QVERIFY(!publish->isChecked());
    QVERIFY(!publish->isEnabled() && !remote->isEnabled());
    remote->click();
    QCOMPARE(h.client->p2pRequests.size(), 1);
    QCOMPARE(h.client->p2pRequests[0].space_id(), "space-1");
    QVERIFY(h.client->p2pRequests[0].publish_enabled());
    // Remote access was not touched but is still sent with its loaded value, since the request
    // sets both flags together.
    QVERIFY(h.client->p2pRequests[0].remote_access_enabled());
    h.client->writeReplies.complete(0, true);
    QTRY_VERIFY(publish->isChecked());
    QTRY_VERIFY(publish->isEnabled());
    QCOMPARE(h.client->count(QStringLiteral("getP2P")), 2);

    h.client->holdWrites = false;
    h.client->failWrites = true;
    remote->click();
    QTRY_VERIFY(remote->isEnabled());
    QVERIFY(remote->isChecked());
    // Still the initial load and the one read after the successful write; the refused write adds
    // none.
    QCOMPARE(h.client->count(QStringLiteral("getP2P")), 2);
}

// Renders both panels filled with data, once per language and theme row, at a wide and a narrow
// size.
void TestLanP2P::screens()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    // Applied before the harness builds any widget, so the panels are created under the chosen
    // theme.
    Screens::applyLook(dark);
    // For example, zh_CN in dark mode produces lan_p2p_panels_zh_CN_dark.png.
    const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
    P2PHarness h({{QStringLiteral("space-1"), QStringLiteral("研发空间"), false, false}}, language);
    // One enabled relay from the server with a very long address and one disabled local relay, so
    // both origins, both switch positions and the handling of long text appear in the picture.
    h.client->endpoints = {{QStringLiteral("e1"),
                            P2PEndpointType::relay,
                            P2PEndpointSource::server,
                            {},
                            QStringLiteral("/ip4/10.0.0.1/tcp/4001/p2p/12D3KooWRelayPeerIdentity0123456789abcdef"),
                            true,
                            1,
                            1},
                           {QStringLiteral("e2"),
                            P2PEndpointType::relay,
                            P2PEndpointSource::local,
                            {},
                            QStringLiteral("/dns4/relay.example.org/tcp/443/wss"),
                            false,
                            1,
                            1}};
    h.window.resize(1100, 1200);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->addWidget(new SpaceCapabilityPolicyPanel(*h.container, column));
    auto *panel = new P2PStatusPanel(*h.container, column);
    layout->addWidget(panel);
    layout->addStretch();
    h.show(column);
    P2PStatus status;
    status.online = true;
    status.connectedPeers = 12;
    status.routingTableSize = 48;
    status.relayActive = true;
    status.relayStatus = QStringLiteral("已连接");
    status.assistedConnectionsTotal = 5;
    status.assistedConnections = 2;
    // Chosen to display two units: 3.00 GB sent and 1.5 KB received.
    status.bytesSent = 3221225472;
    status.bytesReceived = 1536;
    status.peerId = QStringLiteral("12D3KooWNodeIdentity");
    // One failing space next to a healthy one shows both looks. Its 50 hits in 200 samples make a
    // hit rate of 25%.
    DHTSpaceOperationalStatus broken = space(QStringLiteral("space-1"));
    broken.refreshError = QStringLiteral("timeout");
    broken.refreshFailures = 2;
    broken.querySamples = 200;
    broken.cacheHits = 50;
    status.dhtSpaces = {broken, space(QStringLiteral("space-2"))};
    panel->showStatus(status);
    // Relay rows and the policy arrive asynchronously, so both must be present before the first
    // shot.
    QTRY_VERIFY(panel->findChild<ToggleSwitch *>(MCPDebugKeys::p2pRelayEndpointSwitchE1()));
    QTRY_VERIFY(column->findChild<ToggleSwitch *>(MCPDebugKeys::lanSpacePolicyLanSwitch())->isVisible());
    panel->findChild<LanExpandableSection *>(MCPDebugKeys::p2pAdvancedDiagnostics())->setExpanded(true);
    panel->findChild<LanExpandableSection *>(MCPDebugKeys::dhtOperationalSpace1())->setExpanded(true);
    settle();
    // Runs the event loop for 30 ms of real time; the harness clock does not move, so no provider
    // timer fires because of it.
    QTest::qWait(30);
    QVERIFY(Screens::shoot(&h.window, QStringLiteral("lan_p2p_panels_%1.png").arg(suffix)));
    // At 520 the policy card is below the 560 breakpoint and falls back to a single column, which
    // is why the window is also made taller.
    h.window.resize(520, 1500);
    settle();
    QTest::qWait(30);
    QVERIFY(Screens::shoot(&h.window, QStringLiteral("lan_p2p_panels_narrow_%1.png").arg(suffix)));
    // The look is set for the application, so it is put back to light for whatever runs next.
    Screens::applyLook(false);
}

APP_TEST(TestLanP2P)
#include "test_lan_p2p.moc"
