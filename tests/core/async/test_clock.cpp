/*
 * Pins down how FakeClock and the Qt-based system timers behave, since other tests rely on fake
 * time being exact. Advancing the fake clock fires due timers one by one, with now() standing at
 * each timer's own due time. A timer lives as long as its handle, so the tests keep the handles
 * they get. The last two tests put delay() on top, first on fake time and then on real Qt timers.
 */
#include "core/async/clock.h"
#include "support/app_test.h"
#include "support/fake_clock.h"

#include <QCoro/QCoroTask>
#include <QtTest/QtTest>

using namespace std::chrono_literals;

class TestClock final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firesDueTimersInOrderOfDueTime();
    void equalDueTimesFireInCreationOrder();
    void periodicTimerRepeatsAndStopsWhenCancelled();
    void callbackCanScheduleWithinTheSameAdvance();
    void destroyingATimerCancelsIt();
    void timerDestroyedInsideItsCallback();
    void delayResumesOnFakeTime();
    void delayResumesOnQtTimers();
};

void TestClock::firesDueTimersInOrderOfDueTime()
{
    FakeClock clock;
    const QDateTime start = clock.now();
    QList<std::pair<QString, qint64>> fired;
    auto record = [&](const QString &name) {
        // Notes the clock's time as the callback sees it, which shows that now() is moved to each
        // due time and not straight to the end of the advance.
        return [&fired, &clock, start, name] { fired.append({name, start.msecsTo(clock.now())}); };
    };
    auto late = clock.singleShot(300ms, record(QStringLiteral("late")));
    auto early = clock.singleShot(100ms, record(QStringLiteral("early")));
    auto beyond = clock.singleShot(1000ms, record(QStringLiteral("beyond")));

    clock.advance(99ms);
    QVERIFY(fired.isEmpty());
    // 99 + 401 = 500 ms, past the timers at 100 and 300 but short of the one at 1000.
    clock.advance(401ms);
    const QList<std::pair<QString, qint64>> expected{{QStringLiteral("early"), 100}, {QStringLiteral("late"), 300}};
    QCOMPARE(fired, expected);
    QCOMPARE(start.msecsTo(clock.now()), 500);
    QVERIFY(!early->isActive());
    QVERIFY(beyond->isActive());
    QCOMPARE(clock.pendingTimerCount(), 1);
}

void TestClock::equalDueTimesFireInCreationOrder()
{
    FakeClock clock;
    QStringList fired;
    auto a = clock.singleShot(50ms, [&] { fired << QStringLiteral("a"); });
    auto b = clock.singleShot(50ms, [&] { fired << QStringLiteral("b"); });
    auto c = clock.singleShot(0ms, [&] { fired << QStringLiteral("c"); });
    clock.advance(50ms);
    // c was created last but is due at 0 ms, so it comes first; a and b tie at 50 ms and keep
    // their order of creation.
    QCOMPARE(fired, (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
}

void TestClock::periodicTimerRepeatsAndStopsWhenCancelled()
{
    FakeClock clock;
    int ticks = 0;
    auto timer = clock.periodic(1000ms, [&] { ++ticks; });
    clock.advance(3500ms);
    // Ticks fall at 1000, 2000 and 3000 ms; the next would be at 4000, after the 3500 ms covered.
    QCOMPARE(ticks, 3);
    QVERIFY(timer->isActive());
    timer->cancel();
    QVERIFY(!timer->isActive());
    clock.advance(5000ms);
    QCOMPARE(ticks, 3);
}

void TestClock::callbackCanScheduleWithinTheSameAdvance()
{
    FakeClock clock;
    const QDateTime start = clock.now();
    // Kept outside the callback, because a handle local to it would cancel the second timer as
    // soon as the callback returned.
    std::unique_ptr<Timer> second;
    qint64 secondAt = -1;
    auto first = clock.singleShot(
        100ms, [&] { second = clock.singleShot(100ms, [&] { secondAt = start.msecsTo(clock.now()); }); });
    clock.advance(250ms);
    // The second delay counts from the callback's own time, 100 + 100 = 200 ms. Counted from the
    // end of the advance it would be 350 and would not have fired.
    QCOMPARE(secondAt, 200);
}

void TestClock::destroyingATimerCancelsIt()
{
    FakeClock clock;
    bool fired = false;
    auto timer = clock.singleShot(10ms, [&] { fired = true; });
    timer.reset();
    clock.advance(100ms);
    QVERIFY(!fired);
    QCOMPARE(clock.pendingTimerCount(), 0);
}

void TestClock::timerDestroyedInsideItsCallback()
{
    FakeClock clock;
    int ticks = 0;
    std::unique_ptr<Timer> timer;
    timer = clock.periodic(10ms, [&] {
        ++ticks;
        // Destroys the timer whose callback is running. Advancing must cope with that and not run
        // the remaining nine periods.
        timer.reset();
    });
    clock.advance(100ms);
    QCOMPARE(ticks, 1);
}

namespace {

QCoro::Task<QDateTime> waitThenNow(TimerFactory &timers, Clock &clock, std::chrono::milliseconds duration)
{
    co_await delay(timers, duration);
    co_return clock.now();
}

} // namespace

void TestClock::delayResumesOnFakeTime()
{
    FakeClock clock;
    const QDateTime start = clock.now();
    std::optional<QDateTime> resumedAt;
    // The fake clock serves as both timer factory and clock. The task is kept in a variable until
    // the checks are done.
    auto task = waitThenNow(clock, clock, 420ms).then([&](QDateTime at) { resumedAt = at; });
    clock.advance(419ms);
    QVERIFY(!resumedAt);
    clock.advance(1ms);
    QVERIFY(resumedAt);
    QCOMPARE(start.msecsTo(*resumedAt), 420);
}

void TestClock::delayResumesOnQtTimers()
{
    bool resumed = false;
    auto task = waitThenNow(systemTimers(), systemClock(), 5ms).then([&](QDateTime) { resumed = true; });
    // The delay cannot end before the event loop runs, so this holds however short it is.
    QVERIFY(!resumed);
    QTRY_VERIFY(resumed);

    // A single-shot Qt timer fires once and is then inactive.
    int fired = 0;
    auto timer = systemTimers().singleShot(1ms, [&] { ++fired; });
    QTRY_COMPARE(fired, 1);
    QVERIFY(!timer->isActive());
}

APP_TEST(TestClock)
#include "test_clock.moc"
