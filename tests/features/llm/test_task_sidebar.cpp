/*
 * Tests the task sidebar at two levels. The first class feeds hand-made records to the functions
 * of the task_sidebar namespace and compares plain values, with no container or window. The second
 * builds a ChatHarness around fake project and thread sources, shows real widgets on its
 * container, and drives them by key, click or accessible action. Results are read back from child
 * widgets found by debug key, from providers, and from what the fakes recorded. In each widget
 * test the harness is declared before the widgets that use its container, so scope exit destroys
 * the widgets first.
 */
#include "chat_test_fakes.h"

#include "core/debug/keys/llm.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/i18n_service.h"
#include "core/state/reduced_motion_provider.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/llm/presentation/providers/run_session_registry.h"
#include "features/llm/presentation/screens/task_sidebar_rules.h"
#include "features/llm/ui/pages/llm_chat_page.h"
#include "features/llm/ui/widgets/project_list/project_list.h"
#include "support/app_test.h"
#include "support/screens.h"

#include <QtCore/QPropertyAnimation>
#include <QtCore/QUuid>
#include <QtGui/QAccessible>
#include <QtTest/QtTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <memory>

// A test data column stores its values through the Qt meta type system, which statusIcon_data
// needs for its icon column. The macro specializes a Qt template, so it has to stand at global
// scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(task_sidebar::StatusIcon)

namespace {

// The ids are fixed to project p and thread t, so rule tests vary only status, pin and title. The
// default title is not empty; a test that wants the untitled fallback has to pass "" itself.
llmpb::Thread taskRecord(llmpb::ThreadStatus status, bool pinned = false, const char *title = "任务")
{
    llmpb::Thread t = threadRecord(QStringLiteral("p"), QStringLiteral("t"));
    t.set_status(status);
    t.set_is_pinned(pinned);
    t.set_title(title);
    return t;
}

// A breadcrumb chain, root first, ending at the project's thread t.
QCoro::Task<ThreadList> ancestryOf(int length)
{
    ThreadList chain;
    // Counting down puts the farthest ancestor first: length 3 appends a2, then a1, and t follows
    // after the loop. With length 1 the loop body does not run and the chain holds t alone.
    for (int i = length - 1; i >= 1; --i) {
        llmpb::Thread up = threadRecord(QStringLiteral("p"), QStringLiteral("a%1").arg(i));
        up.set_title(QStringLiteral("上级 %1").arg(i).toStdString());
        chain.append(up);
    }
    llmpb::Thread own = threadRecord(QStringLiteral("p"), QStringLiteral("t"));
    own.set_title("当前");
    chain.append(own);
    // This makes the function a coroutine, so the lambda that overrides threadAncestryProvider can
    // return the resulting task directly.
    co_return chain;
}

// The project is p whatever thread is asked for. sections() counts the entries and does not look
// inside them, so this pairing has no effect on its result.
ThreadSidebarEntry sidebarEntry(const QString &threadId)
{
    return {chatProject(QStringLiteral("p")), threadRecord(QStringLiteral("p"), threadId)};
}

} // namespace

