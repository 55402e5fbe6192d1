#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/node_agent_connection.h"
#include "core/state/timer_factory_provider.h"
#include "features/lan_sharing/presentation/providers/lan_compute_providers.h"

#include "features/lan_sharing/lan_compute_doubles.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>

using namespace std::chrono_literals;

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The compute providers over the fake client with fake time.
struct ComputeHarness
{
    ComputeHarness()
        : service(client)
    {
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            timerFactoryProvider.overrideWithValue(static_cast<TimerFactory *>(&clock)),
            lanComputeServiceProvider.overrideWithValue(&service)});
    }
    Subscription watchStatus()
    {
        return container->listen(computeStatusProvider,
                                 [](const AsyncValue<ComputeStatus> *, const AsyncValue<ComputeStatus> &) {});
    }

    std::shared_ptr<FakeLanComputeClient> client = std::make_shared<FakeLanComputeClient>();
    LanComputeGrpcService service;
    FakeClock clock;
    std::unique_ptr<ProviderContainer> container;
};

ComputeStatus statusWithNodes(int count)
{
    ComputeStatus status;
    status.enabled = true;
    for (int i = 0; i < count; ++i) {
        ComputeNodeInfo node;
        node.nodeId = QStringLiteral("node-%1").arg(i);
        node.online = true;
        status.nodes << node;
    }
    return status;
}

// Fake time that remembers the delay of every one-shot timer started.
class RecordingTimers final : public TimerFactory
{
public:
    std::unique_ptr<Timer> singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        delays.push_back(delay);
        return clock.singleShot(delay, std::move(callback));
    }
    std::unique_ptr<Timer> periodic(std::chrono::milliseconds interval, std::function<void()> callback) override
    {
        return clock.periodic(interval, std::move(callback));
    }

    FakeClock clock;
    std::vector<std::chrono::milliseconds> delays;
};

template <typename E>
QString failureText(const std::function<void()> &call)
{
    try {
        call();
    } catch (const E &error) {
        return error.message();
    } catch (...) {
        return QStringLiteral("<other exception>");
    }
    return QStringLiteral("<no exception>");
}

} // namespace

class TestLanCompute : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void receiptQueryChecks_data();
    void receiptQueryChecks();
    void transportFailures();
    void liteCallsFailBeforeARequest();
    void explanationCounts();
    void nodeModel();
    void liteNotifierRetries();
    void notifierWithStream();
    void notifierDisposal();
};

void TestLanCompute::receiptQueryChecks_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<qint64>("beforeMs");
    QTest::addColumn<QString>("beforeId");
    QTest::addColumn<QString>("failure");
    const QString together = QStringLiteral("beforeCompletedAtUnixMs and beforeExecutionId must be provided together");
    QTest::newRow("size -5") << -5 << qint64(0) << QString() << QStringLiteral("range");
    QTest::newRow("size 0") << 0 << qint64(0) << QString() << QStringLiteral("range");
    QTest::newRow("size 201") << 201 << qint64(0) << QString() << QStringLiteral("range");
    QTest::newRow("size 1") << 1 << qint64(0) << QString() << QString();
    QTest::newRow("size 200") << 200 << qint64(0) << QString() << QString();
    QTest::newRow("whole cursor") << 20 << qint64(1700) << QStringLiteral("e1") << QString();
    QTest::newRow("id without time") << 20 << qint64(0) << QStringLiteral("e1") << together;
    QTest::newRow("time with blank id") << 20 << qint64(1700) << QStringLiteral("  ") << together;
    QTest::newRow("negative time alone") << 20 << qint64(-3) << QString() << together;
}

void TestLanCompute::receiptQueryChecks()
{
    QFETCH(int, pageSize);
    QFETCH(qint64, beforeMs);
    QFETCH(QString, beforeId);
    QFETCH(QString, failure);
    auto client = std::make_shared<FakeLanComputeClient>();
    LanComputeGrpcService service(client);
    const LanComputeReceiptQuery query{QStringLiteral("space-1"), pageSize, beforeMs, beforeId};
    if (failure.isEmpty()) {
        waitForTask(service.listLanComputeReceipts(query));
        QCOMPARE(client->calls.size(), 1);
        return;
    }
    if (failure == QLatin1String("range")) {
        const QString text = failureText<RangeError>([&] { waitForTask(service.listLanComputeReceipts(query)); });
        QVERIFY2(text.contains(QLatin1String("pageSize")) && text.contains(QLatin1String("1..200")), qPrintable(text));
    } else {
        QCOMPARE(failureText<ArgumentError>([&] { waitForTask(service.listLanComputeReceipts(query)); }), failure);
    }
    QVERIFY(client->calls.isEmpty());
}

