/*
 * Drives the meeting page through selections, clicks and resizes against a fake client, then
 * checks the resulting widgets, provider state and recorded requests. A typical test builds a
 * PageHarness, queues list answers, waits for the list to load and finds widgets by object name.
 * The order matters, because the page asks for its list as soon as it is built. To observe a busy
 * state, a test ties the client's replies to the harness clock and advances that clock by hand.
 */
#include "core/debug/keys/meeting.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/ui/widgets/auth_required_widget.h"
#include "features/meeting/ui/pages/meeting_page.h"
#include "features/meeting/ui/widgets/meeting_blocked_recording_safety.h"
#include "features/meeting/ui/widgets/meeting_list_panel.h"
#include "features/meeting/ui/widgets/recording_controls.h"

#include "features/meeting/meeting_view_test_support.h"
#include "support/app_test.h"

#include "core/widgets/cards/shimmer.h"

#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Searches the whole subtree for an exact text match. Hidden labels count too, so a hit shows that
// the label exists, not that it is visible.
bool hasLabel(const QWidget *root, const QString &text)
{
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

// The default title is relied on elsewhere: the detail heading and the delete question are both
// compared with 周会.
meetingpb::Meeting meetingWith(const QString &id, meetingpb::MeetingStatus status,
                               const QString &title = QStringLiteral("周会"))
{
    meetingpb::Meeting meeting = meetingRecord(id, title);
    meeting.set_status(status);
    return meeting;
}

meetingpb::CreateMeetingResponse created(const QString &id, const QString &title)
{
    meetingpb::CreateMeetingResponse response;
    *response.mutable_meeting() = meetingWith(id, meetingpb::MEETING_STATUS_CREATED, title);
    return response;
}

// A logged-in page (or the real, logged-out one) inside the harness window.
struct PageHarness : MeetingViewHarness
{
    // The default width gives the layout with a side list; tests pass 500 for the compact one.
    // loginOverrides runs while the base class is still being constructed, which is why it is
    // static and touches no member.
    explicit PageHarness(bool loggedIn = true, QSize size = QSize(1000, 760))
        : MeetingViewHarness({}, false, size, loginOverrides(loggedIn))
    {
    }
    // The page asks for its first list page at once: queue the answers first.
    MeetingPage *open()
    {
        // Builds the page on the first call and returns the same one afterwards, so listLoaded can
        // call this whether or not a test has opened the page.
        if (!page) {
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            page = new MeetingPage(*container, &window);
            layout->addWidget(page);
            window.show();
        }
        return page;
    }
    static std::vector<Override> loginOverrides(bool loggedIn)
    {
        std::vector<Override> o;
        // Without this override the container keeps its normal login provider, which the
        // logged-out test depends on.
        if (loggedIn)
            o.push_back(isLoggedInProvider.overrideWithValue(true));
        return o;
    }
    // Opens the page if needed and runs the event loop until the list has a value. The result has
    // to be checked, since later steps read the loaded rows.
    bool listLoaded()
    {
        open();
        return pumpUntil([&] { return container->read(meetingListProvider).hasValue(); });
    }
    // Sets the selection through the provider, without a click, so an id that is not in the list
    // can be selected as well.
    void select(const QString &id) { container->notifier(selectedMeetingIdProvider).select(id); }
    template <typename W = QWidget>
    W *find(const QString &name) const
    {
        // Looks below the page only and returns null if no child has both the name and the type.
        // Tests that use the result directly depend on the widget being there.
        return page->findChild<W *>(name);
    }
    // A missing widget counts as not shown, so a negative check passes both for a hidden widget
    // and for one that was not built. isVisibleTo leaves the state of the window itself out of the
    // answer.
    bool shown(const QString &name) const
    {
        QWidget *w = find(name);
        return w && w->isVisibleTo(page);
    }
    void resizeTo(int width)
    {
        // Changes the width alone; the events are processed at once so that the page has reacted
        // before the next check.
        window.resize(width, 760);
        QCoreApplication::processEvents();
    }

    // Null until open() runs. The window is the page's parent and deletes it, so the harness must
    // not.
    MeetingPage *page = nullptr;
};

// The ids double as row names and test data. The order counts too: deleteFlow takes the meeting at
// index 2 and expects "done".
QList<meetingpb::Meeting> statusMeetings()
{
    return {meetingWith(QStringLiteral("created"), meetingpb::MEETING_STATUS_CREATED),
            meetingWith(QStringLiteral("paused"), meetingpb::MEETING_STATUS_PAUSED),
            meetingWith(QStringLiteral("done"), meetingpb::MEETING_STATUS_COMPLETED),
            meetingWith(QStringLiteral("final"), meetingpb::MEETING_STATUS_FINALIZED)};
}

// Builds one list answer. The default leaves the next-page token empty; nearEndLoadsOnce passes a
// token to have a further page to load.
meetingpb::ListMeetingsResponse pageOf(const QList<meetingpb::Meeting> &meetings, const QString &next = {})
{
    meetingpb::ListMeetingsResponse response;
    for (const meetingpb::Meeting &m : meetings)
        *response.add_meetings() = m;
    response.set_next_page_token(next.toStdString());
    return response;
}

} // namespace

class TestMeetingPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test and data row. A failed check returns from its slot early,
    // so a dialog still open then would otherwise be found by the next test.
    void cleanup() { MeetingViewHarness::closeDialogs(); }

    void loggedOutShowsLoginPrompt();
    void unknownSelectionIsCreated();
    void summaryFollowsStatus_data();
    void summaryFollowsStatus();
    void compactDrawerStaysOpen();
    void widthChangeKeepsShowList();
    void hiddenListEmptyStateThenCreate();
    void liteListErrorState();

    void dateLabels_data();
    void dateLabels();
    void statusIcons();
    void refreshShowsSkeleton();
    void deleteFlow();
    void nearEndLoadsOnce();

    void createRejectsBlankTitle();
    void createBusyThenFailure();
};

void TestMeetingPage::loggedOutShowsLoginPrompt()
{
    PageHarness h(false);
    h.open();
    QVERIFY(h.page->findChild<AuthRequiredWidget *>());
    // Being logged out is not enough for the safety banner; it appears once a recording is
    // running.
    QVERIFY(!h.page->findChild<MeetingBlockedRecordingSafety *>());
    h.set(recordingStateProvider, RecordingState::recording);
    auto *banner = h.page->findChild<MeetingBlockedRecordingSafety *>();
    QVERIFY(banner);
    // The login prompt now sits inside the banner, so the user sees it together with the button
    // that stops the microphone.
    QVERIFY(banner->findChild<AuthRequiredWidget *>());
    QVERIFY(hasLabel(banner, QStringLiteral("权限状态已变化；你仍可立即关闭本机麦克风。")));
    QVERIFY(banner->findChild<QPushButton *>(MCPDebugKeys::meetingEmergencyStopButton()));
    // The banner pointer found earlier is used again, so the error text has to reach the existing
    // widget; a rebuilt banner would leave the pointer dangling.
    h.set(recordingLastErrorProvider, std::optional<QString>(QStringLiteral("麦克风断开")));
    QVERIFY(hasLabel(banner, QStringLiteral("麦克风断开")));
}

void TestMeetingPage::unknownSelectionIsCreated()
{
    PageHarness h;
    h.client->listAnswers << pageOf({meetingWith(QStringLiteral("m1"), meetingpb::MEETING_STATUS_COMPLETED)});
    QVERIFY(h.listLoaded());
    // No meeting in the list has this id. The page shows a general heading, status 1 in the
    // controls and no summary panel, instead of failing.
    h.select(QStringLiteral("ghost"));
    QCOMPARE(h.find<QLabel>(MCPDebugKeys::meetingDetailTitle())->text(), QStringLiteral("会议"));
    auto *controls = h.page->findChild<RecordingControls *>();
    QVERIFY(controls);
    QCOMPARE(controls->statusValue(), 1);
    QVERIFY(!h.shown(MCPDebugKeys::meetingSummaryPanel()));
    // The controls found for the unknown id are checked again, so a new selection has to update
    // that widget in place.
    h.select(QStringLiteral("m1"));
    QCOMPARE(h.find<QLabel>(MCPDebugKeys::meetingDetailTitle())->text(), QStringLiteral("周会"));
    QCOMPARE(controls->statusValue(), 4);
}

