#pragma once

#include <QtCore/QString>

// What a run stream event reports. Positions 2, 4 and 20 are progress values
// the system does not tell apart from other progress.
enum class StreamPhase {
    init,
    intentRouting,
    intentRouted,
    ragRetrieving,
    ragRetrieved,
    toolCollecting,
    llmStreaming,
    llmDelta,
    toolCalling,
    toolResult,
    completed,
    cancelled,
    interrupted,
    error,
    connectionInterrupted,
    planning,
    planReady,
    stepStart,
    stepDone,
    reflecting,
    awaitingApproval,
    webSearchStarted,
    webSearchCompleted,
    fileChangesetUpdated,
    ragUnavailable,
    heartbeat,
    subAgentDispatching,
    subAgentProgress,
    subAgentCompleted,
    subAgentSummarizing,
    awaitingUserInput,
    contextWindowUpdated,
    operationalNoticeRaised,
    toolSourceReadinessChanged,
    routeInvalidation,
};
QString enumName(StreamPhase value);

// completed, error, cancelled and interrupted.
bool isTerminalStreamPhase(StreamPhase phase);
