/*
 * Pins down how the connection layer behaves in an edition without the local service: asking for a
 * channel or a plugin client throws a StateError with a fixed sentence, and the connection state
 * stays disconnected. Other tests hand transport status codes or an error record to a probe
 * service, then check the failure, the log line and the events that come out. The service
 * instances, event streams and log output are shared by the tests, so a test that depends on
 * pending events or log lines first clears or redirects them.
 */
#include "base/errors.h"
#include "core/connection/base_grpc_service.h"
#include "core/connection/connection_provider.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_auth_required_events.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/recovery/scheduler.h"
#include "core/log/app_log_service.h"
#include "core/log/rotating_file_log_output.h"
#include "core/services/plugin_grpc_service.h"
#include "core/services/settings_grpc_service.h"

#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtCore/QMutex>
#include <QtTest/QTest>

using namespace std::chrono_literals;
namespace clientpb = tessaramundelion::client::common;
namespace pluginspb = tessaramundelion::client::plugins;

namespace {

// The tests compare both sentences in full. This one belongs to the channel and speech routing,
// the next one to the plugin clients and plugin operations.
const QString kNodeAgentLite = QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版");
const QString kPluginManagerLite = QStringLiteral("插件管理服务在 Lite 版本中不可用，请升级到完整版");

// Gives the tests a concrete BaseGrpcService whose error handlers they can call directly. The name
// passed here is the one that appears in brackets in the expected log lines.
class NodeAgentProbeService final : public BaseGrpcService
{
public:
    NodeAgentProbeService()
        : BaseGrpcService(QStringLiteral("ProbeService"))
    {
    }
};

// Runs fn and returns the message of the StateError it throws. An empty string means that fn
// returned normally, so comparing with a sentence also proves that it threw. Other exception types
// pass through to the caller.
template <typename Fn>
QString stateErrorOf(Fn fn)
{
    try {
        fn();
    } catch (const StateError &e) {
        return e.message();
    }
    return {};
}

// Does the same for a task: waitForTask rethrows what the coroutine threw, so the error is read
// like one from a plain call. The task is moved into the wait, so it can be used once.
template <typename T>
QString taskStateErrorOf(QCoro::Task<T> task)
{
    return stateErrorOf([&] { waitForTask(std::move(task)); });
}

// Console lines of the log pipeline, without colour codes.
struct NodeAgentLogCapture
{
    // Held by shared pointer because the sink keeps its own copies. A sink call that is still
    // running while the capture is destroyed then writes to live objects.
    std::shared_ptr<QStringList> lines = std::make_shared<QStringList>();
    // The sink holds it for a whole batch and take() while it empties the list, so take() gets
    // either all lines of a batch or none.
    std::shared_ptr<QMutex> mutex = std::make_shared<QMutex>();

    NodeAgentLogCapture()
    {
        AppLogService::instance().output().setConsoleSink([lines = lines, mutex = mutex](const QStringList &l) {
            const QMutexLocker lock(mutex.get());
            // Each line is copied because remove() edits in place and the batch is const. The
            // pattern cuts colour sequences such as ESC[31m, which would otherwise break the text
            // matches.
            for (QString line : l)
                *lines << line.remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;]*m")));
        });
    }
    ~NodeAgentLogCapture() { AppLogService::instance().output().setConsoleSink({}); }
    QStringList take()
    {
        const QMutexLocker lock(mutex.get());
        // Leaves an empty list behind, so a second take() returns only the lines that arrived in
        // between.
        return std::exchange(*lines, {});
    }
};

} // namespace

class TestNodeAgentServices final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void channelAlwaysFails();
    void connectionStaysDisconnected();
    void transportFailureLogsOneLine();
    void authRequiredWaitsForAListener();
    void permissionDeniedRaisesEvent();
    void commonFailureLogs();
    void pluginOperationsFailBeforeTheWire();
    void pluginRequests();
    void settingsAndSpeech();
    void schedulerDelays();
};

