/*
 * Drives the task map with a fake service and a fake clock, so reconnect delays are checked to the
 * millisecond without real waiting. Events go in through the service's current stream, and their
 * effect is read from the provider or from the list of subscribed spaces. Errors, ended streams
 * and refused subscriptions all lead to a timer, and the tests check that no more than one is
 * pending and that a change of space or disposal removes it.
 */
#include "support/app_test.h"
#include "task_monitor_test_support.h"

#include <QtTest/QtTest>

#include <cmath>

using namespace std::chrono_literals;

// The task map over a fake service and fake time.
class TestTaskMap final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void snapshotsFillTheMapAndAnErrorReconnects();
    void reconnectDelays_data();
    void reconnectDelays();
    void spaceChangeCancelsAPendingReconnect();
    void refreshResetsTheBackOffAndOneTimerAtMost();
    void disposalCancelsSubscriptionAndTimer();
    void clearTerminalKeepsActiveTasksAndSendsNothing();
};

void TestTaskMap::snapshotsFillTheMapAndAnErrorReconnects()
{
    FakeTaskService service;
    FakeClock clock;
    ProviderContainer container(taskMonitorOverrides(service, clock));
    // The handle has to stay in scope to keep the map listened to. Listening builds the map, which
    // subscribes at once with the empty space id, as the next line shows.
    auto keep = container.listen(unifiedTaskMapProvider, [](const TaskMap *, const TaskMap &) {});
    QCOMPARE(service.spaces, QStringList{QString()});
    QVERIFY(container.read(unifiedTaskMapProvider).isEmpty());

    service.publish(makeTask("a", MonitorTaskStatus::processing));
    service.publish(makeTask("b", MonitorTaskStatus::pending));
    TaskSnapshotInfo again = makeTask("a", MonitorTaskStatus::completed);
    service.publish(again);
    const TaskMap map = container.read(unifiedTaskMapProvider);
    QCOMPARE(map.size(), 2);
    QCOMPARE(map.values().first().id, QStringLiteral("a")); // replaced in place
    QCOMPARE(map.find("a")->status, MonitorTaskStatus::completed);
    // The event carries a newly built task and not the stored object, so removal cannot depend on
    // object identity.
    service.streams.back()->add({UnifiedTaskEvent::Kind::removed, makeTask("b", MonitorTaskStatus::pending)});
    QCOMPARE(container.read(unifiedTaskMapProvider).size(), 1);

    service.streams.back()->addError(std::make_exception_ptr(StateError("lost")));
    QCOMPARE(clock.pendingTimerCount(), 1);
    // The map lets go of the broken stream as soon as the error arrives, not when the timer fires.
    QVERIFY(!service.streams.back()->hasListener());
    // The first delay is exactly 3 seconds: nothing happens at 2999 ms, and the next millisecond
    // triggers the second subscription.
    clock.advance(2999ms);
    QCOMPARE(service.spaces.size(), 1);
    clock.advance(1ms);
    QCOMPARE(service.spaces.size(), 2);
    // The map keeps what it had while reconnecting.
    QCOMPARE(container.read(unifiedTaskMapProvider).size(), 1);
    // An ended stream reconnects too.
    service.streams.back()->close();
    // The first timer was used up when it fired, so this one comes from the ended stream.
    QCOMPARE(clock.pendingTimerCount(), 1);
}

void TestTaskMap::reconnectDelays_data()
{
    QTest::addColumn<int>("attempt");
    QTest::addColumn<double>("random");
    QTest::addColumn<int>("seconds");
    // The rows fit a base of 3 seconds doubling up to 60, plus whole seconds from the draw that
    // grow with the base. For the fourth attempt that is 24 + 7 = 31. On the first attempt even
    // the highest draw adds nothing.
    QTest::newRow("first, any draw") << 0 << 0.99 << 3;
    QTest::newRow("second, low") << 1 << 0.0 << 6;
    QTest::newRow("second, high") << 1 << 0.99 << 7;
    QTest::newRow("third, high") << 2 << 0.99 << 15;
    QTest::newRow("fourth, high") << 3 << 0.99 << 31;
    QTest::newRow("fifth, high") << 4 << 0.99 << 62;
    // Doubling would give 96 here, so this row pins the limit of 60.
    QTest::newRow("sixth, low") << 5 << 0.0 << 60;
    QTest::newRow("sixth, high") << 5 << 0.99 << 77;
    // Doubling 400 times would overflow an integer, so the result must stay at the limited base
    // plus the draw, the same 77 as for the sixth.
    QTest::newRow("hundreds later") << 400 << 0.99 << 77;
    // A draw that is not a number adds nothing and leaves the base of 12. Converting NaN to an
    // integer would be undefined behaviour.
    QTest::newRow("NaN draw") << 2 << std::nan("") << 12;
}

void TestTaskMap::reconnectDelays()
{
    QFETCH(int, attempt);
    QFETCH(double, random);
    QFETCH(int, seconds);
    QCOMPARE(UnifiedTaskMapNotifier::reconnectDelay(attempt, random), std::chrono::seconds(seconds));
}

