/*
 * Drives the run workspace panel, its tiles, its dialogs and the chat page around it as live Qt
 * widgets, and checks the text, colours, visibility and gateway calls that come out. The panel
 * tests follow one path: fill a PanelScript, build a container whose providers read that script,
 * host the widget in a shown window, then change the script, invalidate the affected providers and
 * drain the event loop before looking again. The script is the shared state, so it must outlive
 * the container and the widgets built on it. Section and dialog tests skip the script and override
 * just the gateway or callback they observe.
 */
#include "chat_test_fakes.h"
#include "llm_catalog_fakes.h"
#include "llm_gateway_fakes.h"

#include "base/errors.h"
#include "core/async/async_result.h"
#include "core/config/feature_registry.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/llm/presentation/providers/chat_attachment_messages.h"
#include "features/llm/presentation/providers/execution_route_controller.h"
#include "features/llm/presentation/providers/llm_goal_providers.h"
#include "features/llm/presentation/providers/llm_run_list_providers.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/ui/pages/llm_chat_page.h"
#include "features/llm/ui/widgets/chat/workspace/execution_route_section.h"
#include "features/llm/ui/widgets/chat/workspace/project_memory_review_section.h"
#include "features/llm/ui/widgets/chat/workspace/run_context_sections.h"
#include "features/llm/ui/widgets/chat/workspace/run_entity_tiles.h"
#include "features/llm/ui/widgets/chat/workspace/run_guidance_dialog.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_content.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_cost_section.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_panel.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_plan_section.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_sub_agent_tile.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_tile.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

// What the overridden run views answer; a test changes it and invalidates.
struct PanelScript
{
    // The id sits apart from the workspace: its override and the workspace override are separate,
    // so a test that switches runs has to change and invalidate both.
    std::optional<QString> runId = QStringLiteral("r1");
    RunWorkspace workspace;
    // Once set, the workspace build throws a StateError with this text. It is read after the gate,
    // so it can still be set or cleared while a build waits there.
    std::optional<QString> workspaceError;
    // Holds the workspace build open while set. Copies of the result share one state: a test
    // copies the gate, resets this field so that later builds do not wait, and resolves the copy
    // to release the build already waiting.
    std::optional<AsyncResult<bool>> workspaceGate;
    RunPlan plan;
    RunCostSummary cost;
    RunRuntimeMetricsSummary metrics;
    QList<ProjectMemory> memories;
    ProjectConceptGraph graph;
    // Makes the connector actions provider throw on each build while the other providers keep
    // answering, which isolates that one failure.
    bool connectorFails = false;
    // Decides whether an authority for run "r1" is answered at all. The route section needs this
    // as well as a route: with the route alone it stays hidden.
    bool routeAuthority = false;
    std::optional<ExecutionRouteViewState> route;
    // One word per provider build in the order the builds start, including builds that later wait
    // or throw. Clear it before the action whose rebuilds are to be counted.
    QStringList builds;
};

// Adds the scripted providers after those passed in and returns the whole list. The lambdas keep
// the raw pointer and read it at build time, so the script must be declared before the container
// and a change shows up once the provider is invalidated.
std::vector<Override> panelOverrides(PanelScript *s, std::vector<Override> extra = {})
{
    extra.push_back(currentRunIdProvider.overrideWith([s](Ref &) { return s->runId; }));
    // An empty stream, so no watch signal arrives and a refresh comes from an explicit invalidate
    // or from the retry button.
    extra.push_back(currentRunWatcherProvider.overrideWith([](Ref &) -> Stream<RunWatchSignal> { return {}; }));
    extra.push_back(currentProjectRunListProvider.overrideWith([s](Ref &) -> QCoro::Task<QList<RunInfo>> {
        s->builds << QStringLiteral("runs");
        co_return {};
    }));
    // Logs first, then waits, then fails or answers. That order matters to the retry test, which
    // expects the log entry while the build is still held and changes the outcome before letting
    // it go.
    extra.push_back(currentRunWorkspaceProvider.overrideWith([s](Ref &) -> QCoro::Task<RunWorkspace> {
        s->builds << QStringLiteral("workspace");
        if (s->workspaceGate) {
            // The copy lives in the coroutine frame. The test resets the optional while this build
            // is suspended, and awaiting the optional's own value would then leave the build on a
            // destroyed object.
            AsyncResult<bool> gate = *s->workspaceGate;
            co_await gate;
        }
        if (s->workspaceError)
            throw StateError(*s->workspaceError);
        // The answer is a snapshot taken here. Editing the script afterwards does not alter what
        // the panel has already received.
        const RunWorkspace copy = s->workspace;
        co_return copy;
    }));
    extra.push_back(currentRunPlanProvider.overrideWith([s](Ref &) -> QCoro::Task<RunPlan> {
        s->builds << QStringLiteral("plan");
        const RunPlan copy = s->plan;
        co_return copy;
    }));
    extra.push_back(currentRunCostSummaryProvider.overrideWith([s](Ref &) -> QCoro::Task<RunCostSummary> {
        s->builds << QStringLiteral("cost");
        const RunCostSummary copy = s->cost;
        co_return copy;
    }));
    extra.push_back(currentProjectConceptGraphProvider.overrideWith([s](Ref &) -> QCoro::Task<ProjectConceptGraph> {
        s->builds << QStringLiteral("graph");
        const ProjectConceptGraph copy = s->graph;
        co_return copy;
    }));
    extra.push_back(
        currentProjectMemoryCandidatesProvider.overrideWith([s](Ref &) -> QCoro::Task<QList<ProjectMemory>> {
            s->builds << QStringLiteral("memories");
            const QList<ProjectMemory> copy = s->memories;
            co_return copy;
        }));
    // Leaves no mark in builds, so a retry that also refreshes the metrics would not show up in
    // the expected list of nine names.
    extra.push_back(
        currentProjectRuntimeMetricsProvider.overrideWith([s](Ref &) -> QCoro::Task<RunRuntimeMetricsSummary> {
            const RunRuntimeMetricsSummary copy = s->metrics;
            co_return copy;
        }));
    extra.push_back(pendingRunApprovalsProvider.overrideWith([s](Ref &) -> QCoro::Task<QList<RunApproval>> {
        s->builds << QStringLiteral("approvals");
        co_return {};
    }));
    // Logs before it may throw, so a failing build still counts as one. The error text is the node
    // agent one, whose public form carries the code QX-2000.
    extra.push_back(currentConnectorActionsProvider.overrideWith(
        [s](Ref &) -> QCoro::Task<QList<llmpb::ConnectorActionAuditRecord>> {
            s->builds << QStringLiteral("actions");
            if (s->connectorFails)
                throw StateError(kNodeAgentUnavailableText);
            co_return {};
        }));
    extra.push_back(currentProjectGoalsProvider.overrideWith([s](Ref &) -> QCoro::Task<QList<GoalRuntime>> {
        s->builds << QStringLiteral("goals");
        co_return {};
    }));
    // The run id matches the receipt made by fillReadOnlySections, so authority and receipt speak
    // of the same run.
    extra.push_back(currentExecutionRouteAuthorityProvider.overrideWith([s](Ref &) {
        return s->routeAuthority
                   ? std::optional(ExecutionRouteAuthority{.runId = QStringLiteral("r1"), .spaceRevision = 1})
                   : std::optional<ExecutionRouteAuthority>{};
    }));
    extra.push_back(currentExecutionRouteStateProvider.overrideWith([s](Ref &) { return s->route; }));
    return extra;
}

// Records control calls; fails while failures are left.
class FakeSubAgentControl final : public RunSubAgentControlGateway
{
public:
    // Notes the request id before deciding on failure, so that the ids of failed attempts can be
    // compared with the one that succeeds.
    QCoro::Task<> interruptRunSubAgent(QString requestId, QString runId, QString subAgentId) override
    {
        interrupts << requestId;
        Q_UNUSED(runId);
        Q_UNUSED(subAgentId);
        if (failures > 0) {
            --failures;
            throw StateError(kNodeAgentUnavailableText);
        }
        // Makes this function a coroutine even though it awaits nothing, so the exception above is
        // stored in the task and reaches the caller at its co_await.
        co_return;
    }
    // Packs content, run version and request id into one string that a test can compare at once:
    // "more detail" for version 3 is recorded as "more detail@3#" followed by the id.
    QCoro::Task<> guideRunSubAgent(QString content, qint64 expectedRunVersion, QString requestId, QString runId,
                                   QString subAgentId) override
    {
        guides << (content + u'@' + QString::number(expectedRunVersion) + u'#' + requestId);
        Q_UNUSED(runId);
        Q_UNUSED(subAgentId);
        co_return;
    }
    // Counts down by one per interrupt. With 2, the first two calls throw and the third succeeds;
    // guide calls ignore it.
    int failures = 0;
    QStringList interrupts;
    QStringList guides;
};

// Runs the event loop several times because one finished task often queues the next step, such as
// a provider rebuild followed by a widget update. Tests with longer chains, like a dialog that
// submits and then closes, ask for 20 passes.
void drain(int passes = 6)
{
    for (int i = 0; i < passes; ++i)
        drainEvents();
}

// Puts the widget in a shown window, which isVisible() needs in order to be true. The window
// becomes the widget's parent, so the caller must keep the returned pointer for as long as it uses
// the widget, and must not delete the widget itself.
std::unique_ptr<QWidget> panelHost(QWidget *child, int width = 380, int height = 720)
{
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    // Without margins the child gets the full window width, so the widths given by the tests are
    // the widths the widgets react to.
    layout->setContentsMargins(0, 0, 0, 0);
    child->setParent(window.get());
    layout->addWidget(child);
    window->resize(width, height);
    window->show();
    drain();
    return window;
}

// Searches the whole subtree and returns the first object that has both the name and the type, or
// null. Tests use the null result to show that an element was not built, which is different from
// being built and hidden.
template <typename T>
T *findPanelChild(QWidget *root, const QString &name)
{
    return root->findChild<T *>(name);
}

// Finds the slot the panel reserves for one section: "cost" looks for
// "llm_run_workspace_entry_cost". Slots exist while hidden, so callers test isVisible() on the
// result instead of testing for null.
QWidget *panelEntry(QWidget *root, const char *name)
{
    return findPanelChild<QWidget>(root, QStringLiteral("llm_run_workspace_entry_") + QLatin1String(name));
}

// Builds the smallest sub-agent that can be controlled. An empty id is allowed and gives the title
// "Agent " with nothing behind it.
RunSubAgent runningAgent(const QString &id)
{
    return RunSubAgent{.id = id,
                       .runId = QStringLiteral("r1"),
                       .title = QStringLiteral("Agent ") + id,
                       .status = RunSubAgentStatus::running};
}

// Looks for the dialog both as a window of its own and as a descendant of another window. Hidden
// ones are passed over, because a dialog that was just rejected may still exist when the next one
// is opened under the same name.
ResponsiveDialog *openPanelDialog(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return qobject_cast<ResponsiveDialog *>(widget);
        // Only the first descendant with this name is examined in each window. If it is hidden,
        // the search moves on to the next top-level window.
        if (auto *child = widget->findChild<ResponsiveDialog *>(name); child && child->isVisible())
            return child;
    }
    return nullptr;
}

