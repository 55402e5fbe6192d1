/*
 * Gives the enumerations of a run's progress records their text. A value is cast to its number,
 * which picks the name at that position in the list, so list and enum in run_records.h must change
 * together. Names serve as plain text here, which lets them differ from the C++ identifiers.
 */
#include "features/llm/domain/models/runtime/run_records.h"

#include "features/llm/domain/models/enum_text.h"

QString enumName(AgentFailureOrigin value)
{
    // This enum has no unspecified value: number 0 is orchestration, which is also the default
    // origin in AgentFailureInfo.
    return qualifiedEnumText(
        "AgentFailureOrigin",
        {"orchestration", "modelProvider", "network", "hostStorage", "toolSource", "configuration"},
        static_cast<int>(value));
}

QString enumName(FileChangeAction value)
{
    // The enumerator is spelled delete_ because delete is a C++ keyword; as number 3 it still
    // takes the plain text "delete" from this list.
    return qualifiedEnumText("FileChangeAction", {"unspecified", "write", "append", "delete", "move", "copy", "mkdir"},
                             static_cast<int>(value));
}

QString enumName(AgentRecoveryAction value)
{
    // Counting starts with a real action: retryRun is 0 and contactSupport, the default in
    // AgentFailureInfo, is 8.
    return qualifiedEnumText("AgentRecoveryAction",
                             {"retryRun", "checkProviderSettings", "updateCredentials", "checkPermissions",
                              "checkNetwork", "freeStorage", "checkToolSettings", "restartNodeAgent", "contactSupport"},
                             static_cast<int>(value));
}

QString enumName(AgentPlanStepStatus value)
{
    return qualifiedEnumText("AgentPlanStepStatus",
                             {"unspecified", "pending", "running", "completed", "failed", "skipped"},
                             static_cast<int>(value));
}

QString enumName(RunCancellationReason value)
{
    return qualifiedEnumText("RunCancellationReason",
                             {"unspecified", "userRequested", "approvalRejected", "approvalCancelled", "budgetDeclined",
                              "dataProcessingDeclined", "superseded"},
                             static_cast<int>(value));
}

QString enumName(ToolCallSource value)
{
    return qualifiedEnumText("ToolCallSource", {"unspecified", "model", "coordinator", "subAgent", "runtime"},
                             static_cast<int>(value));
}

QString enumName(ToolCallOutcome value)
{
    return qualifiedEnumText("ToolCallOutcome", {"unspecified", "completed", "failed", "blocked", "aborted"},
                             static_cast<int>(value));
}
