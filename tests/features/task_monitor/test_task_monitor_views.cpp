/*
 * Builds the task monitor's widgets over a fake task service and checks what they show and which
 * calls they make. A test publishes snapshots through the harness, the provider container gathers
 * them into the task map, and a page, panel, tile, dialog or ticker made on the same container
 * reads them from there. Clicks travel the other way, so their effect is looked up in the fake's
 * logs, in the providers or in the feedback event. The harness stands first in each test and so
 * outlives the widgets that hold its container. Where an answer arrives later, the test runs the
 * event loop before it looks.
 */
#include "core/debug/keys/task_monitor.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/widgets/controls/filter_chip.h"
#include "features/shell/ui/widgets/app_status_bar.h"
#include "features/task_monitor/ui/pages/task_monitor_page.h"
#include "features/task_monitor/ui/widgets/category_filter_bar.h"
#include "features/task_monitor/ui/widgets/task_graph_dialog.h"
#include "features/task_monitor/ui/widgets/task_panels.h"
#include "support/app_test.h"
#include "support/screens.h"
#include "task_monitor_test_support.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace std::chrono_literals;
namespace tc = tessaramundelion::common;

namespace {

// The parts tests reach, found among the view's children.
QString filterLine(const QWidget *page)
{
    // The label is used without a null check, so the page must own it even while no filter is set.
    // It may be hidden then, but it may not be missing.
    return page->findChild<QLabel *>(MCPDebugKeys::taskMonitorFilterLine())->text();
}

QString spaceText(const QWidget *dialog)
{
    // Object names are enough here because the search goes down the whole child tree, so moving
    // the label to another layout does not disturb the tests.
    return dialog->findChild<QLabel *>(MCPDebugKeys::taskGraphSpace())->text();
}

QToolButton *clearFilterButton(const QWidget *view)
{
    return view->findChild<QToolButton *>(MCPDebugKeys::taskMonitorClearFilter());
}

CategoryFilterBar *filterBar(const QWidget *view)
{
    return view->findChild<CategoryFilterBar *>(MCPDebugKeys::taskMonitorCategoryFilter());
}

QToolButton *clearDisplayButton(const QWidget *view)
{
    return view->findChild<QToolButton *>(MCPDebugKeys::taskMonitorClearDisplay());
}

QToolButton *clearHistoryButton(const QWidget *view)
{
    return view->findChild<QToolButton *>(MCPDebugKeys::taskMonitorClearHistory());
}

// A container over the fake service in zh_CN (or another shipped language).
struct Harness
{
    // The lambda runs while the container is being built and already uses the service and the
    // clock, which works because both are declared before it. Tests that pass true for realService
    // expect their actions to fail with the diagnostic number QX-2000.
    explicit Harness(const QString &language = QStringLiteral("zh_CN"), bool realService = false)
        : container([&] {
            service.realActions = realService;
            std::vector<Override> overrides = taskMonitorOverrides(service, clock);
            // The language overrides are appended to the monitor's own, so one container serves
            // both the task data and the translated texts.
            for (Override &o : Screens::languageOverrides(language))
                overrides.push_back(std::move(o));
            return overrides;
        }())
    {
        // The map lives while the test looks at it.
        keep = container.listen(unifiedTaskMapProvider, [](const TaskMap *, const TaskMap &) {});
    }
    // Sends one event per snapshot, in list order. Publishing an id again updates that task, which
    // is how tests move a task from one status to the next.
    void publish(const QList<TaskSnapshotInfo> &tasks)
    {
        for (const TaskSnapshotInfo &task : tasks)
            service.publish(task);
    }