// The ids match those of statusMeetings. True means that a button opens the summary; false means
// that the panel is there from the start and the button is not.
void TestMeetingPage::summaryFollowsStatus_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("toggle");
    QTest::newRow("created") << "created" << true;
    QTest::newRow("paused") << "paused" << true;
    QTest::newRow("completed") << "done" << false;
    QTest::newRow("finalized") << "final" << false;
}

void TestMeetingPage::summaryFollowsStatus()
{
    QFETCH(QString, id);
    QFETCH(bool, toggle);
    PageHarness h;
    h.client->listAnswers << pageOf(statusMeetings());
    QVERIFY(h.listLoaded());
    h.select(id);
    // Button and panel start out as opposites: a created or paused meeting has the button, a
    // completed or finalized one the panel.
    QCOMPARE(h.shown(MCPDebugKeys::meetingToggleSummaryButton()), toggle);
    QCOMPARE(h.shown(MCPDebugKeys::meetingSummaryPanel()), !toggle);
    if (toggle) {
        h.find<QToolButton>(MCPDebugKeys::meetingToggleSummaryButton())->click();
        QVERIFY(h.container->read(meetingUIProvider).showSummary);
        QVERIFY(h.shown(MCPDebugKeys::meetingSummaryPanel()));
        // The key contains the meeting id, so it changes with the selection and ties the panel to
        // the meeting it belongs to.
        QCOMPARE(h.find(MCPDebugKeys::meetingSummaryPanel())->property("summaryKey").toString(),
                 QStringLiteral("summary_") + id);
        // A second click has to hide the panel again. The button is looked up afresh, so the test
        // doesn't depend on the same widget surviving the first click.
        h.find<QToolButton>(MCPDebugKeys::meetingToggleSummaryButton())->click();
        QVERIFY(!h.shown(MCPDebugKeys::meetingSummaryPanel()));
    }
}

void TestMeetingPage::compactDrawerStaysOpen()
{
    PageHarness h(true, QSize(500, 760));
    h.client->listAnswers << pageOf(statusMeetings());
    QVERIFY(h.listLoaded());
    QVERIFY(h.page->isCompact());
    // On a narrow page with nothing selected, the list is the content itself. After a selection it
    // gives way to the detail, and the list is then reached through a drawer.
    QVERIFY(h.shown(QStringLiteral("meeting_compact_list")));
    h.select(QStringLiteral("created"));
    QVERIFY(!h.shown(QStringLiteral("meeting_side_list")));
    QVERIFY(!h.page->drawer());
    h.find<QToolButton>(MCPDebugKeys::meetingToggleListButton())->click();
    QWidget *drawer = h.page->drawer();
    QVERIFY(drawer && drawer->isVisible());
    auto *row = drawer->findChild<QWidget *>(MCPDebugKeys::meetingListTilePaused());
    QVERIFY(row);
    // The point is in the row's own coordinates, close to its top left corner.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(h.container->read(selectedMeetingIdProvider), std::optional<QString>(QStringLiteral("paused")));
    // Picking a meeting must neither close the drawer nor replace it: the pointer is the same and
    // the widget still visible.
    QCOMPARE(h.page->drawer(), drawer);
    QVERIFY(drawer->isVisible());
}

void TestMeetingPage::widthChangeKeepsShowList()
{
    PageHarness h;
    h.client->listAnswers << pageOf(statusMeetings());
    QVERIFY(h.listLoaded());
    h.select(QStringLiteral("created"));
    QVERIFY(h.shown(QStringLiteral("meeting_side_list")));
    h.resizeTo(500);
    QVERIFY(h.page->isCompact());
    QVERIFY(!h.shown(QStringLiteral("meeting_side_list")));
    // Narrowing hides the side list but leaves the stored showList setting true. If the resize
    // changed the setting, the list would not return when the window is widened again.
    QVERIFY(h.container->read(meetingUIProvider).showList);
    h.resizeTo(1000);
    QVERIFY(h.shown(QStringLiteral("meeting_side_list")));
    QVERIFY(h.container->read(meetingUIProvider).showList);
}

