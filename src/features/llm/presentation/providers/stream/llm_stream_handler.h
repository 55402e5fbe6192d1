#pragma once

#include "features/llm/domain/message_sanitizer.h"
#include "features/llm/domain/models/chat/chat_message.h"
#include "features/llm/domain/models/runtime/stream_event.h"

#include <QtCore/QList>
#include <QtCore/QString>

// What one streamed run has gathered so far; owned by the send or resume that
// started the run. The lists are changed in place and copied into messages.
class StreamSessionState final
{
public:
    QList<ToolCallInfo> toolCalls;
    QList<ArtifactInfo> artifacts;
    QList<SubAgentInfo> subAgentTraces;
    QList<AgentStepInfo> agentSteps;

    const QString &contentBuffer() const { return m_contentBuffer; }
    const QString &thinkingBuffer() const { return m_thinkingBuffer; }
    void appendContent(const QString &delta) { m_contentBuffer.append(delta); }
    void appendThinking(const QString &delta) { m_thinkingBuffer.append(delta); }
    // The sanitised content buffer. A shown copy passed as previous is let go
    // first, so the kept text grows in place instead of being copied.
    QString visibleContent(QString &previous);

    // Empties the buffers and lists; the object stays usable.
    void dispose();

private:
    QString m_contentBuffer;
    QString m_thinkingBuffer;
    GrowingVisibleContent m_visible;
};

// Folds run stream events into the assistant message.
class StreamEventHandler final
{
public:
    StreamEventHandler() = delete;

    // The new assistant message; the state gathers deltas and lists on the way.
    // Pass the current message by move where it is not kept elsewhere: long
    // answers then grow in place instead of being copied for every event.
    static ChatMessage handleEvent(const StreamEvent &event, ChatMessage message, StreamSessionState &state);
};
