/*
 * Supplies the views around the current run and decides when they are fetched again. The current
 * run id comes from the active execution or else from the run list, and the run-scoped providers
 * pass it to the workspace gateway; project-scoped ones wait for the current project instead. A
 * watcher stream is opened while that run counts as active. Stream events go through
 * RunWorkspaceRefreshPolicy, which limits how often refreshRunWorkspace invalidates the views, and
 * an invalidated view makes its request anew.
 */
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"

#include "features/llm/data/services/llm_grpc_service.h"
#include "features/llm/data/services/node_agent_gateways.h"
#include "features/llm/presentation/providers/llm_goal_providers.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_run_list_providers.h"

#include <functional>
#include <memory>

RunWorkspaceGateway::~RunWorkspaceGateway() = default;
RunApprovalResolutionGateway::~RunApprovalResolutionGateway() = default;
RunSubAgentControlGateway::~RunSubAgentControlGateway() = default;

GrpcRunWorkspaceGateway &GrpcRunWorkspaceGateway::instance()
{
    static GrpcRunWorkspaceGateway gateway;
    return gateway;
}

QCoro::Task<RunWorkspace> GrpcRunWorkspaceGateway::getRunWorkspace(QString runId)
{
    auto call = LLMGrpcService::instance().getRunWorkspace(runId);
    co_await call;
    co_return RunWorkspace{};
}

QCoro::Task<RunPlan> GrpcRunWorkspaceGateway::getRunPlan(QString runId)
{
    auto call = LLMGrpcService::instance().getRunPlan(runId);
    co_await call;
    co_return RunPlan{};
}

QCoro::Task<QList<RunPlanRevisionSummary>> GrpcRunWorkspaceGateway::listRunPlanRevisions(QString runId)
{
    auto call = LLMGrpcService::instance().listRunPlanRevisions(runId);
    co_await call;
    co_return {};
}

QCoro::Task<RunCostSummary> GrpcRunWorkspaceGateway::getRunCostSummary(QString runId)
{
    auto call = LLMGrpcService::instance().getRunCostSummary(runId);
    co_await call;
    co_return RunCostSummary{};
}

// The records are copied out of the reply into a list of their own, because the reply is a local
// that ends with this coroutine.
QCoro::Task<QList<llmpb::ConnectorActionAuditRecord>> GrpcRunWorkspaceGateway::listConnectorActions(QString runId)
{
    auto call = ConnectorGrpcService::instance().listActions(runId);
    const llmpb::ListConnectorActionsResponse reply = co_await call;
    co_return QList<llmpb::ConnectorActionAuditRecord>(reply.records().begin(), reply.records().end());
}

QCoro::Task<QList<RunApproval>> GrpcRunWorkspaceGateway::listPendingRunApprovals(QString projectId)
{
    auto call = LLMGrpcService::instance().listPendingRunApprovals(projectId);
    co_await call;
    co_return {};
}

QCoro::Task<QList<ProjectMemory>> GrpcRunWorkspaceGateway::listProjectMemories(QString projectId, bool includeExpired,
                                                                               int pageSize,
                                                                               QList<ProjectMemoryStatus> statuses,
                                                                               QList<ProjectMemoryTrust> trustLevels)
{
    auto call =
        LLMGrpcService::instance().listProjectMemories(projectId, includeExpired, pageSize, statuses, trustLevels);
    co_return co_await call;
}

QCoro::Task<ProjectConceptGraph> GrpcRunWorkspaceGateway::getProjectConceptGraph(QString projectId)
{
    auto call = LLMGrpcService::instance().getProjectConceptGraph(projectId);
    co_await call;
    co_return ProjectConceptGraph{};
}

QCoro::Task<RunRuntimeMetricsSummary> GrpcRunWorkspaceGateway::getRunRuntimeMetricsSummary(QString threadId)
{
    auto call = LLMGrpcService::instance().getRunRuntimeMetricsSummary(threadId);
    co_await call;
    co_return RunRuntimeMetricsSummary{};
}

namespace {

// Joins the outgoing stream to the upstream subscription that feeds it. Whoever holds the last
// shared pointer decides how long both stay alive.
struct RunWatchForward
{
    StreamController<RunWatchSignal> out{StreamKind::single};
    StreamSubscription upstream;
};

} // namespace

