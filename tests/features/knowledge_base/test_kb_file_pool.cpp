/*
 * Exercises KBFileRecordsWidget against a scripted record loader, a recording deleter and a fake
 * knowledge base service. Pool builds the container with these fakes, and its open() creates the
 * widget, which asks for the first page at once. Loader answers are used in the order of the
 * calls, so the first one belongs to that opening load. Tests then type, click or raise the reload
 * count and compare the recorded calls with the records, selection and view that result. Search
 * timers and delayed pages run on two separate fake clocks, so either can move without the other.
 */
#include "core/debug/keys/knowledge_base.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/state/timer_factory_provider.h"
#include "core/widgets/access/permission_blocked_view.h"
#include "core/widgets/controls/segmented_button.h"
#include "features/knowledge_base/ui/widgets/kb_file_records_widget.h"
#include "file_pool_test_support.h"
#include "knowledge_base_test_support.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtGui/QAction>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The file pool over fakes, in zh_CN, with its debounce and the loader's
// answers on separate fake clocks.
struct Pool
{
    FakeClock debounce;
    // Declared before the loader that points to it, so it is also destroyed after it.
    FakeClock loads;
    FakeFileLoader loader{&loads};
    FakeFileDeleter deleter;
    FakeKnowledgeBaseService knowledgeBases;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<KBFileRecordsWidget> widget;

    // The first answer goes to the load made by open(), the second to the next load, and so on.
    // Tests that look at the calls and not at the records pass none.
    explicit Pool(std::deque<FakeFileLoader::Answer> answers = {})
    {
        loader.answers = std::move(answers);
        std::vector<Override> overrides = Screens::languageOverrides(QStringLiteral("zh_CN"));
        // The overrides refer to members of this struct, so a Pool has to stay where it was built
        // while its container lives.
        overrides.push_back(kbFileRecordsLoaderProvider.overrideWithValue(loader.function()));
        overrides.push_back(kbFileRecordsDeleterProvider.overrideWithValue(deleter.function()));
        overrides.push_back(timerFactoryProvider.overrideWithValue(&debounce));
        overrides.push_back(knowledgeBaseServiceProvider.overrideWithValue(&knowledgeBases));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }
    ~Pool()
    {
        // The widget was built on a reference to the container, so it has to go first. The fakes
        // are members declared earlier and outlive both.
        widget.reset();
        container.reset();
    }
    // Starts the first load, so loads_() is 1 on return. The given count is the baseline against
    // which setReloadCount() detects a raise.
    KBFileRecordsWidget &open(int reloadCount = 0)
    {
        widget = std::make_unique<KBFileRecordsWidget>(*container, reloadCount);
        widget->resize(1280, 720);
        return *widget;
    }
    template <typename T>
    T *find(const char *name) const
    {
        // Gives null when no child has both this object name and this type.
        return widget->findChild<T *>(QString::fromLatin1(name));
    }
    QLineEdit *search() const { return find<QLineEdit>(MCPDebugKeys::text::knowledgeFilePoolSearch); }
    // Includes the load made by open(), so a test's own first load brings the count to 2.
    std::size_t loads_() const { return loader.calls.size(); }
};

// Enabled while something is selected and no deletion is running.
QPushButton *deleteButton(const KBFileRecordsWidget &widget)
{
    return widget.findChild<QPushButton *>(MCPDebugKeys::knowledgeFilePoolDelete());
}

QStringList recordIds(const KBFileRecordsWidget &widget)
{
    // Keeps the order of the widget's records, so comparisons check the order as well as the
    // content.
    QStringList ids;
    for (const KBFile &record : widget.records())
        ids << record.id;
    return ids;
}

} // namespace