    // The order of these members matters. The container refers to the service and the clock, so
    // they are built before it and destroyed after it, and the subscription comes last so that it
    // ends while the container still exists.
    FakeTaskService service;
    FakeClock clock;
    ProviderContainer container;
    Subscription keep;
};

// Ids are the prefix plus a number from 0, so "f" with 59 gives f0 to f58. Two calls in one test
// need different prefixes, or their tasks would share ids and replace each other.
QList<TaskSnapshotInfo> many(const QString &prefix, int count, MonitorTaskStatus status, TaskCategory category,
                             const QString &parent = {})
{
    QList<TaskSnapshotInfo> tasks;
    for (int i = 0; i < count; ++i)
        tasks.append(makeTask(prefix + QString::number(i), status, category, parent));
    return tasks;
}

// The row's button of one action ("cancel", "retry", "delete", …).
// The actions a tile shows, in the row's order.
QStringList visibleActions(const QWidget *actions)
{
    QStringList shown;
    for (const QToolButton *button : actions->findChildren<QToolButton *>()) {
        // isHidden() tells whether the button itself was hidden. isVisible() would be false for
        // each button of a tile that was not shown on screen, and most tiles here are not.
        if (!button->isHidden())
            shown.append(button->property("actionKey").toString());
    }
    return shown;
}

// Hidden buttons are found too, which retryTwiceMakesOneCall needs for its second click. The
// result is null when no button carries the key, and the callers click it unchecked.
QToolButton *actionButton(QWidget *row, const QString &action)
{
    for (QToolButton *button : row->findChildren<QToolButton *>()) {
        if (button->property("actionKey").toString() == action)
            return button;
    }
    return nullptr;
}

QString feedbackMessage(ProviderContainer &container)
{
    // Before the first feedback there is no event. The empty string then lets a test poll with
    // QTRY_VERIFY until the message arrives.
    const auto event = container.read(appFeedbackProvider);
    return event ? event->message : QString();
}

} // namespace

// The page, its panels and cards, and the task rows.
class TestTaskMonitorViews final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, so all widgets are built under the same look.
    void initTestCase() { Screens::applyLook(false); }
    // A slot ending in _data fills a table, and Qt Test runs the slot of the same name once for
    // each row.
    void knowledgeBaseLine_data();
    void knowledgeBaseLine();
    void clearingTheFilterResetsAndReconnects();
    void tabsSwitchTheChipsScope();
    void chipsCountTheirScope();
    void lanUploadShowsActiveUploadGroups();
    void kbGroupWindowAndCollapse();
    void subAgentCardWindow();
    void rowActions_data();
    void rowActions();
    void rowSubtitles();
    void deleteNamesAnUntitledTaskByItsId();
    void retryTwiceMakesOneCall();
    void completedStopsTheTurningIcon();
    void graphOpensOnTheRoot();
    void actionsFailWithThePublicText();
    void graphDialogShowsThePublicText();
    void clearDisplayEmptiesTheHistoryWithoutAPurge();
    void failedPurgeKeepsTheHistory();
    void tickerShowsTheInjectedGroups();
};

// The limit is 12 UTF-16 units. The rows stand on both sides of it, and an id that is too long
// keeps its first part and gets three dots.
void TestTaskMonitorViews::knowledgeBaseLine_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("12 whole") << "abcdefghijkl" << "abcdefghijkl";
    // One unit over the limit: a to l stay, m goes, and the dots replace it, so the result is
    // longer than the id was.
    QTest::newRow("13 cut") << "abcdefghijklm" << "abcdefghijkl...";
    QTest::newRow("20 cut") << "abcdefghijklmnopqrst" << "abcdefghijkl...";
    // clang-format on
    // A character of two UTF-16 units across the cut is left out whole.
    // clang-format off
    QTest::newRow("pair across the cut") << QStringLiteral("abcdefghijk\U0001F600tail") << "abcdefghijk...";
    // Ten letters and the two units of the emoji make exactly 12, so the pair fits whole and only
    // the tail is dropped.
    QTest::newRow("pair before the cut") << QStringLiteral("abcdefghij\U0001F600tail") << QStringLiteral("abcdefghij\U0001F600...");
    // An empty id stands for no filter at all, and the test then expects a hidden line instead of
    // an empty one.
    QTest::newRow("empty") << "" << "";
    // clang-format on
}