// Qt Test runs the private slots as test cases. A slot ending in _data fills a table, and the slot
// of the same name without that ending then runs once for each row.
class TestTaskSidebarRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fix an order of precedence. A background run wins over the stored status and over
    // the pin. Waiting and failed also win over the pin, which is why those rows are pinned. The
    // pin icon appears for an idle thread. Icon and word are separate results: idle, completed and
    // cancelled share the chat icon when unpinned but keep different words.
    void statusIcon_data()
    {
        QTest::addColumn<bool>("running");
        // The status travels as an int and is cast back in the test, so the protobuf enum needs no
        // meta type declaration of its own.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<task_sidebar::StatusIcon>("icon");
        QTest::addColumn<QString>("word");
        using I = task_sidebar::StatusIcon;
        QTest::newRow("background run over idle")
            << true << int(llmpb::THREAD_STATUS_IDLE) << false << I::sync << "active";
        QTest::newRow("background run over failed")
            << true << int(llmpb::THREAD_STATUS_FAILED) << true << I::sync << "active";
        QTest::newRow("stored active") << false << int(llmpb::THREAD_STATUS_ACTIVE) << false << I::sync << "active";
        QTest::newRow("waiting") << false << int(llmpb::THREAD_STATUS_WAITING_USER) << true << I::waiting
                                 << "waiting_user";
        QTest::newRow("failed") << false << int(llmpb::THREAD_STATUS_FAILED) << true << I::failed << "failed";
        QTest::newRow("pinned idle") << false << int(llmpb::THREAD_STATUS_IDLE) << true << I::pinned << "idle";
        QTest::newRow("unpinned idle") << false << int(llmpb::THREAD_STATUS_IDLE) << false << I::chat << "idle";
        QTest::newRow("completed") << false << int(llmpb::THREAD_STATUS_COMPLETED) << false << I::chat << "completed";
        QTest::newRow("cancelled") << false << int(llmpb::THREAD_STATUS_CANCELLED) << false << I::chat << "cancelled";
        // Status 0 is none of the named states above. The icon falls back to chat and the word to
        // unknown, so a thread without a status still gets a usable row.
        QTest::newRow("no status") << false << 0 << false << I::chat << "unknown";
    }
    void statusIcon()
    {
        QFETCH(bool, running);
        QFETCH(int, status);
        QFETCH(bool, pinned);
        QFETCH(task_sidebar::StatusIcon, icon);
        QFETCH(QString, word);
        const llmpb::Thread t = taskRecord(llmpb::ThreadStatus(status), pinned);
        QCOMPARE(task_sidebar::statusIcon(running, t), icon);
        // The word takes two steps: shownStatus merges the running flag with the stored status,
        // then statusWord names the result. For running with a stored FAILED, the merge has to
        // give the active status, or the word would read failed.
        QCOMPARE(task_sidebar::statusWord(task_sidebar::shownStatus(running, t.status())), word);
    }

    void rowTexts()
    {
        // Just two strings are supplied: the untitled fallback and the idle status. The project
        // and unread parts of the labels expected below therefore do not depend on this table.
        const I18nService i18n({{QStringLiteral("llm.thread_branch.untitled"), QStringLiteral("未命名")},
                                {QStringLiteral("llm.thread_tree.status.idle"), QStringLiteral("空闲")}},
                               tessaramundelion::common::LANGUAGE_ZH_CN);
        llmpb::Thread untitled = taskRecord(llmpb::THREAD_STATUS_IDLE, false, "");
        QCOMPARE(task_sidebar::threadTitle(i18n, untitled), QStringLiteral("未命名"));
        // The label joins title, project, status and unread state in that order. The empty title
        // is replaced by the same fallback that threadTitle gives, so a screen reader never starts
        // with a blank name here.
        QCOMPARE(task_sidebar::threadAccessibleLabel(i18n, untitled, QStringLiteral("proj"), false),
                 QStringLiteral("未命名，项目 proj，空闲，无未读"));
        untitled.set_unread_collaboration_count(3);
        QVERIFY(task_sidebar::threadAccessibleLabel(i18n, untitled, QStringLiteral("proj"), false)
                    .endsWith(QStringLiteral("3 条未读")));
        // The arguments 2 and true supply the task count and the closing phrase that says the
        // current task is inside.
        QCOMPARE(task_sidebar::projectAccessibleLabel(i18n, QStringLiteral("proj"), 2, true),
                 QStringLiteral("项目 proj，2 个任务，包含当前任务"));
        // The empty string marks the divider. The flag changes just the second entry, unpin for a
        // pinned thread and pin otherwise, so the order is the same in both menus.
        QCOMPARE(task_sidebar::threadMenuValues(true), (QStringList{"rename", "unpin", "archive", "", "delete"}));
        QCOMPARE(task_sidebar::threadMenuValues(false).at(1), QStringLiteral("pin"));
        QCOMPARE(task_sidebar::projectMenuValues(), (QStringList{"rename", "ai_rename", "", "delete"}));
        // The result is empty for a menu value that is not a lifecycle change, so callers have to
        // test it before dereferencing. Rename gives nothing, while delete maps to the protobuf
        // action.
        QVERIFY(!task_sidebar::lifecycleActionFor(QStringLiteral("rename")));
        QCOMPARE(*task_sidebar::lifecycleActionFor(QStringLiteral("delete")), llmpb::THREAD_LIFECYCLE_ACTION_DELETE);
        // Both sides of the limit are checked: a row 239 wide is compact, one 240 wide is not.
        QVERIFY(task_sidebar::projectRowCompact(239));
        QVERIFY(!task_sidebar::projectRowCompact(240));
    }

    // A loaded task list wins over everything else, even a dirty workspace. Otherwise the text
    // starts with the message count and adds git details. A ready state adds the branch. A dirty
    // state without a branch uses the word git plus the number of changes. An unknown state drops
    // the branch even though one is set.
    void projectSubtitle_data()
    {
        QTest::addColumn<int>("gitState");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("task list loaded") << int(WorkspaceGitState::dirty) << "" << true << "2 个任务";
        QTest::newRow("ready") << int(WorkspaceGitState::ready) << "main" << false << "5 条消息 · main";
        QTest::newRow("dirty without branch")
            << int(WorkspaceGitState::dirty) << "" << false << "5 条消息 · git · 4 changes";
        QTest::newRow("unknown") << int(WorkspaceGitState::unknown) << "main" << false << "5 条消息";
    }
    void projectSubtitle()
    {
        QFETCH(int, gitState);
        QFETCH(QString, branch);
        QFETCH(bool, loaded);
        QFETCH(QString, subtitle);
        ChatProject project = chatProject(QStringLiteral("p"));
        // The message count 5, the changed file count 4 and the two tasks differ on purpose in
        // value, so the number in a subtitle shows which source it came from.
        project.messageCount = 5;
        project.workspace.gitState = WorkspaceGitState(gitState);
        project.workspace.branch = branch;
        project.workspace.changedFileCount = 4;
        const ThreadList tasks{taskRecord(llmpb::THREAD_STATUS_IDLE), taskRecord(llmpb::THREAD_STATUS_IDLE)};
        // A null pointer is how a task list that has not been loaded is passed. With the address
        // of the list, the subtitle counts its two entries and ignores the messages.
        QCOMPARE(task_sidebar::projectSubtitle(I18nService(), project, loaded ? &tasks : nullptr), subtitle);
    }

    // The first row is a thread that is shown; each later row changes one property of it. A
    // failing row therefore names the one condition that broke.
    void treeFilter_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("shown");
        QTest::newRow("active root user task") << "" << true;
        QTest::newRow("archived") << "archived" << false;
        QTest::newRow("deleted") << "deleted" << false;
        QTest::newRow("branch") << "branch" << false;
        QTest::newRow("agent") << "agent" << false;
        QTest::newRow("other project") << "other" << false;
        QTest::newRow("no id") << "noid" << false;
    }
    void treeFilter()
    {
        // The empty change of the first row matches no branch of the chain below, so the record
        // stays as threadRecord made it.
        QFETCH(QString, change);
        QFETCH(bool, shown);
        llmpb::Thread t = threadRecord(QStringLiteral("p"), QStringLiteral("t"));
        if (change == QLatin1String("archived"))
            t.set_lifecycle_state(llmpb::THREAD_LIFECYCLE_STATE_ARCHIVED);
        else if (change == QLatin1String("deleted"))
            t.set_lifecycle_state(llmpb::THREAD_LIFECYCLE_STATE_DELETED);
        else if (change == QLatin1String("branch"))
            t.set_parent_thread_id("root");
        else if (change == QLatin1String("agent"))
            t.set_kind(llmpb::ThreadKind(2));
        else if (change == QLatin1String("other"))
            t.set_project_id("q");
        else if (change == QLatin1String("noid"))
            t.clear_thread_id();
        QCOMPARE(task_sidebar::treeShows(t, QStringLiteral("p")), shown);
        // The same record goes through the list filter as well, so the single test and the filter
        // cannot drift apart. A shown thread gives size 1, a rejected one gives 0.
        QCOMPARE(task_sidebar::treeThreads({t}, QStringLiteral("p")).size(), shown ? 1 : 0);
    }

    // Walks planSections through three states of the same asynchronous value: data, loading with
    // earlier data, and error with earlier data.
    void sections()
    {
        ThreadSidebarProjection value;
        value.pinned = {sidebarEntry(QStringLiteral("a"))};
        value.recent = {sidebarEntry(QStringLiteral("b"))};
        // A projection can carry rows and failed projects at the same time. The loading case below
        // does not check the warning; the error case does.
        value.failedProjectIds = {QStringLiteral("q")};
        // Empty projection: only the projects heading.
        task_sidebar::SectionsPlan plan = task_sidebar::planSections(AsyncValue<ThreadSidebarProjection>::data({}));
        QVERIFY(plan.pinned.isEmpty() && plan.recent.isEmpty() && !plan.progress && !plan.error
                && !plan.partialWarning);
        // A reload keeps the earlier rows under the progress bar.
        plan = task_sidebar::planSections(AsyncValue<ThreadSidebarProjection>::loading().copyWithPrevious(
            AsyncValue<ThreadSidebarProjection>::data(value)));
        QVERIFY(plan.progress);
        // These rows come from the value that copyWithPrevious attached to the loading state.
        // Without it there would be nothing to list while the reload runs.
        QCOMPARE(plan.pinned.size(), 1);
        QCOMPARE(plan.recent.size(), 1);
        // A failure after that success: error and warning, no pinned or recent.
        plan = task_sidebar::planSections(
            AsyncValue<ThreadSidebarProjection>::error(std::make_exception_ptr(std::runtime_error("x")))
                .copyWithPrevious(AsyncValue<ThreadSidebarProjection>::data(value)));
        QVERIFY(plan.error && plan.partialWarning && !plan.progress);
        // The earlier projection is still attached to this value too. Leaving the rows out is thus
        // a decision of planSections and not a lack of data, which is the difference from the
        // loading case.
        QVERIFY(plan.pinned.isEmpty() && plan.recent.isEmpty());
    }

    void screenOrder()
    {
        // The result lists input positions, sorted by y and then by x. Points 1 and 2 share y 10,
        // and point 2 comes first because its x is 2 against 9. Point 0 at y 40 and point 3 at y
        // 90 follow.
        QCOMPARE(task_sidebar::screenOrder({QPoint(5, 40), QPoint(9, 10), QPoint(2, 10), QPoint(0, 90)}),
                 (QList<int>{2, 1, 0, 3}));
        // A chain of one holds just the task itself, so there is no ancestor to lead back to and
        // no bar is shown.
        QVERIFY(!task_sidebar::breadcrumbShows(1));
        QVERIFY(task_sidebar::breadcrumbShows(3));
    }

    void purgeLines()
    {
        llmpb::ProjectPurgeReport report;
        report.set_status(llmpb::PROJECT_PURGE_STATUS_BLOCKED);
        auto *resource = report.add_resources();
        resource->set_kind(llmpb::ProjectPurgeResourceKind(2));
        resource->set_outcome(llmpb::ProjectPurgeResourceOutcome(3));
        auto *blocker = report.add_blockers();
        blocker->set_kind(llmpb::ProjectPurgeBlockerKind(1));
        blocker->set_count(4);
        // Only the blocker template has a text. The other lookups return their own key, so the
        // expected strings show which keys were built from the enum numbers, such as resource.2
        // and outcome.3.
        const I18nService i18n({{QStringLiteral("project.delete.blocker"), QStringLiteral("{kind} × {count}")}},
                               tessaramundelion::common::LANGUAGE_ZH_CN);
        const QStringList lines = task_sidebar::purgeReportLines(i18n, report);
        // One line per resource comes first, then one per blocker. In the blocker line {kind} is
        // filled with a looked-up name, here its key again, and {count} with 4. The overall status
        // is not among these lines; purgeStatusLine gives it separately.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("project.delete.resource.2: project.delete.outcome.3"));
        QCOMPARE(lines[1], QStringLiteral("project.delete.blocker_kind.1 × 4"));
        QCOMPARE(task_sidebar::purgeStatusLine(i18n, report), QStringLiteral("project.delete.blocked_message"));
    }
};

