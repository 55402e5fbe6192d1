/*
 * Sends goal changes and run guidance queries to the node agent. Each operation first awaits
 * ensureInitialized, since the client accessors throw when no client is bound, then builds a
 * request and awaits the call. Nothing here catches exceptions, so a transport failure reaches the
 * caller as thrown, without the logging and conversion done by throwLogged.
 */
#include "features/llm/data/services/llm_grpc_service.h"

#include "protocol/llm/wire_text.h"

// Goals and run guidance.

QCoro::Task<> LLMGrpcService::listGoals(QString projectId)
{
    auto init = ensureInitialized();
    co_await init;
    // The client call itself yields the next page token, which is what followPageTokens needs to
    // go on.
    auto pages = followPageTokens([this, projectId](const QString &token) {
        return goalClient().listGoals(buildListGoalsRequest(projectId, token));
    });
    co_await pages;
}

QCoro::Task<> LLMGrpcService::createGoal(QString projectId, GoalDefinition goal)
{
    auto init = ensureInitialized();
    co_await init;
    auto call = goalClient().createGoal(buildCreateGoalRequest(projectId, goal));
    co_await call;
}

// The id and version come from goal, the new content from definition. A goal's deadline can be
// replaced but not removed this way, because a missing one is filled in from goal; definition is a
// copy, so the caller's object stays unchanged.
QCoro::Task<> LLMGrpcService::updateGoal(GoalRuntime goal, GoalDefinition definition,
                                         bool unattendedContinuationEnabled)
{
    auto init = ensureInitialized();
    co_await init;
    // Without a new deadline the goal keeps its own.
    if (!definition.deadline)
        definition.deadline = goal.deadline;
    auto call = goalClient().updateGoal(
        buildUpdateGoalRequest(goal.id, goal.version, definition, unattendedContinuationEnabled));
    co_await call;
}

QCoro::Task<> LLMGrpcService::setGoalStatus(std::optional<GoalCompletion> completion, GoalRuntime goal,
                                            GoalRuntimeStatus status)
{
    auto init = ensureInitialized();
    co_await init;
    // Indexed by the numeric value of GoalRuntimeStatus, so order matters: value 2 sends
    // GOAL_STATUS_PAUSED. A new status needs an entry at its own position, or the lookup reads
    // past the five entries.
    static constexpr llmpb::GoalStatus kStatuses[] = {llmpb::GOAL_STATUS_UNSPECIFIED, llmpb::GOAL_STATUS_ACTIVE,
                                                      llmpb::GOAL_STATUS_PAUSED, llmpb::GOAL_STATUS_COMPLETED,
                                                      llmpb::GOAL_STATUS_CANCELLED};
    auto call = goalClient().setGoalStatus(
        buildSetGoalStatusRequest(goal.id, goal.version, kStatuses[int(status)], completion));
    co_await call;
}

QCoro::Task<> LLMGrpcService::listRunGuidance(QString runId)
{
    auto init = ensureInitialized();
    co_await init;
    llmpb::ListRunGuidanceRequest request;
    request.set_run_id(toWire(runId));
    auto call = runClient().listRunGuidance(std::move(request));
    co_await call;
}

QCoro::Task<> LLMGrpcService::guideRun(QList<llmpb::Attachment> attachments, QString content, QString mode,
                                       QString runId)
{
    Q_UNUSED(attachments);
    Q_UNUSED(content);
    Q_UNUSED(mode);
    auto init = ensureInitialized();
    co_await init;
    auto read = runClient().getRun(buildGetRunRequest(runId));
    co_await read;
}