void TestTaskMonitorViews::knowledgeBaseLine()
{
    QFETCH(QString, id);
    QFETCH(QString, shown);
    Harness h(QStringLiteral("en_US"));
    TaskMonitorPage page(h.container, id, 0);
    // The selection is checked after one turn of the event loop, so the page is free to set its
    // providers after its constructor has returned.
    QCoreApplication::processEvents();
    // Holds for the empty id as well: the page moves to the knowledge base category whenever it is
    // given an id, even one that filters nothing.
    QCOMPARE(h.container.read(selectedCategoryProvider), TaskCategory::knowledgeBase);
    QCOMPARE(!page.findChild<QLabel *>(MCPDebugKeys::taskMonitorFilterLine())->isHidden(), !id.isEmpty());
    QCOMPARE(clearFilterButton(&page)->isHidden(), id.isEmpty());
    // The first half alone would also pass for "abcdefghijkl..." where the whole id is due. The
    // second half therefore forbids dots in the line unless the expected text ends with them.
    if (!id.isEmpty())
        QVERIFY2(filterLine(&page).contains(shown) && (shown.endsWith("...") || !filterLine(&page).contains("...")),
                 qPrintable(filterLine(&page)));
}

void TestTaskMonitorViews::clearingTheFilterResetsAndReconnects()
{
    Harness h;
    TaskMonitorPage page(h.container, QStringLiteral("kb-1"), 0);
    QCoreApplication::processEvents();
    h.publish({makeTask("a", MonitorTaskStatus::processing, TaskCategory::knowledgeBase)});
    // One entry now and two after the click show that clearing the filter opens a new connection
    // rather than only changing the label.
    QCOMPARE(h.service.spaces.size(), 1);
    clearFilterButton(&page)->click();
    QCOMPARE(h.container.read(selectedCategoryProvider), TaskCategory::unspecified);
    QVERIFY(!h.container.read(selectedKnowledgeBaseIdProvider));
    QVERIFY(page.findChild<QLabel *>(MCPDebugKeys::taskMonitorFilterLine())->isHidden());
    QVERIFY(clearFilterButton(&page)->isHidden());
    // The task that came over the old connection must be gone. The fake sends nothing again by
    // itself, so the map stays empty after the reconnect.
    QVERIFY(h.container.read(unifiedTaskMapProvider).isEmpty());
    QCOMPARE(h.service.spaces.size(), 2);
}

void TestTaskMonitorViews::tabsSwitchTheChipsScope()
{
    Harness h;
    TaskMonitorPage page(h.container, std::nullopt, 5); // clamped
    // The page has tabs 0 and 1, so the start index 5 ends at 1, the tab whose chips count
    // finished tasks.
    QCOMPARE(page.selectedTab(), 1);
    QCOMPARE(filterBar(&page)->scope(), TaskCountScope::terminal);
    h.container.notifier(selectedCategoryProvider).set(TaskCategory::ocr);
    page.selectTab(0);
    QCOMPARE(filterBar(&page)->scope(), TaskCountScope::active);
    // The category belongs to the container and not to a tab, so the choice made on the history
    // tab is still there on the active one.
    QCOMPARE(h.container.read(selectedCategoryProvider), TaskCategory::ocr);
    QVERIFY(!h.container.read(selectedKnowledgeBaseIdProvider));
}

