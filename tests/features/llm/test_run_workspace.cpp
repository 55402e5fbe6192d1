/*
 * Tests the providers behind the run workspace: which run is current, what is loaded for it, when
 * it is refreshed, and how goals and usage reports behave when their input is absent. A test
 * typically builds a container with a fake gateway or recording loaders, changes state through
 * notifiers, lets the asynchronous providers settle, and checks both the value and the log of
 * calls. An empty log matters as much as the value, since without a project or run the providers
 * must answer without asking. The refresh policy is driven by a fake clock, so its time window is
 * tested to the millisecond.
 */
#include "features/identity/presentation/profile_identity_providers.h"
#include "llm_catalog_fakes.h"
#include "llm_gateway_fakes.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>

// Lets a list of runs be used as a test data column and be read back with QFETCH. The macro has to
// stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<RunInfo>)

namespace {

// Takes the place of the active space id through an override that watches it, so a test can push a
// space change by setting this notifier.
const NotifierProvider<TestValueNotifier<QString>> testSpaceIdProvider;

StreamEvent eventOf(StreamPhase phase)
{
    StreamEvent event;
    event.phase = phase;
    return event;
}

// The tool call is present but holds default values only, which is enough for the policy to
// refresh.
StreamEvent toolCallEvent()
{
    StreamEvent event = eventOf(StreamPhase::toolCalling);
    event.toolCall = ToolCallInfo{};
    return event;
}

} // namespace

// Qt Test runs the private slots one by one. The slot ending in _data is not a test of its own but
// supplies the rows for the slot of the same name.
class TestRunWorkspace final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void goalsWithoutProjectAskNothing();
    void unknownSelectedGoalGivesNone();
    void guidanceWithoutActiveRunAsksNothing();
    void usageOutsideAllowedDaysFails();
    void spaceChangeRecomputesEveryUsageReport();

    void emptyActiveRunIdCountsAsAbsent();
    void selectCurrentRunId_data();
    void selectCurrentRunId();
    void missingRunWatchedOnlyWhenActive();
    void refreshPolicyThrottles();
    void textDeltaNeverRefreshes();
    void refreshInvalidatesInOrder();
    void blankRunIdHasNoPlanHistory();
    void runViewsWithoutRunAskNothing();
    void watcherOfActiveRunFailsWithoutService();
};

void TestRunWorkspace::goalsWithoutProjectAskNothing()
{
    // Declared before the container, which is given only its address, so that it is destroyed
    // after the container. The other tests keep the same order.
    FakeGoalGateway goals;
    ProviderContainer container{{goalGatewayProvider.overrideWithValue(&goals)}};
    const AsyncValue<QList<GoalRuntime>> value = settled(container, currentProjectGoalsProvider);
    // Having no project is a finished, empty result, not an error and not a lasting loading state.
    QVERIFY(value.hasValue());
    QVERIFY(value.value().isEmpty());
    QVERIFY(goals.goalCalls.isEmpty());
}

void TestRunWorkspace::unknownSelectedGoalGivesNone()
{
    FakeGoalGateway goals;
    goals.goals.insert(QStringLiteral("p"),
                       {GoalRuntime{.id = QStringLiteral("g1")}, GoalRuntime{.id = QStringLiteral("g2")}});
    ProviderContainer container{{goalGatewayProvider.overrideWithValue(&goals)}};
    // Kept for the whole test, so the provider stays listened to while the project and the
    // selection change.
    auto keep = container.listen(selectedGoalProvider, [](const auto *, const auto &) {});
    container.notifier(currentProjectProvider).setProject(chatProject(QStringLiteral("p"), QStringLiteral("t")));
    QCOMPARE(settled(container, currentProjectGoalsProvider).value().size(), 2);
    // One call in all, although the listener and settled both needed the list.
    QCOMPARE(goals.goalCalls, QStringList{"p"});

    container.notifier(selectedGoalIdProvider).select(QStringLiteral("g2"));
    QCOMPARE(container.read(selectedGoalProvider)->id, QStringLiteral("g2"));
    container.notifier(selectedGoalIdProvider).select(QStringLiteral("missing"));
    QVERIFY(!container.read(selectedGoalProvider));
    // The unknown id stays selected; only the goal derived from it is absent. Choosing a missing
    // goal therefore does not reset the selection.
    QCOMPARE(container.read(selectedGoalIdProvider), QStringLiteral("missing"));
}

