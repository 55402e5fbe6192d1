/*
 * Tests the LAN compute feature from the gRPC service wrapper up to the status panel, the model
 * pool summary and the audit text helpers. Fake clients stand in for the network: a test pushes a
 * status into the client's stream controller, the status provider passes it on, and the checks
 * read the provider or the labels of the real widgets. Reconnect timers run on a fake clock, so a
 * retry happens when a test advances the clock and then settles the event loop. A closed stream
 * has to be reconnected that way before the next status can be shown. The two harness structs own
 * the fakes, the services and the container, and their member order decides what outlives what.
 */
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/node_agent_connection.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/navigation/navigator.h"
#include "core/state/reduced_motion_provider.h"
#include "core/state/timer_factory_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_extensions.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/lan_sharing/presentation/providers/lan_compute_providers.h"
#include "features/lan_sharing/presentation/utils/lan_compute_audit_format.h"
#include "features/lan_sharing/ui/pages/compute_audit/lan_compute_audit_page.h"
#include "features/lan_sharing/ui/widgets/compute/compute_model_pool_summary.h"
#include "features/lan_sharing/ui/widgets/compute/compute_status_panel.h"

#include "features/lan_sharing/lan_compute_doubles.h"
#include "features/lan_sharing/lan_page_harness.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// The compute providers over the fake client with fake time.
struct ComputeHarness
{
    // The service is built from the client that the default member initializer has already
    // created, which works because client is declared before service.
    ComputeHarness()
        : service(client)
    {
        // The overrides hand over plain pointers to clock and service, so the container owns
        // neither. Both are members of this struct and have to outlive it.
        container = std::make_unique<ProviderContainer>(
            std::vector<Override>{timerFactoryProvider.overrideWithValue(static_cast<TimerFactory *>(&clock)),
                                  lanComputeServiceProvider.overrideWithValue(&service)});
    }
    // Listening is what starts the provider, and the stream with it. The callback is empty because
    // tests read the value from the container. The caller keeps the returned Subscription in a
    // variable, since dropping it ends the listening.
    Subscription watchStatus()
    {
        return container->listen(computeStatusProvider,
                                 [](const AsyncValue<ComputeStatus> *, const AsyncValue<ComputeStatus> &) {});
    }

    std::shared_ptr<FakeLanComputeClient> client = std::make_shared<FakeLanComputeClient>();
    LanComputeGrpcService service;
    FakeClock clock;
    // Declared last and therefore destroyed first, while the clock and the service that its
    // providers point to still exist.
    std::unique_ptr<ProviderContainer> container;
};

// The panel over fake compute and LAN clients in "space-1".
struct PanelHarness
{
    // Builds the whole chain in dependency order: fake data, overrides, container, panel. The
    // panel is already shown and settled when the constructor returns, so a test starts from the
    // state before the first status. No status is sent here, which is why panelStates can still
    // see the loading view.
    explicit PanelHarness(const QList<LanPeerInfo> &peers = {}, const QString &language = QStringLiteral("zh_CN"),
                          bool reducedMotion = false)
        : service(client)
    {
        // The fakes are filled before the container and the panel exist, so the very first read by
        // a provider already finds the peers and the stored settings.
        nodes->peers = peers;
        configClient->stored.enabled = true;
        configClient->stored.hasPassword = true;
        configClient->stored.displayName = QStringLiteral("工作站");
        std::vector<Override> overrides = Screens::languageOverrides(language);
        overrides.push_back(isLoggedInProvider.overrideWith([](Ref &) { return true; }));
        overrides.push_back(activeSpaceIdProvider.overrideWith([](Ref &) { return QStringLiteral("space-1"); }));
        overrides.push_back(timerFactoryProvider.overrideWithValue(static_cast<TimerFactory *>(&clock)));
        overrides.push_back(lanGlobalConfigGrpcServiceProvider.overrideWithValue(&configService));
        overrides.push_back(lanNodesGrpcServiceProvider.overrideWithValue(&nodesService));
        overrides.push_back(networkStatusGrpcServiceProvider.overrideWithValue(&statusService));
        overrides.push_back(lanComputeServiceProvider.overrideWithValue(&service));
        // The flag is captured by value: the provider function is stored in the container and can
        // run after this constructor has returned, when a reference to the parameter would dangle.
        overrides.push_back(reducedMotionProvider.overrideWith([reducedMotion](Ref &) { return reducedMotion; }));
        container = std::make_unique<ProviderContainer>(overrides);
        window.resize(900, 500);
        // The layout installs itself on the window through its parent argument, which is what
        // makes window.layout() non-null two lines further down.
        new QVBoxLayout(&window);
        panel = new ComputeStatusPanel(*container, &window);
        window.layout()->addWidget(panel);
        window.show();
        // Runs the work that building and showing the panel has queued, so tests don't begin
        // halfway through the first update.
        settle();
    }
    // Sends one status through the fake stream, the same path a real one takes, and gives the
    // panel time to redraw. Without a listener it returns silently and the panel stays as it was,
    // so after a closed stream a test first advances the clock by the reconnect delay. A forgotten
    // advance shows up as a failed label check later, not here.
    void show(const ComputeStatus &status)
    {
        if (!client->controller->hasListener())
            return;
        client->controller->add(status);
        // One status passes through several queued steps, from stream to provider to widgets, and
        // one turn of the event loop may not carry it to the end.
        for (int i = 0; i < 10; ++i)
            settle();
    }
    // Collects the texts of the matching labels that would be visible, in the order findChildren
    // returns them. Several tests compare the result with an ordered list, so the order of the
    // panel's child widgets matters. No match gives an empty list.
    QStringList labels(const QString &name) const
    {
        QStringList texts;
        for (const QLabel *label : panel->findChildren<QLabel *>(name)) {
            // Visibility is asked relative to the panel, so a hidden label or one in a hidden
            // section is skipped, while it makes no difference whether the window itself is on
            // screen.
            if (label->isVisibleTo(panel))
                texts << label->text();
        }
        return texts;
    }
    // Returns the first match that isn't hidden within the panel, or null. Tests use the null to
    // prove that a part is absent, so a result that is dereferenced has to be checked first.
    QWidget *visibleChild(const QString &name) const
    {
        for (QWidget *w : panel->findChildren<QWidget *>(name)) {
            if (w->isVisibleTo(panel))
                return w;
        }
        return nullptr;
    }