void TestTaskMonitorViews::chipsCountTheirScope()
{
    Harness h;
    CategoryFilterBar bar(h.container, TaskCountScope::active);
    QStringList keys;
    // The object name is a fixed prefix plus the category's key, so cutting the prefix leaves a
    // list that can be compared in order.
    for (FilterChip *chip : bar.chips())
        keys.append(chip->objectName().mid(QStringLiteral("task_monitor_category_").size()));
    // The order is part of the check, because the lines below reach chips by index: 0 is all
    // tasks, 1 knowledge base, 4 OCR and 5 LAN download. Chat and skill tasks have no chip of
    // their own.
    QCOMPARE(keys, (QStringList{"unspecified", "knowledge_base", "file_splitting", "embedding", "ocr", "lan_download",
                                "lan_upload", "other"}));
    // With no tasks each count is 0, and a chip with a count of 0 hides its badge.
    for (FilterChip *chip : bar.chips())
        QVERIFY(!chip->showsBadge());
    h.publish({makeTask("chat", MonitorTaskStatus::processing, TaskCategory::llmChat),
               makeTask("skill", MonitorTaskStatus::pending, TaskCategory::skillExecution),
               makeTask("ocr", MonitorTaskStatus::processing, TaskCategory::ocr),
               makeTask("done", MonitorTaskStatus::completed, TaskCategory::ocr)});
    // Chat, skill and OCR are active, pending included, which makes 3. The completed OCR task is
    // left to the terminal scope, so the OCR chip shows 1 and not 2.
    QCOMPARE(bar.chips().at(0)->count(), 3);
    QCOMPARE(bar.chips().at(4)->count(), 1);
    QVERIFY(!bar.chips().at(1)->showsBadge());
    bar.setScope(TaskCountScope::terminal);
    // The same tasks are counted again under the new scope with nothing published: one task is
    // finished, so the first chip falls from 3 to 1.
    QCOMPARE(bar.chips().at(0)->count(), 1);
    QVERIFY(bar.chips().at(0)->isChecked());
    // Any chip, the selected one too, selects its category.
    bar.chips().at(5)->click();
    QCOMPARE(h.container.read(selectedCategoryProvider), TaskCategory::lanDownload);
    // A plain checkable button would switch off on a second click. The chip has to stay checked,
    // or the bar would show no selection while the provider still holds one.
    bar.chips().at(5)->click();
    QVERIFY(bar.chips().at(5)->isChecked());
    QCOMPARE(h.container.read(selectedCategoryProvider), TaskCategory::lanDownload);

    // Chat and skill tasks are counted but never listed.
    h.container.notifier(selectedCategoryProvider).set(TaskCategory::unspecified);
    ActiveTasksPanel panel(h.container);
    QStringList listed;
    for (UnifiedTaskTile *row : panel.rows())
        listed.append(row->taskId());
    // The completed OCR task is absent for another reason than chat and skill: this panel lists
    // active tasks only.
    QCOMPARE(listed, QStringList{"ocr"});
}

void TestTaskMonitorViews::lanUploadShowsActiveUploadGroups()
{
    Harness h;
    // The detail holds speed 0, the peer's key and no peer name, so the section title has to fall
    // back on the key.
    auto lan = [](const QString &id, MonitorTaskStatus status, TaskCategory category, const QString &peer) {
        TaskSnapshotInfo task = makeTask(id, status, category);
        task.detail = LanTransferDetail{0, peer, std::nullopt};
        return task;
    };
    h.publish({lan("u1", MonitorTaskStatus::processing, TaskCategory::lanUpload, "p1"),
               lan("u2", MonitorTaskStatus::completed, TaskCategory::lanUpload, "p2"),
               lan("d1", MonitorTaskStatus::processing, TaskCategory::lanDownload, "p1")});
    h.container.notifier(selectedCategoryProvider).set(TaskCategory::lanUpload);
    ActiveTasksPanel panel(h.container);
    // Three tasks leave one card. The download is of another category, and the group of p2 has
    // just a completed upload, so p1 remains.
    QCOMPARE(panel.cards().size(), 1);
    auto *section = qobject_cast<PeerGroupSection *>(panel.cards().first());
    // qobject_cast gives null when the card is of another class, so this line stops the test
    // before the section is used.
    QVERIFY(section);
    QVERIFY(section->titleText().contains("p1"));
    // Speed 0 shows no speed text.
    QVERIFY(!section->summaryText().contains("/s"));
    h.container.notifier(selectedCategoryProvider).set(TaskCategory::ocr);
    // No OCR task was published. The panel that already stood must follow the new category and
    // swap its cards for the empty view.
    QVERIFY(panel.showsEmptyView());
}

