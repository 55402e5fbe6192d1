/*
 * Follows a run's live events through drops of the connection and turns the outcome into one
 * stream. Listening starts the runWatch coroutine, which holds the shared WatchState; the
 * emitters, the retry timer and the cancel callback reach that state weakly. Events pass through
 * WatchState::emit, which moves the cursor from which the next watch resumes. A drop leads to a
 * timed wait and a new watch, another failure to a snapshot that decides between a normal end and
 * an error.
 */
#include "features/llm/data/services/run_event_watcher.h"

#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <memory>
#include <utility>

RunWatchException::RunWatchException(AgentFailureInfo failure)
    : AppException(QStringLiteral("Run 监听已停止，执行状态需要重新确认"))
    , m_failure(failure)
{
}

RunWatchException::RunWatchException(AgentFailureInfo failure, QString message)
    : AppException(std::move(message))
    , m_failure(failure)
{
}

RunWatchException RunWatchException::fromStatus(int statusCode)
{
    return RunWatchException(AgentFailureInfo{
        GrpcPublicFailure::forStatus(statusCode).code(), AgentFailureOrigin::network,
        statusCode == 16 ? AgentRecoveryAction::updateCredentials : AgentRecoveryAction::checkNetwork, false});
}

RunWatchException RunWatchException::fromError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const GrpcTransportError &transport) {
        return fromStatus(transport.statusCode());
    } catch (...) {
        return fromStatus(2);
    }
}

namespace {

// With the step below, the waits in a row are 200, 400, 600, 800 and 1000 ms, 3 s in total; a
// sixth drop in a row goes to the snapshot.
constexpr int kMaxRetries = 5;
constexpr std::chrono::milliseconds kRetryStep{200};

// Gives -1, which is no gRPC status, for an error from elsewhere, so that it cannot match 14 or 4
// and be retried.
int transportStatus(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const GrpcTransportError &transport) {
        return transport.statusCode();
    } catch (...) {
        return -1;
    }
}

std::exception_ptr asRunWatchException(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RunWatchException &) {
        return error;
    } catch (...) {
        return std::make_exception_ptr(RunWatchException::fromError(error));
    }
}

class WatchState final
{
public:
    StreamController<StreamEvent> output{StreamKind::single};
    bool cancelled = false;
    bool terminal = false;
    qint64 cursor = 0;
    int retries = 0;
    bool liveDelivered = false;
    std::unique_ptr<Timer> retryTimer;
    std::coroutine_handle<> waiter;

    // An event numbered 9 at cursor 12 is still delivered but leaves the cursor at 12.
    void emit(const StreamEvent &event)
    {
        if (cancelled)
            return;
        if (isTerminalStreamPhase(event.phase))
            terminal = true;
        // Only forward, so a retry never repeats delivered events.
        cursor = std::max(cursor, event.sequence);
        output.add(event);
    }

    // The flag must be set before finishWait, which resumes the coroutine within this call; the
    // loop then reads it and ends instead of opening another watch.
    void cancel()
    {
        cancelled = true;
        retryTimer.reset();
        finishWait();
    }