// Shows the guidance dialog of run "r1" over the anchor and returns it.
ResponsiveDialog *openGuidanceDialog(QWidget &anchor, ProviderContainer &container)
{
    anchor.show();
    // The task is started but not awaited, since the test itself has to go on and type, click and
    // close. The anchor is the dialog's parent and must stay alive meanwhile.
    fireAndForget(showRunGuidanceDialog(&anchor, container, QStringLiteral("r1")));
    drain();
    return openPanelDialog(MCPDebugKeys::llmGuideRunDialog());
}

// Answers the check at once, without suspending. The test that needs to see the state before the
// answer installs its own gated check instead.
Override sameMachineAnswer(bool same)
{
    return sameMachineCheckProvider.overrideWithValue(
        SameMachineCheck([same]() -> QCoro::Task<bool> { co_return same; }));
}

// Gives the text of the latest notice, or an empty string when none was raised, so a text
// comparison also fails cleanly on a missing notice.
QString panelNotice(ProviderContainer &container)
{
    const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
    return event ? event->message : QString();
}

// Uses 0 for no notice. Comparing ids before and after an action proves that a new notice came,
// even when its text equals that of the previous one.
int noticeId(ProviderContainer &container)
{
    const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
    return event ? event->id : 0;
}

// Data for every read-only section: route, instruction sources, context
// window, timing, runtime metrics, concept graph, tool calls and artifacts.
void fillReadOnlySections(PanelScript &s, bool zh)
{
    // A run the caller has already set is kept. One must exist either way, because the instruction
    // sources and the timing below are stored inside it and the optional is dereferenced without a
    // check.
    if (!s.workspace.run)
        s.workspace.run = RunInfo{.runId = QStringLiteral("r1"), .version = 3, .status = QStringLiteral("running")};
    ExecutionRouteReceiptView receipt;
    receipt.receiptId = QStringLiteral("receipt-1");
    receipt.runId = QStringLiteral("r1");
    receipt.revision = 1;
    receipt.route = ExecutionRouteKind::lan;
    receipt.state = RouteReceiptState::executing;
    receipt.digest = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    // Both halves are set together, since the route section needs an authority and a route state.
    // The row "route_without_authority" takes just this one away again.
    s.routeAuthority = true;
    s.route = ExecutionRouteViewState{.phase = ExecutionRoutePhase::ready, .receipts = {receipt}};
    // The hash has 64 hexadecimal digits, the length of a SHA-256 in text form, so the tile is
    // tried with a value of realistic length.
    s.workspace.run->instructionSources = {RunInstructionSource{
        .sourceId = QStringLiteral("project/AGENTS"),
        .kind = RunInstructionSourceKind::projectInstructions,
        .trustLevel = RunInstructionTrustLevel::userConfigured,
        .effectiveContentSha256 = QStringLiteral("ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12"),
        .effectiveContentBytes = 2048}};
    // 48000 of 128000 tokens is 0.375, which the context window bar reports as 375, that is, in
    // thousandths.
    s.workspace.contextWindow = RunContextWindow{.usedTokens = 48000, .maxTokens = 128000};
    // The three parts, 300 before the first request, 7000 sampling and 4000 blocked by tools, add
    // up to 11300 of the 12345 ms, so the breakdown need not reach the total.
    s.workspace.run->executionTiming = RunExecutionTiming{.totalDurationMs = 12345,
                                                          .timeToFirstOutputMs = 900,
                                                          .beforeFirstModelRequestMs = 300,
                                                          .modelSamplingMs = 7000,
                                                          .toolBlockingMs = 4000,
                                                          .modelRequestCount = 3,
                                                          .toolCallCount = 2};
    // The section is shown because aggregatedRunCount is above zero. A windowRunCount on its own
    // does not count as data.
    s.metrics = RunRuntimeMetricsSummary{.aggregatedRunCount = 3,
                                         .windowRunCount = 50,
                                         .totalTokenCount = 91000,
                                         .modelRequestCount = 12,
                                         .toolCallCount = 20,
                                         .toolFailedCount = 1};
    s.graph.concepts = {ProjectConcept{QStringLiteral("c1"),
                                       zh ? QStringLiteral("季度报告") : QStringLiteral("Quarterly report"),
                                       QStringLiteral("file"),
                                       {}},
                        ProjectConcept{QStringLiteral("c2"),
                                       zh ? QStringLiteral("收入口径") : QStringLiteral("Revenue basis"),
                                       QStringLiteral("decision"),
                                       {}}};
    // The relation names its ends by concept id, so "c1" and "c2" must match the two concepts
    // above.
    s.graph.relations = {ProjectConceptRelation{QStringLiteral("c1"),
                                                QStringLiteral("c2"),
                                                QStringLiteral("uses"),
                                                zh ? QStringLiteral("依据") : QStringLiteral("based on"),
                                                {},
                                                {}}};
    // The two calls cover both states: the first is complete and reads 已完成, the second has a start
    // time but no completion and reads 执行中.
    s.workspace.toolCalls = {
        ToolCallInfo{.id = QStringLiteral("t1"), .name = QStringLiteral("read_file"), .isComplete = true},
        ToolCallInfo{.id = QStringLiteral("t2"),
                     .name = QStringLiteral("shell"),
                     .startedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)}};
    ArtifactInfo artifact;
    artifact.id = QStringLiteral("a1");
    artifact.kind = QStringLiteral("pdf");
    artifact.name = zh ? QStringLiteral("季度报告.pdf") : QStringLiteral("quarterly-report.pdf");
    artifact.localPath = QStringLiteral("/work/out/report.pdf");
    s.workspace.artifacts = {artifact};
}