// Opens no connection by itself: the run stream is requested when someone listens, so an unused
// stream costs no call. Events, errors and the end are then passed on from the upstream.
Stream<RunWatchSignal> GrpcRunWorkspaceGateway::watchRun(QString runId)
{
    auto forward = std::make_shared<RunWatchForward>();
    // The cancel callback is stored inside the controller that the forward owns. A strong pointer
    // there would make the forward hold itself and keep it from being freed.
    std::weak_ptr<RunWatchForward> weak = forward;
    // Held until the first listener arrives; the forward then lives in the
    // upstream callbacks.
    auto holder = std::make_shared<std::shared_ptr<RunWatchForward>>(forward);
    forward->out.setOnCancel([weak] {
        if (auto f = weak.lock())
            f->upstream.cancel();
    });
    forward->out.setOnListen([holder, runId] {
        // Moving the pointer out empties the holder. That ends the cycle from the forward through
        // its listen callback back to itself, and a repeated call finds null and returns.
        const std::shared_ptr<RunWatchForward> f = std::move(*holder);
        if (!f)
            return;
        // A failure to open the stream reaches the listener as a stream error followed by the end,
        // in the same way as a later failure would arrive, instead of escaping from the listen
        // call.
        try {
            const RunStreamSession session = LLMGrpcService::instance().resumeRunStream(runId);
            // The callbacks capture the forward strongly, and from here on these captures keep it
            // alive.
            f->upstream = session.events.subscribe(
                [f, runId](const StreamEvent &event) {
                    // The event is reduced to the run id and whether its phase is final; listeners
                    // that need the content have to read it elsewhere.
                    f->out.add(RunWatchSignal{runId, isTerminalStreamPhase(event.phase)});
                },
                [f](std::exception_ptr error) { f->out.addError(error); }, [f] { f->out.close(); });
        } catch (...) {
            f->out.addError(std::current_exception());
            f->out.close();
        }
    });
    Stream<RunWatchSignal> stream = forward->out.stream();
    return stream;
}

namespace {

// The statuses that allow a run to be picked without being asked for by id. A status outside this
// list and outside isFinishedStatus, such as "paused", is not picked by selectResumableRun, yet
// shouldWatchRun accepts it.
bool isResumableStatus(const QString &status)
{
    return status == QLatin1String("running") || status == QLatin1String("pending")
           || status == QLatin1String("waiting_user");
}

bool isFinishedStatus(const QString &status)
{
    return status == QLatin1String("completed") || status == QLatin1String("failed")
           || status == QLatin1String("cancelled") || status == QLatin1String("interrupted");
}

// Turns an empty id into none, so callers have one case of absence to test.
std::optional<QString> nonEmpty(const std::optional<QString> &id)
{
    return id && !id->isEmpty() ? id : std::nullopt;
}

// The run list's value; empty while it has none.
QList<RunInfo> runListValue(Ref &ref)
{
    const AsyncValue<QList<RunInfo>> runs = ref.watch(currentProjectRunListProvider);
    const QList<RunInfo> *value = runs.valueOrNull();
    return value ? *value : QList<RunInfo>{};
}

// None means the list does not contain the run, which can happen while the list is still loading.
std::optional<RunInfo> entryOf(const QList<RunInfo> &runs, const QString &runId)
{
    for (const RunInfo &run : runs) {
        if (run.runId == runId)
            return run;
    }
    return std::nullopt;
}

// The watched current run id, none when absent or empty.
std::optional<QString> watchRunId(Ref &ref)
{
    return nonEmpty(ref.watch(currentRunIdProvider));
}

// Combines the current id, the active execution and the run's list entry. As the three are
// watched, a change in one of them gives a new answer.
bool watchedRunIsActive(Ref &ref)
{
    const std::optional<QString> runId = ref.watch(currentRunIdProvider);
    const std::optional<QString> active = ref.watch(activeExecutionRunIdProvider);
    const QList<RunInfo> runs = runListValue(ref);
    return shouldStartRunWatch(active, runId ? entryOf(runs, *runId) : std::nullopt, runId);
}

} // namespace

// The first match in the order of the list wins; the list is not sorted here.
std::optional<RunInfo> selectResumableRun(const QList<RunInfo> &runs)
{
    for (const RunInfo &run : runs) {
        if (isResumableStatus(run.status))
            return run;
    }
    return std::nullopt;
}

// A resumable run goes before a newer position in the list: with r1 completed and r2 running the
// result is r2. With r1 completed and r2 failed nothing is resumable, so the first entry r1 is
// shown.
std::optional<QString> selectCurrentRunId(const QList<RunInfo> &runs)
{
    if (runs.isEmpty())
        return std::nullopt;
    if (const std::optional<RunInfo> resumable = selectResumableRun(runs))
        return resumable->runId;
    return runs.first().runId;
}

