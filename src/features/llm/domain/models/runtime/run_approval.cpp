/*
 * Gives the run approval enums their text form and checks that the evidence attached to an
 * approval review is complete and consistent. Most enumName overloads look the name up by
 * position, so their lists must follow the declaration order. The checks build on each other: a
 * review passes only if its parameter summary and its history are both present and pass their own
 * checks. They read the fields and change nothing.
 */
#include "features/llm/domain/models/runtime/run_approval.h"

#include "features/llm/domain/models/enum_text.h"

QString enumName(RunApprovalReviewerKind value)
{
    return qualifiedEnumText("RunApprovalReviewerKind", {"unspecified", "hostPolicy", "localModel"},
                             static_cast<int>(value));
}

QString enumName(RunApprovalReviewRecommendation value)
{
    return qualifiedEnumText("RunApprovalReviewRecommendation", {"unspecified", "requireUser", "approve", "reject"},
                             static_cast<int>(value));
}

QString enumName(RunApprovalParameterValidationKind value)
{
    return qualifiedEnumText("RunApprovalParameterValidationKind",
                             {"unspecified", "notApplicable", "boundedStructure", "hostPolicyAnalyzed"},
                             static_cast<int>(value));
}

QString enumName(RunApprovalHistoryDecision value)
{
    return qualifiedEnumText("RunApprovalHistoryDecision", {"unspecified", "approved", "rejected", "cancelled"},
                             static_cast<int>(value));
}

QString enumName(RunApprovalStatus value)
{
    return qualifiedEnumText("RunApprovalStatus",
                             {"unspecified", "pending", "approved", "rejected", "cancelled", "expired"},
                             static_cast<int>(value));
}

QString enumName(RunApprovalReviewReason value)
{
    // Unlike the other lists here, this one has no "unspecified" at index 0, so a zero value
    // prints as permissionAsk.
    return qualifiedEnumText("RunApprovalReviewReason",
                             {"permissionAsk", "permissionDeny", "allAllowed", "highRisk", "mediumRisk", "unknownRisk",
                              "policyRequiresUser", "incompleteEvidence", "parameterEvidenceIncomplete",
                              "priorRejections", "isolatedAgentSupports", "isolatedAgentRequiresUser",
                              "isolatedAgentOpposes", "isolatedAgentUnavailable"},
                             static_cast<int>(value));
}

QString enumName(RunApprovalType value)
{
    return qualifiedEnumText("RunApprovalType",
                             {"unspecified", "manual", "agentStep", "fileChanges", "userInput", "toolExecution",
                              "runCost", "runCostLimit", "dataProcessing", "lifecycleHook", "connectorAction"},
                             static_cast<int>(value));
}

QString enumName(RunApprovalRiskLevel value)
{
    return qualifiedEnumText("RunApprovalRiskLevel", {"unspecified", "safe", "low", "high"}, static_cast<int>(value));
}

QString enumName(UserInputKind value)
{
    return qualifiedEnumText(
        "UserInputKind",
        {"unspecified", "text", "secret", "boolean", "integer", "number", "singleChoice", "multipleChoice"},
        static_cast<int>(value));
}

// Uses the switch below instead of a name list, so a value outside the enum ends in "unknown"
// rather than its number.
QString enumName(RunLifecycleHookEventKind value)
{
    return QStringLiteral("RunLifecycleHookEventKind.") + lifecycleHookEventName(value);
}

QString lifecycleHookEventName(RunLifecycleHookEventKind value)
{
    switch (value) {
    case RunLifecycleHookEventKind::unspecified:
        return QStringLiteral("unspecified");
    case RunLifecycleHookEventKind::sessionStart:
        return QStringLiteral("sessionStart");
    case RunLifecycleHookEventKind::preToolUse:
        return QStringLiteral("preToolUse");
    case RunLifecycleHookEventKind::postToolUse:
        return QStringLiteral("postToolUse");
    case RunLifecycleHookEventKind::stop:
        return QStringLiteral("stop");
    case RunLifecycleHookEventKind::sessionEnd:
        return QStringLiteral("sessionEnd");
    }
    return QStringLiteral("unknown");
}

QString enumName(MCPElicitationMode value)
{
    return qualifiedEnumText("MCPElicitationMode", {"unspecified", "form", "urlAuthentication"},
                             static_cast<int>(value));
}

// Holds only if both exclusion flags are set and the counts fit the validation kind. An
// unspecified kind, or one outside the enum, fails.
bool RunApprovalParameterSafetySummary::isTrustedProjection() const
{
    if (!rawValuesExcluded || !secretValuesExcluded)
        return false;
    switch (validationKind) {
    case RunApprovalParameterValidationKind::notApplicable:
        // Nothing to validate means that all three counts must be 0; a single counted field
        // contradicts the kind.
        return topLevelFieldCount == 0 && boundedValueCount == 0 && validatedCount == 0;
    case RunApprovalParameterValidationKind::boundedStructure:
    case RunApprovalParameterValidationKind::hostPolicyAnalyzed:
        // These kinds claim that a validation took place, so at least one value must have been
        // validated: a count of 0 fails and 1 passes.
        return validatedCount > 0;
    case RunApprovalParameterValidationKind::unspecified:
        break;
    }
    return false;
}

bool RunApprovalHistoryEvidence::isTrustedProjection() const
{
    // The window must be 1 to 100 inclusive, so 0 and 101 both fail, and the history must be
    // marked as advisory.
    if (windowSize < 1 || windowSize > 100 || !advisoryOnly)
        return false;
    // Widening the first operand makes the whole sum 64-bit: three counts of 2,000,000,000 give 6
    // billion instead of overflowing 32 bits.
    const qint64 total = qint64(approvedCount) + rejectedCount + cancelledCount;
    // Counts and last decision must agree. With 2 approved and 1 rejected the total is 3, so both
    // a decision and its time are required.
    if (total != 0)
        return lastDecision != RunApprovalHistoryDecision::unspecified && lastDecisionAt.has_value();
    // With no decisions counted, a last decision or a time would contradict the counts, so both
    // must be absent.
    return lastDecision == RunApprovalHistoryDecision::unspecified && !lastDecisionAt.has_value();
}

bool RunApprovalReview::isTrustedProjection() const
{
    // Order matters in this chain: parameterSafety and history are tested for presence before they
    // are dereferenced, and && stops at the first failure. A review that lacks either one returns
    // false.
    return reviewerKind != RunApprovalReviewerKind::unspecified
           && recommendation != RunApprovalReviewRecommendation::unspecified && readOnly && isolated && parameterSafety
           && parameterSafety->isTrustedProjection() && history && history->isTrustedProjection();
}
