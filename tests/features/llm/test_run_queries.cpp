/*
 * Drives LLMGrpcService against a FakeGateway that returns prepared replies and records the
 * requests it gets. The tests check which arguments are refused before a request goes out, what
 * the sent messages contain, how pages are followed and when paging stops. Approval ids, their
 * canonical text and the upload frames are also tested through their own helpers. Each test
 * creates its own gateway or helper object, so nothing carries over between them; calls run to
 * their end through waitForTask, or through failureOf where an error text is compared.
 */
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "features/llm/data/services/attachment_upload.h"
#include "llm_gateway_fakes.h"
#include "support/app_test.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <QtCore/QUuid>

#include <atomic>
#include <functional>

namespace {

// The title is stored in request_id. It serves to make two runs with the same run id differ in
// content, as the conflicting repeat row needs.
llmpb::Run queryRun(const char *id, const char *title = "")
{
    llmpb::Run r;
    r.set_run_id(id);
    r.set_thread_id("t");
    r.set_request_id(title);
    return r;
}

// Builds one successful reply. With the default empty token it is the last page.
llmpb::ListRunsResponse page(QList<llmpb::Run> runs, const char *next = "")
{
    llmpb::ListRunsResponse reply;
    reply.set_success(true);
    for (const llmpb::Run &r : runs)
        *reply.add_runs() = r;
    reply.set_next_page_token(next);
    return reply;
}

// Drops the list and returns a plain task, the form failureOf is given throughout these tests.
QCoro::Task<> listRuns(LLMGrpcService &service)
{
    auto task = service.listRuns(20, QStringLiteral("t"));
    co_await task;
}

// A memory that passes the active check in correctProjectMemory; its target text "old" shows up
// again in the request.
ProjectMemory activeMemory()
{
    ProjectMemory memory;
    memory.id = QStringLiteral("m1");
    memory.target = QStringLiteral("old");
    memory.status = ProjectMemoryStatus::active;
    return memory;
}

// What a listener of the upload frames saw.
struct FrameLog
{
    bool sawMetadata = false;
    QList<qint64> chunkSizes;
    bool done = false;
    std::exception_ptr error;
};

} // namespace

class TestRunQueries final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest pairs a slot named X_data with the slot X: it fills the table first and then runs X
    // once per row. Rename both together, or the test loses its rows.
    void runPages_data();
    void runPages();
    void identicalRepeatsGiveOneRun();
    void approvalCanonicalText();
    void approvalRequestIds();
    void approvalCacheEvictsOldest();
    void memoryPageSize_data();
    void memoryPageSize();
    void memoryPaginationLimit();
    void memoryCorrectionLength();
    void memoryImportFile();
    void uploadFrames();
    void uploadCancelStopsReads();
    void uploadArguments();
    void runQueryArguments_data();
    void runQueryArguments();
    void runQueryRequests();
    void runInfoReply();
    void pagesAreFollowed();
    void memoryImportAndTrust();
    void loggedFailuresAreMapped();
};

using GatewayCall = std::function<QCoro::Task<>(LLMGrpcService &)>;
// Lets a std::function travel through a QTest column, so that a table row can hold the call
// itself.
Q_DECLARE_METATYPE(GatewayCall)

template <typename Fn>
GatewayCall gatewayCall(Fn fn)
{
    // Wraps calls with different result types into one type by awaiting and discarding the result.
    // The captured fn lives in the closure and not in the coroutine frame, so keep the GatewayCall
    // alive while its task runs.
    return [fn](LLMGrpcService &service) -> QCoro::Task<> {
        auto task = fn(service);
        co_await task;
    };
}

