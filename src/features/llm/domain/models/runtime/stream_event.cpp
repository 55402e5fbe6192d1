/*
 * Names the phases of a run's event stream and tells which of them end it. Both functions depend
 * on StreamPhase alone and keep no state, so they can be called in any order. A phase added to the
 * enum needs its text at the same position here, and a decision on whether it is terminal.
 */
#include "features/llm/domain/models/runtime/stream_event.h"

#include "features/llm/domain/models/enum_text.h"

QString enumName(StreamPhase value)
{
    // The cast value is the position in this list: toolResult is 9 and its text is the tenth
    // entry. The order is therefore part of the contract with stream_phase.h.
    return qualifiedEnumText("StreamPhase",
                             {"init",
                              "intentRouting",
                              "intentRouted",
                              "ragRetrieving",
                              "ragRetrieved",
                              "toolCollecting",
                              "llmStreaming",
                              "llmDelta",
                              "toolCalling",
                              "toolResult",
                              "completed",
                              "cancelled",
                              "interrupted",
                              "error",
                              "connectionInterrupted",
                              "planning",
                              "planReady",
                              "stepStart",
                              "stepDone",
                              "reflecting",
                              "awaitingApproval",
                              "webSearchStarted",
                              "webSearchCompleted",
                              "fileChangesetUpdated",
                              "ragUnavailable",
                              "heartbeat",
                              "subAgentDispatching",
                              "subAgentProgress",
                              "subAgentCompleted",
                              "subAgentSummarizing",
                              "awaitingUserInput",
                              "contextWindowUpdated",
                              "operationalNoticeRaised",
                              "toolSourceReadinessChanged",
                              "routeInvalidation"},
                             static_cast<int>(value));
}

bool isTerminalStreamPhase(StreamPhase phase)
{
    // connectionInterrupted is left out although interrupted is in: losing the connection does not
    // count as the end of the run. A phase not listed here counts as non-terminal.
    return phase == StreamPhase::completed || phase == StreamPhase::error || phase == StreamPhase::cancelled
           || phase == StreamPhase::interrupted;
}
