/*
 * Checks how the project list loads, refreshes and changes, and how the current project follows
 * it. The first test runs on a container without fakes, where the load ends in the unavailable
 * error; the other provider tests queue pages, threads or failures on fakes, read the list
 * provider and compare the published state. The current project is brought up to date after the
 * list is published, so a test drains events or awaits a refresh before it reads that project.
 * Calls are held inside the fakes to fix the order in which overlapping refreshes finish. Two
 * table-driven tests leave the providers out and check the record mapping and the coding setting
 * rule directly.
 */
#include "core/connection/node_agent_connection.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_thread_branch_controller.h"
#include "features/llm/presentation/providers/llm_thread_sidebar_provider.h"
#include "llm_gateway_fakes.h"
#include "llm_provider_fakes.h"
#include "support/app_test.h"
#include "support/log_capture.h"

#include <QtTest/QtTest>

// Qt Test carries column values in QVariant, so an enum used as a column type has to be known to
// the meta-type system.
Q_DECLARE_METATYPE(WorkspaceGitState)
Q_DECLARE_METATYPE(AgentMode)

namespace {

// Keeps the list's order, so a comparison with its result checks the position of each project as
// well as its presence.
QStringList projectIds(const QList<ChatProject> &projects)
{
    QStringList ids;
    for (const ChatProject &project : projects)
        ids.append(project.id);
    return ids;
}

} // namespace

// Tests that need providers build their own container, so no list, current project or held call
// passes from one test to the next. A slot whose name ends in _data supplies the rows for the slot
// of the same name, so the two have to be renamed together.
class TestProjectList final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void liteEditionEndsInError();
    void paging_data();
    void paging();
    void currentThreadKeptOverFirst();
    void projectWithoutUserThreadKeepsRecordCounts();
    void refreshOvertakenByLocalChangePublishesNothing();
    void newerRefreshWins();
    void refreshFailureKeepsList();
    void currentProjectFollowsRefresh();
    void mapping_data();
    void mapping();
    void renameKeepsThread();
    void deleteProject();
    void codingSettingAvailable_data();
    void codingSettingAvailable();
};

// Nothing is overridden in this container, so the calls go to the real wiring and end in
// kNodeAgentUnavailableText. The test follows that one failure from the project list into the
// sidebar, the thread ancestry and the branch controller.
void TestProjectList::liteEditionEndsInError()
{
    LogCapture log;
    ProviderContainer container;
    // The subscription lasts as long as keep does. Its callback is empty because the test reads
    // the states directly.
    auto keep = container.listen(threadSidebarProjectionProvider, [](const auto *, const auto &) {});
    QTRY_VERIFY(!container.read(projectListProvider).isLoading());
    drainEvents();

    const AsyncValue<QList<ChatProject>> list = container.read(projectListProvider);
    QVERIFY(list.hasError());
    QCOMPARE(errorText(list.error()), kNodeAgentUnavailableText);
    const QString line = QStringLiteral("加载 Project 列表失败: ") + kNodeAgentUnavailableText;
    // The sidebar projection and the direct reads use the same provider, so one failed load has to
    // leave exactly one log line, not one for each consumer.
    QCOMPARE(log.lines().filter(line).size(), 1);
    QCOMPARE(currentProjectOf(container), std::nullopt);

    QTRY_VERIFY(!container.read(threadSidebarProjectionProvider).isLoading());
    QCOMPARE(errorText(container.read(threadSidebarProjectionProvider).error()), kNodeAgentUnavailableText);
    // With no current project and a list that holds an error there is nothing to open a task in,
    // so the route is blocked.
    QCOMPARE(resolveSidebarNewTaskRoute(currentProjectOf(container), list).kind, SidebarNewTaskRouteKind::blocked);

    // An empty thread id is answered with an empty list and no error, while the id "t" ends in the
    // unavailable text. The empty case therefore needs no backend.
    const AsyncValue<ThreadList> ancestry = container.read(threadAncestryProvider(QString()));
    QVERIFY(ancestry.hasValue() && !ancestry.hasError());
    QVERIFY(ancestry.value().isEmpty());
    QCOMPARE(errorText(container.read(threadAncestryProvider(QStringLiteral("t"))).error()), kNodeAgentUnavailableText);

    ThreadBranchController &controller = container.notifier(threadBranchControllerProvider);
    // Selection depends on the loaded list: with the list in error, project "p" can't be found and
    // the thread is refused with a result value, not an exception.
    QCOMPARE(controller.selectThread(QStringLiteral("p"), threadRecord(QStringLiteral("p"), QStringLiteral("t"))),
             ThreadSelectionResult::projectUnavailable);
    // Passing 0 as the record's third argument makes both the lifecycle change and the rename
    // return nullopt. The PIN call further down uses the default for that argument and does get as
    // far as the error.
    const auto mutation = waitForTask(controller.mutateLifecycle(
        threadRecord(QStringLiteral("p"), QStringLiteral("t"), 0), llmpb::THREAD_LIFECYCLE_ACTION_ARCHIVE, {}));
    QCOMPARE(mutation, std::nullopt);
    // A real call would have failed with the lite text.
    const auto rename = waitForTask(
        controller.renameThread(threadRecord(QStringLiteral("p"), QStringLiteral("t"), 0), QStringLiteral("x")));
    QCOMPARE(rename, std::nullopt);
    // QFAIL inside the try block catches the case where the call returns normally. Without it a
    // missing exception would let the test pass.
    try {
        waitForTask(controller.mutateLifecycle(threadRecord(QStringLiteral("p"), QStringLiteral("t")),
                                               llmpb::THREAD_LIFECYCLE_ACTION_PIN, {}));
        QFAIL("the lite edition cannot mutate a thread");
    } catch (const StateError &error) {
        QCOMPARE(error.message(), kNodeAgentUnavailableText);
    }
    // The controller's state has to be false again after the exception, otherwise the failed
    // change would still count as running.
    QVERIFY(!container.read(threadBranchControllerProvider));
}

