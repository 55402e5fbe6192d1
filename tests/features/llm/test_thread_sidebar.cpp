/*
 * Checks how per-project task lists turn into the sidebar's recent and pinned lists, and where a
 * new task is sent for a given project list state. The first tests and the route test feed
 * hand-made records straight to buildThreadSidebarProjection() and resolveSidebarNewTaskRoute().
 * The others read the providers of a container backed by fake gateways, which record calls and can
 * hold them or make them fail. Holds go in before the read that starts the held call, and a
 * failure meant for the sidebar alone is set after the project list has done its own listing.
 */
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_thread_sidebar_provider.h"
#include "llm_gateway_fakes.h"
#include "llm_provider_fakes.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

// Lets newTaskRoute_data() store the enum in a test column and QFETCH take it out again, since
// both go through QVariant.
Q_DECLARE_METATYPE(SidebarNewTaskRouteKind)

namespace {

// A sidebar task updated at the given second (and last written to at another).
llmpb::Thread task(const QString &projectId, const QString &threadId, qint64 updatedSecond,
                   std::optional<qint64> lastMessageSecond = std::nullopt)
{
    // Times are given in whole seconds and converted to microseconds, so second 100 becomes
    // 100'000'000.
    llmpb::Thread thread = threadRecord(projectId, threadId);
    *thread.mutable_updated_at() = timestampFromMicros(updatedSecond * 1'000'000);
    // Without a last message the field stays unset, and the update time alone decides the thread's
    // recent time.
    if (lastMessageSecond)
        *thread.mutable_last_message_at() = timestampFromMicros(*lastMessageSecond * 1'000'000);
    return thread;
}

// Takes the thread by value, so pinning a copy leaves the caller's record unpinned. With
// std::nullopt the thread is pinned but carries no pinned time.
llmpb::Thread pinned(llmpb::Thread thread, std::optional<qint64> pinnedSecond)
{
    thread.set_is_pinned(true);
    if (pinnedSecond)
        *thread.mutable_pinned_at() = timestampFromMicros(*pinnedSecond * 1'000'000);
    return thread;
}

// Keeps the order of the entries, so comparing the result checks the sorting as well as which
// threads got in.
QStringList threadIds(const QList<ThreadSidebarEntry> &entries)
{
    QStringList ids;
    for (const ThreadSidebarEntry &entry : entries)
        ids.append(fromWire(entry.thread.thread_id()));
    return ids;
}

AsyncValue<QList<ChatProject>> listOf(const QList<ChatProject> &projects)
{
    return AsyncValue<QList<ChatProject>>::data(projects);
}

} // namespace

// Declared in a .cpp file, so the moc output has to be included at the end of the file for the
// slots to be found.
class TestThreadSidebar final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recentKeepsEightPinnedAll();
    void orders();
    void onlyActiveRootUserThreads();
    void failedTaskListMarksItsProject();
    void waitsForListsStillLoading();
    // Qt Test calls the _data slot first and then runs newTaskRoute() once for each row it added.
    void newTaskRoute_data();
    void newTaskRoute();
    void queries();
};

void TestThreadSidebar::recentKeepsEightPinnedAll()
{
    QList<llmpb::Thread> threads;
    // r0 to r9 get the seconds 100 to 109. Newest first, the eight that fit are r9 down to r2, and
    // r1 and r0 are cut.
    for (int i = 0; i < 10; ++i)
        threads.append(task(QStringLiteral("p"), QStringLiteral("r%1").arg(i), 100 + i));
    // Nine pins, one more than the recent limit, at the seconds 10 to 18.
    for (int i = 0; i < 9; ++i)
        threads.append(pinned(task(QStringLiteral("p"), QStringLiteral("pin%1").arg(i), 10 + i), 10 + i));
    const ThreadSidebarProjection projection =
        buildThreadSidebarProjection({chatProject(QStringLiteral("p"))}, {{QStringLiteral("p"), threads}});
    QCOMPARE(threadIds(projection.recent), (QStringList{"r9", "r8", "r7", "r6", "r5", "r4", "r3", "r2"}));
    // The limit of eight holds for the recent list alone; pinned threads are not cut, and pin8
    // with the latest pin time, 18, leads.
    QCOMPARE(projection.pinned.size(), 9);
    QCOMPARE(threadIds(projection.pinned).first(), QStringLiteral("pin8"));
    QVERIFY(projection.failedProjectIds.isEmpty());
}

