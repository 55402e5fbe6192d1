#pragma once

#include "features/llm/domain/models/chat/chat_message.h"
#include "features/llm/domain/models/runtime/stream_event.h"

#include <QtCore/QList>
#include <QtCore/QString>

// What one streamed run has gathered so far; owned by the send or resume that
// started the run. The lists are changed in place and copied into messages.
class StreamSessionState final
{
public:
    QString contentBuffer;
    QString thinkingBuffer;
    QList<ToolCallInfo> toolCalls;
    QList<ArtifactInfo> artifacts;
    QList<SubAgentInfo> subAgentTraces;
    QList<AgentStepInfo> agentSteps;

    // Empties the buffers and lists; the object stays usable.
    void dispose();
};

// Folds run stream events into the assistant message.
class StreamEventHandler final
{
public:
    StreamEventHandler() = delete;

    // The new assistant message; the state gathers deltas and lists on the way.
    static ChatMessage handleEvent(const StreamEvent &event, const ChatMessage &message, StreamSessionState &state);
};