// An empty error column marks a row that must succeed. tokensAsked lists the page tokens in
// request order, so it also proves how many pages were fetched before the load ended.
void TestProjectList::paging_data()
{
    QTest::addColumn<QList<llmpb::ListProjectsResponse>>("pages");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("tokensAsked");
    QTest::addColumn<QString>("error");

    const llmpb::Project a = projectRecord(QStringLiteral("a"));
    const llmpb::Project b = projectRecord(QStringLiteral("b"));
    const llmpb::Project aRenamed = projectRecord(QStringLiteral("a"), QStringLiteral("other"));
    // The first request has no earlier answer to take a token from, so each expected token list
    // begins with this default-constructed string.
    const QString first;
    // The token " t1 " is trimmed before it is sent back, so the second request asks for "t1".
    // Project a comes in both pages with equal content and is kept once, at its first position,
    // giving a, b.
    QTest::newRow("identical repeat listed once")
        << QList{projectPage({a, b}, QStringLiteral(" t1 ")), projectPage({a})} << QStringList{"a", "b"}
        << QStringList{first, "t1"} << QString();
    // The same id with another title gives no way to tell which record is right, so the whole load
    // fails instead of letting one page win.
    QTest::newRow("differing repeat fails")
        << QList{projectPage({a}, QStringLiteral("t1")), projectPage({aRenamed})} << QStringList()
        << QStringList{first, "t1"} << QStringLiteral("listProjects returned conflicting snapshots for one project");
    // The page fetched with "t1" names "t1" as its next token. Following it would never end, so
    // loading stops with an error after two requests.
    QTest::newRow("repeated token fails")
        << QList{projectPage({a}, QStringLiteral("t1")), projectPage({b}, QStringLiteral("t1"))} << QStringList()
        << QStringList{first, "t1"} << QStringLiteral("listProjects returned a repeated page token");
    // A token made only of blanks trims to nothing and counts as the last page. The second queued
    // page with b is therefore never requested.
    QTest::newRow("token of blanks ends paging") << QList{projectPage({a}, QStringLiteral(" \t ")), projectPage({b})}
                                                 << QStringList{"a"} << QStringList{first} << QString();
    // A default-constructed response has its success flag unset, which is enough to have the page
    // refused.
    llmpb::ListProjectsResponse refused;
    QTest::newRow("unsuccessful page") << QList{refused} << QStringList() << QStringList{first}
                                       << QStringLiteral("listProjects returned an unsuccessful response");
}