void TestThreadSidebar::orders()
{
    // Pinned: the one without pinnedAt sorts by its recent time (its last message at 300).
    const QList<llmpb::Thread> pins = {
        pinned(task(QStringLiteral("p"), QStringLiteral("a"), 1), 200),
        pinned(task(QStringLiteral("p"), QStringLiteral("b"), 50, 300), std::nullopt),
        pinned(task(QStringLiteral("p"), QStringLiteral("c"), 1), 100),
        // Same pinned time as "a": the newer recent time goes first.
        pinned(task(QStringLiteral("p"), QStringLiteral("d"), 5), 200),
    };
    ThreadSidebarProjection projection =
        buildThreadSidebarProjection({chatProject(QStringLiteral("p"))}, {{QStringLiteral("p"), pins}});
    // The sort times are b 300 (its last message stands in), d and a 200, c 100. The tie at 200
    // goes to d, updated at 5 against 1 for a.
    QCOMPARE(threadIds(projection.pinned), (QStringList{"b", "d", "a", "c"}));

    // Equal times end at the identity: project id first, then thread id, whatever the list order.
    const QList<ChatProject> projects = {chatProject(QStringLiteral("pb")), chatProject(QStringLiteral("pa"))};
    // The recent time is the later of update and last message: old-message gives max(20, 5) = 20
    // and new-message gives max(1, 30) = 30. The other three tie at 10.
    const QHash<QString, ThreadList> byProject = {
        {QStringLiteral("pb"), {task(QStringLiteral("pb"), QStringLiteral("t1"), 10)}},
        {QStringLiteral("pa"),
         {task(QStringLiteral("pa"), QStringLiteral("t2"), 10), task(QStringLiteral("pa"), QStringLiteral("t1"), 10),
          // The last message is older than the update: the update time counts.
          task(QStringLiteral("pa"), QStringLiteral("old-message"), 20, 5),
          // A last message newer than the update moves it up.
          task(QStringLiteral("pa"), QStringLiteral("new-message"), 1, 30)}},
    };
    projection = buildThreadSidebarProjection(projects, byProject);
    QCOMPARE(threadIds(projection.recent), (QStringList{"new-message", "old-message", "t1", "t2", "t1"}));
    // Both projects have a thread "t1", so the thread ids alone cannot tell the two apart. Project
    // "pa" comes before "pb" although the project list names "pb" first.
    QCOMPARE(fromWire(projection.recent.at(2).thread.project_id()), QStringLiteral("pa"));
    QCOMPARE(fromWire(projection.recent.at(4).thread.project_id()), QStringLiteral("pb"));
    // Each entry also carries the project it was found under, not just the thread.
    QCOMPARE(projection.recent.at(4).project.id, QStringLiteral("pb"));

    // Sub-second differences count.
    llmpb::Thread later = task(QStringLiteral("pa"), QStringLiteral("z"), 10);
    // With equal seconds "a" would win the tie by its id. One nanosecond more has to put "z"
    // first, so the comparison may not stop at seconds.
    later.mutable_updated_at()->set_nanos(1);
    projection = buildThreadSidebarProjection(
        {chatProject(QStringLiteral("pa"))},
        {{QStringLiteral("pa"), {task(QStringLiteral("pa"), QStringLiteral("a"), 10), later}}});
    QCOMPARE(threadIds(projection.recent), (QStringList{"z", "a"}));
}

void TestThreadSidebar::onlyActiveRootUserThreads()
{
    // The rejected threads have time 9 against 1 for the kept one, so one that slipped through the
    // filter would show up ahead of it.
    llmpb::Thread child = task(QStringLiteral("p"), QStringLiteral("child"), 9);
    child.set_parent_thread_id("root");
    llmpb::Thread agent = task(QStringLiteral("p"), QStringLiteral("agent"), 9);
    agent.set_kind(llmpb::THREAD_KIND_AGENT);
    llmpb::Thread archived = task(QStringLiteral("p"), QStringLiteral("archived"), 9);
    archived.set_lifecycle_state(llmpb::THREAD_LIFECYCLE_STATE_ARCHIVED);
    // Pinning does not bring an archived thread back: it must be missing from the pinned list too.
    llmpb::Thread archivedPinned = pinned(archived, 9);
    // This record lies in the list of "p" but names the project "other", so it is dropped rather
    // than shown under the wrong project.
    const llmpb::Thread foreign = task(QStringLiteral("other"), QStringLiteral("foreign"), 9);
    const llmpb::Thread kept = task(QStringLiteral("p"), QStringLiteral("kept"), 1);
    // Same thread id twice in one list: the first copy stays and the later one is ignored, as the
    // title check below shows.
    llmpb::Thread repeated = kept;
    repeated.set_title("a later copy");

    // The project "missing" has no task list in the hash. It adds no entries and does not disturb
    // those of "p".
    const ThreadSidebarProjection projection = buildThreadSidebarProjection(
        {chatProject(QStringLiteral("p")), chatProject(QStringLiteral("missing"))},
        {{QStringLiteral("p"), {child, agent, archived, archivedPinned, foreign, kept, repeated}}});
    QCOMPARE(threadIds(projection.recent), QStringList{"kept"});
    QCOMPARE(fromWire(projection.recent.first().thread.title()), QStringLiteral("新任务"));
    QVERIFY(projection.pinned.isEmpty());
}

