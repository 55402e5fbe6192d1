/*
 * Implements the gateways behind the provider, skill, tool, goal, run and route lists with values
 * that tests set directly. Most calls first note that they happened, then fail if their error is
 * set, and otherwise answer from a public field. Answers usually leave that field untouched, so a
 * provider that refreshes sees the same data until the test changes it. Calls that pass through a
 * hold can be kept waiting, which makes loading states and overlapping requests testable. A small
 * notifier at the end lets a test drive a value that other providers watch.
 */
#pragma once

#include "features/llm/presentation/providers/execution_route_controller.h"
#include "features/llm/presentation/providers/llm_goal_providers.h"
#include "features/llm/presentation/providers/llm_run_list_providers.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/presentation/providers/llm_skill_tool_providers.h"
#include "llm_provider_fakes.h"
#include "support/settled_value.h"

#include <QtCore/QHash>
#include <QtCore/QList>

// Scriptable catalogue, goal, run and route gateways. A set error fails the
// call; CallHolds keeps named calls waiting.

class FakeProviderGateway final : public ProviderGateway
{
public:
    ~FakeProviderGateway() override;
    QCoro::Task<QList<ProviderDetail>> listProviders() override
    {
        // Counted before the error check, so failed attempts are included and a retry can be
        // observed.
        ++calls;
        if (error)
            std::rethrow_exception(error);
        // Builds a copy for the caller, leaving the scripted list intact for the next call.
        co_return QList<ProviderDetail>(providers);
    }
    QList<ProviderDetail> providers;
    std::exception_ptr error;
    int calls = 0;
};

class FakeSkillGateway final : public SkillGateway
{
public:
    ~FakeSkillGateway() override;
    QCoro::Task<QList<SkillInfo>> listSkills() override
    {
        ++listCalls;
        if (listError)
            std::rethrow_exception(listError);
        co_return QList<SkillInfo>(skills);
    }
    // Records the batch of ids as one entry, which shows how requests were grouped. The answer is
    // the full inspection table, not narrowed to those ids.
    QCoro::Task<QHash<QString, SkillDependencyInspection>> inspectSkillDependencies(QStringList ids) override
    {
        inspectedIds.append(ids);
        co_return QHash<QString, SkillDependencyInspection>(inspections);
    }
    // Gives the scripted final state only. Intermediate states come from the progress controller,
    // which the test feeds by itself.
    QCoro::Task<RepoSyncState> syncSkillRepo() override
    {
        ++syncCalls;
        if (syncError)
            std::rethrow_exception(syncError);
        co_return RepoSyncState(syncReply);
    }
    // Successive callers receive the stream of the same controller; the counter shows how often
    // one was asked for.
    Stream<RepoSyncState> syncProgress() override
    {
        ++progressCalls;
        return progress.stream();
    }

    QList<SkillInfo> skills;
    QHash<QString, SkillDependencyInspection> inspections;
    std::exception_ptr listError;
    // Separate from listError, so the list can load while a sync fails, or the other way round.
    std::exception_ptr syncError;
    RepoSyncState syncReply;
    StreamController<RepoSyncState> progress;
    QList<QStringList> inspectedIds;
    int listCalls = 0;
    int syncCalls = 0;
    int progressCalls = 0;
};

class FakeToolGateway final : public ToolGateway
{
public:
    ~FakeToolGateway() override;
    QCoro::Task<QList<ToolInfo>> listAvailableTools() override
    {
        ++calls;
        if (error)
            std::rethrow_exception(error);
        co_return QList<ToolInfo>(tools);
    }
    QList<ToolInfo> tools;
    std::exception_ptr error;
    int calls = 0;
};

class FakeFeatureGateway final : public MCPFeatureGateway
{
public:
    ~FakeFeatureGateway() override;
    QCoro::Task<WebSearchConfig> getWebSearchConfig() override
    {
        ++loads;
        if (error)
            std::rethrow_exception(error);
        co_return WebSearchConfig(config);
    }
    // Echoes the new configuration without storing it in config. A later load therefore still
    // answers the old one unless the test updates it. The attempt is recorded even if it then
    // fails.
    QCoro::Task<WebSearchConfig> setWebSearchConfig(WebSearchConfig next) override
    {
        saved.append(next);
        if (error)
            std::rethrow_exception(error);
        co_return next;
    }
    WebSearchConfig config;
    QList<WebSearchConfig> saved;
    // Shared by loading and saving; to fail only a save, set it after the load has finished.
    std::exception_ptr error;
    int loads = 0;
};

