/*
 * Turns run messages in protobuf form into the app's own value types. The functions outside the
 * unnamed namespace take a message field by field and hand strings, enums and nested parts to the
 * helpers above them; strings are copied, so a result does not depend on the message afterwards.
 * Enums go through readEnum and a switch with a default, so a number without a case still gives a
 * defined value instead of an error. No state is shared, and the calls need no particular order.
 */
#include "features/llm/data/services/run_mappers.h"

#include "protocol/llm/llm_messages.h"
#include "protocol/wire/enum_read.h"
#include "protocol/wire/timestamps.h"

#include <QtCore/QByteArray>

namespace common = tessaramundelion::client::common;

namespace {

// Protobuf strings hold UTF-8, which fromStdString decodes. The length comes along, so an embedded
// zero byte does not cut the text short.
QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

// A status without a case here, such as one added to the protocol later, becomes "unspecified"
// just like an unset one, and a caller cannot tell the two apart. A new status therefore needs its
// own case.
QString runStatusText(llmpb::RunStatus status)
{
    switch (readEnum(status)) {
    case llmpb::RUN_STATUS_PENDING:
        return QStringLiteral("pending");
    case llmpb::RUN_STATUS_RUNNING:
        return QStringLiteral("running");
    case llmpb::RUN_STATUS_WAITING_USER:
        return QStringLiteral("waiting_user");
    case llmpb::RUN_STATUS_COMPLETED:
        return QStringLiteral("completed");
    case llmpb::RUN_STATUS_FAILED:
        return QStringLiteral("failed");
    case llmpb::RUN_STATUS_CANCELLED:
        return QStringLiteral("cancelled");
    case llmpb::RUN_STATUS_INTERRUPTED:
        return QStringLiteral("interrupted");
    default:
        return QStringLiteral("unspecified");
    }
}

RunInstructionSourceKind sourceKind(llmpb::RunInstructionSourceKind kind)
{
    switch (readEnum(kind)) {
    case llmpb::RUN_INSTRUCTION_SOURCE_KIND_PLATFORM_POLICY:
        return RunInstructionSourceKind::platformPolicy;
    case llmpb::RUN_INSTRUCTION_SOURCE_KIND_PROJECT_INSTRUCTIONS:
        return RunInstructionSourceKind::projectInstructions;
    case llmpb::RUN_INSTRUCTION_SOURCE_KIND_GOAL:
        return RunInstructionSourceKind::goal;
    case llmpb::RUN_INSTRUCTION_SOURCE_KIND_SKILL_BUNDLE:
        return RunInstructionSourceKind::skillBundle;
    case llmpb::RUN_INSTRUCTION_SOURCE_KIND_PERSONA:
        return RunInstructionSourceKind::persona;
    default:
        return RunInstructionSourceKind::unspecified;
    }
}

// An unknown level falls to unspecified, so a new wire value does not pass as platform or user
// configured before it has a case of its own.
RunInstructionTrustLevel trustLevel(llmpb::RunInstructionTrustLevel level)
{
    switch (readEnum(level)) {
    case llmpb::RUN_INSTRUCTION_TRUST_LEVEL_PLATFORM:
        return RunInstructionTrustLevel::platform;
    case llmpb::RUN_INSTRUCTION_TRUST_LEVEL_USER_CONFIGURED:
        return RunInstructionTrustLevel::userConfigured;
    default:
        return RunInstructionTrustLevel::unspecified;
    }
}

RunRestartRecoveryDecision recoveryDecision(llmpb::RunRestartRecoveryDecision decision)
{
    switch (readEnum(decision)) {
    case llmpb::RUN_RESTART_RECOVERY_DECISION_RESUMED_FROM_CHECKPOINT:
        return RunRestartRecoveryDecision::resumedFromCheckpoint;
    case llmpb::RUN_RESTART_RECOVERY_DECISION_INTERRUPTED_CHECKPOINT_UNAVAILABLE:
        return RunRestartRecoveryDecision::interruptedCheckpointUnavailable;
    case llmpb::RUN_RESTART_RECOVERY_DECISION_INTERRUPTED_UNSAFE_TO_REPLAY:
        return RunRestartRecoveryDecision::interruptedUnsafeToReplay;
    case llmpb::RUN_RESTART_RECOVERY_DECISION_INTERRUPTED_SECRET_INPUT_REQUIRED:
        return RunRestartRecoveryDecision::interruptedSecretInputRequired;
    default:
        return RunRestartRecoveryDecision::unspecified;
    }
}

RunInstructionSource mapInstructionSource(const llmpb::RunInstructionSourceSnapshot &source)
{
    RunInstructionSource mapped;
    mapped.sourceId = text(source.source_id());
    mapped.kind = sourceKind(source.kind());
    mapped.trustLevel = trustLevel(source.trust_level());
    // A reference, not a copy: fromRawData below only points at these bytes, so they must stay in
    // place until toHex has made its own array. The source message holds them for the whole call.
    const std::string &digest = source.effective_content_sha256();
    // The digest arrives as raw bytes and becomes lowercase hex, two characters a byte: 32 bytes
    // give 64 characters, and the byte 10 gives "0a". The length is not checked, and an empty
    // digest gives an empty string.
    mapped.effectiveContentSha256 =
        QString::fromLatin1(QByteArray::fromRawData(digest.data(), qsizetype(digest.size())).toHex());
    mapped.effectiveContentBytes = source.effective_content_bytes();
    mapped.truncated = source.truncated();
    return mapped;
}

// Copies the sender's figures without adding up or comparing them: 900 prompt and 100 completion
// tokens with a total of 1200 stay as they are. Durations and token counts are cast to qint64,
// while the other counters are assigned as they come.
RunExecutionTiming mapTiming(const llmpb::RunExecutionTimingProfile &p)
{
    RunExecutionTiming t;
    t.totalDurationMs = qint64(p.total_duration_ms());
    t.timeToFirstOutputMs = qint64(p.time_to_first_output_ms());
    t.beforeFirstModelRequestMs = qint64(p.before_first_model_request_ms());
    t.modelSamplingMs = qint64(p.model_sampling_ms());
    t.toolBlockingMs = qint64(p.tool_blocking_ms());
    t.concurrentModelToolMs = qint64(p.concurrent_model_tool_ms());
    t.betweenModelRequestsMs = qint64(p.between_model_requests_ms());
    t.afterLastModelRequestMs = qint64(p.after_last_model_request_ms());
    t.modelRequestCount = p.model_request_count();
    t.modelRetryCount = p.model_retry_count();
    t.toolCallCount = p.tool_call_count();
    t.modelRecoveryCount = p.model_recovery_count();
    t.toolBlockedCount = p.tool_blocked_count();
    t.toolFailedCount = p.tool_failed_count();
    t.toolReplayedCount = p.tool_replayed_count();
    t.compactionAttemptCount = p.compaction_attempt_count();
    t.compactionFailureCount = p.compaction_failure_count();
    t.deferredToolActivationCount = p.deferred_tool_activation_count();
    t.promptTokenCount = qint64(p.prompt_token_count());
    t.completionTokenCount = qint64(p.completion_token_count());
    t.totalTokenCount = qint64(p.total_token_count());
    t.sandboxDenialCount = p.sandbox_denial_count();
    t.restartRecoveryDecision = recoveryDecision(p.restart_recovery_decision());
    return t;
}

AgentPlanStepStatus stepStatus(llmpb::AgentPlanStepStatus status)
{
    switch (readEnum(status)) {
    case llmpb::AGENT_PLAN_STEP_STATUS_PENDING:
        return AgentPlanStepStatus::pending;
    case llmpb::AGENT_PLAN_STEP_STATUS_RUNNING:
        return AgentPlanStepStatus::running;
    case llmpb::AGENT_PLAN_STEP_STATUS_COMPLETED:
        return AgentPlanStepStatus::completed;
    case llmpb::AGENT_PLAN_STEP_STATUS_FAILED:
        return AgentPlanStepStatus::failed;
    case llmpb::AGENT_PLAN_STEP_STATUS_SKIPPED:
        return AgentPlanStepStatus::skipped;
    default:
        return AgentPlanStepStatus::unspecified;
    }
}

// Keeps order, duplicates and empty entries; reserving first spares the list from growing step by
// step.
QStringList texts(const google::protobuf::RepeatedPtrField<std::string> &values)
{
    QStringList list;
    list.reserve(values.size());
    for (const std::string &value : values)
        list.append(text(value));
    return list;
}

// An unset or unknown origin counts as orchestration, as this mapping has no unspecified result to
// fall back on.
AgentFailureOrigin failureOrigin(llmpb::AgentFailureOrigin origin)
{
    switch (readEnum(origin)) {
    case llmpb::AGENT_FAILURE_ORIGIN_MODEL_PROVIDER:
        return AgentFailureOrigin::modelProvider;
    case llmpb::AGENT_FAILURE_ORIGIN_NETWORK:
        return AgentFailureOrigin::network;
    case llmpb::AGENT_FAILURE_ORIGIN_HOST_STORAGE:
        return AgentFailureOrigin::hostStorage;
    case llmpb::AGENT_FAILURE_ORIGIN_TOOL_SOURCE:
        return AgentFailureOrigin::toolSource;
    case llmpb::AGENT_FAILURE_ORIGIN_CONFIGURATION:
        return AgentFailureOrigin::configuration;
    default:
        return AgentFailureOrigin::orchestration;
    }
}

// An unset or unknown action becomes contactSupport. mapStreamFailure builds on this: only
// retryRun can be marked retryable, so an action this switch does not know rules that out.
AgentRecoveryAction recoveryAction(llmpb::AgentRecoveryAction action)
{
    switch (readEnum(action)) {
    case llmpb::AGENT_RECOVERY_ACTION_RETRY_RUN:
        return AgentRecoveryAction::retryRun;
    case llmpb::AGENT_RECOVERY_ACTION_CHECK_PROVIDER_SETTINGS:
        return AgentRecoveryAction::checkProviderSettings;
    case llmpb::AGENT_RECOVERY_ACTION_UPDATE_CREDENTIALS:
        return AgentRecoveryAction::updateCredentials;
    case llmpb::AGENT_RECOVERY_ACTION_CHECK_PERMISSIONS:
        return AgentRecoveryAction::checkPermissions;
    case llmpb::AGENT_RECOVERY_ACTION_CHECK_NETWORK:
        return AgentRecoveryAction::checkNetwork;
    case llmpb::AGENT_RECOVERY_ACTION_FREE_STORAGE:
        return AgentRecoveryAction::freeStorage;
    case llmpb::AGENT_RECOVERY_ACTION_CHECK_TOOL_SETTINGS:
        return AgentRecoveryAction::checkToolSettings;
    case llmpb::AGENT_RECOVERY_ACTION_RESTART_NODE_AGENT:
        return AgentRecoveryAction::restartNodeAgent;
    default:
        return AgentRecoveryAction::contactSupport;
    }
}

} // namespace

