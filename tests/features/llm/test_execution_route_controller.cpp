/*
 * Checks how the execution route controller loads the receipts of one run, polls for newer ones,
 * rejects replies that contradict what is shown, and stops. RouteFixture puts it in a provider
 * container over a fake gateway and clock: a test queues replies, calls start() for the first
 * read, then poll() to move time on by one interval. The tests compare the gateway's call counter
 * with the controller's view state. Two tests build their own container, one to keep the real
 * transport and one to derive the authority from its parts.
 */
#include "core/state/timer_factory_provider.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "llm_catalog_fakes.h"
#include "support/app_test.h"
#include "support/fake_clock.h"

#include <QtTest/QtTest>

namespace {

// The last test builds the same value through selectExecutionRouteAuthority from run-1, space
// revision 3 and the run list fields, so a change here has to be repeated there.
const ExecutionRouteAuthority kAuthority{QStringLiteral("run-1"), QStringLiteral("profile"), 1, QStringLiteral("s1"), 3,
                                         QStringLiteral("p1"),    QStringLiteral("t1")};

const NotifierProvider<TestValueNotifier<NodeAgentConnectionStatus>> testTransportProvider{[] {
    return std::make_shared<TestValueNotifier<NodeAgentConnectionStatus>>(NodeAgentConnectionStatus::connected);
}};

// The defaults describe a receipt of the fixture's run that is still moving. An executing receipt
// keeps the polling going even when the run is not marked active.
ExecutionRouteReceiptView routeReceipt(const QString &id, qint64 revision, const QByteArray &integrity,
                                       RouteReceiptState state = RouteReceiptState::executing,
                                       const QString &runId = kAuthority.runId)
{
    ExecutionRouteReceiptView view;
    view.receiptId = id;
    view.runId = runId;
    view.revision = revision;
    view.integrity = integrity;
    view.state = state;
    return view;
}

// One controller for the fixed authority over the fake gateway and clock.
struct RouteFixture
{
    // The gateway is a plain member, so the shared pointer gets a deleter that does nothing.
    // Taking the addresses of gateway and clock works because both are declared, and so
    // constructed, before the container.
    explicit RouteFixture(bool runActive = false)
        : container(
            {currentExecutionRouteAuthorityProvider.overrideWithValue(kAuthority),
             executionRouteTransportProvider.overrideWith([](Ref &ref) { return ref.watch(testTransportProvider); }),
             executionRouteGatewayProvider.overrideWithValue(
                 std::shared_ptr<ExecutionRouteGateway>(&gateway, [](ExecutionRouteGateway *) {})),
             timerFactoryProvider.overrideWithValue(&clock), currentRunIsActiveProvider.overrideWithValue(runActive),
             currentRunWatcherProvider.overrideWith([](Ref &) { return Stream<RunWatchSignal>(); })})
    {
    }

    // The subscription must be kept, since it holds the provider alive and with it the controller
    // under test. Draining the events lets the first read finish unless the gateway holds it.
    void start()
    {
        keep = container.listen(executionRouteControllerProvider(kAuthority), [](const auto *, const auto &) {});
        drainEvents();
    }
    ExecutionRouteViewState state() { return container.read(executionRouteControllerProvider(kAuthority)); }
    ExecutionRouteController &controller() { return container.notifier(executionRouteControllerProvider(kAuthority)); }
    void poll()
    {
        clock.advance(std::chrono::milliseconds(2000));
        drainEvents();
    }

    // Destruction runs in reverse order: the subscription, the container, then the clock and
    // gateway it points to. Moving the container above them would leave it with dangling pointers
    // while it shuts down.
    FakeRouteGateway gateway;
    FakeClock clock;
    ProviderContainer container;
    Subscription keep;
};

} // namespace

class TestExecutionRouteController final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void disconnectedFailsWithoutRequest();
    void protocolViolations_data();
    void protocolViolations();
    void higherRevisionWithNewIntegrityAccepted();
    void pollingStopsAfterTwelve();
    void emptyReplyPollsOnlyForActiveRun();
    void secondReloadDuringReadReadsOnceMore();
    void spaceRevisionZeroGivesNoAuthority();
};

