/*
 * Tests three gateways between the app and the node agent: remote control with its pairing codes
 * and revocation keys, execution routes with their failure codes, and file downloads between
 * peers. Fakes take the place of the clients and either record what the gateway sends or fail in a
 * chosen way. Some tests use a gateway without a given client instead, to see how a call is
 * refused. For downloads the moment matters: a bad input throws at the call, while the request
 * itself goes out on subscription.
 */
#include "core/connection/node_agent_connection.h"
#include "features/llm/data/services/node_agent_gateways.h"
#include "features/llm/data/services/p2p_file_download_service.h"
#include "llm_gateway_fakes.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

namespace {

// Records the device and key of a call in order, so that a test can compare the key sent by a
// repeated revocation with the earlier one.
class FakeRemoteClient final : public RemoteControlClient
{
public:
    QCoro::Task<llmpb::RemoteDevice> revokeDevice(QString deviceId, QString key) override
    {
        keys.append({deviceId, key});
        co_return llmpb::RemoteDevice{};
    }
    QList<std::pair<QString, QString>> keys;
};

// Fails every call: a negative status throws an error that is not a transport error, and any other
// value becomes the status of a GrpcTransportError.
class FailingRouteClient final : public ExecutionRouteClient
{
public:
    explicit FailingRouteClient(int status)
        : m_status(status)
    {
    }
    QCoro::Task<> listExecutionRoutesForRun(routepb::ListExecutionRoutesForRunRequest) override
    {
        if (m_status < 0)
            throw StateError(QStringLiteral("boom"));
        throw GrpcTransportError(m_status);
        // Never reached, but needed: it makes the function a coroutine, so that the exceptions
        // above are stored in the task and surface when it is awaited, not at the call.
        co_return;
    }

private:
    int m_status;
};

// Runs one call and returns the code it failed with. Success gives protocolViolation, which none
// of the tests expects, so a call that wrongly succeeds fails the comparison. Exceptions of
// another type pass through to the test.
ExecutionRouteFailureCode routeFailure(ExecutionRouteGrpcGateway &gateway)
{
    try {
        waitForTask(gateway.listForRun(
            ExecutionRouteAuthority{QStringLiteral("r"), QStringLiteral("prof"), 1, QStringLiteral("s"), 2}));
    } catch (const ExecutionRouteFailure &failure) {
        return failure.code();
    }
    return ExecutionRouteFailureCode::protocolViolation;
}

P2PDownloadInput downloadInput(const QString &spaceId)
{
    P2PDownloadInput input;
    input.destinationPath = QStringLiteral("/tmp/a.pdf");
    input.spaceId = spaceId;
    // The peers are deliberately not in sorted order, so that downloadRequest can tell whether the
    // order given by the caller is kept.
    input.providerPeerIds = {QStringLiteral("peer-2"), QStringLiteral("peer-1")};
    input.transferId = QStringLiteral("transfer-1");
    input.permissionProfile.set_built_in(llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);
    input.transferConsent.set_transfer_id("transfer-1");
    return input;
}

// Keeps the requests it receives and answers with one empty progress report followed by the end.
// Both are queued before the stream is handed out and reach whoever subscribes to it.
class RecordingDownloadClient final : public P2PFileDownloadClient
{
public:
    Stream<lanpb::P2PFileDownloadProgress> download(lanpb::P2PFileDownloadRequest request) override
    {
        requests.append(request);
        StreamController<lanpb::P2PFileDownloadProgress> progress;
        progress.add(lanpb::P2PFileDownloadProgress{});
        progress.close();
        return progress.stream();
    }
    QList<lanpb::P2PFileDownloadRequest> requests;
};

} // namespace

class TestNodeAgentGateways final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pairingCodes();
    void revocationKeys();
    void routeFailures_data();
    void routeFailures();
    void liteRouteIsInternal();
    void downloadSpaceId();
    void liteDownloadWaitsForListener();
    void downloadRequest();
};