void TestTaskMonitorViews::kbGroupWindowAndCollapse()
{
    Harness h(QStringLiteral("en_US"));
    QList<TaskSnapshotInfo> tasks{makeTask("root", MonitorTaskStatus::processing, TaskCategory::knowledgeBase)};
    // The root and its 59 children make 60 rows, ten more than the card shows at once.
    tasks += many("f", 59, MonitorTaskStatus::processing, TaskCategory::fileSplitting, "root");
    h.publish(tasks);
    ActiveTasksPanel panel(h.container);
    QCOMPARE(panel.cards().size(), 1);
    TaskGroupCard *card = panel.cards().first();
    QCOMPARE(card->rows().size(), 50);
    // The notice exists because rows were left out. It reports 50 of 60, counting the root as a
    // task of the group.
    QVERIFY(card->notice());
    QCOMPARE(card->notice()->shown(), 50);
    QCOMPARE(card->notice()->total(), 60);
    QVERIFY(card->showsProgress());
    // No task here was given chunk numbers, so the summary must leave that part out. The word is
    // looked for in English, hence the harness's language.
    QVERIFY(!card->summaryText().contains("chunks"));
    // Collapsing takes away the rows and the notice about them, while the progress stays as the
    // card's short form.
    card->toggle();
    QVERIFY(card->rows().isEmpty());
    QVERIFY(!card->notice());
    QVERIFY(card->showsProgress());
    // The card keeps its flag while it stays.
    h.publish({makeTask("f0", MonitorTaskStatus::queued, TaskCategory::fileSplitting, "root")});
    // This compares pointers. An update must reuse the widget, since the collapsed flag lives in
    // the card and a rebuilt one would open again.
    QCOMPARE(panel.cards().first(), card);
    QVERIFY(!card->expanded());
}

void TestTaskMonitorViews::subAgentCardWindow()
{
    Harness h;
    // The tasks have no common parent, yet they are expected in one card, because sub-agent tasks
    // are gathered by category.
    h.publish(many("run", 30, MonitorTaskStatus::processing, TaskCategory::llmSubAgent)
              + many("wait", 30, MonitorTaskStatus::queued, TaskCategory::llmSubAgent));
    ActiveTasksPanel panel(h.container);
    QCOMPARE(panel.cards().size(), 1);
    TaskGroupCard *card = panel.cards().first();
    int running = 0;
    int waiting = 0;
    for (UnifiedTaskTile *row : card->rows())
        (row->taskId().startsWith("run") ? running : waiting)++;
    // Running tasks get their places first. All 30 are shown, and the waiting ones fill what is
    // left of the window: 50 - 30 = 20.
    QCOMPARE(running, 30);
    QCOMPARE(waiting, 20);
    QCOMPARE(card->notice()->shown(), 50);
    QCOMPARE(card->notice()->total(), 60);
}

// Each row names the buttons in their order on the tile, so a button at the wrong place fails the
// test just as a missing one does.
void TestTaskMonitorViews::rowActions_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("pending") << int(MonitorTaskStatus::pending) << QStringList{"graph", "cancel"};
    QTest::newRow("retrying") << int(MonitorTaskStatus::retrying) << QStringList{"graph", "cancel"};
    // Both failure states offer the same four actions, because a task that has used up its
    // automatic retries can still be retried by hand.
    QTest::newRow("failed") << int(MonitorTaskStatus::failed) << QStringList{"graph", "view_error", "retry", "delete"};
    QTest::newRow("retryExhausted") << int(MonitorTaskStatus::retryExhausted)
                                    << QStringList{"graph", "view_error", "retry", "delete"};
    QTest::newRow("completed") << int(MonitorTaskStatus::completed) << QStringList{"graph", "delete"};
    QTest::newRow("cancelled") << int(MonitorTaskStatus::cancelled) << QStringList{"graph", "delete"};
    // A paused task is neither running nor finished, so it gets neither cancel nor delete, just
    // the graph.
    QTest::newRow("paused") << int(MonitorTaskStatus::paused) << QStringList{"graph"};
}

void TestTaskMonitorViews::rowActions()
{
    QFETCH(int, status);
    QFETCH(QStringList, actions);
    Harness h;
    h.publish({makeTask("t", MonitorTaskStatus(status))});
    UnifiedTaskTile tile(h.container, "t");
    QCOMPARE(visibleActions(tile.actions()), actions);
    QVERIFY(tile.findChild<QToolButton *>(MCPDebugKeys::taskGraphT()));
}