// The fakes answer without suspending here, so the list is already settled after the first read
// and needs no event loop turn.
void TestProjectList::paging()
{
    QFETCH(QList<llmpb::ListProjectsResponse>, pages);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, tokensAsked);
    QFETCH(QString, error);

    LogCapture log;
    FakeProviders fakes;
    fakes.projects.pages = pages;
    const AsyncValue<QList<ChatProject>> list = fakes.container.read(projectListProvider);
    QVERIFY(!list.isLoading());
    QCOMPARE(fakes.projects.pageTokens, tokensAsked);
    if (error.isEmpty()) {
        QCOMPARE(projectIds(list.value()), ids);
        // Threads are asked for once per project after repeats are merged, in list order. For the
        // first row that means a, b, although a arrived twice.
        QCOMPARE(fakes.threads.userThreadCalls, ids);
    } else {
        // A failure has to show up twice, as the provider's error and in the log with the prefix
        // in front.
        QCOMPARE(errorText(list.error()), error);
        QVERIFY(log.contains(QStringLiteral("加载 Project 列表失败: ") + error));
    }
}

// Shows how a project gets its thread: the current project's thread is kept if it is still listed,
// otherwise the first thread is taken. For p1 with threads a and b and current thread b the result
// is b; for p2 with c and d it is c.
void TestProjectList::currentThreadKeptOverFirst()
{
    FakeProviders fakes;
    fakes.projects.pages = {projectPage({projectRecord(QStringLiteral("p1")), projectRecord(QStringLiteral("p2"))})};
    llmpb::Thread kept = threadRecord(QStringLiteral("p1"), QStringLiteral("b"));
    // These values differ from the 3 messages and 300 tokens of a plain projectRecord, so finding
    // 7 and 70 in the list proves they came from the thread.
    kept.set_message_count(7);
    kept.set_total_tokens(70);
    *kept.mutable_last_message_at() = timestampFromMicros(5'000'000);
    fakes.threads.userThreads[QStringLiteral("p1")] = {threadRecord(QStringLiteral("p1"), QStringLiteral("a")), kept};
    fakes.threads.userThreads[QStringLiteral("p2")] = {threadRecord(QStringLiteral("p2"), QStringLiteral("c")),
                                                       threadRecord(QStringLiteral("p2"), QStringLiteral("d"))};
    // The current project has to be set before the first read, because that read runs the load in
    // which the thread is chosen.
    fakes.container.notifier(currentProjectProvider).setProject(chatProject(QStringLiteral("p1"), QStringLiteral("b")));

    const QList<ChatProject> list = fakes.container.read(projectListProvider).value();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).threadId, QStringLiteral("b"));
    QCOMPARE(list.at(0).messageCount, 7);
    QCOMPARE(list.at(0).totalTokens, qint64(70));
    // The record holds 5,000,000 microseconds, which is 5000 milliseconds.
    QCOMPARE(list.at(0).lastMessageAt, QDateTime::fromMSecsSinceEpoch(5000, Qt::UTC));
    QCOMPARE(list.at(1).threadId, QStringLiteral("c"));

    // The current project takes the freshly loaded values once the list is out.
    drainEvents();
    QCOMPARE(currentProjectOf(fakes.container), list.at(0));
}

// A project without threads is still listed. Its thread id stays empty, the counts come from the
// project record (3 and 300), and there is no last message time. It can also become the current
// project.
void TestProjectList::projectWithoutUserThreadKeepsRecordCounts()
{
    FakeProviders fakes;
    fakes.projects.pages = {projectPage({projectRecord(QStringLiteral("p1"))})};
    const QList<ChatProject> list = fakes.container.read(projectListProvider).value();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0).threadId, QString());
    QCOMPARE(list.at(0).messageCount, 3);
    QCOMPARE(list.at(0).totalTokens, qint64(300));
    QCOMPARE(list.at(0).lastMessageAt, std::nullopt);
    drainEvents();
    QCOMPARE(currentProjectOf(fakes.container), list.at(0));
}

