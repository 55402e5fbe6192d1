#pragma once

#include "base/errors.h"
#include "core/async/clock.h"
#include "core/async/stream.h"
#include "features/llm/domain/models/runtime/stream_event.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

// Watching a run stopped and its state must be confirmed again. Carries the
// failure the chat shows. Run start confirmation failures derive from it.
class RunWatchException : public AppException
{
public:
    explicit RunWatchException(AgentFailureInfo failure);
    RunWatchException(AgentFailureInfo failure, QString message);

    const AgentFailureInfo &failure() const noexcept { return m_failure; }

    // From a transport status: the public failure's code, origin network,
    // updateCredentials for status 16 and checkNetwork otherwise.
    static RunWatchException fromStatus(int statusCode);
    // A transport error by its status; anything else as status 2 (UNKNOWN).
    static RunWatchException fromError(const std::exception_ptr &error);

private:
    AgentFailureInfo m_failure;
};

using RunEventEmit = std::function<void(const StreamEvent &)>;
// Fetches the run's snapshot and emits its events.
using RunReconcileFn = std::function<QCoro::Task<>(RunEventEmit emit)>;
// Follows the live events after afterSequence and emits each; ends or throws
// when the watch ends.
using RunWatchFn = std::function<QCoro::Task<>(qint64 afterSequence, RunEventEmit emit)>;

// The run's events as one single-subscription stream. Nothing runs until it
// is listened to. Status 14 and 4 failures are announced as
// connectionInterrupted events and retried after n × 200 ms (five in a row at
// most; an event from the watch starts the count again); other failures are
// confirmed by a snapshot, and without a terminal event the stream ends with a
// RunWatchException. Cancelling the subscription stops at once and leaves the
// stream unclosed. A watch that ends without any event counts as a drop.
Stream<StreamEvent> watchRunEvents(bool replaySnapshotFirst, RunReconcileFn reconcile, RunWatchFn watch,
                                   TimerFactory &timers = systemTimers());