// Each row is a call with a blank or empty argument and the exact error text. Blank means
// whitespace too: a space and a tab are refused like an empty string.
void TestRunQueries::runQueryArguments_data()
{
    QTest::addColumn<GatewayCall>("call");
    QTest::addColumn<QString>("error");
    // clang-format off
    QTest::newRow("getRunInfo blank") << gatewayCall([](auto &s) { return s.getRunInfo(QStringLiteral(" ")); })
                                      << QStringLiteral("runId");
    QTest::newRow("listRunPlanRevisions blank")
        << gatewayCall([](auto &s) { return s.listRunPlanRevisions(QStringLiteral("  ")); }) << QStringLiteral("runId");
    QTest::newRow("getRunRuntimeMetricsSummary empty")
        << gatewayCall([](auto &s) { return s.getRunRuntimeMetricsSummary({}); })
        << QStringLiteral("threadId and maxRuns within 1..200 are required");
    QTest::newRow("getRunSkillSecretRequirements blank")
        << gatewayCall([](auto &s) { return s.getRunSkillSecretRequirements(QStringLiteral("\t")); })
        << QStringLiteral("sourceRunId");
    QTest::newRow("resolveRunArtifactAccess blank")
        << gatewayCall([](auto &s) { return s.resolveRunArtifactAccess({}, false); }) << QStringLiteral("artifactId");
    // clang-format on
}

void TestRunQueries::runQueryArguments()
{
    QFETCH(GatewayCall, call);
    QFETCH(QString, error);
    FakeGateway gateway;
    QCOMPARE(failureOf(call(gateway.service)), error);
    // The error text alone would not show where the call stopped. These empty records prove that
    // the argument was refused before any of the lookups was sent.
    QVERIFY(gateway.run->lookupTimes.isEmpty());
    QVERIFY(gateway.run->revisionTokens.isEmpty());
    QVERIFY(gateway.run->metrics.isEmpty());
    QVERIFY(gateway.run->secretRequirements.isEmpty());
    QVERIFY(gateway.run->artifacts.isEmpty());
}

// Checks how plain arguments turn into request fields, including values the service fills in
// itself, such as the confirmed flag on purge and clear.
void TestRunQueries::runQueryRequests()
{
    FakeGateway gateway;
    QCOMPARE(waitForTask(gateway.service.resolveRunArtifactAccess(QStringLiteral("a1"), true)),
             QStringLiteral("/local/artifact"));
    waitForTask(gateway.service.resolveRunArtifactAccess(QStringLiteral("a2"), false));
    // The flag selects the target: true asks for the containing directory, false for the file
    // itself.
    QCOMPARE(gateway.run->artifacts[0].target(), llmpb::RUN_ARTIFACT_ACCESS_TARGET_CONTAINING_DIRECTORY);
    QCOMPARE(gateway.run->artifacts[1].target(), llmpb::RUN_ARTIFACT_ACCESS_TARGET_FILE);
    // Only empty is refused here: the thread id goes as given.
    waitForTask(gateway.service.getRunRuntimeMetricsSummary(QStringLiteral(" t")));
    QCOMPARE(gateway.run->metrics[0].thread_id(), std::string(" t"));
    // The caller gave no limit, so this is the default of 50, inside the 1..200 range that the
    // error text names.
    QCOMPARE(gateway.run->metrics[0].max_runs(), 50);
    // Unlike the thread id above, the provider id is trimmed before it is sent.
    waitForTask(gateway.service.validateApprovalReviewer(QStringLiteral("  provider ")));
    QCOMPARE(gateway.project->reviewers[0].provider_id(), std::string("provider"));
    waitForTask(gateway.service.purgeThread(3, QStringLiteral("r"), llmpb::ThreadPurgeScope{}, QStringLiteral("t")));
    waitForTask(gateway.service.clearThreadMessages(4, QStringLiteral("r2"), QStringLiteral("t")));
    QVERIFY(gateway.thread->purges[0].confirmed());
    QCOMPARE(gateway.thread->purges[0].expected_version(), 3);
    QVERIFY(gateway.thread->clears[0].confirmed());
    QCOMPARE(gateway.thread->clears[0].request_id(), std::string("r2"));
}