// A local change made while a refresh is waiting outdates the answer that refresh will bring. The
// refresh then ends normally, without an error, but its page with p2 is dropped.
void TestProjectList::refreshOvertakenByLocalChangePublishesNothing()
{
    FakeProviders fakes;
    fakes.projects.pages = {projectPage({projectRecord(QStringLiteral("p1"))})};
    QCOMPARE(projectIds(fakes.container.read(projectListProvider).value()), QStringList{"p1"});
    drainEvents();

    fakes.projects.pages = {projectPage({projectRecord(QStringLiteral("p2"))})};
    fakes.projects.holds.hold(QStringLiteral("listProjects"));
    ProjectListNotifier &list = fakes.container.notifier(projectListProvider);
    Running<void> refresh(list.refresh());
    // The count of one proves that the refresh is suspended inside the listing before the local
    // change is made. Without it the order under test would not be certain.
    QCOMPARE(fakes.projects.holds.waiting(QStringLiteral("listProjects")), 1);
    list.upsertProject(chatProject(QStringLiteral("local")));
    fakes.projects.holds.release(QStringLiteral("listProjects"));
    QVERIFY(refresh.done());
    QVERIFY(refresh.error().isEmpty());
    drainEvents();

    // A newly inserted project goes to the front, ahead of p1.
    QCOMPARE(projectIds(fakes.container.read(projectListProvider).value()), (QStringList{"local", "p1"}));
    // Inserting a project does not select it: p1 stays current although "local" is now first.
    QCOMPARE(currentProjectOf(fakes.container)->id, QStringLiteral("p1"));
}

// Two refreshes overlap and finish in reverse order. The result of the one started last has to
// stand, even though the older one completes after it.
void TestProjectList::newerRefreshWins()
{
    FakeProviders fakes;
    fakes.projects.pages = {projectPage({projectRecord(QStringLiteral("p1"))})};
    fakes.container.read(projectListProvider);
    drainEvents();
    ProjectListNotifier &list = fakes.container.notifier(projectListProvider);

    // Both refreshes wait in their thread listings, each with its own page.
    fakes.threads.holds.hold(QStringLiteral("listUserThreads"));
    // Each refresh reads its page before it stops at the thread listing, so replacing pages
    // between the two calls gives each its own project.
    fakes.projects.pages = {projectPage({projectRecord(QStringLiteral("first"))})};
    Running<void> overtaken(list.refresh());
    fakes.projects.pages = {projectPage({projectRecord(QStringLiteral("second"))})};
    Running<void> latest(list.refresh());
    QCOMPARE(fakes.threads.holds.waiting(QStringLiteral("listUserThreads")), 2);
    // Releasing the last waiting call lets the newer refresh finish while the older one still
    // waits. The release after it then lets the overtaken one run to its end, where it must not
    // publish.
    fakes.threads.holds.releaseLast(QStringLiteral("listUserThreads"));
    QVERIFY(latest.done() && !overtaken.done());
    fakes.threads.holds.release(QStringLiteral("listUserThreads"));
    QVERIFY(overtaken.done());
    drainEvents();
    QCOMPARE(projectIds(fakes.container.read(projectListProvider).value()), QStringList{"second"});
    // p1 is no longer listed, so the current project moves to the first entry of the new list.
    QCOMPARE(currentProjectOf(fakes.container)->id, QStringLiteral("second"));
}

// A failing refresh reports to its caller through the exception and leaves the provider's state
// alone. Once loaded, the list is not replaced by an error.
void TestProjectList::refreshFailureKeepsList()
{
    FakeProviders fakes;
    fakes.projects.pages = {projectPage({projectRecord(QStringLiteral("p1"))})};
    fakes.container.read(projectListProvider);
    fakes.projects.listError = failure(QStringLiteral("down"));
    try {
        waitForTask(fakes.container.notifier(projectListProvider).refresh());
        QFAIL("the failure must reach the caller");
    } catch (const StateError &error) {
        QCOMPARE(error.message(), QStringLiteral("down"));
    }
    const AsyncValue<QList<ChatProject>> list = fakes.container.read(projectListProvider);
    QVERIFY(!list.hasError());
    QCOMPARE(projectIds(list.value()), QStringList{"p1"});
}