    std::shared_ptr<FakeLanComputeClient> client = std::make_shared<FakeLanComputeClient>();
    LanComputeGrpcService service;
    std::shared_ptr<FakeLanGlobalConfigClient> configClient = std::make_shared<FakeLanGlobalConfigClient>();
    LanGlobalConfigGrpcService configService{configClient};
    std::shared_ptr<FakeLanNodesClient> nodes = std::make_shared<FakeLanNodesClient>();
    LanNodesGrpcService nodesService{nodes};
    std::shared_ptr<FakeNetworkStatusClient> statusClient = std::make_shared<FakeNetworkStatusClient>();
    NetworkStatusGrpcService statusService{statusClient};
    FakeClock clock;
    std::unique_ptr<ProviderContainer> container;
    // Declared after the container so that it is destroyed before it. The window deletes the panel
    // as its child, and the panel was built with a reference to the container.
    QWidget window;
    ComputeStatusPanel *panel = nullptr;
};

// Builds an enabled status with online nodes node-0 to node-(count-1). Tests tell successive
// statuses apart by the number of nodes, so nothing else is filled in. A count of 0 gives an
// enabled status with an empty list.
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
    // Notes the delay before passing the call on, so delays.back() is the latest one-shot timer
    // and the size of the list counts how many were started. Entries stay after a timer has fired
    // or been cancelled; the timers still waiting are counted by the clock.
    std::unique_ptr<Timer> singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        delays.push_back(delay);
        return clock.singleShot(delay, std::move(callback));
    }
    // Passed on without being recorded, so a periodic timer can't disturb the one-shot delays that
    // the retry test counts.
    std::unique_ptr<Timer> periodic(std::chrono::milliseconds interval, std::function<void()> callback) override
    {
        return clock.periodic(interval, std::move(callback));
    }

    FakeClock clock;
    std::vector<std::chrono::milliseconds> delays;
};

// Runs the call and returns the message of the exception if it is an E or derives from it. The two
// other outcomes get their own marker texts, so a failed comparison shows whether the wrong type
// was thrown or nothing at all. E can't be deduced from the argument and has to be named at the
// call.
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

// Qt Test runs the private slots as test functions, in the order they are declared. A slot whose
// name ends in _data isn't a test itself: it supplies the rows for the slot of the same name
// without the suffix, which then runs once per row.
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
    void metrics_data();
    void metrics();
    void panelStates();
    void panelSearchAndPeers();
    void disabledWithLocalNode();
    void reducedMotion();
    void poolChips();
    void poolReasons();
    void poolExplanation();
    void auditFormats();
    void auditSummaryAndSignature();
    void screens_data() { Screens::addLanguageAndThemeRows(); }
    void screens();
};

// The failure column picks the expected outcome. Empty means the query is accepted, "range" stands
// for a page size error that is checked by parts of its message, and other text is the exact
// message of an argument error.
void TestLanCompute::receiptQueryChecks_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<qint64>("beforeMs");
    QTest::addColumn<QString>("beforeId");
    QTest::addColumn<QString>("failure");
    const QString together = QStringLiteral("beforeCompletedAtUnixMs and beforeExecutionId must be provided together");
    // clang-format off
    QTest::newRow("size -5") << -5 << qint64(0) << QString() << QStringLiteral("range");
    // With the sizes 1, 200 and 201 below, this row pins both ends of the accepted range: 0 and
    // 201 fail, 1 and 200 pass.
    QTest::newRow("size 0") << 0 << qint64(0) << QString() << QStringLiteral("range");
    QTest::newRow("size 201") << 201 << qint64(0) << QString() << QStringLiteral("range");
    QTest::newRow("size 1") << 1 << qint64(0) << QString() << QString();
    QTest::newRow("size 200") << 200 << qint64(0) << QString() << QString();
    // A time and an id that isn't blank form a complete cursor. The rows without a failure above
    // have neither, which is just as valid and asks for the first page.
    QTest::newRow("whole cursor") << 20 << qint64(1700) << QStringLiteral("e1") << QString();
    QTest::newRow("id without time") << 20 << qint64(0) << QStringLiteral("e1") << together;
    // The id holds two spaces and still counts as missing, so the check can't be a plain test for
    // an empty string.
    QTest::newRow("time with blank id") << 20 << qint64(1700) << QStringLiteral("  ") << together;
    // A time of -3 counts as given, unlike 0. If the check were "greater than 0", this row would
    // look like a query without a cursor and would be accepted.
    QTest::newRow("negative time alone") << 20 << qint64(-3) << QString() << together;
    // clang-format on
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
        // A valid query reaches the client exactly once, so the failing rows below can take an
        // empty call list as proof that nothing was sent.
        QCOMPARE(client->calls.size(), 1);
        return;
    }
    if (failure == QLatin1String("range")) {
        const QString text = failureText<RangeError>([&] { waitForTask(service.listLanComputeReceipts(query)); });
        QVERIFY2(text.contains(QLatin1String("pageSize")) && text.contains(QLatin1String("1..200")), qPrintable(text));
    } else {
        QCOMPARE(failureText<ArgumentError>([&] { waitForTask(service.listLanComputeReceipts(query)); }), failure);
    }
    // Reached by the failing rows: the exception came from checking the arguments, before the
    // client was called.
    QVERIFY(client->calls.isEmpty());
}