void TestRunQueries::runInfoReply()
{
    FakeGateway gateway;
    llmpb::GetRunResponse reply;
    reply.set_success(true);
    *reply.mutable_run() = queryRun("r1");
    gateway.run->lookupReplies = {reply};
    const RunInfo info = waitForTask(gateway.service.getRunInfo(QStringLiteral(" r1 ")));
    QCOMPARE(info.runId, QStringLiteral("r1"));
    QCOMPARE(gateway.run->lastLookup.run_id(), std::string(" r1 ")); // checked trimmed, sent as given
    // A reply that says it failed is a failure, not an empty run.
    gateway.run->lookupReplies = {llmpb::GetRunResponse{}};
    // A default GetRunResponse has success unset, which reads as false. The lambda is a temporary
    // that lives until the end of the whole expression, so its captures stay valid while failureOf
    // waits for the task.
    QVERIFY(!failureOf([&]() -> QCoro::Task<> {
                 auto call = gateway.service.getRunInfo(QStringLiteral("r1"));
                 co_await call;
             }())
                 .isEmpty());
}

void TestRunQueries::pagesAreFollowed()
{
    FakeGateway gateway;
    gateway.permission->nextTokens = {QStringLiteral("a"), QStringLiteral("b")};
    const auto profiles = waitForTask(gateway.service.listConfiguredPermissionProfiles());
    // The first request has an empty token, and each later one repeats the token of the reply
    // before it. Two prepared tokens therefore make three pages, and the third page supplies
    // profile-3.
    QCOMPARE(gateway.permission->tokens, (QStringList{"", "a", "b"}));
    QCOMPARE(profiles.size(), 3);
    QCOMPARE(profiles[2].profile_id(), std::string("profile-3"));
    // A token seen before ends the walk instead of looping.
    gateway.run->nextTokens = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x"), QStringLiteral("z")};
    waitForTask(gateway.service.listRunPlanRevisions(QStringLiteral("r")));
    // The third reply names x again, which was already requested, so the walk stops and z is never
    // reached. The call still succeeds here, whereas listRuns treats a returning token as an
    // error.
    QCOMPARE(gateway.run->revisionTokens, (QStringList{"", "x", "y"}));
}

// An import takes two steps: the preview returns the bundle bytes with a plan hash, and the import
// sends both back, so that the server can tell whether the plan is still the one shown.
void TestRunQueries::memoryImportAndTrust()
{
    FakeGateway gateway;
    const QByteArray bundle = QByteArray::fromHex("0801");
    const ProjectMemoryImportPreview preview =
        waitForTask(gateway.service.previewProjectMemoryImport(bundle, QStringLiteral("p")));
    QCOMPARE(preview.bundleBytes, bundle);
    QCOMPARE(preview.plan.planSha256, QStringLiteral("plan-sha"));
    waitForTask(gateway.service.importProjectMemories(preview, QStringLiteral("p")));
    const llmpb::ImportProjectMemoriesRequest &sent = gateway.project->imports.at(0);
    QCOMPARE(QByteArray::fromStdString(sent.bundle().SerializeAsString()), bundle);
    QCOMPARE(sent.expected_plan_sha256(), std::string("plan-sha"));
    QVERIFY(sent.confirmed());
    // The id is made by the service, not the caller; it only has to parse as a UUID.
    QVERIFY(!QUuid::fromString(QString::fromStdString(sent.request_id())).isNull());

    ProjectMemory memory = activeMemory();
    memory.trust = ProjectMemoryTrust::userAsserted;
    memory.updatedAt = 77;
    waitForTask(gateway.service.setProjectMemoryTrust(memory, QStringLiteral("p")));
    const llmpb::SetProjectMemoryTrustRequest &trust = gateway.project->trusts.at(0);
    // The new level follows from the current one: a user-asserted memory is raised to verified.
    // The old level and the update time go along as expected values, so the request states which
    // version it was based on.
    QCOMPARE(trust.trust_level(), llmpb::WORKSPACE_MEMORY_TRUST_LEVEL_VERIFIED);
    QCOMPARE(trust.expected_trust_level(), llmpb::WORKSPACE_MEMORY_TRUST_LEVEL_USER_ASSERTED);
    QCOMPARE(trust.expected_updated_at(), 77);
    QCOMPARE(trust.item_id(), std::string("m1"));
}