class TestKBFilePool final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the first test.
    void initTestCase();
    void typingLoadsOnceAfterTheLastKey();
    void trailingSpaceLoadsNothing();
    void submitLoadsAtOnce();
    void clearWithNothingToClearDoesNothing();
    void filterReloadsOnlyOnAChange();
    void loadMoreFollowsTheToken();
    void failedFurtherPageKeepsTheRecords();
    void raisedReloadCountReloads();
    void olderResetArrivingLastIsDropped();
    void olderResetArrivingFirstKeepsLoading();
    void selectAllVisible();
    void cancellingEitherConfirmationKeepsAll();
    void deletionAfterBothConfirmations();
    void failedDeletionKeepsTheSelection();
    void liteEditionShowsSkeletonThenError();
    void resultsAfterTheViewIsGoneAreDropped();
    void blockingFailureShowsTheBlockedView();
};

void TestKBFilePool::initTestCase()
{
    Screens::applyLook();
}

void TestKBFilePool::typingLoadsOnceAfterTheLastKey()
{
    Pool pool;
    pool.open();
    QCOMPARE(pool.loads_(), std::size_t(1));
    QCOMPARE(pool.loader.calls[0].pageSize, 50);
    QTest::keyClicks(pool.search(), QStringLiteral("a"));
    // Less than the 350 ms quiet period, so the timer of the first key is still waiting when the
    // second arrives.
    pool.debounce.advance(200ms);
    QTest::keyClicks(pool.search(), QStringLiteral("b"));
    // This is 549 ms after the first key and 349 ms after the second. Without a restart of the
    // timer, a load for "a" would have run at 350 ms.
    pool.debounce.advance(349ms);
    QCOMPARE(pool.loads_(), std::size_t(1));
    pool.debounce.advance(1ms);
    QCOMPARE(pool.loads_(), std::size_t(2));
    QCOMPARE(pool.loader.calls[1].query, QStringLiteral("ab"));
    // A new query starts a new result set, so it must not carry a page token from the old one.
    QVERIFY(!pool.loader.calls[1].pageToken);
    // No further timer is left behind by the two keys.
    pool.debounce.advance(2s);
    QCOMPARE(pool.loads_(), std::size_t(2));
}

void TestKBFilePool::trailingSpaceLoadsNothing()
{
    Pool pool;
    pool.open();
    QTest::keyClicks(pool.search(), QStringLiteral("ab"));
    pool.debounce.advance(350ms);
    QCOMPARE(pool.loads_(), std::size_t(2));
    // The text becomes "ab " while the query without surrounding space is still "ab". The timer
    // runs out, finds the same query and loads nothing.
    QTest::keyClicks(pool.search(), QStringLiteral(" "));
    pool.debounce.advance(350ms);
    QCOMPARE(pool.loads_(), std::size_t(2));
    QCOMPARE(pool.widget->query(), QStringLiteral("ab"));
}

void TestKBFilePool::submitLoadsAtOnce()
{
    Pool pool;
    pool.open();
    QTest::keyClicks(pool.search(), QStringLiteral("report"));
    // The keys left a search timer pending. Return searches at once and has to cancel it, or the
    // same query would load twice.
    QTest::keyClick(pool.search(), Qt::Key_Return);
    QCOMPARE(pool.loads_(), std::size_t(2));
    QCOMPARE(pool.loader.calls[1].query, QStringLiteral("report"));
    pool.debounce.advance(1s); // the pending search went with the submit
    QCOMPARE(pool.loads_(), std::size_t(2));
    // Submitting an unchanged query is no reason to load.
    QTest::keyClick(pool.search(), Qt::Key_Return);
    QCOMPARE(pool.loads_(), std::size_t(2));

    // Clearing a query reloads.
    pool.widget->clearSearch();
    // One load from opening, one from the submit and one from the clearing.
    QCOMPARE(pool.loads_(), std::size_t(3));
    QCOMPARE(pool.loader.calls[2].query, QString());
    QVERIFY(pool.search()->text().isEmpty());
}