void TestMeetingPage::hiddenListEmptyStateThenCreate()
{
    PageHarness h;
    h.client->listAnswers << pageOf(statusMeetings());
    QVERIFY(h.listLoaded());
    // With the list switched off and nothing selected, the page falls back to the empty state,
    // which has its own create button.
    h.container->notifier(meetingUIProvider).toggleList();
    QVERIFY(!h.shown(QStringLiteral("meeting_side_list")));
    QVERIFY(h.shown(MCPDebugKeys::meetingEmptyState()));
    QVERIFY(!h.shown(MCPDebugKeys::meetingDetail()));
    // Queued before the dialog is submitted, so the answer is ready when the request arrives.
    h.client->createAnswers << created(QStringLiteral("new"), QStringLiteral("新会议"));
    h.find<QPushButton>(MCPDebugKeys::meetingCreateEmptyButton())->click();
    QDialog *dialog = MeetingViewHarness::openDialog(MCPDebugKeys::meetingCreateDialog());
    QVERIFY(dialog);
    // The blanks around the title must be gone from the request checked below.
    dialog->findChild<QLineEdit *>(MCPDebugKeys::meetingCreateTitleField())->setText(QStringLiteral("  新会议 "));
    dialog->findChild<QPushButton *>(MCPDebugKeys::meetingCreateSubmitButton())->click();
    // Selecting the new meeting and closing the dialog are awaited separately, so the test doesn't
    // depend on both happening in the same pass of the event loop.
    QVERIFY(pumpUntil([&] { return h.container->read(selectedMeetingIdProvider).has_value(); }));
    // value(0) returns an empty request if none was sent, so the comparison fails cleanly instead
    // of reading past the end of the list.
    QCOMPARE(h.client->createRequests.value(0).title(), std::string("新会议"));
    QVERIFY(pumpUntil([&] { return !MeetingViewHarness::openDialog(MCPDebugKeys::meetingCreateDialog()); }));
    QVERIFY(h.shown(MCPDebugKeys::meetingDetail()));
    QVERIFY(h.shown(MCPDebugKeys::meetingToggleListButton()));
    QCOMPARE(h.find<QLabel>(MCPDebugKeys::meetingDetailTitle())->text(), QStringLiteral("新会议"));
}