void TestTaskMonitorViews::rowSubtitles()
{
    Harness h(QStringLiteral("en_US"));
    // The expected texts are read from the same language tables the widgets use, so a new wording
    // does not break the test but a wrong key does.
    const I18nService tables = I18nService::load(tc::LANGUAGE_EN_US);
    TaskSnapshotInfo failed = makeTask("f", MonitorTaskStatus::failed);
    failed.errorKind = TaskErrorKind::transientNetwork;
    TaskSnapshotInfo encrypted = makeTask("e", MonitorTaskStatus::retryExhausted);
    encrypted.errorKind = TaskErrorKind::transientNetwork;
    // Both an error kind and a document reason are set. The subtitle must show the document
    // reason, as it tells more than the general network error.
    encrypted.documentFailureReason = DocumentFailureReason::encryptedFile;
    TaskSnapshotInfo retrying = makeTask("r", MonitorTaskStatus::retrying);
    retrying.retryCount = 4;
    TaskSnapshotInfo running = makeTask("p", MonitorTaskStatus::processing);
    // Progress is shown with one decimal, so 42.26 is rounded to 42.3%.
    running.progress = 42.26;
    h.publish({failed, encrypted, retrying, running});
    UnifiedTaskTile failedTile(h.container, "f");
    QCOMPARE(failedTile.subtitleText(), tables.tr("task_monitor.error.transient_network"));
    UnifiedTaskTile encryptedTile(h.container, "e");
    QCOMPARE(encryptedTile.subtitleText(), tables.tr("task_monitor.document_failure.encrypted_file"));
    UnifiedTaskTile retryingTile(h.container, "r");
    QCOMPARE(retryingTile.subtitleText(), tables.tr("task_monitor.retrying.waiting") + " · "
                                              + tables.tr("task_monitor.retrying.count", {}, {{"count", 4}}));
    UnifiedTaskTile runningTile(h.container, "p");
    QCOMPARE(runningTile.subtitleText(), QStringLiteral("42.3%"));
    // No title is set in this test, so the tile shows the task's id.
    QCOMPARE(runningTile.titleText(), QStringLiteral("p"));
    // A task that leaves the map collapses to nothing.
    h.service.streams.back()->add({UnifiedTaskEvent::Kind::removed, running});
    QCOMPARE(runningTile.height(), 0);
}

void TestTaskMonitorViews::deleteNamesAnUntitledTaskByItsId()
{
    Harness h(QStringLiteral("en_US"));
    h.publish({makeTask("task-without-title", MonitorTaskStatus::completed)});
    QWidget window;
    // The window owns the tile and deletes it, so it is made with new and has no delete of its
    // own.
    auto *tile = new UnifiedTaskTile(h.container, "task-without-title", &window);
    window.show();
    actionButton(tile, "delete")->click();
    // The dialog is looked up right after the click returns, so the tile has to open it without
    // blocking. A nested event loop would hang the test at the click.
    QDialog *dialog = window.findChild<QDialog *>(MCPDebugKeys::taskMonitorDeleteDialog());
    QVERIFY(dialog);
    QVERIFY(Screens::visibleTexts(dialog).join("\n").contains("task-without-title"));
    dialog->reject();
    // Opening and rejecting the dialog must leave the service's log empty: the deletion waits for
    // the confirmation.
    QVERIFY(h.service.calls.isEmpty());
}

void TestTaskMonitorViews::retryTwiceMakesOneCall()
{
    Harness h;
    h.publish({makeTask("f", MonitorTaskStatus::failed)});
    UnifiedTaskTile tile(h.container, "f");
    QToolButton *retry = actionButton(&tile, "retry");
    retry->click();
    // The fake holds the retry call until the test completes it, which gives the test time to see
    // the busy state. Meanwhile the row shows no actions.
    QVERIFY(tile.actions()->busy());
    QVERIFY(visibleActions(tile.actions()).isEmpty());
    // The button is hidden by now, but click() also works on hidden buttons, so the row itself
    // must ignore the second request.
    actionButton(&tile, "retry")->click();
    QCOMPARE(h.service.calls, QStringList{"retry:f"});
    h.service.held.complete(0, 0);
    QVERIFY(!tile.actions()->busy());
    // The task is still failed, since no new snapshot came, so its four actions return once the
    // call has ended.
    QCOMPARE(visibleActions(tile.actions()).size(), 4);
}

