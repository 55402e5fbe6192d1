/*
 * Checks how a set of task snapshots is turned into roots, transfer and import groups, filtered
 * lists and counts. The first tests call the functions directly on maps or lists made by hand. The
 * others publish through a fake service and read the providers, because there it matters whether a
 * projection is the same instance as before: that decides whether listeners are told. Each test
 * builds its own tasks and container, so their order does not matter.
 */
#include "support/app_test.h"
#include "task_monitor_test_support.h"

#include <QtTest/QtTest>

#include <cmath>

// Root lookup, projections and their identity, lists and counts.
class TestTaskProjections final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rootIds_data();
    void rootIds();
    void lanGroupsByDirectionAndPeer();
    void lanGroupsSortActiveFirst();
    void kbGroupsSumTheirTasks();
    void cancelledOnlyGroupHasNoSegments();
    void unchangedProjectionKeepsItsInstance();
    void nanProgressMakesEveryProjectionNew();
    void listsAndCounts();
    void missingOrderTimeSortsAsTheYear2000();
    void lanDownloadKeepsOnlyLanDownloads();
};

// Each row gives the tasks in the map, the id to start from and the root expected for it.
void TestTaskProjections::rootIds_data()
{
    QTest::addColumn<QList<TaskSnapshotInfo>>("tasks");
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("root");
    QList<TaskSnapshotInfo> chain;
    // Makes c0 to c12, where each task's parent is the next number and c12 has none.
    for (int i = 0; i < 13; ++i)
        chain.append(makeTask(QStringLiteral("c%1").arg(i), MonitorTaskStatus::pending, TaskCategory::knowledgeBase,
                              i < 12 ? QStringLiteral("c%1").arg(i + 1) : QString()));
    // clang-format off
    QTest::newRow("own root") << QList<TaskSnapshotInfo>{makeTask("a", MonitorTaskStatus::pending)} << "a" << "a";
    // A parent that is not in the map still counts: its id is returned as the root, so children
    // that arrive before their parent already share a group.
    QTest::newRow("unknown parent")
        << QList<TaskSnapshotInfo>{makeTask("a", MonitorTaskStatus::pending, TaskCategory::other, "p")} << "a" << "p";
    // With nothing to climb, the id that was asked for comes back unchanged.
    QTest::newRow("not in the map") << QList<TaskSnapshotInfo>{} << "x" << "x";
    // The climb ends after ten steps, so c0 gives c10 although c11 and c12 follow. The limit
    // bounds the work on long chains.
    QTest::newRow("chain of 12 parents") << chain << "c0" << "c10";
    // Two tasks that name each other have no real root. The lookup must still end, and it gives
    // the id it started from.
    QTest::newRow("cycle") << QList<TaskSnapshotInfo>{makeTask("a", MonitorTaskStatus::pending, TaskCategory::other, "b"),
                                                      makeTask("b", MonitorTaskStatus::pending, TaskCategory::other, "a")}
                           << "a" << "a";
    // clang-format on
}

void TestTaskProjections::rootIds()
{
    QFETCH(QList<TaskSnapshotInfo>, tasks);
    QFETCH(QString, task);
    QFETCH(QString, root);
    QCOMPARE(findRootId(task, mapOf(tasks)), root);
}