void TestNodeAgentGateways::pairingCodes()
{
    const RemoteControlGrpcService &service = RemoteControlGrpcService::instance();
    // 32 characters, the capital letters and the digits 2 to 7. The digits 0 and 1, easy to
    // mistake for letters, are not allowed in a code.
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
    QSet<QString> codes;
    for (int i = 0; i < 1000; ++i) {
        const RemotePairingDraft draft = service.createDraft(1, 2, QStringLiteral("scope"));
        QCOMPARE(draft.pairingCode.size(), 10);
        for (QChar c : draft.pairingCode)
            QVERIFY2(alphabet.contains(c), qPrintable(draft.pairingCode));
        QCOMPARE(QUuid::fromString(draft.id).version(), QUuid::Random);
        codes.insert(draft.pairingCode);
    }
    // The codes are random, so the test allows a few repeats among the 1000 instead of demanding
    // that all differ; a generator that repeats itself would fall far below 990.
    QVERIFY(codes.size() > 990);
}

// A repeated revocation must send the key of the first attempt, so keys are remembered per device,
// up to 1024 of them. The loop fills that store exactly, with d0 as the oldest entry.
void TestNodeAgentGateways::revocationKeys()
{
    auto client = std::make_shared<FakeRemoteClient>();
    RemoteControlGrpcService service(client);
    for (int i = 0; i < 1024; ++i)
        waitForTask(service.revokeDevice(QStringLiteral("d%1").arg(i)));
    const QString firstKey = *service.revocationKey(QStringLiteral("d0"));
    const QString keptKey = *service.revocationKey(QStringLiteral("d5"));
    waitForTask(service.revokeDevice(QStringLiteral("d5")));
    QCOMPARE(client->keys.last().second, keptKey);
    // Revoking d5 again with a full store adds no entry, so d0 is still there.
    QCOMPARE(*service.revocationKey(QStringLiteral("d0")), firstKey);
    waitForTask(service.revokeDevice(QStringLiteral("new")));
    // The 1025th device pushes out the oldest entry and no other: d0 goes and d1 stays. Having
    // just looked up d0 didn't save it, so reading a key doesn't renew its place.
    QVERIFY(!service.revocationKey(QStringLiteral("d0")));
    QVERIFY(service.revocationKey(QStringLiteral("d1")));
    waitForTask(service.revokeDevice(QStringLiteral("d0")));
    // With the old key forgotten, d0 counts as a first attempt and gets a fresh one.
    QVERIFY(client->keys.last().second != firstKey);
}

// Several statuses share one code: 1 and 14 are transport, 9 and 16 authorityChanged. The code
// internal is reached from status 13 and also from an error with no status at all, which -1 stands
// for here.
void TestNodeAgentGateways::routeFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<ExecutionRouteFailureCode>("code");
    QTest::newRow("1") << 1 << ExecutionRouteFailureCode::transport;
    QTest::newRow("14") << 14 << ExecutionRouteFailureCode::transport;
    QTest::newRow("4") << 4 << ExecutionRouteFailureCode::timeout;
    QTest::newRow("5") << 5 << ExecutionRouteFailureCode::notFound;
    QTest::newRow("9") << 9 << ExecutionRouteFailureCode::authorityChanged;
    QTest::newRow("16") << 16 << ExecutionRouteFailureCode::authorityChanged;
    QTest::newRow("12") << 12 << ExecutionRouteFailureCode::unavailable;
    QTest::newRow("13") << 13 << ExecutionRouteFailureCode::internal;
    QTest::newRow("not transport") << -1 << ExecutionRouteFailureCode::internal;
}

void TestNodeAgentGateways::routeFailures()
{
    QFETCH(int, status);
    QFETCH(ExecutionRouteFailureCode, code);
    ExecutionRouteGrpcGateway gateway(std::make_shared<FailingRouteClient>(status));
    QCOMPARE(routeFailure(gateway), code);
}

