/*
 * Runs watchRunEvents against scripted live watches and snapshots on a fake clock, so that retry
 * times, cursors and endings can be checked without real waiting. A Script holds what the two
 * source coroutines deliver and records how they were called, while an Outcome holds what the
 * listener received. Watching ties both to one subscription: a test fills the script, calls start,
 * advances the clock and then reads the records. The script has to be filled before start, because
 * the first source call already runs inside subscribe.
 */
#include "core/connection/grpc_transport_error.h"
#include "features/llm/data/services/run_event_watcher.h"
#include "support/app_test.h"
#include "support/fake_clock.h"

#include "tessaramundelion/client/common/error.pb.h"

#include <QtTest/QtTest>

#include <memory>
#include <vector>

namespace common = tessaramundelion::client::common;
using namespace std::chrono_literals;

namespace {

// One scripted live watch: the events it delivers, then the status it fails
// with (0: it ends normally).
struct WatchStep
{
    QList<StreamEvent> events;
    int failStatus = 0;
};

// Shared by a test and the two source coroutines: steps, snapshot and snapshotFails are input,
// while cursors, watchTimes and reconcileCalls are records written during the run. The length of
// cursors also picks the next step, so clearing it in mid-test would restart the script.
struct Script
{
    // Must be set before the first watch, since scriptedWatch reads the time through it without a
    // null check. Watching::start does this.
    FakeClock *clock = nullptr;
    std::vector<WatchStep> steps;
    QList<StreamEvent> snapshot;
    bool snapshotFails = false;
    QList<qint64> cursors;
    QList<qint64> watchTimes;
    int reconcileCalls = 0;
};

StreamEvent phaseEvent(StreamPhase phase, qint64 sequence = 0)
{
    StreamEvent e;
    e.phase = phase;
    e.sequence = sequence;
    return e;
}

// Plays the live source. The script pointer is taken by value, so the coroutine frame holds its
// own reference for as long as it exists.
QCoro::Task<> scriptedWatch(std::shared_ptr<Script> script, qint64 after, RunEventEmit emit)
{
    script->cursors.append(after);
    script->watchTimes.append(script->clock->elapsed().count());
    // The cursor was appended just above, so the first call gets index 0 and the second index 1.
    // At least one step is required: with an empty list, at() throws.
    const auto index = std::size_t(script->cursors.size() - 1);
    // Past the end of the script the watch keeps failing like the last step.
    const WatchStep step = script->steps.at(std::min(index, script->steps.size() - 1));
    for (const StreamEvent &e : step.events)
        emit(e);
    // Thrown after the events are out, so a single step can both deliver and then drop the
    // connection.
    if (step.failStatus != 0)
        throw GrpcTransportError(step.failStatus);
    // Nothing here suspends; this statement is what makes the function a coroutine, so it has to
    // stay.
    co_return;
}

// Plays the snapshot source. The call is counted before a possible failure, so reconcileCalls
// includes snapshots that threw.
QCoro::Task<> scriptedReconcile(std::shared_ptr<Script> script, RunEventEmit emit)
{
    ++script->reconcileCalls;
    if (script->snapshotFails)
        throw StateError(QStringLiteral("snapshot failed"));
    for (const StreamEvent &e : script->snapshot)
        emit(e);
    co_return;
}

// What the listener saw.
struct Outcome
{
    QList<StreamEvent> events;
    QList<qint64> eventTimes;
    std::exception_ptr error;
    bool done = false;
};

// Script and outcome are shared pointers because the callbacks passed to the stream keep copies of
// them, which leaves both valid wherever those callbacks are still held.
struct Watching
{
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    StreamSubscription subscription;

    // Subscribes and thereby starts the run. The clock is held by address, so a test declares its
    // FakeClock before its Watching object, which is then destroyed first.
    void start(FakeClock &clock, bool replay = false)
    {
        script->clock = &clock;
        auto s = script;
        auto stream = watchRunEvents(
            replay, [s](RunEventEmit emit) { return scriptedReconcile(s, std::move(emit)); },
            [s](qint64 after, RunEventEmit emit) { return scriptedWatch(s, after, std::move(emit)); }, clock);
        auto o = outcome;
        FakeClock *c = &clock;
        subscription = stream.subscribe(
            [o, c](const StreamEvent &e) {
                o->events.append(e);
                // Fake time in milliseconds at delivery, index for index with events.
                o->eventTimes.append(c->elapsed().count());
            },
            [o](std::exception_ptr error) { o->error = error; }, [o] { o->done = true; });
    }