RunInfo mapRunInfo(const llmpb::Run &run)
{
    RunInfo info;
    info.runId = text(run.run_id());
    info.threadId = text(run.thread_id());
    info.userMessageId = text(run.user_message_id());
    info.assistantMessageId = text(run.assistant_message_id());
    info.version = run.version();
    info.status = runStatusText(run.status());
    for (const auto &source : run.instruction_sources())
        info.instructionSources.append(mapInstructionSource(source));
    // An unset submessage reads as a default instance in protobuf, so without this check a run
    // without timing would get a profile full of zeros.
    if (run.has_execution_timing())
        info.executionTiming = mapTiming(run.execution_timing());
    // Likewise an unset time would be read as second 0, the Unix epoch; with the check, createdAt
    // keeps its initial value.
    if (run.has_created_at())
        info.createdAt = dateTimeFromTimestamp(run.created_at());
    return info;
}

AgentPlan mapAgentPlan(const llmpb::AgentPlan &plan)
{
    AgentPlan mapped;
    mapped.planId = text(plan.plan_id());
    for (const auto &step : plan.steps()) {
        AgentPlanStep s;
        s.stepNumber = step.step_number();
        s.title = text(step.title());
        s.description = text(step.description());
        s.status = stepStatus(step.status());
        // The numbers are taken over as sent. One that names no step of the plan, or the step
        // itself, is kept, so code that follows them must cope with it.
        for (int dependency : step.depends_on())
            s.dependsOn.append(dependency);
        s.readOnly = step.read_only();
        s.expectedOutput = text(step.expected_output());
        mapped.steps.append(s);
    }
    mapped.requiresApproval = plan.requires_approval();
    mapped.risks = texts(plan.risks());
    mapped.assumptions = texts(plan.assumptions());
    mapped.successCriteria = texts(plan.success_criteria());
    return mapped;
}

