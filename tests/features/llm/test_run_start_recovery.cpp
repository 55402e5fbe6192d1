/*
 * Drives the run-start path of the gRPC service against a fake gateway with a hand-moved clock,
 * mainly to check what happens when the answer to a start is lost. A pending entry, looked up by
 * thread, links the cases: it appears once a start is sent, blocks another start on that thread,
 * and goes when a reply, a lookup or a reconcile settles the outcome. Time moves only through the
 * fake clock, so delays and lookup times are exact and nothing sleeps. The last cases check the
 * contents of the request and that the caller's secret buffers are zeroed on success and on
 * failure.
 */
#include "llm_gateway_fakes.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

using namespace std::chrono_literals;

namespace {

// Compared word for word with the service's error text, so both must change together. A start
// blocked by a pending one and a start whose lookups all miss end with this same text.
const QString kUnconfirmed = QStringLiteral("Run 启动结果尚未确认，请恢复原请求状态");

// Tests change the request id alone to turn a lookup hit into a miss, because a run with the right
// thread but another request id is not accepted.
llmpb::Run recoveryRun(const QString &runId, const QString &requestId, const QString &threadId)
{
    llmpb::Run r;
    r.set_run_id(runId.toStdString());
    r.set_request_id(requestId.toStdString());
    r.set_thread_id(threadId.toStdString());
    return r;
}

// Success is set even on replies meant as misses, so it is the mismatch of ids that rejects them
// and not a failed lookup.
llmpb::GetRunResponse found(const llmpb::Run &r)
{
    llmpb::GetRunResponse reply;
    reply.set_success(true);
    *reply.mutable_run() = r;
    return reply;
}

// The thread is fixed at "t", so two inputs with different request ids compete for the same
// pending entry.
RunStartInput startInput(const QString &requestId = QStringLiteral("req-1"))
{
    RunStartInput input;
    input.requestId = requestId;
    input.threadId = QStringLiteral("t");
    input.userMessage = QStringLiteral("hello");
    return input;
}

// Also true for an empty array, so a caller that must tell zeroed bytes from a cleared buffer has
// to check the size too.
bool allZero(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

} // namespace

class TestRunStartRecovery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartWhileFirstOutstanding();
    void unavailableThenFoundOnSecondLookup();
    void invalidArgumentPassesThrough();
    void threeMissesKeepEntryUntilResolved();
    void successWithoutRunIdFails();
    void webSearchOnlyWhenEnabled();
    void secretsWipedOnEveryPath_data();
    void secretsWipedOnEveryPath();
};

void TestRunStartRecovery::secondStartWhileFirstOutstanding()
{
    FakeGateway gateway;
    // Holds the first start open, so that the second one arrives while the entry still exists.
    gateway.run->startDelay = 1000ms;
    *gateway.run->startReply.mutable_run() =
        recoveryRun(QStringLiteral("r1"), QStringLiteral("req-1"), QStringLiteral("t"));
    gateway.run->startReply.set_success(true);
    Running first(gateway.service.startRunStream(startInput()));
    QCOMPARE(gateway.service.pendingRunStart(QStringLiteral("t"))->requestId, QStringLiteral("req-1"));
    Running second(gateway.service.startRunStream(startInput(QStringLiteral("req-2"))));
    // The refusal comes without moving the clock, and the call count of 1 below shows that the
    // second start never reached the client.
    QVERIFY(second.done());
    QCOMPARE(second.error(), kUnconfirmed);
    QCOMPARE(gateway.run->startCalls, 1);
    gateway.clock.advance(1000ms);
    QVERIFY(first.done());
    QCOMPARE(first.error(), QString());
    QCOMPARE(first.outcome->value->runId, QStringLiteral("r1"));
    QVERIFY(!gateway.service.pendingRunStart(QStringLiteral("t")));
}

void TestRunStartRecovery::unavailableThenFoundOnSecondLookup()
{
    FakeGateway gateway;
    // Status 14 is gRPC UNAVAILABLE. It does not tell whether the server took the request, so the
    // service looks the run up instead of reporting failure at once.
    gateway.run->startStatus = 14;
    // Replies are used in order. The first has the right thread but the wrong request id, so r9 is
    // accepted only on the second lookup.
    gateway.run->lookupReplies = {
        found(recoveryRun(QStringLiteral("r9"), QStringLiteral("other"), QStringLiteral("t"))),
        found(recoveryRun(QStringLiteral("r9"), QStringLiteral("req-1"), QStringLiteral("t")))};
    Running start(gateway.service.startRunStream(startInput()));
    // The lookup at 0 ms has already run and been rejected; the start now waits for the one at 200
    // ms.
    QVERIFY(!start.done());
    QCOMPARE(gateway.run->lastLookup.request_id(), std::string("req-1"));
    QCOMPARE(gateway.run->lastLookup.thread_id(), std::string("t"));
    gateway.clock.advance(200ms);
    QVERIFY(start.done());
    QCOMPARE(start.error(), QString());
    QCOMPARE(start.outcome->value->runId, QStringLiteral("r9"));
    QCOMPARE(gateway.run->lookupTimes, (QList<qint64>{0, 200}));
    QVERIFY(!gateway.service.pendingRunStart(QStringLiteral("t")));
}