// Both fakes fail with status 14. The service must turn this into a GrpcPublicFailure; a raw
// transport error fails the test, and so does a call that succeeds.
void TestRunQueries::loggedFailuresAreMapped()
{
    FakeGateway gateway;
    gateway.run->transportStatus = 14;
    gateway.thread->transportStatus = 14;
    for (const GatewayCall &call :
         {gatewayCall([](auto &s) { return s.listPendingRunApprovals(QStringLiteral("p")); }), gatewayCall([](auto &s) {
              return s.purgeThread(1, QStringLiteral("r"), llmpb::ThreadPurgeScope{}, QStringLiteral("t"));
          })}) {
        try {
            waitForTask(call(gateway.service));
            QFAIL("no failure");
        } catch (const GrpcTransportError &) {
            QFAIL("the transport error must be mapped");
        } catch (const GrpcPublicFailure &) {
        }
    }
}

// Each row is a reply sequence that listRuns must reject as a whole, with the exact message. None
// of them may return a partial list.
void TestRunQueries::runPages_data()
{
    QTest::addColumn<QList<llmpb::ListRunsResponse>>("pages");
    QTest::addColumn<QString>("failure");
    // Both pages hold r1, but with different request ids, so there is no telling which snapshot is
    // right. identicalRepeatsGiveOneRun covers the harmless repeat.
    QTest::newRow("conflicting repeat") << QList{page({queryRun("r1", "a")}, "p2"), page({queryRun("r1", "b")})}
                                        << QStringLiteral("listRuns returned conflicting snapshots for one run_id");
    // Ids and tokens from the server are not trimmed into shape: a blank at either end is an
    // error.
    QTest::newRow("trailing blank id") << QList{page({queryRun("r1 ")})}
                                       << QStringLiteral("listRuns returned an invalid canonical run_id");
    QTest::newRow("empty id") << QList{page({queryRun("")})}
                              << QStringLiteral("listRuns returned an invalid canonical run_id");
    QTest::newRow("token with blank") << QList{page({queryRun("r1")}, " t")}
                                      << QStringLiteral("listRuns returned a non-normalized page token");
    // The tokens run p2, p3, p2. The repeat is not next to its first use, so comparing with the
    // previous token alone would miss it and the walk would loop.
    QTest::newRow("token returns") << QList{page({queryRun("r1")}, "p2"), page({queryRun("r2")}, "p3"), page({}, "p2")}
                                   << QStringLiteral("listRuns returned a non-advancing page token");
    QTest::newRow("token repeats") << QList{page({queryRun("r1")}, "p2"), page({}, "p2")}
                                   << QStringLiteral("listRuns returned a non-advancing page token");
}

void TestRunQueries::runPages()
{
    QFETCH(QList<llmpb::ListRunsResponse>, pages);
    QFETCH(QString, failure);
    FakeGateway gateway;
    gateway.run->runPages = pages;
    QCOMPARE(failureOf(listRuns(gateway.service)), failure);
}

// r1 comes back unchanged on the second page and is merged. Four entries become three runs, in the
// order in which they were first seen.
void TestRunQueries::identicalRepeatsGiveOneRun()
{
    FakeGateway gateway;
    gateway.run->runPages = {page({queryRun("r1", "a"), queryRun("r2")}, "p2"),
                             page({queryRun("r1", "a"), queryRun("r3")})};
    const QList<RunInfo> runs = waitForTask(gateway.service.listRuns(20, QStringLiteral("t")));
    QCOMPARE(runs.size(), 3);
    QCOMPARE(runs[0].runId, QStringLiteral("r1"));
    QCOMPARE(runs[2].runId, QStringLiteral("r3"));
    QCOMPARE(gateway.run->runPageTokens, (QStringList{"", "p2"}));
}