// Checks both sides of a failed call: the caller gets a GrpcPublicFailure, and the log gets a line
// with the method name and the status name.
void TestLanCompute::transportFailures()
{
    // Created before the calls so that their log lines are captured. The same capture serves both
    // calls, and the last check covers the lines of both.
    LogCapture log;
    auto client = std::make_shared<FakeLanComputeClient>();
    LanComputeGrpcService service(client);
    client->explainFailure = true;
    client->listFailure = true;
    QVERIFY_THROWS_EXCEPTION(GrpcPublicFailure, waitForTask(service.explainComputeSchedule(
                                                    computepb::COMPUTE_COST_DOMAIN_FREE_LAN_COMPUTE,
                                                    QStringLiteral("m1"), computepb::COMPUTE_OPERATION_CHAT)));
    // The log check may be repeated for a while, because the line doesn't have to be there at the
    // moment the exception reaches the test.
    QTRY_VERIFY(log.contains(QStringLiteral("explainComputeSchedule 失败: UNAVAILABLE")));
    QVERIFY_THROWS_EXCEPTION(GrpcPublicFailure,
                             waitForTask(service.listLanComputeReceipts({QStringLiteral("space-1"), 20, 0, {}})));
    QTRY_VERIFY(log.contains(QStringLiteral("listLanComputeReceipts 失败: UNAVAILABLE")));
    // The lines name the status as text, as in "UNAVAILABLE". A "code=" part must not appear in
    // them.
    QVERIFY(!log.contains(QStringLiteral("code=")));
}

// Uses the plain LanComputeClient instead of the fake. Its calls end in a StateError, and for the
// two request methods the message must be the shared text kNodeAgentUnavailableText.
void TestLanCompute::liteCallsFailBeforeARequest()
{
    LanComputeGrpcService service(std::make_shared<LanComputeClient>());
    // No waitForTask here: the exception leaves watchComputeStatus itself, not a stream that
    // reports it later. Code that starts the watch has to be ready for a throw at the call.
    QVERIFY_THROWS_EXCEPTION(StateError, service.watchComputeStatus());
    QCOMPARE(failureText<StateError>([&] {
                 waitForTask(service.explainComputeSchedule(computepb::COMPUTE_COST_DOMAIN_FREE_LAN_COMPUTE,
                                                            QStringLiteral("m1"), computepb::COMPUTE_OPERATION_CHAT));
             }),
             kNodeAgentUnavailableText);
    QCOMPARE(failureText<StateError>([&] {
                 waitForTask(service.listLanComputeReceipts({QStringLiteral("s"), 20, 0, {}}));
             }),
             kNodeAgentUnavailableText);
}

// Shows where the two counts come from. Without reason counts the accepted nodes are counted: 2 of
// 3 candidates, which leaves 1 rejected. With reason counts the ACCEPTED entry takes over and the
// list of accepted nodes no longer matters.
void TestLanCompute::explanationCounts()
{
    ComputeScheduleExplanation explanation;
    explanation.candidates = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    explanation.acceptedNodes = {QStringLiteral("a"), QStringLiteral("b")};
    QCOMPARE(explanation.acceptedCount(), 2);
    QCOMPARE(explanation.rejectedCount(), 1);
    // ACCEPTED appears twice, and the expected 5 shows that the first entry wins; the 9 is neither
    // added nor preferred. NODE_DOWN with 7 doesn't enter the rejected count, which is the
    // candidates minus the accepted: 3 - 5 = -2, not clamped at 0.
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
    // The ninth character. The short id stays at the first 8, while the id of exactly 8 characters
    // before it was returned whole.
    node.nodeId += QLatin1Char('i');
    QCOMPARE(node.shortId(), QStringLiteral("abcdefgh"));
    // The address was set with spaces around it and with a port. Both are gone in the label, and
    // the host alone stands in the brackets.
    QCOMPARE(node.displayNameWithAddress(), QStringLiteral("工作站 (192.168.1.7)"));
    QVERIFY(node.matchesSearch(QStringLiteral("192.168.1.7")));
    // A blank search counts as no filter, so a search field holding just spaces hides no node.
    QVERIFY(node.matchesSearch(QStringLiteral("   ")));
    QVERIFY(!node.matchesSearch(QStringLiteral("qwen")));
    // Before this step "qwen" found nothing. Now the model name Qwen-7B answers " QWEN ", so the
    // search trims its text, ignores case and looks into the plugins. The two plugins spell their
    // state differently, and the count below accepts just one of the spellings.
    node.plugins << ComputePluginInfo{QStringLiteral("p1"),
                                      QStringLiteral("Chat"),
                                      {QStringLiteral("Qwen-7B"), QStringLiteral("MODEL_STATE_RUNNING")}}
                 << ComputePluginInfo{
                        QStringLiteral("p2"), QStringLiteral("Asr"), {QStringLiteral("w"), QStringLiteral("running")}};
    QVERIFY(node.matchesSearch(QStringLiteral(" QWEN ")));
    QCOMPARE(node.runningPluginCount(), 1);
    // The port can't be found by the first colon here, since the IPv6 host has colons of its own.
    // The brackets mark the host and are dropped from the label.
    node.address = QStringLiteral("[fe80::1]:9000");
    QCOMPARE(node.hostLabel(), QStringLiteral("fe80::1"));
}