void TestRunStartRecovery::invalidArgumentPassesThrough()
{
    FakeGateway gateway;
    // Status 3 is INVALID_ARGUMENT, a definite refusal. There is nothing to recover, so no lookup
    // is made and the entry is dropped.
    gateway.run->startStatus = 3;
    Running start(gateway.service.startRunStream(startInput()));
    QVERIFY(start.done());
    QVERIFY(start.outcome->error);
    try {
        std::rethrow_exception(start.outcome->error);
    } catch (const GrpcTransportError &error) {
        QCOMPARE(error.statusCode(), 3);
    } catch (...) {
        QFAIL("status 3 must pass through unchanged");
    }
    QVERIFY(gateway.run->lookupTimes.isEmpty());
    QVERIFY(!gateway.service.pendingRunStart(QStringLiteral("t")));
}

void TestRunStartRecovery::threeMissesKeepEntryUntilResolved()
{
    FakeGateway gateway;
    gateway.run->startStatus = 14;
    const auto miss = found(recoveryRun(QStringLiteral("r9"), QStringLiteral("other"), QStringLiteral("t")));
    gateway.run->lookupReplies = {miss, miss, miss};
    Running start(gateway.service.startRunStream(startInput()));
    // Goes well past the last lookup at 400 ms, so the list of times below also shows that no
    // fourth one follows within the second.
    gateway.clock.advance(1000ms);
    QVERIFY(start.done());
    QCOMPARE(start.error(), kUnconfirmed);
    QCOMPARE(gateway.run->lookupTimes, (QList<qint64>{0, 200, 400}));
    // The entry outlives the failed start because the run may still exist on the server; until
    // that is settled, "req-2" is refused as well.
    QVERIFY(gateway.service.pendingRunStart(QStringLiteral("t")).has_value());

    Running again(gateway.service.startRunStream(startInput(QStringLiteral("req-2"))));
    QCOMPARE(again.error(), kUnconfirmed);
    QCOMPARE(gateway.run->startCalls, 1);

    // A reply that does not echo the ids settles nothing.
    gateway.run->resolveReply.set_prevented(true);
    // The lambda turns the thrown error into an exception_ptr that errorText can read; a null
    // pointer stands for no throw.
    QCOMPARE(errorText([&] {
                 try {
                     waitForTask(gateway.service.reconcilePendingRunStart(QStringLiteral("t")));
                 } catch (...) {
                     return std::current_exception();
                 }
                 return std::exception_ptr();
             }()),
             kUnconfirmed);
    QVERIFY(gateway.service.pendingRunStart(QStringLiteral("t")).has_value());

    // The prevented flag is still set from above. With both ids now matching, the same reply
    // settles the entry and the call gives true.
    gateway.run->resolveReply.set_request_id("req-1");
    gateway.run->resolveReply.set_thread_id("t");
    QCOMPARE(waitForTask(gateway.service.reconcilePendingRunStart(QStringLiteral("t"))), true);
    QVERIFY(!gateway.service.pendingRunStart(QStringLiteral("t")));
    // With no entry left, reconciling is a plain false and not an error.
    QCOMPARE(waitForTask(gateway.service.reconcilePendingRunStart(QStringLiteral("t"))), false);
}

void TestRunStartRecovery::successWithoutRunIdFails()
{
    FakeGateway gateway;
    // A success flag without a run id is treated as an error, yet the entry is removed, since an
    // answer did arrive.
    gateway.run->startReply.set_success(true);
    gateway.run->startReply.mutable_run()->set_thread_id("t");
    Running start(gateway.service.startRunStream(startInput()));
    QVERIFY(start.done());
    QVERIFY(start.outcome->error);
    QVERIFY(!start.outcome->value);
    QVERIFY(!gateway.service.pendingRunStart(QStringLiteral("t")));
}