void TestTaskMap::spaceChangeCancelsAPendingReconnect()
{
    FakeTaskService service;
    FakeClock clock;
    ProviderContainer container(taskMonitorOverrides(service, clock));
    auto keep = container.listen(unifiedTaskMapProvider, [](const TaskMap *, const TaskMap &) {});
    service.publish(makeTask("a", MonitorTaskStatus::processing));
    service.streams.back()->addError(std::make_exception_ptr(StateError("lost")));
    QCOMPARE(clock.pendingTimerCount(), 1);
    // An error alone does not empty the map; the change of space below does.
    QCOMPARE(container.read(unifiedTaskMapProvider).size(), 1);

    container.notifier(testSpaceProvider).set("s1");
    // The new space is subscribed to immediately, without waiting for the back-off of the old one.
    QCOMPARE(service.spaces, (QStringList{QString(), QStringLiteral("s1")}));
    QCOMPARE(clock.pendingTimerCount(), 0);
    QVERIFY(container.read(unifiedTaskMapProvider).isEmpty());
    // The old timer never fires a connect.
    clock.advance(120s);
    QCOMPARE(service.spaces.size(), 2);
    service.publish(makeTask("b", MonitorTaskStatus::pending));
    QCOMPARE(container.read(unifiedTaskMapProvider).size(), 1);
}

void TestTaskMap::refreshResetsTheBackOffAndOneTimerAtMost()
{
    FakeTaskService service;
    // Each attempt now fails at once and schedules the next, so advancing the clock walks through
    // the back-off.
    service.failSubscribe = true;
    FakeClock clock;
    ProviderContainer container(taskMonitorOverrides(service, clock, 0.99));
    auto keep = container.listen(unifiedTaskMapProvider, [](const TaskMap *, const TaskMap &) {});
    QCOMPARE(service.spaces.size(), 1);
    // 3, 6+1, 12+3: three failures later the fourth attempt runs.
    for (const auto wait : {3s, 7s, 15s}) {
        QCOMPARE(clock.pendingTimerCount(), 1);
        clock.advance(wait);
    }
    // One attempt from building the map and three from timers.
    QCOMPARE(service.spaces.size(), 4);
    QCOMPARE(clock.pendingTimerCount(), 1);
    UnifiedTaskMapNotifier &map = container.notifier(unifiedTaskMapProvider);
    // Four failures have each scheduled a reconnect, and the last of them is still pending.
    QCOMPARE(map.reconnectCount(), 4);

    map.refresh();
    QCOMPARE(service.spaces.size(), 5); // at once
    // The attempt made by refresh failed too, but its timer has taken the place of the pending one
    // and was not added to it.
    QCOMPARE(clock.pendingTimerCount(), 1);
    QCOMPARE(map.reconnectCount(), 1);
    // Three seconds are enough again because the count restarted. Without the reset the delay
    // would have kept growing.
    clock.advance(3s);
    QCOMPARE(service.spaces.size(), 6);
    QCOMPARE(clock.pendingTimerCount(), 1);
}

void TestTaskMap::disposalCancelsSubscriptionAndTimer()
{
    FakeTaskService service;
    FakeClock clock;
    {
        ProviderContainer container(taskMonitorOverrides(service, clock));
        container.read(unifiedTaskMapProvider);
        QVERIFY(service.streams.back()->hasListener());
    }
    // The container was destroyed at the end of the block, while the service outside it can still
    // be examined.
    QVERIFY(!service.streams.back()->hasListener());

    // With the subscription refused there is a pending timer and no stream, the other state that
    // disposal has to clean up.
    service.failSubscribe = true;
    {
        ProviderContainer container(taskMonitorOverrides(service, clock));
        container.read(unifiedTaskMapProvider);
        QCOMPARE(clock.pendingTimerCount(), 1);
    }
    QCOMPARE(clock.pendingTimerCount(), 0);
}

void TestTaskMap::clearTerminalKeepsActiveTasksAndSendsNothing()
{
    FakeTaskService service;
    FakeClock clock;
    ProviderContainer container(taskMonitorOverrides(service, clock));
    auto keep = container.listen(unifiedTaskMapProvider, [](const TaskMap *, const TaskMap &) {});
    // The status name doubles as the task id, so the list expected below reads as the statuses
    // that survive.
    for (const auto status : {MonitorTaskStatus::processing, MonitorTaskStatus::completed, MonitorTaskStatus::failed,
                              MonitorTaskStatus::paused})
        service.publish(makeTask(monitorTaskStatusName(status), status));
    // Chosen beforehand so that the check below can tell whether clearing resets the selection.
    container.notifier(selectedCategoryProvider).set(TaskCategory::other);
    container.notifier(unifiedTaskMapProvider).clearTerminal();
    QStringList left;
    const TaskMap map = container.read(unifiedTaskMapProvider);
    for (const TaskSnapshotInfo &task : map.values())
        left.append(task.id);
    QCOMPARE(left, (QStringList{"processing", "paused"}));
    QCOMPARE(container.read(selectedCategoryProvider), TaskCategory::other);
    // Clearing affects the local map alone; the service is not asked to purge anything.
    QCOMPARE(service.purges, 0);
}

APP_TEST(TestTaskMap)
#include "test_task_map.moc"