    QList<StreamPhase> phases() const
    {
        QList<StreamPhase> list;
        for (const StreamEvent &e : outcome->events)
            list.append(e.phase);
        return list;
    }
};

// Reads the failure out of a stored exception by rethrowing it. An exception of another type
// yields a default AgentFailureInfo, and the pointer must not be null, because rethrowing an empty
// exception_ptr is undefined.
AgentFailureInfo watcherFailureOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RunWatchException &watch) {
        return watch.failure();
    } catch (...) {
    }
    return {};
}

QList<StreamPhase> repeatedPhase(StreamPhase phase, int count)
{
    return QList<StreamPhase>(count, phase);
}

} // namespace

class TestRunEventWatcher final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Status 14 is gRPC's UNAVAILABLE, and the single step repeats for every watch. Five drops are
    // each reported and retried; the sixth goes to the snapshot, whose completed event ends the
    // stream without an error.
    void retriesThenSnapshotCompletes()
    {
        FakeClock clock;
        Watching w;
        w.script->steps = {WatchStep{{}, 14}};
        w.script->snapshot = {phaseEvent(StreamPhase::completed, 9)};
        w.start(clock);
        // Nothing is due before 200 ms.
        clock.advance(199ms);
        QCOMPARE(w.script->cursors.size(), 1);
        clock.advance(10s);
        // The waits grow by 200 ms: 200, 400, 600, 800 and 1000. Added up from 0 they give starts
        // at 200, 600, 1200, 2000 and 3000.
        QCOMPARE(w.script->watchTimes, (QList<qint64>{0, 200, 600, 1200, 2000, 3000}));
        QList<StreamPhase> expected = repeatedPhase(StreamPhase::connectionInterrupted, 5);
        expected.append(StreamPhase::completed);
        QCOMPARE(w.phases(), expected);
        QCOMPARE(w.script->reconcileCalls, 1);
        QVERIFY(w.outcome->done);
        QVERIFY(!w.outcome->error);
        const StreamEvent &interrupted = w.outcome->events.front();
        // An interruption is a bare notice: it has no text, no reset and sequence 0, and its cause
        // sits in failure.
        QVERIFY(interrupted.contentDelta.isEmpty() && !interrupted.reset && interrupted.sequence == 0);
        QCOMPARE(interrupted.failure, std::optional<AgentFailureInfo>(AgentFailureInfo{
                                          common::ERROR_CODE_CONNECTION_FAILED, AgentFailureOrigin::network,
                                          AgentRecoveryAction::checkNetwork, false}));
    }

    // Status 4, DEADLINE_EXCEEDED, is retried like 14 but is reported as a timeout. The snapshot
    // list is empty here, so no terminal phase arrives and the stream ends with the failure of the
    // watch.
    void deadlineRetriesAndSnapshotWithoutTerminalFails()
    {
        FakeClock clock;
        Watching w;
        w.script->steps = {WatchStep{{}, 4}};
        w.start(clock);
        clock.advance(10s);
        QCOMPARE(w.phases(), repeatedPhase(StreamPhase::connectionInterrupted, 5));
        QCOMPARE(w.outcome->events.front().failure->code, common::ERROR_CODE_CONNECTION_TIMEOUT);
        QVERIFY(w.outcome->error);
        // A failed stream calls both callbacks, so done alone does not mean success.
        QVERIFY(w.outcome->done);
        const AgentFailureInfo failure = watcherFailureOf(w.outcome->error);
        QCOMPARE(failure.code, common::ERROR_CODE_CONNECTION_TIMEOUT);
        QCOMPARE(failure.recoveryAction, AgentRecoveryAction::checkNetwork);
    }

    // Status 5 is not retried. The clock is never advanced, so the watch, the snapshot and the
    // final error all have to happen inside start, with no timer left behind and no interruption
    // event.
    void otherStatusGoesToSnapshotAtOnce()
    {
        FakeClock clock;
        Watching w;
        w.script->steps = {WatchStep{{}, 5}};
        w.start(clock);
        QCOMPARE(w.script->reconcileCalls, 1);
        QCOMPARE(w.script->cursors.size(), 1);
        QVERIFY(w.outcome->events.isEmpty());
        QVERIFY(w.outcome->done);
        QVERIFY(w.outcome->error);
        QCOMPARE(clock.pendingTimerCount(), 0);
    }

    // Both sources fail: the watch with status 13 and the snapshot with a StateError. The listener
    // still gets an ending, and the error carries the internal error code.
    void failedSnapshotEndsWithWatchFailure()
    {
        FakeClock clock;
        Watching w;
        w.script->steps = {WatchStep{{}, 13}};
        w.script->snapshotFails = true;
        w.start(clock);
        QVERIFY(w.outcome->done);
        QCOMPARE(watcherFailureOf(w.outcome->error).code, common::ERROR_CODE_INTERNAL_ERROR);
    }

    void cancelDuringWait()
    {
        FakeClock clock;
        Watching w;
        w.script->steps = {WatchStep{{}, 14}};
        w.start(clock);
        clock.advance(1200ms); // four failures; now in the 800 ms wait
        QCOMPARE(w.outcome->events.size(), 4);
        QCOMPARE(clock.pendingTimerCount(), 1);
        // The next watch would be due at 1200 + 800 = 2000 ms. Cancelling has to drop that timer
        // at once, as the check that follows runs before the clock moves again.
        w.subscription.cancel();
        QCOMPARE(clock.pendingTimerCount(), 0);
        clock.advance(10s);
        QCOMPARE(w.outcome->events.size(), 4);
        QCOMPARE(w.script->cursors.size(), 4);
        QCOMPARE(w.script->reconcileCalls, 0);
        // Cancelling is silent: neither the end callback nor the error callback runs.
        QVERIFY(!w.outcome->done);
        QVERIFY(!w.outcome->error);
    }

    // Five drops use up the waits, and the sixth watch at 3000 ms delivers an event before it
    // fails too. That event resets the count, so instead of a snapshot there is a seventh watch
    // after the first wait again, at 3000 + 200 = 3200 ms.
    void deliveredEventRestartsRetryCount()
    {
        FakeClock clock;
        Watching w;
        const WatchStep drop{{}, 14};
        w.script->steps = {drop,
                           drop,
                           drop,
                           drop,
                           drop,
                           WatchStep{{phaseEvent(StreamPhase::llmDelta, 5)}, 14},
                           WatchStep{{phaseEvent(StreamPhase::completed, 6)}, 0}};
        w.start(clock);
        clock.advance(10s);
        QCOMPARE(w.script->watchTimes, (QList<qint64>{0, 200, 600, 1200, 2000, 3000, 3200}));
        // The last watch resumes after sequence 5, the number of the event delivered just before
        // the drop.
        QCOMPARE(w.script->cursors.back(), qint64(5));
        QCOMPARE(w.script->reconcileCalls, 0);
        QVERIFY(w.outcome->done);
        QVERIFY(!w.outcome->error);
        QCOMPARE(w.phases().back(), StreamPhase::completed);
    }

    // A terminal phase does not cut the stream off: the delta behind it in the same watch is still
    // passed on. It does prevent another watch, although the last event was not terminal.
    void eventsAfterTerminalStillArrive()
    {
        FakeClock clock;
        Watching w;
        w.script->steps = {WatchStep{{phaseEvent(StreamPhase::cancelled, 1), phaseEvent(StreamPhase::llmDelta, 2)}, 0}};
        w.start(clock);
        QCOMPARE(w.phases(), (QList<StreamPhase>{StreamPhase::cancelled, StreamPhase::llmDelta}));
        QCOMPARE(w.script->cursors.size(), 1);
        QVERIFY(w.outcome->done);
    }

    // A watch that ends normally but delivered nothing is treated like a failed one, which keeps a
    // source that closes at once from being reopened in a tight loop.
    void emptyEndedWatchCountsAsDrop()
    {
        FakeClock clock;
        Watching w;
        w.script->steps = {WatchStep{{phaseEvent(StreamPhase::llmDelta, 1)}, 0}, WatchStep{{}, 0}};
        w.start(clock);
        // The first watch delivered and ended: followed again at once.
        QCOMPARE(w.script->cursors.mid(0, 2), (QList<qint64>{0, 1}));
        clock.advance(10s);
        // The second 0 is the immediate follow-up after the delivering watch. It came back empty,
        // so the waits start from 200 ms, and the sixth empty watch, at 3000 ms, leads to the
        // snapshot.
        QCOMPARE(w.script->watchTimes, (QList<qint64>{0, 0, 200, 600, 1200, 2000, 3000}));
        QCOMPARE(w.script->reconcileCalls, 1);
        QVERIFY(w.outcome->error);
        QVERIFY(w.outcome->done);
    }

    // With replay set, the snapshot runs before the first watch. Its events arrive with sequences
    // 4 and then 3, and the watch starts after 4: the cursor keeps the highest number seen, not
    // the latest one.
    void replayFirstMovesTheCursor()
    {
        FakeClock clock;
        Watching w;
        w.script->snapshot = {phaseEvent(StreamPhase::llmDelta, 4), phaseEvent(StreamPhase::llmDelta, 3)};
        w.script->steps = {WatchStep{{phaseEvent(StreamPhase::completed, 7)}, 0}};
        w.start(clock, true);
        QCOMPARE(w.script->reconcileCalls, 1);
        QCOMPARE(w.script->cursors, QList<qint64>{4});
        QCOMPARE(w.outcome->events.size(), 3);
        QVERIFY(w.outcome->done);
    }

    // Building the stream calls neither source; subscribing does. The first watch fails with 14,
    // so the event seen here is the interruption notice, delivered before subscribe returns.
    void nothingRunsBeforeListening()
    {
        FakeClock clock;
        auto script = std::make_shared<Script>();
        script->clock = &clock;
        script->steps = {WatchStep{{}, 14}};
        auto stream = watchRunEvents(
            false, [script](RunEventEmit emit) { return scriptedReconcile(script, std::move(emit)); },
            [script](qint64 after, RunEventEmit emit) { return scriptedWatch(script, after, std::move(emit)); }, clock);
        QVERIFY(script->cursors.isEmpty());
        bool gotEvent = false;
        auto subscription = stream.subscribe([&](const StreamEvent &) { gotEvent = true; });
        QVERIFY(gotEvent);
        QCOMPARE(script->cursors.size(), 1);
    }

    void watchExceptionFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<AgentRecoveryAction>("action");
        QTest::addColumn<int>("code");
        QTest::newRow("unauthenticated") << 16 << AgentRecoveryAction::updateCredentials
                                         << int(common::ERROR_CODE_AUTHENTICATION_FAILED);
        QTest::newRow("unavailable") << 14 << AgentRecoveryAction::checkNetwork
                                     << int(common::ERROR_CODE_CONNECTION_FAILED);
        QTest::newRow("deadline") << 4 << AgentRecoveryAction::checkNetwork
                                  << int(common::ERROR_CODE_CONNECTION_TIMEOUT);
    }

    // Checks the mapping from status to failure directly, without a stream. The origin is network
    // and the retry flag is off for all three rows, even for the credentials case.
    void watchExceptionFailures()
    {
        QFETCH(int, status);
        QFETCH(AgentRecoveryAction, action);
        QFETCH(int, code);
        const RunWatchException exception =
            RunWatchException::fromError(std::make_exception_ptr(GrpcTransportError(status)));
        QCOMPARE(exception.failure().recoveryAction, action);
        QCOMPARE(int(exception.failure().code), code);
        QCOMPARE(exception.failure().origin, AgentFailureOrigin::network);
        QVERIFY(!exception.failure().retryableWithoutChanges);
        QCOMPARE(exception.message(), QStringLiteral("Run 监听已停止，执行状态需要重新确认"));
    }

    // An error that carries no gRPC status gets the internal error code, the same code that status
    // 13 leads to in failedSnapshotEndsWithWatchFailure.
    void otherErrorsMapLikeUnknown()
    {
        const RunWatchException exception = RunWatchException::fromError(std::make_exception_ptr(StateError("x")));
        QCOMPARE(exception.failure().code, common::ERROR_CODE_INTERNAL_ERROR);
    }
};

// The moc include below belongs at the end of the file: a Q_OBJECT class defined in a .cpp needs
// its generated code compiled into the same unit, after the class definition.
APP_TEST(TestRunEventWatcher)
#include "test_run_event_watcher.moc"