void TestTaskProjections::lanGroupsByDirectionAndPeer()
{
    TaskSnapshotInfo up = makeTask("u", MonitorTaskStatus::processing, TaskCategory::lanUpload);
    // The empty name here and the missing one in down2 are different inputs, and both must count
    // as having no name.
    up.detail = LanTransferDetail{100, QStringLiteral("p1"), QString()};
    TaskSnapshotInfo down = makeTask("d", MonitorTaskStatus::processing, TaskCategory::lanDownload);
    down.detail = LanTransferDetail{200, QStringLiteral("p1"), QStringLiteral("Office PC")};
    down.progress = 40;
    TaskSnapshotInfo down2 = makeTask("d2", MonitorTaskStatus::completed, TaskCategory::lanDownload);
    down2.detail = LanTransferDetail{500, QStringLiteral("p1"), std::nullopt};
    down2.progress = 100;
    // These two have no transfer detail and so no peer. Each gets a group under its own id,
    // because a shared "unknown" group would mix transfers that may have nothing in common.
    const TaskSnapshotInfo anonymous1 = makeTask("x1", MonitorTaskStatus::pending, TaskCategory::lanDownload);
    const TaskSnapshotInfo anonymous2 = makeTask("x2", MonitorTaskStatus::pending, TaskCategory::lanDownload);
    const TaskProjections p = buildProjections(mapOf({up, down, down2, anonymous1, anonymous2}));
    QStringList keys;
    for (const LanTransferGroup &group : *p.lanGroups)
        keys.append(group.groupKey);
    // The direction is part of the key, so p1 appears twice, once for uploads and once for
    // downloads. Each group has one active task, so activity alone does not decide the order here.
    QCOMPARE(keys, (QStringList{"upload:p1", "download:p1", "download:unknown:x1", "download:unknown:x2"}));
    const LanTransferGroup &download = p.lanGroups->at(1);
    QVERIFY(download.isDownload);
    QCOMPARE(download.peerKey, QStringLiteral("p1"));
    // Just one of the two downloads knows the name, and the group takes it from there.
    QCOMPARE(download.peerName, std::optional<QString>(QStringLiteral("Office PC")));
    QCOMPARE(download.bytesPerSecond, qint64(200)); // only active tasks add speed
    // The finished task counts in the average: (40 + 100) / 2 = 70. For the speed it does not,
    // which is why its 500 is missing above.
    QCOMPARE(download.averageProgress, 70.0);
    QCOMPARE(download.activeCount, 1);
    QCOMPARE(download.completedCount, 1);
    QVERIFY(!p.lanGroups->at(0).peerName); // an empty name is no name
    QCOMPARE(p.categoryCounts.value(TaskCategory::lanDownload), 4);
    QCOMPARE(p.totalCount, 5);
    // Everything but the completed download is active, as pending tasks count too: u, d, x1 and
    // x2.
    QCOMPARE(p.activeCount, 4);
}

void TestTaskProjections::lanGroupsSortActiveFirst()
{
    QList<TaskSnapshotInfo> tasks;
    auto add = [&tasks](const QString &peer, int active, int done) {
        // The first tasks of a peer are active and the rest completed, so add("five", 5, 1) makes
        // five0 to five4 processing and five5 completed.
        for (int i = 0; i < active + done; ++i) {
            TaskSnapshotInfo task = makeTask(peer + QString::number(i),
                                             i < active ? MonitorTaskStatus::processing : MonitorTaskStatus::completed,
                                             TaskCategory::lanUpload);
            task.detail = LanTransferDetail{0, peer, std::nullopt};
            tasks.append(task);
        }
    };
    // The peers are added in the reverse of the expected order, so a result that merely kept the
    // input order would fail.
    add("idle", 0, 2);
    add("two", 2, 0);
    add("five", 5, 1);
    const TaskProjections p = buildProjections(mapOf(tasks));
    QStringList order;
    for (const LanTransferGroup &group : *p.lanGroups)
        order.append(group.peerKey);
    // What counts is the number of active tasks and not the size of the group: "two" and "idle"
    // both have two tasks, but those of "idle" are done.
    QCOMPARE(order, (QStringList{"five", "two", "idle"}));
}

void TestTaskProjections::kbGroupsSumTheirTasks()
{
    // The root has no name of its own, so the group's title must come from one of its children.
    TaskSnapshotInfo root = makeTask("r", MonitorTaskStatus::processing, TaskCategory::knowledgeBase);
    root.detail = KnowledgeBaseDetail{2, 10, std::nullopt};
    TaskSnapshotInfo split = makeTask("s", MonitorTaskStatus::failed, TaskCategory::fileSplitting, "r");
    split.detail = KnowledgeBaseDetail{3, 5, QStringLiteral("Manuals")};
    split.progress = 50;
    // The parent is the split task and not the root, so this one joins the group only if the whole
    // chain is followed.
    TaskSnapshotInfo embed = makeTask("e", MonitorTaskStatus::completed, TaskCategory::embedding, "s");
    embed.progress = 100;
    const TaskSnapshotInfo chat = makeTask("c", MonitorTaskStatus::processing, TaskCategory::llmChat, "r");
    const TaskProjections p = buildProjections(mapOf({root, split, embed, chat}));
    QCOMPARE(p.kbGroups->size(), 1);
    const KBImportGroup &group = p.kbGroups->first();
    QCOMPARE(group.rootTaskId, QStringLiteral("r"));
    QCOMPARE(group.title(), QStringLiteral("Manuals"));
    // The chat task names the root as its parent but is not part of an import, so the group holds
    // three tasks and not four.
    QCOMPARE(group.tasks.size(), 3);
    // The chunks are added over the tasks that report them, 2 + 3 = 5 done and 10 + 5 = 15 in
    // total. The embedding task was given no detail and adds nothing.
    QCOMPARE(group.doneChunks, qint64(5));
    QCOMPARE(group.totalChunks, qint64(15));
    // The root has no progress set and counts as 0, so the average is (0 + 50 + 100) / 3 = 50.
    QCOMPARE(group.averageProgress, 50.0);
    // The root is active, the embedding task completed and the split task failed, which gives one
    // segment for each state, in this order.
    QCOMPARE(group.summarySegments(), (QList<SummarySegment>{{"1", "task_monitor.summary.active_count"},
                                                             {"1", "task_monitor.summary.completed_count"},
                                                             {"1", "task_monitor.summary.failed_count"}}));
}