// Tests for not finished instead of running, so a status unknown to this code keeps the run
// watched. No entry means no watch.
bool shouldWatchRun(const std::optional<RunInfo> &entry)
{
    return entry && !isFinishedStatus(entry->status);
}

// The active execution is accepted before its list entry is looked at, because a run just started
// here may not be in the fetched list yet. For another run the entry's status decides.
bool shouldStartRunWatch(const std::optional<QString> &activeExecutionRunId, const std::optional<RunInfo> &entry,
                         const std::optional<QString> &currentRunId)
{
    if (!currentRunId || currentRunId->isEmpty())
        return false;
    if (activeExecutionRunId && *activeExecutionRunId == *currentRunId)
        return true;
    return shouldWatchRun(entry);
}

const Provider<std::optional<QString>> currentRunIdProvider{[](Ref &ref) -> std::optional<QString> {
    // Returns before the run list is watched, so while an execution is active a change of the list
    // does not recompute this id.
    if (const std::optional<QString> active = nonEmpty(ref.watch(activeExecutionRunIdProvider)))
        return active;
    return selectCurrentRunId(runListValue(ref));
}};

const Provider<bool> currentRunIsActiveProvider{watchedRunIsActive};

const StreamProvider<RunWatchSignal> currentRunWatcherProvider{[](Ref &ref) -> Stream<RunWatchSignal> {
    const std::optional<QString> runId = watchRunId(ref);
    // Gives a default stream without calling the gateway when there is no run or it has ended, so
    // finished runs hold no connection.
    if (!runId || !watchedRunIsActive(ref))
        return {};
    RunWorkspaceGateway *gateway = ref.watch(runWorkspaceGatewayProvider);
    return gateway->watchRun(*runId);
}};

namespace {

// A view of the current run: the empty value without a run, without a request.
template <typename T, typename Read>
auto runScoped(Read read)
{
    return [read](Ref &ref) -> QCoro::Task<T> {
        const std::optional<QString> runId = watchRunId(ref);
        if (!runId)
            co_return T{};
        RunWorkspaceGateway *gateway = ref.watch(runWorkspaceGatewayProvider);
        // Invoking through a pointer to a virtual method still calls the override of the gateway
        // in use, so a replaced gateway is honoured.
        auto call = std::invoke(read, gateway, *runId);
        co_return co_await call;
    };
}

} // namespace

const FutureProvider<RunWorkspace> currentRunWorkspaceProvider{
    runScoped<RunWorkspace>(&RunWorkspaceGateway::getRunWorkspace)};
const FutureProvider<RunPlan> currentRunPlanProvider{runScoped<RunPlan>(&RunWorkspaceGateway::getRunPlan)};
const FutureProvider<RunCostSummary> currentRunCostSummaryProvider{
    runScoped<RunCostSummary>(&RunWorkspaceGateway::getRunCostSummary)};
const FutureProvider<QList<llmpb::ConnectorActionAuditRecord>> currentConnectorActionsProvider{
    runScoped<QList<llmpb::ConnectorActionAuditRecord>>(&RunWorkspaceGateway::listConnectorActions)};

// Asks by project and not by run, so approvals of other runs in the project are requested too.
// Without a project the result is empty and no request is made.
const FutureProvider<QList<RunApproval>> pendingRunApprovalsProvider{[](Ref &ref) -> QCoro::Task<QList<RunApproval>> {
    auto watched = watchCurrentProject(ref);
    const std::optional<ChatProject> project = co_await watched;
    if (!project)
        co_return {};
    auto call = ref.watch(runWorkspaceGatewayProvider)->listPendingRunApprovals(project->id);
    co_return co_await call;
}};

// Asks for active memories that are still at candidate trust, leaves out expired ones, and uses a
// page size of 50.
const FutureProvider<QList<ProjectMemory>> currentProjectMemoryCandidatesProvider{
    [](Ref &ref) -> QCoro::Task<QList<ProjectMemory>> {
        auto watched = watchCurrentProject(ref);
        const std::optional<ChatProject> project = co_await watched;
        if (!project)
            co_return {};
        auto call = ref.watch(runWorkspaceGatewayProvider)
                        ->listProjectMemories(project->id, false, 50, {ProjectMemoryStatus::active},
                                              {ProjectMemoryTrust::candidate});
        co_return co_await call;
    }};

const FutureProvider<ProjectConceptGraph> currentProjectConceptGraphProvider{
    [](Ref &ref) -> QCoro::Task<ProjectConceptGraph> {
        auto watched = watchCurrentProject(ref);
        const std::optional<ChatProject> project = co_await watched;
        if (!project)
            co_return ProjectConceptGraph{};
        auto call = ref.watch(runWorkspaceGatewayProvider)->getProjectConceptGraph(project->id);
        co_return co_await call;
    }};

