/*
 * Forwards goal, run-guidance and usage requests to the assistant service and exposes the results
 * as providers that recompute when something they watch changes. Goal and guidance reads start
 * from a watched key, the current project or the active run, and go through the pointer in
 * goalGatewayProvider, so overriding that one provider redirects both lists and the submitter.
 * Usage figures take a separate path, through a loader with its own provider. Without a key the
 * list providers answer empty and send nothing.
 */
#include "features/llm/presentation/providers/llm_goal_providers.h"

#include "features/identity/presentation/profile_identity_providers.h"
#include "features/llm/presentation/providers/llm_project_provider.h"

#include "protocol/llm/run_requests.h"

#include <QtCore/QDateTime>

GoalGateway::~GoalGateway() = default;

GrpcGoalGateway &GrpcGoalGateway::instance()
{
    // Built on the first call and alive until the program exits, so the raw pointer in
    // goalGatewayProvider needs no owner.
    static GrpcGoalGateway gateway;
    return gateway;
}

// The service fails before a request in this edition; its replies carry no
// records the client reads yet, so a call that returned yields nothing.
QCoro::Task<QList<GoalRuntime>> GrpcGoalGateway::listGoals(QString projectId)
{
    auto call = LLMGrpcService::instance().listGoals(projectId);
    co_await call;
    co_return {};
}

QCoro::Task<QList<RunGuidanceRuntime>> GrpcGoalGateway::listRunGuidance(QString runId)
{
    auto call = LLMGrpcService::instance().listRunGuidance(runId);
    co_await call;
    co_return {};
}

QCoro::Task<RunGuidanceRuntime> GrpcGoalGateway::guideRun(QList<llmpb::Attachment> attachments, QString content,
                                                          RunGuidanceRuntimeMode mode, QString runId)
{
    // The mode travels as its enum name. Only the attachments are moved away, because the result
    // below still needs the content and run id.
    auto call = LLMGrpcService::instance().guideRun(std::move(attachments), content, enumName(mode), runId);
    co_await call;
    // Echoes the request; fields not named here keep their defaults.
    co_return RunGuidanceRuntime{.runId = runId, .content = content, .mode = mode};
}

QCoro::Task<QString> GrpcGoalGateway::createGoal(QString projectId, GoalDefinition goal)
{
    auto call = LLMGrpcService::instance().createGoal(projectId, std::move(goal));
    co_await call;
    co_return QString();
}

QCoro::Task<> GrpcGoalGateway::updateGoal(GoalRuntime goal, GoalDefinition definition,
                                          bool unattendedContinuationEnabled)
{
    auto call =
        LLMGrpcService::instance().updateGoal(std::move(goal), std::move(definition), unattendedContinuationEnabled);
    co_await call;
}

QCoro::Task<> GrpcGoalGateway::setGoalStatus(std::optional<GoalCompletion> completion, GoalRuntime goal,
                                             GoalRuntimeStatus status)
{
    auto call = LLMGrpcService::instance().setGoalStatus(std::move(completion), std::move(goal), status);
    co_await call;
}

const FutureProvider<QList<GoalRuntime>> currentProjectGoalsProvider{[](Ref &ref) -> QCoro::Task<QList<GoalRuntime>> {
    auto watched = watchCurrentProject(ref);
    const std::optional<ChatProject> project = co_await watched;
    if (!project)
        co_return {};
    // Watched only once a project is known, so without one this provider has no dependency on the
    // gateway.
    GoalGateway *gateway = ref.watch(goalGatewayProvider);
    auto call = gateway->listGoals(project->id);
    co_return co_await call;
}};

const Provider<std::optional<GoalRuntime>> selectedGoalProvider{[](Ref &ref) -> std::optional<GoalRuntime> {
    // Both watches come before the first return, so a change to either the list or the selection
    // recomputes the goal.
    const AsyncValue<QList<GoalRuntime>> goals = ref.watch(currentProjectGoalsProvider);
    const std::optional<QString> selected = ref.watch(selectedGoalIdProvider);
    const QList<GoalRuntime> *listed = goals.valueOrNull();
    if (!selected || !listed)
        return std::nullopt;
    for (const GoalRuntime &goal : *listed) {
        if (goal.id == *selected)
            return goal;
    }
    return std::nullopt;
}};

const FutureProvider<QList<RunGuidanceRuntime>> activeRunGuidanceProvider{
    [](Ref &ref) -> QCoro::Task<QList<RunGuidanceRuntime>> {
        const std::optional<QString> runId = ref.watch(activeExecutionRunIdProvider);
        // An empty run id counts as no active run.
        if (!runId || runId->isEmpty())
            co_return {};
        GoalGateway *gateway = ref.watch(goalGatewayProvider);
        auto call = gateway->listRunGuidance(*runId);
        const QList<RunGuidanceRuntime> entries = co_await call;
        QList<RunGuidanceRuntime> open;
        for (const RunGuidanceRuntime &entry : entries) {
            // Entries in another status are dropped; the rest keep the order of the reply.
            if (entry.status == RunGuidanceRuntimeStatus::pending)
                open.append(entry);
        }
        co_return open;
    }};

const Provider<RunGuidanceSubmitter> runGuidanceSubmitterProvider{[](Ref &ref) -> RunGuidanceSubmitter {
    GoalGateway *gateway = ref.watch(goalGatewayProvider);
    // Captures the gateway and not the ref, so a submitter can outlive this computation. After an
    // override the provider yields a new one, while a submitter already held keeps its old
    // gateway.
    return [gateway](std::optional<QList<llmpb::Attachment>> attachments, QString content, RunGuidanceRuntimeMode mode,
                     QString runId) {
        // Absent attachments and an empty list are the same from here on.
        return gateway->guideRun(attachments.value_or(QList<llmpb::Attachment>{}), content, mode, runId);
    };
}};

namespace {

// The request built first is discarded; it is there for its check alone. That check takes the
// offset in minutes while the service call takes seconds: UTC+05:30 is 19800 seconds, or 330
// minutes.
QCoro::Task<UsageAnalytics> loadUsageAnalytics(int days, int utcOffsetSeconds)
{
    // A number of days the service refuses fails here, before any request.
    buildUsageAnalyticsRequest(days, utcOffsetMinutes(utcOffsetSeconds));
    auto call = LLMGrpcService::instance().getUsageAnalytics(days, utcOffsetSeconds);
    co_await call;
    co_return UsageAnalytics{.days = days};
}

} // namespace

const Provider<UsageAnalyticsLoader> usageAnalyticsLoaderProvider{
    [](Ref &) -> UsageAnalyticsLoader { return loadUsageAnalytics; }};

const FutureProviderFamily<UsageAnalytics, int> usageAnalyticsProvider{
    [](Ref &ref, const int &days) -> QCoro::Task<UsageAnalytics> {
        // The value is not used. Watching it is what recomputes the figures after a space switch.
        ref.watch(activeSpaceIdProvider);
        // Read at each computation, so a daylight-saving change takes effect at the next one and
        // does not trigger one.
        const int offsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
        const UsageAnalyticsLoader load = ref.watch(usageAnalyticsLoaderProvider);
        auto call = load(days, offsetSeconds);
        co_return co_await call;
    }};

// Defined after the lambdas that name them, which is fine because those bodies run only when a
// provider is read.
const NotifierProvider<ActiveExecutionRunIdNotifier> activeExecutionRunIdProvider;
const Provider<GoalGateway *> goalGatewayProvider{[](Ref &) -> GoalGateway * { return &GrpcGoalGateway::instance(); }};
const NotifierProvider<SelectedGoalIdNotifier> selectedGoalIdProvider;