void TestLanCompute::liteNotifierRetries()
{
    // The real wiring: the lite client throws, so every attempt gives the default status.
    RecordingTimers timers;
    FakeClock &clock = timers.clock;
    // The timer factory is the sole override, so the status provider uses the service and client
    // it gets outside the tests.
    ProviderContainer container({timerFactoryProvider.overrideWithValue(static_cast<TimerFactory *>(&timers))});
    std::vector<AsyncValue<ComputeStatus>> states;
    Subscription watch = container.listen(
        computeStatusProvider,
        [&states](const AsyncValue<ComputeStatus> *, const AsyncValue<ComputeStatus> &next) { states.push_back(next); },
        true);
    // The last argument of listen asks for the current value at once, so a state has been recorded
    // before any time passes.
    QVERIFY(!states.empty());
    QTRY_VERIFY(container.read(computeStatusProvider).hasValue());
    QCOMPARE(container.read(computeStatusProvider).value(), ComputeStatus::defaultStatus());
    // Retries at 5 s, 15 s, 20 s, 25 s after the build.
    const std::chrono::milliseconds waits[] = {5s, 10s, 5s, 5s, 5s};
    // Each round proves one delay from both sides. For the first, nothing may start at 4999 ms,
    // and at 5000 ms the attempt runs, fails and starts exactly one new timer. Growth by more than
    // one would mean that attempts overlap.
    for (const std::chrono::milliseconds wait : waits) {
        // Checked before delays.back(): a failed QCOMPARE leaves the test, so back() isn't called
        // on an empty list.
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

// Follows one listener through a whole life of the stream: first status, update, error with end,
// reconnect, and the delay after a success. Old data has to stay readable for as long as the
// stream is down.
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
    // While the stream is alive no timer waits. A leftover one would open a second watch beside
    // the working one.
    QCOMPARE(h.clock.pendingTimerCount(), 0);
    // An error schedules one reconnect; the end after it replaces that timer.
    h.client->controller->addError(std::make_exception_ptr(StateError(QStringLiteral("x"))));
    h.client->controller->close();
    settle();
    // Two events, the error and the end, but a single timer. Two would lead to two reconnects and
    // so to two streams at once.
    QCOMPARE(h.clock.pendingTimerCount(), 1);
    QCOMPARE(h.container->read(computeStatusProvider).value().nodes.size(), 3);
    // A minute is far more than the first delay, and more than one attempt may fit into it. That
    // is why the next check asks for at least 2 watches and the exact number is stored afterwards
    // for later comparison.
    h.clock.advance(60s);
    settle();
    QVERIFY(h.client->watches >= 2);
    const int watches = h.client->watches;
    h.client->controller->add(statusWithNodes(2));
    settle();
    QCOMPARE(h.container->read(computeStatusProvider).value().nodes.size(), 2);
    // Receiving a status on the new stream opens no further watch and leaves no timer behind.
    QCOMPARE(h.client->watches, watches);
    QCOMPARE(h.clock.pendingTimerCount(), 0);
    // A completed attempt puts the wait back to 5 s.
    QCOMPARE(h.container->notifier(computeStatusProvider).reconnectDelay(), 5000ms);
    h.client->controller->close();
    settle();
    QCOMPARE(h.clock.pendingTimerCount(), 1);
    h.clock.advance(5s);
    settle();
    // Exactly one more watch after 5 s shows that the delay read above is also the one used, and
    // not a longer one left from the failure before.
    QCOMPARE(h.client->watches, watches + 1);
}

// Separates two ways of ending. Dropping the listener leaves the notifier running, while
// destroying the container stops it.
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
    // The subscription ended with the block above, yet the timer still fires and opens the second
    // watch. The provider thus lives on without listeners, until its container goes.
    h.clock.advance(5s);
    settle();
    QCOMPARE(h.client->watches, 2);
    QVERIFY(h.client->controller->hasListener());
    // Destroyed by hand so that the fake client and the clock, which are still alive in the
    // harness, can be asked what was left behind.
    h.container.reset();
    // Disposal cancels the subscription and the timer.
    QVERIFY(!h.client->controller->hasListener());
    QCOMPARE(h.clock.pendingTimerCount(), 0);
}

// The fraction column uses -1 to say that no fraction is expected, because a table column can't
// hold an empty optional as simply. The row 100.4 covers a reading above the limit: the text stops
// at 100% and the fraction at 1.0.
void TestLanCompute::metrics_data()
{
    QTest::addColumn<double>("cpu");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("fraction");
    QTest::newRow("45.6") << 45.6 << true << "46%" << 0.456;
    QTest::newRow("100.4") << 100.4 << true << "100%" << 1.0;
    // The reading of 50 must not leak out when the value is marked unknown: the fallback text is
    // shown and there is no fraction.
    QTest::newRow("unknown") << 50.0 << false << "未知" << -1.0;
}

void TestLanCompute::metrics()
{
    QFETCH(double, cpu);
    QFETCH(bool, known);
    QFETCH(QString, text);
    QFETCH(double, fraction);
    ComputeNodeResources resources;
    resources.cpuPercent = cpu;
    resources.cpuKnown = known;
    const ComputeMetric metric = computeCpuMetric(resources, QStringLiteral("未知"));
    QCOMPARE(metric.text, text);
    QCOMPARE(metric.fraction.has_value(), fraction >= 0);
    if (metric.fraction)
        QCOMPARE(*metric.fraction, fraction);
    resources.memoryKnown = true;
    // The metric shows used memory, while the input holds total and available: 16384 - 12288 =
    // 4096 MB, which reads as 4.0 of 16G.
    resources.memoryTotalMb = 16384;
    resources.memoryAvailableMb = 12288;
    QCOMPARE(computeMemoryMetric(resources, QStringLiteral("未知")).text, QStringLiteral("4.0/16G"));
    // A total of 0 counts as unknown even though memoryKnown is still true, so no share of zero is
    // ever computed for it.
    resources.memoryTotalMb = 0;
    QCOMPARE(computeMemoryMetric(resources, QStringLiteral("未知")).text, QStringLiteral("未知"));
    // The numbers are total and free memory: 8192 - 2048 = 6144 MB used, giving "6.0/8G" and 6144
    // / 8192 = 0.75. Once available is false, the same numbers give no fraction.
    ComputeGpuInfo gpu{QStringLiteral("RTX"), 8192, 2048, 0, true, {}};
    const ComputeMetric gpuMetric = computeGpuMetric(gpu, QStringLiteral("未启用"));
    QCOMPARE(gpuMetric.text, QStringLiteral("6.0/8G"));
    QCOMPARE(*gpuMetric.fraction, 0.75);
    gpu.available = false;
    QVERIFY(!computeGpuMetric(gpu, QStringLiteral("未启用")).fraction);
}

// Builds an online node with the fields the panel shows. A negative cpu means unknown: it clears
// cpuKnown, which leads to the fallback text and an empty bar. Everything else keeps its default.
ComputeNodeInfo onlineNode(const QString &id, const QString &name, const QString &address, double cpu)
{
    ComputeNodeInfo node;
    node.nodeId = id;
    node.displayName = name;
    node.address = address;
    node.online = true;
    node.resources.cpuKnown = cpu >= 0;
    node.resources.cpuPercent = cpu;
    return node;
}