void TestNodeAgentServices::channelAlwaysFails()
{
    auto &connector = NodeAgentConnector::instance();
    // Asked before initialize() on purpose: the channel fails in the same way before and after it.
    QCOMPARE(stateErrorOf([&] { connector.channel(); }), kNodeAgentLite);
    waitForTask(connector.initialize());
    // A repeated call also completes, but the count below stays at 1, so other tests may call
    // initialize() again.
    waitForTask(connector.initialize());
    QCOMPARE(connector.initializeCount(), 1);
    QVERIFY(connector.initialized());
    QCOMPARE(stateErrorOf([&] { nodeAgentChannel(); }), kNodeAgentLite);
    QVERIFY(!isChannelAvailable());
    QCOMPARE(stateErrorOf([&] { connector.pluginManagementStatusClient(); }), kPluginManagerLite);
    QCOMPARE(stateErrorOf([&] { connector.pluginManagementMarketClient(); }), kPluginManagerLite);
    QCOMPARE(stateErrorOf([&] { connector.pluginManagementControlClient(); }), kPluginManagerLite);
    QVERIFY(!waitForTask(connector.isSameMachine()));
}

void TestNodeAgentServices::connectionStaysDisconnected()
{
    ProviderContainer container;
    QVERIFY(!container.read(isConnectedProvider));
    QCOMPARE(container.read(connectionNotifierProvider), NodeAgentConnectionState());
    // The status provider still reports loading here, while the notifier above already holds a
    // default state.
    QVERIFY(container.read(connectionStatusProvider).isLoading());
    waitForTask(NodeAgentConnector::instance().initialize());
    // Initialising completes without an error, but that must not be taken for a connection.
    QVERIFY(!container.read(isConnectedProvider));
}

void TestNodeAgentServices::transportFailureLogsOneLine()
{
    NodeAgentLogCapture log;
    const NodeAgentProbeService service;
    int authEvents = 0;
    // Status 14 is UNAVAILABLE in gRPC, which says nothing about the sign-in. The listener is
    // there to prove that no authentication event is raised.
    const QMetaObject::Connection c = connect(&GrpcAuthRequiredEvents::stream(), &GrpcAuthRequiredEvents::raised, this,
                                              [&authEvents] { ++authEvents; });
    const GrpcPublicFailure &failure = service.handleGrpcError(GrpcTransportError(14));
    // Done before the checks, because a failing check returns from the test at once and the lambda
    // refers to a local counter.
    disconnect(c);
    QCOMPARE(int(failure.code()), 4001);
    QCOMPARE(authEvents, 0);
    // Retries while events are processed, so the line may also arrive some time after the call.
    QTRY_COMPARE(log.lines->size(), 1);
    const QString line = log.take().join(u'\n');
    QVERIFY2(line.contains(QStringLiteral("ERROR  [gRPC] - gRPC 调用失败 [ProbeService] transportCode=UNAVAILABLE "
                                          "publicCode=ERROR_CODE_CONNECTION_FAILED diagnosticId=QX-4001 "
                                          "retryable=true completionUnknown=true")),
             qPrintable(line));
}

void TestNodeAgentServices::authRequiredWaitsForAListener()
{
    NodeAgentLogCapture log;
    const NodeAgentProbeService service;
    // Drops an event that an earlier test may have left pending, so that the checks below see only
    // the failures raised here.
    GrpcAuthRequiredEvents::takePending();
    service.handleGrpcError(GrpcTransportError(16));
    // Two failures without a listener leave a single pending event: the first takePending()
    // returns it and the second finds nothing. Both failures are still logged, hence the two
    // lines.
    service.handleGrpcError(GrpcTransportError(16));
    QVERIFY(GrpcAuthRequiredEvents::takePending().has_value());
    QVERIFY(!GrpcAuthRequiredEvents::takePending().has_value());
    QTRY_COMPARE(log.lines->size(), 2);
    QVERIFY(log.take().join(u'\n').contains(
        QStringLiteral("WARN   [gRPC] - gRPC 调用失败 [ProbeService] transportCode=UNAUTHENTICATED")));

    // With a listener the event is delivered at once and nothing waits.
    int delivered = 0;
    const QMetaObject::Connection c = connect(&GrpcAuthRequiredEvents::stream(), &GrpcAuthRequiredEvents::raised, this,
                                              [&delivered] { ++delivered; });
    service.handleGrpcError(GrpcTransportError(16));
    disconnect(c);
    QCOMPARE(delivered, 1);
    QVERIFY(!GrpcAuthRequiredEvents::takePending().has_value());
}

