/*
 * Turns the run enumerations into text by using a value's number as its position in a list of
 * names, passed along with the type name. Each list must repeat the order in run_info.h, because
 * the compiler does not notice when a value is added or moved on one side only.
 */
#include "features/llm/domain/models/runtime/run_info.h"

#include "features/llm/domain/models/enum_text.h"

QString enumName(RunInputOrigin value)
{
    return qualifiedEnumText("RunInputOrigin", {"text", "voice"}, static_cast<int>(value));
}

QString enumName(RunCollaborationMode value)
{
    return qualifiedEnumText("RunCollaborationMode", {"execute", "plan", "review"}, static_cast<int>(value));
}

QString enumName(RunRestartRecoveryDecision value)
{
    return qualifiedEnumText("RunRestartRecoveryDecision",
                             {"unspecified", "resumedFromCheckpoint", "interruptedCheckpointUnavailable",
                              "interruptedUnsafeToReplay", "interruptedSecretInputRequired"},
                             static_cast<int>(value));
}

QString enumName(RunInstructionSourceKind value)
{
    return qualifiedEnumText("RunInstructionSourceKind",
                             {"unspecified", "platformPolicy", "projectInstructions", "goal", "skillBundle", "persona"},
                             static_cast<int>(value));
}

QString enumName(RunInstructionTrustLevel value)
{
    return qualifiedEnumText("RunInstructionTrustLevel", {"unspecified", "platform", "userConfigured"},
                             static_cast<int>(value));
}

QString enumName(RunPlanRevisionAuthorKind value)
{
    // The unspecified name comes last here, as in the enum: user is 0, recovery 6 and unspecified
    // 7. Moving it to the front of this list alone would mislabel all eight values.
    return qualifiedEnumText(
        "RunPlanRevisionAuthorKind",
        {"user", "currentAgent", "parentAgent", "childAgent", "collaborator", "hostPolicy", "recovery", "unspecified"},
        static_cast<int>(value));
}