void TestThreadSidebar::failedTaskListMarksItsProject()
{
    FakeProviders fakes;
    fakes.projects.pages = {projectPage({projectRecord(QStringLiteral("p1")), projectRecord(QStringLiteral("p2")),
                                         projectRecord(QStringLiteral("p3"))})};
    fakes.threads.userThreads[QStringLiteral("p1")] = {task(QStringLiteral("p1"), QStringLiteral("a"), 1)};
    fakes.threads.userThreads[QStringLiteral("p3")] = {task(QStringLiteral("p3"), QStringLiteral("c"), 3)};
    fakes.threads.userThreads[QStringLiteral("p2")] = {task(QStringLiteral("p2"), QStringLiteral("b"), 2)};
    // The project list lists threads too; only the sidebar's own listing fails.
    QVERIFY(!fakes.container.read(projectListProvider).hasError());
    // Set after the project list was read. Set earlier, the failure would hit the listing made for
    // that list as well.
    fakes.threads.failingProjects = {QStringLiteral("p2")};

    // The subscription is held in a variable for the whole test, so the projection keeps a
    // listener while it is polled.
    auto keep = fakes.container.listen(threadSidebarProjectionProvider, [](const auto *, const auto &) {});
    QTRY_VERIFY(!fakes.container.read(threadSidebarProjectionProvider).isLoading());
    ThreadSidebarProjection projection = fakes.container.read(threadSidebarProjectionProvider).value();
    // One failing list does not fail the projection: its project id is reported, and the threads
    // of p1 and p3 are still shown, c at 3 before a at 1.
    QCOMPARE(projection.failedProjectIds, QStringList{"p2"});
    QCOMPARE(threadIds(projection.recent), (QStringList{"c", "a"}));

    // Invalidating one project's task list recomputes the projection.
    fakes.threads.failingProjects.clear();
    fakes.container.invalidate(projectTaskListProvider(QStringLiteral("p2")));
    QTRY_VERIFY(fakes.container.read(threadSidebarProjectionProvider).value().failedProjectIds.isEmpty());
    projection = fakes.container.read(threadSidebarProjectionProvider).value();
    QCOMPARE(threadIds(projection.recent), (QStringList{"c", "b", "a"}));
}

void TestThreadSidebar::waitsForListsStillLoading()
{
    FakeProviders fakes;
    fakes.projects.pages = {projectPage({projectRecord(QStringLiteral("p1"))})};
    fakes.threads.userThreads[QStringLiteral("p1")] = {task(QStringLiteral("p1"), QStringLiteral("a"), 1)};
    // Held before listen(), which starts the load; otherwise the list would already have been
    // answered.
    fakes.projects.holds.hold(QStringLiteral("listProjects"));
    auto keep = fakes.container.listen(threadSidebarProjectionProvider, [](const auto *, const auto &) {});
    QVERIFY(fakes.container.read(threadSidebarProjectionProvider).isLoading());

    // The project list arrives, then the sidebar's own task list.
    fakes.threads.holds.hold(QStringLiteral("listUserThreads"));
    // Releasing the project list starts a listing for that list and later one for the sidebar. The
    // thread hold is in place before, so the two can be let through one at a time.
    fakes.projects.holds.release(QStringLiteral("listProjects"));
    fakes.threads.holds.releaseLast(QStringLiteral("listUserThreads")); // the project list's listing
    drainEvents();
    QVERIFY(fakes.container.read(threadSidebarProjectionProvider).isLoading());
    // One listing still waits, the sidebar's own. Until it ends the projection has to stay loading
    // rather than show an empty list.
    QCOMPARE(fakes.threads.holds.waiting(QStringLiteral("listUserThreads")), 1);
    fakes.threads.holds.release(QStringLiteral("listUserThreads"));
    QTRY_VERIFY(!fakes.container.read(threadSidebarProjectionProvider).isLoading());
    const ThreadSidebarProjection projection = fakes.container.read(threadSidebarProjectionProvider).value();
    QCOMPARE(threadIds(projection.recent), QStringList{"a"});
    QVERIFY(projection.failedProjectIds.isEmpty());
}