void TestExecutionRouteController::disconnectedFailsWithoutRequest()
{
    // The real transport: never connected in this edition.
    FakeRouteGateway gateway;
    // Unlike RouteFixture, this container does not override executionRouteTransportProvider. The
    // optional state is filled because an authority exists, and zero calls show that the transport
    // is checked before the gateway is asked.
    ProviderContainer container{
        {currentExecutionRouteAuthorityProvider.overrideWithValue(kAuthority),
         executionRouteGatewayProvider.overrideWithValue(
             std::shared_ptr<ExecutionRouteGateway>(&gateway, [](ExecutionRouteGateway *) {})),
         currentRunWatcherProvider.overrideWith([](Ref &) { return Stream<RunWatchSignal>(); })}};
    auto keep = container.listen(currentExecutionRouteStateProvider, [](const auto *, const auto &) {});
    drainEvents();
    const std::optional<ExecutionRouteViewState> state = container.read(currentExecutionRouteStateProvider);
    QVERIFY(state);
    QCOMPARE(state->phase, ExecutionRoutePhase::failed);
    QCOMPARE(state->failure, ExecutionRouteFailureCode::transport);
    QCOMPARE(gateway.calls, 0);
}

void TestExecutionRouteController::protocolViolations_data()
{
    QTest::addColumn<QList<ExecutionRouteReceiptView>>("reply");
    const ExecutionRouteReceiptView a = routeReceipt("a", 2, "ia");
    const ExecutionRouteReceiptView b = routeReceipt("b", 1, "ib");
    // Each row is a second reply, judged against a first one with a at revision 2 and b at
    // revision 1. The rows repeat a, drop b, take a back from 2 to 1, change its integrity while
    // the revision stays 2, and add a receipt of run-2.
    QTest::newRow("repeated") << QList{a, b, a};
    QTest::newRow("omitted") << QList{a};
    QTest::newRow("lower revision") << QList{routeReceipt("a", 1, "ia"), b};
    QTest::newRow("changed integrity") << QList{routeReceipt("a", 2, "other"), b};
    QTest::newRow("other run") << QList{a, b, routeReceipt("c", 1, "ic", RouteReceiptState::executing, "run-2")};
}

void TestExecutionRouteController::protocolViolations()
{
    QFETCH(QList<ExecutionRouteReceiptView>, reply);
    RouteFixture f;
    const QList<ExecutionRouteReceiptView> shown{routeReceipt("a", 2, "ia"), routeReceipt("b", 1, "ib")};
    f.gateway.replies = {shown, reply};
    f.start();
    QCOMPARE(f.state().phase, ExecutionRoutePhase::ready);
    QCOMPARE(f.state().receipts, shown);
    f.poll();
    QCOMPARE(f.gateway.calls, 2);
    QCOMPARE(f.state().phase, ExecutionRoutePhase::failed);
    QCOMPARE(f.state().failure, ExecutionRouteFailureCode::protocolViolation);
    // A rejected reply does not replace the list: the last accepted receipts stay visible beside
    // the failure.
    QCOMPARE(f.state().receipts, shown);
}

void TestExecutionRouteController::higherRevisionWithNewIntegrityAccepted()
{
    RouteFixture f;
    // Going from revision 2 to 3 permits a new integrity. The receipts also swap places, so a
    // comparison by position instead of by id would fail here.
    const QList<ExecutionRouteReceiptView> next{routeReceipt("b", 1, "ib"), routeReceipt("a", 3, "new")};
    f.gateway.replies = {{routeReceipt("a", 2, "ia"), routeReceipt("b", 1, "ib")}, next};
    f.start();
    f.poll();
    QCOMPARE(f.state().phase, ExecutionRoutePhase::ready);
    QCOMPARE(f.state().receipts, next);
}

