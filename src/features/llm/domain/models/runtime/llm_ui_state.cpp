/*
 * Reduces a message's role, status, phase and streaming flag to one lifecycle, then answers two
 * questions about that lifecycle. resolveLifecycle asks the role first, then the status, and turns
 * to the phase only while the status is pending or streaming. The other two functions take the
 * result, so callers resolve once and pass it on.
 */
#include "features/llm/domain/models/runtime/llm_ui_state.h"

namespace {

LLMRunLifecycle lifecycleOfPhase(const ChatMessage &message)
{
    if (message.currentPhase) {
        switch (*message.currentPhase) {
        case StreamPhase::planning:
        case StreamPhase::planReady:
            return LLMRunLifecycle::agentPlanning;
        case StreamPhase::toolCollecting:
        case StreamPhase::toolCalling:
        case StreamPhase::toolResult:
            return LLMRunLifecycle::toolRunning;
        case StreamPhase::subAgentDispatching:
        case StreamPhase::subAgentProgress:
        case StreamPhase::subAgentCompleted:
            return LLMRunLifecycle::subAgentRunning;
        case StreamPhase::subAgentSummarizing:
            return LLMRunLifecycle::finalizing;
        case StreamPhase::awaitingApproval:
            return LLMRunLifecycle::waitingUserApproval;
        case StreamPhase::awaitingUserInput:
            return LLMRunLifecycle::waitingUserInput;
        case StreamPhase::completed:
            return LLMRunLifecycle::completed;
        case StreamPhase::error:
            return LLMRunLifecycle::failed;
        // Phases not named above say nothing definite about the lifecycle, so they fall through to
        // the streaming flag, as a missing phase does.
        default:
            break;
        }
    }
    // A pending message with no phase and isStreaming false therefore resolves to completed.
    return message.isStreaming ? LLMRunLifecycle::assistantStreaming : LLMRunLifecycle::completed;
}

} // namespace

LLMRunLifecycle resolveLifecycle(const ChatMessage &message)
{
    if (message.role == MessageRole::user)
        return LLMRunLifecycle::userSubmitted;
    // A final or waiting status wins over a stale phase: status error with phase toolCalling gives
    // failed, while status streaming with the same phase gives toolRunning.
    switch (message.status) {
    case MessageStatus::cancelled:
        return LLMRunLifecycle::cancelled;
    case MessageStatus::awaitingApproval:
        return LLMRunLifecycle::waitingUserApproval;
    case MessageStatus::awaitingUserInput:
        return LLMRunLifecycle::waitingUserInput;
    case MessageStatus::connectionInterrupted:
        return LLMRunLifecycle::connectionInterrupted;
    case MessageStatus::error:
        return LLMRunLifecycle::failed;
    case MessageStatus::completed:
        return LLMRunLifecycle::completed;
    case MessageStatus::pending:
    case MessageStatus::streaming:
        break;
    }
    return lifecycleOfPhase(message);
}

// Not the opposite of canShowAssistantActions. The two waiting states are live and still show
// actions, while connectionInterrupted is not live and hides them.
bool isLiveLifecycle(LLMRunLifecycle lifecycle)
{
    switch (lifecycle) {
    case LLMRunLifecycle::assistantStreaming:
    case LLMRunLifecycle::agentPlanning:
    case LLMRunLifecycle::toolRunning:
    case LLMRunLifecycle::subAgentRunning:
    case LLMRunLifecycle::waitingUserApproval:
    case LLMRunLifecycle::waitingUserInput:
    case LLMRunLifecycle::finalizing:
        return true;
    default:
        return false;
    }
}

bool canShowAssistantActions(LLMRunLifecycle lifecycle)
{
    switch (lifecycle) {
    case LLMRunLifecycle::assistantStreaming:
    case LLMRunLifecycle::agentPlanning:
    case LLMRunLifecycle::toolRunning:
    case LLMRunLifecycle::subAgentRunning:
    case LLMRunLifecycle::finalizing:
    case LLMRunLifecycle::connectionInterrupted:
        return false;
    // A new lifecycle value lands here and shows the actions, and isLiveLifecycle treats it as not
    // live, so decide on both when adding one.
    default:
        return true;
    }
}