void TestThreadSidebar::newTaskRoute_data()
{
    // "list" names the state that newTaskRoute() builds, and an empty "current" stands for no
    // current project.
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("current");
    QTest::addColumn<SidebarNewTaskRouteKind>("kind");

    // clang-format off
    QTest::newRow("loading") << "loading" << "p1" << SidebarNewTaskRouteKind::blocked;
    // An older list is at hand here and even contains p1, but a list under reload or in error
    // still blocks the new task.
    QTest::newRow("loading with an older list") << "reloading" << "p1" << SidebarNewTaskRouteKind::blocked;
    QTest::newRow("error") << "error" << "p1" << SidebarNewTaskRouteKind::blocked;
    QTest::newRow("current listed") << "two" << "p1" << SidebarNewTaskRouteKind::useCurrent;
    // A current project that the loaded list no longer contains is not used; the user picks among
    // those that exist.
    QTest::newRow("current missing") << "two" << "gone" << SidebarNewTaskRouteKind::chooseWorkspace;
    QTest::newRow("no current") << "two" << "" << SidebarNewTaskRouteKind::chooseWorkspace;
    // With a loaded but empty list there is nothing to choose from, so the route is to create a
    // workspace.
    QTest::newRow("empty list, current missing") << "empty" << "gone" << SidebarNewTaskRouteKind::createWorkspace;
    // clang-format on
}

void TestThreadSidebar::newTaskRoute()
{
    QFETCH(QString, list);
    QFETCH(QString, current);
    QFETCH(SidebarNewTaskRouteKind, kind);

    const QList<ChatProject> two = {chatProject(QStringLiteral("p1")), chatProject(QStringLiteral("p2"))};
    // The "loading" row matches none of the branches below and keeps this default value.
    AsyncValue<QList<ChatProject>> value;
    if (list == QLatin1String("reloading"))
        value = AsyncValue<QList<ChatProject>>::loading().copyWithPrevious(listOf(two));
    else if (list == QLatin1String("error"))
        value = AsyncValue<QList<ChatProject>>::error(failure(QStringLiteral("x"))).copyWithPrevious(listOf(two));
    else if (list == QLatin1String("two"))
        value = listOf(two);
    else if (list == QLatin1String("empty"))
        value = listOf({});
    std::optional<ChatProject> currentProject;
    if (!current.isEmpty())
        currentProject = chatProject(current);

    const SidebarNewTaskRoute route = resolveSidebarNewTaskRoute(currentProject, value);
    QCOMPARE(route.kind, kind);
    // The route names a project for useCurrent and leaves it unset for the other kinds.
    QCOMPARE(route.project.has_value(), kind == SidebarNewTaskRouteKind::useCurrent);
    if (route.project)
        QCOMPARE(route.project->id, current);
}

void TestThreadSidebar::queries()
{
    FakeProviders fakes;
    fakes.threads.userThreads[QStringLiteral("p")] = {task(QStringLiteral("p"), QStringLiteral("a"), 1)};
    // An empty thread id is answered with an empty ancestry without asking the gateway.
    QVERIFY(fakes.container.read(threadAncestryProvider(QString())).value().isEmpty());
    QVERIFY(fakes.threads.ancestryCalls.isEmpty());
    fakes.container.read(threadAncestryProvider(QStringLiteral("a")));
    QCOMPARE(fakes.threads.ancestryCalls, QStringList{"a"});

    // Read without running the event loop first, which works because the fake answers at once
    // while no hold is set.
    const ThreadList tree = fakes.container.read(threadTreeProvider(QStringLiteral("p"))).value();
    QCOMPARE(tree.size(), 1);
    QCOMPARE(fromWire(tree.first().thread_id()), QStringLiteral("a"));
    QCOMPARE(fakes.threads.treeCalls, QStringList{"p"});

    // The failure reaches the reader as the provider's error, with the gateway's text kept.
    fakes.threads.failingProjects = {QStringLiteral("p")};
    QCOMPARE(errorText(fakes.container.read(projectTaskListProvider(QStringLiteral("p"))).error()),
             QStringLiteral("threads of p failed"));
}

APP_TEST(TestThreadSidebar)
#include "test_thread_sidebar.moc"
