/*
 * Builds the request messages for creating, editing, listing and closing goals, and for reading
 * the project inbox and marking its items. Creating and editing share fillDefinition, which writes
 * the goal's fields into either request type; the builders then add what differs. Only the two
 * inbox builders check their arguments, through requireArgument, before they fill anything.
 * Nothing is sent here and no state is kept.
 */
#include "protocol/llm/goal_requests.h"

#include "protocol/llm/wire_text.h"

namespace {

// The limit applies to the ids left after normalizedIds, not to the list the caller passes.
constexpr qsizetype kMaxInboxReadMarks = 100;

void fillCriteria(google::protobuf::RepeatedPtrField<llmpb::GoalCriterion> *target,
                  const QList<GoalCriterionFields> &criteria)
{
    for (const GoalCriterionFields &fields : criteria) {
        const QString description = fields.description.trimmed();
        // Criteria without a text are dropped, so the message may hold fewer entries than the
        // input: " a " and "  " give the single criterion "a".
        if (description.isEmpty())
            continue;
        llmpb::GoalCriterion *criterion = target->Add();
        criterion->set_criterion_id(toWire(fields.criterionId));
        criterion->set_description(toWire(description));
        criterion->set_verification(fields.verification);
        // Copied only when given, because mutable_system_verifier would otherwise mark an empty
        // verifier as present.
        if (fields.systemVerifier)
            *criterion->mutable_system_verifier() = *fields.systemVerifier;
    }
}

llmpb::GoalBudget budgetOf(const GoalBudgetValues &values)
{
    llmpb::GoalBudget budget;
    budget.set_max_tokens(values.maxTokens);
    budget.set_max_credits(values.maxCredits);
    budget.set_max_duration_seconds(values.maxDurationSeconds);
    budget.set_max_runs(values.maxRuns);
    budget.set_max_consecutive_no_progress_runs(values.maxConsecutiveNoProgressRuns);
    return budget;
}

// The fields that creating and editing a goal share.
template <typename Request>
void fillDefinition(Request &request, const GoalDefinition &goal)
{
    request.set_objective(toWire(goal.objective));
    fillCriteria(request.mutable_completion_criteria(), goal.criteria);
    *request.mutable_budget() = budgetOf(goal.budget);
    request.set_priority(goal.priority);
    for (const llmpb::GoalConstraint &constraint : goal.constraints)
        *request.add_constraints() = constraint;
    // Without a deadline the field stays unset, which differs from a timestamp of zero, the start
    // of 1970.
    if (goal.deadline)
        *request.mutable_deadline_at() = deadlineTimestamp(*goal.deadline);
    *request.mutable_permission_profile() = goal.permissionProfile;
}

} // namespace

google::protobuf::Timestamp deadlineTimestamp(const QDateTime &deadline)
{
    // The count runs from the UTC epoch, so the time zone of the deadline does not shift the
    // instant.
    const qint64 ms = deadline.toUTC().toMSecsSinceEpoch();
    // Floor division keeps nanos non-negative before 1970.
    qint64 seconds = ms / 1000;
    qint64 remainder = ms % 1000;
    // C++ division rounds toward zero: -1500 ms gives -1 second and a remainder of -500. The
    // correction turns this into -2 seconds and 500 ms, the same instant.
    if (remainder < 0) {
        remainder += 1000;
        --seconds;
    }
    google::protobuf::Timestamp timestamp;
    timestamp.set_seconds(seconds);
    // The remainder is now 0 to 999, so the product is at most 999,000,000 and fits in int32_t.
    timestamp.set_nanos(int32_t(remainder * 1'000'000));
    return timestamp;
}

llmpb::CreateGoalRequest buildCreateGoalRequest(const QString &projectId, const GoalDefinition &goal)
{
    llmpb::CreateGoalRequest request;
    // The id is drawn here rather than passed in. To repeat the same request, send the built
    // message again instead of building a second one.
    request.set_request_id(toWire(freshRequestId()));
    request.set_project_id(toWire(projectId));
    fillDefinition(request, goal);
    return request;
}