class FakeGoalGateway final : public GoalGateway
{
public:
    ~FakeGoalGateway() override;
    // A project without scripted goals gives an empty list and is still recorded.
    QCoro::Task<QList<GoalRuntime>> listGoals(QString projectId) override
    {
        goalCalls.append(projectId);
        co_return goals.value(projectId);
    }
    QCoro::Task<QList<RunGuidanceRuntime>> listRunGuidance(QString runId) override
    {
        // The run id is recorded but does not select anything: each run gets the same guidance
        // list.
        guidanceCalls.append(runId);
        co_return QList<RunGuidanceRuntime>(guidance);
    }
    // Builds the reply from the arguments, leaving other fields at their defaults. The attachments
    // are ignored and nothing is recorded or added to the guidance list.
    QCoro::Task<RunGuidanceRuntime> guideRun(QList<llmpb::Attachment>, QString content, RunGuidanceRuntimeMode mode,
                                             QString runId) override
    {
        co_return RunGuidanceRuntime{.runId = runId, .content = content, .mode = mode};
    }
    // Stores the request and answers createdId; the new goal does not appear in listGoals, so a
    // test that expects it after a refresh adds it to goals.
    QCoro::Task<QString> createGoal(QString projectId, GoalDefinition goal) override
    {
        created.append({projectId, goal});
        if (changeError)
            std::rethrow_exception(changeError);
        co_return QString(createdId);
    }
    // Keeps the goal as the caller knew it next to the new definition, so a test can check which
    // state the change was based on.
    QCoro::Task<> updateGoal(GoalRuntime goal, GoalDefinition definition, bool unattended) override
    {
        updated.append({goal, definition, unattended});
        if (changeError)
            std::rethrow_exception(changeError);
        co_return;
    }
    QCoro::Task<> setGoalStatus(std::optional<GoalCompletion> completion, GoalRuntime goal,
                                GoalRuntimeStatus status) override
    {
        // An absent completion is kept as absent, so closing a goal with or without details can be
        // told apart.
        statusChanges.append({completion, goal, status});
        if (changeError)
            std::rethrow_exception(changeError);
        co_return;
    }
    struct Update
    {
        GoalRuntime goal;
        GoalDefinition definition;
        bool unattended = false;
    };
    struct StatusChange
    {
        std::optional<GoalCompletion> completion;
        GoalRuntime goal;
        GoalRuntimeStatus status = GoalRuntimeStatus::unspecified;
    };
    QList<std::pair<QString, GoalDefinition>> created;
    QList<Update> updated;
    QList<StatusChange> statusChanges;
    QString createdId = QStringLiteral("new-goal");
    // Applies to creating, updating and changing the status. The two listing calls ignore it, so a
    // refresh after a failed change still works.
    std::exception_ptr changeError;
    QHash<QString, QList<GoalRuntime>> goals;
    QList<RunGuidanceRuntime> guidance;
    QStringList goalCalls;
    QStringList guidanceCalls;
};

class FakeRunListGateway final : public RunListGateway
{
public:
    ~FakeRunListGateway() override;
    QCoro::Task<QList<RunInfo>> listRuns(QString threadId) override
    {
        calls.append(threadId);
        // The thread is recorded before waiting and the runs are read after it. Changing runs
        // while the call is held therefore changes its answer.
        co_await holds.pass(QStringLiteral("listRuns"));
        co_return runs.value(threadId);
    }
    QHash<QString, QList<RunInfo>> runs;
    QStringList calls;
    CallHolds holds;
};

class FakeCatalogGateway final : public RunProjectCatalogGateway
{
public:
    ~FakeCatalogGateway() override;
    QCoro::Task<QList<RunProjectCatalogEntry>> listCatalog() override
    {
        ++calls;
        // The counter has already risen while the call waits here, so a test can confirm that
        // loading began before letting it finish.
        co_await holds.pass(QStringLiteral("listCatalog"));
        co_return QList<RunProjectCatalogEntry>(entries);
    }
    QList<RunProjectCatalogEntry> entries;
    int calls = 0;
    CallHolds holds;
};

