/*
 * Gives the run workspace's enumerations their text, for routing, context window, tool calls and
 * terminals. The functions share one pattern: the value's number selects a name from a list that
 * mirrors the enum in run_workspace_records.h. A new value needs its name at the same position
 * here, since a mismatch still compiles but shifts the text of the values after it.
 */
#include "features/llm/domain/models/runtime/run_workspace_records.h"

#include "features/llm/domain/models/enum_text.h"

QString enumName(RouteFailureStage value)
{
    return qualifiedEnumText("RouteFailureStage",
                             {"unspecified", "validation", "permission", "localResolution", "lanResolution",
                              "dhtResolution", "reservation", "invocation", "receipt", "cancellation"},
                             static_cast<int>(value));
}

QString enumName(RouteFailureReason value)
{
    // Sixteen names, from none at 0 to circuitOpen at 15. For example, timeout is number 8 and
    // picks the ninth name; leaving out one earlier name would turn it into "cancelled".
    return qualifiedEnumText("RouteFailureReason",
                             {"none", "invalidRequest", "policyDenied", "authorityChanged", "localUnavailable",
                              "lanUnavailable", "dhtUnavailable", "sensitiveDataLocalOnly", "timeout", "cancelled",
                              "conflict", "resultUnknown", "internal", "resourceExhausted", "noSlotAvailable",
                              "circuitOpen"},
                             static_cast<int>(value));
}

QString enumName(RouteCleanupState value)
{
    return qualifiedEnumText("RouteCleanupState", {"notApplicable", "inProgress", "completed", "failed"},
                             static_cast<int>(value));
}

QString enumName(RouteDhtChargeDisposition value)
{
    return qualifiedEnumText("RouteDhtChargeDisposition", {"notApplicable", "zeroPrice", "paid"},
                             static_cast<int>(value));
}

QString enumName(RunContextWindowMetadataSource value)
{
    return qualifiedEnumText("RunContextWindowMetadataSource",
                             {"unspecified", "verifiedProvider", "conservativeFallback"}, static_cast<int>(value));
}

QString enumName(RunContextWindowLifecycle value)
{
    // Number 0 is the real state initial, so a missing lifecycle cannot be told from the text;
    // RunContextWindowInfo keeps it as an empty optional instead.
    return qualifiedEnumText("RunContextWindowLifecycle", {"initial", "checkpointRestored", "checkpointCreated"},
                             static_cast<int>(value));
}

QString enumName(RunToolCallStatus value)
{
    // The numbers differ from those of ToolCallOutcome although names recur: completed is 3 here
    // and 1 there, so a number must not be carried from one enum to the other.
    return qualifiedEnumText("RunToolCallStatus",
                             {"unspecified", "pending", "running", "completed", "failed", "blocked", "aborted"},
                             static_cast<int>(value));
}

QString enumName(TerminalProcessState value)
{
    return qualifiedEnumText("TerminalProcessState", {"unspecified", "running", "exited", "orphaned"},
                             static_cast<int>(value));
}

QString enumName(TerminalIsolationMode value)
{
    return qualifiedEnumText("TerminalIsolationMode", {"unspecified", "dangerFullAccess", "readOnly", "workspaceWrite"},
                             static_cast<int>(value));
}

QString enumName(TerminalMode value)
{
    return qualifiedEnumText("TerminalMode", {"unspecified", "pipe", "pty"}, static_cast<int>(value));
}