// Walks the panel through loading, a stream that ends without a status, and a full status after
// the reconnect. The nodes are chosen so that each row shows a different CPU level.
void TestLanCompute::panelStates()
{
    PanelHarness h;
    QVERIFY(h.visibleChild(MCPDebugKeys::lanComputeLoading()));
    // Ending the stream before any status completes the build with the default status, so the
    // panel leaves the loading view for the "not enabled" text instead of waiting on.
    h.client->controller->close();
    for (int i = 0; i < 10; ++i)
        settle();
    QCOMPARE(h.labels(MCPDebugKeys::lanComputeStateText()), QStringList{QStringLiteral("算力共享未开启")});
    // The next attempt brings a real status.
    h.clock.advance(5s);
    settle();
    ComputeStatus status;
    status.enabled = true;
    status.nodes << onlineNode(QStringLiteral("n1"), QStringLiteral("A"), {}, 45.6)
                 << onlineNode(QStringLiteral("n2"), QStringLiteral("B"), {}, 72)
                 << onlineNode(QStringLiteral("n3"), QStringLiteral("C"), {}, 90)
                 << onlineNode(QStringLiteral("n4"), QStringLiteral("D"), {}, -1);
    // The offline node must not appear in the rows or in the count of neighbours: five nodes go
    // in, four come out.
    ComputeNodeInfo offline = onlineNode(QStringLiteral("n5"), QStringLiteral("E"), {}, 10);
    offline.online = false;
    status.nodes << offline;
    // Index 3 is node D, the same one whose CPU is unknown. The GPU checks at the end look at the
    // fourth cell for that reason.
    status.nodes[3].resources.gpu.available = false;
    h.show(status);
    QCOMPARE(h.labels(MCPDebugKeys::lanComputeNodeLabel()),
             (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
    QCOMPARE(h.labels(MCPDebugKeys::lanComputeStatusText()), QStringList{QStringLiteral("4 个邻居节点在线")});
    const StatusVisualTheme visual = ThemeContextX::statusVisual(h.panel);
    const QList<QWidget *> cpuCells = h.panel->findChildren<QWidget *>(MCPDebugKeys::lanComputeMetricCpu());
    QCOMPARE(cpuCells.size(), 4);
    // One colour per level, in row order: 45.6 is normal, 72 a warning, 90 an error, and the
    // unknown reading takes the quiet text colour. The values beside them show the rounding, 45.6
    // to 46%.
    const QColor expected[] = {visual.success, visual.warning, visual.error,
                               ThemeContextX::semantic(h.panel).textTertiary};
    const QString values[] = {QStringLiteral("46%"), QStringLiteral("72%"), QStringLiteral("90%"),
                              QStringLiteral("未知")};
    for (int i = 0; i < 4; ++i) {
        auto *bar = cpuCells[i]->findChild<QProgressBar *>(MCPDebugKeys::lanComputeMetricBar());
        QCOMPARE(bar->property("barColor").value<QColor>(), expected[i]);
        QCOMPARE(cpuCells[i]->findChild<QLabel *>(MCPDebugKeys::lanComputeMetricValue())->text(), values[i]);
    }
    // The unknown reading was stored as -1. The bar stands at 0 and doesn't take over the negative
    // number.
    QCOMPARE(cpuCells[3]->findChild<QProgressBar *>()->value(), 0);
    QWidget *gpu = h.panel->findChildren<QWidget *>(MCPDebugKeys::lanComputeMetricGpu()).at(3);
    QCOMPARE(gpu->toolTip(), QStringLiteral("GPU 未启用或未检测到"));
    QCOMPARE(gpu->findChild<QLabel *>(MCPDebugKeys::lanComputeMetricValue())->text(), QStringLiteral("未启用"));
}

// The two peers test the link between a compute node and a LAN peer from opposite sides. The first
// shares its address with node n1 but not its name; the second shares its name with n2 but not its
// address.
void TestLanCompute::panelSearchAndPeers()
{
    LanPeerInfo byAddress;
    byAddress.nodeId = QStringLiteral("peer-x");
    byAddress.name = QStringLiteral("书房");
    byAddress.address = QStringLiteral("10.0.0.2:7000");
    byAddress.online = true;
    LanPeerInfo sameName;
    sameName.nodeId = QStringLiteral("peer-y");
    sameName.name = QStringLiteral("客厅");
    sameName.address = QStringLiteral("10.0.0.9:7000");
    sameName.online = true;
    PanelHarness h({byAddress, sameName});
    // The peers arrive from their own provider, apart from the compute status. Waiting for them
    // first makes sure the rows below are drawn with the peers known.
    QTRY_VERIFY(h.container->read(lanPeersProvider).hasValue()
                && !h.container->read(lanPeersProvider).value().isEmpty());
    ComputeStatus status;
    status.enabled = true;
    status.nodes << onlineNode(QStringLiteral("n1"), QStringLiteral("节点一"), QStringLiteral("10.0.0.2:7000"), 10)
                 << onlineNode(QStringLiteral("n2"), QStringLiteral("客厅"), QStringLiteral("10.0.0.3:7000"), 10);
    h.show(status);
    // Found by address: the peer's name and host. Equal names alone link nothing.
    QCOMPARE(h.labels(MCPDebugKeys::lanComputeNodeLabel()),
             (QStringList{QStringLiteral("书房 (10.0.0.2)"), QStringLiteral("客厅 (10.0.0.3)")}));
    QVERIFY(!findPeerForComputeNode(status.nodes[1], {byAddress, sameName}));
    auto *search = qobject_cast<QLineEdit *>(h.visibleChild(MCPDebugKeys::lanComputeNodeSearch()));
    QVERIFY(search);
    // Focus is set before typing because the test later checks that filtering the rows doesn't
    // take it away from the user.
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("zzz"));
    for (int i = 0; i < 5; ++i)
        settle();
    // The counter reads matches over all online nodes. The search field and the counter stay
    // visible at 0 matches, otherwise the user couldn't undo the search.
    QCOMPARE(h.labels(MCPDebugKeys::lanComputeNodeCounter()), QStringList{QStringLiteral("0/2")});
    QVERIFY(h.labels(MCPDebugKeys::lanComputeNodeLabel()).isEmpty());
    QVERIFY(h.visibleChild(MCPDebugKeys::lanComputeEmptyRow()));
    QVERIFY(h.visibleChild(MCPDebugKeys::lanComputeEmptyRow())->findChildren<QLabel *>().last()->text()
            == QStringLiteral("未找到匹配算力节点"));
    // Looked up again instead of using the old pointer, so the check holds whether the panel kept
    // the field or built a new one. In either case text and focus have to survive.
    search = qobject_cast<QLineEdit *>(h.visibleChild(MCPDebugKeys::lanComputeNodeSearch()));
    QCOMPARE(search->text(), QStringLiteral("zzz"));
    QVERIFY(search->hasFocus());
    // A peer's address answers the search too.
    search->setText(QStringLiteral("书房"));
    for (int i = 0; i < 5; ++i)
        settle();
    QCOMPARE(h.labels(MCPDebugKeys::lanComputeNodeCounter()), QStringList{QStringLiteral("1/2")});
}

// The status leaves enabled at its default, which the panel shows as switched off. The search goes
// away even though a neighbour is online, but the tile of the local node and the audit button stay
// reachable.
void TestLanCompute::disabledWithLocalNode()
{
    PanelHarness h;
    ComputeStatus status;
    status.localNode = onlineNode(QStringLiteral("me"), QStringLiteral("本地"), {}, 5);
    status.nodes << onlineNode(QStringLiteral("n1"), QStringLiteral("A"), {}, 10);
    h.show(status);
    QCOMPARE(h.labels(MCPDebugKeys::lanComputeStatusText()), QStringList{QStringLiteral("已关闭（前往设置开启）")});
    QVERIFY(!h.visibleChild(MCPDebugKeys::lanComputeNodeSearch()));
    QVERIFY(h.visibleChild(MCPDebugKeys::lanComputeLocalTile()));
    QVERIFY(h.visibleChild(MCPDebugKeys::lanComputeAuditOpen()));
    auto *dot = h.panel->findChild<ComputePulsingDot *>();
    QVERIFY(dot && !dot->isPulsing());
    // The audit button pushes the receipt page onto the navigator that shows the panel.
    Navigator navigator;
    // Without a transition the new page is on top directly after the click, and the test needs no
    // waiting.
    navigator.setTransitionDurations({0ms, 0ms});
    auto *root = new QWidget;
    navigator.setRoot(root);
    // Moves the panel out of the harness window, and with it the duty to delete it: root is the
    // parent now. The audit button needs a navigator among its ancestors, which the harness window
    // doesn't offer.
    h.panel->setParent(root);
    QTest::mouseClick(qobject_cast<QToolButton *>(h.visibleChild(MCPDebugKeys::lanComputeAuditOpen())), Qt::LeftButton);
    QVERIFY(qobject_cast<LanComputeAuditPage *>(navigator.top()));
}

// Runs the same status with and without reduced motion. An enabled status with an online node
// makes the dot pulse, so the setting is the one difference between the two rounds.
void TestLanCompute::reducedMotion()
{
    for (const bool reduced : {false, true}) {
        PanelHarness h({}, QStringLiteral("zh_CN"), reduced);
        h.show(statusWithNodes(1));
        ComputePulsingDot *dot = nullptr;
        // The panel can hold more than one dot, some of them hidden. The check has to use a
        // visible one, because a hidden dot says nothing about what the user sees.
        for (ComputePulsingDot *d : h.panel->findChildren<ComputePulsingDot *>()) {
            if (d->isVisibleTo(h.panel))
                dot = d;
        }
        QVERIFY(dot);
        QCOMPARE(dot->isPulsing(), !reduced);
    }
}

// Builds a chat model entry. The defaults of 1 running and 2 total replicas are what appears as
// "(1/2)" in the chip names.
ComputeModelPoolInfo poolEntry(const QString &model, computepb::ComputeCostDomain domain, qint64 running = 1,
                               qint64 total = 2)
{
    ComputeModelPoolInfo entry;
    entry.modelId = model;
    entry.operation = computepb::COMPUTE_OPERATION_CHAT;
    entry.costDomain = domain;
    entry.runningReplicas = running;
    entry.totalReplicas = total;
    return entry;
}

// Stands in for the translation function. It ignores the key and fills the placeholders of the
// fallback text, so {name} becomes the value of the argument called name. The expected strings in
// the pool tests are therefore the Chinese fallback texts in the widget code.
QString zhText(const char *, const QString &fallback, const TrArgs &args)
{
    QString text = fallback;
    for (const auto &[name, value] : args)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value.toString());
    return text;
}

