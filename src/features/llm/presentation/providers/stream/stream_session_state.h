#pragma once

#include "core/async/clock.h"
#include "features/llm/domain/models/chat/chat_message.h"
#include "features/llm/presentation/providers/stream/llm_stream_handler.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Coalesces list updates of streamed text: a burst applies its newest message
// once per interval; a running timer is not restarted.
class StreamUiUpdateScheduler final
{
    Q_DISABLE_COPY_MOVE(StreamUiUpdateScheduler)

public:
    using Action = std::function<void(const ChatMessage &)>;

    explicit StreamUiUpdateScheduler(TimerFactory &timers,
                                     std::chrono::milliseconds interval = std::chrono::milliseconds(33));

    void schedule(ChatMessage message, Action action);
    void flushNow(const ChatMessage &message, const Action &action);
    void flushPending();
    void cancel();

    bool isArmed() const { return m_timer != nullptr; }

private:
    TimerFactory &m_timers;
    std::chrono::milliseconds m_interval;
    std::unique_ptr<Timer> m_timer;
    std::optional<ChatMessage> m_pendingMessage;
    Action m_pendingAction;
};

// The message ended by a stream failure with the given text.
ChatMessage buildStreamErrorMessage(const ChatMessage &message, const QString &errorText);