void TestRunWorkspace::guidanceWithoutActiveRunAsksNothing()
{
    FakeGoalGateway goals;
    // The first entry keeps its default status and counts as open. The second is applied and must
    // be filtered out, so two entries become one below.
    goals.guidance = {RunGuidanceRuntime{.id = QStringLiteral("open")},
                      RunGuidanceRuntime{.id = QStringLiteral("done"), .status = RunGuidanceRuntimeStatus::applied}};
    ProviderContainer container{{goalGatewayProvider.overrideWithValue(&goals)}};
    auto keep = container.listen(activeRunGuidanceProvider, [](const auto *, const auto &) {});
    // An empty string counts as no active run, so the gateway must not be asked for guidance.
    container.notifier(activeExecutionRunIdProvider).set(QString());
    QVERIFY(settled(container, activeRunGuidanceProvider).value().isEmpty());
    QVERIFY(goals.guidanceCalls.isEmpty());

    container.notifier(activeExecutionRunIdProvider).set(QStringLiteral("r1"));
    const QList<RunGuidanceRuntime> open = settled(container, activeRunGuidanceProvider).value();
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first().id, QStringLiteral("open"));
    QCOMPARE(goals.guidanceCalls, QStringList{"r1"});
}

void TestRunWorkspace::usageOutsideAllowedDaysFails()
{
    ProviderContainer container;
    const AsyncValue<UsageAnalytics> report = settled(container, usageAnalyticsProvider(14));
    QVERIFY(report.hasError());
    // The type has to be checked because, without overrides, even the allowed 7 days fails here.
    // hasError alone would not show that 14 was refused as an argument.
    bool argument = false;
    try {
        std::rethrow_exception(report.error());
    } catch (const ArgumentError &) {
        argument = true;
    } catch (...) {
    }
    QVERIFY(argument);
    // An allowed number still fails in this edition, for want of the service.
    QVERIFY(settled(container, usageAnalyticsProvider(7)).hasError());
}

void TestRunWorkspace::spaceChangeRecomputesEveryUsageReport()
{
    // Each pair is the number of days and the UTC offset of one load. The loader captures the list
    // by reference, so it must outlive the container.
    QList<QPair<int, int>> calls;
    ProviderContainer container{
        {activeSpaceIdProvider.overrideWith([](Ref &ref) { return ref.watch(testSpaceIdProvider); }),
         usageAnalyticsLoaderProvider.overrideWithValue([&calls](int days, int offset) -> QCoro::Task<UsageAnalytics> {
             calls.append({days, offset});
             co_return UsageAnalytics{.days = days};
         })}};
    // Both reports are listened to, so a space change rebuilds each of them without a new read:
    // two loads at first, four after the change.
    auto keep7 = container.listen(usageAnalyticsProvider(7), [](const auto *, const auto &) {});
    auto keep30 = container.listen(usageAnalyticsProvider(30), [](const auto *, const auto &) {});
    drainEvents();
    QCOMPARE(calls.size(), 2);
    container.notifier(testSpaceIdProvider).set(QStringLiteral("space-2"));
    drainEvents();
    QCOMPARE(calls.size(), 4);
    QList<int> days;
    for (const auto &call : calls)
        days.append(call.first);
    // The order in which the two reports reload is not fixed by this test, so the days are sorted
    // before they are compared.
    std::sort(days.begin(), days.end());
    QCOMPARE(days, QList<int>({7, 7, 30, 30}));
    // The offset is passed in seconds, as Qt gives it; one hour east of UTC would be 3600.
    QCOMPARE(calls.first().second, QDateTime::currentDateTime().offsetFromUtc());
    QCOMPARE(container.read(usageAnalyticsProvider(30)).value().days, 30);
}