void TestTaskProjections::cancelledOnlyGroupHasNoSegments()
{
    const TaskProjections p =
        buildProjections(mapOf({makeTask("a", MonitorTaskStatus::cancelled, TaskCategory::ocr),
                                makeTask("b", MonitorTaskStatus::cancelled, TaskCategory::ocr, "a")}));
    // The group itself stays, although it has nothing to say in its summary: there is no segment
    // for cancelled tasks.
    QCOMPARE(p.kbGroups->size(), 1);
    QVERIFY(p.kbGroups->first().summarySegments().isEmpty());
    QCOMPARE(p.categoryCounts.value(TaskCategory::ocr), 2);
    // Cancelled tasks count in the totals but not as active ones.
    QCOMPARE(p.totalCount, 2);
    QCOMPARE(p.activeCount, 0);
}

void TestTaskProjections::unchangedProjectionKeepsItsInstance()
{
    FakeTaskService service;
    FakeClock clock;
    ProviderContainer container(taskMonitorOverrides(service, clock));
    int kbNotified = 0;
    int lanNotified = 0;
    // The returned subscription has to be kept, since the callback is tied to it. Both listeners
    // only count how often they are called.
    auto kb =
        container.listen(kbIngestGroupsProvider, [&](const KBImportGroups *, const KBImportGroups &) { ++kbNotified; });
    auto lan = container.listen(lanTransferGroupsProvider,
                                [&](const LanTransferGroups *, const LanTransferGroups &) { ++lanNotified; });
    TaskSnapshotInfo task = makeTask("k", MonitorTaskStatus::processing, TaskCategory::knowledgeBase);
    service.publish(task);
    // Listening alone does not call back, so the count of 1 comes from the first snapshot.
    QCOMPARE(kbNotified, 1);
    QCOMPARE(lanNotified, 1);
    // The copy keeps the first projection alive, so a later one cannot get the same address and
    // pass for it.
    const auto before = container.read(taskProjectionsProvider);

    // The title and the order time are not part of any projection, so changing both must lead to
    // the same result.
    task.displayName = QStringLiteral("renamed");
    task.orderTime = QDateTime::currentDateTime();
    service.publish(task);
    // The addresses are compared, not the contents. An equal new instance would fail, because it
    // would make listeners run for nothing.
    QCOMPARE(container.read(taskProjectionsProvider).get(), before.get());
    QCOMPARE(kbNotified, 1);
    QCOMPARE(lanNotified, 1);

    // Progress goes into the averages, so this change has to give a new instance.
    task.progress = 12.5;
    service.publish(task);
    QVERIFY(container.read(taskProjectionsProvider).get() != before.get());
    QCOMPARE(kbNotified, 2);
    QCOMPARE(lanNotified, 2); // the whole projection is new
}

void TestTaskProjections::nanProgressMakesEveryProjectionNew()
{
    FakeTaskService service;
    FakeClock clock;
    ProviderContainer container(taskMonitorOverrides(service, clock));
    // The listener keeps the provider in use between the two reads, so they compare results of one
    // running provider.
    auto keep = container.listen(taskProjectionsProvider, [](const auto *, const auto &) {});
    TaskSnapshotInfo task = makeTask("k", MonitorTaskStatus::processing, TaskCategory::embedding);
    // NaN is not equal to itself, so a projection that holds one differs from any other, even from
    // one built of the same values.
    task.progress = std::nan("");
    service.publish(task);
    const auto first = container.read(taskProjectionsProvider);
    task.displayName = QStringLiteral("only the title");
    service.publish(task);
    // A new title alone kept the instance in the test above. Here the NaN makes the comparison
    // fail, and a new one is made.
    QVERIFY(container.read(taskProjectionsProvider).get() != first.get());
}