// Walks the current project through four refreshes: still listed, no longer listed, refused by the
// authority check, and an empty list.
void TestProjectList::currentProjectFollowsRefresh()
{
    FakeProviders fakes;
    fakes.projects.pages = {projectPage({projectRecord(QStringLiteral("p1")), projectRecord(QStringLiteral("p2"))})};
    fakes.container.read(projectListProvider);
    drainEvents();
    ProjectListNotifier &list = fakes.container.notifier(projectListProvider);
    CurrentProjectNotifier &current = fakes.container.notifier(currentProjectProvider);

    current.setProject(chatProject(QStringLiteral("p2")));
    waitForTask(list.refresh());
    // The entry set by hand is replaced by the loaded one, so the comparison covers the full
    // project and not just its id.
    QCOMPARE(currentProjectOf(fakes.container), fakes.container.read(projectListProvider).value().at(1));

    // "gone" is not in the loaded list, so the first project takes its place.
    current.setProject(chatProject(QStringLiteral("gone")));
    waitForTask(list.refresh());
    QCOMPARE(currentProjectOf(fakes.container)->id, QStringLiteral("p1"));

    // A refresh whose authority went away publishes nothing.
    fakes.projects.pages = {projectPage({projectRecord(QStringLiteral("p3"))})};
    waitForTask(list.refreshForAuthority([] { return false; }));
    QCOMPARE(projectIds(fakes.container.read(projectListProvider).value()), (QStringList{"p1", "p2"}));

    // With an empty list there is no first project to fall back to, so the current project is
    // cleared.
    fakes.projects.pages = {projectPage({})};
    waitForTask(list.refresh());
    QCOMPARE(currentProjectOf(fakes.container), std::nullopt);
}

// The shape column names a record that mapping() builds; the other columns are the values expected
// after defaults are filled in.
void TestProjectList::mapping_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("maxTokens");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<int>("maxSteps");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("isDefaultTitle");
    QTest::addColumn<WorkspaceGitState>("gitState");
    QTest::addColumn<AgentMode>("agentMode");

    QTest::newRow("no settings") << "bare" << 262'144 << 0.7 << 10 << "新对话" << true << WorkspaceGitState::unknown
                                 << AgentMode::chat;
    // Present but zero settings are not the same as missing ones: maxTokens becomes 4096 here but
    // 262144 when the settings are absent. Temperature and step count fall back to 0.7 and 10 in
    // both cases.
    QTest::newRow("settings with zeros") << "zeros" << 4096 << 0.7 << 10 << "新对话" << true
                                         << WorkspaceGitState::unknown << AgentMode::chat;
    QTest::newRow("settings given") << "given" << 2048 << 1.5 << 4 << "Mine" << false << WorkspaceGitState::dirty
                                    << AgentMode::agent;
    // A title equal to the default text counts as the default title, even though the record
    // carries it explicitly.
    QTest::newRow("default title given") << "default-title" << 262'144 << 0.7 << 10 << "新对话" << true
                                         << WorkspaceGitState::unknown << AgentMode::chat;
    // Enum numbers the mapping does not know fall back to unknown and chat.
    QTest::newRow("unknown numbers") << "unknown" << 262'144 << 0.7 << 10 << "新对话" << true
                                     << WorkspaceGitState::unknown << AgentMode::chat;
}