void TestRunStartRecovery::webSearchOnlyWhenEnabled()
{
    // The built request is what the fake sees; read it through a capturing client.
    struct Capture final : LlmRunClient
    {
        QCoro::Task<llmpb::StartRunResponse> startRun(const llmpb::StartRunRequest &request) override
        {
            // Stores a copy, so the request can be read after the call has ended.
            requests.append(request);
            co_return llmpb::StartRunResponse{};
        }
        QList<llmpb::StartRunRequest> requests;
    };
    FakeClock clock;
    auto capture = std::make_shared<Capture>();
    LLMGrpcService service(LlmServiceClients{{}, capture, {}, {}, {}, {}}, clock);
    RunStartInput input = startInput();
    input.reasoningEffort = RunReasoningEffortChoice::medium;
    input.collaborationMode = RunCollaborationModeChoice::review;
    Running off(service.startRunStream(input));
    input.webSearchEnabled = true;
    Running on(service.startRunStream(input));
    QCOMPARE(capture->requests.size(), 2);
    // Switched off means that the submessage is absent, not that it is present with a false value,
    // hence the has_ check.
    QVERIFY(!capture->requests[0].chat_request().has_web_search_mode());
    QVERIFY(capture->requests[1].chat_request().web_search_mode().enabled());
    QCOMPARE(capture->requests[0].chat_request().reasoning_effort(), llmpb::REASONING_EFFORT_MEDIUM);
    QCOMPARE(capture->requests[0].chat_request().collaboration_mode(), llmpb::COLLABORATION_MODE_REVIEW);
    // The input sets no binding, so text is the origin sent by default.
    QCOMPARE(capture->requests[0].input_context().origin(), llmpb::RUN_INPUT_ORIGIN_TEXT);
}

void TestRunStartRecovery::secretsWipedOnEveryPath_data()
{
    // The path name also steers the test: its prefix picks start or regenerate, and the ending
    // "lite" picks the uninitialised service. The second column tells whether the request gets as
    // far as the client.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expectSent");
    QTest::newRow("start success") << "start-ok" << true;
    QTest::newRow("start unconfirmed") << "start-unconfirmed" << true;
    QTest::newRow("start argument error") << "start-binding" << false;
    QTest::newRow("start not initialised") << "start-lite" << false;
    QTest::newRow("regenerate success") << "regen-ok" << true;
    QTest::newRow("regenerate failure") << "regen-fail" << true;
    QTest::newRow("regenerate argument error") << "regen-arg" << false;
    QTest::newRow("regenerate not initialised") << "regen-lite" << false;
}

void TestRunStartRecovery::secretsWipedOnEveryPath()
{
    QFETCH(QString, path);
    QFETCH(bool, expectSent);
    FakeGateway gateway;
    QByteArray secret("s3cret-value");
    QByteArray otherSecret("another");
    // The entries hold pointers to the two local buffers, so the service can wipe the caller's
    // bytes although the list is const. The buffers must outlive the calls.
    const QList<SkillSecretInputFields> secrets{
        SkillSecretInputFields{QStringLiteral("skill"), QStringLiteral("dep"), QByteArray(32, 'h'), &secret},
        SkillSecretInputFields{QStringLiteral("skill"), QStringLiteral("dep2"), QByteArray(32, 'h'), &otherSecret}};
    LLMGrpcService &lite = LLMGrpcService::instance();
    LLMGrpcService &service = path.endsWith(QStringLiteral("lite")) ? lite : gateway.service;
    gateway.run->startReply.set_success(true);
    *gateway.run->startReply.mutable_run() =
        recoveryRun(QStringLiteral("r1"), QStringLiteral("req-1"), QStringLiteral("t"));
    // The same status takes two courses: a start goes on to lookups and needs the clock moved,
    // while a regenerate is done at once.
    if (path == QStringLiteral("start-unconfirmed") || path == QStringLiteral("regen-fail"))
        gateway.run->startStatus = 14;

    if (path.startsWith(QStringLiteral("start"))) {
        RunStartInput input = startInput();
        input.skillSecretInputs = secrets;
        if (path == QStringLiteral("start-binding"))
            input.inputBinding.origin = RunInputOrigin::voice; // voice without ids
        Running start(service.startRunStream(input));
        gateway.clock.advance(1000ms);
        QVERIFY(start.done());
        QCOMPARE(start.error().isEmpty(), path == QStringLiteral("start-ok"));
    } else {
        // A source id of one space counts as missing, so the call fails before anything is sent.
        const QString source = path == QStringLiteral("regen-arg") ? QStringLiteral(" ") : QStringLiteral("r0");
        Running regen(service.regenerateRunStream(QStringLiteral("req-1"), secrets, source));
        QVERIFY(regen.done());
        QCOMPARE(regen.error().isEmpty(), path == QStringLiteral("regen-ok"));
    }
    QCOMPARE(gateway.run->sentSecrets.isEmpty(), !expectSent);
    if (expectSent)
        QCOMPARE(gateway.run->sentSecrets.first(), QByteArray("s3cret-value"));
    // The size stays 12, the length of "s3cret-value", so the bytes are overwritten and not
    // dropped. Without this check allZero would also pass on an emptied array.
    QCOMPARE(secret.size(), 12);
    QVERIFY(allZero(secret));
    QVERIFY(allZero(otherSecret));
}

APP_TEST(TestRunStartRecovery)
#include "test_run_start_recovery.moc"