llmpb::UpdateGoalRequest buildUpdateGoalRequest(const QString &goalId, qint64 expectedVersion,
                                                const GoalDefinition &goal, bool unattendedContinuationEnabled)
{
    llmpb::UpdateGoalRequest request;
    request.set_goal_id(toWire(goalId));
    request.set_request_id(toWire(freshRequestId()));
    request.set_expected_version(expectedVersion);
    fillDefinition(request, goal);
    // Replaces the untrimmed objective that fillDefinition has just written, so this line must
    // stay after that call.
    request.set_objective(toWire(goal.objective.trimmed()));
    request.set_unattended_continuation_enabled(unattendedContinuationEnabled);
    request.set_revision_source(llmpb::GOAL_REVISION_SOURCE_USER);
    request.set_revision_reason("Goal definition updated by the user.");
    return request;
}

llmpb::SetGoalStatusRequest buildSetGoalStatusRequest(const QString &goalId, qint64 expectedVersion,
                                                      llmpb::GoalStatus status,
                                                      const std::optional<GoalCompletion> &completion)
{
    llmpb::SetGoalStatusRequest request;
    request.set_goal_id(toWire(goalId));
    request.set_request_id(toWire(freshRequestId()));
    request.set_expected_version(expectedVersion);
    request.set_status(status);
    // Only a completed goal carries an outcome; for other statuses a passed completion is ignored.
    if (status != llmpb::GOAL_STATUS_COMPLETED)
        return request;
    llmpb::GoalOutcome *outcome = request.mutable_outcome();
    outcome->set_verified(true);
    // Completing without details still sends an outcome, marked verified, with an empty summary
    // and no criteria.
    outcome->set_summary(completion ? toWire(completion->summary.trimmed()) : std::string());
    if (!completion)
        return request;
    for (const GoalCriterionCompletion &done : completion->criteria) {
        // Every entry passed in is sent and marked satisfied below. Unlike fillCriteria, this loop
        // keeps entries whose description is blank.
        llmpb::GoalCriterion *criterion = outcome->add_criteria();
        criterion->set_criterion_id(toWire(done.criterionId));
        criterion->set_description(toWire(done.description.trimmed()));
        criterion->set_verification(done.verification);
        criterion->set_status(llmpb::GOAL_CRITERION_STATUS_SATISFIED);
        criterion->set_evidence_summary(toWire(done.evidenceSummary.trimmed()));
        appendWire(criterion->mutable_artifact_ids(), done.artifactIds);
        appendWire(criterion->mutable_run_ids(), done.runIds);
    }
    return request;
}

llmpb::ListGoalsRequest buildListGoalsRequest(const QString &projectId, const QString &pageToken)
{
    llmpb::ListGoalsRequest request;
    request.set_project_id(toWire(projectId));
    request.set_page_size(100);
    request.set_page_token(toWire(pageToken));
    return request;
}

llmpb::ListProjectInboxRequest buildListProjectInboxRequest(const QString &projectId,
                                                            const QList<llmpb::ProjectInboxItemKind> &kinds,
                                                            bool unreadOnly, const QString &pageToken)
{
    // An empty list of kinds is accepted and adds none to the request; only the unspecified kind
    // is refused.
    requireArgument(!isBlank(projectId) && !kinds.contains(llmpb::PROJECT_INBOX_ITEM_KIND_UNSPECIFIED),
                    "invalid project inbox query");
    llmpb::ListProjectInboxRequest request;
    request.set_project_id(toWire(projectId.trimmed()));
    for (llmpb::ProjectInboxItemKind kind : kinds)
        request.add_kinds(kind);
    request.set_unread_only(unreadOnly);
    request.set_page_size(20);
    request.set_page_token(toWire(pageToken));
    return request;
}

llmpb::MarkProjectInboxItemsReadRequest buildMarkProjectInboxItemsReadRequest(const QString &projectId,
                                                                              const QStringList &itemIds)
{
    // Normalizing comes before the check, so a list that ends up empty is refused, and 100
    // remaining ids pass while 101 do not.
    const QStringList ids = normalizedIds(itemIds);
    requireArgument(!isBlank(projectId) && !ids.isEmpty() && ids.size() <= kMaxInboxReadMarks,
                    "invalid project inbox read mutation");
    llmpb::MarkProjectInboxItemsReadRequest request;
    request.set_project_id(toWire(projectId.trimmed()));
    appendWire(request.mutable_item_ids(), ids);
    return request;
}