void TestProjectList::mapping()
{
    QFETCH(QString, shape);
    QFETCH(int, maxTokens);
    QFETCH(double, temperature);
    QFETCH(int, maxSteps);
    QFETCH(QString, title);
    QFETCH(bool, isDefaultTitle);
    QFETCH(WorkspaceGitState, gitState);
    QFETCH(AgentMode, agentMode);

    llmpb::Project record;
    record.set_project_id("p");
    if (shape == QLatin1String("zeros")) {
        // Calling the mutable accessor is enough to make the submessage present with all its
        // fields at zero, which is what separates this shape from "bare".
        record.mutable_settings();
        record.mutable_agent_config();
    } else if (shape == QLatin1String("given")) {
        record.set_title("Mine");
        record.mutable_settings()->set_max_tokens(2048);
        // 1.5 has an exact float form, so widening it to double leaves the value unchanged for the
        // comparison.
        record.mutable_settings()->set_temperature(1.5f);
        record.mutable_agent_config()->set_max_steps(4);
        record.mutable_workspace()->set_git_state(llmpb::WORKSPACE_GIT_STATE_DIRTY);
        record.set_agent_mode(llmpb::AGENT_MODE_AGENT);
    } else if (shape == QLatin1String("default-title")) {
        record.set_title("新对话");
    } else if (shape == QLatin1String("unknown")) {
        record.mutable_workspace()->set_git_state(static_cast<llmpb::WorkspaceGitState>(77));
        record.set_agent_mode(static_cast<llmpb::AgentMode>(9));
    }
    const ChatProject project = ProjectListNotifier::mapProtoProject(record, QStringLiteral("t"));
    QCOMPARE(project.settings.maxTokens, maxTokens);
    QCOMPARE(project.settings.temperature, temperature);
    QCOMPARE(project.agentConfig.maxSteps, maxSteps);
    QCOMPARE(project.title, title);
    QCOMPARE(project.isDefaultTitle, isDefaultTitle);
    QCOMPARE(project.workspace.gitState, gitState);
    QCOMPARE(project.agentMode, agentMode);
    QCOMPARE(project.threadId, QStringLiteral("t"));
    // None of the shapes sets a creation time, so the mapping has to supply a valid one itself.
    QVERIFY(project.createdAt.isValid());
}

// The update reply describes only the project, not the thread chosen when the list was loaded. The
// thread id has to be carried over from the loaded entry in both kinds of answer.
void TestProjectList::renameKeepsThread()
{
    FakeProviders fakes;
    fakes.projects.pages = {projectPage({projectRecord(QStringLiteral("p1"))})};
    fakes.threads.userThreads[QStringLiteral("p1")] = {threadRecord(QStringLiteral("p1"), QStringLiteral("t1"))};
    fakes.container.read(projectListProvider);
    drainEvents();
    ProjectListNotifier &list = fakes.container.notifier(projectListProvider);

    fakes.projects.updateReply.set_success(true);
    *fakes.projects.updateReply.mutable_project() = projectRecord(QStringLiteral("p1"), QStringLiteral("Named"));
    waitForTask(list.updateProjectTitle(QStringLiteral("p1"), QStringLiteral("Named")));
    QCOMPARE(fakes.projects.updatedTitles, QStringList{"Named"});
    ChatProject renamed = fakes.container.read(projectListProvider).value().at(0);
    QCOMPARE(renamed.title, QStringLiteral("Named"));
    QVERIFY(!renamed.isDefaultTitle);
    QCOMPARE(renamed.threadId, QStringLiteral("t1"));
    // The renamed project is the current one, so the same change must reach the current project
    // too.
    QCOMPARE(currentProjectOf(fakes.container), renamed);

    // An answer without the record renames the loaded entry locally.
    fakes.projects.updateReply.Clear();
    waitForTask(list.updateProjectTitle(QStringLiteral("p1"), QStringLiteral("Local")));
    renamed = fakes.container.read(projectListProvider).value().at(0);
    QCOMPARE(renamed.title, QStringLiteral("Local"));
    QCOMPARE(renamed.threadId, QStringLiteral("t1"));
}