void TestTaskMonitorViews::completedStopsTheTurningIcon()
{
    Harness h;
    TaskSnapshotInfo task = makeTask("t", MonitorTaskStatus::processing);
    h.publish({task});
    UnifiedTaskTile tile(h.container, "t");
    QVERIFY(tile.statusIcon()->turning());
    task.status = MonitorTaskStatus::completed;
    h.publish({task});
    QVERIFY(!tile.statusIcon()->turning());
    // Going back to processing checks that the stop is not final: the same icon must start to turn
    // again.
    task.status = MonitorTaskStatus::processing;
    h.publish({task});
    QVERIFY(tile.statusIcon()->turning());
}

void TestTaskMonitorViews::graphOpensOnTheRoot()
{
    Harness h;
    // The tasks form a chain from embed over split to root, so the last one has to climb two steps
    // to reach the root.
    h.publish({makeTask("root", MonitorTaskStatus::processing, TaskCategory::knowledgeBase),
               makeTask("split", MonitorTaskStatus::processing, TaskCategory::fileSplitting, "root"),
               makeTask("embed", MonitorTaskStatus::failed, TaskCategory::embedding, "split")});
    QWidget window;
    window.resize(900, 600);
    for (const QString id : {"root", "split", "embed"}) {
        auto *tile = new UnifiedTaskTile(h.container, id, &window);
        tile->findChild<QToolButton *>(QStringLiteral("task_graph_") + id)->click();
        // The tile goes right after its click, as a row does when the list changes. The dialog
        // must belong to the window, or it would be destroyed along with the tile.
        delete tile;
    }
    QCoreApplication::processEvents();
    // One dialog per row, all on the import's root (one read for the one query).
    QCOMPARE(window.findChildren<TaskGraphDialog *>().size(), 3);
    QVERIFY(!h.service.graphQueries.isEmpty());
    // The task whose row was clicked must not appear in a query: each one names the root and an
    // empty space.
    for (const TaskGraphQuery &query : h.service.graphQueries)
        QCOMPARE(query, (TaskGraphQuery{"root", QString()}));
    for (QDialog *dialog : window.findChildren<QDialog *>())
        dialog->close();
}

void TestTaskMonitorViews::actionsFailWithThePublicText()
{
    Harness h(QStringLiteral("zh_CN"), true);
    h.publish({makeTask("t", MonitorTaskStatus::pending)});
    UnifiedTaskTile tile(h.container, "t");
    actionButton(&tile, "cancel")->click();
    // The refusal arrives through the event loop, and QTRY_VERIFY keeps that loop running while it
    // checks again until the row is free.
    QTRY_VERIFY(!tile.actions()->busy());
    const QString message = feedbackMessage(h.container);
    const I18nService tables = I18nService::load(tc::LANGUAGE_ZH_CN);
    // The text before the placeholder is taken from the table and compared alone, so the check
    // does not depend on what is filled in for the error.
    QVERIFY2(message.startsWith(tables.tr("task_monitor.operation_failed").section("{error}", 0, 0)),
             qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("（诊断编号：QX-2000）")), qPrintable(message));
}

void TestTaskMonitorViews::graphDialogShowsThePublicText()
{
    Harness h(QStringLiteral("en_US"), true);
    TaskGraphDialog dialog(h.container, "root", QString());
    QTRY_VERIFY(!dialog.loading());
    // An empty space id is shown as "public", so the user sees a name where the query carries
    // none.
    QVERIFY(spaceText(&dialog).contains("public"));
    QVERIFY2(dialog.errorText().contains("QX-2000"), qPrintable(dialog.errorText()));
    TaskGraphDialog spaced(h.container, "root", "space-9");
    // This dialog is not waited for: the space text has to be there as soon as it is built,
    // whatever the loading brings.
    QVERIFY(spaceText(&spaced).contains("space-9"));
}

