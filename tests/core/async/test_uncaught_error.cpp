/*
 * Checks what becomes of an exception thrown in a coroutine that nobody awaits: fireAndForget
 * starts the task, and what it throws ends up in the sink set with setUncaughtAsyncErrorSink.
 * Delayed tasks wait on a FakeClock, so they go on when a test advances it. The sink is shared
 * state: each test installs its own before starting a task, and cleanup() clears it.
 */
#include "base/errors.h"
#include "core/async/clock.h"
#include "core/async/uncaught_error.h"
#include "support/app_test.h"
#include "support/fake_clock.h"

#include <QtTest/QtTest>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> failAfter(TimerFactory &timers, std::chrono::milliseconds duration)
{
    co_await delay(timers, duration);
    throw FileSystemError(QStringLiteral("写入失败"), QStringLiteral("/tmp/x"));
}

QCoro::Task<> failAtOnce()
{
    throw StateError(QStringLiteral("立即失败"));
    // Never reached, but a co_return in the body makes this function a coroutine. Without it the
    // throw would leave the call itself, before fireAndForget gets a task.
    co_return;
}

QCoro::Task<> succeedAfter(TimerFactory &timers, bool &finished)
{
    co_await delay(timers, 10ms);
    finished = true;
}

} // namespace

class TestUncaughtError final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Sinks capture locals of a test by reference, so none may stay installed after that test
    // returns.
    void cleanup() { setUncaughtAsyncErrorSink({}); }

    void detachedFailureReachesTheHandler();
    void failureBeforeTheFirstSuspensionReachesTheHandler();
    void successReportsNothing();
    void throwingSinkDoesNotEscape();
};

void TestUncaughtError::detachedFailureReachesTheHandler()
{
    QList<std::exception_ptr> caught;
    setUncaughtAsyncErrorSink([&](std::exception_ptr e) { caught << e; });
    FakeClock clock;
    fireAndForget(failAfter(clock, 100ms));
    // The coroutine is still suspended in delay(), so it has not thrown yet.
    QVERIFY(caught.isEmpty());
    clock.advance(100ms);
    QCOMPARE(caught.size(), 1);
    QCOMPARE(exceptionTypeName(caught.constFirst()), QStringLiteral("FileSystemError"));
    try {
        std::rethrow_exception(caught.constFirst());
    } catch (const FileSystemError &error) {
        QCOMPARE(error.path(), QStringLiteral("/tmp/x"));
    }
}

void TestUncaughtError::failureBeforeTheFirstSuspensionReachesTheHandler()
{
    QStringList caught;
    setUncaughtAsyncErrorSink([&](std::exception_ptr e) { caught << exceptionTypeName(e); });
    fireAndForget(failAtOnce());
    QCOMPARE(caught, QStringList{QStringLiteral("StateError")});
}

void TestUncaughtError::successReportsNothing()
{
    int reports = 0;
    setUncaughtAsyncErrorSink([&](std::exception_ptr) { ++reports; });
    FakeClock clock;
    bool finished = false;
    fireAndForget(succeedAfter(clock, finished));
    clock.advance(10ms);
    QVERIFY(finished);
    QCOMPARE(reports, 0);
}

void TestUncaughtError::throwingSinkDoesNotEscape()
{
    setUncaughtAsyncErrorSink([](std::exception_ptr) { throw std::runtime_error("sink failed"); });
    reportUncaughtAsyncError(std::make_exception_ptr(StateError(QStringLiteral("x"))));
    // The throwing sink is still installed. The test passes if its exception leaves neither the
    // direct report nor the detached task.
    fireAndForget(failAtOnce());
}

APP_TEST(TestUncaughtError)
#include "test_uncaught_error.moc"