void TestNodeAgentServices::permissionDeniedRaisesEvent()
{
    NodeAgentLogCapture log;
    const NodeAgentProbeService service;
    std::optional<GrpcPermissionDeniedEvent> seen;
    const QMetaObject::Connection c = connect(&GrpcPermissionDeniedEvents::stream(),
                                              &GrpcPermissionDeniedEvents::raised, this,
                                              [&seen](const GrpcPermissionDeniedEvent &e) { seen = e; });
    service.handleGrpcError(GrpcTransportError(7));
    disconnect(c);
    // Comparing optionals checks two things: that the event arrived before the disconnect, since
    // seen would otherwise be empty, and that it carries the public code and not transport status
    // 7.
    QCOMPARE(seen, std::optional<GrpcPermissionDeniedEvent>(
                       GrpcPermissionDeniedEvent{clientpb::ERROR_CODE_PERMISSION_DENIED}));
    QTRY_COMPARE(log.lines->size(), 1);
    QVERIFY(log.take().join(u'\n').contains(
        QStringLiteral("WARN   [gRPC] - gRPC 调用失败 [ProbeService] transportCode=PERMISSION_DENIED")));
}

void TestNodeAgentServices::commonFailureLogs()
{
    NodeAgentLogCapture log;
    const NodeAgentProbeService service;
    clientpb::Error error;
    error.set_code(clientpb::ERROR_CODE_QUOTA_EXCEEDED);
    // Marker text that the last check looks for in the log. The line is expected to carry the
    // code, the id and the retry flag, but no wording from the server.
    error.set_message("server text that must not be logged");
    const CommonPublicFailure failure = service.handleCommonError(&error);
    QCOMPARE(int(failure.code()), 6004);
    QTRY_COMPARE(log.lines->size(), 1);
    const QString line = log.take().join(u'\n');
    QVERIFY(line.contains(QStringLiteral("业务调用失败 [ProbeService] publicCode=ERROR_CODE_QUOTA_EXCEEDED "
                                         "diagnosticId=QX-6004 retryable=true")));
    QVERIFY(!line.contains(QStringLiteral("server text")));
}

void TestNodeAgentServices::pluginOperationsFailBeforeTheWire()
{
    auto &plugin = PluginGrpcService::instance();
    QCOMPARE(taskStateErrorOf(plugin.listInstalledPlugins()), kPluginManagerLite);
    QCOMPARE(taskStateErrorOf(plugin.listMarketPlugins(QStringLiteral("ocr"), 1, 20)), kPluginManagerLite);
    QCOMPARE(taskStateErrorOf(plugin.installPlugin(QStringLiteral("p"), {}, {}, {})), kPluginManagerLite);
    QCOMPARE(taskStateErrorOf(plugin.startPlugin({}, QStringLiteral("p"))), kPluginManagerLite);
    QCOMPARE(taskStateErrorOf(plugin.listInstalledPluginNotices()), kPluginManagerLite);
    QCOMPARE(taskStateErrorOf(plugin.readInstalledPluginNotice("a", "b", "c", "d")), kPluginManagerLite);
    // Here the call itself throws, before there is a stream to subscribe to, so the plain helper
    // is used and not the one for tasks.
    QCOMPARE(stateErrorOf([&] { plugin.watchPluginStatus(); }), kPluginManagerLite);

    int values = 0;
    bool done = false;
    // This stream does not fail, it just ends without a value. The done callback has to run inside
    // subscribe(), because the check below does not wait.
    StreamSubscription s = SystemInfoGrpcService::instance().systemInfoStream().subscribe(
        [&values](const SystemInfo &) { ++values; }, {}, [&done] { done = true; });
    QVERIFY(done);
    QCOMPARE(values, 0);
}