void TestKBFilePool::clearWithNothingToClearDoesNothing()
{
    Pool pool;
    pool.open();
    // The clear control is an action of the search field, not a child button, so it is looked up
    // as a QAction.
    auto *clear = pool.find<QAction>(MCPDebugKeys::text::knowledgeFilePoolSearchClear);
    QVERIFY(clear);
    QVERIFY(!clear->isVisible());
    // Called directly because the action is hidden while the field is empty. The call itself has
    // to notice that there is nothing to clear.
    pool.widget->clearSearch();
    QCOMPARE(pool.loads_(), std::size_t(1));
    QTest::keyClicks(pool.search(), QStringLiteral("x"));
    QVERIFY(clear->isVisible());
}

void TestKBFilePool::filterReloadsOnlyOnAChange()
{
    Pool pool({{pageOf({"r1", "r2"})}});
    pool.open();
    pool.widget->toggleRecord(QStringLiteral("r1"));
    QCOMPARE(pool.widget->selectedIds(), QStringList{"r1"});
    auto *filter = pool.find<SegmentedButton>(MCPDebugKeys::text::knowledgeFilePoolFilter);
    QCOMPARE(filter->selected(), QStringLiteral("all"));
    // This segment is already chosen. The click must neither load nor drop the selection.
    pool.find<QToolButton>("knowledge_file_pool_all_filter")->click();
    QCOMPARE(pool.loads_(), std::size_t(1));
    QCOMPARE(pool.widget->selectedIds(), QStringList{"r1"});

    // A real change starts over: the load asks for the first page, and ids selected under the old
    // filter are dropped since they may be missing from the new result.
    pool.find<QToolButton>("knowledge_file_pool_orphaned_filter")->click();
    QCOMPARE(pool.loads_(), std::size_t(2));
    QCOMPARE(pool.loader.calls[1].filter, KBFileReferenceFilter::orphaned);
    QVERIFY(!pool.loader.calls[1].pageToken);
    QVERIFY(pool.widget->selectedIds().isEmpty());
    QCOMPARE(filter->selected(), QStringLiteral("orphaned"));
    QVERIFY(pool.find<QToolButton>("knowledge_file_pool_orphaned_filter")->isChecked());
    QVERIFY(!pool.find<QToolButton>("knowledge_file_pool_all_filter")->isChecked());
}

void TestKBFilePool::loadMoreFollowsTheToken()
{
    // The first page brings 2 of 3 records and a token. The second brings the last record and no
    // token, which marks the end.
    Pool pool({{pageOf({"r1", "r2"}, QStringLiteral("t2"), 3)}, {pageOf({"r3"}, std::nullopt, 3)}});
    pool.open();
    auto *more = pool.find<QPushButton>(MCPDebugKeys::text::knowledgeFilePoolLoadMore);
    // The widget is not shown in this test, so isVisible() would be false for its children.
    // isVisibleTo() tells whether the button would appear along with the widget.
    QVERIFY(more->isVisibleTo(pool.widget.get()));
    QCOMPARE(pool.find<QLabel>(MCPDebugKeys::text::knowledgeFilePoolCount)->text(), QStringLiteral("已加载 2 / 3"));
    more->click();
    QCOMPARE(pool.loads_(), std::size_t(2));
    // The token of the last page received is what selects the next one.
    QCOMPARE(pool.loader.calls[1].pageToken, std::optional<QString>(QStringLiteral("t2")));
    QCOMPARE(recordIds(*pool.widget), (QStringList{"r1", "r2", "r3"}));
    QVERIFY(!more->isVisibleTo(pool.widget.get()));
    // With nothing more to load and nothing selected, the footer goes as a whole, not just its
    // button.
    QVERIFY(!pool.find<QWidget>(MCPDebugKeys::text::knowledgeFilePoolFooter)->isVisibleTo(pool.widget.get()));
}