// The canonical text is what decides whether two resolutions count as the same. Every part is
// written as length:text and joined with a bar, so a bar or colon inside a value cannot be taken
// for a separator.
void TestRunQueries::approvalCanonicalText()
{
    QCOMPARE(canonicalApprovalResolution(QStringLiteral("a1"), RunApprovalDecision::approve, {}),
             QStringLiteral("2:a1|7:approve|0:"));
    const QString text = canonicalApprovalResolution(
        QStringLiteral("a1"), RunApprovalDecision::answer,
        {RunApprovalAnswerInput{QStringLiteral("q2"), RunNumberInputValue{3}},
         RunApprovalAnswerInput{QStringLiteral("q1"),
                                RunSelectionsInputValue{{QStringLiteral("b"), QStringLiteral("a")}}}});
    // The input order is q2, q1 and b, a; the output is sorted in both places. The lengths count
    // the type prefix: "selections:" has 11 characters, and a, the separator and b add 3, giving
    // 14.
    QCOMPARE(text, QStringLiteral("2:a1|6:answer|0:|2:q1|14:selections:a\u001Fb|2:q2|10:number:3.0"));
    const QString secret = canonicalApprovalResolution(
        QStringLiteral("a1"), RunApprovalDecision::answer,
        {RunApprovalAnswerInput{QStringLiteral("q"), RunSecretInputValue{QStringLiteral("hunter2")}}});
    // The secret must not be readable in the text, yet its entry still has to be there, marked as
    // a secret.
    QVERIFY(!secret.contains(QStringLiteral("hunter2")));
    QVERIFY(secret.contains(QStringLiteral("secret:")));
}

// Resolving the same approval with the same answers must reuse the request id, so that a repeated
// attempt is recognisable as such, while a changed answer needs a new one.
void TestRunQueries::approvalRequestIds()
{
    FakeGateway gateway;
    const auto resolve = [&](QList<RunApprovalAnswerInput> answers) {
        waitForTask(gateway.service.resolveRunApproval(QStringLiteral("a1"), RunApprovalDecision::answer,
                                                       QStringLiteral("p"), QStringLiteral("r"), answers));
        return QString::fromStdString(gateway.run->approvals.last().request_id());
    };
    const RunApprovalAnswerInput q1{QStringLiteral("q1"), RunTextInputValue{QStringLiteral("yes")}};
    const RunApprovalAnswerInput q2{QStringLiteral("q2"), RunIntegerInputValue{4}};
    const QString first = resolve({q1, q2});
    QCOMPARE(resolve({q2, q1}), first);
    // The answers are sent in sorted order as well, so the repeated id comes with the same list
    // and not just the same set.
    QCOMPARE(gateway.run->approvals.last().answers(0).question_id(), std::string("q1"));
    QVERIFY(resolve({q1, RunApprovalAnswerInput{QStringLiteral("q2"), RunIntegerInputValue{5}}}) != first);

    const RunApprovalAnswerInput typo{QStringLiteral("s"), RunSecretInputValue{QStringLiteral("pa55")}};
    const RunApprovalAnswerInput fixed{QStringLiteral("s"), RunSecretInputValue{QStringLiteral("pass")}};
    const QString secretId = resolve({typo});
    QCOMPARE(resolve({typo}), secretId);
    // Both secrets are four characters long, so the id has to depend on the content of the secret
    // and not merely on its length.
    QVERIFY(resolve({fixed}) != secretId);
    // The real value still reaches the server in the answer; hiding it concerns the canonical
    // text.
    QCOMPARE(gateway.run->approvals.last().answers(0).value().text(), std::string("pass"));
}

// Fills the cache to its limit with c0 to c1023, then adds one more key to force an eviction.
void TestRunQueries::approvalCacheEvictsOldest()
{
    ApprovalRequestIds ids;
    const QString first = ids.idFor(QStringLiteral("c0"));
    for (int i = 1; i < ApprovalRequestIds::kLimit; ++i)
        ids.idFor(QStringLiteral("c%1").arg(i));
    QCOMPARE(ids.size(), 1024);
    // This lookup finds c0 but does not renew its place. c0 is still the one evicted by c1024, so
    // the order is that of insertion and not of last use.
    QCOMPARE(ids.idFor(QStringLiteral("c0")), first);
    ids.idFor(QStringLiteral("c1024"));
    QCOMPARE(ids.size(), 1024);
    QVERIFY(ids.idFor(QStringLiteral("c0")) != first);
}

// The limits 1 and 200 are allowed, and their neighbours 0 and 201 are refused. An empty failure
// text means that the call succeeded.
void TestRunQueries::memoryPageSize_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<QString>("failure");
    QTest::newRow("0") << 0 << QStringLiteral("pageSize");
    QTest::newRow("1") << 1 << QString();
    QTest::newRow("200") << 200 << QString();
    QTest::newRow("201") << 201 << QStringLiteral("pageSize");
}