// Metrics are requested by thread, so a project whose thread id is still empty gets the empty
// summary, as if there were no project.
const FutureProvider<RunRuntimeMetricsSummary> currentProjectRuntimeMetricsProvider{
    [](Ref &ref) -> QCoro::Task<RunRuntimeMetricsSummary> {
        auto watched = watchCurrentProject(ref);
        const std::optional<ChatProject> project = co_await watched;
        if (!project || project->threadId.isEmpty())
            co_return RunRuntimeMetricsSummary{};
        auto call = ref.watch(runWorkspaceGatewayProvider)->getRunRuntimeMetricsSummary(project->threadId);
        co_return co_await call;
    }};

// Unlike the candidate list, this asks for expired and revoked memories as well, sets no trust
// level and uses a page size of 200. The project comes from the key, so it can differ from the
// current one.
const FutureProviderFamily<QList<ProjectMemory>, QString> projectMemoryHistoryProvider{
    [](Ref &ref, const QString &projectId) -> QCoro::Task<QList<ProjectMemory>> {
        if (projectId.isEmpty())
            co_return {};
        auto call = ref.watch(runWorkspaceGatewayProvider)
                        ->listProjectMemories(projectId, true, 200,
                                              {ProjectMemoryStatus::active, ProjectMemoryStatus::revoked}, {});
        co_return co_await call;
    }};

const FutureProviderFamily<QList<RunPlanRevisionSummary>, QString> runPlanRevisionHistoryProvider{
    [](Ref &ref, const QString &runId) -> QCoro::Task<QList<RunPlanRevisionSummary>> {
        // Trimming serves the blank test alone: "  " ends here, while " r1" is sent on with its
        // space.
        if (runId.trimmed().isEmpty())
            co_return {};
        auto call = ref.watch(runWorkspaceGatewayProvider)->listRunPlanRevisions(runId);
        co_return co_await call;
    }};

const NotifierProviderFamily<RunAutoApprovalNotifier, QString> runAutoApprovalProvider;

// Marks the listed views as outdated; their new values come from their own providers later. The
// runtime metrics and the two history families are not named here, so they keep their values. A
// new view that has to follow run events needs its own line.
void refreshRunWorkspace(ProviderContainer &container)
{
    container.invalidate(currentProjectRunListProvider);
    container.invalidate(currentRunWorkspaceProvider);
    container.invalidate(currentRunPlanProvider);
    container.invalidate(currentRunCostSummaryProvider);
    container.invalidate(currentProjectConceptGraphProvider);
    container.invalidate(currentProjectMemoryCandidatesProvider);
    container.invalidate(pendingRunApprovalsProvider);
    container.invalidate(currentConnectorActionsProvider);
    container.invalidate(currentProjectGoalsProvider);
}

// Stores a reference to the clock, which must therefore outlive the policy. Passing the clock in
// lets the interval be tested without real waiting.
RunWorkspaceRefreshPolicy::RunWorkspaceRefreshPolicy(Clock &clock, std::chrono::milliseconds minimumInterval)
    : m_clock(clock)
    , m_minimumInterval(minimumInterval)
{
}

// Phases in which the run stops for the user or ends. They go past the interval, because no
// further event may follow soon that would bring the views up to date.
bool RunWorkspaceRefreshPolicy::needsImmediateRefresh(const StreamEvent &event)
{
    switch (event.phase) {
    case StreamPhase::awaitingApproval:
    case StreamPhase::awaitingUserInput:
    case StreamPhase::completed:
    case StreamPhase::cancelled:
    case StreamPhase::error:
        return true;
    default:
        return false;
    }
}

// Picks the events that can change a workspace view: stops, context window updates, artifacts,
// questions, tool calls, sub-agents, file changes and steps. An event with none of these, such as
// plain text, must not cause requests, since many of them arrive while an answer is written.
bool RunWorkspaceRefreshPolicy::isRelevant(const StreamEvent &event)
{
    return needsImmediateRefresh(event) || event.phase == StreamPhase::contextWindowUpdated
           || !event.artifacts.isEmpty() || event.userQuestion || event.toolCall || event.toolCalls
           || event.toolCallDelta || event.subAgentInfo || event.fileChangeset || event.step;
}