void TestKBFilePool::failedFurtherPageKeepsTheRecords()
{
    // The middle answer has an error text in place of a page, and the third answer is for the
    // retry.
    Pool pool({{pageOf({"r1", "r2"}, QStringLiteral("t2"), 4)},
               {{}, QStringLiteral("page failed")},
               {pageOf({"r3"}, std::nullopt, 4)}});
    pool.open();
    pool.find<QPushButton>(MCPDebugKeys::text::knowledgeFilePoolLoadMore)->click();
    // The full error view is for a failed first page. Here records are already on show and have to
    // stay.
    QCOMPARE(pool.widget->currentView(), KBFileRecordsWidget::View::content);
    QCOMPARE(recordIds(*pool.widget), (QStringList{"r1", "r2"}));
    auto *retry = pool.find<QPushButton>(MCPDebugKeys::text::knowledgeFilePoolRetryMore);
    QVERIFY(retry->isVisibleTo(pool.widget.get()));
    // The retry button takes the place of the load button, so the two are not offered together.
    QVERIFY(!pool.find<QPushButton>(MCPDebugKeys::text::knowledgeFilePoolLoadMore)->isVisibleTo(pool.widget.get()));
    retry->click();
    // calls[2] is the retry. It repeats the token of the page that failed, so no records are
    // skipped.
    QCOMPARE(pool.loader.calls[2].pageToken, std::optional<QString>(QStringLiteral("t2")));
    QCOMPARE(recordIds(*pool.widget), (QStringList{"r1", "r2", "r3"}));
    QVERIFY(!retry->isVisibleTo(pool.widget.get()));
}

void TestKBFilePool::raisedReloadCountReloads()
{
    // The page carries a token so that the reload can be seen to ignore it.
    Pool pool({{pageOf({"r1"}, QStringLiteral("t2"))}});
    pool.open(3);
    pool.widget->toggleRecord(QStringLiteral("r1"));
    // Equal to the count given at opening, so nothing happens. The step from 3 to 4 is what
    // reloads.
    pool.widget->setReloadCount(3);
    QCOMPARE(pool.loads_(), std::size_t(1));
    pool.widget->setReloadCount(4);
    QCOMPARE(pool.loads_(), std::size_t(2));
    QVERIFY(!pool.loader.calls[1].pageToken);
    // The selection refers to the old records and is cleared with them.
    QVERIFY(pool.widget->selectedIds().isEmpty());
}

void TestKBFilePool::olderResetArrivingLastIsDropped()
{
    // The first load takes 200 ms and the second 100 ms, so the newer answer overtakes the older
    // one.
    Pool pool({{pageOf({"older"}), std::nullopt, 200ms}, {pageOf({"newer"}), std::nullopt, 100ms}});
    pool.open();
    // Starts the second load while the first is still on its way.
    pool.widget->setReloadCount(1);
    pool.loads.advance(100ms);
    // The older load is still running here, yet loading has ended: the flag follows the newest
    // reset.
    QVERIFY(!pool.widget->isLoading());
    QCOMPARE(recordIds(*pool.widget), QStringList{"newer"});
    // Now, at 200 ms, the older page arrives. It must not replace the newer records.
    pool.loads.advance(100ms);
    QCOMPARE(recordIds(*pool.widget), QStringList{"newer"});
    QVERIFY(!pool.widget->isLoading());
}

void TestKBFilePool::olderResetArrivingFirstKeepsLoading()
{
    // The reverse order: the older load fails at 100 ms, and the newer one answers at 200 ms.
    Pool pool({{{}, QStringLiteral("old failure"), 100ms}, {pageOf({"newer"}), std::nullopt, 200ms}});
    pool.open();
    pool.widget->setReloadCount(1);
    pool.loads.advance(100ms);
    // The older reset's failure neither shows nor ends the newer load.
    QVERIFY(pool.widget->isLoading());
    QCOMPARE(pool.widget->currentView(), KBFileRecordsWidget::View::skeleton);
    pool.loads.advance(100ms);
    QCOMPARE(pool.widget->currentView(), KBFileRecordsWidget::View::content);
    QCOMPARE(recordIds(*pool.widget), QStringList{"newer"});
}