void TestNodeAgentServices::pluginRequests()
{
    const auto noKeyword = PluginGrpcService::listMarketRequest(QString(), 2, 30);
    QVERIFY(noKeyword.keyword().empty());
    QCOMPARE(noKeyword.sort_by(), pluginspb::management::MARKET_SORT_BY_POPULAR);
    QCOMPARE(noKeyword.page(), 2);
    QCOMPARE(noKeyword.page_size(), 30);
    QVERIFY(!noKeyword.only_updatable());
    // Equal serialized sizes show that a missing keyword and a null string take up the same space
    // in the request, so neither adds a field that the other lacks.
    QCOMPARE(PluginGrpcService::listMarketRequest(std::nullopt, 1, 1).ByteSizeLong(),
             PluginGrpcService::listMarketRequest(QString(), 1, 1).ByteSizeLong());
    QCOMPARE(PluginGrpcService::listMarketRequest(QStringLiteral("ocr"), 1, 1).keyword(), std::string("ocr"));

    // With the optional arguments left empty, the request still asks for auto start, and a null
    // version string leaves the version field empty.
    const auto install = PluginGrpcService::installRequest(QStringLiteral("p1"), {}, QString(), {});
    QVERIFY(install.auto_start());
    QVERIFY(install.version().empty());
    QCOMPARE(PluginGrpcService::installRequest(QStringLiteral("p1"), {}, QStringLiteral("1.2"), {}).version(),
             std::string("1.2"));

    const auto start = PluginGrpcService::startRequest(pluginspb::WorkerType(1), QString());
    QVERIFY(start.plugin_id().empty());
    QCOMPARE(int(start.worker_type()), 1);

    // No filter gives an empty type list. Given types are passed on one by one, so two types give
    // a size of 2.
    QCOMPARE(PluginGrpcService::watchRequest(std::nullopt).worker_type_size(), 0);
    QCOMPARE(PluginGrpcService::watchRequest(std::vector{pluginspb::WorkerType(1), pluginspb::WorkerType(2)})
                 .worker_type_size(),
             2);
    QVERIFY(PluginGrpcService::listInstalledRequest().include_runtime_status());
    QCOMPARE(PluginGrpcService::listInstalledRequest().statuses_size(), 0);
}

void TestNodeAgentServices::settingsAndSpeech()
{
    auto &settings = SettingsGrpcService::instance();
    // The second pass shows that the refused write left nothing behind: the value is read as
    // nullopt again.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(waitForTask(settings.getSetting(QStringLiteral("language"))), std::nullopt);
        QVERIFY(!waitForTask(settings.setSetting(QStringLiteral("language"), QStringLiteral("1"))));
    }
    // Speech routing reports the missing service as an error, whereas settings answer with nullopt
    // and false.
    QCOMPARE(taskStateErrorOf(SpeechRoutingGrpcService::instance().getPolicy()), kNodeAgentLite);
}

void TestNodeAgentServices::schedulerDelays()
{
    // The default delays double from 1 s to 16 s. The next step would be 32 s, but the list ends
    // at 30 s.
    QCOMPARE(NodeAgentReconnectScheduler().delays(),
             (QList<NodeAgentReconnectScheduler::Delay>{1s, 2s, 4s, 8s, 16s, 30s}));
    // Both lists must be refused: the empty one, and one whose first delay is valid but which has
    // a zero after it. Each delay is therefore checked, not just the first.
    for (const QList<NodeAgentReconnectScheduler::Delay> &delays :
         {QList<NodeAgentReconnectScheduler::Delay>{}, QList<NodeAgentReconnectScheduler::Delay>{1s, 0s}}) {
        try {
            NodeAgentReconnectScheduler scheduler(delays);
            QFAIL("expected an ArgumentError");
        } catch (const ArgumentError &e) {
            QCOMPARE(e.message(), QStringLiteral("必须包含正数退避时长"));
        }
    }
}

APP_TEST(TestNodeAgentServices)
#include "test_node_agent_services.moc"