void TestRunWorkspace::emptyActiveRunIdCountsAsAbsent()
{
    const QList<RunInfo> runs{runWithStatus(QStringLiteral("r1"), QStringLiteral("completed"))};
    ProviderContainer container{
        {currentProjectRunListProvider.overrideWith([runs](Ref &) -> QCoro::Task<QList<RunInfo>> { co_return runs; })}};
    // The list must be loaded before the plain reads below, which do not wait for it.
    settled(container, currentProjectRunListProvider);
    auto keep = container.listen(currentRunIdProvider, [](const auto *, const auto &) {});
    // An empty active id falls back to the run list, giving r1, and the current run does not count
    // as active.
    container.notifier(activeExecutionRunIdProvider).set(QString());
    QCOMPARE(container.read(currentRunIdProvider), QStringLiteral("r1"));
    QVERIFY(!container.read(currentRunIsActiveProvider));
    // "live" is not in the list and still wins, so the active id takes priority over the listed
    // runs.
    container.notifier(activeExecutionRunIdProvider).set(QStringLiteral("live"));
    QCOMPARE(container.read(currentRunIdProvider), QStringLiteral("live"));
    QVERIFY(container.read(currentRunIsActiveProvider));
}

void TestRunWorkspace::selectCurrentRunId_data()
{
    QTest::addColumn<QList<RunInfo>>("runs");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QList<RunInfo>{} << "";
    // A pending run is chosen even behind two finished ones, so position matters only when no run
    // can be resumed.
    QTest::newRow("third pending") << QList<RunInfo>{runWithStatus("a", "completed"), runWithStatus("b", "failed"),
                                                     runWithStatus("c", "pending")}
                                   << "c";
    QTest::newRow("waiting user") << QList<RunInfo>{runWithStatus("a", "cancelled"), runWithStatus("b", "waiting_user")}
                                  << "b";
    // An interrupted run does not count as resumable. With nothing to resume, the first run in the
    // list is taken, here "a".
    QTest::newRow("none resumable") << QList<RunInfo>{runWithStatus("a", "completed"),
                                                      runWithStatus("b", "interrupted")}
                                    << "a";
}

void TestRunWorkspace::selectCurrentRunId()
{
    QFETCH(QList<RunInfo>, runs);
    QFETCH(QString, expected);
    // The leading :: is needed because the slot has the same name as the free function under test.
    // value_or lets an absent result be compared in a string column.
    QCOMPARE(::selectCurrentRunId(runs).value_or(QString()), expected);
}

void TestRunWorkspace::missingRunWatchedOnlyWhenActive()
{
    // The middle argument is absent in the three-argument calls here, so the two ids decide:
    // "gone" against "gone" is watched, while a missing, different or empty id is not.
    const std::optional<QString> current = QStringLiteral("gone");
    QVERIFY(shouldStartRunWatch(QStringLiteral("gone"), std::nullopt, current));
    QVERIFY(!shouldStartRunWatch(std::nullopt, std::nullopt, current));
    QVERIFY(!shouldStartRunWatch(QStringLiteral("other"), std::nullopt, current));
    QVERIFY(!shouldStartRunWatch(QStringLiteral("gone"), std::nullopt, QString()));
    // An unspecified status is not taken as finished, so such a run is still watched; a failed one
    // is not.
    QVERIFY(shouldWatchRun(runWithStatus(QStringLiteral("x"), QStringLiteral("unspecified"))));
    QVERIFY(!shouldWatchRun(runWithStatus(QStringLiteral("x"), QStringLiteral("failed"))));
}

void TestRunWorkspace::refreshPolicyThrottles()
{
    FakeClock clock;
    FakeRunWorkspaceGateway gateway;
    ProviderContainer container{{runWorkspaceGatewayProvider.overrideWithValue(&gateway)}};
    RunWorkspaceRefreshPolicy policy(clock);
    // The first event has no earlier refresh to be measured against, so it passes at once.
    QVERIFY(policy.refreshForEvent(container, toolCallEvent()));
    // One millisecond short of the 1200 ms window, so the second tool call is held back.
    clock.advance(std::chrono::milliseconds(1199));
    QVERIFY(!policy.refreshForEvent(container, toolCallEvent()));
    // An error passes inside the window and also starts it again. Counted from here, at 1199 ms,
    // the next throttled refresh is due at 2399 ms.
    QVERIFY(policy.refreshForEvent(container, eventOf(StreamPhase::error)));
    clock.advance(std::chrono::milliseconds(1199));
    // It is now 2398 ms, well over 1200 ms after the first refresh but only 1199 ms after the
    // error. The refusal shows that the error moved the window; one more millisecond lets the
    // event through.
    QVERIFY(!policy.refreshForEvent(container, eventOf(StreamPhase::contextWindowUpdated)));
    clock.advance(std::chrono::milliseconds(1));
    QVERIFY(policy.refreshForEvent(container, eventOf(StreamPhase::contextWindowUpdated)));
}

