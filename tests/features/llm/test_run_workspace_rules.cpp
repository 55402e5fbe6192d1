/*
 * Checks the rules behind the run workspace panel: which sections it lists, which labels, tones
 * and icons a state gets, and how stored records turn into view values. Most checks are table
 * driven. A slot ending in _data names typed columns and adds rows, then Qt Test calls the slot
 * with the matching name once per row, where QFETCH reads the columns back by name. The other
 * slots build their input in place, and no slot relies on what another one left behind. Expected
 * labels are the Chinese texts that a default-constructed I18nService gives, so a change in the
 * default language or wording shows up here.
 */
#include "core/config/feature_registry.h"
#include "core/i18n/i18n_service.h"
#include "core/utils/format_utils.h"
#include "features/llm/presentation/screens/run_workspace_rules.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

// Types used with QTest::addColumn and QFETCH must be known to Qt's meta-type system, and the
// macro has to stand at global scope, before the first use as a column. Enums that are merely
// compared, such as RunPlanReconciliationStatus, need no entry. RunToolCallStatus is missing on
// purpose of use: its column carries an int.
Q_DECLARE_METATYPE(RunPlanRevisionSource)
Q_DECLARE_METATYPE(RunCostSettlementState)
Q_DECLARE_METATYPE(RunSubAgent)
Q_DECLARE_METATYPE(RunPlanAttemptOutcome)
Q_DECLARE_METATYPE(RunGuidanceRuntimeMode)
Q_DECLARE_METATYPE(run_workspace::Tone)
Q_DECLARE_METATYPE(run_workspace::PanelSources)
Q_DECLARE_METATYPE(ToolCallInfo)

namespace {

// Both ids are filled because an empty id or run id makes a sub-agent inactive whatever its
// status. Rows that test this clear one id afterwards, so each row differs from a working agent in
// a single respect.
RunSubAgent agent(RunSubAgentStatus status, bool background = false, QString progress = {}, QString summary = {})
{
    RunSubAgent a;
    a.id = QStringLiteral("s1");
    a.runId = QStringLiteral("r1");
    a.status = status;
    a.background = background;
    a.progress = std::move(progress);
    a.resultSummary = std::move(summary);
    return a;
}

// Revision and step count are set independently, so a test can build the odd pairs that the plan
// rule must reject: a revision without steps, as in planWith(3, 0), or steps at revision 0, as in
// planWith(0, 2).
RunPlan planWith(int revision, int steps)
{
    RunPlan plan;
    plan.revision = revision;
    for (int i = 0; i < steps; ++i)
        plan.steps.append(RunPlanNode{.id = QString::number(i)});
    return plan;
}

} // namespace