void TestLanCompute::poolChips()
{
    ComputeHarness h;
    ComputeModelPoolSummary summary(*h.container, zhText);
    summary.resize(800, 200);
    // Seven models, of which the summary shows four as chips and the rest as one number: 7 - 4 =
    // 3, hence "+3". The first entry is a paid one so that both cost labels appear among the
    // visible chips.
    QList<ComputeModelPoolInfo> pool;
    pool << poolEntry(QStringLiteral("m1"), computepb::COMPUTE_COST_DOMAIN_PAID_REMOTE_PROVIDER);
    for (int i = 2; i <= 7; ++i)
        pool << poolEntry(QStringLiteral("m%1").arg(i), computepb::COMPUTE_COST_DOMAIN_FREE_LAN_COMPUTE);
    summary.setPool(pool, false);
    const QList<QToolButton *> chips = summary.findChildren<QToolButton *>(MCPDebugKeys::lanComputeModelChip());
    QCOMPARE(chips.size(), 4);
    QCOMPARE(chips.first()->accessibleName(), QStringLiteral("付费远端 · m1 (1/2)"));
    QCOMPARE(chips.at(1)->accessibleName(), QStringLiteral("免费 LAN · m2 (1/2)"));
    QCOMPARE(summary.findChild<QLabel *>(MCPDebugKeys::lanComputeModelMore())->text(), QStringLiteral("+3"));
    ComputeModelPoolInfo withReplicas = pool.first();
    // One replica with two devices and one without any. The line in the summary uses a translated
    // word for missing devices, while the tooltip writes "unknown", so the two texts can't share
    // one helper result unchanged.
    withReplicas.replicas = {{QStringLiteral("r1"), {QStringLiteral("cuda:0"), QStringLiteral("cuda:1")}},
                             {QStringLiteral("r2"), {}}};
    QCOMPARE(computeReplicaDevicesLine(withReplicas, zhText), QStringLiteral("r1: cuda:0, cuda:1 · r2: 设备未知"));
    QVERIFY(computeModelTooltip(withReplicas, zhText).endsWith(QStringLiteral("\nr1: cuda:0, cuda:1\nr2: unknown")));
}