    void finishWait()
    {
        // The handle is cleared before the resume, so timer and cancel cannot both resume one
        // wait.
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

// Completed by the retry timer or, at once, by a cancel.
class RetryWait final
{
public:
    RetryWait(std::shared_ptr<WatchState> state, TimerFactory &timers, std::chrono::milliseconds delay)
        : m_state(std::move(state))
        , m_timers(timers)
        , m_delay(delay)
    {
    }

    // A cancel that came before the wait found no waiter to resume; suspending now would only sit
    // out the delay.
    bool await_ready() const noexcept { return m_state->cancelled; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->waiter = handle;
        // The state owns the timer, so a strong capture here would form a cycle.
        std::weak_ptr<WatchState> weak = m_state;
        m_state->retryTimer = m_timers.singleShot(m_delay, [weak] {
            if (auto state = weak.lock())
                state->finishWait();
        });
    }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<WatchState> m_state;
    TimerFactory &m_timers;
    std::chrono::milliseconds m_delay;
};

StreamEvent connectionInterruptedEvent(int statusCode)
{
    StreamEvent event;
    event.phase = StreamPhase::connectionInterrupted;
    event.failure = RunWatchException::fromStatus(statusCode).failure();
    return event;
}

// Snapshot events leave the retry count alone. So does the connectionInterrupted event, which goes
// to emit directly; if it came through a live emitter, announcing a drop would restart the count
// and the limit would not be reached.
RunEventEmit emitter(const std::shared_ptr<WatchState> &state, bool fromLiveWatch)
{
    std::weak_ptr<WatchState> weak = state;
    return [weak, fromLiveWatch](const StreamEvent &event) {
        auto locked = weak.lock();
        if (!locked || locked->cancelled)
            return;
        // A watch that delivers again has recovered: short drops spread over
        // a long run do not add up to the limit.
        if (fromLiveWatch) {
            locked->retries = 0;
            locked->liveDelivered = true;
        }
        locked->emit(event);
    };
}

QCoro::Task<> runWatch(std::shared_ptr<WatchState> s, bool replaySnapshotFirst, RunReconcileFn reconcile,
                       RunWatchFn watch, TimerFactory *timers)
{
    std::exception_ptr fatal;
    try {
        if (replaySnapshotFirst) {
            auto snapshot = reconcile(emitter(s, false));
            co_await snapshot;
        }
        while (!s->cancelled && !s->terminal) {
            // co_await is not allowed inside a catch block, so the error is carried out of it and
            // handled below.
            std::exception_ptr failure;
            s->liveDelivered = false;
            try {
                auto live = watch(s->cursor, emitter(s, true));
                co_await live;
            } catch (...) {
                failure = std::current_exception();
            }
            // A watch that ends without delivering anything counts as a dropped
            // connection; following it again at once would spin without end.
            if (!failure && !s->liveDelivered && !s->cancelled && !s->terminal)
                failure = std::make_exception_ptr(GrpcTransportError(14, QStringLiteral("run watch ended empty")));
            if (!failure)
                continue;
            if (s->cancelled)
                co_return;
            const int status = transportStatus(failure);
            // 14 is UNAVAILABLE and 4 is DEADLINE_EXCEEDED. The count goes up before the delay is
            // computed, so the first wait is 200 ms, not zero.
            if ((status == 14 || status == 4) && s->retries < kMaxRetries) {
                s->emit(connectionInterruptedEvent(status));
                ++s->retries;
                RetryWait wait(s, *timers, kRetryStep * s->retries);
                co_await wait;
                s->retryTimer.reset();
                continue;
            }
            bool snapshotFailed = false;
            try {
                auto snapshot = reconcile(emitter(s, false));
                co_await snapshot;
            } catch (...) {
                snapshotFailed = true;
            }
            // A snapshot that broke off confirms nothing, even if it had emitted a terminal event;
            // the failure of the watch is then reported, not that of the snapshot.
            if (snapshotFailed)
                s->terminal = false;
            if (s->cancelled)
                co_return;
            if (s->terminal)
                break;
            fatal = asRunWatchException(failure);
            break;
        }
    } catch (...) {
        fatal = asRunWatchException(std::current_exception());
    }
    if (s->cancelled)
        co_return;
    if (fatal)
        s->output.addError(fatal);
    s->output.close();
}

} // namespace

// The timers object is kept as a bare pointer and must outlive the watch.
Stream<StreamEvent> watchRunEvents(bool replaySnapshotFirst, RunReconcileFn reconcile, RunWatchFn watch,
                                   TimerFactory &timers)
{
    auto state = std::make_shared<WatchState>();
    // Held only until the stream is listened to; from then on the running
    // watch owns the state, and the stream's callbacks reach it weakly.
    auto pending = std::make_shared<std::shared_ptr<WatchState>>(state);
    std::weak_ptr<WatchState> weak = state;
    state->output.setOnListen(
        [pending, replaySnapshotFirst, reconcile = std::move(reconcile), watch = std::move(watch), timers = &timers] {
            auto owned = std::exchange(*pending, {});
            if (!owned)
                return;
            fireAndForget(runWatch(std::move(owned), replaySnapshotFirst, reconcile, watch, timers));
        });
    state->output.setOnCancel([weak] {
        // The locked pointer keeps the state alive while cancel resumes the coroutine, which may
        // give up its own reference as it ends.
        if (auto locked = weak.lock())
            locked->cancel();
    });
    return state->output.stream();
}