// Qt Test finds the test functions through the meta-object, so a new test must be declared under
// the private slots section. A plain member function would compile but not be run.
class TestRunWorkspaceRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The second column is true when the panel has nothing to show. Values streamed into a row
    // must follow the order and the exact types of the addColumn calls. Each row starts from empty
    // sources and sets one thing, so a failure points at one condition.
    void panelPresence_data()
    {
        QTest::addColumn<run_workspace::PanelSources>("sources");
        QTest::addColumn<bool>("nothing");
        QTest::newRow("empty") << run_workspace::PanelSources{} << true;
        run_workspace::PanelSources cost;
        cost.cost.entries = {RunCostLine{.featureKey = QStringLiteral("k")}};
        QTest::newRow("one cost entry") << cost << false;
        // A window of 5 runs does not count as content by itself. The panel goes by
        // aggregatedRunCount, where a value of 1 is already enough, as the next row shows.
        run_workspace::PanelSources noTerminal;
        noTerminal.metrics.windowRunCount = 5;
        QTest::newRow("no terminal run") << noTerminal << true;
        run_workspace::PanelSources oneTerminal;
        oneTerminal.metrics.aggregatedRunCount = 1;
        QTest::newRow("one terminal run") << oneTerminal << false;
        run_workspace::PanelSources revisionOnly;
        revisionOnly.plan = planWith(3, 0);
        QTest::newRow("plan revision 3 without steps") << revisionOnly << true;
        run_workspace::PanelSources plan;
        plan.plan = planWith(1, 1);
        QTest::newRow("plan revision 1 with a step") << plan << false;
        // The failure flag is enough without any connector record, so a failed load is not
        // mistaken for an empty panel.
        run_workspace::PanelSources connector;
        connector.connectorFailed = true;
        QTest::newRow("connector failure alone") << connector << false;
        // A route state stops the panel from counting as empty, although contentEntries lists no
        // route section for it when its second argument is false. The two functions answer
        // different questions and can't stand in for each other.
        run_workspace::PanelSources route;
        route.routeState = true;
        QTest::newRow("route state") << route << false;
        run_workspace::PanelSources memory;
        memory.memories = {ProjectMemory{.id = QStringLiteral("m")}};
        QTest::newRow("memory candidate") << memory << false;
        // A run that carries just a status gives the panel nothing to show. Its instruction
        // sources and timing, set in entriesFollowTheirConditions, are what add sections.
        run_workspace::PanelSources runOnly;
        runOnly.workspace.run = RunInfo{.status = QStringLiteral("running")};
        QTest::newRow("bare run record") << runOnly << true;
    }
    void panelPresence()
    {
        QFETCH(run_workspace::PanelSources, sources);
        QFETCH(bool, nothing);
        QCOMPARE(run_workspace::panelShowsNothing(sources), nothing);
    }

    // Works on one sources object that is filled step by step, so the order of the statements
    // matters: each comparison sees all that was set before it.
    void entriesFollowTheirConditions()
    {
        run_workspace::PanelSources s;
        // The metrics entry is listed even for empty sources, for which panelShowsNothing returns
        // true. A caller can't detect an empty panel by checking this list for emptiness.
        QCOMPARE(run_workspace::contentEntries(s, false),
                 QList<run_workspace::ContentEntry>{run_workspace::ContentEntry::metrics});
        s.routeState = true;
        // A route state alone does not show the route section.
        QCOMPARE(run_workspace::contentEntries(s, false),
                 QList<run_workspace::ContentEntry>{run_workspace::ContentEntry::metrics});
        s.plan = planWith(0, 2);
        // Default-constructed values are enough in this block, because the sections expected below
        // depend on a record being present and not on what it contains.
        s.workspace.run =
            RunInfo{.instructionSources = {RunInstructionSource{}}, .executionTiming = RunExecutionTiming{}};
        s.workspace.contextWindow = RunContextWindow{};
        s.metrics.aggregatedRunCount = 2;
        s.memories = {ProjectMemory{}};
        s.cost.entries = {RunCostLine{}};
        s.conceptGraph.concepts = {ProjectConcept{}};
        // Two approvals with one still pending let the metricCounts check tell a filtered count
        // from a plain list size: the expected value is 1, where counting the whole list would
        // give 2.
        s.workspace.approvals = {RunApproval{.status = RunApprovalStatus::pending},
                                 RunApproval{.status = RunApprovalStatus::approved}};
        // A record count and the failure flag are set together to show that they don't exclude
        // each other: connectorActions and connectorFailure both appear in the expected list, in
        // that order.
        s.connectorRecordCount = 1;
        s.connectorFailed = true;
        s.workspace.subAgents = {RunSubAgent{}};
        s.workspace.toolCalls = {ToolCallInfo{}};
        s.workspace.artifacts = {ArtifactInfo{}};
        // The comparison goes element by element, so this list fixes the order of the sections as
        // well as their presence. A new section has to be placed here at its exact position.
        const QList<run_workspace::ContentEntry> withoutPlan{run_workspace::ContentEntry::metrics,
                                                             run_workspace::ContentEntry::executionRoute,
                                                             run_workspace::ContentEntry::instructionSources,
                                                             run_workspace::ContentEntry::contextWindow,
                                                             run_workspace::ContentEntry::executionTiming,
                                                             run_workspace::ContentEntry::runtimeMetrics,
                                                             run_workspace::ContentEntry::memoryReview,
                                                             run_workspace::ContentEntry::cost,
                                                             run_workspace::ContentEntry::conceptGraph,
                                                             run_workspace::ContentEntry::pendingApprovals,
                                                             run_workspace::ContentEntry::connectorActions,
                                                             run_workspace::ContentEntry::connectorFailure,
                                                             run_workspace::ContentEntry::subAgents,
                                                             run_workspace::ContentEntry::technicalDetails,
                                                             run_workspace::ContentEntry::artifacts};
        // Revision 0 with nodes leaves the plan out.
        QCOMPARE(run_workspace::contentEntries(s, true), withoutPlan);
        // With a revision above 0 and one step the plan joins the list. Index 2 held
        // instructionSources before, so the plan is inserted right after metrics and
        // executionRoute and moves the later sections down by one.
        s.plan = planWith(2, 1);
        QCOMPARE(run_workspace::contentEntries(s, true).at(2), run_workspace::ContentEntry::plan);
        // Pending chip counts only pending approvals; memories and concepts count too.
        QCOMPARE(run_workspace::metricCounts(s), (QList<int>{1, 1, 1, 1, 1, 1}));
    }

    // A status may arrive as a bare lower-case word or with the RUN_STATUS_ prefix in upper case,
    // and completed must give the same tone in both spellings. Statuses without a tone of their
    // own, here cancelled and the empty string, get primary.
    void statusDot_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<run_workspace::Tone>("tone");
        QTest::newRow("completed") << QStringLiteral("completed") << run_workspace::Tone::success;
        QTest::newRow("RUN_STATUS_COMPLETED") << QStringLiteral("RUN_STATUS_COMPLETED") << run_workspace::Tone::success;
        QTest::newRow("failed") << QStringLiteral("failed") << run_workspace::Tone::error;
        QTest::newRow("waiting_user") << QStringLiteral("waiting_user") << run_workspace::Tone::warning;
        QTest::newRow("interrupted") << QStringLiteral("RUN_STATUS_INTERRUPTED") << run_workspace::Tone::warning;
        QTest::newRow("cancelled") << QStringLiteral("cancelled") << run_workspace::Tone::primary;
        QTest::newRow("empty") << QString() << run_workspace::Tone::primary;
    }
    void statusDot()
    {
        QFETCH(QString, status);
        QFETCH(run_workspace::Tone, tone);
        QCOMPARE(run_workspace::statusDotTone(status), tone);
    }

    void tileFrame()
    {
        const I18nService i18n;
        // An empty status reads as running in the tooltip, while a non-empty one is shown
        // unchanged and untranslated.
        QCOMPARE(run_workspace::statusDotTooltip(i18n, QString()), QStringLiteral("运行中"));
        QCOMPARE(run_workspace::statusDotTooltip(i18n, QStringLiteral("failed")), QStringLiteral("failed"));
        QCOMPARE(run_workspace::tileTitle(i18n, QString()), QStringLiteral("未命名"));
        // The limit is exclusive: a width of 599 is compact and 600 is not.
        QVERIFY(run_workspace::tileCompact(599));
        QVERIFY(!run_workspace::tileCompact(600));
        // The expected widths fit a share of the tile width held between 72 and 104. For 300 the
        // result 84 is 28 percent. The same share would be 56 for 200 and 280 for 1000, so those
        // two land on the lower and the upper bound.
        QCOMPARE(run_workspace::tileStatusColumnWidth(200), 72);
        QCOMPARE(run_workspace::tileStatusColumnWidth(300), 84);
        QCOMPARE(run_workspace::tileStatusColumnWidth(1000), 104);
    }

    void planLabels_data()
    {
        QTest::addColumn<RunPlanRevisionSource>("source");
        QTest::addColumn<QString>("label");
        QTest::newRow("initial") << RunPlanRevisionSource::initial << QStringLiteral("初始规划");
        QTest::newRow("provider") << RunPlanRevisionSource::provider << QStringLiteral("执行能力变化");
        QTest::newRow("recovery") << RunPlanRevisionSource::recovery << QStringLiteral("恢复对账");
        QTest::newRow("unspecified") << RunPlanRevisionSource::unspecified << QStringLiteral("未知");
        // A number with no named source must give the same unknown label as unspecified. A label
        // lookup by enum value therefore has to check its range before it reads an entry.
        QTest::newRow("beyond the table") << RunPlanRevisionSource(40) << QStringLiteral("未知");
    }
    void planLabels()
    {
        QFETCH(RunPlanRevisionSource, source);
        QFETCH(QString, label);
        QCOMPARE(run_workspace::planSourceLabel(I18nService(), source), label);
    }

    void planRules()
    {
        const I18nService i18n;
        // Stale and interrupted share the error tone, work in progress gets primary, and a
        // finished restore is muted so that it doesn't draw attention.
        QCOMPARE(run_workspace::reconciliationTone(RunPlanReconciliationStatus::stale), run_workspace::Tone::error);
        QCOMPARE(run_workspace::reconciliationTone(RunPlanReconciliationStatus::interrupted),
                 run_workspace::Tone::error);
        QCOMPARE(run_workspace::reconciliationTone(RunPlanReconciliationStatus::revising),
                 run_workspace::Tone::primary);
        QCOMPARE(run_workspace::reconciliationTone(RunPlanReconciliationStatus::restored), run_workspace::Tone::muted);
        QCOMPARE(run_workspace::reconciliationLabel(i18n, RunPlanReconciliationStatus::restored),
                 QStringLiteral("已恢复"));
        QCOMPARE(run_workspace::authorLabel(i18n, RunPlanRevisionAuthorKind::hostPolicy), QStringLiteral("安全策略"));
        QCOMPARE(run_workspace::authorLabel(i18n, RunPlanRevisionAuthorKind::unspecified), QStringLiteral("未知"));
        QCOMPARE(run_workspace::nodeStatusLabel(i18n, RunPlanNodeStatus::superseded), QStringLiteral("已被新步骤替代"));
        QCOMPARE(run_workspace::nodeStatusLabel(i18n, RunPlanNodeStatus::unspecified), QStringLiteral("未知"));
        // An unspecified node status still gets an icon name, so the view has something to draw
        // for it.
        QCOMPARE(run_workspace::nodeStatusIcon(RunPlanNodeStatus::unspecified), QStringLiteral("schedule"));

        // The last attempt in list order wins.
        const QHash<QString, RunPlanAttempt> attempts = run_workspace::latestAttempts(
            {RunPlanAttempt{.nodeId = QStringLiteral("a"), .note = QStringLiteral("first")},
             RunPlanAttempt{.nodeId = QStringLiteral("b"), .note = QStringLiteral("other")},
             RunPlanAttempt{.nodeId = QStringLiteral("a"), .note = QStringLiteral("second")}});
        // Three attempts for two nodes shrink to two entries, since the map is keyed by node id
        // and a later attempt replaces an earlier one. Callers must pass attempts oldest first to
        // get the newest.
        QCOMPARE(attempts.size(), 2);
        QCOMPARE(attempts.value(QStringLiteral("a")).note, QStringLiteral("second"));

        // The subtitle leaves the empty parts out.
        RunPlanNode node{.id = QStringLiteral("a"), .assignee = RunPlanAssigneeKind(20)};
        // The assignee value 20 has no label and the detail is empty, so no part remains. A
        // missing attempt and an attempt whose note is all spaces give the same empty subtitle,
        // without a stray separator.
        QCOMPARE(run_workspace::planNodeSubtitle(i18n, node, std::nullopt), QString());
        QCOMPARE(run_workspace::planNodeSubtitle(i18n, node, RunPlanAttempt{.note = QStringLiteral("   ")}), QString());
        QCOMPARE(run_workspace::planNodeSubtitle(i18n, node, RunPlanAttempt{.note = QStringLiteral(" ran ")}),
                 QStringLiteral("ran"));
        // With all three parts present the order is detail, assignee label, attempt note, joined
        // by a spaced middle dot.
        node.detail = QStringLiteral("d");
        node.assignee = RunPlanAssigneeKind::lanCapability;
        QCOMPARE(run_workspace::planNodeSubtitle(i18n, node, RunPlanAttempt{.note = QStringLiteral("x")}),
                 QStringLiteral("d · 局域网能力 · x"));
    }

    // The node under test is always pending, so a label other than 待开始 can come only from the
    // attempt. An unspecified outcome carries no information and leaves the node's own status in
    // place.
    void effectiveStatus_data()
    {
        QTest::addColumn<RunPlanAttemptOutcome>("outcome");
        QTest::addColumn<QString>("label");
        QTest::newRow("running") << RunPlanAttemptOutcome::running << QStringLiteral("进行中");
        QTest::newRow("succeeded") << RunPlanAttemptOutcome::succeeded << QStringLiteral("已完成");
        QTest::newRow("skipped") << RunPlanAttemptOutcome::skipped << QStringLiteral("已跳过");
        QTest::newRow("unspecified keeps the node's") << RunPlanAttemptOutcome::unspecified << QStringLiteral("待开始");
    }
    void effectiveStatus()
    {
        QFETCH(RunPlanAttemptOutcome, outcome);
        QFETCH(QString, label);
        const RunPlanNode node{.status = RunPlanNodeStatus::pending};
        // Comparing labels instead of enum values runs the outcome through both steps,
        // effectiveNodeStatus and then nodeStatusLabel.
        QCOMPARE(run_workspace::nodeStatusLabel(
                     I18nService(), run_workspace::effectiveNodeStatus(node, RunPlanAttempt{.outcome = outcome})),
                 label);
        // Doesn't depend on the row: without an attempt the node's own status is returned.
        QCOMPARE(run_workspace::effectiveNodeStatus(node, std::nullopt), RunPlanNodeStatus::pending);
    }

    // Sending needs text that is not just whitespace or at least one attachment. The stopAfterStep
    // mode is the exception, since the stop request has a meaning without any text.
    void guidanceSending_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("attachments");
        QTest::addColumn<RunGuidanceRuntimeMode>("mode");
        QTest::addColumn<bool>("sends");
        // clang-format off
        QTest::newRow("stop after step, empty") << QString() << 0 << RunGuidanceRuntimeMode::stopAfterStep << true;
        QTest::newRow("blank, next safe") << QStringLiteral("  ") << 0 << RunGuidanceRuntimeMode::nextSafeBoundary
                                          << false;
        QTest::newRow("blank, queue") << QStringLiteral("\n") << 0 << RunGuidanceRuntimeMode::queueNextRun << false;
        // One attachment makes up for the empty text, in a mode that is not the stopAfterStep
        // exception.
        QTest::newRow("blank with a file") << QString() << 1 << RunGuidanceRuntimeMode::afterCurrentStep << true;
        QTest::newRow("text") << QStringLiteral(" x") << 0 << RunGuidanceRuntimeMode::nextSafeBoundary << true;
        // clang-format on
    }
    void guidanceSending()
    {
        QFETCH(QString, text);
        QFETCH(int, attachments);
        QFETCH(RunGuidanceRuntimeMode, mode);
        QFETCH(bool, sends);
        QCOMPARE(run_workspace::guidanceSends(text, attachments, mode), sends);
    }

    // The active and guide columns differ on purpose: guidance needs an active sub-agent and also
    // a version above 0. The summary column covers trimming and the fallback to the waiting text.
    void subAgentState_data()
    {
        QTest::addColumn<RunSubAgent>("agent");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("guide");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("summary");
        // clang-format off
        QTest::newRow("running, version 0") << agent(RunSubAgentStatus::running) << qint64(0) << true << false
                                            << QStringLiteral("运行中") << QStringLiteral("等待进度更新");
        QTest::newRow("running, version 2") << agent(RunSubAgentStatus::running, false, QStringLiteral(" step ")) << qint64(2)
                                            << true << true << QStringLiteral("运行中") << QStringLiteral("step");
        // The background flag makes an agent with an unspecified status active and changes its
        // label. Without progress text, the summary falls back to the result summary.
        QTest::newRow("background flag") << agent(RunSubAgentStatus::unspecified, true, {}, QStringLiteral("s"))
                                         << qint64(1) << true << true << QStringLiteral("后台运行")
                                         << QStringLiteral("s");
        QTest::newRow("pending") << agent(RunSubAgentStatus::pending) << qint64(1) << true << true
                                 << QStringLiteral("等待中") << QStringLiteral("等待进度更新");
        // Completion overrides the background flag. The progress text "p" is ignored once the
        // agent is completed, and a blank result summary gives an empty string, not the waiting
        // text, because no update is to come.
        QTest::newRow("completed, blank summary")
            << agent(RunSubAgentStatus::completed, true, QStringLiteral("p"), QStringLiteral("  ")) << qint64(1)
            << false << false << QStringLiteral("已完成") << QString();
        QTest::newRow("failed") << agent(RunSubAgentStatus::failed, false, {}, QStringLiteral(" why ")) << qint64(1)
                                << false << false << QStringLiteral("失败") << QStringLiteral("why");
        QTest::newRow("unknown status") << agent(RunSubAgentStatus::unspecified) << qint64(1) << false << false
                                        << QStringLiteral("状态未知") << QStringLiteral("等待进度更新");
        // clang-format on
        RunSubAgent noId = agent(RunSubAgentStatus::running);
        // Without an id the agent is neither active nor open to guidance, even at version 3. The
        // status label and the summary ignore the ids and still describe a running agent.
        noId.id.clear();
        QTest::newRow("empty id") << noId << qint64(3) << false << false << QStringLiteral("运行中")
                                  << QStringLiteral("等待进度更新");
        RunSubAgent noRun = agent(RunSubAgentStatus::running);
        noRun.runId.clear();
        QTest::newRow("empty run id") << noRun << qint64(3) << false << false << QStringLiteral("运行中")
                                      << QStringLiteral("等待进度更新");
    }
    void subAgentState()
    {
        // QFETCH declares a local variable named after the column. From here on, agent means the
        // row's value and hides the builder function of the same name within this slot.
        QFETCH(RunSubAgent, agent);
        QFETCH(qint64, version);
        QFETCH(bool, active);
        QFETCH(bool, guide);
        QFETCH(QString, status);
        QFETCH(QString, summary);
        const I18nService i18n;
        QCOMPARE(run_workspace::subAgentActive(agent), active);
        // The version matters for guidance alone; the active check doesn't take it.
        QCOMPARE(run_workspace::subAgentCanGuide(agent, version), guide);
        QCOMPARE(run_workspace::subAgentStatusLabel(i18n, agent), status);
        QCOMPARE(run_workspace::subAgentSummary(i18n, agent), summary);
    }

    // The same object gains fields one at a time to show the priority: title first, then task,
    // then a placeholder. Surrounding spaces are trimmed from both.
    void subAgentTitle()
    {
        const I18nService i18n;
        RunSubAgent a;
        QCOMPARE(run_workspace::subAgentTitle(i18n, a), QStringLiteral("未命名子任务"));
        a.task = QStringLiteral(" task ");
        QCOMPARE(run_workspace::subAgentTitle(i18n, a), QStringLiteral("task"));
        // The task is still set at this point, so the result proves that a title takes precedence
        // over it.
        a.title = QStringLiteral(" title ");
        QCOMPARE(run_workspace::subAgentTitle(i18n, a), QStringLiteral("title"));
    }

    // The function takes no I18nService, so these labels don't follow the interface language. An
    // unspecified state shares the label of uncollected, which makes that label the fallback. The
    // settled state is covered in costLines.
    void settlementLabels_data()
    {
        QTest::addColumn<RunCostSettlementState>("state");
        QTest::addColumn<QString>("label");
        QTest::newRow("first") << RunCostSettlementState::noChargeFinal << QStringLiteral("无费用终态");
        QTest::newRow("second") << RunCostSettlementState::pending << QStringLiteral("待结算");
        QTest::newRow("fourth") << RunCostSettlementState::released << QStringLiteral("已释放");
        QTest::newRow("fifth") << RunCostSettlementState::partial << QStringLiteral("部分结算");
        QTest::newRow("sixth") << RunCostSettlementState::uncollected << QStringLiteral("未收");
        QTest::newRow("later") << RunCostSettlementState::unspecified << QStringLiteral("未收");
    }
    void settlementLabels()
    {
        QFETCH(RunCostSettlementState, state);
        QFETCH(QString, label);
        QCOMPARE(run_workspace::settlementStateLabel(state), label);
    }

    void costLines()
    {
        // After the state come the reserved, settled, released and uncollected amounts. An
        // uncollected amount of 0 drops its part from the line, while 5 in the next case adds it
        // at the end. In both cases the later amounts add up to the 10 reserved.
        QCOMPARE(run_workspace::settlementLine(RunCostSettlementState::settled, 10, 8, 2, 0),
                 QStringLiteral("已结算 · 预留 10 · 已结算 8 · 已释放 2"));
        QCOMPARE(run_workspace::settlementLine(RunCostSettlementState::partial, 10, 3, 2, 5),
                 QStringLiteral("部分结算 · 预留 10 · 已结算 3 · 已释放 2 · 未收 5"));
        QCOMPARE(formatBytes(1023, byte_sizes::tenthsToMegaIec), QStringLiteral("1023 B"));
        QCOMPARE(formatBytes(1024, byte_sizes::tenthsToMegaIec), QStringLiteral("1.0 KiB"));
        // The unit is chosen from the raw byte count before rounding. 1048575 is one byte short of
        // a MiB, so it stays in KiB, and 1048575 / 1024 rounds up to 1024.0. The next byte
        // switches to 1.0 MiB.
        QCOMPARE(formatBytes(1048575, byte_sizes::tenthsToMegaIec), QStringLiteral("1024.0 KiB"));
        QCOMPARE(formatBytes(1048576, byte_sizes::tenthsToMegaIec), QStringLiteral("1.0 MiB"));
        QCOMPARE(formatBytes(3145728, byte_sizes::tenthsToMegaIec), QStringLiteral("3.0 MiB"));
        // An item count or byte count of 0 leaves its part out, and the separator appears only
        // between two parts. With 3 items and 2048 bytes both show, the latter as 2048 / 1024 =
        // 2.0 KiB. A line with neither is empty.
        QCOMPARE(run_workspace::costDetailLine(RunCostLine{.itemCount = 1}), QStringLiteral("1 项"));
        QCOMPARE(run_workspace::costDetailLine(RunCostLine{.itemCount = 3, .byteCount = 2048}),
                 QStringLiteral("3 项 · 2.0 KiB"));
        QCOMPARE(run_workspace::costDetailLine(RunCostLine{.byteCount = 3145728}), QStringLiteral("3.0 MiB"));
        QCOMPARE(run_workspace::costDetailLine(RunCostLine{}), QString());
        // The summary colours by its state, a line by its uncollected amount.
        QVERIFY(run_workspace::costSummaryAlert(RunCostSummary{.settlement = RunCostSettlementState::partial}));
        QVERIFY(run_workspace::costSummaryAlert(RunCostSummary{.settlement = RunCostSettlementState::uncollected}));
        QVERIFY(!run_workspace::costSummaryAlert(
            RunCostSummary{.uncollectedAmount = 4, .settlement = RunCostSettlementState::settled}));
        QVERIFY(!run_workspace::costLineAlert(RunCostLine{.settlement = RunCostSettlementState::partial}));
        QVERIFY(run_workspace::costLineAlert(RunCostLine{.uncollectedAmount = 1}));
    }

    void costNames()
    {
        const Language english = tessaramundelion::common::LANGUAGE_EN_US;
        const Language chinese = tessaramundelion::common::LANGUAGE_ZH_CN;
        // This key must stay absent from the feature registry, because the test expects the raw
        // key as the name of last resort.
        RunCostLine bare{.featureKey = QStringLiteral("node.meter.custom")};
        QCOMPARE(run_workspace::costLineName(bare, chinese), QStringLiteral("node.meter.custom"));
        RunCostLine named = bare;
        // Chinese comes first in the list, yet the English lookup must find the second entry.
        // Names are matched by language code, not by position.
        named.localizedNames = {LocalizedName{int(chinese), QStringLiteral("自定义计量")},
                                LocalizedName{int(english), QStringLiteral("Custom meter")}};
        QCOMPARE(run_workspace::costLineName(named, english), QStringLiteral("Custom meter"));
        QCOMPARE(run_workspace::costLineName(named, chinese), QStringLiteral("自定义计量"));
        // Takes a registered feature from the catalogue instead of a fixed key, so the test
        // survives changes to the feature set as long as the catalogue is not empty. The registry
        // name must win over the localized names on the same line.
        const FeatureInfo &known = FeatureRegistry::instance().catalogue().first();
        RunCostLine registered{.featureKey = known.key, .localizedNames = named.localizedNames};
        QCOMPARE(run_workspace::costLineName(registered, english), known.name);
    }

    // The draft is trimmed first, then compared with the current text. Nothing is returned when "
    // old " comes down to the unchanged "old" or when the draft is blank, so an empty optional
    // means there is nothing to save. Otherwise the trimmed text is returned, not the text as
    // typed.
    void memoryCorrections()
    {
        QCOMPARE(run_workspace::memoryCorrection(QStringLiteral(" old "), QStringLiteral("old")),
                 std::optional<QString>());
        QCOMPARE(run_workspace::memoryCorrection(QStringLiteral("   "), QStringLiteral("old")),
                 std::optional<QString>());
        QCOMPARE(run_workspace::memoryCorrection(QStringLiteral(" new "), QStringLiteral("old")),
                 std::optional<QString>(QStringLiteral("new")));
    }

    // The status comes from the first source that applies: a set outcome, then the completion flag
    // split by the error flag, then a start time, and pending if none is present. The status
    // column is an int, so every row casts its enum value.
    void toolCallMapping_data()
    {
        QTest::addColumn<ToolCallInfo>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("success");
        // The moment itself has no influence on the result; the started row needs just a valid
        // start time.
        const QDateTime started = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        QTest::newRow("queued") << ToolCallInfo{.id = QStringLiteral("a")} << int(RunToolCallStatus::pending) << true;
        QTest::newRow("started") << ToolCallInfo{.id = QStringLiteral("a"), .startedAt = started}
                                 << int(RunToolCallStatus::running) << true;
        QTest::newRow("done") << ToolCallInfo{.id = QStringLiteral("a"), .isComplete = true}
                              << int(RunToolCallStatus::completed) << true;
        QTest::newRow("done with error") << ToolCallInfo{.id = QStringLiteral("a"), .isComplete = true, .isError = true}
                                         << int(RunToolCallStatus::failed) << false;
        // The outcome decides even though isComplete is not set, so a blocked call isn't reported
        // as pending.
        QTest::newRow("outcome wins") << ToolCallInfo{.id = QStringLiteral("a"), .outcome = ToolCallOutcome::blocked}
                                      << int(RunToolCallStatus::blocked) << true;
        QTest::newRow("aborted") << ToolCallInfo{.id = QStringLiteral("a"),
                                                 .isComplete = true,
                                                 .outcome = ToolCallOutcome::aborted}
                                 << int(RunToolCallStatus::aborted) << true;
        // Status and success have separate sources. The outcome keeps the status at completed,
        // while isError alone turns success to false. The blocked and aborted rows show the
        // reverse: no error flag, so success stays true.
        QTest::newRow("completed but failing")
            << ToolCallInfo{.id = QStringLiteral("a"), .isError = true, .outcome = ToolCallOutcome::completed}
            << int(RunToolCallStatus::completed) << false;
    }

    void toolCallMapping()
    {
        QFETCH(ToolCallInfo, call);
        QFETCH(int, status);
        QFETCH(bool, success);
        // These fields are the same for every row and are set on the local copy that QFETCH made,
        // so the table keeps its values.
        call.name = QStringLiteral("shell");
        call.source = ToolCallSource::subAgent;
        call.isReplayed = true;
        const RunToolCall mapped = run_workspace::runToolCallOf(call);
        QCOMPARE(int(mapped.status), status);
        QCOMPARE(mapped.success, success);
        QCOMPARE(mapped.id, call.id);
        QCOMPARE(mapped.name, call.name);
        QCOMPARE(mapped.source, ToolCallSource::subAgent);
        QCOMPARE(mapped.outcome, call.outcome);
        QVERIFY(mapped.replayed);
        // These two stay at their defaults in every row, including the completed and failed ones.
        // Code that reads a mapped call must not take terminal as a sign that the call has ended.
        QVERIFY(!mapped.terminal);
        QVERIFY(!mapped.failureCode);
    }

    // The stored maximum becomes the limit. It is not copied to modelWindowTokens, which stays 0,
    // and the window id and lifecycle stay unset because the source record gives no value for them
    // here.
    void contextWindowMapping()
    {
        const RunContextWindowInfo info =
            run_workspace::contextWindowInfoOf(RunContextWindow{.usedTokens = 300, .maxTokens = 1000});
        QCOMPARE(info.usedTokens, 300);
        QCOMPARE(info.limitTokens, 1000);
        QCOMPARE(info.modelWindowTokens, 0);
        QVERIFY(info.currentWindowId.isEmpty());
        QVERIFY(!info.lifecycle);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// after the class definition. Without that include the meta-object would be undefined at link
// time.
APP_TEST(TestRunWorkspaceRules)
#include "test_run_workspace_rules.moc"