void TestLanCompute::transportFailures()
{
    LogCapture log;
    auto client = std::make_shared<FakeLanComputeClient>();
    LanComputeGrpcService service(client);
    client->explainFailure = true;
    client->listFailure = true;
    QVERIFY_THROWS_EXCEPTION(GrpcPublicFailure,
                             waitForTask(service.explainComputeSchedule(computepb::COMPUTE_COST_DOMAIN_FREE_LAN_COMPUTE,
                                                                        QStringLiteral("m1"),
                                                                        computepb::COMPUTE_OPERATION_CHAT)));
    QTRY_VERIFY(log.contains(QStringLiteral("explainComputeSchedule 失败: UNAVAILABLE")));
    QVERIFY_THROWS_EXCEPTION(GrpcPublicFailure,
                             waitForTask(service.listLanComputeReceipts({QStringLiteral("space-1"), 20, 0, {}})));
    QTRY_VERIFY(log.contains(QStringLiteral("listLanComputeReceipts 失败: UNAVAILABLE")));
    QVERIFY(!log.contains(QStringLiteral("code=")));
}

void TestLanCompute::liteCallsFailBeforeARequest()
{
    LanComputeGrpcService service(std::make_shared<LanComputeClient>());
    QVERIFY_THROWS_EXCEPTION(StateError, service.watchComputeStatus());
    QCOMPARE(failureText<StateError>([&] {
                 waitForTask(service.explainComputeSchedule(computepb::COMPUTE_COST_DOMAIN_FREE_LAN_COMPUTE,
                                                            QStringLiteral("m1"), computepb::COMPUTE_OPERATION_CHAT));
             }),
             kNodeAgentUnavailableText);
    QCOMPARE(failureText<StateError>([&] { waitForTask(service.listLanComputeReceipts({QStringLiteral("s"), 20, 0, {}})); }),
             kNodeAgentUnavailableText);
}

void TestLanCompute::explanationCounts()
{
    ComputeScheduleExplanation explanation;
    explanation.candidates = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    explanation.acceptedNodes = {QStringLiteral("a"), QStringLiteral("b")};
    QCOMPARE(explanation.acceptedCount(), 2);
    QCOMPARE(explanation.rejectedCount(), 1);
    explanation.reasonCounts = {{computepb::COMPUTE_SCHEDULE_REASON_NODE_DOWN, 7},
                                {computepb::COMPUTE_SCHEDULE_REASON_ACCEPTED, 5},
                                {computepb::COMPUTE_SCHEDULE_REASON_ACCEPTED, 9}};
    QCOMPARE(explanation.acceptedCount(), 5);
    QCOMPARE(explanation.rejectedCount(), -2);
}

void TestLanCompute::nodeModel()
{
    ComputeNodeInfo node;
    node.nodeId = QStringLiteral("abcdefgh");
    node.displayName = QStringLiteral("工作站");
    node.address = QStringLiteral(" 192.168.1.7:4000 ");
    QCOMPARE(node.shortId(), QStringLiteral("abcdefgh"));
    node.nodeId += QLatin1Char('i');
    QCOMPARE(node.shortId(), QStringLiteral("abcdefgh"));
    QCOMPARE(node.displayNameWithAddress(), QStringLiteral("工作站 (192.168.1.7)"));
    QVERIFY(node.matchesSearch(QStringLiteral("192.168.1.7")));
    QVERIFY(node.matchesSearch(QStringLiteral("   ")));
    QVERIFY(!node.matchesSearch(QStringLiteral("qwen")));
    node.plugins << ComputePluginInfo{QStringLiteral("p1"), QStringLiteral("Chat"),
                                      {QStringLiteral("Qwen-7B"), QStringLiteral("MODEL_STATE_RUNNING")}}
                 << ComputePluginInfo{QStringLiteral("p2"), QStringLiteral("Asr"),
                                      {QStringLiteral("w"), QStringLiteral("running")}};
    QVERIFY(node.matchesSearch(QStringLiteral(" QWEN ")));
    QCOMPARE(node.runningPluginCount(), 1);
    node.address = QStringLiteral("[fe80::1]:9000");
    QCOMPARE(node.hostLabel(), QStringLiteral("fe80::1"));
}

