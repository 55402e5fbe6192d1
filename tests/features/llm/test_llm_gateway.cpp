#include "core/connection/node_agent_connection.h"
#include "features/llm/data/services/thread_collaboration_gateway.h"
#include "llm_gateway_fakes.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

#include <functional>

namespace {

using Operation = std::function<QCoro::Task<>(LLMGrpcService &)>;

// Wraps a call in one common type whatever its task returns; the result is awaited and dropped,
// since these tests care about failure or the recorded request. Calls are passed as generic
// lambdas and receive the service when the operation runs, not when it is built.
template <typename Fn>
Operation op(Fn fn)
{
    // This lambda is a coroutine, and its captured fn lives in the closure, not in the coroutine
    // frame. The Operation must therefore outlive the task. Calls written as
    // failureOf(op(...)(service)) meet this, because the temporary lives until the whole
    // expression is done.
    return [fn](LLMGrpcService &service) -> QCoro::Task<> {
        // Keeping the task in a local holds it alive in the coroutine frame while it is awaited.
        auto task = fn(service);
        co_await task;
    };
}

} // namespace

// The shared instance keeps its state between slots, which is why the tests using it also check
// that it is still not initialized. The remaining slots build their own FakeGateway, so recorded
// requests don't carry over.
class TestLlmGateway final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void liteEditionFailsFirst();
    void liteEditionPendingStarts();
    void inboxReadIds_data();
    void inboxReadIds();
    void threadMutationRules();
    void checkpointRules();
    void compactDrawsFreshId();
    void usageAnalyticsArguments();
    void goalRequests();
    void collaborationInput();
};

