/*
 * Describes a run in brief as plain values that compare member by member. RunInfo links the run to
 * its thread and its two messages, lists the instruction sources that shaped it and may carry
 * timing and token figures. The enumerations get their text in run_info.cpp by position, so their
 * order is part of the contract.
 */
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// There is no unspecified value, so a value-initialised origin reads as text.
enum class RunInputOrigin { text, voice };
QString enumName(RunInputOrigin value);

enum class RunCollaborationMode { execute, plan, review };
QString enumName(RunCollaborationMode value);

enum class RunRestartRecoveryDecision {
    unspecified,
    resumedFromCheckpoint,
    interruptedCheckpointUnavailable,
    interruptedUnsafeToReplay,
    interruptedSecretInputRequired,
};
QString enumName(RunRestartRecoveryDecision value);

enum class RunInstructionSourceKind { unspecified, platformPolicy, projectInstructions, goal, skillBundle, persona };
QString enumName(RunInstructionSourceKind value);

enum class RunInstructionTrustLevel { unspecified, platform, userConfigured };
QString enumName(RunInstructionTrustLevel value);

// With unspecified at the end, a value-initialised author kind is user, not unspecified; set
// unspecified explicitly where the author is not known.
enum class RunPlanRevisionAuthorKind {
    user,
    currentAgent,
    parentAgent,
    childAgent,
    collaborator,
    hostPolicy,
    recovery,
    unspecified
};
QString enumName(RunPlanRevisionAuthorKind value);

// One instruction source that shaped a run.
struct RunInstructionSource
{
    QString sourceId;
    RunInstructionSourceKind kind = RunInstructionSourceKind::unspecified;
    RunInstructionTrustLevel trustLevel = RunInstructionTrustLevel::unspecified;
    // Lower-case hexadecimal of the digest bytes.
    QString effectiveContentSha256;
    // Counts bytes, while QString::size() counts UTF-16 units: "é" is one unit but two bytes in
    // UTF-8, so the two should not be compared.
    qint64 effectiveContentBytes = 0;
    bool truncated = false;

    bool operator==(const RunInstructionSource &) const = default;
};

// In these figures 0 can mean a measured zero or a value nobody set. A run without any timing is
// expressed by leaving RunInfo's executionTiming empty.
struct RunExecutionTiming
{
    qint64 totalDurationMs = 0;
    qint64 timeToFirstOutputMs = 0;
    qint64 beforeFirstModelRequestMs = 0;
    qint64 modelSamplingMs = 0;
    qint64 toolBlockingMs = 0;
    qint64 concurrentModelToolMs = 0;
    qint64 betweenModelRequestsMs = 0;
    qint64 afterLastModelRequestMs = 0;
    qint64 modelRequestCount = 0;
    qint64 modelRetryCount = 0;
    qint64 toolCallCount = 0;
    qint64 modelRecoveryCount = 0;
    qint64 toolBlockedCount = 0;
    qint64 toolFailedCount = 0;
    qint64 toolReplayedCount = 0;
    qint64 compactionAttemptCount = 0;
    qint64 compactionFailureCount = 0;
    qint64 deferredToolActivationCount = 0;
    qint64 promptTokenCount = 0;
    qint64 completionTokenCount = 0;
    // Stored, not summed: a prompt count of 100 and a completion count of 20 do not make this 120
    // by themselves.
    qint64 totalTokenCount = 0;
    qint64 sandboxDenialCount = 0;
    RunRestartRecoveryDecision restartRecoveryDecision = RunRestartRecoveryDecision::unspecified;

    bool operator==(const RunExecutionTiming &) const = default;
};

// One run summary.
struct RunInfo
{
    QString runId;
    QString threadId;
    QString userMessageId;
    QString assistantMessageId;
    qint64 version = 0;
    // "pending", "running", "waiting_user", "completed", "failed",
    // "cancelled", "interrupted" or "unspecified".
    QString status;
    QList<RunInstructionSource> instructionSources;
    std::optional<RunExecutionTiming> executionTiming;
    std::optional<QDateTime> createdAt;

    bool operator==(const RunInfo &) const = default;
};