// Of five reasons two are shown. ACCEPTED is left out because it isn't a rejection, the count of 0
// is skipped, and after two entries the list ends, so the fifth reason with 1 is missing. The
// order is that of the input: 2 comes before 4.
void TestLanCompute::poolReasons()
{
    ComputeScheduleExplanation explanation;
    explanation.reasonCounts = {{computepb::COMPUTE_SCHEDULE_REASON_NODE_DOWN, 2},
                                {computepb::COMPUTE_SCHEDULE_REASON_ACCEPTED, 1},
                                {computepb::COMPUTE_SCHEDULE_REASON_MODEL_NOT_RUNNING, 0},
                                {computepb::COMPUTE_SCHEDULE_REASON_SCHEDULER_NOT_READY, 4},
                                {computepb::COMPUTE_SCHEDULE_REASON_NO_AVAILABLE_SLOT, 1}};
    QCOMPARE(computeReasonCounts(explanation, zhText), QStringLiteral("节点离线 2 / 调度未就绪 4"));
    // ACCEPTED has no translated label of its own, so the name of the enum value is returned.
    QCOMPARE(computeReasonLabel(computepb::COMPUTE_SCHEDULE_REASON_ACCEPTED, zhText),
             QStringLiteral("COMPUTE_SCHEDULE_REASON_ACCEPTED"));
}

// Selecting a model asks the service for an explanation and shows it under the chips. The test
// passes through failure, waiting and answer, and then checks when the selection ends.
void TestLanCompute::poolExplanation()
{
    ComputeHarness h;
    ComputeModelPoolSummary summary(*h.container, zhText);
    summary.resize(800, 200);
    ComputeModelPoolInfo entry = poolEntry(QStringLiteral("m1"), computepb::COMPUTE_COST_DOMAIN_FREE_LAN_COMPUTE);
    entry.replicas = {{QStringLiteral("r1"), {}}};
    const ComputeModelPoolInfo other = poolEntry(QStringLiteral("m2"), computepb::COMPUTE_COST_DOMAIN_FREE_LAN_COMPUTE);
    summary.setPool({entry, other}, false);
    // Looks the line up anew on each call, since the summary may replace its widgets between
    // steps. A missing line gives an empty string, which lets the test tell "gone" from "shown".
    auto lineText = [&summary](const QString &name) {
        QWidget *line = summary.findChild<QWidget *>(name);
        return line ? line->findChild<QLabel *>(MCPDebugKeys::lanComputeExplanationText())->text() : QString();
    };
    h.client->explainFailure = true;
    summary.findChildren<QToolButton *>(MCPDebugKeys::lanComputeModelChip()).first()->click();
    settle();
    QCOMPARE(lineText(MCPDebugKeys::lanComputeExplanationLine()), QStringLiteral("调度解释暂不可用"));
    // The devices come from the pool entry and not from the explanation, so this line is there
    // even when the request has failed.
    QCOMPARE(lineText(MCPDebugKeys::lanComputeReplicaLine()), QStringLiteral("r1: 设备未知"));
    // An answer: accepted from the ACCEPTED count, the reasons after it.
    h.client->explainFailure = false;
    // Holds the answer back so that the waiting text can be seen. Otherwise the request could
    // finish within settle() and the state between would go untested.
    h.client->holdExplanations = true;
    summary.selectModel(entry);
    settle();
    QCOMPARE(lineText(MCPDebugKeys::lanComputeExplanationLine()), QStringLiteral("正在检查 m1 的调度状态"));
    ComputeScheduleExplanation answer;
    // Three candidates and an ACCEPTED count of 2 give "2 accepted, 1 filtered" from 3 - 2. The
    // list of accepted nodes is left empty, which shows that the number comes from the reason
    // counts.
    answer.candidates = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    answer.reasonCounts = {{computepb::COMPUTE_SCHEDULE_REASON_ACCEPTED, 2},
                           {computepb::COMPUTE_SCHEDULE_REASON_NODE_DOWN, 1}};
    h.client->explanations.complete(0, answer);
    settle();
    QCOMPARE(lineText(MCPDebugKeys::lanComputeExplanationLine()), QStringLiteral("可调度 2，过滤 1 · 节点离线 1"));
    // The selection survives an update that keeps it, and goes with one that drops it.
    summary.setPool({other, entry}, false);
    QVERIFY(!lineText(MCPDebugKeys::lanComputeExplanationLine()).isEmpty());
    summary.setPool({other}, false);
    QVERIFY(!summary.findChild<QWidget *>(MCPDebugKeys::lanComputeExplanationLine()));
    QVERIFY(!summary.findChild<QWidget *>(MCPDebugKeys::lanComputeReplicaLine()));
}

// Covers the limits of the small text helpers of the audit page: lengths around the cut, zero
// times, unknown numbers and empty bytes.
void TestLanCompute::auditFormats()
{
    // A long id keeps its first 8 and last 6 characters. The limit lies between 16 and 17: an id
    // of 16 is shown whole, as checked below, and one of 17 is shortened.
    QCOMPARE(computeAuditShortId(QStringLiteral("abcdefgh123456uvwxyz")), QStringLiteral("abcdefgh…uvwxyz"));
    QCOMPARE(computeAuditShortId(QStringLiteral("abcdefgh1234")), QStringLiteral("abcdefgh1234"));
    QCOMPARE(computeAuditShortId(QStringLiteral("0123456789abcdef")), QStringLiteral("0123456789abcdef"));
    QCOMPARE(computeAuditShortId(QStringLiteral("0123456789abcdefg")), QStringLiteral("01234567…bcdefg"));
    QCOMPARE(computeAuditTileTime(0), QStringLiteral("—"));
    QCOMPARE(computeAuditWorkerType(1), QStringLiteral("DASKEL"));
    QCOMPARE(computeAuditWorkerType(9999), QString());
    // Leading zeros must stay: two digits per byte, in lower case. Read as a number, 0010 would
    // shrink to 10 and no longer match the fingerprint.
    QCOMPARE(computeAuditHex(QByteArray::fromHex("0010")), QStringLiteral("0010"));
    QCOMPARE(computeAuditHex(QByteArray::fromHex("0aff")), QStringLiteral("0aff"));
    QCOMPARE(computeAuditHex({}), QString());
    QCOMPARE(computeAuditTime(0), QStringLiteral("—"));
    // Built from local time and formatted as local time, so the expected text holds in every time
    // zone. The 89 ms check that the fraction is padded to three digits.
    const qint64 ms = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)).toMSecsSinceEpoch();
    QCOMPARE(computeAuditTime(ms), QStringLiteral("2026-03-04 05:06:07.089"));
    LanComputeReceiptAuditRecord record;
    // Completed 500 ms before it started, as can happen when a clock is set back. The duration is
    // held at 0 instead of going negative.
    record.startedAtUnixMs = 2000;
    record.completedAtUnixMs = 1500;
    QCOMPARE(computeAuditDuration(record), QStringLiteral("0 ms"));
    record.completedAtUnixMs = 2250;
    QCOMPARE(computeAuditDuration(record), QStringLiteral("250 ms"));
}