// Availability comes before argument checks. Rows marked "(invalid)" pass arguments that would be
// refused anyway, yet must give the unavailable text: getUsageAnalytics(14, 0) fails here as
// unavailable, but with "days" once a service is reachable. Moving validation ahead of the
// availability check would break those rows.
void TestLlmGateway::liteEditionFailsFirst()
{
    LLMGrpcService &service = LLMGrpcService::instance();
    const QList<std::pair<const char *, Operation>> operations = {
        {"listProjects", op([](auto &s) { return s.listProjects({}); })},
        {"updateProject", op([](auto &s) { return s.updateProject(QStringLiteral("p"), ProjectUpdate{}); })},
        {"listUserThreads", op([](auto &s) { return s.listUserThreads(QStringLiteral("p")); })},
        {"validateApprovalReviewer", op([](auto &s) { return s.validateApprovalReviewer(QStringLiteral("x")); })},
        {"listThreadTree", op([](auto &s) { return s.listThreadTree(QStringLiteral("p")); })},
        {"getThreadAncestry", op([](auto &s) { return s.getThreadAncestry(QStringLiteral("t")); })},
        {"purgeThread", op([](auto &s) {
             return s.purgeThread(1, QStringLiteral("r"), llmpb::ThreadPurgeScope{}, QStringLiteral("t"));
         })},
        {"clearThreadMessages", op([](auto &s) { return s.clearThreadMessages(1, {}, {}); })},
        {"rateMessage", op([](auto &s) { return s.rateMessage({}, 1, {}); })},
        {"listConfiguredPermissionProfiles", op([](auto &s) { return s.listConfiguredPermissionProfiles(); })},
        {"getRunInfo (invalid)", op([](auto &s) { return s.getRunInfo(QStringLiteral(" ")); })},
        {"getRunWorkspace", op([](auto &s) { return s.getRunWorkspace(QStringLiteral("r")); })},
        {"getRunPlan", op([](auto &s) { return s.getRunPlan(QStringLiteral("r")); })},
        {"listRunPlanRevisions (invalid)", op([](auto &s) { return s.listRunPlanRevisions({}); })},
        {"getRunCostSummary", op([](auto &s) { return s.getRunCostSummary(QStringLiteral("r")); })},
        {"getRunRuntimeMetricsSummary (invalid)", op([](auto &s) { return s.getRunRuntimeMetricsSummary({}); })},
        {"getRunSkillSecretRequirements (invalid)", op([](auto &s) { return s.getRunSkillSecretRequirements({}); })},
        {"resolveRunArtifactAccess (invalid)", op([](auto &s) { return s.resolveRunArtifactAccess({}, true); })},
        {"listPendingRunApprovals", op([](auto &s) { return s.listPendingRunApprovals(QStringLiteral("p")); })},
        {"interruptRunSubAgent", op([](auto &s) { return s.interruptRunSubAgent({}, {}, {}); })},
        {"guideRunSubAgent", op([](auto &s) { return s.guideRunSubAgent({}, 1, {}, {}, {}); })},
        {"getProjectConceptGraph", op([](auto &s) { return s.getProjectConceptGraph(QStringLiteral("p")); })},
        {"importProjectMemories",
         op([](auto &s) { return s.importProjectMemories(ProjectMemoryImportPreview{}, QStringLiteral("p")); })},
        {"rebuildProjectMemoryIndex", op([](auto &s) { return s.rebuildProjectMemoryIndex(QStringLiteral("p")); })},
        {"setProjectMemoryTrust", op([](auto &s) { return s.setProjectMemoryTrust(ProjectMemory{}, {}); })},
        {"forgetProjectMemory", op([](auto &s) { return s.forgetProjectMemory(ProjectMemory{}, {}); })},
        {"listGoals", op([](auto &s) { return s.listGoals(QStringLiteral("p")); })},
        {"guideRun", op([](auto &s) { return s.guideRun({}, {}, {}, QStringLiteral("r")); })},
        {"renameThread (invalid)", op([](auto &s) { return s.renameThread(0, {}, {}); })},
        {"setThreadPermissionProfile (invalid)",
         op([](auto &s) { return s.setThreadPermissionProfile(0, ThreadPermissionProfileChoice{}, {}); })},
        {"restoreThreadCheckpoint", op([](auto &s) { return s.restoreThreadCheckpoint({}, -1, 0, {}, {}); })},
        {"markProjectInboxItemsRead (invalid)", op([](auto &s) { return s.markProjectInboxItemsRead({}, {}); })},
        {"startRunStream", op([](auto &s) { return s.startRunStream(RunStartInput{}); })},
        {"regenerateRunStream (invalid)", op([](auto &s) { return s.regenerateRunStream({}, {}, {}); })},
        {"cancelRun", op([](auto &s) { return s.cancelRun(QStringLiteral("r")); })},
        {"listRuns", op([](auto &s) { return s.listRuns(20, QStringLiteral("t")); })},
        {"getUsageAnalytics (invalid)", op([](auto &s) { return s.getUsageAnalytics(14, 0); })},
        {"resolveRunApproval",
         op([](auto &s) { return s.resolveRunApproval(QStringLiteral("a"), RunApprovalDecision::approve, {}, {}); })},
        {"listProjectMemories (invalid)", op([](auto &s) { return s.listProjectMemories({}, false, 0); })},
        {"previewProjectMemoryImport (invalid)", op([](auto &s) { return s.previewProjectMemoryImport({}, {}); })},
        {"uploadRunAttachment (invalid)",
         op([](auto &s) { return s.uploadRunAttachment(llmpb::ATTACHMENT_KIND_FILE, {}, {}, {}, {}, 0); })},
        {"createGoal", op([](auto &s) { return s.createGoal(QStringLiteral("p"), GoalDefinition{}); })},
        {"setGoalStatus",
         op([](auto &s) { return s.setGoalStatus(std::nullopt, GoalRuntime{}, GoalRuntimeStatus::paused); })},
        {"listRunGuidance", op([](auto &s) { return s.listRunGuidance(QStringLiteral("r")); })},
        {"sendThreadMessage (invalid)", op([](auto &s) {
             // Source and target are the same thread and the kind is unspecified, so this call is
             // wrong in more than one way and still has to report the missing service first.
             return s.threadCollaboration().sendThreadMessage({}, {}, llmpb::AGENT_MESSAGE_KIND_UNSPECIFIED, {}, {},
                                                              QStringLiteral("t"), QStringLiteral("t"), false);
         })},
        {"markAgentMessagesRead (invalid)",
         op([](auto &s) { return s.threadCollaboration().markAgentMessagesRead({}, {}); })},
    };
    // The row name is the failure message; without it a failing row in the table could not be told
    // from the others.
    for (const auto &[name, operation] : operations)
        QVERIFY2(failureOf(operation(service)) == kNodeAgentUnavailableText, name);
    // None of the failed calls above may leave the service marked as initialized.
    QVERIFY(!service.isInitialized());
    // resumeRunStream() throws directly from the call and does not deliver its error through a
    // task, so failureOf() can't be used and the exception is caught here.
    try {
        service.resumeRunStream(QStringLiteral("r"));
        QFAIL("resume must fail");
    } catch (const StateError &error) {
        QCOMPARE(error.message(), kNodeAgentUnavailableText);
    }
}