// Records, pages and holds that the first load must see are put into the fakes before
// harness.show() or before the list is created. Errors and answers meant for a later request can
// be set afterwards.
class TestTaskSidebar : public QObject
{
    Q_OBJECT

private:
    // Rows and the banner change at once, without their fades.
    static std::vector<Override> stillScreens(std::vector<Override> extra = {})
    {
        // The parameter is taken by value, so callers can pass a temporary list and have this one
        // added to it. actionsButtonOnlyWhenUseful does not use this helper because it has to run
        // with both values.
        extra.push_back(reducedMotionProvider.overrideWithValue(true));
        return extra;
    }

    // The window owns the list, so the pointer written to list is valid just as long as the
    // returned window lives. The height is fixed at 700, which homeAndEndGoByScreenPosition relies
    // on to make its rows overflow. The list is settled before returning, so callers can look up
    // rows at once.
    static std::unique_ptr<QWidget> openList(ChatHarness &harness, ProjectList **list, int width = 320)
    {
        auto window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        *list = new ProjectList(harness.container, window.get());
        layout->addWidget(*list);
        window->resize(width, 700);
        window->show();
        settle(*list);
        return window;
    }
    // An archive of q/x whose local follow-up is still pending.
    static ThreadLifecyclePendingReconciliation putPendingArchive(ChatHarness &harness)
    {
        // The item belongs to project q while the harness works in p. That lets a test tell a
        // banner for all projects from one limited to p. The item is returned so that its identity
        // can be asked for later.
        ThreadLifecyclePendingReconciliation item;
        item.thread = threadRecord(QStringLiteral("q"), QStringLiteral("x"));
        item.action = llmpb::THREAD_LIFECYCLE_ACTION_ARCHIVE;
        item.commitSequence = 1;
        harness.container.notifier(threadLifecyclePendingReconciliationsProvider).put(item);
        return item;
    }
    static void settle(ProjectList *list)
    {
        // Events and rebuilds alternate so that work posted by one round is picked up in the next,
        // and the fixed count keeps the loop from running on. Only the list is driven here: after
        // a provider change or a released request, call harness.settle() first so that the new
        // data has arrived.
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::processEvents();
            list->flushRebuild();
        }
    }