void TestKBFilePool::selectAllVisible()
{
    Pool pool({{pageOf({"r1", "r2", "r3"})}});
    pool.open();
    auto *all = pool.find<QCheckBox>(MCPDebugKeys::text::knowledgeFilePoolSelectAll);
    QVERIFY(all->isEnabled());
    pool.widget->toggleRecord(QStringLiteral("r1"));
    pool.widget->toggleRecord(QStringLiteral("r3"));
    // Two of three records are selected, which does not count as all.
    QVERIFY(!all->isChecked());
    // While something is selected, the label shows the size of the selection in place of the
    // number loaded.
    QCOMPARE(pool.find<QLabel>(MCPDebugKeys::text::knowledgeFilePoolCount)->text(), QStringLiteral("已选择 2 项"));
    all->click();
    // Selecting all keeps the ids already chosen in their order and appends the missing one, hence
    // r2 at the end.
    QCOMPARE(pool.widget->selectedIds(), (QStringList{"r1", "r3", "r2"}));
    QVERIFY(all->isChecked());
    // With the whole list selected, the same click clears the selection.
    all->click();
    QVERIFY(pool.widget->selectedIds().isEmpty());
    QVERIFY(!all->isChecked());
}

void TestKBFilePool::cancellingEitherConfirmationKeepsAll()
{
    Pool pool({{pageOf({"r1", "r2"})}});
    pool.open();
    pool.widget->toggleRecord(QStringLiteral("r2"));
    auto *remove = pool.find<QPushButton>(MCPDebugKeys::text::knowledgeFilePoolDelete);
    QVERIFY(remove->isEnabled());

    remove->click();
    ResponsiveDialog *first = openDialog(pool.widget.get());
    QVERIFY(first);
    first->reject();
    // Rejecting the first dialog ends the matter, and the second question is not asked.
    QVERIFY(!openDialog(pool.widget.get()));

    remove->click();
    openDialog(pool.widget.get())
        ->findChild<QPushButton *>(MCPDebugKeys::knowledgeFilePoolDeleteFirstConfirm())
        ->click();
    ResponsiveDialog *second = openDialog(pool.widget.get());
    QVERIFY(second);
    // This button belongs to the second question, so finding it shows that the first dialog was
    // really replaced.
    QVERIFY(second->findChild<QPushButton *>(MCPDebugKeys::knowledgeFilePoolDeleteSecondConfirm()));
    second->reject();

    // Neither cancelled attempt may reach the deleter, and both leave records and selection as
    // they were.
    QVERIFY(pool.deleter.calls.empty());
    QCOMPARE(pool.widget->selectedIds(), QStringList{"r2"});
    QCOMPARE(recordIds(*pool.widget), (QStringList{"r1", "r2"}));
}