// Returns true when the views were invalidated. An event held back by the interval is not queued;
// the next relevant event after it brings the refresh.
bool RunWorkspaceRefreshPolicy::refreshForEvent(ProviderContainer &container, const StreamEvent &event)
{
    if (!isRelevant(event))
        return false;
    const QDateTime now = m_clock.now();
    // With an interval of 1000 ms and a refresh at 0, a tool call at 400 is skipped and one at
    // 1000 refreshes, as 1000 is not below 1000. The first relevant event passes because there is
    // no earlier refresh.
    if (!needsImmediateRefresh(event) && m_lastRefresh && m_lastRefresh->msecsTo(now) < m_minimumInterval.count())
        return false;
    // Also set by an immediate refresh, so the interval starts over: after a stop at 1200 a tool
    // call at 1900 is still skipped.
    m_lastRefresh = now;
    refreshRunWorkspace(container);
    return true;
}

namespace {

// Forward unchanged to the assistant service; its failures reach the caller.
class GrpcRunApprovalResolutionGateway final : public RunApprovalResolutionGateway
{
public:
    QCoro::Task<> resolveRunApproval(QString approvalId, RunApprovalDecision decision, QString projectId, QString runId,
                                     QList<RunApprovalAnswerInput> answers) override
    {
        return LLMGrpcService::instance().resolveRunApproval(approvalId, decision, projectId, runId,
                                                             std::move(answers));
    }
};

// Both methods return the service's task as it is, without waiting for it. Several neighbouring
// parameters are strings, so a swapped pair would still compile; keep the order equal to that of
// the service.
class GrpcRunSubAgentControlGateway final : public RunSubAgentControlGateway
{
public:
    QCoro::Task<> interruptRunSubAgent(QString requestId, QString runId, QString subAgentId) override
    {
        return LLMGrpcService::instance().interruptRunSubAgent(requestId, runId, subAgentId);
    }
    QCoro::Task<> guideRunSubAgent(QString content, qint64 expectedRunVersion, QString requestId, QString runId,
                                   QString subAgentId) override
    {
        return LLMGrpcService::instance().guideRunSubAgent(content, expectedRunVersion, requestId, runId, subAgentId);
    }
};

} // namespace

const Provider<RunApprovalResolutionGateway *> runApprovalResolutionGatewayProvider{
    [](Ref &) -> RunApprovalResolutionGateway * {
        // One object for the whole process, made on the first request, so the returned pointer
        // stays valid however often the provider is built again.
        static GrpcRunApprovalResolutionGateway gateway;
        return &gateway;
    }};

const Provider<RunSubAgentControlGateway *> runSubAgentControlGatewayProvider{[](Ref &) -> RunSubAgentControlGateway * {
    static GrpcRunSubAgentControlGateway gateway;
    return &gateway;
}};

// Maps a reason to its translation key, not to display text. The switch has no default, so
// compilers can warn when a new reason lacks a case; a value outside the enum gives an empty
// string.
QString runToolApprovalRiskReasonI18nKey(RunToolApprovalRiskReason reason)
{
    switch (reason) {
    case RunToolApprovalRiskReason::notWhitelisted:
        return QStringLiteral("notification.tool_approval.risk_reasons.not_whitelisted");
    case RunToolApprovalRiskReason::ruleRequiresApproval:
        return QStringLiteral("notification.tool_approval.risk_reasons.rule_requires_approval");
    case RunToolApprovalRiskReason::shellControlSyntax:
        return QStringLiteral("notification.tool_approval.risk_reasons.shell_control_syntax");
    case RunToolApprovalRiskReason::pathOutsideWorkspace:
        return QStringLiteral("notification.tool_approval.risk_reasons.path_outside_workspace");
    case RunToolApprovalRiskReason::unrestrictedInterpreter:
        return QStringLiteral("notification.tool_approval.risk_reasons.unrestricted_interpreter");
    case RunToolApprovalRiskReason::executableWorkspaceContent:
        return QStringLiteral("notification.tool_approval.risk_reasons.executable_workspace_content");
    case RunToolApprovalRiskReason::networkAccess:
        return QStringLiteral("notification.tool_approval.risk_reasons.network_access");
    case RunToolApprovalRiskReason::workspaceBoundaryUnproven:
        return QStringLiteral("notification.tool_approval.risk_reasons.workspace_boundary_unproven");
    }
    return {};
}

// The providers above refer to this from inside their lambdas, so its place at the end matters
// only if one of them were read before the file's constants are built.
const Provider<RunWorkspaceGateway *> runWorkspaceGatewayProvider{
    [](Ref &) -> RunWorkspaceGateway * { return &GrpcRunWorkspaceGateway::instance(); }};