void TestLanCompute::liteNotifierRetries()
{
    // The real wiring: the lite client throws, so every attempt gives the default status.
    RecordingTimers timers;
    FakeClock &clock = timers.clock;
    ProviderContainer container({timerFactoryProvider.overrideWithValue(static_cast<TimerFactory *>(&timers))});
    std::vector<AsyncValue<ComputeStatus>> states;
    Subscription watch = container.listen(
        computeStatusProvider,
        [&states](const AsyncValue<ComputeStatus> *, const AsyncValue<ComputeStatus> &next) { states.push_back(next); },
        true);
    QVERIFY(!states.empty());
    QTRY_VERIFY(container.read(computeStatusProvider).hasValue());
    QCOMPARE(container.read(computeStatusProvider).value(), ComputeStatus::defaultStatus());
    // Retries at 5 s, 15 s, 20 s, 25 s after the build.
    const std::chrono::milliseconds waits[] = {5s, 10s, 5s, 5s, 5s};
    for (const std::chrono::milliseconds wait : waits) {
        QCOMPARE(clock.pendingTimerCount(), 1);
        QCOMPARE(timers.delays.back(), wait);
        const size_t before = timers.delays.size();
        clock.advance(wait - 1ms);
        settle();
        QCOMPARE(timers.delays.size(), before);
        clock.advance(1ms);
        settle();
        QCOMPARE(timers.delays.size(), before + 1);
    }
    // Loading at most until the first status, never an error, never back to loading.
    bool seenData = false;
    for (const AsyncValue<ComputeStatus> &state : states) {
        QVERIFY(!state.hasError());
        QVERIFY(!seenData || state.hasValue());
        seenData = seenData || state.hasValue();
        if (state.hasValue())
            QCOMPARE(state.value(), ComputeStatus::defaultStatus());
    }
}

void TestLanCompute::notifierWithStream()
{
    ComputeHarness h;
    Subscription watch = h.watchStatus();
    QCOMPARE(h.client->watches, 1);
    QVERIFY(h.container->read(computeStatusProvider).isLoading());
    // The first status completes the build, later ones replace it.
    h.client->controller->add(statusWithNodes(1));
    QTRY_VERIFY(h.container->read(computeStatusProvider).hasValue());
    QCOMPARE(h.container->read(computeStatusProvider).value().nodes.size(), 1);
    h.client->controller->add(statusWithNodes(3));
    settle();
    QCOMPARE(h.container->read(computeStatusProvider).value().nodes.size(), 3);
    QCOMPARE(h.clock.pendingTimerCount(), 0);
    // An error schedules one reconnect; the end after it replaces that timer.
    h.client->controller->addError(std::make_exception_ptr(StateError(QStringLiteral("x"))));
    h.client->controller->close();
    settle();
    QCOMPARE(h.clock.pendingTimerCount(), 1);
    QCOMPARE(h.container->read(computeStatusProvider).value().nodes.size(), 3);
    h.clock.advance(60s);
    settle();
    QVERIFY(h.client->watches >= 2);
    const int watches = h.client->watches;
    h.client->controller->add(statusWithNodes(2));
    settle();
    QCOMPARE(h.container->read(computeStatusProvider).value().nodes.size(), 2);
    QCOMPARE(h.client->watches, watches);
    QCOMPARE(h.clock.pendingTimerCount(), 0);
    // A completed attempt puts the wait back to 5 s.
    QCOMPARE(h.container->notifier(computeStatusProvider).reconnectDelay(), 5000ms);
    h.client->controller->close();
    settle();
    QCOMPARE(h.clock.pendingTimerCount(), 1);
    h.clock.advance(5s);
    settle();
    QCOMPARE(h.client->watches, watches + 1);
}

void TestLanCompute::notifierDisposal()
{
    ComputeHarness h;
    {
        Subscription watch = h.watchStatus();
        h.client->controller->add(statusWithNodes(1));
        QTRY_VERIFY(h.container->read(computeStatusProvider).hasValue());
        h.client->controller->close();
        settle();
        QCOMPARE(h.clock.pendingTimerCount(), 1);
    }
    h.clock.advance(5s);
    settle();
    QCOMPARE(h.client->watches, 2);
    QVERIFY(h.client->controller->hasListener());
    h.container.reset();
    // Disposal cancels the subscription and the timer.
    QVERIFY(!h.client->controller->hasListener());
    QCOMPARE(h.clock.pendingTimerCount(), 0);
}

APP_TEST(TestLanCompute)
#include "test_lan_compute.moc"