// Questions about pending starts are answered without a service. Where the calls in the table
// above fail, these report that nothing is pending, and asking must not initialize the service.
void TestLlmGateway::liteEditionPendingStarts()
{
    LLMGrpcService &service = LLMGrpcService::instance();
    QVERIFY(!service.pendingRunStart(QStringLiteral("t")).has_value());
    QCOMPARE(waitForTask(service.reconcilePendingRunStart(QStringLiteral("t"))), false);
    QVERIFY(!service.isInitialized());
}

// An empty "sent" list means that the call must be refused; otherwise it holds the exact ids
// expected in the request.
void TestLlmGateway::inboxReadIds_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("sent");
    // Trimming comes before the duplicate check: " a" and "a " both become "a" and count once, and
    // the blank entry is dropped.
    QTest::newRow("blanks and duplicates") << QStringList{" a", "a ", ""} << QStringList{"a"};
    QStringList many;
    // Builds the 101 different ids "0" to "100". None is blank or repeated, so cleaning can't
    // shorten the list, and the refusal is down to its length.
    for (int i = 0; i < 101; ++i)
        many.append(QString::number(i));
    // clang-format off
    QTest::newRow("101 ids") << many << QStringList();
    // The input is not empty, but nothing remains after trimming, which has to be refused like an
    // empty list.
    QTest::newRow("none left") << QStringList{" ", ""} << QStringList();
    // clang-format on
}

void TestLlmGateway::inboxReadIds()
{
    QFETCH(QStringList, ids);
    QFETCH(QStringList, sent);
    FakeGateway gateway;
    // The ids are captured by value, and the project id has blanks around it so that its trimming
    // can be seen in the request.
    const QString failure = failureOf(
        op([ids](auto &s) { return s.markProjectInboxItemsRead(ids, QStringLiteral(" p ")); })(gateway.service));
    if (sent.isEmpty()) {
        QCOMPARE(failure, QStringLiteral("invalid project inbox read mutation"));
        // The refusal has to happen before the request is made, so the fake must not have seen
        // any.
        QVERIFY(gateway.inbox->marks.isEmpty());
        return;
    }
    QCOMPARE(failure, QString());
    QCOMPARE(gateway.inbox->marks.size(), 1);
    const auto &request = gateway.inbox->marks.first();
    QCOMPARE(request.project_id(), std::string("p"));
    QStringList got;
    for (const auto &id : request.item_ids())
        got.append(QString::fromStdString(id));
    QCOMPARE(got, sent);
}

// A permission profile is either built in or configured, and exactly one of the two must be given.
// Both, neither, and a configured id that is blank all end in the same message.
void TestLlmGateway::threadMutationRules()
{
    FakeGateway gateway;
    const QString message = QStringLiteral("invalid Thread permission profile mutation");
    ThreadPermissionProfileChoice both{llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD, QStringLiteral("cfg")};
    QCOMPARE(failureOf(op([&](auto &s) { return s.setThreadPermissionProfile(3, both, QStringLiteral("t")); })(
                 gateway.service)),
             message);
    QCOMPARE(failureOf(op([&](auto &s) {
                 return s.setThreadPermissionProfile(3, ThreadPermissionProfileChoice{}, QStringLiteral("t"));
             })(gateway.service)),
             message);
    // The configured id is present but blank. It must be judged after trimming, or it would pass
    // as a choice.
    ThreadPermissionProfileChoice blankConfigured{std::nullopt, QStringLiteral("  ")};
    QCOMPARE(failureOf(op([&](auto &s) {
                 return s.setThreadPermissionProfile(3, blankConfigured, QStringLiteral("t"));
             })(gateway.service)),
             message);
    // Covers the three refusals above at once: none of them reached the service.
    QVERIFY(gateway.thread->updates.isEmpty());

    // The valid counterpart: one choice, with blanks around both ids. The request must carry the
    // trimmed texts and the version unchanged.
    ThreadPermissionProfileChoice configured{std::nullopt, QStringLiteral(" cfg ")};
    QCOMPARE(failureOf(op([&](auto &s) { return s.setThreadPermissionProfile(3, configured, QStringLiteral(" t ")); })(
                 gateway.service)),
             QString());
    QCOMPARE(gateway.thread->updates.size(), 1);
    const auto &update = gateway.thread->updates.first();
    QCOMPARE(update.thread_id(), std::string("t"));
    QCOMPARE(update.expected_version(), 3);
    QCOMPARE(update.permission_profile().configured_profile_id(), std::string("cfg"));
    // The caller passes no request id, so the service makes one. fromString() gives a null UUID
    // for malformed text, which makes this a check of the format too.
    QVERIFY(!QUuid::fromString(QString::fromStdString(update.request_id())).isNull());

    // The two texts are filled in, so the version 0 is what gets refused; an expected version has
    // to be positive.
    QCOMPARE(failureOf(op([](auto &s) { return s.renameThread(0, QStringLiteral("t"), QStringLiteral("x")); })(
                 gateway.service)),
             QStringLiteral("invalid Thread rename"));
    // Version and thread id are fine here, which leaves the unspecified mode as the reason for the
    // refusal.
    QCOMPARE(failureOf(op([](auto &s) {
                 return s.setThreadMemoryMode(1, llmpb::THREAD_MEMORY_MODE_UNSPECIFIED, QStringLiteral("t"));
             })(gateway.service)),
             QStringLiteral("invalid Thread memory mode mutation"));
}