void TestRunQueries::memoryPageSize()
{
    QFETCH(int, pageSize);
    QFETCH(QString, failure);
    FakeGateway gateway;
    // Makes the fake end after one page; otherwise the two valid rows would run into the
    // pagination limit.
    gateway.project->pagesUntilEnd = 1;
    QCOMPARE(failureOf([&]() -> QCoro::Task<> {
                 auto list = gateway.service.listProjectMemories(QStringLiteral("p"), false, pageSize);
                 co_await list;
             }()),
             failure);
}

// By default the fake keeps announcing further pages, so the service has to stop by itself after
// 100 requests and fail rather than return a cut-off list.
void TestRunQueries::memoryPaginationLimit()
{
    FakeGateway gateway;
    QCOMPARE(failureOf([&]() -> QCoro::Task<> {
                 auto list = gateway.service.listProjectMemories(QStringLiteral("p"));
                 co_await list;
             }()),
             QStringLiteral("Project memory pagination exceeded safety limit"));
    QCOMPARE(gateway.project->memoryRequests.size(), 100);
    gateway.project->memoryRequests.clear();
    // Exactly 100 pages are still accepted: the limit counts as exceeded when the hundredth page
    // is not the last. The fake returns one memory per page.
    gateway.project->pagesUntilEnd = 100;
    const QList<ProjectMemory> all = waitForTask(gateway.service.listProjectMemories(QStringLiteral("p")));
    QCOMPARE(all.size(), 100);
}

void TestRunQueries::memoryCorrectionLength()
{
    FakeGateway gateway;
    const auto correct = [&](const QString &text) {
        return failureOf([&]() -> QCoro::Task<> {
            auto call = gateway.service.correctProjectMemory(text, activeMemory(), QStringLiteral("p"));
            co_await call;
        }());
    };
    // The length is measured after trimming: 2 + 4096 + 1 characters pass because 4096 remain. One
    // more real character, 4097, is refused.
    QCOMPARE(correct(QStringLiteral("  ") + QString(4096, QLatin1Char('x')) + QStringLiteral(" ")), QString());
    QCOMPARE(correct(QString(4097, QLatin1Char('x'))), QStringLiteral("Active memory and corrected text are required"));
    // One request for two calls: the text that was too long never left the service.
    QCOMPARE(gateway.project->corrections.size(), 1);
    // This field carries the text being corrected, taken from the memory's target, and not the new
    // text.
    QCOMPARE(gateway.project->corrections[0].corrected_target_text(), std::string("old"));
}

// An empty file and one that does not parse as a bundle give different errors, and both are caught
// before a request is made, as the zero preview count shows.
void TestRunQueries::memoryImportFile()
{
    FakeGateway gateway;
    const auto preview = [&](const QByteArray &bytes) {
        return failureOf([&]() -> QCoro::Task<> {
            auto call = gateway.service.previewProjectMemoryImport(bytes, QStringLiteral("p"));
            co_await call;
        }());
    };
    QCOMPARE(preview({}), QStringLiteral("Invalid project memory import file size"));
    QCOMPARE(preview(QByteArray::fromHex("08")), QStringLiteral("Invalid project memory protobuf bundle"));
    QCOMPARE(gateway.project->previews, 0);
    QCOMPARE(preview(QByteArray::fromHex("0801")), QString());
    QCOMPARE(gateway.project->previews, 1);
}

