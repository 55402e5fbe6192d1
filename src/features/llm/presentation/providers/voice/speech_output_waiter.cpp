/*
 * Tracks one spoken reply from start to end, and passes spoken commands to the input on screen.
 * begin() sets a sequence baseline, accept() then takes the first reply that starts after it and
 * follows that turn to its end. The outcome is recorded as well as signalled, so a wait armed late
 * settles just like one armed early. The command dispatcher calls an attached listener directly or
 * parks one command, which a later attach() delivers through the event loop.
 */
#include "features/llm/presentation/providers/voice/speech_output_waiter.h"

#include "core/async/uncaught_error.h"
#include "protocol/wire/enum_read.h"

namespace speechpb = tessaramundelion::facade::speech;

SpeechOutputFailure::SpeechOutputFailure(SpeechOutputFailureKind kind)
    : AppException(kind == SpeechOutputFailureKind::cancelled ? QStringLiteral("语音播报已取消")
                                                              : QStringLiteral("语音播报失败"))
    , m_kind(kind)
{
}

// Rejects the waits of the previous round before dropping them, so that callers still holding one
// are released; the next startedWait() or finishedWait() then arms a new one.
void SpeechOutputWaiter::supersede()
{
    fail(std::make_exception_ptr(StateError(QStringLiteral("语音输出等待已被新一轮交互替换"))));
    m_started.reset();
    m_finished.reset();
}

// Reaches the waits armed so far and leaves them in place, so a later startedWait() returns the
// same settled wait until begin() drops it.
void SpeechOutputWaiter::fail(std::exception_ptr error)
{
    // reject() leaves a completed wait alone.
    if (m_started)
        m_started->reject(error);
    if (m_finished)
        m_finished->reject(error);
}

void SpeechOutputWaiter::begin(quint64 sequence)
{
    supersede();
    // Events up to and including this sequence belong to the past: after begin(7), event 7 is
    // ignored and event 8 is read.
    m_beginSequence = sequence;
    m_startedSequence = 0;
    m_finishedSequence = 0;
    m_outputTurnId.clear();
    m_failure.reset();
}

void SpeechOutputWaiter::cancel(std::exception_ptr error)
{
    fail(std::move(error));
}

void SpeechOutputWaiter::accept(std::exception_ptr error,
                                const std::optional<speechpb::VoiceRealtimeOutputEvent> &output, quint64 sequence)
{
    // An error counts whatever its sequence, and an output that comes with it is not looked at.
    if (error) {
        fail(error);
        return;
    }
    if (!output || output->output_turn_id().empty() || m_beginSequence >= sequence)
        return;
    const QString turnId = QString::fromStdString(output->output_turn_id());
    const auto outputState = readEnum(output->state());
    if (outputState == speechpb::VOICE_REALTIME_OUTPUT_STATE_STARTED) {
        // The first start after begin() fixes the turn to follow. A start of another turn neither
        // replaces it nor resolves the wait.
        if (m_outputTurnId.isEmpty()) {
            m_outputTurnId = turnId;
            m_startedSequence = sequence;
        }
        if (turnId == m_outputTurnId && m_started)
            m_started->resolve();
        return;
    }
    const bool terminal = outputState == speechpb::VOICE_REALTIME_OUTPUT_STATE_COMPLETED
                          || outputState == speechpb::VOICE_REALTIME_OUTPUT_STATE_CANCELLED
                          || outputState == speechpb::VOICE_REALTIME_OUTPUT_STATE_FAILED;
    // An end counts for the followed turn alone and must come strictly after its start: with a
    // start at 8, an end at 8 is dropped and one at 9 is taken.
    if (!terminal || m_outputTurnId.isEmpty() || turnId != m_outputTurnId || m_startedSequence >= sequence)
        return;
    // Stored even when nobody waits yet, so that finishedWait() can settle at once later on.
    m_finishedSequence = sequence;
    if (outputState == speechpb::VOICE_REALTIME_OUTPUT_STATE_CANCELLED)
        m_failure = SpeechOutputFailureKind::cancelled;
    else if (outputState == speechpb::VOICE_REALTIME_OUTPUT_STATE_FAILED)
        m_failure = SpeechOutputFailureKind::failed;
    else
        m_failure.reset();
    if (m_started)
        m_started->resolve();
    if (m_finished) {
        if (m_failure)
            m_finished->reject(std::make_exception_ptr(SpeechOutputFailure(*m_failure)));
        else
            m_finished->resolve();
    }
}