// Covers deletion in order: refused without a loaded list, blocked by the purge, completed for the
// current project, and completed for the last project.
void TestProjectList::deleteProject()
{
    FakeProviders fakes;
    fakes.projects.listError = failure(QStringLiteral("down"));
    fakes.container.read(projectListProvider);
    ProjectListNotifier &list = fakes.container.notifier(projectListProvider);
    try {
        waitForTask(list.deleteProject(QStringLiteral("p1"), QStringLiteral("r"), {}));
        QFAIL("deleting needs a loaded list");
    } catch (const StateError &error) {
        QCOMPARE(error.message(), QStringLiteral("Project list is unavailable"));
    }
    // The refusal has to come before the gateway is called; otherwise the project could be deleted
    // while the caller sees an error.
    QVERIFY(fakes.projects.deletedIds.isEmpty());

    fakes.projects.listError = nullptr;
    fakes.projects.pages = {projectPage({projectRecord(QStringLiteral("p1")), projectRecord(QStringLiteral("p2"))})};
    waitForTask(list.refresh());
    QCOMPARE(currentProjectOf(fakes.container)->id, QStringLiteral("p1"));

    // A blocked purge is returned as a report and not thrown, so the caller can read
    // retry_allowed. The list and the current project stay as they were.
    fakes.projects.purgeReport.set_status(llmpb::PROJECT_PURGE_STATUS_BLOCKED);
    fakes.projects.purgeReport.set_retry_allowed(true);
    const llmpb::ProjectPurgeReport blocked =
        waitForTask(list.deleteProject(QStringLiteral("p1"), QStringLiteral("r1"), {}));
    QVERIFY(blocked.retry_allowed());
    QCOMPARE(projectIds(fakes.container.read(projectListProvider).value()), (QStringList{"p1", "p2"}));
    QCOMPARE(currentProjectOf(fakes.container)->id, QStringLiteral("p1"));

    fakes.projects.purgeReport.set_status(llmpb::PROJECT_PURGE_STATUS_COMPLETED);
    waitForTask(list.deleteProject(QStringLiteral("p1"), QStringLiteral("r2"), {}));
    // The caller's request ids reach the gateway unchanged, one for each attempt. The refused call
    // with "r" is not among them.
    QCOMPARE(fakes.projects.deleteRequestIds, (QStringList{"r1", "r2"}));
    QCOMPARE(projectIds(fakes.container.read(projectListProvider).value()), QStringList{"p2"});
    // Deleting the current project moves the selection to the first one left.
    QCOMPARE(currentProjectOf(fakes.container)->id, QStringLiteral("p2"));

    waitForTask(list.deleteProject(QStringLiteral("p2"), QStringLiteral("r3"), {}));
    QVERIFY(fakes.container.read(projectListProvider).value().isEmpty());
    QCOMPARE(currentProjectOf(fakes.container), std::nullopt);
}

// The first row meets all the conditions. The others change one of them, so a wrong result points
// to that condition. Dirty is the only changed value that still allows the setting.
void TestProjectList::codingSettingAvailable_data()
{
    QTest::addColumn<bool>("feature");
    QTest::addColumn<AgentMode>("mode");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("gitEnabled");
    QTest::addColumn<WorkspaceGitState>("gitState");
    QTest::addColumn<bool>("available");

    const QString path = QStringLiteral("/work/repo");
    QTest::newRow("ready") << true << AgentMode::agent << path << true << WorkspaceGitState::ready << true;
    QTest::newRow("dirty") << true << AgentMode::agent << path << true << WorkspaceGitState::dirty << true;
    QTest::newRow("feature off") << false << AgentMode::agent << path << true << WorkspaceGitState::ready << false;
    QTest::newRow("chat mode") << true << AgentMode::chat << path << true << WorkspaceGitState::ready << false;
    // A path made only of blanks counts as no path.
    QTest::newRow("path of blanks") << true << AgentMode::agent << " \t " << true << WorkspaceGitState::ready << false;
    QTest::newRow("git off") << true << AgentMode::agent << path << false << WorkspaceGitState::ready << false;
    QTest::newRow("unknown") << true << AgentMode::agent << path << true << WorkspaceGitState::unknown << false;
    QTest::newRow("disabled") << true << AgentMode::agent << path << true << WorkspaceGitState::disabled << false;
    QTest::newRow("error") << true << AgentMode::agent << path << true << WorkspaceGitState::error << false;
}

void TestProjectList::codingSettingAvailable()
{
    QFETCH(bool, feature);
    QFETCH(AgentMode, mode);
    QFETCH(QString, path);
    QFETCH(bool, gitEnabled);
    QFETCH(WorkspaceGitState, gitState);
    QFETCH(bool, available);

    ChatProject project = chatProject(QStringLiteral("p"));
    project.agentMode = mode;
    project.workspace.path = path;
    project.workspace.gitEnabled = gitEnabled;
    project.workspace.gitState = gitState;
    // The leading :: is needed because this slot has the same name as the free function under test
    // and would hide it.
    QCOMPARE(::codingSettingAvailable(project, feature), available);
}

APP_TEST(TestProjectList)
#include "test_project_list.moc"