void TestRunQueries::uploadFrames()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 700,000 bytes do not fit into two chunks of 262,144, which together hold 524,288, so the
    // upload needs at least three chunks and a loop over the file.
    QByteArray data(700'000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    file.write(data);
    file.close();

    FakeGateway gateway;
    waitForTask(gateway.service.uploadRunAttachment(llmpb::ATTACHMENT_KIND_FILE, QStringLiteral("application/x"),
                                                    QStringLiteral("a.bin"), path, QStringLiteral("p"), 700'000));
    FrameLog log;
    QByteArray received;
    // The stream is read after the upload call has returned, so the file and its directory must
    // still exist here. The log and the buffer are captured by reference and are declared before
    // the subscription, which is destroyed first.
    StreamSubscription sub = gateway.run->frames.subscribe(
        [&](const llmpb::UploadRunAttachmentRequest &frame) {
            if (frame.has_metadata()) {
                // Metadata has to be the first frame: no content may have arrived when it does.
                QVERIFY(received.isEmpty());
                QCOMPARE(frame.metadata().declared_size(), 700'000);
                QCOMPARE(frame.metadata().project_id(), std::string("p"));
                log.sawMetadata = true;
                return;
            }
            log.chunkSizes.append(qint64(frame.chunk().size()));
            received.append(QByteArray::fromStdString(frame.chunk()));
        },
        [&](std::exception_ptr e) { log.error = e; }, [&] { log.done = true; });
    // Spins the event loop until the end callback runs, since the frames do not have to arrive
    // during subscribe.
    QTRY_VERIFY(log.done);
    QVERIFY(log.sawMetadata);
    QVERIFY(!log.error);
    QCOMPARE(received, data);
    QVERIFY(std::all_of(log.chunkSizes.begin(), log.chunkSizes.end(), [](qint64 n) { return n <= 262'144; }));
}

void TestRunQueries::uploadCancelStopsReads()
{
    // Atomic because the reader may run on a worker thread while the test reads the count; shared
    // so that the count outlives a read that finishes late.
    auto reads = std::make_shared<std::atomic<int>>(0);
    AttachmentBlockReader reader = [reads](qint64, qint64 length) {
        ++*reads;
        return QByteArray(int(length), 'x');
    };
    llmpb::UploadRunAttachmentRequest metadata;
    metadata.mutable_metadata()->set_declared_size(10 * kAttachmentReadBlockBytes);
    Stream<llmpb::UploadRunAttachmentRequest> frames =
        attachmentUploadFrames(metadata, 10 * kAttachmentReadBlockBytes, reader);
    // Creating the frames stream must not touch the file; reading starts with the subscription.
    QCOMPARE(reads->load(), 0);
    int chunks = 0;
    int readsAtCancel = 0;
    // Declared apart from its assignment because the callback needs the variable in order to
    // cancel its own subscription.
    StreamSubscription sub;
    sub = frames.subscribe([&](const llmpb::UploadRunAttachmentRequest &frame) {
        // The metadata frame is skipped, so the cancel happens on the first block of content.
        if (!frame.has_metadata() && ++chunks == 1) {
            readsAtCancel = reads->load();
            sub.cancel();
        }
    });
    QTRY_COMPARE(chunks, 1);
    // A read already handed to a worker may finish; none starts after it.
    QTest::qWait(100);
    QCOMPARE(chunks, 1);
    // One read beyond the count at the cancel is allowed, for the block that may already have been
    // under way. The check after it makes sure that the ten blocks were not all read.
    QVERIFY2(reads->load() <= readsAtCancel + 1, qPrintable(QString::number(reads->load())));
    QVERIFY(reads->load() < 10);
}

// A blank project id has its own message, while a blank path and a zero size share one. Each call
// breaks one of these rules and keeps the other two, so the message points to the rule being
// tested.
void TestRunQueries::uploadArguments()
{
    FakeGateway gateway;
    const auto upload = [&](const QString &projectId, const QString &path, qint64 size) {
        return failureOf([&]() -> QCoro::Task<> {
            auto call = gateway.service.uploadRunAttachment(llmpb::ATTACHMENT_KIND_FILE, {}, QStringLiteral("n"), path,
                                                            projectId, size);
            co_await call;
        }());
    };
    QCOMPARE(upload(QStringLiteral(" "), QStringLiteral("/x"), 1), QStringLiteral("projectId"));
    QCOMPARE(upload(QStringLiteral("p"), QStringLiteral(" "), 1),
             QStringLiteral("Attachment path, name and positive size are required"));
    QCOMPARE(upload(QStringLiteral("p"), QStringLiteral("/x"), 0),
             QStringLiteral("Attachment path, name and positive size are required"));
}

APP_TEST(TestRunQueries)
#include "test_run_queries.moc"