AsyncResult<void> SpeechOutputWaiter::startedWait()
{
    if (!m_started)
        m_started = AsyncResult<void>();
    // Zero can stand for "not started" because an accepted sequence is greater than the unsigned
    // baseline, hence at least 1.
    if (m_startedSequence > 0)
        m_started->resolve();
    return *m_started;
}

AsyncResult<void> SpeechOutputWaiter::finishedWait()
{
    if (!m_finished)
        m_finished = AsyncResult<void>();
    if (m_finishedSequence > 0) {
        if (m_failure)
            m_finished->reject(std::make_exception_ptr(SpeechOutputFailure(*m_failure)));
        else
            m_finished->resolve();
    }
    return *m_finished;
}

void SpeechWorkbenchCommandDispatcher::attach(ListenerHandle listener)
{
    m_state->listener = std::move(listener);
    if (!m_state->listener || !m_state->pending || m_state->deliveryScheduled)
        return;
    // Stops a second attach() from scheduling another delivery before the first has run.
    m_state->deliveryScheduled = true;
    std::weak_ptr<State> weak = m_state;
    postToEventLoop([weak] {
        const auto state = weak.lock();
        if (!state)
            return;
        // Cleared before the checks below, so that if the listener has left meanwhile, the next
        // attach() can schedule again.
        state->deliveryScheduled = false;
        if (!state->listener || !state->pending)
            return;
        // The slot is emptied before the listener runs, so a command posted from inside it is not
        // taken for a replacement of this one.
        Entry entry = std::move(*state->pending);
        state->pending.reset();
        fireAndForget(dispatch(state->listener, std::move(entry)));
    });
}

void SpeechWorkbenchCommandDispatcher::detach(const ListenerHandle &listener)
{
    // Matches by pointer, so a late detach from an earlier screen does not remove the listener
    // that has taken over. A parked command stays.
    if (listener && listener == m_state->listener)
        m_state->listener.reset();
}

AsyncResult<void> SpeechWorkbenchCommandDispatcher::post(SpeechWorkbenchCommand command)
{
    Entry entry{std::move(command), AsyncResult<void>()};
    // Copied before the entry is moved away; both copies share one result, which dispatch()
    // settles.
    const AsyncResult<void> completion = entry.completion;
    if (m_state->listener && !m_state->pending) {
        fireAndForget(dispatch(m_state->listener, std::move(entry)));
        return completion;
    }
    // The slot holds one command: if A is parked when B is posted, A's completion is rejected and
    // B takes its place.
    if (m_state->pending)
        m_state->pending->completion.reject(
            std::make_exception_ptr(StateError(QStringLiteral("Speech workbench command was replaced"))));
    // Nothing needs scheduling here: if a listener is attached while a command is parked, attach()
    // has already posted the delivery, which will pick up this newer one.
    m_state->pending = std::move(entry);
    return completion;
}

// Holds the listener handle by value, so a detach during the run does not destroy the function
// being executed. What the listener throws goes to the completion instead of leaving this
// coroutine.
QCoro::Task<> SpeechWorkbenchCommandDispatcher::dispatch(ListenerHandle listener, Entry entry)
{
    std::exception_ptr failure;
    try {
        auto running = (*listener)(entry.command);
        co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        entry.completion.reject(failure);
    else
        entry.completion.resolve();
}