// The summary is plain text with one key=value pair per line. The test pins the number of lines
// and several positions, so adding or moving a field means adjusting the indexes here.
void TestLanCompute::auditSummaryAndSignature()
{
    LanComputeReceiptAuditRecord record;
    record.executionId = QStringLiteral("e1");
    record.deviceIds = {QStringLiteral("cuda:0"), QStringLiteral("cuda:1")};
    record.requestSha256 = QByteArray::fromHex("0010");
    record.succeeded = true;
    // Number 0 stands for a valid signature, and it is also what an integer field holds when
    // nobody has set it. That is why the number alone isn't enough for the checks below.
    record.signatureVerification = {0, QStringLiteral("PROVIDER_SIGNATURE_VERIFICATION_VALID")};
    const QStringList lines = computeAuditDiagnosticSummary(record).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 19);
    QCOMPARE(lines.first(), QStringLiteral("execution_id=e1"));
    QCOMPARE(lines.at(10), QStringLiteral("device_ids=cuda:0,cuda:1"));
    QCOMPARE(lines.at(13), QStringLiteral("succeeded=true"));
    QCOMPARE(lines.at(15), QStringLiteral("request_sha256=0010"));
    // An empty fingerprint carries nothing, not a dash.
    QCOMPARE(lines.at(17), QStringLiteral("provider_certificate_sha256="));
    QCOMPARE(lines.last(), QStringLiteral("provider_signature_verification=PROVIDER_SIGNATURE_VERIFICATION_VALID"));
    // A zero verification without algorithm and fingerprint is not a valid signature.
    QVERIFY(!record.signatureValid());
    // The missing pieces are added one at a time: the algorithm alone doesn't make the signature
    // valid, the fingerprint as well does. Changing the number to 1 afterwards turns the complete
    // record invalid.
    record.signatureAlgorithm = QStringLiteral("ed25519");
    QVERIFY(!record.signatureValid());
    record.providerCertificateSha256 = QByteArray::fromHex("ab");
    QVERIFY(record.signatureValid());
    record.signatureVerification.number = 1;
    QVERIFY(!record.signatureValid() && record.signatureInvalid());
}

// Takes two pictures for each language and theme: the panel after a stream that ended without a
// status, and a full panel with local node, neighbour, model pool and an open explanation.
void TestLanCompute::screens()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    // Applied before the harness builds its widgets, so they are created with the right theme from
    // the start.
    Screens::applyLook(dark);
    PanelHarness h({}, language);
    h.client->controller->close();
    for (int i = 0; i < 10; ++i)
        settle();
    QVERIFY(Screens::shoot(&h.window, QStringLiteral("lan_compute_disabled_%1.png").arg(QTest::currentDataTag())));
    // Lets the reconnect happen. Without it the stream has no listener, show() would return early,
    // and the second picture would repeat the first.
    h.clock.advance(5s);
    settle();
    ComputeStatus status;
    status.enabled = true;
    status.localNode = onlineNode(QStringLiteral("me"), QStringLiteral("本地"), {}, 30);
    status.localNode->resources.memoryKnown = true;
    status.localNode->resources.memoryTotalMb = 16384;
    status.localNode->resources.memoryAvailableMb = 8000;
    status.nodes << onlineNode(QStringLiteral("n1"), QStringLiteral("GPU-Box"), QStringLiteral("192.168.1.20:7000"),
                               88);
    status.nodes[0].schedulable = true;
    status.nodes[0].resources.gpu = {QStringLiteral("RTX 4090"), 24576, 4096, 65, true, {}};
    status.nodes[0].plugins << ComputePluginInfo{
        QStringLiteral("p"), QStringLiteral("Chat"), {QStringLiteral("m"), QStringLiteral("RUNNING")}};
    // Five models are one more than the four chips, so the picture includes the "+1" label. The
    // second is a paid one, to have both cost labels in view.
    for (int i = 1; i <= 5; ++i)
        status.modelPool << poolEntry(QStringLiteral("qwen2.5-7b-instruct-%1").arg(i),
                                      i == 2 ? computepb::COMPUTE_COST_DOMAIN_PAID_REMOTE_PROVIDER
                                             : computepb::COMPUTE_COST_DOMAIN_FREE_LAN_COMPUTE);
    status.modelPool[0].replicas = {{QStringLiteral("r1"), {QStringLiteral("cuda:0")}}};
    // A failing explanation gives a fixed text at once, so the picture doesn't depend on when an
    // answer arrives.
    h.client->explainFailure = true;
    h.show(status);
    h.panel->modelPool()->selectModel(status.modelPool.first());
    settle();
    QVERIFY(Screens::shoot(&h.window, QStringLiteral("lan_compute_panel_%1.png").arg(QTest::currentDataTag())));
}

// Supplies the entry point for the class. The moc output is included after it because a Q_OBJECT
// class defined in a .cpp file needs its generated code in the same file.
APP_TEST(TestLanCompute)
#include "test_lan_compute.moc"