void TestRunWorkspace::textDeltaNeverRefreshes()
{
    FakeClock clock;
    ProviderContainer container;
    RunWorkspaceRefreshPolicy policy(clock);
    StreamEvent delta = eventOf(StreamPhase::llmDelta);
    delta.contentDelta = QStringLiteral("hello");
    QVERIFY(!policy.refreshForEvent(container, delta));
    // Far beyond the throttle window, so the second refusal comes from the kind of event and not
    // from its timing.
    clock.advance(std::chrono::milliseconds(5000));
    QVERIFY(!policy.refreshForEvent(container, delta));
}

void TestRunWorkspace::refreshInvalidatesInOrder()
{
    QStringList builds;
    // Each override takes a copy of this lambda, but all copies write to the same list through the
    // reference. The list is therefore declared before the container.
    auto record = [&builds](const char *name) { builds.append(QString::fromLatin1(name)); };
    ProviderContainer container{{
        currentProjectRunListProvider.overrideWith([record](Ref &) -> QCoro::Task<QList<RunInfo>> {
            // Logged when the provider's body runs, so the list shows the order of rebuilds. The
            // overrides watch nothing, so no dependency between them can set that order.
            record("runs");
            co_return {};
        }),
        currentRunWorkspaceProvider.overrideWith([record](Ref &) -> QCoro::Task<RunWorkspace> {
            record("workspace");
            co_return {};
        }),
        currentRunPlanProvider.overrideWith([record](Ref &) -> QCoro::Task<RunPlan> {
            record("plan");
            co_return {};
        }),
        currentRunCostSummaryProvider.overrideWith([record](Ref &) -> QCoro::Task<RunCostSummary> {
            record("cost");
            co_return {};
        }),
        currentProjectConceptGraphProvider.overrideWith([record](Ref &) -> QCoro::Task<ProjectConceptGraph> {
            record("graph");
            co_return {};
        }),
        currentProjectMemoryCandidatesProvider.overrideWith([record](Ref &) -> QCoro::Task<QList<ProjectMemory>> {
            record("memories");
            co_return {};
        }),
        pendingRunApprovalsProvider.overrideWith([record](Ref &) -> QCoro::Task<QList<RunApproval>> {
            record("approvals");
            co_return {};
        }),
        currentConnectorActionsProvider.overrideWith(
            [record](Ref &) -> QCoro::Task<QList<llmpb::ConnectorActionAuditRecord>> {
                record("actions");
                co_return {};
            }),
        currentProjectGoalsProvider.overrideWith([record](Ref &) -> QCoro::Task<QList<GoalRuntime>> {
            record("goals");
            co_return {};
        }),
    }};
    // The listeners are attached in exactly the reverse of the expected order. The final
    // comparison therefore cannot pass merely because providers rebuild in the order they were
    // listened to.
    std::vector<Subscription> keep;
    keep.push_back(container.listen(currentProjectGoalsProvider, [](const auto *, const auto &) {}));
    keep.push_back(container.listen(currentConnectorActionsProvider, [](const auto *, const auto &) {}));
    keep.push_back(container.listen(pendingRunApprovalsProvider, [](const auto *, const auto &) {}));
    keep.push_back(container.listen(currentProjectMemoryCandidatesProvider, [](const auto *, const auto &) {}));
    keep.push_back(container.listen(currentProjectConceptGraphProvider, [](const auto *, const auto &) {}));
    keep.push_back(container.listen(currentRunCostSummaryProvider, [](const auto *, const auto &) {}));
    keep.push_back(container.listen(currentRunPlanProvider, [](const auto *, const auto &) {}));
    keep.push_back(container.listen(currentRunWorkspaceProvider, [](const auto *, const auto &) {}));
    keep.push_back(container.listen(currentProjectRunListProvider, [](const auto *, const auto &) {}));
    drainEvents();
    // Drops the first builds, which come from listening, so that only those caused by the refresh
    // are compared.
    builds.clear();
    refreshRunWorkspace(container);
    drainEvents();
    // The exact list also shows that one refresh rebuilds each of the nine providers once, with no
    // repeats.
    QCOMPARE(builds,
             QStringList({"runs", "workspace", "plan", "cost", "graph", "memories", "approvals", "actions", "goals"}));
}