void TestKBFilePool::deletionAfterBothConfirmations()
{
    // The second answer is the page loaded after the deletion, now without r1 and r2.
    Pool pool({{pageOf({"r1", "r2", "r3"})}, {pageOf({"r3"})}});
    pool.deleter.answer = 2;
    // Two empty lists: one for the subscription below, one for the refresh that the deletion
    // causes.
    pool.knowledgeBases.listAnswers = {{}, {}};
    // Keeps the knowledge base list in use, so that its invalidation leads to a second service
    // call that can be counted.
    Subscription list =
        pool.container->listen(knowledgeBaseListProvider, [](const AsyncValue<QList<KnowledgeBase>> *,
                                                             const AsyncValue<QList<KnowledgeBase>> &) {});
    QCOMPARE(pool.knowledgeBases.listCalls, 1);
    // Set up before the deletion so that it sees the event.
    FeedbackRecorder feedback(*pool.container);
    pool.open();
    pool.widget->toggleRecord(QStringLiteral("r2"));
    pool.widget->toggleRecord(QStringLiteral("r1"));

    pool.find<QPushButton>(MCPDebugKeys::text::knowledgeFilePoolDelete)->click();
    QPushButton *first =
        openDialog(pool.widget.get())->findChild<QPushButton *>(MCPDebugKeys::knowledgeFilePoolDeleteFirstConfirm());
    QCOMPARE(first->text(), QStringLiteral("继续"));
    first->click();
    ResponsiveDialog *second = openDialog(pool.widget.get());
    // The second question names the number of records about to go.
    QVERIFY(Screens::visibleTexts(second).join(QLatin1Char(' ')).contains(QStringLiteral("2 条文件记录")));
    second->findChild<QPushButton *>(MCPDebugKeys::knowledgeFilePoolDeleteSecondConfirm())->click();

    QCOMPARE(pool.deleter.calls.size(), std::size_t(1));
    // The ids are passed in the order of selection, not in list order.
    QCOMPARE(pool.deleter.calls[0], (QStringList{"r2", "r1"}));
    QCOMPARE(pool.knowledgeBases.listCalls, 2);
    QCOMPARE(feedback.events.size(), std::size_t(1));
    QCOMPARE(feedback.events[0].severity, AppFeedbackSeverity::success);
    QCOMPARE(feedback.events[0].message, QStringLiteral("已删除 2 条文件记录"));
    QCOMPARE(pool.loads_(), std::size_t(2));
    // The token is absent because the list is loaded afresh from its first page.
    QVERIFY(!pool.loader.calls[1].pageToken);
    QVERIFY(pool.widget->selectedIds().isEmpty());
    QCOMPARE(recordIds(*pool.widget), QStringList{"r3"});
    // Disabled merely because the selection is empty. Selecting r3 enables it again, which shows
    // that the running state of the deletion has ended.
    QVERIFY(!deleteButton(*pool.widget)->isEnabled());
    pool.widget->toggleRecord(QStringLiteral("r3"));
    QVERIFY(deleteButton(*pool.widget)->isEnabled());
}

void TestKBFilePool::failedDeletionKeepsTheSelection()
{
    Pool pool({{pageOf({"r1", "r2"})}});
    pool.deleter.failure = QStringLiteral("refused");
    FeedbackRecorder feedback(*pool.container);
    pool.open();
    pool.widget->toggleRecord(QStringLiteral("r1"));
    // Takes the same two questions as the button does.
    pool.widget->deleteSelected();
    openDialog(pool.widget.get())
        ->findChild<QPushButton *>(MCPDebugKeys::knowledgeFilePoolDeleteFirstConfirm())
        ->click();
    openDialog(pool.widget.get())
        ->findChild<QPushButton *>(MCPDebugKeys::knowledgeFilePoolDeleteSecondConfirm())
        ->click();
    QCOMPARE(pool.deleter.calls.size(), std::size_t(1));
    QCOMPARE(feedback.events.size(), std::size_t(1));
    QCOMPARE(feedback.events[0].severity, AppFeedbackSeverity::error);
    QVERIFY(feedback.events[0].message.startsWith(QStringLiteral("删除文件记录失败：")));
    // The message carries a diagnostic code besides the reason.
    QVERIFY(feedback.events[0].message.contains(QStringLiteral("QX-2000")));
    QCOMPARE(pool.widget->selectedIds(), QStringList{"r1"});
    QCOMPARE(recordIds(*pool.widget), (QStringList{"r1", "r2"}));
    // A failed deletion changed nothing, so there is no reload and the same selection can be tried
    // again at once.
    QCOMPARE(pool.loads_(), std::size_t(1));
    QVERIFY(deleteButton(*pool.widget)->isEnabled());
}