// A gateway made without a client still fails with an ExecutionRouteFailure, so callers have one
// exception type to catch; its code is internal, not transport.
void TestNodeAgentGateways::liteRouteIsInternal()
{
    ExecutionRouteGrpcGateway gateway;
    QCOMPARE(routeFailure(gateway), ExecutionRouteFailureCode::internal);
}

void TestNodeAgentGateways::downloadSpaceId()
{
    P2PFileDownloadService &service = P2PFileDownloadService::instance();
    // Blanks at either end or alone are refused, while the inner blank of "my space" below is
    // accepted. The shared service can be used here because the check throws before a stream
    // exists.
    for (const QString &space : {QStringLiteral(" s"), QStringLiteral("s "), QStringLiteral("  ")}) {
        try {
            service.download(downloadInput(space));
            QFAIL("a bad space id must throw at once");
        } catch (const ArgumentError &error) {
            QCOMPARE(error.message(), QStringLiteral("Space ID 必须非空且不能包含首尾空白"));
        }
    }
    auto client = std::make_shared<RecordingDownloadClient>();
    P2PFileDownloadService recording(client);
    const Stream<lanpb::P2PFileDownloadProgress> stream = recording.download(downloadInput(QStringLiteral("my space")));
    // Asking for the stream sends nothing yet. The request goes out on subscription, so a stream
    // nobody listens to starts no download.
    QVERIFY(client->requests.isEmpty());
    int reports = 0;
    bool done = false;
    // The report and the end arrive during the call to subscribe, so the checks below need no
    // event loop.
    StreamSubscription sub = stream.subscribe([&](const auto &) { ++reports; }, {}, [&] { done = true; });
    QCOMPARE(client->requests.size(), 1);
    QVERIFY(done);
    QCOMPARE(reports, 1);
}

// With a valid space id the call itself succeeds even though the agent is unavailable; the error
// comes through the stream's error callback. Callers therefore need both a catch for bad input and
// an error callback.
void TestNodeAgentGateways::liteDownloadWaitsForListener()
{
    const Stream<lanpb::P2PFileDownloadProgress> stream =
        P2PFileDownloadService::instance().download(downloadInput(QStringLiteral("s")));
    std::exception_ptr error;
    StreamSubscription sub = stream.subscribe([](const auto &) {}, [&](std::exception_ptr e) { error = e; });
    QCOMPARE(errorText(error), kNodeAgentUnavailableText);
}

void TestNodeAgentGateways::downloadRequest()
{
    auto client = std::make_shared<RecordingDownloadClient>();
    P2PFileDownloadService service(client);
    P2PDownloadInput input = downloadInput(QStringLiteral("s"));
    const Stream<lanpb::P2PFileDownloadProgress> plain = service.download(input);
    // Changed after the first call but before its subscription. The first request must still say
    // transfer-1, so the input has to be captured at the call and not read when the stream starts.
    input.transferConsent.set_transfer_id("changed");
    input.replaceConfirmed = true;
    const Stream<lanpb::P2PFileDownloadProgress> replacing = service.download(input);
    // Subscribing order fixes the order of the recorded requests: the plain one is at index 0 and
    // the replacing one at index 1.
    StreamSubscription a = plain.subscribe([](const auto &) {});
    StreamSubscription b = replacing.subscribe([](const auto &) {});
    QCOMPARE(client->requests.size(), 2);
    const auto &first = client->requests[0];
    QCOMPARE(first.transfer_consent().transfer_id(), std::string("transfer-1"));
    // Resume is requested although the input never mentions it; overwriting depends on
    // replaceConfirmed, which stays off unless the caller sets it.
    QVERIFY(first.resume());
    QVERIFY(!first.overwrite_existing());
    QVERIFY(client->requests[1].overwrite_existing());
    QCOMPARE(first.provider_peer_ids(0), std::string("peer-2"));
    QCOMPARE(first.transfer_id(), std::string("transfer-1"));
    QCOMPARE(first.permission_profile().built_in(), llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);
}

APP_TEST(TestNodeAgentGateways)
#include "test_node_agent_gateways.moc"