void TestTaskProjections::listsAndCounts()
{
    // Four states that are easy to sort wrongly: retrying is active, retryExhausted is terminal,
    // and paused is neither.
    const QList<TaskSnapshotInfo> tasks{makeTask("retrying", MonitorTaskStatus::retrying, TaskCategory::ocr),
                                        makeTask("exhausted", MonitorTaskStatus::retryExhausted, TaskCategory::ocr),
                                        makeTask("paused", MonitorTaskStatus::paused, TaskCategory::ocr),
                                        makeTask("queued", MonitorTaskStatus::queued, TaskCategory::other)};
    const TaskCounts active = countTasksForScope(tasks, TaskCountScope::active);
    // Retrying and queued make 2. The paused OCR task is left out, so that category has 1.
    QCOMPARE(active.total, 2);
    QCOMPARE(active.categories.value(TaskCategory::ocr), 1);
    // countOf() gives 0 for a category without tasks, and the map holds no entry for it, so
    // iterating over the map meets no zeros.
    QCOMPARE(active.countOf(TaskCategory::lanUpload), 0);
    QVERIFY(!active.categories.contains(TaskCategory::lanUpload));
    const TaskCounts terminal = countTasksForScope(tasks, TaskCountScope::terminal);
    QCOMPARE(terminal.total, 1);
    QCOMPARE(terminal.countOf(TaskCategory::ocr), 1);
    QStringList activeIds, terminalIds;
    // The last argument chooses the list: true gives the active tasks and false the terminal ones.
    // The unspecified category lets all of these through.
    for (const auto &task : filterTaskList(tasks, TaskCategory::unspecified, true))
        activeIds.append(task.id);
    for (const auto &task : filterTaskList(tasks, TaskCategory::unspecified, false))
        terminalIds.append(task.id);
    QVERIFY(!activeIds.contains("paused") && !terminalIds.contains("paused"));
    QCOMPARE(activeIds.size(), 2);
    QCOMPARE(terminalIds, QStringList{"exhausted"});
    const TaskCounts empty = countTasksForScope({}, TaskCountScope::active);
    QCOMPARE(empty.total, 0);
    QVERIFY(empty.categories.isEmpty());
}

void TestTaskProjections::missingOrderTimeSortsAsTheYear2000()
{
    auto dated = [](const QString &id, const QDateTime &time) {
        TaskSnapshotInfo task = makeTask(id, MonitorTaskStatus::processing);
        task.orderTime = time;
        return task;
    };
    const QDateTime y2000(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime);
    // The dated tasks lie one second before and one second after the start of 2000 in local time,
    // so the task without a time has just one correct place between them.
    const QList<TaskSnapshotInfo> tasks{dated("old", y2000.addSecs(-1)), makeTask("none", MonitorTaskStatus::pending),
                                        dated("new", y2000.addSecs(1))};
    QStringList order;
    for (const auto &task : filterTaskList(tasks, TaskCategory::unspecified, true))
        order.append(task.id);
    // The newest comes first. A missing time taken as now or as the earliest possible one would
    // put "none" at an end of the list.
    QCOMPARE(order, (QStringList{"new", "none", "old"}));
}

void TestTaskProjections::lanDownloadKeepsOnlyLanDownloads()
{
    FakeTaskService service;
    FakeClock clock;
    ProviderContainer container(taskMonitorOverrides(service, clock));
    // Both lists are listened to from the start, so they have to follow the category change below
    // instead of being built fresh after it.
    auto keep = container.listen(activeTaskListProvider, [](const auto *, const auto &) {});
    auto keepDone = container.listen(completedTaskListProvider, [](const auto *, const auto &) {});
    // Each category gets one active and one failed task, so each list would hold three without a
    // filter.
    for (const auto category : {TaskCategory::lanDownload, TaskCategory::lanUpload, TaskCategory::ocr}) {
        service.publish(makeTask(taskCategoryKey(category) + "-a", MonitorTaskStatus::processing, category));
        service.publish(makeTask(taskCategoryKey(category) + "-t", MonitorTaskStatus::failed, category));
    }
    container.notifier(selectedCategoryProvider).set(TaskCategory::lanDownload);
    const auto active = container.read(activeTaskListProvider);
    const auto done = container.read(completedTaskListProvider);
    QCOMPARE(active.size(), 1);
    QCOMPARE(done.size(), 1);
    // The upload must be gone too: choosing downloads is not a choice of LAN transfers in general.
    QCOMPARE(active.first().category, TaskCategory::lanDownload);
    QCOMPARE(done.first().category, TaskCategory::lanDownload);
    container.notifier(selectedCategoryProvider).set(TaskCategory::unspecified);
    // Back at the unspecified category all three active tasks return, so the filter had hidden
    // them and not removed them.
    QCOMPARE(container.read(activeTaskListProvider).size(), 3);
}

APP_TEST(TestTaskProjections)
#include "test_task_projections.moc"