void TestMeetingPage::liteListErrorState()
{
    // Uses the base harness directly, because PageHarness fixes the second argument to false and
    // this case needs true.
    MeetingViewHarness h({}, true, QSize(1000, 760), PageHarness::loginOverrides(true));
    auto *page = new MeetingPage(*h.container, &h.window);
    // No layout manages the page here, so it is given its size by hand.
    page->resize(1000, 760);
    h.window.show();
    // Waits for the error and not for a value, which is why listLoaded would not serve here.
    QVERIFY(pumpUntil([&] { return h.container->read(meetingListProvider).hasError(); }));
    auto *message = page->findChild<QLabel *>(MCPDebugKeys::meetingListErrorMessage());
    QVERIFY(message);
    QCOMPARE(message->text(), QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版"));
    QVERIFY(page->findChild<QPushButton *>(MCPDebugKeys::meetingListRetryButton()));
    // The error takes up the list part alone; the area beside it still shows the empty state, as
    // nothing is selected.
    QVERIFY(page->findChild<QWidget *>(MCPDebugKeys::meetingEmptyState())->isVisibleTo(page));
}

// Ages are in minutes. Under a day the label is the local clock time, then comes "yesterday", then
// a count of days, and at eight days a date.
void TestMeetingPage::dateLabels_data()
{
    QTest::addColumn<qint64>("ageMinutes");
    QTest::addColumn<QString>("expected");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QTest::newRow("23 h") << qint64(23 * 60) << now.addSecs(-23 * 3600).toLocalTime().toString(QStringLiteral("HH:mm"));
    QTest::newRow("25 h") << qint64(25 * 60) << QStringLiteral("昨天");
    QTest::newRow("3 days") << qint64(3 * 24 * 60) << QStringLiteral("3天前");
    // Days are counted in full: 6 days and 23 hours is still 6, not rounded up to 7.
    QTest::newRow("6 days 23 h") << qint64(6 * 24 * 60 + 23 * 60) << QStringLiteral("6天前");
    const QDate eight = now.addDays(-8).toLocalTime().date();
    // Month and day are written without leading zeros, as in 3/7.
    QTest::newRow("8 days") << qint64(8 * 24 * 60) << QStringLiteral("%1/%2").arg(eight.month()).arg(eight.day());
    // A negative age lies ahead of now: -90 minutes is 90 * 60 = 5400 s later. It takes the clock
    // form and not a day count.
    QTest::newRow("future") << qint64(-90) << now.addSecs(90 * 60).toLocalTime().toString(QStringLiteral("HH:mm"));
}

void TestMeetingPage::dateLabels()
{
    QFETCH(qint64, ageMinutes);
    QFETCH(QString, expected);
    MeetingViewHarness h;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The reference time is passed in, so the age is exactly that of the row however long the test
    // takes to get here.
    QCOMPARE(meetingListDateLabel(*h.container, now.addSecs(-ageMinutes * 60), now), expected);
}

void TestMeetingPage::statusIcons()
{
    PageHarness h;
    meetingpb::Meeting recording = meetingWith(QStringLiteral("rec"), meetingpb::MEETING_STATUS_RECORDING);
    // 3'725'000 ms is 1 h, 2 min and 5 s; the subtitle drops the seconds and ends in "1h2m".
    recording.set_duration_ms(3'725'000);
    h.client->listAnswers << pageOf({recording, meetingWith(QStringLiteral("paused"), meetingpb::MEETING_STATUS_PAUSED),
                                     meetingWith(QStringLiteral("done"), meetingpb::MEETING_STATUS_COMPLETED),
                                     meetingWith(QStringLiteral("final"), meetingpb::MEETING_STATUS_FINALIZED),
                                     meetingWith(QStringLiteral("err"), meetingpb::MEETING_STATUS_ERROR)});
    QVERIFY(h.listLoaded());
    // Pairs a meeting id with its icon name. The failed meeting gets the plain outlined circle,
    // not a symbol of its own.
    const QList<std::pair<QString, QString>> expected{{"rec", "fiber_manual_record"},
                                                      {"paused", "pause_circle"},
                                                      {"done", "check_circle"},
                                                      {"final", "verified"},
                                                      {"err", "circle_outlined"}};
    for (const auto &[id, icon] : expected) {
        // Row names end in the meeting id, so a row can be found without knowing its position.
        QWidget *row = h.find(QStringLiteral("meeting_list_tile_") + id);
        QVERIFY2(row, qPrintable(id));
        auto *label = row->findChild<QLabel *>(MCPDebugKeys::meetingListStatusIcon());
        QCOMPARE(label->property("iconName").toString(), icon);
        QCOMPARE(label->property("iconSize").toInt(), id == QLatin1String("rec") ? 12 : 16);
    }
    const QString withDuration = h.find(QStringLiteral("meeting_list_tile_rec"))
                                     ->findChild<QLabel *>(MCPDebugKeys::meetingListTileSubtitle())
                                     ->text();
    QVERIFY2(withDuration.endsWith(QStringLiteral("1h2m")), qPrintable(withDuration));
    const QString dateOnly = h.find(QStringLiteral("meeting_list_tile_done"))
                                 ->findChild<QLabel *>(MCPDebugKeys::meetingListTileSubtitle())
                                 ->text();
    // This meeting is given no duration, so the subtitle should be the date alone; a space would
    // point to a second part.
    QVERIFY2(!dateOnly.contains(QLatin1Char(' ')), qPrintable(dateOnly));
}

void TestMeetingPage::refreshShowsSkeleton()
{
    PageHarness h;
    // No answer is queued, and the list loads as empty, which the check for the empty text below
    // confirms.
    QVERIFY(h.listLoaded());
    // Set after the first load, so that one is answered at once and just the refresh waits for the
    // clock. Setting it earlier would leave listLoaded waiting.
    h.client->holdTimers = &h.clock;
    QWidget *side = h.find(QStringLiteral("meeting_side_list"));
    // Checks visibility relative to the side list, so that the empty text and the skeleton can be
    // told apart while both may exist as widgets.
    auto shownIn = [side](const QString &name) {
        QWidget *w = side->findChild<QWidget *>(name);
        return w && w->isVisibleTo(side);
    };
    QVERIFY(shownIn(MCPDebugKeys::meetingListEmpty()));
    side->findChild<QToolButton *>(MCPDebugKeys::meetingRefreshListButton())->click();
    QVERIFY(pumpUntil([&] { return shownIn(MCPDebugKeys::meetingListSkeleton()); }));
    QCOMPARE(side->findChild<QWidget *>(MCPDebugKeys::meetingListSkeleton())->findChildren<ShimmerListTile *>().size(),
             12);
    // Moves the clock on to release the held answer; until then the skeleton has to stay.
    h.clock.advance(std::chrono::milliseconds(100));
    QVERIFY(pumpUntil([&] { return shownIn(MCPDebugKeys::meetingListEmpty()); }));
    // One request from the first load and one from the refresh; a third would mean that a click
    // loads twice.
    QCOMPARE(h.client->listRequests.size(), 2);
}

void TestMeetingPage::deleteFlow()
{
    PageHarness h;
    h.client->listAnswers << pageOf(statusMeetings());
    QVERIFY(h.listLoaded());
    h.select(QStringLiteral("done"));
    auto *panel = h.find<MeetingListPanel>(MCPDebugKeys::meetingListPanel());
    // Marks the meeting as the one being recorded. Deleting it then has to end in a warning,
    // before a dialog is opened.
    h.set(recordingMeetingIdProvider, std::optional<QString>(QStringLiteral("done")));
    // Index 2 is "done" in the order given by statusMeetings, the meeting that is also selected.
    panel->confirmDelete(h.container->read(meetingListProvider).value().at(2));
    QCOMPARE(h.last(AppFeedbackSeverity::warning)->message, QStringLiteral("正在录制中，无法删除"));
    QVERIFY(!MeetingViewHarness::openDialog());
    h.set(recordingMeetingIdProvider, std::optional<QString>());
    panel->confirmDelete(h.container->read(meetingListProvider).value().at(2));
    QDialog *dialog = MeetingViewHarness::openDialog();
    QVERIFY(dialog);
    QVERIFY(hasLabel(dialog, QStringLiteral("确定删除会议「周会」吗？\n此操作不可恢复。")));
    MeetingViewHarness::buttonWithText(dialog, QStringLiteral("删除"))->click();
    // Deleting the selected meeting must clear the selection too, or the page would go on showing
    // a meeting that is gone.
    QVERIFY(pumpUntil([&] { return !h.container->read(selectedMeetingIdProvider).has_value(); }));
    QCOMPARE(h.client->deleteRequests.value(0).meeting_id(), std::string("done"));
}

void TestMeetingPage::nearEndLoadsOnce()
{
    // The low window makes thirty rows overflow, which gives the scroll bar the range this test
    // needs.
    PageHarness h(true, QSize(1000, 400));
    QList<meetingpb::Meeting> many;
    for (int i = 0; i < 30; ++i)
        many << meetingWith(QStringLiteral("m%1").arg(i), meetingpb::MEETING_STATUS_CREATED);
    h.client->listAnswers << pageOf(many, QStringLiteral("t2"));
    QVERIFY(h.listLoaded());
    // Lets the layout settle first, since the scroll range is read further down.
    QCoreApplication::processEvents();
    auto *list = h.find<QListWidget>(MCPDebugKeys::meetingList());
    // The spinner row is there as soon as a next page exists, before that page has been requested.
    QVERIFY(list->findChild<QProgressBar *>(MCPDebugKeys::meetingListMoreSpinner()));
    QCOMPARE(h.client->listRequests.size(), 1);
    // Holding the next answer keeps the load running while the bar moves on, which is the
    // situation in which a second request could slip out.
    h.client->holdTimers = &h.clock;
    QScrollBar *bar = list->verticalScrollBar();
    // With a smaller range, the position 200 short of the end would be clamped to 0 and the next
    // check would prove nothing.
    QVERIFY(bar->maximum() > 200);
    // 200 from the end is still too far away to start a load.
    bar->setValue(bar->maximum() - 200);
    QCOMPARE(h.client->listRequests.size(), 1);
    // Two moves near the end while a load is pending must add one request in total, and it has to
    // carry the token of the first answer.
    bar->setValue(bar->maximum() - 100);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    QCOMPARE(h.client->listRequests.size(), 2);
    QCOMPARE(h.client->listRequests.at(1).page_token(), std::string("t2"));
}

void TestMeetingPage::createRejectsBlankTitle()
{
    PageHarness h;
    QVERIFY(h.listLoaded());
    h.page->showCreateDialog();
    QDialog *dialog = MeetingViewHarness::openDialog(MCPDebugKeys::meetingCreateDialog());
    // Three blanks are not an empty string, so the check has to trim first. The refusal sends no
    // request and leaves the dialog open for another try.
    dialog->findChild<QLineEdit *>(MCPDebugKeys::meetingCreateTitleField())->setText(QStringLiteral("   "));
    dialog->findChild<QPushButton *>(MCPDebugKeys::meetingCreateSubmitButton())->click();
    QCOMPARE(h.last(AppFeedbackSeverity::warning)->message, QStringLiteral("请输入会议标题"));
    QVERIFY(h.client->createRequests.isEmpty());
    QVERIFY(dialog->isVisible());
}

void TestMeetingPage::createBusyThenFailure()
{
    PageHarness h;
    QVERIFY(h.listLoaded());
    h.client->holdTimers = &h.clock;
    // Failures are registered under the client method's name. With the clock hold above, the error
    // arrives late enough for the busy state to be seen.
    h.client->failures.insert(QStringLiteral("createMeeting"), std::make_exception_ptr(std::runtime_error("boom")));
    h.page->showCreateDialog();
    QDialog *dialog = MeetingViewHarness::openDialog(MCPDebugKeys::meetingCreateDialog());
    auto *title = dialog->findChild<QLineEdit *>(MCPDebugKeys::meetingCreateTitleField());
    auto *description = dialog->findChild<QPlainTextEdit *>(MCPDebugKeys::meetingCreateDescriptionField());
    auto *submit = dialog->findChild<QPushButton *>(MCPDebugKeys::meetingCreateSubmitButton());
    auto *cancel = dialog->findChild<QPushButton *>(MCPDebugKeys::meetingCreateCancelButton());
    title->setText(QStringLiteral("评审"));
    description->setPlainText(QStringLiteral("说明"));
    submit->click();
    // Both buttons are locked while the request runs, so it can be neither sent twice nor
    // cancelled halfway.
    QVERIFY(!submit->isEnabled());
    QVERIFY(!cancel->isEnabled());
    QVERIFY(dialog->findChild<QProgressBar *>(MCPDebugKeys::meetingCreateSpinner())->isVisible());
    h.clock.advance(std::chrono::milliseconds(100));
    // The submit button being enabled again marks the end of the attempt; the error message is
    // read after that.
    QVERIFY(pumpUntil([&] { return submit->isEnabled(); }));
    QCOMPARE(h.last(AppFeedbackSeverity::error)->message, QStringLiteral("创建失败，请检查后端连接"));
    QVERIFY(dialog->isVisible());
    // After a failure the typed text has to survive, so the user can retry without entering it
    // again.
    QCOMPARE(title->text(), QStringLiteral("评审"));
    QCOMPARE(description->toPlainText(), QStringLiteral("说明"));
    QVERIFY(cancel->isEnabled());
    QCOMPARE(submit->text(), QStringLiteral("创建"));
}

// As the Q_OBJECT class is defined in this .cpp, its moc code is included after it.
APP_TEST(TestMeetingPage)
#include "test_meeting_page.moc"