// The two numbers have different lower bounds: the history revision may be 0, while the version
// must be at least 1. Using one shared check for both would either refuse a valid first restore or
// let version 0 through.
void TestLlmGateway::checkpointRules()
{
    FakeGateway gateway;
    const auto restore = [&](qint64 history, qint64 version) {
        return failureOf(op([=](auto &s) {
            return s.restoreThreadCheckpoint(QStringLiteral("c"), history, version, QStringLiteral("r"),
                                             QStringLiteral("t"));
        })(gateway.service));
    };
    QCOMPARE(restore(0, 1), QString());
    QCOMPARE(gateway.thread->restores.size(), 1);
    // Zero is a real value here and is sent as such.
    QCOMPARE(gateway.thread->restores.first().expected_history_revision(), 0);
    QCOMPARE(restore(0, 0), QStringLiteral("invalid checkpoint restore request"));
    QCOMPARE(restore(-1, 1), QStringLiteral("invalid checkpoint restore request"));
    // The count is still 1, so the two refused calls never became requests.
    QCOMPARE(gateway.thread->restores.size(), 1);
}

// A blank request id is replaced by a random UUID, drawn anew for each call, so two compactions
// started without an id are not taken for the same request.
void TestLlmGateway::compactDrawsFreshId()
{
    FakeGateway gateway;
    waitForTask(gateway.service.compactThread(4, QStringLiteral("t"), QStringLiteral("  ")));
    waitForTask(gateway.service.compactThread(4, QStringLiteral("t"), QStringLiteral("  ")));
    QCOMPARE(gateway.thread->compacts.size(), 2);
    const QString first = QString::fromStdString(gateway.thread->compacts[0].request_id());
    QCOMPARE(QUuid::fromString(first).version(), QUuid::Random);
    // Both calls had identical arguments, so the ids can differ only because a new one is drawn
    // each time.
    QVERIFY(first != QString::fromStdString(gateway.thread->compacts[1].request_id()));
    // An id that has text is kept and just trimmed, which lets a caller repeat a request under the
    // same id.
    waitForTask(gateway.service.compactThread(4, QStringLiteral("t"), QStringLiteral(" id ")));
    QCOMPARE(gateway.thread->compacts[2].request_id(), std::string("id"));
}

void TestLlmGateway::usageAnalyticsArguments()
{
    FakeGateway gateway;
    // 14 days is refused and 30 is accepted below, so the day count is checked against permitted
    // values before anything is sent.
    QCOMPARE(failureOf(op([](auto &s) { return s.getUsageAnalytics(14, 0); })(gateway.service)),
             QStringLiteral("days"));
    // The offset goes in as seconds and is sent as minutes: (5 * 60 + 30) * 60 is 19800 seconds,
    // which gives 330.
    waitForTask(gateway.service.getUsageAnalytics(30, (5 * 60 + 30) * 60));
    QCOMPARE(gateway.run->lastUsage.days(), 30u);
    QCOMPARE(gateway.run->lastUsage.utc_offset_minutes(), 330);
    // Negative offsets are cut toward zero: -19800 - 59 is -19859 seconds, or about -330.98
    // minutes, and the result is -330. Rounding down would give -331.
    QCOMPARE(utcOffsetMinutes(-(5 * 60 + 30) * 60 - 59), -330);
}