// Looks for the colour anywhere in the label's style sheet, either as the #rrggbb name or in the
// theme's own CSS form. It does not tell text from background, and a missing label simply gives
// false.
bool drawnIn(QLabel *label, const QColor &colour)
{
    return label
           && (label->styleSheet().contains(colour.name(), Qt::CaseInsensitive)
               || label->styleSheet().contains(ThemeContextX::cssColor(colour)));
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name. Each test builds its own container and widgets, so what carries over between
// tests is mainly the application-wide look.
class TestRunWorkspacePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test and sets the light look. The two screenshot tests change it
    // per row and put it back at their end.
    void initTestCase() { Screens::applyLook(false); }

    // Walks one panel through loading, nothing, content, nothing and content again, by feeding it
    // different data through the same container.
    void panelChoosesItsView()
    {
        PanelScript script;
        ProviderContainer container(panelOverrides(&script, Screens::languageOverrides(QStringLiteral("zh_CN"))));
        // The gate has to be in place before the panel is created, since the panel starts the
        // workspace build itself. Otherwise the build could finish during the first drain and the
        // loading view would be missed.
        script.workspaceGate = AsyncResult<bool>();
        auto *panel = new RunWorkspacePanel(container);
        auto window = panelHost(panel);
        QCOMPARE(panel->view(), RunWorkspacePanel::View::loading);
        QVERIFY(panel->isVisible());
        // Copy, reset, resolve: the copy keeps the shared state reachable, and the reset lets
        // later workspace builds run straight through.
        AsyncResult<bool> gate = *script.workspaceGate;
        script.workspaceGate.reset();
        gate.resolve(true);
        drain();
        // Nothing active: no space at all.
        QCOMPARE(panel->view(), RunWorkspacePanel::View::nothing);
        QVERIFY(!panel->isVisible());

        // One cost line is enough for the content view, although there is still no run record, no
        // sub-agent and no plan.
        script.cost.entries = {RunCostLine{.featureKey = QStringLiteral("k"), .itemCount = 1}};
        container.invalidate(currentRunCostSummaryProvider);
        drain();
        QCOMPARE(panel->view(), RunWorkspacePanel::View::content);
        QVERIFY(panel->isVisible());
        QVERIFY(panelEntry(panel, "cost")->isVisible());

        script.cost = {};
        // Nine runs in the window but none aggregated: this is treated as no metrics, so the panel
        // gives up its space again. Raising the aggregated count to 1 brings it back.
        script.metrics.aggregatedRunCount = 0;
        script.metrics.windowRunCount = 9;
        // Both providers are invalidated because both values changed. Leaving out the cost
        // provider would keep the old cost line on screen and the panel would not turn empty.
        container.invalidate(currentRunCostSummaryProvider);
        container.invalidate(currentProjectRuntimeMetricsProvider);
        drain();
        QCOMPARE(panel->view(), RunWorkspacePanel::View::nothing);
        script.metrics.aggregatedRunCount = 1;
        container.invalidate(currentProjectRuntimeMetricsProvider);
        drain();
        QCOMPARE(panel->view(), RunWorkspacePanel::View::content);
    }

    // With empty answers elsewhere, a failing connector provider must give the content view with a
    // failure card, not the error view, which belongs to a failed workspace.
    void connectorFailureAloneShowsItsCard()
    {
        PanelScript script;
        script.connectorFails = true;
        ProviderContainer container(panelOverrides(&script, Screens::languageOverrides(QStringLiteral("zh_CN"))));
        auto *panel = new RunWorkspacePanel(container);
        auto window = panelHost(panel);
        QCOMPARE(panel->view(), RunWorkspacePanel::View::content);
        QVERIFY(findPanelChild<QWidget>(panel, MCPDebugKeys::llmRunWorkspaceTitle())->isVisible());
        QVERIFY(panelEntry(panel, "metrics")->isVisible());
        QVERIFY(panelEntry(panel, "connector_failure")->isVisible());
        QCOMPARE(findPanelChild<QLabel>(panel, MCPDebugKeys::llmConnectorActionsFailureText())->text(),
                 publicErrorMessage(StateError(kNodeAgentUnavailableText)));
        QVERIFY(
            findPanelChild<QLabel>(panel, MCPDebugKeys::llmConnectorActionsFailureText())->text().contains(u"QX-2000"));
        // These slots exist but must be hidden. The list comparison below also fixes the order of
        // the two that remain.
        for (const char *other : {"plan", "memory_review", "cost", "sub_agents"})
            QVERIFY2(!panelEntry(panel, other)->isVisible(), other);
        QCOMPARE(panel->content()->shownEntries(),
                 (QList<run_workspace::ContentEntry>{run_workspace::ContentEntry::metrics,
                                                     run_workspace::ContentEntry::connectorFailure}));
        // Zero counts for the rest.
        const QList<QLabel *> chips = panel->findChildren<QLabel *>(MCPDebugKeys::llmRunWorkspaceMetricText());
        // The metric row is complete even without data: six chips, the first showing its zero
        // count as "工具 0".
        QCOMPARE(chips.size(), 6);
        QCOMPARE(chips.first()->text(), QStringLiteral("工具 0"));
    }

    // A failed workspace load shows the public error text, and the retry button must refresh nine
    // providers, not just the one that failed.
    void failureRetriesTheNineViews()
    {
        PanelScript script;
        script.workspaceError = kNodeAgentUnavailableText;
        ProviderContainer container(panelOverrides(&script));
        // The test itself listens to the run list, approvals and goals, so that these three are in
        // use and their rebuilds can be expected in the log. The subscriptions must stay alive
        // until the end, hence the vector.
        std::vector<Subscription> keep;
        keep.push_back(container.listen(currentProjectRunListProvider, [](const auto *, const auto &) {}));
        keep.push_back(container.listen(pendingRunApprovalsProvider, [](const auto *, const auto &) {}));
        keep.push_back(container.listen(currentProjectGoalsProvider, [](const auto *, const auto &) {}));
        auto *panel = new RunWorkspacePanel(container);
        auto window = panelHost(panel);
        QCOMPARE(panel->view(), RunWorkspacePanel::View::error);
        auto *error = findPanelChild<RunWorkspaceError>(panel, MCPDebugKeys::llmRunWorkspaceError());
        QCOMPARE(error->message(), publicErrorMessage(StateError(kNodeAgentUnavailableText)));
        QVERIFY(error->message().contains(u"QX-2000"));
        // Drops the entries of the first load, so that the log holds just the builds caused by the
        // retry.
        script.builds.clear();
        // The failure view stays while the retry loads.
        script.workspaceGate = AsyncResult<bool>();
        findPanelChild<QToolButton>(panel, MCPDebugKeys::llmRunWorkspaceRetry())->click();
        drain();
        // The list is in the order the builds start. "workspace" is second although its build is
        // still held at the gate, because the log entry is written before the wait.
        QCOMPARE(script.builds, QStringList({"runs", "workspace", "plan", "cost", "graph", "memories", "approvals",
                                             "actions", "goals"}));
        QCOMPARE(panel->view(), RunWorkspacePanel::View::error);
        // The waiting build reads the error after the gate, so clearing it now lets that same
        // build succeed. No second retry is needed to reach the content view.
        script.workspaceError.reset();
        script.workspace.subAgents = {runningAgent(QStringLiteral("a"))};
        AsyncResult<bool> gate = *script.workspaceGate;
        script.workspaceGate.reset();
        gate.resolve(true);
        drain();
        QCOMPARE(panel->view(), RunWorkspacePanel::View::content);
    }

    // Collapsing hides the scroll area and leaves the header. The choice must hold while the panel
    // stays on screen, whichever run it shows, and must not pass to the next panel.
    void collapseSurvivesRunChangesWhileShown()
    {
        PanelScript script;
        script.workspace.subAgents = {runningAgent(QStringLiteral("a"))};
        ProviderContainer container(panelOverrides(&script, Screens::languageOverrides(QStringLiteral("zh_CN"))));
        auto *panel = new RunWorkspacePanel(container);
        auto window = panelHost(panel);
        // Both pointers are kept across the run changes below, so the test also relies on the
        // panel keeping its scroll area and its button instead of rebuilding them.
        auto *scroll = findPanelChild<QScrollArea>(panel, MCPDebugKeys::llmRunWorkspaceContent());
        auto *collapse = findPanelChild<QToolButton>(panel, MCPDebugKeys::llmRunWorkspaceCollapse());
        QVERIFY(scroll->isVisible());
        QCOMPARE(collapse->toolTip(), QStringLiteral("收起"));
        collapse->click();
        drain();
        QVERIFY(!scroll->isVisible());
        QCOMPARE(collapse->toolTip(), QStringLiteral("展开"));
        // Another run and back: still collapsed, the header stays.
        script.runId = QStringLiteral("r2");
        script.workspace.subAgents = {runningAgent(QStringLiteral("b"))};
        // The scripted workspace does not depend on the run id, so changing the id alone would not
        // rebuild it. Both providers are invalidated to imitate a change of run.
        container.invalidate(currentRunIdProvider);
        container.invalidate(currentRunWorkspaceProvider);
        drain();
        script.runId = QStringLiteral("r1");
        container.invalidate(currentRunIdProvider);
        container.invalidate(currentRunWorkspaceProvider);
        drain();
        QCOMPARE(panel->view(), RunWorkspacePanel::View::content);
        QVERIFY(!scroll->isVisible());
        QVERIFY(findPanelChild<QWidget>(panel, MCPDebugKeys::llmRunWorkspaceStatusDot())->isVisible());
        // The panel leaves; a new one starts expanded.
        window.reset();
        // Resetting the window deleted the panel but the container lives on. The second panel uses
        // that same container, which shows that the collapsed state does not linger in the
        // providers.
        drain();
        auto *again = new RunWorkspacePanel(container);
        auto second = panelHost(again);
        QVERIFY(findPanelChild<QScrollArea>(again, MCPDebugKeys::llmRunWorkspaceContent())->isVisible());
    }

    // Pairs each run status with the colour group expected of the header dot. The last row has an
    // empty status, which the test takes as having no run record at all.
    void headerDotAndTile_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("tone");
        QTest::newRow("completed") << QStringLiteral("completed") << QStringLiteral("success");
        QTest::newRow("failed") << QStringLiteral("failed") << QStringLiteral("error");
        QTest::newRow("waiting_user") << QStringLiteral("waiting_user") << QStringLiteral("warning");
        QTest::newRow("running") << QStringLiteral("running") << QStringLiteral("primary");
        QTest::newRow("no run record") << QString() << QStringLiteral("primary");
    }
    // A single sub-agent keeps the panel in the content view, so the header exists even in the row
    // without a run.
    void headerDotAndTile()
    {
        QFETCH(QString, status);
        QFETCH(QString, tone);
        PanelScript script;
        script.workspace.subAgents = {RunSubAgent{.id = QStringLiteral("a"), .runId = QStringLiteral("r1")}};
        if (!status.isEmpty())
            script.workspace.run = RunInfo{.runId = QStringLiteral("r1"), .version = 2, .status = status};
        ProviderContainer container(panelOverrides(&script, Screens::languageOverrides(QStringLiteral("zh_CN"))));
        auto *panel = new RunWorkspacePanel(container);
        auto window = panelHost(panel);
        auto *dot = findPanelChild<QLabel>(panel, MCPDebugKeys::llmRunWorkspaceStatusDot());
        // The dot publishes its colour as a dynamic property, which is read here instead of
        // picking pixels or parsing its style.
        const QColor colour = dot->property("dotColor").value<QColor>();
        const ThemeData &theme = ThemeContextX::of(panel);
        // Success and warning come from the extra status colours, error and primary from the
        // colour scheme. Tones other than the first three fall through to primary.
        const QColor expected = tone == u"success"   ? ThemeContextX::statusVisual(panel).success
                                : tone == u"warning" ? ThemeContextX::statusVisual(panel).warning
                                : tone == u"error"   ? theme.colorScheme.error
                                                     : theme.colorScheme.primary;
        QCOMPARE(colour, expected);
        // With a run the tooltip is the raw status word, for example "waiting_user". Without one
        // it falls back to 运行中, in line with the primary colour.
        QCOMPARE(dot->toolTip(), status.isEmpty() ? QStringLiteral("运行中") : status);
    }

    void tileFrameFollowsItsWidth()
    {
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        auto *tile = new RunWorkspaceTile(container, QStringLiteral("hub"), QString(), QStringLiteral("detail"),
                                          QStringLiteral("运行中"), {});
        auto window = panelHost(tile, 380, 200);
        QCOMPARE(tile->titleText(), QStringLiteral("未命名"));
        QVERIFY(tile->isCompact());
        QVERIFY(tile->statusUnderTitle());
        window->resize(700, 200);
        drain();
        QVERIFY(!tile->isCompact());
        QVERIFY(!tile->statusUnderTitle());
    }

    // Follows one plan section through its first plan, a new revision, the history dialog and a
    // plan without a run id. The fake gateway records its calls, so reading the history too often
    // would be noticed.
    void planSection()
    {
        FakeRunWorkspaceGateway gateway;
        // The list is built by a lambda that is called on the spot, because the language overrides
        // come ready-made and the gateway has to be added before the container takes the list.
        ProviderContainer container([&] {
            std::vector<Override> o = Screens::languageOverrides(QStringLiteral("zh_CN"));
            o.push_back(runWorkspaceGatewayProvider.overrideWithValue(&gateway));
            return o;
        }());
        RunPlan plan;
        plan.runId = QStringLiteral("r1");
        plan.revision = 2;
        // The value is cast from a plain number, and the revision line must still be readable: "第
        // 2 版 · 未知".
        plan.revisionSource = RunPlanRevisionSource(30);
        // A note made of blanks counts as no note, so its label is not built. The reason on the
        // next line is trimmed instead, from " x " to "x".
        plan.note = QStringLiteral("  ");
        plan.reconciliation = {RunPlanReconciliationStatus::stale, QStringLiteral(" x ")};
        plan.steps = {RunPlanNode{.id = QStringLiteral("a"), .title = QStringLiteral("A")},
                      RunPlanNode{.id = QStringLiteral("b"), .title = QStringLiteral("B")}};
        // Two attempts for step "a" and none for "b". The last attempt wins: "a" reads 进行中 with
        // the subtitle "second", although the step itself is pending and the first attempt failed.
        // Step "b" stays 待开始 and has no subtitle, so just one subtitle label exists.
        plan.attempts = {RunPlanAttempt{QStringLiteral("a"), RunPlanAttemptOutcome::failed, QStringLiteral("first")},
                         RunPlanAttempt{QStringLiteral("a"), RunPlanAttemptOutcome::running, QStringLiteral("second")}};
        auto *section = new RunWorkspacePlanSection(container, plan);
        auto window = panelHost(section);
        QCOMPARE(findPanelChild<QLabel>(section, MCPDebugKeys::llmRunPlanRevision())->text(),
                 QStringLiteral("第 2 版 · 未知"));
        auto *reconciliation = findPanelChild<QLabel>(section, MCPDebugKeys::llmRunPlanReconciliation());
        QCOMPARE(reconciliation->text(), QStringLiteral("x"));
        // A stale plan is marked in the error colour. After the change to revising further down,
        // the same label must be in the primary colour.
        QVERIFY(drawnIn(reconciliation, ThemeContextX::of(section).colorScheme.error));
        QVERIFY(!findPanelChild<QLabel>(section, MCPDebugKeys::llmRunPlanNote()));
        const QList<QLabel *> statuses = section->findChildren<QLabel *>(MCPDebugKeys::llmRunPlanNodeStatus());
        QCOMPARE(statuses.size(), 2);
        // A pending step whose last attempt runs.
        QCOMPARE(statuses.at(0)->text(), QStringLiteral("进行中"));
        QCOMPARE(statuses.at(1)->text(), QStringLiteral("待开始"));
        const QList<QLabel *> subtitles = section->findChildren<QLabel *>(MCPDebugKeys::llmRunPlanNodeSubtitle());
        QCOMPARE(subtitles.size(), 1);
        QCOMPARE(subtitles.first()->text(), QStringLiteral("second"));

        plan.reconciliation.status = RunPlanReconciliationStatus::revising;
        plan.note = QStringLiteral(" note ");
        plan.revision = 3;
        // Collapsed before the new plan is set, so that a section which opened itself again on a
        // new revision would be caught.
        section->setExpanded(false);
        section->setPlan(plan);
        drain();
        // A new revision keeps the group's state.
        QVERIFY(!section->isExpanded());
        section->setExpanded(true);
        // The label is looked up again by name. The pointer from the first plan is not reused,
        // since setting a plan can replace the labels inside the section.
        QVERIFY(drawnIn(findPanelChild<QLabel>(section, MCPDebugKeys::llmRunPlanReconciliation()),
                        ThemeContextX::of(section).colorScheme.primary));
        QCOMPARE(findPanelChild<QLabel>(section, MCPDebugKeys::llmRunPlanNote())->text(), QStringLiteral("note"));

        // The history: empty, read once across two openings.
        findPanelChild<QToolButton>(section, MCPDebugKeys::llmRunPlanHistory())->click();
        drain();
        ResponsiveDialog *dialog = openPanelDialog(MCPDebugKeys::llmRunPlanHistoryDialog());
        QVERIFY(dialog);
        QCOMPARE(findPanelChild<QLabel>(dialog, MCPDebugKeys::llmRunPlanHistoryEmpty())->text(),
                 QStringLiteral("暂无计划修订记录"));
        dialog->reject();
        drain();
        findPanelChild<QToolButton>(section, MCPDebugKeys::llmRunPlanHistory())->click();
        drain();
        dialog = openPanelDialog(MCPDebugKeys::llmRunPlanHistoryDialog());
        QVERIFY(dialog);
        QVERIFY(findPanelChild<QLabel>(dialog, MCPDebugKeys::llmRunPlanHistoryEmpty()));
        // Both openings show the empty history, yet the gateway was asked once. An empty answer is
        // therefore kept as an answer and not taken for missing data.
        QCOMPARE(gateway.calls, QStringList{QStringLiteral("planRevisions:r1")});
        dialog->reject();
        drain();

        // Without a run id: no history and no correction.
        plan.runId.clear();
        section->setPlan(plan);
        drain();
        // Checked for null, not for visibility: with no run id the two buttons are not built.
        QVERIFY(!findPanelChild<QToolButton>(section, MCPDebugKeys::llmRunPlanHistory()));
        QVERIFY(!findPanelChild<QToolButton>(section, MCPDebugKeys::llmRunPlanCorrect()));
    }

    // No gateway is overridden here, so the read fails with what the container provides by
    // default. The dialog must still open and show the public text with its code in place of the
    // list.
    void historyFailureShowsThePublicText()
    {
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        QWidget anchor;
        anchor.show();
        fireAndForget(showRunPlanRevisionDialog(&anchor, container, QStringLiteral("r1")));
        // Twenty passes, since the dialog has to appear and the failed read has to travel back
        // into it.
        drain(20);
        ResponsiveDialog *dialog = openPanelDialog(MCPDebugKeys::llmRunPlanHistoryDialog());
        QVERIFY(dialog);
        auto *error = findPanelChild<QLabel>(dialog, MCPDebugKeys::llmRunPlanHistoryError());
        QVERIFY(error);
        QVERIFY2(error->text().contains(u"QX-2000"), qPrintable(error->text()));
        dialog->reject();
        drain();
    }

    // The mode column is an index into the mode box: 0 nextSafeBoundary, 1 afterCurrentStep, 2
    // stopAfterStep, 3 queueNextRun. These rows break if the order of the box changes.
    void guidanceSends_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("sent");
        // clang-format off
        QTest::newRow("stop after step, empty") << QString() << 2 << true;
        // Blank text is refused for modes that carry guidance. Mode 2 in the row above is the
        // exception, since stopping after a step makes sense without words.
        QTest::newRow("blank, next safe") << QStringLiteral("   ") << 0 << false;
        QTest::newRow("blank, queue") << QStringLiteral(" ") << 3 << false;
        // Text that has content goes out exactly as typed, with its spaces. Sub-agent guidance
        // differs here: it is sent trimmed.
        QTest::newRow("untrimmed") << QStringLiteral("  keep  ") << 1 << true;
        // clang-format on
    }
    // Types, picks a mode and submits in the run guidance dialog, then compares the one string
    // recorded by the replaced submitter. In refused rows the submitter must not have been called
    // at all.
    void guidanceSends()
    {
        QFETCH(QString, typed);
        QFETCH(int, mode);
        QFETCH(bool, sent);
        // Declared before the harness because the submitter writes to it by reference and lives
        // inside the harness container.
        QStringList submitted;
        ChatHarness harness([&] {
            std::vector<Override> o = Screens::languageOverrides(QStringLiteral("zh_CN"));
            o.push_back(runGuidanceSubmitterProvider.overrideWithValue(RunGuidanceSubmitter(
                [&submitted](std::optional<QList<llmpb::Attachment>> attachments, QString content,
                             RunGuidanceRuntimeMode chosen, QString runId) -> QCoro::Task<RunGuidanceRuntime> {
                    // Records content, mode, run and attachment count in one string, such as "[
                    // keep  ]RunGuidanceRuntimeMode.afterCurrentStep@r1#0". A missing attachment
                    // list would show as -1, which keeps it apart from an empty list.
                    submitted << (u'[' + content + u']' + enumName(chosen) + u'@' + runId + u'#'
                                  + QString::number(attachments ? attachments->size() : -1));
                    co_return RunGuidanceRuntime{};
                })));
            o.push_back(sameMachineAnswer(false));
            return o;
        }());
        harness.show();
        QWidget anchor;
        ResponsiveDialog *dialog = openGuidanceDialog(anchor, harness.container);
        QVERIFY(dialog);
        findPanelChild<QPlainTextEdit>(dialog, MCPDebugKeys::llmGuideRunInput())->setPlainText(typed);
        findPanelChild<QComboBox>(dialog, MCPDebugKeys::llmGuideRunMode())->setCurrentIndex(mode);
        findPanelChild<QPushButton>(dialog, MCPDebugKeys::llmGuideRunSubmit())->click();
        drain(20);
        if (!sent) {
            QVERIFY(submitted.isEmpty());
            return;
        }
        // Listed in the order of the mode box, so the chosen index picks the expected name.
        const char *modes[] = {"nextSafeBoundary", "afterCurrentStep", "stopAfterStep", "queueNextRun"};
        QCOMPARE(submitted, QStringList{u'[' + typed + u']' + QStringLiteral("RunGuidanceRuntimeMode.")
                                        + QLatin1String(modes[mode]) + QStringLiteral("@r1#0")});
        // The expected text is looked up through the same translation service the dialog uses,
        // with the Chinese text as the fallback, so the check follows the active language.
        QCOMPARE(panelNotice(harness.container),
                 harness.container.read(effectiveI18nProvider)
                     ->tr(QStringLiteral("llm.guidance.accepted"), QStringLiteral("指导已提交")));
    }

    // The panel's close button drops what was picked; the attach toggle only hides it.
    void guidancePanelCloseDropsAttachments_data()
    {
        QTest::addColumn<QString>("closer");
        QTest::addColumn<int>("sentAttachments");
        QTest::newRow("attach toggle keeps") << MCPDebugKeys::llmGuideRunAttach() << 1;
        QTest::newRow("panel close drops") << MCPDebugKeys::chatAttachmentClose() << 0;
    }
    // Attaches one file, hides the attachment panel in one of two ways, reopens it and submits.
    // The rows differ in whether the file is still there afterwards, both on screen and in what is
    // sent.
    void guidancePanelCloseDropsAttachments()
    {
        QFETCH(QString, closer);
        QFETCH(int, sentAttachments);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A real file is written, because the picker answer is a path and the attachment is made
        // from what lies there.
        const QString notes = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("guidance");
        file.close();
        FakePlatform platform;
        // The fake picker takes its answers from this queue. One answer holding one path stands
        // for one visit to the picker with one file chosen.
        platform.filePicker->answers.push_back({notes});
        QList<int> sent;
        ProviderContainer container([&] {
            std::vector<Override> o = Screens::languageOverrides(QStringLiteral("zh_CN"));
            o.push_back(runGuidanceSubmitterProvider.overrideWithValue(
                RunGuidanceSubmitter([&sent](std::optional<QList<llmpb::Attachment>> attachments, QString,
                                             RunGuidanceRuntimeMode, QString) -> QCoro::Task<RunGuidanceRuntime> {
                    // Keeps just the count. The dropping row expects 0, not -1, so an empty list
                    // is handed over even after the attachments were thrown away.
                    sent << int(attachments ? attachments->size() : -1);
                    co_return RunGuidanceRuntime{};
                })));
            o.push_back(sameMachineAnswer(true));
            return o;
        }());
        QWidget anchor;
        ResponsiveDialog *dialog = openGuidanceDialog(anchor, container);
        QVERIFY(dialog);
        findPanelChild<QToolButton>(dialog, MCPDebugKeys::llmGuideRunAttach())->click();
        drain();
        findPanelChild<QAbstractButton>(dialog, QStringLiteral("chat_attachment_pick_files"))->click();
        drain();
        QCOMPARE(dialog->findChildren<QWidget *>(MCPDebugKeys::chatAttachmentChip()).size(), 1);
        // The button comes from the row: either the attach button pressed a second time or the
        // panel's own close button. Both take the panel away, which is checked next, so the
        // difference can be seen only after reopening.
        findPanelChild<QAbstractButton>(dialog, closer)->click();
        drain();
        QVERIFY(!findPanelChild<QWidget>(dialog, MCPDebugKeys::chatAttachmentPanel()));
        // Reopened, the panel shows what is still pending.
        findPanelChild<QToolButton>(dialog, MCPDebugKeys::llmGuideRunAttach())->click();
        drain();
        QCOMPARE(dialog->findChildren<QWidget *>(MCPDebugKeys::chatAttachmentChip()).size(), sentAttachments);
        findPanelChild<QPlainTextEdit>(dialog, MCPDebugKeys::llmGuideRunInput())
            ->setPlainText(QStringLiteral("see notes"));
        findPanelChild<QPushButton>(dialog, MCPDebugKeys::llmGuideRunSubmit())->click();
        drain(20);
        // Comparing the whole list also proves that one click on submit sent the guidance once.
        QCOMPARE(sent, QList<int>{sentAttachments});
    }

    // The field's name must stay readable after typing has begun, which a placeholder text could
    // not offer. The expected label is taken from the translation service in English.
    void guidanceFieldHasAStandingCaption()
    {
        ProviderContainer container([] {
            std::vector<Override> o = Screens::languageOverrides(QStringLiteral("en_US"));
            o.push_back(sameMachineAnswer(false));
            return o;
        }());
        QWidget anchor;
        ResponsiveDialog *dialog = openGuidanceDialog(anchor, container);
        QVERIFY(dialog);
        auto *caption = findPanelChild<QLabel>(dialog, MCPDebugKeys::llmGuideRunInputLabel());
        QVERIFY(caption);
        auto *field = findPanelChild<QPlainTextEdit>(dialog, MCPDebugKeys::llmGuideRunInput());
        const QString label = container.read(effectiveI18nProvider)
                                  ->tr(QStringLiteral("llm.guidance.content"), QStringLiteral("补充说明"));
        QCOMPARE(caption->text(), label);
        // The buddy link ties the label to the field for keyboard access, and the accessible name
        // gives assistive tools the same text.
        QCOMPARE(caption->buddy(), field);
        QCOMPARE(field->accessibleName(), label);
        field->setPlainText(QStringLiteral("typed"));
        drain();
        // Still there once the field holds text, above it.
        QVERIFY(caption->isVisible());
        // Compares the bottom edge of the caption with the top edge of the field. Both are mapped
        // to the dialog first, because the two widgets may sit in different parents.
        QVERIFY(caption->mapTo(dialog, QPoint(0, caption->height())).y() <= field->mapTo(dialog, QPoint()).y());
        dialog->reject();
        drain();
    }

    // The folder button depends on a check that takes time. Until it answers, files can be picked
    // but folders are not offered; a positive answer adds the button to the panel that is already
    // open.
    void guidanceFolderWaitsForTheSameMachineAnswer()
    {
        AsyncResult<bool> answer;
        ProviderContainer container([&] {
            std::vector<Override> o = Screens::languageOverrides(QStringLiteral("zh_CN"));
            o.push_back(sameMachineCheckProvider.overrideWithValue(SameMachineCheck([answer]() -> QCoro::Task<bool> {
                // The captured result is const inside the lambda and belongs to the closure.
                // Awaiting a local copy keeps it in the coroutine frame, and since copies share
                // state, resolving the outer one still ends the wait.
                AsyncResult<bool> wait = answer;
                const bool same = co_await wait;
                co_return same;
            })));
            return o;
        }());
        QWidget anchor;
        ResponsiveDialog *dialog = openGuidanceDialog(anchor, container);
        QVERIFY(dialog);
        findPanelChild<QToolButton>(dialog, MCPDebugKeys::llmGuideRunAttach())->click();
        drain();
        QVERIFY(findPanelChild<QWidget>(dialog, QStringLiteral("chat_attachment_pick_files")));
        QVERIFY(!findPanelChild<QWidget>(dialog, QStringLiteral("chat_attachment_pick_folder")));
        answer.resolve(true);
        drain();
        QVERIFY(findPanelChild<QWidget>(dialog, QStringLiteral("chat_attachment_pick_folder")));
        dialog->reject();
        drain();
    }

    // Checks how pending files become attachment messages, locally and remotely, and then how a
    // MIME type is guessed from a name.
    void attachmentMessages()
    {
        // The image comes before the folder on purpose. The remote case depends on this order to
        // show how far the work got before it was refused.
        const QList<PendingChatAttachment> pending{
            {QStringLiteral("a.png"), QStringLiteral("/tmp/a.png"), 10, QStringLiteral("image/png"), true, false},
            {QStringLiteral("demo"), QStringLiteral("/tmp/demo"), 0, QStringLiteral("inode/directory"), false, true}};
        int uploads = 0;
        // Stands in for the upload: it counts the calls and returns a message that echoes kind,
        // name and type.
        RunAttachmentUpload upload = [&uploads](llmpb::AttachmentKind kind, QString mime, QString name, QString,
                                                QString, qint64) -> QCoro::Task<llmpb::Attachment> {
            ++uploads;
            llmpb::Attachment message;
            message.set_kind(kind);
            message.set_name(toWire(name));
            message.set_mime_type(toWire(mime));
            co_return message;
        };
        // On the same machine nothing is uploaded. Both entries keep their order and the folder is
        // passed on by its path.
        const QList<llmpb::Attachment> local = waitForTask(buildAttachmentMessages(pending, true, QString(), upload));
        QCOMPARE(local.size(), 2);
        QCOMPARE(fromWire(local.at(1).url()), QStringLiteral("/tmp/demo"));
        QCOMPARE(local.at(1).kind(), llmpb::ATTACHMENT_KIND_FOLDER);
        QCOMPARE(local.at(0).kind(), llmpb::ATTACHMENT_KIND_IMAGE);
        QCOMPARE(uploads, 0);
        try {
            waitForTask(buildAttachmentMessages(pending, false, QStringLiteral("p"), upload));
            QFAIL("a remote folder was accepted");
        } catch (const StateError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Remote folder attachments are not supported"));
            QCOMPARE(publicErrorMessage(error), publicErrorMessage(StateError(QString::fromUtf8(error.what()))));
        }
        // The image had already been uploaded when the folder was refused. The entries are handled
        // one by one, with no check of the whole list beforehand.
        QCOMPARE(uploads, 1);
        // The guess ignores case and uses what follows the last dot: "archive.tar.gz" counts as
        // gz. A name without a dot is looked up as a whole, so "pdf" gives application/pdf, while
        // "README" and ".bashrc" match nothing and get application/octet-stream.
        QCOMPARE(guessAttachmentMimeType(QStringLiteral("Report.PDF")), QStringLiteral("application/pdf"));
        QCOMPARE(guessAttachmentMimeType(QStringLiteral("archive.tar.gz")), QStringLiteral("application/gzip"));
        QCOMPARE(guessAttachmentMimeType(QStringLiteral("README")), QStringLiteral("application/octet-stream"));
        QCOMPARE(guessAttachmentMimeType(QStringLiteral(".bashrc")), QStringLiteral("application/octet-stream"));
        QCOMPARE(guessAttachmentMimeType(QStringLiteral("pdf")), QStringLiteral("application/pdf"));
    }

    // Compares three tiles that differ in id, run version and status to see which buttons each one
    // offers, then interrupts one of them until it succeeds.
    void subAgentActionsAndRequestIds()
    {
        FakeSubAgentControl control;
        ProviderContainer container([&] {
            std::vector<Override> o = Screens::languageOverrides(QStringLiteral("zh_CN"));
            o.push_back(runSubAgentControlGatewayProvider.overrideWithValue(&control));
            return o;
        }());
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        auto *running = new RunWorkspaceSubAgentTile(container, runningAgent(QStringLiteral("a")), 0, column);
        // This agent has no id but a valid run version of 3, so the missing buttons can be traced
        // to the id alone.
        RunSubAgent noId = runningAgent(QString());
        auto *idle = new RunWorkspaceSubAgentTile(container, noId, 3, column);
        RunSubAgent background = runningAgent(QStringLiteral("c"));
        // The status says nothing here and the background flag decides: the tile reads 后台运行 and
        // can still be guided.
        background.status = RunSubAgentStatus::unspecified;
        background.background = true;
        auto *backgrounded = new RunWorkspaceSubAgentTile(container, background, 3, column);
        layout->addWidget(running);
        layout->addWidget(idle);
        layout->addWidget(backgrounded);
        auto window = panelHost(column);
        // Run version 0: interrupt, no guide; no id: nothing.
        QVERIFY(findPanelChild<QToolButton>(running, MCPDebugKeys::llmInterruptSubAgent(QStringLiteral("a"))));
        QVERIFY(!findPanelChild<QToolButton>(running, MCPDebugKeys::llmGuideSubAgent(QStringLiteral("a"))));
        QVERIFY(idle->findChildren<QToolButton *>().isEmpty());
        QVERIFY(findPanelChild<QToolButton>(backgrounded, MCPDebugKeys::llmGuideSubAgent(QStringLiteral("c"))));
        QCOMPARE(findPanelChild<QLabel>(backgrounded, MCPDebugKeys::runWorkspaceTileStatus())->text(),
                 QStringLiteral("后台运行"));
        QCOMPARE(findPanelChild<QLabel>(running, MCPDebugKeys::runWorkspaceTileDetail())->text(),
                 QStringLiteral("等待进度更新"));
        // Four distinct ids for two tiles.
        const QSet<QString> ids{running->interruptRequestId(), running->guidanceRequestId(),
                                backgrounded->interruptRequestId(), backgrounded->guidanceRequestId()};
        // A set drops duplicates, so a size of 4 means that no two ids are equal, neither within a
        // tile nor between the tiles.
        QCOMPARE(ids.size(), 4);
        // The ids must be version 4 UUIDs, the random kind.
        QCOMPARE(QUuid::fromString(running->interruptRequestId()).version(), QUuid::Random);

        // Two failures and one success. The three clicks must carry the same request id, so that a
        // repeated attempt can be recognised as the same request. Only after the success does the
        // tile take a new id for the next interrupt.
        control.failures = 2;
        const QString first = running->interruptRequestId();
        for (int i = 0; i < 3; ++i) {
            findPanelChild<QToolButton>(running, MCPDebugKeys::llmInterruptSubAgent(QStringLiteral("a")))->click();
            drain();
        }
        QCOMPARE(control.interrupts, QStringList({first, first, first}));
        QVERIFY(panelNotice(container) == QStringLiteral("子任务已中断"));
        QVERIFY(running->interruptRequestId() != first);
        QVERIFY(
            findPanelChild<QToolButton>(running, MCPDebugKeys::llmInterruptSubAgent(QStringLiteral("a")))->isEnabled());
    }

    // Guides one sub-agent twice, first with blanks and then with text, using the same tile so
    // that the handling of its request id can be followed.
    void subAgentGuidance()
    {
        FakeSubAgentControl control;
        ProviderContainer container([&] {
            std::vector<Override> o = Screens::languageOverrides(QStringLiteral("zh_CN"));
            o.push_back(runSubAgentControlGatewayProvider.overrideWithValue(&control));
            return o;
        }());
        auto *tile = new RunWorkspaceSubAgentTile(container, runningAgent(QStringLiteral("a")), 3);
        auto window = panelHost(tile);
        const QString first = tile->guidanceRequestId();
        const QString key = MCPDebugKeys::llmGuideSubAgent(QStringLiteral("a"));
        // The blank text comes first. The later send still carries the first id, so a blank
        // submission neither calls the gateway nor uses up the id.
        for (const QString &typed : {QStringLiteral("   "), QStringLiteral("  more detail  ")}) {
            findPanelChild<QToolButton>(tile, key)->click();
            drain();
            ResponsiveDialog *dialog = openPanelDialog(MCPDebugKeys::llmGuideSubAgentDialog());
            QVERIFY(dialog);
            auto *field = findPanelChild<QPlainTextEdit>(dialog, MCPDebugKeys::llmGuideSubAgentInput());
            // One character over the limit: the field cuts the text to 16000. The next line
            // replaces it, so the long text is never submitted.
            field->setPlainText(QString(16001, u'x'));
            QCOMPARE(field->toPlainText().size(), 16000);
            field->setPlainText(typed);
            findPanelChild<QPushButton>(dialog, MCPDebugKeys::llmGuideSubAgentSubmit())->click();
            drain();
        }
        // Blank guidance sends nothing; the text goes trimmed with the run version.
        QCOMPARE(control.guides, QStringList{QStringLiteral("more detail@3#") + first});
        QCOMPARE(panelNotice(container), QStringLiteral("追加引导已发送"));
        QVERIFY(tile->guidanceRequestId() != first);
        QVERIFY(findPanelChild<QToolButton>(tile, key)->isEnabled());
    }

    // Replaces the first of two sub-agents and checks that the request ids follow the agent and
    // not the position in the list.
    void subAgentTilesAreKeyedById()
    {
        PanelScript script;
        script.workspace.subAgents = {runningAgent(QStringLiteral("a")), runningAgent(QStringLiteral("b"))};
        ProviderContainer container(panelOverrides(&script, Screens::languageOverrides(QStringLiteral("zh_CN"))));
        auto *panel = new RunWorkspacePanel(container);
        auto window = panelHost(panel);
        RunWorkspaceSubAgentTile *a = panel->content()->subAgentTile(QStringLiteral("a"));
        QVERIFY(a);
        // The ids are copied into strings, because the tile of "a" goes away with its agent and
        // its pointer must not be used after the update.
        const QString aInterrupt = a->interruptRequestId();
        const QString aGuide = a->guidanceRequestId();
        // A new sub-agent in the first position gets ids of its own; b keeps its tile.
        RunWorkspaceSubAgentTile *b = panel->content()->subAgentTile(QStringLiteral("b"));
        const QString bInterrupt = b->interruptRequestId();
        // "n" takes the place that "a" had. A tile reused by position would hand the ids of "a" to
        // "n", and a request for one agent would look like a repeat for another.
        script.workspace.subAgents = {runningAgent(QStringLiteral("n")), runningAgent(QStringLiteral("b"))};
        container.invalidate(currentRunWorkspaceProvider);
        drain();
        RunWorkspaceSubAgentTile *n = panel->content()->subAgentTile(QStringLiteral("n"));
        QVERIFY(n);
        QVERIFY(n->interruptRequestId() != aInterrupt);
        QVERIFY(n->guidanceRequestId() != aGuide);
        QCOMPARE(panel->content()->subAgentTile(QStringLiteral("b"))->interruptRequestId(), bInterrupt);
        QVERIFY(!panel->content()->subAgentTile(QStringLiteral("a")));
    }

    // Covers the summary line, the three kinds of cost lines and the warning for an uncollected
    // amount, first without such an amount in the summary and then with one.
    void costSection()
    {
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        // Taken from the registry at run time, so the test works with whatever feature comes first
        // in the catalogue.
        const FeatureInfo &known = FeatureRegistry::instance().catalogue().first();
        RunCostSummary summary;
        summary.settlement = RunCostSettlementState::partial;
        summary.reservedAmount = 9;
        // The lines have one trait each. The first has a count and shows "1 项". The second has
        // 3145728 bytes, which is 3 times 1048576 and shows "3.0 MiB". The third has a registered
        // key and also a localized name, and the registry's name wins over 别名.
        summary.entries = {
            RunCostLine{.featureKey = QStringLiteral("meter.one"), .itemCount = 1},
            RunCostLine{.featureKey = QStringLiteral("meter.bytes"),
                        .byteCount = 3145728,
                        .settlement = RunCostSettlementState::partial},
            RunCostLine{.featureKey = known.key,
                        .localizedNames = {LocalizedName{int(tessaramundelion::common::LANGUAGE_ZH_CN),
                                                         QStringLiteral("别名")}},
                        .uncollectedAmount = 2},
        };
        auto *section = new RunWorkspaceCostSection(container, summary);
        auto window = panelHost(section);
        const ThemeData &theme = ThemeContextX::of(section);
        QVERIFY(drawnIn(findPanelChild<QLabel>(section, MCPDebugKeys::runCostSettlement()), theme.colorScheme.error));
        QCOMPARE(findPanelChild<QLabel>(section, MCPDebugKeys::runCostSettlement())->text(),
                 QStringLiteral("部分结算 · 预留 9 · 已结算 0 · 已释放 0"));
        // The third line has 2 uncollected, but the warning looks at the amount in the summary,
        // which is still zero.
        QVERIFY(!findPanelChild<QLabel>(section, MCPDebugKeys::runCostUncollectedFailure()));
        const QList<QLabel *> names = section->findChildren<QLabel *>(MCPDebugKeys::runCostEntryName());
        QCOMPARE(names.at(0)->text(), QStringLiteral("meter.one"));
        QCOMPARE(names.at(2)->text(), known.name);
        const QList<QLabel *> details = section->findChildren<QLabel *>(MCPDebugKeys::runCostEntryDetail());
        QCOMPARE(details.at(0)->text(), QStringLiteral("1 项"));
        QCOMPARE(details.at(1)->text(), QStringLiteral("3.0 MiB"));
        const QList<QLabel *> lines = section->findChildren<QLabel *>(MCPDebugKeys::runCostEntrySettlement());
        // A partial settlement colours the summary line as an error but not a single entry. For an
        // entry it is the uncollected amount that does so.
        QVERIFY(!drawnIn(lines.at(1), theme.colorScheme.error));
        QVERIFY(drawnIn(lines.at(2), theme.colorScheme.error));

        // Now the summary has an uncollected amount of its own: the warning appears with the
        // amount and its code, and the settlement line gains the ending " · 未收 5".
        summary.uncollectedAmount = 5;
        section->setSummary(summary);
        drain();
        auto *warning = findPanelChild<QLabel>(section, MCPDebugKeys::runCostUncollectedFailure());
        QVERIFY(warning);
        QVERIFY(warning->text().contains(u"5 积分"));
        QVERIFY(warning->text().contains(u"QX-8009"));
        QVERIFY(findPanelChild<QLabel>(section, MCPDebugKeys::runCostSettlement())->text().endsWith(u" · 未收 5"));
    }

    // The dialog starts with the old text and accepts a correction only if it differs from it
    // after trimming and is not blank.
    void memoryCorrectionDialog()
    {
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        QWidget anchor;
        anchor.show();
        // The outer optional tells whether the dialog has finished, the inner one whether it
        // returned a text. The final comparison needs both to be filled.
        std::optional<std::optional<QString>> result;
        // The lambda is kept in a named variable because its captures are used again after the
        // co_await. A temporary closure would be gone by then.
        auto run = [&]() -> QCoro::Task<> {
            auto ask = showProjectMemoryCorrectionDialog(&anchor, container, QStringLiteral("old fact"));
            result = co_await ask;
        };
        fireAndForget(run());
        drain();
        ResponsiveDialog *dialog = openPanelDialog(MCPDebugKeys::llmProjectMemoryCorrectionDialog());
        QVERIFY(dialog);
        // A click beside the dialog must not close it, so typed text is not lost by accident.
        QVERIFY(!dialog->barrierDismissible());
        auto *field = findPanelChild<QPlainTextEdit>(dialog, MCPDebugKeys::llmProjectMemoryCorrectionText());
        auto *submit = findPanelChild<QPushButton>(dialog, MCPDebugKeys::llmProjectMemoryCorrectionSubmit());
        QCOMPARE(field->toPlainText(), QStringLiteral("old fact"));
        // First the old text with extra spaces, then blanks alone. Each submit must leave the
        // dialog open; the variable result stays unset until the accepted text further down.
        for (const QString &text : {QStringLiteral("  old fact "), QStringLiteral("   ")}) {
            field->setPlainText(text);
            submit->click();
            drain();
            QVERIFY(dialog->isVisible());
        }
        field->setPlainText(QString(5000, u'x'));
        // The field cuts the input to 4096 characters, a lower limit than that of the sub-agent
        // guidance.
        QCOMPARE(field->toPlainText().size(), 4096);
        field->setPlainText(QStringLiteral(" new fact "));
        submit->click();
        drain();
        QCOMPARE(result, std::optional<std::optional<QString>>(QStringLiteral("new fact")));
    }

    // Runs the three actions on one memory under different conditions: without a project,
    // cancelled, and with a project whose services fail. The busy mark must be gone at the end in
    // each checked case.
    void memoryReviewActions()
    {
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        // The harness is told to have no project, so confirming has nothing to act on.
        harness.container.notifier(currentProjectProvider).setProject(std::nullopt);
        drain();
        const ProjectMemory memory{
            .id = QStringLiteral("m1"), .content = QStringLiteral("fact"), .secondaryText = QStringLiteral("why")};
        auto *section = new ProjectMemoryReviewSection(harness.container, {memory});
        auto window = panelHost(section);
        QVERIFY(findPanelChild<QLabel>(section, MCPDebugKeys::llmProjectMemorySecondary()));
        // Without a project: the busy mark, then nothing.
        findPanelChild<QToolButton>(section, MCPDebugKeys::llmProjectMemoryConfirm(QStringLiteral("m1")))->click();
        // Checked before the event loop runs. The mark and the disabled button must be set within
        // the click itself, or a fast second click could start the action again.
        QVERIFY(section->isBusy(QStringLiteral("m1")));
        QVERIFY(!findPanelChild<QToolButton>(section, MCPDebugKeys::llmProjectMemoryConfirm(QStringLiteral("m1")))
                     ->isEnabled());
        drain(20);
        QVERIFY(!section->isBusy(QStringLiteral("m1")));
        // Ending early for lack of a project is silent: neither success nor failure is reported.
        QVERIFY(!harness.container.read(appFeedbackProvider));

        // Cancel calls nothing.
        findPanelChild<QToolButton>(section, MCPDebugKeys::llmProjectMemoryCorrect(QStringLiteral("m1")))->click();
        drain();
        ResponsiveDialog *dialog = openPanelDialog(MCPDebugKeys::llmProjectMemoryCorrectionDialog());
        QVERIFY(dialog);
        findPanelChild<QPushButton>(dialog, MCPDebugKeys::llmProjectMemoryCorrectionCancel())->click();
        drain(20);
        QVERIFY(!section->isBusy(QStringLiteral("m1")));
        QVERIFY(!harness.container.read(appFeedbackProvider));

        // This edition's services with a project: each action ends in the public text.
        harness.container.notifier(currentProjectProvider)
            .setProject(chatProject(QStringLiteral("p"), QStringLiteral("t")));
        drain();
        for (const QString &key : {MCPDebugKeys::llmProjectMemoryConfirm(QStringLiteral("m1")),
                                   MCPDebugKeys::llmProjectMemoryRevoke(QStringLiteral("m1"))}) {
            // Both actions end with the same text, so the text alone could be left over from the
            // first. The id has to grow for each of them.
            const int before = noticeId(harness.container);
            findPanelChild<QToolButton>(section, key)->click();
            drain(20);
            QVERIFY(noticeId(harness.container) > before);
            QVERIFY2(panelNotice(harness.container).contains(u"QX-2000"), qPrintable(panelNotice(harness.container)));
            QVERIFY(!section->isBusy(QStringLiteral("m1")));
        }
        // The correction goes through its dialog first, therefore it is tried apart from the two
        // actions that need a single click.
        const int beforeCorrection = noticeId(harness.container);
        findPanelChild<QToolButton>(section, MCPDebugKeys::llmProjectMemoryCorrect(QStringLiteral("m1")))->click();
        drain();
        dialog = openPanelDialog(MCPDebugKeys::llmProjectMemoryCorrectionDialog());
        findPanelChild<QPlainTextEdit>(dialog, MCPDebugKeys::llmProjectMemoryCorrectionText())
            ->setPlainText(QStringLiteral("other"));
        findPanelChild<QPushButton>(dialog, MCPDebugKeys::llmProjectMemoryCorrectionSubmit())->click();
        drain(20);
        QVERIFY(noticeId(harness.container) > beforeCorrection);
        QVERIFY2(panelNotice(harness.container).contains(u"QX-2000"), qPrintable(panelNotice(harness.container)));
    }

    // Starts a second confirmation while the first is still held, to show that the busy state is
    // kept per memory and does not block the whole section.
    void twoMemoriesCanBeBusyAtOnce()
    {
        FakeGateway gateway;
        AsyncResult<bool> gate;
        // The gateway holds a copy of the gate. Both copies share their state, so resolving the
        // local one later releases the calls waiting in the gateway.
        gateway.project->trustGate = gate;
        ChatHarness harness([&] {
            std::vector<Override> o = Screens::languageOverrides(QStringLiteral("zh_CN"));
            o.push_back(projectMemoryReviewServiceProvider.overrideWithValue(&gateway.service));
            return o;
        }());
        harness.show();
        const QList<ProjectMemory> memories{
            ProjectMemory{.id = QStringLiteral("m1"), .content = QStringLiteral("one")},
            ProjectMemory{.id = QStringLiteral("m2"), .content = QStringLiteral("two")}};
        auto *section = new ProjectMemoryReviewSection(harness.container, memories);
        auto window = panelHost(section);
        findPanelChild<QToolButton>(section, MCPDebugKeys::llmProjectMemoryConfirm(QStringLiteral("m1")))->click();
        drain();
        findPanelChild<QToolButton>(section, MCPDebugKeys::llmProjectMemoryConfirm(QStringLiteral("m2")))->click();
        drain();
        // Both calls have reached the gateway although neither has finished, so they are not
        // queued one behind the other.
        QCOMPARE(gateway.project->trusts.size(), 2);
        QVERIFY(section->isBusy(QStringLiteral("m1")));
        QVERIFY(section->isBusy(QStringLiteral("m2")));
        // While a memory is being confirmed its other buttons are locked as well, here revoke, so
        // that two opposite actions cannot overlap on it.
        QVERIFY(!findPanelChild<QToolButton>(section, MCPDebugKeys::llmProjectMemoryRevoke(QStringLiteral("m1")))
                     ->isEnabled());
        // One resolve ends both waits. Success leaves no notice, in contrast to the failing
        // services in the previous test.
        gate.resolve(true);
        drain(20);
        QVERIFY(!section->isBusy(QStringLiteral("m1")));
        QVERIFY(!section->isBusy(QStringLiteral("m2")));
        QVERIFY(!harness.container.read(appFeedbackProvider));
    }

    // In a wide window the panel stands beside the chat. It yields to the files panel and comes
    // back after it, and it takes no space when it has nothing to show.
    void chatPagePlacesThePanelBeside()
    {
        PanelScript script;
        script.cost.entries = {RunCostLine{.featureKey = QStringLiteral("k"), .itemCount = 1}};
        ChatHarness harness(panelOverrides(&script, Screens::languageOverrides(QStringLiteral("zh_CN"))));
        harness.show();
        auto *page = new LLMChatPage(harness.container, std::nullopt);
        auto window = panelHost(page, 1600, 850);
        auto *panel = findPanelChild<RunWorkspacePanel>(page, MCPDebugKeys::llmRunWorkspacePanel());
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        // The panel keeps a fixed width of 358 in the 1600 pixel window.
        QCOMPARE(panel->width(), 358);
        // The files panel wins.
        harness.container.notifier(chatProjectFilesVisibleProvider).set(true);
        drain();
        QVERIFY(!panel->isVisible());
        harness.container.notifier(chatProjectFilesVisibleProvider).set(false);
        drain();
        QVERIFY(panel->isVisible());
        // Nothing to show: no space.
        script.cost = {};
        harness.container.invalidate(currentRunCostSummaryProvider);
        drain();
        QVERIFY(!panel->isVisible());
    }

    // In an 800 pixel window there is no room beside the chat, so a button opens the workspace as
    // a modal sheet. The test then widens the window and finally empties the data to see the
    // button go for either reason.
    void narrowChatPageOpensTheWorkspaceAsASheet()
    {
        PanelScript script;
        script.cost.entries = {RunCostLine{.featureKey = QStringLiteral("k"), .itemCount = 1}};
        ChatHarness harness(panelOverrides(&script, Screens::languageOverrides(QStringLiteral("zh_CN"))));
        harness.show();
        auto *page = new LLMChatPage(harness.container, std::nullopt);
        auto window = panelHost(page, 800, 800);
        // The panel beside the chat is built but hidden. It is found once here and must become
        // visible later without the page being rebuilt.
        auto *beside = findPanelChild<RunWorkspacePanel>(page, MCPDebugKeys::llmRunWorkspacePanel());
        QVERIFY(beside);
        QVERIFY(!beside->isVisible());
        auto *open = findPanelChild<QToolButton>(page, MCPDebugKeys::llmOpenRunWorkspace());
        QVERIFY(open);
        QVERIFY(open->isVisible());
        QCOMPARE(open->toolTip(), QStringLiteral("执行工作区"));
        // The guide gives way to the run workspace.
        auto *guide = page->findChild<QWidget *>(MCPDebugKeys::llmWorkspaceGuide());
        // The guide may be missing or hidden, both are accepted. Visibility is asked relative to
        // the window, which leaves the state of the window itself out of it.
        QVERIFY(!guide || !guide->isVisibleTo(window.get()));
        open->click();
        drain();
        auto *sheet = window->findChild<QDialog *>(MCPDebugKeys::llmRunWorkspaceSheet());
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QVERIFY(sheet->isModal());
        QCOMPARE(sheet->windowTitle(), QStringLiteral("执行工作区"));
        QCOMPARE(sheet->height(), 450); // 9/16 of the window
        // Narrower than the 800 pixel window, so the width does not simply follow the window.
        QCOMPARE(sheet->width(), 640);
        // The sheet has a panel of its own. The one beside the chat stays where it is and is used
        // again after the sheet has closed.
        auto *inSheet = sheet->findChild<RunWorkspacePanel *>();
        QVERIFY(inSheet);
        QCOMPARE(inSheet->height(), 396); // 0.88 of the sheet
        QVERIFY(inSheet->view() == RunWorkspacePanel::View::content);
        QVERIFY(Screens::shoot(sheet, QStringLiteral("llm_run_workspace_sheet_zh_CN.png")));
        sheet->reject();
        drain();
        // Looked up again and expected to be null: the sheet is deleted after closing, not merely
        // hidden, so repeated openings do not pile up.
        QVERIFY(!window->findChild<QDialog *>(MCPDebugKeys::llmRunWorkspaceSheet()));
        // Wide again: the panel stands beside and the button goes.
        window->resize(1600, 850);
        drain();
        QVERIFY(beside->isVisible());
        QVERIFY(!open->isVisible());
        // Nothing to show: no button either.
        window->resize(800, 800);
        // At this width the button would be shown as long as the cost line existed, so its absence
        // comes from the data and not from the layout.
        script.cost = {};
        harness.container.invalidate(currentRunCostSummaryProvider);
        drain();
        QVERIFY(!open->isVisible());
    }

    // Fills the read-only sections together, checks their order and contents, and then changes
    // parts of the data to see which state survives.
    void placesTheReadOnlySections()
    {
        using run_workspace::ContentEntry;
        PanelScript script;
        fillReadOnlySections(script, true);
        ProviderContainer container(panelOverrides(&script, Screens::languageOverrides(QStringLiteral("zh_CN"))));
        auto *panel = new RunWorkspacePanel(container);
        // The window is tall enough to lay out the sections at full height, so their positions can
        // be compared directly.
        auto window = panelHost(panel, 380, 3000);
        QCOMPARE(panel->view(), RunWorkspacePanel::View::content);
        QCOMPARE(panel->content()->shownEntries(),
                 (QList<ContentEntry>{
                     ContentEntry::metrics, ContentEntry::executionRoute, ContentEntry::instructionSources,
                     ContentEntry::contextWindow, ContentEntry::executionTiming, ContentEntry::runtimeMetrics,
                     ContentEntry::conceptGraph, ContentEntry::technicalDetails, ContentEntry::artifacts}));
        // clang-format off
        const std::pair<const char *, const char *> placed[] = {
            {"execution_route", MCPDebugKeys::text::llmExecutionRoutes},
            {"instruction_sources", MCPDebugKeys::text::llmRunInstructionSources},
            {"context_window", MCPDebugKeys::text::llmRunContextWindow},
            {"execution_timing", MCPDebugKeys::text::llmRunExecutionTiming},
            {"runtime_metrics", MCPDebugKeys::text::llmRunRuntimeMetrics},
            {"concept_graph", MCPDebugKeys::text::llmRunConceptGraph},
            {"technical_details", MCPDebugKeys::text::llmRunTechnicalDetails},
            {"artifacts", MCPDebugKeys::text::llmRunArtifacts},
        };
        // clang-format on
        int lastTop = panelEntry(panel, "metrics")->y();
        for (const auto &[place, section] : placed) {
            QWidget *slot = panelEntry(panel, place);
            QVERIFY2(slot->isVisible(), place);
            // Searches inside the slot, not in the whole panel, so a section placed in the wrong
            // slot is noticed.
            QVERIFY2(findPanelChild<QWidget>(slot, QString::fromLatin1(section)), section);
            QVERIFY2(slot->y() > lastTop, place);
            lastTop = slot->y();
        }
        QCOMPARE(
            panelEntry(panel, "execution_route")->findChildren<run_workspace::ExecutionRouteReceiptTile *>().size(), 1);
        // Valid until the tool calls change, as the entry is then built anew. It is looked up
        // again after that update.
        auto *details = findPanelChild<run_workspace::ExpandableEntry>(panel, MCPDebugKeys::llmRunTechnicalDetails());
        QVERIFY(!details->isExpanded());
        const QList<run_workspace::RunWorkspaceToolCallTile *> calls =
            details->findChildren<run_workspace::RunWorkspaceToolCallTile *>();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(0)->statusText(), QStringLiteral("已完成"));
        QCOMPARE(calls.at(1)->statusText(), QStringLiteral("执行中"));
        QVERIFY(calls.at(0)->accessibleName().startsWith(QStringLiteral("read_file，已完成")));
        QCOMPARE(calls.at(0)->objectName(), MCPDebugKeys::llmRunToolCallTile());
        // Tool calls only: no artifact under technical details.
        QVERIFY(details->findChildren<run_workspace::RunWorkspaceArtifactTile *>().isEmpty());
        QCOMPARE(panelEntry(panel, "artifacts")->findChildren<run_workspace::RunWorkspaceArtifactTile *>().size(), 1);
        QCOMPARE(findPanelChild<run_workspace::RunWorkspaceContextWindow>(panel, MCPDebugKeys::llmRunContextWindow())
                     ->bar()
                     ->value(),
                 375);

        // An opened entry stays open when another section's data changes.
        details->setExpanded(true);
        // A copy of the first artifact with an id of its own. Nothing in the tool calls changes,
        // so the opened entry has no reason to close.
        script.workspace.artifacts.append(script.workspace.artifacts.first());
        script.workspace.artifacts.last().id = QStringLiteral("a2");
        container.invalidate(currentRunWorkspaceProvider);
        drain();
        QCOMPARE(panelEntry(panel, "artifacts")->findChildren<run_workspace::RunWorkspaceArtifactTile *>().size(), 2);
        QVERIFY(findPanelChild<run_workspace::ExpandableEntry>(panel, MCPDebugKeys::llmRunTechnicalDetails())
                    ->isExpanded());
        // New tool calls rebuild the entry and keep it open.
        script.workspace.toolCalls.removeLast();
        container.invalidate(currentRunWorkspaceProvider);
        drain();
        // The old pointer may refer to a deleted entry by now. The new one must show the single
        // remaining call and have taken over the open state.
        details = findPanelChild<run_workspace::ExpandableEntry>(panel, MCPDebugKeys::llmRunTechnicalDetails());
        QCOMPARE(details->findChildren<run_workspace::RunWorkspaceToolCallTile *>().size(), 1);
        QVERIFY(details->isExpanded());
    }

    // Eight rows carry the name of a slot. The other two, "route_without_authority" and
    // "no_run_record", name a cause and are translated into the slots they affect.
    void readOnlySectionHidesWithoutItsData_data()
    {
        QTest::addColumn<QString>("place");
        for (const char *place :
             {"execution_route", "route_without_authority", "instruction_sources", "context_window", "execution_timing",
              "runtime_metrics", "concept_graph", "technical_details", "artifacts", "no_run_record"})
            QTest::newRow(place) << QString::fromLatin1(place);
    }

    // Starts with the eight sections filled, removes one piece of data and checks that exactly the
    // slots depending on it disappear.
    void readOnlySectionHidesWithoutItsData()
    {
        QFETCH(QString, place);
        PanelScript script;
        fillReadOnlySections(script, true);
        ProviderContainer container(panelOverrides(&script, Screens::languageOverrides(QStringLiteral("zh_CN"))));
        auto *panel = new RunWorkspacePanel(container);
        auto window = panelHost(panel, 380, 3000);
        const QStringList all{QStringLiteral("execution_route"),   QStringLiteral("instruction_sources"),
                              QStringLiteral("context_window"),    QStringLiteral("execution_timing"),
                              QStringLiteral("runtime_metrics"),   QStringLiteral("concept_graph"),
                              QStringLiteral("technical_details"), QStringLiteral("artifacts")};
        // The starting point: each slot is visible first, so a slot found hidden later was hidden
        // by the removal and not by missing test data.
        for (const QString &name : all)
            QVERIFY(panelEntry(panel, name.toLatin1().constData())->isVisible());

        // By default the row name is the slot to hide. Two branches replace it: losing the
        // authority hides the route, and losing the run record hides instruction sources and
        // execution timing together, because both are stored in the run.
        QStringList hidden{place};
        if (place == u"execution_route")
            script.route.reset();
        else if (place == u"route_without_authority")
            script.routeAuthority = false, hidden = {QStringLiteral("execution_route")};
        else if (place == u"instruction_sources")
            script.workspace.run->instructionSources.clear();
        else if (place == u"context_window")
            script.workspace.contextWindow.reset();
        else if (place == u"execution_timing")
            script.workspace.run->executionTiming.reset();
        else if (place == u"runtime_metrics")
            script.metrics.aggregatedRunCount = 0;
        else if (place == u"concept_graph")
            script.graph = {};
        else if (place == u"technical_details")
            script.workspace.toolCalls.clear();
        else if (place == u"artifacts")
            script.workspace.artifacts.clear();
        else if (place == u"no_run_record")
            script.workspace.run.reset(),
                hidden = {QStringLiteral("instruction_sources"), QStringLiteral("execution_timing")};
        // The five providers are invalidated whatever the row changed. Those whose data is the
        // same rebuild too, and their slots must stay visible.
        container.invalidate(currentExecutionRouteAuthorityProvider);
        container.invalidate(currentExecutionRouteStateProvider);
        container.invalidate(currentRunWorkspaceProvider);
        container.invalidate(currentProjectRuntimeMetricsProvider);
        container.invalidate(currentProjectConceptGraphProvider);
        drain();
        // One section less must not empty the panel, since the remaining ones still give it
        // content.
        QCOMPARE(panel->view(), RunWorkspacePanel::View::content);
        for (const QString &name : all) {
            QWidget *slot = panelEntry(panel, name.toLatin1().constData());
            QCOMPARE(slot->isVisible(), !hidden.contains(name));
            // A hidden place holds nothing.
            if (hidden.contains(name))
                QCOMPARE(slot->layout()->count(), 0);
        }
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    // Fills the panel with each kind of section at once and takes one picture per language and
    // theme. Apart from the content view, the picture is the result; the texts are chosen by
    // language so that it reads naturally.
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        // Set before the widgets are built, so that they take their colours from the right theme
        // from the start.
        Screens::applyLook(dark);
        PanelScript script;
        script.workspace.run =
            RunInfo{.runId = QStringLiteral("r1"), .version = 3, .status = QStringLiteral("running")};
        const bool zh = language.startsWith(u"zh");
        RunSubAgent first = runningAgent(QStringLiteral("a"));
        first.title = zh ? QStringLiteral("检索相关文档") : QStringLiteral("Search related documents");
        first.progress = zh ? QStringLiteral("已读取 12 个文件中的 5 个") : QStringLiteral("Read 5 of 12 files");
        RunSubAgent second = runningAgent(QStringLiteral("b"));
        second.title = zh ? QStringLiteral("整理结论") : QStringLiteral("Summarise findings");
        second.status = RunSubAgentStatus::completed;
        second.resultSummary = zh ? QStringLiteral("已生成三条要点") : QStringLiteral("Three key points written");
        script.workspace.subAgents = {first, second};
        script.plan.runId = QStringLiteral("r1");
        script.plan.revision = 2;
        script.plan.revisionSource = RunPlanRevisionSource::userGuidance;
        script.plan.reconciliation = {RunPlanReconciliationStatus::revising,
                                      zh ? QStringLiteral("正在根据新的指导调整后续步骤")
                                         : QStringLiteral("Adjusting the next steps")};
        script.plan.steps = {RunPlanNode{QStringLiteral("s1"),
                                         zh ? QStringLiteral("收集资料") : QStringLiteral("Collect sources"),
                                         {},
                                         RunPlanNodeStatus::succeeded,
                                         RunPlanAssigneeKind::currentAgent},
                             RunPlanNode{QStringLiteral("s2"),
                                         zh ? QStringLiteral("起草报告") : QStringLiteral("Draft the report"),
                                         {},
                                         RunPlanNodeStatus::pending,
                                         RunPlanAssigneeKind::childAgent}};
        // Step "s2" is pending but has a running attempt, which makes it appear as in progress,
        // next to the finished first step.
        script.plan.attempts = {RunPlanAttempt{QStringLiteral("s2"), RunPlanAttemptOutcome::running, {}}};
        script.memories = {ProjectMemory{
            .id = QStringLiteral("m1"),
            .content = zh ? QStringLiteral("报告使用简体中文撰写") : QStringLiteral("Reports are written in English"),
            .secondaryText = zh ? QStringLiteral("来自上一次对话") : QStringLiteral("From the previous chat")}};
        script.cost.settlement = RunCostSettlementState::pending;
        script.cost.reservedAmount = 12;
        script.cost.settledAmount = 4;
        // Names for both languages are supplied, and the amounts repeat those of the summary, so
        // the total line and its single entry agree in the picture.
        script.cost.entries = {RunCostLine{
            .featureKey = QStringLiteral("model.tokens"),
            .localizedNames = {LocalizedName{int(tessaramundelion::common::LANGUAGE_ZH_CN), QStringLiteral("模型调用")},
                               LocalizedName{int(tessaramundelion::common::LANGUAGE_EN_US),
                                             QStringLiteral("Model calls")}},
            .reservedAmount = 12,
            .settledAmount = 4,
            .itemCount = 3,
            .byteCount = 2048,
            .settlement = RunCostSettlementState::pending}};
        // Adds the failure card to the otherwise filled panel, so both appear in one picture.
        script.connectorFails = true;
        // Called after the run was set above, which it leaves in place and completes with sources
        // and timing.
        fillReadOnlySections(script, zh);
        ProviderContainer container(panelOverrides(&script, Screens::languageOverrides(language)));
        auto *panel = new RunWorkspacePanel(container);
        auto window = panelHost(panel, 380, 1560);
        QCOMPARE(panel->view(), RunWorkspacePanel::View::content);
        // Gives names such as "zh_CN" and "zh_CN_dark", so the rows do not overwrite each other's
        // picture.
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        QVERIFY(
            Screens::shoot(window.get(), QStringLiteral("llm_run_workspace_panel_") + suffix + QStringLiteral(".png")));
        // The look belongs to the application, not to this panel, so it is put back to light for
        // the tests that follow.
        Screens::applyLook(false);
    }

    void dialogScreenshots_data() { Screens::addLanguageAndThemeRows(); }
    // Takes pictures of the guidance dialog with its attachment panel open and of the memory
    // correction dialog, one after the other over the same anchor.
    void dialogScreenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        ProviderContainer container([&] {
            std::vector<Override> o = Screens::languageOverrides(language);
            // A positive answer makes the folder button part of the picture as well.
            o.push_back(sameMachineAnswer(true));
            return o;
        }());
        QWidget anchor;
        // The dialogs are opened over this window, so it gets a fixed size to keep the pictures
        // comparable between runs.
        anchor.resize(1000, 800);
        ResponsiveDialog *dialog = openGuidanceDialog(anchor, container);
        QVERIFY(dialog);
        findPanelChild<QToolButton>(dialog, MCPDebugKeys::llmGuideRunAttach())->click();
        drain();
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        QVERIFY(Screens::shoot(dialog, QStringLiteral("llm_run_guidance_dialog_") + suffix + QStringLiteral(".png")));
        // The first dialog is closed and drained before the second opens, so that just one of them
        // lies over the anchor.
        dialog->reject();
        drain();
        const QString fact = language.startsWith(u"zh") ? QStringLiteral("报告使用简体中文撰写")
                                                        : QStringLiteral("Reports are written in English");
        // The lambda captures nothing and receives what it needs as parameters, which are stored
        // in the coroutine frame. The closure is a temporary that ends with this statement, so
        // captures would be gone while the dialog is still open.
        fireAndForget([](QWidget *at, ProviderContainer &c, QString memory) -> QCoro::Task<> {
            auto ask = showProjectMemoryCorrectionDialog(at, c, memory);
            co_await ask;
        }(&anchor, container, fact));
        drain();
        dialog = openPanelDialog(MCPDebugKeys::llmProjectMemoryCorrectionDialog());
        QVERIFY(dialog);
        QVERIFY(
            Screens::shoot(dialog, QStringLiteral("llm_memory_correction_dialog_") + suffix + QStringLiteral(".png")));
        dialog->reject();
        drain();
        Screens::applyLook(false);
    }
};

// Registers the class with the test runner. The moc include after it is needed because the
// Q_OBJECT class is declared in a source file and not in a header.
APP_TEST(TestRunWorkspacePanel)
#include "test_run_workspace_panel.moc"