private Q_SLOTS:
    void treeShowsTheProjectsTask()
    {
        ChatHarness harness(stillScreens());
        harness.show();
        ProjectList *list = nullptr;
        auto window = openList(harness, &list);
        auto *row = list->findChild<TaskSidebarThreadRow *>(MCPDebugKeys::llmThreadTreeNodeT());
        QVERIFY(row);
        QVERIFY(row->accessibleSelected()); // p's own current thread
        auto *project = list->findChild<ProjectSidebarProjectRow *>(MCPDebugKeys::llmProjectRowP());
        QVERIFY(project);
        // The task list is loaded, so the subtitle counts tasks instead of messages, the same
        // choice that the first row of projectSubtitle_data checks.
        QCOMPARE(project->subtitleText(), QStringLiteral("1 个任务"));
        QVERIFY(project->accessibleLabel().endsWith(QStringLiteral("，包含当前任务")));
        // Accessible actions are addressed by position. projectDeletion triggers number 3, the
        // last of these four, so adding or reordering actions affects that test too.
        QCOMPARE(project->accessibleActionNames().size(), 4);
        // No pinned or recent section headings for an empty projection besides the recent one for t.
        QVERIFY(list->findChild<QLabel *>(MCPDebugKeys::llmTaskSidebarSectionProjects()));
        QVERIFY(!list->findChild<QLabel *>(MCPDebugKeys::llmTaskSidebarSectionPinned()));

        // Collapsing survives a reload of the list.
        project->activate();
        settle(list);
        QVERIFY(!list->findChild<TaskSidebarThreadRow *>(MCPDebugKeys::llmThreadTreeNodeT()));
        harness.container.invalidate(projectListProvider);
        // The reload has to finish before the list is settled; otherwise the check below would
        // look at rows from before the reload and prove nothing about the collapsed state.
        harness.settle();
        settle(list);
        QVERIFY(!list->findChild<TaskSidebarThreadRow *>(MCPDebugKeys::llmThreadTreeNodeT()));
        // Right on the collapsed project expands it and moves into the tree.
        project = list->findChild<ProjectSidebarProjectRow *>(MCPDebugKeys::llmProjectRowP());
        project->setFocus();
        QTest::keyClick(project, Qt::Key_Right);
        settle(list);
        // The row was gone while the project was collapsed, so the pointer taken at the start of
        // the test must not be reused. The row is looked up anew.
        row = list->findChild<TaskSidebarThreadRow *>(MCPDebugKeys::llmThreadTreeNodeT());
        QVERIFY(row);
        // The row does not exist yet when the key is pressed, so focus can reach it only after the
        // tree has been rebuilt. Hence the retrying check.
        QTRY_VERIFY(row->hasFocus());
        // Left on the tree row goes back to the project row.
        QTest::keyClick(row, Qt::Key_Left);
        QVERIFY(list->findChild<ProjectSidebarProjectRow *>(MCPDebugKeys::llmProjectRowP())->hasFocus());
    }

    void actionsButtonOnlyWhenUseful_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("reduced motion") << true;
        QTest::newRow("full motion") << false;
    }
    void actionsButtonOnlyWhenUseful()
    {
        QFETCH(bool, reduced);
        ChatHarness harness({reducedMotionProvider.overrideWithValue(reduced)});
        // A second task is needed because t is the current one. The test wants a row that is
        // neither selected nor focused, so that its button starts out hidden.
        harness.threads.userThreads[QStringLiteral("p")].append(threadRecord(QStringLiteral("p"), QStringLiteral("u")));
        harness.show();
        ProjectList *list = nullptr;
        auto window = openList(harness, &list);
        auto *other = list->findChild<TaskSidebarThreadRow *>(MCPDebugKeys::llmThreadTreeNodeU());
        QVERIFY(other);
        QVERIFY(!other->actionsVisible());
        // The button is hidden by opacity alone and still takes up its place. It must therefore
        // let the mouse through while invisible, and take it again as soon as it is shown. Both
        // properties have to change together.
        QVERIFY(other->actionsButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(other->actionsButton()->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 0.0);
        other->setFocus();
        QVERIFY(other->actionsVisible());
        QVERIFY(!other->actionsButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Checked before the event loop runs: a fade has only just started.
        auto *fade = effect->findChild<QPropertyAnimation *>();
        // The fade is searched for among the children of the effect, so an animation with another
        // parent would not be found here. With reduced motion no animation may exist and the
        // opacity has to jump straight to 1.
        if (reduced) {
            QVERIFY(!fade);
            QCOMPARE(effect->opacity(), 1.0);
        } else {
            QVERIFY(fade);
            QCOMPARE(fade->duration(), 120);
            QCOMPARE(fade->endValue().toDouble(), 1.0);
            QVERIFY(effect->opacity() < 1.0);
        }
        // Shift+F10 opens the menu: rename, pin, archive, divider, delete.
        QTest::keyClick(other, Qt::Key_F10, Qt::ShiftModifier);
        auto *menu = qobject_cast<QMenu *>(other->openMenu());
        QVERIFY(menu);
        QStringList values;
        // Dividers become empty strings to match the form that threadMenuValues uses. Thread u is
        // not pinned, so the second value is pin.
        for (QAction *action : menu->actions())
            values << (action->isSeparator() ? QString() : action->data().toString());
        QCOMPARE(values, (QStringList{"rename", "pin", "archive", "", "delete"}));
        // An open popup takes the input meant for other widgets, so it is closed before the test
        // goes on.
        menu->close();
        // The accessibility node repeats the menu as custom actions.
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(other);
        QVERIFY(node && node->actionInterface());
        QCOMPARE(node->actionInterface()->actionNames().size(), 5);
        QVERIFY(node->text(QAccessible::Name).contains(QStringLiteral("无未读")));
    }

    void deleteAsksFirst()
    {
        ChatHarness harness(stillScreens());
        harness.show();
        ProjectList *list = nullptr;
        auto window = openList(harness, &list);
        auto *row = list->findChild<TaskSidebarThreadRow *>(MCPDebugKeys::llmThreadTreeNodeT());
        QVERIFY(row);
        // Dividers do not count among the accessible actions: rename is 0, pin 1, archive 2 and
        // delete 3, although delete is the fifth entry of the menu.
        row->triggerAccessibleAction(3); // delete
        QTRY_VERIFY(list->findChild<QDialog *>());
        QDialog *dialog = list->findChild<QDialog *>();
        // The key of this button includes the thread id. Finding it shows that the dialog is the
        // delete question for t and not just some dialog.
        QVERIFY(dialog->findChild<QPushButton *>(MCPDebugKeys::llmThreadLifecycleTDeleteConfirm()));
        dialog->reject();
    }

    void projectRename_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fails");
        // Expected number of ids the project fake has recorded. An unchanged or blank name must
        // not send a request at all, and a failing update is expected to leave no id behind
        // either.
        QTest::addColumn<int>("updates");
        QTest::addColumn<QString>("title");
        // clang-format off
        QTest::newRow("same title") << "P" << false << 0 << "P";
        QTest::newRow("blank") << "   " << false << 0 << "P";
        // The spaces around the name are trimmed before it is saved, so the stored title is Q. The
        // same trimming turns the blank name above into nothing.
        QTest::newRow("new title") << " Q " << false << 1 << "Q";
        QTest::newRow("failing update keeps the old title") << "Q" << true << 0 << "P";
        // clang-format on
    }
    void projectRename()
    {
        QFETCH(QString, name);
        QFETCH(bool, fails);
        QFETCH(int, updates);
        QFETCH(QString, title);
        ChatHarness harness(stillScreens());
        harness.show();
        if (fails)
            harness.projects.updateError = failure(QStringLiteral("boom"));
        ProjectList *list = nullptr;
        auto window = openList(harness, &list);
        auto *project = list->findChild<ProjectSidebarProjectRow *>(MCPDebugKeys::llmProjectRowP());
        QVERIFY(project);
        QTest::keyClick(project, Qt::Key_F2);
        auto *dialog = list->findChild<QDialog *>(MCPDebugKeys::llmProjectRenameDialog());
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(MCPDebugKeys::llmProjectRenameField())->setText(name);
        dialog->findChild<QPushButton *>(MCPDebugKeys::llmProjectRenameConfirm())->click();
        harness.settle();
        settle(list);
        QCOMPARE(int(harness.projects.updatedIds.size()), updates);
        // The title is read from the current project in the container, not from the row. A rename
        // that changed just the list would fail here.
        QCOMPARE(harness.container.read(currentProjectProvider).valueOrNull()->value().title, title);
        const std::optional<AppFeedbackEvent> notice = harness.container.read(appFeedbackProvider);
        // An error notice has to be there exactly when the update fails. A notice of another
        // severity is accepted in the other rows.
        QCOMPARE(notice.has_value() && notice->severity == AppFeedbackSeverity::error, fails);
    }

    // Follows a deletion through its whole chain of dialogs: the typed name, the choice of what
    // happens to the workspace, and the report with its retry.
    void projectDeletion()
    {
        ChatHarness harness(stillScreens());
        harness.show();
        // A blocked report that allows a retry makes the flow stop at the result dialog instead of
        // ending silently.
        harness.projects.purgeReport.set_status(llmpb::PROJECT_PURGE_STATUS_BLOCKED);
        harness.projects.purgeReport.set_retry_allowed(true);
        ProjectList *list = nullptr;
        auto window = openList(harness, &list);
        auto *project = list->findChild<ProjectSidebarProjectRow *>(MCPDebugKeys::llmProjectRowP());
        QVERIFY(project);
        // A closed dialog can remain a child of the list for a while, so only a visible one
        // counts. After ten rounds without one the result is null, which callers have to check.
        auto openDialog = [&]() -> QDialog * {
            for (int i = 0; i < 10; ++i) {
                for (QDialog *dialog : list->findChildren<QDialog *>())
                    if (dialog->isVisible())
                        return dialog;
                QCoreApplication::processEvents();
            }
            return nullptr;
        };
        // While an answer is generated only the information dialog shows.
        harness.container.notifier(isGeneratingProvider).set(true);
        project->triggerAccessibleAction(3);
        QDialog *dialog = openDialog();
        QVERIFY(dialog);
        // The missing name field is what tells the information dialog from the real deletion
        // dialog.
        QVERIFY(!dialog->findChild<QLineEdit *>(MCPDebugKeys::llmProjectDeleteNameP()));
        dialog->reject();
        QCoreApplication::processEvents();
        // The flag has to be cleared before the second attempt, or the information dialog would
        // come up again.
        harness.container.notifier(isGeneratingProvider).set(false);

        project->triggerAccessibleAction(3);
        dialog = openDialog();
        QVERIFY(dialog);
        auto *confirm = dialog->findChild<QPushButton *>(MCPDebugKeys::llmProjectDeleteConfirmP());
        // The button stays disabled until the typed text matches the project title P. A click on a
        // disabled button does nothing, so reaching the next dialog also proves that typing the
        // name enabled it.
        QVERIFY(!confirm->isEnabled());
        dialog->findChild<QLineEdit *>(MCPDebugKeys::llmProjectDeleteNameP())->setText(QStringLiteral("P"));
        confirm->click();
        // The assignment inside the condition runs again on each try, so dialog ends up pointing
        // at the step that holds the wanted button and no longer at the one just closed.
        QTRY_VERIFY((dialog = openDialog())
                    && dialog->findChild<QPushButton *>(MCPDebugKeys::llmProjectDeleteExecuteP()));
        dialog->findChild<QPushButton *>(MCPDebugKeys::llmProjectDeleteExecuteP())->click();
        // The incomplete report offers a retry, which resends the same id.
        QTRY_VERIFY((dialog = openDialog()) && dialog->findChild<QPushButton *>(MCPDebugKeys::llmProjectPurgeRetry()));
        QCOMPARE(harness.projects.deleteRequestIds.size(), 1);
        // The answer is changed before the retry is pressed, so the second request gets a
        // completed report and the chain can end.
        harness.projects.purgeReport.set_status(llmpb::PROJECT_PURGE_STATUS_COMPLETED);
        dialog->findChild<QPushButton *>(MCPDebugKeys::llmProjectPurgeRetry())->click();
        QTRY_COMPARE(harness.projects.deleteRequestIds.size(), 2);
        QCOMPARE(harness.projects.deleteRequestIds[0], harness.projects.deleteRequestIds[1]);
        // QUuid::fromString gives a null id for text it cannot parse, so this checks that the
        // request id is a well-formed UUID.
        QVERIFY(!QUuid::fromString(harness.projects.deleteRequestIds[0]).isNull());
        // A completed purge shows no further dialog.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QVERIFY(!openDialog() || !openDialog()->findChild<QPushButton *>(MCPDebugKeys::llmProjectPurgeClose()));
    }

    void dispositionDialog()
    {
        ChatHarness harness(stillScreens());
        QWidget parent;
        ChatProject project = chatProject(QStringLiteral("p"));
        std::optional<llmpb::ProjectWorkspaceDisposition> answer;
        // The answer starts out empty, so it cannot show by itself whether the callback ran. This
        // flag does.
        bool done = false;
        ResponsiveDialog *dialog =
            ProjectDeletionDispositionDialog::show(&parent, harness.container, project, [&](auto value) {
                answer = value;
                done = true;
            });
        // As chatProject builds it, the workspace is not managed. The dialog then offers no way to
        // delete it, shows the note that it is retained, and answers KEEP.
        QVERIFY(!dialog->findChild<QRadioButton *>(MCPDebugKeys::llmProjectDeleteDispositionDeleteManaged()));
        QVERIFY(dialog->findChild<QLabel *>(MCPDebugKeys::llmProjectDeleteRetained()));
        dialog->findChild<QPushButton *>(MCPDebugKeys::llmProjectDeleteExecuteP())->click();
        QVERIFY(done);
        QCOMPARE(answer, std::optional(llmpb::PROJECT_WORKSPACE_DISPOSITION_KEEP));

        project.workspace.ownership = WorkspaceOwnership::managed;
        done = false;
        dialog = ProjectDeletionDispositionDialog::show(&parent, harness.container, project, [&](auto value) {
            answer = value;
            done = true;
        });
        auto *managed = dialog->findChild<QRadioButton *>(MCPDebugKeys::llmProjectDeleteDispositionDeleteManaged());
        QVERIFY(managed);
        auto *execute = dialog->findChild<QPushButton *>(MCPDebugKeys::llmProjectDeleteExecuteP());
        // Taken before the other option is chosen, so it is the label for the default answer. The
        // button has to say something else once it would delete the managed workspace.
        const QString keepLabel = execute->text();
        managed->setChecked(true);
        QVERIFY(execute->text() != keepLabel);
        execute->click();
        QCOMPARE(answer, std::optional(llmpb::PROJECT_WORKSPACE_DISPOSITION_DELETE_MANAGED));
    }

    void purgeDialog()
    {
        ChatHarness harness(stillScreens());
        QWidget parent;
        std::optional<llmpb::ThreadPurgeScope> answer;
        ResponsiveDialog *dialog = ThreadPurgeDialog::show(&parent, harness.container,
                                                           threadRecord(QStringLiteral("p"), QStringLiteral("t")),
                                                           [&](auto value) { answer = value; });
        auto *current = dialog->findChild<QRadioButton *>(MCPDebugKeys::llmThreadLifecycleTPurgeCurrent());
        // The narrower scope is preselected, so purging the whole subtree takes a deliberate
        // choice, and that choice also changes the label of the confirm button.
        QVERIFY(current && current->isChecked());
        auto *confirm = dialog->findChild<QPushButton *>(MCPDebugKeys::llmThreadLifecycleTPurgeConfirm());
        const QString currentLabel = confirm->text();
        dialog->findChild<QRadioButton *>(MCPDebugKeys::llmThreadLifecycleTPurgeSubtree())->setChecked(true);
        QVERIFY(confirm->text() != currentLabel);
        confirm->click();
        QCOMPARE(answer, std::optional(llmpb::THREAD_PURGE_SCOPE_SUBTREE));

        // A report without the retry flag offers only close.
        llmpb::ProjectPurgeReport report;
        // Starts as true so that the check at the end can pass only if the close button really
        // called back with false.
        bool retry = true;
        dialog = ProjectPurgeResultDialog::show(&parent, harness.container, report, [&](bool again) { retry = again; });
        QVERIFY(!dialog->findChild<QPushButton *>(MCPDebugKeys::llmProjectPurgeRetry()));
        dialog->findChild<QPushButton *>(MCPDebugKeys::llmProjectPurgeClose())->click();
        QVERIFY(!retry);
    }

    void bannerTakesNoRoomUntilPending()
    {
        ChatHarness harness(stillScreens());
        // The banners below are created with new and given this holder as parent, so it deletes
        // them and no test code has to.
        QWidget holder;
        auto &banner = *new ThreadLifecycleReconciliationBanner(harness.container, QStringLiteral("sidebar"),
                                                                std::nullopt, &holder);
        holder.show();
        QVERIFY(!banner.isVisible());
        const ThreadLifecyclePendingReconciliation item = putPendingArchive(harness);
        // The banner reacts to the new item through the event loop, so it is checked only after
        // events have run.
        QCoreApplication::processEvents();
        QVERIFY(banner.isVisible());
        QVERIFY(banner.findChild<QToolButton *>(MCPDebugKeys::llmThreadLifecycleRetrySidebarX()));
        auto &filtered = *new ThreadLifecycleReconciliationBanner(harness.container, QStringLiteral("dialog"),
                                                                  QStringLiteral("p"), &holder);
        // The pending thread belongs to q. A banner limited to p has to leave it out and stay
        // hidden, although the one without a limit shows it.
        QVERIFY(!filtered.isVisibleTo(&holder));
    }

    void bannerRetryRunsOnceBehindARing()
    {
        ChatHarness harness(stillScreens());
        QWidget holder;
        auto &banner = *new ThreadLifecycleReconciliationBanner(harness.container, QStringLiteral("sidebar"),
                                                                std::nullopt, &holder);
        holder.show();
        const ThreadLifecyclePendingReconciliation item = putPendingArchive(harness);
        QCoreApplication::processEvents();
        const QString key = MCPDebugKeys::llmThreadLifecycleRetrySidebarX();
        // Keeps the lifecycle request waiting inside the fake. Without the hold the retry could
        // finish before its busy state had been looked at.
        harness.threads.holds.hold(QStringLiteral("mutateThreadLifecycle"));
        auto *button = banner.findChild<QToolButton *>(key);
        QVERIFY(button && button->isEnabled());
        QVERIFY(!button->findChild<ProgressRing *>());
        button->click();
        QCOMPARE(harness.threads.holds.waiting(QStringLiteral("mutateThreadLifecycle")), 1);
        // A retry is tracked by the identity of the pending item, so the state survives the
        // replacement of the button.
        QVERIFY(banner.isRetrying(item.identity()));
        // The redrawn button turns a ring instead of its icon and takes no second press.
        button = banner.findChild<QToolButton *>(key);
        QVERIFY(button);
        QVERIFY(!button->isEnabled());
        QVERIFY(button->findChild<ProgressRing *>());
        // The button is disabled now, so this click must not start anything: the number of waiting
        // requests stays at 1, and after the release just one mutation is recorded.
        button->click();
        QCoreApplication::processEvents();
        QCOMPARE(harness.threads.holds.waiting(QStringLiteral("mutateThreadLifecycle")), 1);
        harness.threads.holds.release(QStringLiteral("mutateThreadLifecycle"));
        harness.settle();
        QTRY_VERIFY(!banner.isRetrying(item.identity()));
        QCOMPARE(harness.threads.mutations.size(), 1);
    }

    void loadingShowsSixShimmerRows()
    {
        ChatHarness harness(stillScreens());
        // The hold is set before the list is created, so its first request gets stuck and the list
        // opens in its loading state.
        harness.projects.holds.hold(QStringLiteral("listProjects"));
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *list = new ProjectList(harness.container, &window);
        layout->addWidget(list);
        window.resize(320, 700);
        window.show();
        settle(list);
        auto *shimmer = list->findChild<QWidget *>(MCPDebugKeys::llmProjectListShimmer());
        QVERIFY(shimmer);
        QVERIFY(qobject_cast<ShimmerLoading *>(shimmer));
        QCOMPARE(shimmer->findChildren<ShimmerListTile *>().size(), 6);
        harness.projects.holds.release(QStringLiteral("listProjects"));
        harness.settle();
        settle(list);
        QVERIFY(!list->findChild<QWidget *>(MCPDebugKeys::llmProjectListShimmer()));
    }

    void homeAndEndGoByScreenPosition()
    {
        ChatHarness harness(stillScreens());
        // With t these make 25 tasks, too many for a window 700 high. Without the overflow the
        // scroll bar could not move and the scrolling check would fail.
        for (int i = 0; i < 24; ++i)
            harness.threads.userThreads[QStringLiteral("p")].append(
                threadRecord(QStringLiteral("p"), QStringLiteral("n%1").arg(i)));
        harness.show();
        ProjectList *list = nullptr;
        auto window = openList(harness, &list, 320);
        auto *scroll = list->findChild<QScrollArea *>(MCPDebugKeys::llmTaskSidebarScroll());
        QVERIFY(scroll);
        QList<TaskSidebarRow *> rows;
        // findChildren also returns widgets that are not shown, which would falsify the top and
        // bottom rows found below.
        for (TaskSidebarRow *row : list->findChildren<TaskSidebarRow *>())
            if (row->isVisible())
                rows.append(row);
        QVERIFY(rows.size() > 20);
        // Rows are compared by their place on the screen, because the order of findChildren
        // follows the widget tree and says nothing about what the user sees first.
        const auto byY = [](TaskSidebarRow *a, TaskSidebarRow *b) {
            return a->mapToGlobal(QPoint(0, 0)).y() < b->mapToGlobal(QPoint(0, 0)).y();
        };
        TaskSidebarRow *top = *std::min_element(rows.begin(), rows.end(), byY);
        TaskSidebarRow *bottom = *std::max_element(rows.begin(), rows.end(), byY);
        QVERIFY(top != bottom);
        // Starting from a row that is neither first nor last means that both End and Home have to
        // move the focus.
        TaskSidebarRow *middle = list->findChild<TaskSidebarThreadRow *>(MCPDebugKeys::llmThreadTreeNodeN3());
        QVERIFY(middle && middle != top && middle != bottom);
        middle->setFocus();
        QTest::keyClick(middle, Qt::Key_End);
        QVERIFY(bottom->hasFocus());
        // The list scrolled so that the bottom row is in view.
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        // The last pixel line of the row is at height - 1; height itself would already lie below
        // it. If that point is inside the viewport, the lower edge of the row is in view.
        const QPoint bottomInViewport = bottom->mapTo(scroll->viewport(), QPoint(0, bottom->height() - 1));
        QVERIFY(scroll->viewport()->rect().contains(bottomInViewport));
        QTest::keyClick(bottom, Qt::Key_Home);
        QVERIFY(top->hasFocus());
        QVERIFY(scroll->viewport()->rect().contains(top->mapTo(scroll->viewport(), QPoint(0, 0))));
    }

    void breadcrumbFollowsTheChain_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("root task") << 1;
        QTest::newRow("branch of a branch") << 3;
    }
    void breadcrumbFollowsTheChain()
    {
        QFETCH(int, length);
        // Only t gets the chain under test; any other id gets a chain of length 1. That is why the
        // bar disappears once a2 has been chosen.
        ChatHarness harness(stillScreens({threadAncestryProvider.overrideWith([length](Ref &, const QString &threadId) {
            return ancestryOf(threadId == QStringLiteral("t") ? length : 1);
        })}));
        harness.show();
        QWidget holder;
        auto *layout = new QVBoxLayout(&holder);
        auto *crumb = new ThreadBreadcrumb(harness.container, &holder);
        layout->addWidget(crumb);
        holder.resize(600, 80);
        holder.show();
        harness.settle();
        QCoreApplication::processEvents();
        // For a root task the bar is not merely hidden: its content is not built either. The
        // remaining steps need ancestors, so the row ends here.
        if (length == 1) {
            QVERIFY(!crumb->isVisible());
            QVERIFY(!crumb->findChild<QWidget *>(MCPDebugKeys::llmThreadBreadcrumb()));
            return;
        }
        QTRY_VERIFY(crumb->isVisible());
        QVERIFY(crumb->findChild<QWidget *>(MCPDebugKeys::llmThreadBreadcrumb()));
        // The chain is a2, a1, t: one button for each task, and a chevron in each of the two gaps
        // between them.
        QCOMPARE(crumb->findChildren<QToolButton *>().size(), 3);
        QCOMPARE(crumb->findChildren<QLabel *>(MCPDebugKeys::llmThreadBreadcrumbChevron()).size(), 2);
        auto *root = crumb->findChild<QToolButton *>(MCPDebugKeys::llmThreadBreadcrumbA2());
        QVERIFY(root);
        QCOMPARE(root->text(), QStringLiteral("上级 2"));
        // Choosing the root selects it; its own chain has one task, so the bar goes.
        harness.threads.userThreads[QStringLiteral("p")].append(
            threadRecord(QStringLiteral("p"), QStringLiteral("a2")));
        root->click();
        harness.settle();
        // The click starts a selection that completes later, so the current project is polled
        // until its thread is a2.
        QTRY_COMPARE(harness.container.read(currentProjectProvider).valueOrNull()->value().threadId,
                     QStringLiteral("a2"));
        QTRY_VERIFY(!crumb->isVisible());
    }

    void everyExpandedProjectMarksItsOwnLastTask()
    {
        ChatHarness harness(stillScreens());
        harness.projects.pages = {
            projectPage({projectRecord(QStringLiteral("p")), projectRecord(QStringLiteral("q"), QStringLiteral("Q"))})};
        harness.threads.userThreads[QStringLiteral("p")].append(threadRecord(QStringLiteral("p"), QStringLiteral("u")));
        harness.threads.userThreads.insert(QStringLiteral("q"),
                                           {threadRecord(QStringLiteral("q"), QStringLiteral("v")),
                                            threadRecord(QStringLiteral("q"), QStringLiteral("w"))});
        harness.show();
        ProjectList *list = nullptr;
        auto window = openList(harness, &list);
        QCOMPARE(harness.container.read(currentProjectProvider).valueOrNull()->value().id, QStringLiteral("p"));
        // A missing row gives an empty optional, which equals neither true nor false. A thread
        // that is not listed therefore fails the check instead of passing as unselected.
        const auto selected = [list](const char *id) {
            auto *row =
                list->findChild<TaskSidebarThreadRow *>(QStringLiteral("llm_thread_tree_node_") + QLatin1String(id));
            return row ? std::optional<bool>(row->accessibleSelected()) : std::nullopt;
        };
        QCOMPARE(selected("t"), std::optional<bool>(true));
        QCOMPARE(selected("u"), std::optional<bool>(false));
        QCOMPARE(selected("v"), std::optional<bool>(true)); // q is not current, yet marks its own
        QCOMPARE(selected("w"), std::optional<bool>(false));
    }

    void treeRetryReloadsOnlyItsProject()
    {
        ChatHarness harness(stillScreens());
        harness.projects.pages = {
            projectPage({projectRecord(QStringLiteral("p")), projectRecord(QStringLiteral("q"), QStringLiteral("Q"))})};
        harness.threads.userThreads.insert(QStringLiteral("q"),
                                           {threadRecord(QStringLiteral("q"), QStringLiteral("v"))});
        harness.show();
        ProjectList *list = nullptr;
        auto window = openList(harness, &list);
        // The failure is switched on after q has loaded once. Only the provider of q is
        // invalidated, so p has no reason to load again or to show an error.
        harness.threads.failingProjects.insert(QStringLiteral("q"));
        harness.container.invalidate(projectTaskListProvider(QStringLiteral("q")));
        harness.settle();
        settle(list);
        QTRY_VERIFY(list->findChild<QToolButton *>(MCPDebugKeys::llmProjectTaskRetryQ()));
        QVERIFY(!list->findChild<QToolButton *>(MCPDebugKeys::llmProjectTaskRetryP()));
        QVERIFY(!list->findChild<TaskSidebarThreadRow *>(MCPDebugKeys::llmThreadTreeNodeV()));
        harness.threads.failingProjects.clear();
        // The counts are taken after the failed load and before the retry, so earlier requests do
        // not matter. Afterwards q must have exactly one more and p none.
        const qsizetype pCalls = harness.threads.userThreadCalls.count(QStringLiteral("p"));
        const qsizetype qCalls = harness.threads.userThreadCalls.count(QStringLiteral("q"));
        // The retry redraws the tree from inside its own click: the pressed
        // button leaves the tree at once but lives until the click is over.
        QPointer<QToolButton> retry = list->findChild<QToolButton *>(MCPDebugKeys::llmProjectTaskRetryQ());
        retry->click();
        // A QPointer turns null when its object is deleted, so this shows that the button outlived
        // its own click, while the next check shows that it has already left the tree.
        QVERIFY(retry);
        QVERIFY(!list->findChild<QToolButton *>(MCPDebugKeys::llmProjectTaskRetryQ()));
        harness.settle();
        settle(list);
        QTRY_VERIFY(list->findChild<TaskSidebarThreadRow *>(MCPDebugKeys::llmThreadTreeNodeV()));
        QCOMPARE(harness.threads.userThreadCalls.count(QStringLiteral("q")), qCalls + 1);
        QCOMPARE(harness.threads.userThreadCalls.count(QStringLiteral("p")), pCalls);
        QVERIFY(list->findChild<TaskSidebarThreadRow *>(MCPDebugKeys::llmThreadTreeNodeT()));
    }

    void backgroundRunsOfOtherTasksAreWatched()
    {
        ChatHarness harness(stillScreens());
        harness.show();
        ProjectList *list = nullptr;
        auto window = openList(harness, &list);
        auto &registry = harness.container.notifier(backgroundRunRegistryProvider);
        registry.track({QStringLiteral("p"), QStringLiteral("a"), QStringLiteral("r1")});
        registry.track({QStringLiteral("p"), QStringLiteral("b"), QStringLiteral("r2")});
        // Thread t is the current task, so its run is left out of the count. The runs of a and b
        // remain, which gives 2.
        registry.track({QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("r3")});
        QCoreApplication::processEvents();
        QCOMPARE(list->watchedBackgroundRuns(), 2);
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        // The look is applied before any widget is built, so the whole window is created in the
        // chosen theme.
        Screens::applyLook(dark);
        ChatHarness harness(stillScreens(Screens::languageOverrides(language)));
        harness.threads.userThreads[QStringLiteral("p")].append(threadRecord(QStringLiteral("p"), QStringLiteral("u")));
        harness.show();
        ProjectList *list = nullptr;
        auto window = openList(harness, &list);
        // A dark run adds _dark after the language, so each combination writes its own image and
        // none replaces another.
        QVERIFY(Screens::shoot(window.get(),
                               QStringLiteral("llm_task_sidebar_%1%2.png").arg(language, dark ? "_dark" : "")));
    }
};

APP_TEST(TestTaskSidebarRules)
APP_TEST(TestTaskSidebar)
#include "test_task_sidebar.moc"