void TestExecutionRouteController::pollingStopsAfterTwelve()
{
    RouteFixture f;
    f.gateway.replies = {{routeReceipt("a", 1, "ia")}};
    f.start();
    QCOMPARE(f.gateway.calls, 1);
    for (int i = 0; i < 12; ++i)
        f.poll();
    // One read from start() plus twelve polls makes 13. Running out of polls sets a flag and drops
    // the timer, but the phase stays ready.
    QCOMPARE(f.gateway.calls, 13);
    QCOMPARE(f.state().phase, ExecutionRoutePhase::ready);
    QVERIFY(f.state().pollingExhausted);
    QCOMPARE(f.clock.pendingTimerCount(), 0);
    f.poll();
    QCOMPARE(f.gateway.calls, 13);

    // A manual reload clears the flag and grants twelve new polls: 13 + 1 = 14 reads, then 14 + 12
    // = 26.
    f.controller().reload();
    drainEvents();
    QCOMPARE(f.gateway.calls, 14);
    QVERIFY(!f.state().pollingExhausted);
    for (int i = 0; i < 12; ++i)
        f.poll();
    QCOMPARE(f.gateway.calls, 26);
    QVERIFY(f.state().pollingExhausted);
}

void TestExecutionRouteController::emptyReplyPollsOnlyForActiveRun()
{
    {
        RouteFixture inactive(false);
        inactive.start();
        QCOMPARE(inactive.state().phase, ExecutionRoutePhase::ready);
        QCOMPARE(inactive.clock.pendingTimerCount(), 0);
    }
    RouteFixture active(true);
    active.start();
    // An empty reply sets the next timer here because receipts may still turn up while the run is
    // active.
    QCOMPARE(active.clock.pendingTimerCount(), 1);
    active.poll();
    QCOMPARE(active.gateway.calls, 2);
    // Terminal receipts of an active run: nothing moves any more.
    active.gateway.replies = {{routeReceipt("a", 1, "ia", RouteReceiptState::succeeded)}};
    active.poll();
    QCOMPARE(active.clock.pendingTimerCount(), 0);
}

void TestExecutionRouteController::secondReloadDuringReadReadsOnceMore()
{
    RouteFixture f;
    f.gateway.holds.hold(QStringLiteral("listForRun"));
    f.start();
    QCOMPARE(f.gateway.calls, 1);
    QCOMPARE(f.state().phase, ExecutionRoutePhase::loading);
    f.controller().reload();
    f.controller().reload();
    drainEvents();
    // Neither reload starts a parallel read; together they are remembered as one. After the
    // release a single follow-up read runs, which makes 2 calls and not 3.
    QCOMPARE(f.gateway.calls, 1);
    f.gateway.holds.release(QStringLiteral("listForRun"));
    drainEvents();
    QCOMPARE(f.gateway.calls, 2);
    drainEvents();
    QCOMPARE(f.gateway.calls, 2);
    QCOMPARE(f.state().phase, ExecutionRoutePhase::ready);
}

void TestExecutionRouteController::spaceRevisionZeroGivesNoAuthority()
{
    const RunListAuthority runList{"profile", 1, "s1", "p1", "t1"};
    // No authority comes from space revision 0, from a run id with a leading space, or from a
    // missing run list. The fourth call shows the same list accepted with a trimmed id and
    // revision 3.
    QVERIFY(!selectExecutionRouteAuthority(runList, QStringLiteral("run-1"), 0));
    QVERIFY(!selectExecutionRouteAuthority(runList, QStringLiteral(" run-1"), 3));
    QVERIFY(!selectExecutionRouteAuthority(std::nullopt, QStringLiteral("run-1"), 3));
    QCOMPARE(selectExecutionRouteAuthority(runList, QStringLiteral("run-1"), 3), kAuthority);
    ProviderContainer container{{currentRunListAuthorityProvider.overrideWithValue(runList),
                                 currentRunIdProvider.overrideWithValue(QStringLiteral("run-1")),
                                 activeSpaceRevisionProvider.overrideWithValue(0)}};
    QVERIFY(!container.read(currentExecutionRouteAuthorityProvider));
    // Without an authority the state is an empty optional, not a failed state as in the
    // disconnected case.
    QVERIFY(!container.read(currentExecutionRouteStateProvider));
}

APP_TEST(TestExecutionRouteController)
#include "test_execution_route_controller.moc"