void TestKBFilePool::liteEditionShowsSkeletonThenError()
{
    // The clock, the container and the widget are declared in this order, so the widget is
    // destroyed first and the clock last.
    FakeClock debounce;
    std::vector<Override> overrides = Screens::languageOverrides(QStringLiteral("zh_CN"));
    overrides.push_back(timerFactoryProvider.overrideWithValue(&debounce));
    ProviderContainer container(std::move(overrides));
    // The loader is not overridden, and its failure arrives during construction: the error view is
    // up without a turn of the event loop.
    KBFileRecordsWidget widget(container);
    QCOMPARE(widget.currentView(), KBFileRecordsWidget::View::error);
    auto *title = widget.findChild<QLabel *>(MCPDebugKeys::knowledgeFilePoolErrorTitle());
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("文件池加载失败"));
    auto *message = widget.findChild<QLabel *>(MCPDebugKeys::knowledgeFilePoolErrorMessage());
    QVERIFY(message->text().endsWith(QStringLiteral("（诊断编号：QX-2000）")));
    auto *retry = widget.findChild<QPushButton *>(MCPDebugKeys::knowledgeFilePoolRetry());
    QCOMPARE(retry->text(), QStringLiteral("重试"));

    // Each retry passes through the skeleton to the same view.
    auto *views = widget.findChild<QStackedWidget *>();
    // Watches page changes of the stack, where index 0 is the skeleton and 1 the error view.
    QSignalSpy shown(views, &QStackedWidget::currentChanged);
    retry->click();
    // From 1 to 0 and back to 1. A retry that stayed on the error view would emit no change at
    // all.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).at(0).toInt(), 0);
    QCOMPARE(shown.at(1).at(0).toInt(), 1);
    QCOMPARE(widget.currentView(), KBFileRecordsWidget::View::error);
    // The title is looked up afresh instead of through the old pointer, and the macro runs the
    // event loop until it is found.
    QTRY_VERIFY(widget.findChild<QLabel *>(MCPDebugKeys::knowledgeFilePoolErrorTitle()));
}

void TestKBFilePool::resultsAfterTheViewIsGoneAreDropped()
{
    Pool pool({{pageOf({"r1"}), std::nullopt, 100ms}});
    FeedbackRecorder feedback(*pool.container);
    pool.open();
    QVERIFY(pool.widget->isLoading());
    // Destroys the widget while its load is pending. The late page must then neither touch the
    // widget nor raise feedback.
    pool.widget.reset();
    pool.loads.advance(100ms); // the page lands nowhere
    QCOMPARE(pool.loader.calls.size(), std::size_t(1));
    QVERIFY(feedback.events.empty());
}

void TestKBFilePool::blockingFailureShowsTheBlockedView()
{
    // The prefix of the error text makes this a blocking failure, and the second answer is for the
    // reload from the blocked view.
    Pool pool({{{}, QStringLiteral("UNAUTHENTICATED: 请先登录")}, {pageOf({"r1"})}});
    pool.open();
    // The blocked view is shown within the error view, so the view reported stays the same. The
    // usual error title is absent in that case.
    QCOMPARE(pool.widget->currentView(), KBFileRecordsWidget::View::error);
    auto *blocked = pool.widget->findChild<PermissionBlockedView *>();
    QVERIFY(blocked);
    QVERIFY(!pool.find<QLabel>(MCPDebugKeys::text::knowledgeFilePoolErrorTitle));
    // Its reload loads the first page again.
    auto reload = blocked->reload();
    // The reload is a task. It has to finish before the new page can be checked.
    waitForTask(std::move(reload));
    QCOMPARE(pool.loads_(), std::size_t(2));
    QVERIFY(!pool.loader.calls[1].pageToken);
    QCOMPARE(pool.widget->currentView(), KBFileRecordsWidget::View::content);
    QCOMPARE(recordIds(*pool.widget), QStringList{"r1"});
}

APP_TEST(TestKBFilePool)

#include "test_kb_file_pool.moc"