// Answers empty values and records each call as "name:key".
class FakeRunWorkspaceGateway final : public RunWorkspaceGateway
{
public:
    ~FakeRunWorkspaceGateway() override;
    QCoro::Task<RunWorkspace> getRunWorkspace(QString runId) override
    {
        note(u"workspace", runId);
        co_return RunWorkspace{};
    }
    QCoro::Task<RunPlan> getRunPlan(QString runId) override
    {
        note(u"plan", runId);
        co_return RunPlan{};
    }
    QCoro::Task<QList<RunPlanRevisionSummary>> listRunPlanRevisions(QString runId) override
    {
        note(u"planRevisions", runId);
        co_return QList<RunPlanRevisionSummary>{};
    }
    QCoro::Task<RunCostSummary> getRunCostSummary(QString runId) override
    {
        note(u"cost", runId);
        co_return RunCostSummary{};
    }
    QCoro::Task<QList<llmpb::ConnectorActionAuditRecord>> listConnectorActions(QString runId) override
    {
        note(u"connectorActions", runId);
        co_return QList<llmpb::ConnectorActionAuditRecord>{};
    }
    // The one call here with a scripted answer and a scripted failure. It is noted before failing,
    // so refused attempts show in calls as well.
    QCoro::Task<QList<RunApproval>> listPendingRunApprovals(QString projectId) override
    {
        note(u"approvals", projectId);
        if (approvalsFailure)
            std::rethrow_exception(approvalsFailure);
        co_return QList<RunApproval>(pendingApprovals);
    }
    // The filter arguments are unnamed and ignored; only the project id ends up in the record.
    QCoro::Task<QList<ProjectMemory>> listProjectMemories(QString projectId, bool, int, QList<ProjectMemoryStatus>,
                                                          QList<ProjectMemoryTrust>) override
    {
        note(u"memories", projectId);
        co_return QList<ProjectMemory>{};
    }
    QCoro::Task<ProjectConceptGraph> getProjectConceptGraph(QString projectId) override
    {
        note(u"conceptGraph", projectId);
        co_return ProjectConceptGraph{};
    }
    QCoro::Task<RunRuntimeMetricsSummary> getRunRuntimeMetricsSummary(QString threadId) override
    {
        note(u"metrics", threadId);
        co_return RunRuntimeMetricsSummary{};
    }
    // Notes the request and returns a default-constructed stream, so no signals can be sent
    // through this fake.
    Stream<RunWatchSignal> watchRun(QString runId) override
    {
        note(u"watch", runId);
        return {};
    }

    QStringList calls;
    QList<RunApproval> pendingApprovals;
    std::exception_ptr approvalsFailure;

private:
    // For the plan of run "r1" this adds "plan:r1". A single list for all the calls also keeps
    // their order across different methods.
    void note(QStringView name, const QString &key) { calls.append(name.toString() + u':' + key); }
};

class FakeRouteGateway final : public ExecutionRouteGateway
{
public:
    ~FakeRouteGateway() override;
    QCoro::Task<QList<ExecutionRouteReceiptView>> listForRun(ExecutionRouteAuthority) override
    {
        ++calls;
        co_await holds.pass(QStringLiteral("listForRun"));
        // Replies are used up while more than one is left. With A and B scripted, three calls
        // answer A, B and B; with none scripted the answer is an empty list. The choice is made
        // after the hold, so calls held together take replies in the order they resume.
        if (replies.size() > 1)
            co_return replies.takeFirst();
        co_return replies.isEmpty() ? QList<ExecutionRouteReceiptView>{} : replies.first();
    }
    // The last reply is answered again and again.
    QList<QList<ExecutionRouteReceiptView>> replies;
    int calls = 0;
    CallHolds holds;
};

// A value tests change while providers watch it.
template <typename T>
class TestValueNotifier final : public Notifier<T>
{
public:
    explicit TestValueNotifier(T initial = T())
        : m_initial(std::move(initial))
    {
    }
    // A rebuild goes back to the initial value, because set() changes the state and not m_initial.
    T build() override { return m_initial; }
    // The explicit this is required, since setState belongs to a base class that depends on T and
    // would not be found by plain name lookup.
    void set(T value) { this->setState(std::move(value)); }

private:
    T m_initial;
};

// Sets only id and status, for tests of run lists where the thread and the assistant message play
// no part.
inline RunInfo runWithStatus(const QString &id, const QString &status)
{
    RunInfo run;
    run.runId = id;
    run.status = status;
    return run;
}