void TestRunWorkspace::blankRunIdHasNoPlanHistory()
{
    FakeRunWorkspaceGateway gateway;
    ProviderContainer container{{runWorkspaceGatewayProvider.overrideWithValue(&gateway)}};
    // An id made only of spaces counts as no run and gives an empty history without a call.
    const AsyncValue<QList<RunPlanRevisionSummary>> history =
        settled(container, runPlanRevisionHistoryProvider(QStringLiteral("   ")));
    QVERIFY(history.hasValue());
    QVERIFY(history.value().isEmpty());
    QVERIFY(gateway.calls.isEmpty());
    // The blank check does not change the id itself: the leading space is still there in the
    // logged call.
    settled(container, runPlanRevisionHistoryProvider(QStringLiteral(" r1")));
    QCOMPARE(gateway.calls, QStringList{"planRevisions: r1"});
}

void TestRunWorkspace::runViewsWithoutRunAskNothing()
{
    FakeRunWorkspaceGateway gateway;
    // With an empty run list and no active id there is no current run to derive, which is the
    // state the checks below depend on.
    ProviderContainer container{
        {runWorkspaceGatewayProvider.overrideWithValue(&gateway),
         currentProjectRunListProvider.overrideWith([](Ref &) -> QCoro::Task<QList<RunInfo>> { co_return {}; })}};
    // Without a run these views give default values and not errors, so a caller need not treat "no
    // run" as a failure.
    QCOMPARE(settled(container, currentRunWorkspaceProvider).value(), RunWorkspace{});
    QCOMPARE(settled(container, currentRunPlanProvider).value(), RunPlan{});
    QCOMPARE(settled(container, currentRunCostSummaryProvider).value(), RunCostSummary{});
    QVERIFY(settled(container, currentConnectorActionsProvider).value().isEmpty());
    QVERIFY(settled(container, pendingRunApprovalsProvider).value().isEmpty());
    QCOMPARE(settled(container, currentProjectRuntimeMetricsProvider).value(), RunRuntimeMetricsSummary{});
    QVERIFY(settled(container, projectMemoryHistoryProvider(QString())).value().isEmpty());
    QVERIFY(gateway.calls.isEmpty());

    // This project has an id, but its second argument is empty. Metrics still answer with a
    // default value and no call, while approvals need only the project id and ask for "p".
    container.notifier(currentProjectProvider).setProject(chatProject(QStringLiteral("p"), QString()));
    QCOMPARE(settled(container, currentProjectRuntimeMetricsProvider).value(), RunRuntimeMetricsSummary{});
    settled(container, pendingRunApprovalsProvider);
    // The log was empty before the project was set, so this single entry also shows that the
    // metrics provider did not ask.
    QCOMPARE(gateway.calls, QStringList{"approvals:p"});
}

void TestRunWorkspace::watcherOfActiveRunFailsWithoutService()
{
    FakeRunWorkspaceGateway gateway;
    {
        // A run that is over is not watched.
        const QList<RunInfo> runs{runWithStatus(QStringLiteral("r1"), QStringLiteral("completed"))};
        ProviderContainer container{{runWorkspaceGatewayProvider.overrideWithValue(&gateway),
                                     currentProjectRunListProvider.overrideWith(
                                         [runs](Ref &) -> QCoro::Task<QList<RunInfo>> { co_return runs; })}};
        // The list is settled first, so the watcher decides on the completed r1 and not on a list
        // that is still loading.
        settled(container, currentProjectRunListProvider);
        settled(container, currentRunWatcherProvider);
        QVERIFY(gateway.calls.isEmpty());
    }
    // The real gateway: the run cannot be resumed in this edition.
    ProviderContainer container;
    auto keep = container.listen(currentRunWatcherProvider, [](const auto *, const auto &) {});
    // No run list supplies "live"; being the active id is enough for the watcher to try it.
    container.notifier(activeExecutionRunIdProvider).set(QStringLiteral("live"));
    const AsyncValue<RunWatchSignal> watched = settled(container, currentRunWatcherProvider);
    QVERIFY(watched.hasError());
    // Checking the text ties the failure to the unavailable agent, since hasError alone would
    // accept any other cause.
    QCOMPARE(errorText(watched.error()), kNodeAgentUnavailableText);
}

APP_TEST(TestRunWorkspace)
#include "test_run_workspace.moc"
