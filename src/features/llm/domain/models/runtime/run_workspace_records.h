/*
 * Holds the run workspace's view of routing results, context-window use, tool calls and terminals
 * as enumerations and plain value structs. RunToolCall takes its source and outcome types from
 * run_records.h and adds a status of its own and optional terminal details. The records only store
 * what they are given: no member is computed from another, so whoever fills them must keep related
 * values consistent.
 */
#pragma once

#include <QtCore/QString>

#include <optional>

#include "features/llm/domain/models/runtime/run_records.h"

// The run workspace's own enumerations; the label tables rely on their order.

enum class RouteFailureStage {
    unspecified,
    validation,
    permission,
    localResolution,
    lanResolution,
    dhtResolution,
    reservation,
    invocation,
    receipt,
    cancellation,
};
QString enumName(RouteFailureStage value);

// Here 0 is none, while RouteFailureStage starts with unspecified, so value-initialised variables
// of the two types read differently.
enum class RouteFailureReason {
    none,
    invalidRequest,
    policyDenied,
    authorityChanged,
    localUnavailable,
    lanUnavailable,
    dhtUnavailable,
    sensitiveDataLocalOnly,
    timeout,
    cancelled,
    conflict,
    resultUnknown,
    internal,
    resourceExhausted,
    noSlotAvailable,
    circuitOpen,
};
QString enumName(RouteFailureReason value);

enum class RouteCleanupState { notApplicable, inProgress, completed, failed };
QString enumName(RouteCleanupState value);

enum class RouteDhtChargeDisposition { notApplicable, zeroPrice, paid };
QString enumName(RouteDhtChargeDisposition value);

enum class RunContextWindowMetadataSource { unspecified, verifiedProvider, conservativeFallback };
QString enumName(RunContextWindowMetadataSource value);

enum class RunContextWindowLifecycle { initial, checkpointRestored, checkpointCreated };
QString enumName(RunContextWindowLifecycle value);

// Covers the progress of a call as well as its end: pending and running have no counterpart in
// ToolCallOutcome.
enum class RunToolCallStatus { unspecified, pending, running, completed, failed, blocked, aborted };
QString enumName(RunToolCallStatus value);

enum class TerminalProcessState { unspecified, running, exited, orphaned };
QString enumName(TerminalProcessState value);

enum class TerminalIsolationMode { unspecified, dangerFullAccess, readOnly, workspaceWrite };
QString enumName(TerminalIsolationMode value);

enum class TerminalMode { unspecified, pipe, pty };
QString enumName(TerminalMode value);

// The context-window figures of the run workspace.
struct RunContextWindowInfo
{
    RunContextWindowMetadataSource metadataSource = RunContextWindowMetadataSource::unspecified;
    // The token figures are independent and start at 0, so check for a zero window before dividing
    // usedTokens by it to get a share.
    qint64 modelWindowTokens = 0;
    qint64 usedTokens = 0;
    qint64 compactionThresholdTokens = 0;
    qint64 limitTokens = 0;
    qint64 recentTargetTokens = 0;
    bool compressionRecommended = false;
    QString currentWindowId;
    QString previousWindowId;
    std::optional<RunContextWindowLifecycle> lifecycle;

    bool operator==(const RunContextWindowInfo &) const = default;
};

struct RunTerminalInfo
{
    TerminalProcessState processState = TerminalProcessState::unspecified;
    TerminalIsolationMode isolationMode = TerminalIsolationMode::unspecified;
    TerminalMode mode = TerminalMode::unspecified;
    // Rows and columns both start at 0, so a size that was never set looks like a terminal of 0 by
    // 0.
    int rows = 0;
    int columns = 0;

    bool operator==(const RunTerminalInfo &) const = default;
};

// One tool call of the run workspace (not the chat message's ToolCallInfo).
struct RunToolCall
{
    QString id;
    QString name;
    RunToolCallStatus status = RunToolCallStatus::unspecified;
    bool resultTruncated = false;
    // Kept apart from the flag above: setting a size does not mark the result as truncated.
    qint64 untruncatedResultBytes = 0;
    // Present only where terminal details were supplied; an empty value differs from a default
    // RunTerminalInfo in comparisons.
    std::optional<RunTerminalInfo> terminal;
    // Starts true, unlike success in SubAgentInfo, so a failed call has to clear it explicitly.
    // Setting status, outcome or failureCode does not change it.
    bool success = true;
    // The protocol's ErrorCode as its number.
    std::optional<int> failureCode;
    ToolCallSource source = ToolCallSource::unspecified;
    ToolCallOutcome outcome = ToolCallOutcome::unspecified;
    bool replayed = false;

    bool operator==(const RunToolCall &) const = default;
};
