/*
 * Paces how often a streamed message reaches its consumer, and builds the message a failed stream
 * ends with. schedule() keeps the newest message and action and arms one timer, whose firing hands
 * them over through flushPending(). flushNow() drops whatever is pending first, so an older
 * message cannot follow the one it delivers.
 */
#include "features/llm/presentation/providers/stream/stream_session_state.h"

StreamUiUpdateScheduler::StreamUiUpdateScheduler(TimerFactory &timers, std::chrono::milliseconds interval)
    : m_timers(timers)
    , m_interval(interval)
{
}

void StreamUiUpdateScheduler::schedule(ChatMessage message, Action action)
{
    m_pendingMessage = std::move(message);
    m_pendingAction = std::move(action);
    if (!m_timer)
        m_timer = m_timers.singleShot(m_interval, [this] { flushPending(); });
}

void StreamUiUpdateScheduler::flushNow(const ChatMessage &message, const Action &action)
{
    cancel();
    if (action)
        action(message);
}

void StreamUiUpdateScheduler::flushPending()
{
    // The timer may be the caller: keep it alive until this returns.
    std::unique_ptr<Timer> timer = std::move(m_timer);
    if (timer)
        timer->cancel();
    // Both are moved out before the action runs, so an action that calls schedule() again arms a
    // fresh timer and its message is kept.
    std::optional<ChatMessage> message = std::move(m_pendingMessage);
    Action action = std::move(m_pendingAction);
    // A moved-from optional still holds a value, hence the reset.
    m_pendingMessage.reset();
    m_pendingAction = nullptr;
    if (message && action)
        action(*message);
}

void StreamUiUpdateScheduler::cancel()
{
    if (m_timer) {
        m_timer->cancel();
        m_timer.reset();
    }
    m_pendingMessage.reset();
    m_pendingAction = nullptr;
}

ChatMessage buildStreamErrorMessage(const ChatMessage &message, const QString &errorText)
{
    return message.copyWith({.isStreaming = false,
                             .status = MessageStatus::error,
                             .errorMessage = errorText,
                             .currentPhase = StreamPhase::error,
                             .currentStep = std::nullopt,
                             .subAgentInfo = std::nullopt,
                             .userQuestion = std::nullopt});
}