RunCancellation mapRunCancellation(const llmpb::RunCancellation &cancellation)
{
    switch (readEnum(cancellation.reason())) {
    case llmpb::RUN_CANCELLATION_REASON_USER_REQUESTED:
        return {RunCancellationReason::userRequested};
    case llmpb::RUN_CANCELLATION_REASON_APPROVAL_REJECTED:
        return {RunCancellationReason::approvalRejected};
    case llmpb::RUN_CANCELLATION_REASON_APPROVAL_CANCELLED:
        return {RunCancellationReason::approvalCancelled};
    case llmpb::RUN_CANCELLATION_REASON_BUDGET_DECLINED:
        return {RunCancellationReason::budgetDeclined};
    case llmpb::RUN_CANCELLATION_REASON_DATA_PROCESSING_DECLINED:
        return {RunCancellationReason::dataProcessingDeclined};
    case llmpb::RUN_CANCELLATION_REASON_SUPERSEDED:
        return {RunCancellationReason::superseded};
    default:
        return {RunCancellationReason::unspecified};
    }
}

RunInterruption mapRunInterruption(const llmpb::RunInterruption &interruption)
{
    return {interruption.can_regenerate()};
}

// The caller says through present whether the field was set, since a protobuf getter returns a
// default instance for an unset message and the reference alone cannot show the difference. When
// it is false, nothing is read from failure.
std::optional<AgentFailureInfo> mapStreamFailure(const llmpb::AgentFailure &failure, bool present)
{
    if (!present)
        return std::nullopt;
    AgentFailureInfo info;
    // The raw number is kept: a code this client does not know still names the failure.
    const common::ErrorCode code = failure.code();
    // A failure must not carry a code that says nothing or says success, so both become
    // ERROR_CODE_INTERNAL_ERROR; other codes pass unchanged.
    info.code = (code == common::ERROR_CODE_UNSPECIFIED || code == common::ERROR_CODE_SUCCESS)
                    ? common::ERROR_CODE_INTERNAL_ERROR
                    : code;
    info.origin = failureOrigin(failure.origin());
    info.recoveryAction = recoveryAction(failure.recovery_action());
    // Reads the mapped recoveryAction, so it must come after the line that sets it. Both
    // conditions have to hold: a sender's true together with checkNetwork gives false, because
    // that action asks for something to be done first, and an unknown action has become
    // contactSupport and gives false too.
    info.retryableWithoutChanges = failure.retryable_without_changes()
                                   && info.recoveryAction == AgentRecoveryAction::retryRun;
    return info;
}