void TestTaskMonitorViews::clearDisplayEmptiesTheHistoryWithoutAPurge()
{
    Harness h;
    h.publish({makeTask("done", MonitorTaskStatus::completed), makeTask("run", MonitorTaskStatus::processing)});
    CompletedTasksPanel panel(h.container);
    QCOMPARE(panel.rows().size(), 1);
    clearDisplayButton(&panel)->click();
    QVERIFY(panel.showsEmptyView());
    QCOMPARE(h.service.purges, 0);
    // The finished task has left the client's map and the running one is still in it. With no
    // purge counted, the service's own records were not touched.
    QCOMPARE(h.container.read(unifiedTaskMapProvider).size(), 1);
}

void TestTaskMonitorViews::failedPurgeKeepsTheHistory()
{
    Harness h(QStringLiteral("zh_CN"), true);
    // One more task than the panel lists, so that its limit of 200 shows in both the rows and the
    // header.
    h.publish(many("done", 201, MonitorTaskStatus::completed, TaskCategory::other));
    QWidget window;
    auto *panel = new CompletedTasksPanel(h.container, &window);
    window.show();
    QCOMPARE(panel->rows().size(), 200);
    QVERIFY(panel->headerText().contains("200"));
    clearHistoryButton(panel)->click();
    QDialog *dialog = window.findChild<QDialog *>(MCPDebugKeys::taskMonitorPurgeDialog());
    QVERIFY(dialog);
    QToolButton *confirm = nullptr;
    QPushButton *confirmButton = dialog->findChild<QPushButton *>(MCPDebugKeys::taskMonitorConfirmClear());
    Q_UNUSED(confirm);
    QVERIFY(confirmButton);
    confirmButton->click();
    // The failure comes later than the click, so the test polls for it. The checks below would
    // prove little if they ran before the service had answered.
    QTRY_VERIFY(feedbackMessage(h.container).contains("QX-2000"));
    // The history is cleared on success only. After the failed purge the panel still lists 200
    // rows, and the map still holds all 201 tasks.
    QCOMPARE(panel->rows().size(), 200);
    QCOMPARE(h.container.read(unifiedTaskMapProvider).size(), 201);
}

void TestTaskMonitorViews::tickerShowsTheInjectedGroups()
{
    Harness h(QStringLiteral("en_US"));
    TaskSnapshotInfo import = makeTask("import", MonitorTaskStatus::processing, TaskCategory::knowledgeBase);
    import.detail = KnowledgeBaseDetail{1, 4, QStringLiteral("Manuals")};
    TaskSnapshotInfo download = makeTask("dl", MonitorTaskStatus::processing, TaskCategory::lanDownload);
    download.detail = LanTransferDetail{2048, QStringLiteral("p1"), QStringLiteral("Office PC")};
    h.publish({import, download});
    // The ticker gets a clock of its own, so moving it forward does not move the one behind the
    // providers.
    FakeClock timers;
    TransferTicker ticker(h.container, timers);
    // The transfer comes first although the import was published before it. The accessible name
    // carries the line on show, so it can be read without looking at the drawing.
    QVERIFY2(ticker.accessibleName().contains("Office PC"), qPrintable(ticker.accessibleName()));
    // One step of the ticker takes three seconds, and the fake clock makes it without waiting.
    timers.advance(3s);
    QVERIFY2(ticker.accessibleName().contains("Manuals"), qPrintable(ticker.accessibleName()));
    // Two lines: the third tick is back at the first.
    timers.advance(3s);
    QVERIFY2(ticker.accessibleName().contains("Office PC"), qPrintable(ticker.accessibleName()));
}

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included here, after the
// class, or its meta-object would not link.
APP_TEST(TestTaskMonitorViews)
#include "test_task_monitor_views.moc"