void TestLlmGateway::goalRequests()
{
    FakeGateway gateway;
    GoalDefinition definition;
    definition.objective = QStringLiteral(" ship ");
    // The text of "c1" is blank, so that criterion is left out of the request and "c2" moves to
    // index 0.
    definition.criteria = {GoalCriterionFields{QStringLiteral("c1"), QStringLiteral("  ")},
                           GoalCriterionFields{QStringLiteral("c2"), QStringLiteral(" tests pass ")}};
    waitForTask(gateway.service.createGoal(QStringLiteral("p"), definition));
    QCOMPARE(gateway.goal->creates.size(), 1);
    QCOMPARE(gateway.goal->creates[0].completion_criteria_size(), 1);
    QCOMPARE(gateway.goal->creates[0].completion_criteria(0).criterion_id(), std::string("c2"));

    // The milliseconds have to be split: 1'700'000'000'123 ms becomes 1'700'000'000 seconds, and
    // the remaining 123 ms become 123'000'000 nanoseconds.
    const QDateTime deadline = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    GoalRuntime goal{QStringLiteral("g"), 7, deadline};
    waitForTask(gateway.service.updateGoal(goal, definition, false));
    QCOMPARE(gateway.goal->updates[0].deadline_at().seconds(), 1'700'000'000);
    QCOMPARE(gateway.goal->updates[0].deadline_at().nanos(), 123'000'000);
    QCOMPARE(gateway.goal->updates[0].expected_version(), 7);
    // Without a deadline the field must be left out entirely. A zero timestamp would mean a date
    // in 1970, not "no deadline".
    goal.deadline.reset();
    waitForTask(gateway.service.updateGoal(goal, definition, false));
    QVERIFY(!gateway.goal->updates[1].has_deadline_at());

    // The outcome depends on the status. Pausing sends none, while completing sends one even
    // though nullopt was passed: it is present but has an empty summary and no criteria.
    waitForTask(gateway.service.setGoalStatus(std::nullopt, goal, GoalRuntimeStatus::paused));
    QCOMPARE(gateway.goal->statuses[0].status(), llmpb::GOAL_STATUS_PAUSED);
    QVERIFY(!gateway.goal->statuses[0].has_outcome());
    waitForTask(gateway.service.setGoalStatus(std::nullopt, goal, GoalRuntimeStatus::completed));
    QVERIFY(gateway.goal->statuses[1].has_outcome());
    QVERIFY(gateway.goal->statuses[1].outcome().summary().empty());
    QCOMPARE(gateway.goal->statuses[1].outcome().criteria_size(), 0);
}

void TestLlmGateway::collaborationInput()
{
    FakeGateway gateway;
    ThreadCollaborationGateway &collaboration = gateway.service.threadCollaboration();
    const auto send = [&](const QString &source, const QString &target) {
        // op() is used here just for its task wrapper; the service it passes in is ignored in
        // favour of the collaboration gateway. Capturing by reference works because failureOf()
        // has finished before send() returns and its parameters go away.
        return failureOf(op([&](auto &) {
            // Any kind but the unspecified one.
            return collaboration.sendThreadMessage(QStringLiteral("hi"), {}, llmpb::AgentMessageKind(1),
                                                   QStringLiteral("p"), QStringLiteral("r"), source, target, true);
        })(gateway.service));
    };
    // The ids are compared after trimming, so " t1 " is the same thread as "t1" and the message is
    // refused as sent to itself. The refusal comes before the target thread is read.
    QCOMPARE(send(QStringLiteral("t1"), QStringLiteral(" t1 ")), QStringLiteral("invalid thread collaboration input"));
    QVERIFY(gateway.thread->reads.isEmpty());
    // A reachable service reads the target thread, then fails: there is no send request to make.
    QCOMPARE(send(QStringLiteral("t1"), QStringLiteral(" t2 ")), kNodeAgentUnavailableText);
    QCOMPARE(gateway.thread->reads.size(), 1);
    // The read carries the trimmed id, the same form that the comparison of source and target
    // uses.
    QCOMPARE(gateway.thread->reads[0].thread_id(), std::string("t2"));
}

// As the test class is declared in this .cpp, its moc output is included below, once the class is
// complete.
APP_TEST(TestLlmGateway)
#include "test_llm_gateway.moc"
