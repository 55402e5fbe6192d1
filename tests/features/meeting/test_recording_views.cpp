/*
 * Drives the meeting recording bar, the audio settings dialog and button, the device selectors and
 * the post-processing panel through Qt Test. A test usually builds a harness, writes state into
 * providers with set(), pumps, and compares what the widgets then show. In the other direction it
 * clicks a widget and reads back the providers, the requests the scripted client recorded or the
 * feedback messages. Failures and answers for the client are queued before the action that uses
 * them, because the widgets reach it through the controller. Harnesses are local to a test or a
 * loop pass, so state does not carry over between them, while open dialogs are closed after each
 * run.
 */
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/meeting.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/icons/app_icons.h"
#include "features/meeting/ui/widgets/audio_processing_settings.h"
#include "features/meeting/ui/widgets/postprocess/meeting_postprocess_progress_panel.h"
#include "features/meeting/ui/widgets/recording_controls.h"

#include "features/meeting/meeting_view_test_support.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtGui/QStandardItemModel>
#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace mas = meeting_audio_settings;

namespace {

// The elapsed time the bar shows; empty while the timer is hidden.
QString timerText(const QWidget *bar)
{
    // The bar must contain the label, since the pointer is used without a check. isHidden() looks
    // at the label's own flag, so the result does not depend on the window being on screen.
    const auto *timer = bar->findChild<QLabel *>(MCPDebugKeys::meetingRecordingTimer());
    return timer->isHidden() ? QString() : timer->text();
}

// The colour a label or button is styled with, as its style sheet states it.
bool styledWith(const QWidget *widget, const QString &property, const QColor &color)
{
    // This is a plain substring match: property, colon, one space, colour, semicolon. The bar's
    // style sheets have to keep that exact spacing for the colour checks to pass.
    return widget->styleSheet().contains(QStringLiteral("%1: %2;").arg(property, ThemeContextX::cssColor(color)));
}

// The glyph a button draws, compared pixel for pixel with the named icon.
bool showsIcon(const QAbstractButton *button, const QString &name, const QColor &color, int size)
{
    // Both sides are rendered at the same size, so a difference in name, colour or size makes the
    // images unequal. pixmap(size) asks for the normal icon mode, which lets a disabled button be
    // compared with the same plain glyph.
    return button->icon().pixmap(size).toImage() == AppIcons::icon(name, color, size).pixmap(size).toImage();
}

// What the post-processing panel shows.
QString panelStatus(const QWidget &panel)
{
    // Reads the eliding label's whole text, so expected strings can be written in full even for a
    // panel that was given no layout.
    return panel.findChild<ElidingLabel *>(MCPDebugKeys::meetingPostprocessStatus())->fullText();
}

QString panelPercent(const QWidget &panel)
{
    return panel.findChild<QLabel *>(MCPDebugKeys::meetingPostprocessPercent())->text();
}

QString panelDetail(const QWidget &panel)
{
    return panel.findChild<ElidingLabel *>(MCPDebugKeys::meetingPostprocessDetail())->fullText();
}

int panelBarValue(const QWidget &panel)
{
    // The raw bar position. The ratio rows expect a scale of 0 to 1000, so 0.345 reads as 345.
    return panel.findChild<QProgressBar *>(MCPDebugKeys::meetingPostprocessBar())->value();
}

// The control buttons are rebuilt together, so their creation order is their order in the row.
QList<QToolButton *> panelButtons(const QWidget &panel)
{
    // Searches direct children, so a control button has to be parented to the panel itself to be
    // found. The order matters to the callers: panelStates compares it with the expected keys, and
    // panelControlsReachController clicks the first entry.
    return panel.findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
}

// A bar for meeting m1 at the foot of the harness window.
struct BarHarness : MeetingViewHarness
{
    // The default status of 1 gives a bar that can start recording. The window is shown and pumped
    // here because isVisible() is false for a child whose window is hidden, and most bar tests
    // check visibility straight away. The stretch above the bar keeps it at the bottom of the
    // window.
    explicit BarHarness(int status = 1, const QString &language = {}, QSize size = QSize(1000, 200))
        : MeetingViewHarness(language, false, size)
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch();
        bar = new RecordingControls(*container, QStringLiteral("m1"), status, &window);
        // Counts the signal instead of acting on it, so stopFlow can tell one summary request from
        // none or from a repeated one.
        QObject::connect(bar, &RecordingControls::summaryRequested, [this] { ++summaryRequests; });
        column->addWidget(bar);
        window.show();
        pump();
    }

    // Looks a widget up by object name inside the bar. The QWidget default suits checks that need
    // just visibility or geometry; name the class when its own methods are called. The result is
    // null if the name or the class does not match.
    template <typename W = QWidget>
    W *find(const QString &name) const
    {
        return bar->findChild<W *>(name);
    }
    QPushButton *start() const { return find<QPushButton>(MCPDebugKeys::meetingStartRecordingButton()); }
    // Scripted start to recording on m1.
    void record() { driveLiveStart(controller(), *client, *endpoint, QStringLiteral("m1")); }

    // Parented to the window, which deletes it; the harness just keeps the pointer.
    RecordingControls *bar = nullptr;
    int summaryRequests = 0;
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data runs first and fills the table
// for the slot it is named after, so the column names there must match the QFETCH names in the
// test. The visible Chinese texts are part of what is checked, so a wording change in the widgets
// has to be made here too.
class TestRecordingViews final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, also when a check failed
    // and the function returned early. Without it a dialog left open by one run could be picked up
    // by openDialog() in the next.
    void cleanup() { MeetingViewHarness::closeDialogs(); }

    void startButtonFollowsStatus_data();
    void startButtonFollowsStatus();
    void otherMeetingRecording();
    void recordingHereShowsTimerAndActions();
    void interpretationWithoutSnapshot();
    void timerFormat_data();
    void timerFormat();
    void outputSelectorFollowsHeadphone();
    void compactBarWrapsSelectors();
    void firstFrameLoadsDevicesAndPostprocess();
    void startFailureShowsNoticeAndErrorLine();
    void busyStartKeepsButton();
    void stopFlow_data();
    void stopFlow();

    void headphoneSettlesSource_data();
    void headphoneSettlesSource();
    void sourceMovesTarget();
    void bilingualOffHidesTranslation();
    void engineMenuFollowsCapabilities();
    void settingsButtonNamesMode();
    void deviceSelectorItems();
    void deviceMenuWidth_data();
    void deviceMenuWidth();

    void panelHiddenWithoutSnapshot();
    void panelRatio_data();
    void panelRatio();
    void panelStates_data();
    void panelStates();
    void panelControlsReachController();

    void screens_data();
    void screens();
};

void TestRecordingViews::startButtonFollowsStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("finished");
    // Statuses 0 to 3 can still be recorded and 4 to 7 count as finished: status 3 expects an
    // enabled start button, status 4 the disabled completed one.
    for (int status = 0; status <= 7; ++status)
        QTest::addRow("status %d", status) << status << (status >= 4);
}

// Checks the idle bar for one status: text, enabled state, glyph and background all have to switch
// together between startable and finished.
void TestRecordingViews::startButtonFollowsStatus()
{
    QFETCH(int, status);
    QFETCH(bool, finished);
    BarHarness h(status);
    QPushButton *start = h.start();
    QVERIFY(start && start->isVisible());
    const StatusVisualTheme palette = ThemeContextX::statusVisual(h.bar);
    QCOMPARE(start->text(), finished ? QStringLiteral("会议已完成") : QStringLiteral("开始录制"));
    QCOMPARE(start->isEnabled(), !finished);
    // Both states draw the glyph in onError at size 18, so the glyph and the background are what
    // tell them apart.
    const QColor onError = ThemeContextX::of(h.bar).colorScheme.onError;
    QVERIFY(showsIcon(start, finished ? QStringLiteral("check_circle") : QStringLiteral("mic"), onError, 18));
    // The opposite glyph must not match. This guards the check above against passing because both
    // names render the same picture, for example a blank one.
    QVERIFY(!showsIcon(start, finished ? QStringLiteral("mic") : QStringLiteral("check_circle"), onError, 18));
    QVERIFY(styledWith(start, QStringLiteral("background"), finished ? palette.neutral : palette.error));
    // Before a start: the selectors and the settings, no timer.
    QVERIFY(h.find(QStringLiteral("meeting_input_device_selector"))->isVisible());
    QVERIFY(h.find(MCPDebugKeys::meetingAudioSettingsButton())->isVisible());
    QVERIFY(timerText(h.bar).isEmpty());
}

void TestRecordingViews::otherMeetingRecording()
{
    // Status 1 could otherwise start and status 5 is finished. Together they show that a finished
    // meeting keeps its completed text even while another meeting records, and that the button is
    // disabled in both cases.
    for (const int status : {1, 5}) {
        BarHarness h(status);
        // The bar belongs to m1, so an m2 id with a recording state makes it a bystander: no
        // selectors, no settings, no timer and no stop button.
        h.set(recordingMeetingIdProvider, std::optional<QString>(QStringLiteral("m2")));
        h.set(recordingStateProvider, RecordingState::recording);
        pump();
        QPushButton *start = h.start();
        QVERIFY(start->isVisible());
        QCOMPARE(start->text(), status >= 4 ? QStringLiteral("会议已完成") : QStringLiteral("其他会议录制中"));
        QVERIFY(!start->isEnabled());
        QVERIFY(styledWith(start, QStringLiteral("background"), ThemeContextX::statusVisual(h.bar).neutral));
        QVERIFY(!h.find(QStringLiteral("meeting_input_device_selector"))->isVisible());
        QVERIFY(!h.find(MCPDebugKeys::meetingAudioSettingsButton())->isVisible());
        QVERIFY(timerText(h.bar).isEmpty());
        QVERIFY(!h.find(QStringLiteral("meeting_stop_recording_button"))->isVisible());
    }
}

// Walks one bar through recording, paused and a missing meeting id, checking at each step which
// controls are visible.
void TestRecordingViews::recordingHereShowsTimerAndActions()
{
    BarHarness h;
    h.set(recordingMeetingIdProvider, std::optional<QString>(QStringLiteral("m1")));
    h.set(recordingStateProvider, RecordingState::recording);
    // 5 * 60 + 7 is 307 seconds, given as 307000 ms, which the timer has to show as 05:07.
    h.set(recordingElapsedProvider, std::chrono::milliseconds((5 * 60 + 7) * 1000));
    pump();
    const StatusVisualTheme palette = ThemeContextX::statusVisual(h.bar);
    QCOMPARE(timerText(h.bar), QStringLiteral("05:07"));
    auto *timer = h.find<QLabel>(MCPDebugKeys::meetingRecordingTimer());
    QVERIFY(styledWith(timer, QStringLiteral("color"), palette.error));
    QCOMPARE(h.find<QLabel>(MCPDebugKeys::meetingRecordingTimer())->font().family(), QStringLiteral("monospace"));
    QVERIFY(!h.start()->isVisible());
    QVERIFY(h.find(MCPDebugKeys::meetingInterpretationButton())->isVisible());
    // These pointers are used again after the state changes below, so the bar has to keep its
    // buttons alive and toggle their visibility rather than rebuild them.
    auto *pause = h.find<RecordingControlButton>(QStringLiteral("meeting_pause_recording_button"));
    auto *resume = h.find<RecordingControlButton>(QStringLiteral("meeting_resume_recording_button"));
    auto *stop = h.find<RecordingControlButton>(QStringLiteral("meeting_stop_recording_button"));
    QVERIFY(pause->isVisible() && !resume->isVisible() && stop->isVisible());
    QCOMPARE(pause->text(), QStringLiteral("暂停录制"));
    QCOMPARE(stop->text(), QStringLiteral("停止录制"));
    QCOMPARE(stop->tone(), palette.error);
    QVERIFY(!h.find(QStringLiteral("meeting_input_device_selector"))->isVisible());

    // Pausing swaps pause for resume and turns the timer from the error colour to the warning
    // colour. The timer itself stays.
    h.set(recordingStateProvider, RecordingState::paused);
    pump();
    QVERIFY(!pause->isVisible() && resume->isVisible());
    QCOMPARE(resume->text(), QStringLiteral("继续录制"));
    QCOMPARE(resume->tone(), palette.success);
    QVERIFY(styledWith(timer, QStringLiteral("color"), palette.warning));

    // Recording, but no meeting id recorded: no buttons at all.
    h.set(recordingMeetingIdProvider, std::optional<QString>());
    // The state provider still holds paused from the step above, when the resume button was
    // visible. Clearing the id alone is therefore what has to hide it.
    pump();
    for (const QString &key :
         {MCPDebugKeys::meetingStartRecordingButton(), QStringLiteral("meeting_stop_recording_button"),
          QStringLiteral("meeting_resume_recording_button")})
        QVERIFY2(!h.find(key)->isVisible(), qPrintable(key));
}

// Covers the interpretation button without a live snapshot, then with interpretation on, then off.
// Availability decides whether it can be clicked; the enabled flag decides glyph and tooltip.
void TestRecordingViews::interpretationWithoutSnapshot()
{
    BarHarness h;
    h.set(recordingMeetingIdProvider, std::optional<QString>(QStringLiteral("m1")));
    h.set(recordingStateProvider, RecordingState::recording);
    pump();
    auto *toggle = h.find<QToolButton>(MCPDebugKeys::meetingInterpretationButton());
    // With no snapshot the button is shown but disabled, and its tooltip says what has to be set
    // up first.
    QVERIFY(!toggle->isEnabled());
    const QColor idle = ThemeContextX::of(h.bar).colorScheme.onSurfaceVariant;
    QVERIFY(showsIcon(toggle, QStringLiteral("volume_off"), idle, 22));
    QCOMPARE(toggle->toolTip(), QStringLiteral("请先开启双语字幕并安装语音模型"));

    meetingpb::MeetingLiveSessionSnapshot snapshot = liveSnapshot(3);
    snapshot.set_interpretation_available(true);
    snapshot.set_interpretation_enabled(true);
    h.set(meetingLiveSnapshotProvider, std::optional(snapshot));
    pump();
    QVERIFY(toggle->isEnabled());
    QVERIFY(showsIcon(toggle, QStringLiteral("volume_up"), idle, 22));
    QVERIFY(!showsIcon(toggle, QStringLiteral("volume_off"), idle, 22));
    QCOMPARE(toggle->toolTip(), QStringLiteral("关闭耳机实时翻译"));
    // The provider was given a copy of the snapshot, so changing the local message has no effect
    // until it is set again. Availability stays true, which leaves the enabled flag as the one
    // difference.
    snapshot.set_interpretation_enabled(false);
    h.set(meetingLiveSnapshotProvider, std::optional(snapshot));
    pump();
    QCOMPARE(toggle->toolTip(), QStringLiteral("开启耳机实时翻译"));
}

// The rows cover the points where the format changes. Below one hour it is mm:ss; from 3600
// seconds an hour field is added, padded to two digits and free to grow, so 100 hours reads
// 100:00:00. For 3723 seconds the split is 1 * 3600 + 2 * 60 + 3, giving 01:02:03.
void TestRecordingViews::timerFormat_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00";
    QTest::newRow("5 min 7 s") << qint64(5 * 60 + 7) << "05:07";
    QTest::newRow("59:59") << qint64(59 * 60 + 59) << "59:59";
    QTest::newRow("1 h") << qint64(3600) << "01:00:00";
    QTest::newRow("1:02:03") << qint64(3723) << "01:02:03";
    QTest::newRow("100 h") << qint64(100 * 3600) << "100:00:00";
}

void TestRecordingViews::timerFormat()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    // The extra 999 ms proves that part seconds are cut off and not rounded. The zero row passes
    // 999 ms and still expects 00:00; the 59:59 row passes 3599999 ms and must not roll over to an
    // hour.
    QCOMPARE(formatRecordingDuration(std::chrono::milliseconds(seconds * 1000 + 999)), text);
}

void TestRecordingViews::outputSelectorFollowsHeadphone()
{
    BarHarness h;
    QWidget *input = h.find(QStringLiteral("meeting_input_device_selector"));
    QWidget *output = h.find(MCPDebugKeys::meetingOutputDeviceSelector());
    QVERIFY(input->isVisible() && !output->isVisible());
    // The output selector depends on this setting alone here: it was hidden a moment ago and has
    // to appear after one pump.
    h.set(headphoneLiveTranslationProvider, true);
    pump();
    QVERIFY(output->isVisible());
    // Beside the microphone, on the same line.
    QCOMPARE(output->geometry().center().y(), input->geometry().center().y());
    QVERIFY(output->geometry().left() > input->geometry().right());
}

// A 560 pixel window gives the compact layout, with the selectors stacked at full width. Widening
// the same bar to 900 has to bring them back onto one line.
void TestRecordingViews::compactBarWrapsSelectors()
{
    BarHarness h(1, {}, QSize(560, 300));
    h.set(headphoneLiveTranslationProvider, true);
    pump();
    QVERIFY(h.bar->isCompactLayout());
    QWidget *input = h.find(QStringLiteral("meeting_input_device_selector"));
    QWidget *output = h.find(MCPDebugKeys::meetingOutputDeviceSelector());
    // The 32 is a 16 pixel margin on each side, the same 16 that the start button's right edge is
    // measured against further down.
    const int full = h.bar->contentsRect().width() - 32;
    QCOMPARE(input->width(), full);
    QCOMPARE(output->width(), full);
    QVERIFY(output->geometry().top() > input->geometry().bottom());
    // The start button sits at the end of its row.
    QPushButton *start = h.start();
    // Maps the button's right edge into the bar's coordinates, because the button may sit inside a
    // nested row. One pixel of slack is allowed in the comparison.
    const QPoint startRight = start->mapTo(h.bar, QPoint(start->width(), 0));
    QVERIFY(std::abs(startRight.x() - (h.bar->width() - 16)) <= 1);

    // Resizes the existing bar instead of building a new one, so the switch out of compact mode is
    // tested on a live layout.
    h.window.resize(900, 300);
    pump();
    QVERIFY(!h.bar->isCompactLayout());
    QCOMPARE(output->geometry().center().y(), input->geometry().center().y());
}

// Checks when the bar asks for post-processing state: once after it first appears, once more when
// it moves to another meeting, and not when just the status changes.
void TestRecordingViews::firstFrameLoadsDevicesAndPostprocess()
{
    BarHarness h;
    h.endpoint->devices = {endpointDevice(QStringLiteral("mic-1"), AudioEndpointDeviceKind::input),
                           endpointDevice(QStringLiteral("out-1"), AudioEndpointDeviceKind::output)};
    // The harness pumped once already: the first frame ran with no devices.
    QVERIFY(pumpUntil([&] { return h.client->postprocessGetRequests.size() == 1; }));
    QCOMPARE(QString::fromStdString(h.client->postprocessGetRequests[0].meeting_id()), QStringLiteral("m1"));
    // A new meeting id must bring a second request carrying that id.
    h.bar->setMeeting(QStringLiteral("m2"), 1);
    QVERIFY(pumpUntil([&] { return h.client->postprocessGetRequests.size() == 2; }));
    QCOMPARE(QString::fromStdString(h.client->postprocessGetRequests[1].meeting_id()), QStringLiteral("m2"));
    // Same id, new status. The pump gives a stray request time to show up before the count is
    // compared, and it must still be 2. Status 6 is in the finished range, so the button text has
    // to change without a reload.
    h.bar->setMeeting(QStringLiteral("m2"), 6);
    pump();
    QCOMPARE(h.client->postprocessGetRequests.size(), 2);
    QCOMPARE(h.start()->text(), QStringLiteral("会议已完成"));
}

void TestRecordingViews::startFailureShowsNoticeAndErrorLine()
{
    BarHarness h;
    // The failure is registered under the client call's name before the click, so the start fails
    // when it tries to create the live session.
    h.client->failures.insert(
        QStringLiteral("createLiveSession"),
        std::make_exception_ptr(StateError(QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版"))));
    h.start()->click();
    QVERIFY(pumpUntil([&] { return h.last(AppFeedbackSeverity::error).has_value(); }));
    const QString shown = h.last(AppFeedbackSeverity::error)->message;
    QVERIFY2(shown.startsWith(QStringLiteral("启动录制失败：")), qPrintable(shown));
    // The bar's own error line has to end up with exactly the text of the notice, prefix included.
    // It is waited for separately because it may be filled later than the notice.
    QVERIFY(pumpUntil([&] { return h.bar->errorText() == shown; }));
    QCOMPARE(h.find<QLabel>(MCPDebugKeys::meetingRecordingError())->accessibleName(), shown);
    // A failed start must leave the button visible and enabled so the user can try again.
    QVERIFY(h.start()->isVisible() && h.start()->isEnabled());
}

// Holds one start half way and clicks the button for a second one. The second must be refused with
// a message and must not disturb the button.
void TestRecordingViews::busyStartKeepsButton()
{
    BarHarness h;
    // A start held inside the endpoint's open keeps the controller busy.
    h.endpoint->openGate = AsyncResult<void>();
    // The answer for creating the session has to be queued before the launch, or the first start
    // would not get as far as opening the audio endpoint.
    h.client->liveCreateAnswers << createdSession();
    auto first = launch(h.controller().startRecording(QStringLiteral("m1")));
    // Waiting for the open request proves the first start has reached the gate. Clicking earlier
    // would test some other stage of the start.
    QVERIFY(pumpUntil([&] { return !h.endpoint->openRequests.isEmpty(); }));
    h.start()->click();
    QVERIFY(pumpUntil([&] { return h.last(AppFeedbackSeverity::error).has_value(); }));
    QCOMPARE(h.last(AppFeedbackSeverity::error)->message, QStringLiteral("录制操作正在进行中，请稍候"));
    // The refusal appears as it is, without the start-failed prefix that
    // startFailureShowsNoticeAndErrorLine expects.
    QCOMPARE(h.bar->errorText(), QStringLiteral("录制操作正在进行中，请稍候"));
    QVERIFY(h.start()->isVisible() && h.start()->isEnabled());
    // The stop is issued while the start is still held, then the gate is opened so the start can
    // run to its end. Waiting for done keeps that task from being left pending when the harness
    // goes away.
    fireAndForget(h.controller().stopRecording(false));
    h.endpoint->openGate->resolve();
    QVERIFY(pumpUntil([&] { return first->done; }));
}

// Each row is one path through the two questions. An empty summary means that the second question
// must not appear, which holds for a cancelled stop and for a stop whose final call fails.
void TestRecordingViews::stopFlow_data()
{
    QTest::addColumn<QString>("answer"); // stop question: "cancel" or "stop"
    QTest::addColumn<bool>("finishFails");
    QTest::addColumn<QString>("summary"); // "now", "later" or "" (no question)
    QTest::addColumn<int>("requests");
    QTest::newRow("cancelled") << "cancel" << false << "" << 0;
    QTest::newRow("stopped, summary now") << "stop" << false << "now" << 1;
    QTest::newRow("stopped, summary later") << "stop" << false << "later" << 0;
    QTest::newRow("stop failed") << "stop" << true << "" << 0;
}

void TestRecordingViews::stopFlow()
{
    QFETCH(QString, answer);
    QFETCH(bool, finishFails);
    QFETCH(QString, summary);
    QFETCH(int, requests);
    BarHarness h;
    h.record();
    // The rest of the test depends on the scripted start having worked, so this is checked before
    // anything is clicked.
    QVERIFY(h.container->read(recordingStateProvider) == RecordingState::recording);
    // The answer for the stop call, queued before the question is opened. The cancelled row
    // returns without confirming.
    h.client->controlAnswers << liveResponse(5);
    if (finishFails)
        h.client->failures.insert(QStringLiteral("controlLiveSession"),
                                  std::make_exception_ptr(StateError(QStringLiteral("finish refused"))));

    h.find<QPushButton>(QStringLiteral("meeting_stop_recording_button"))->click();
    // Read directly after the click with no pump between, so the question has to be open by the
    // time click() returns, and click() must not block until it is answered.
    QDialog *question = MeetingViewHarness::openDialog();
    QVERIFY(question);
    QVERIFY(Screens::visibleTexts(question).contains(QStringLiteral("确定停止录制吗？录音文件将自动保存。")));
    if (answer == QLatin1String("cancel")) {
        MeetingViewHarness::buttonWithText(question, QStringLiteral("取消"))->click();
        pump();
        QVERIFY(h.container->read(recordingStateProvider) == RecordingState::recording);
        // Accepts either no control call at all or exactly one control request, counted from the
        // scripted start onwards.
        QVERIFY(!h.client->calls.contains(QStringLiteral("controlLiveSession"))
                || h.client->controlRequests.size() == 1);
        return;
    }
    question->findChild<QPushButton *>(MCPDebugKeys::meetingConfirmStopButton())->click();
    // Idle is expected in the failing row as well: an error from the final call must not leave the
    // bar stuck in recording.
    QVERIFY(pumpUntil([&] { return h.container->read(recordingStateProvider) == RecordingState::idle; }));
    // Gives the summary question time to open. Without this the check that there is none could
    // pass too early.
    pump();
    QDialog *ask = MeetingViewHarness::openDialog();
    if (summary.isEmpty()) {
        QVERIFY(!ask);
    } else {
        QVERIFY(ask);
        QVERIFY(Screens::visibleTexts(ask).contains(QStringLiteral("生成会议总结")));
        // focusWidget() names the child that holds focus within its own window, so this works even
        // when the test window is not the active one. It fixes the summary-now button as the
        // default choice.
        QCOMPARE(ask->focusWidget(), ask->findChild<QPushButton *>(MCPDebugKeys::meetingSummaryNowButton()));
        ask->findChild<QPushButton *>(summary == QLatin1String("now") ? MCPDebugKeys::meetingSummaryNowButton()
                                                                      : QStringLiteral("meeting_summary_later_button"))
            ->click();
        pump();
    }
    // Choosing now must emit the signal exactly once; later, cancel and failure must leave the
    // count at 0.
    QCOMPARE(h.summaryRequests, requests);
}

// ---- Audio settings ----

void TestRecordingViews::headphoneSettlesSource_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("source");
    // clang-format off
    QTest::newRow("target en-US") << "en-US"
                                  << "zh-CN";
    QTest::newRow("target zh-CN") << "zh-CN"
                                  << "en-US";
    // clang-format on
}

void TestRecordingViews::headphoneSettlesSource()
{
    QFETCH(QString, target);
    QFETCH(QString, source);
    MeetingViewHarness h;
    // The target is set before the dialog opens, because the source is worked out from it when the
    // headphone switch is clicked.
    h.set(meetingTargetLanguageProvider, target);
    AudioProcessingSettingsDialog::open(&h.window, *h.container);
    QDialog *dialog = MeetingViewHarness::openDialog(MCPDebugKeys::meetingAudioSettingsDialog());
    QVERIFY(dialog);
    dialog->findChild<ToggleSwitch *>(MCPDebugKeys::meetingHeadphoneSwitch())->click();
    QVERIFY(h.container->read(headphoneLiveTranslationProvider));
    // Headphone translation needs bilingual subtitles, so one click has to turn on both. It also
    // marks the source as explicit, which the last part of the test relies on.
    QVERIFY(h.container->read(bilingualSubtitlesProvider));
    QCOMPARE(h.container->read(meetingSourceLanguageProvider), source);
    QVERIFY(h.container->read(meetingSourceLanguageExplicitProvider));
    QVERIFY(dialog->findChild<ToggleSwitch *>(MCPDebugKeys::meetingBilingualSwitch())->isChecked());
    // An explicit source stays when bilingual subtitles go on again.
    mas::setBilingual(*h.container, false);
    // ja-JP differs from both sources in the table, so finding it again afterwards cannot come
    // from the automatic choice.
    mas::chooseSource(*h.container, QStringLiteral("ja-JP"));
    mas::setBilingual(*h.container, true);
    QCOMPARE(h.container->read(meetingSourceLanguageProvider), QStringLiteral("ja-JP"));
}

// Choosing a source must leave a target that differs from it. With en-US as the source, the target
// ends up as zh-CN.
void TestRecordingViews::sourceMovesTarget()
{
    MeetingViewHarness h;
    AudioProcessingSettingsDialog::open(&h.window, *h.container);
    QDialog *dialog = MeetingViewHarness::openDialog();
    auto *source = dialog->findChild<QComboBox *>(MCPDebugKeys::meetingSourceLanguage());
    const int english = source->findData(QStringLiteral("en-US"));
    QVERIFY(english >= 0);
    source->setCurrentIndex(english);
    // Qt emits activated when the user picks an item, not when setCurrentIndex() is called. The
    // signal is therefore sent by hand, after the index has been moved.
    Q_EMIT source->activated(english);
    QCOMPARE(h.container->read(meetingSourceLanguageProvider), QStringLiteral("en-US"));
    QCOMPARE(h.container->read(meetingTargetLanguageProvider), QStringLiteral("zh-CN"));
    QVERIFY(h.container->read(meetingSourceLanguageExplicitProvider));
    // The target menu never offers the source.
    auto *target = dialog->findChild<QComboBox *>(MCPDebugKeys::meetingTargetLanguage());
    QCOMPARE(target->findData(QStringLiteral("en-US")), -1);
    QCOMPARE(target->currentData().toString(), QStringLiteral("zh-CN"));
}

// Follows the language controls through off, on and off again, with the headphone switch used to
// turn translation on and the bilingual switch to turn it off.
void TestRecordingViews::bilingualOffHidesTranslation()
{
    MeetingViewHarness h;
    AudioProcessingSettingsDialog::open(&h.window, *h.container);
    QDialog *dialog = MeetingViewHarness::openDialog();
    auto *bilingual = dialog->findChild<ToggleSwitch *>(MCPDebugKeys::meetingBilingualSwitch());
    auto *source = dialog->findChild<QComboBox *>(MCPDebugKeys::meetingSourceLanguage());
    auto *target = dialog->findChild<QComboBox *>(MCPDebugKeys::meetingTargetLanguage());
    auto *engine = dialog->findChild<QComboBox *>(MCPDebugKeys::meetingTranslationEngine());
    // isVisibleTo(dialog) asks whether the control would show if the dialog did, so the result
    // does not depend on the dialog being on screen.
    QVERIFY(target->isHidden() || !target->isVisibleTo(dialog));
    QCOMPARE(source->itemText(0), QStringLiteral("自动检测"));
    QCOMPARE(source->currentData().toString(), QStringLiteral("auto"));

    dialog->findChild<ToggleSwitch *>(MCPDebugKeys::meetingHeadphoneSwitch())->click();
    QVERIFY(target->isVisibleTo(dialog) && engine->isVisibleTo(dialog));
    // Automatic detection is offered only while bilingual subtitles are off. Turning them on
    // removes the entry and the source settles on zh-CN.
    QCOMPARE(source->findData(QStringLiteral("auto")), -1);
    QCOMPARE(source->currentData().toString(), QStringLiteral("zh-CN"));

    // The reverse of the link above: headphone translation cannot stay on without bilingual
    // subtitles, so both have to go off.
    bilingual->click();
    QVERIFY(!h.container->read(bilingualSubtitlesProvider));
    QVERIFY(!h.container->read(headphoneLiveTranslationProvider));
    QVERIFY(!target->isVisibleTo(dialog) && !engine->isVisibleTo(dialog));
    QCOMPARE(source->itemText(0), QStringLiteral("自动检测"));
    // The automatic entry is back at the top, but the source already settled on stays selected and
    // is not reset to it.
    QCOMPARE(source->currentData().toString(), QStringLiteral("zh-CN"));
    QVERIFY(!dialog->findChild<ToggleSwitch *>(MCPDebugKeys::meetingHeadphoneSwitch())->isChecked());
}

// Runs the engine menu twice, once with the capabilities call failing and once with an answer that
// lists two engines, one of them available. DeepL is the preferred engine in both runs.
void TestRecordingViews::engineMenuFollowsCapabilities()
{
    for (const bool failing : {true, false}) {
        MeetingViewHarness h;
        if (failing) {
            h.client->failures.insert(QStringLiteral("getCapabilities"),
                                      std::make_exception_ptr(StateError(QStringLiteral("unreachable"))));
        } else {
            meetingpb::GetMeetingCapabilitiesResponse capabilities;
            auto *deepl = capabilities.add_translation_engines();
            deepl->set_engine(meetingpb::MEETING_TRANSLATION_ENGINE_DEEPL);
            deepl->set_available(true);
            auto *google = capabilities.add_translation_engines();
            google->set_engine(meetingpb::MEETING_TRANSLATION_ENGINE_GOOGLE);
            google->set_available(false);
            h.client->capabilityAnswers << capabilities;
        }
        h.set(bilingualSubtitlesProvider, true);
        h.set(meetingTranslationEngineProvider, meetingpb::MEETING_TRANSLATION_ENGINE_DEEPL);
        AudioProcessingSettingsDialog::open(&h.window, *h.container);
        // isLoading() turns false after an error as well as after an answer, so the same wait
        // serves both passes.
        QVERIFY(pumpUntil([&] { return !h.container->read(meetingCapabilitiesProvider).isLoading(); }));
        pump();
        QDialog *dialog = MeetingViewHarness::openDialog();
        auto *engine = dialog->findChild<QComboBox *>(MCPDebugKeys::meetingTranslationEngine());
        // Whether an entry can be chosen is stored in the item model, since the combo box has no
        // getter for it. The menu must therefore keep using a QStandardItemModel.
        auto *model = qobject_cast<QStandardItemModel *>(engine->model());
        // The menu lists eight engines whatever the node answers. Availability changes an entry's
        // enabled state and suffix, not its presence or position, which is why fixed indexes are
        // used below.
        QCOMPARE(engine->count(), 8);
        QStringList labels;
        QList<bool> enabled;
        for (int i = 0; i < engine->count(); ++i) {
            labels << engine->itemText(i);
            enabled << model->item(i)->isEnabled();
        }
        if (failing) {
            // When nothing is known about the node, local translation is the one entry left
            // enabled. The other seven are disabled and carry the not-configured suffix.
            QCOMPARE(labels[0], QStringLiteral("本地翻译"));
            QVERIFY(enabled[0]);
            for (int i = 1; i < 8; ++i) {
                QVERIFY2(!enabled[i], qPrintable(labels[i]));
                QVERIFY2(labels[i].endsWith(QStringLiteral(" (未配置)")), qPrintable(labels[i]));
            }
            QCOMPARE(labels[1], QStringLiteral("默认 AI Provider (未配置)"));
            // The preferred engine stays shown through its disabled item.
            QCOMPARE(engine->currentText(), QStringLiteral("DeepL (未配置)"));
        } else {
            QCOMPARE(labels[7], QStringLiteral("DeepL"));
            QVERIFY(enabled[7]);
            QVERIFY(!enabled[0]); // the node did not list the local plug-in
            QVERIFY(!enabled[3]);
            QCOMPARE(engine->currentText(), QStringLiteral("DeepL"));
        }
    }
}

void TestRecordingViews::settingsButtonNamesMode()
{
    MeetingViewHarness h;
    AudioProcessingSettingsButton button(*h.container);
    QCOMPARE(button.text(), QStringLiteral("音频与字幕"));
    QCOMPARE(button.toolTip(), QStringLiteral("会议音频与字幕设置"));
    // Bilingual goes on first and headphone second. Both are then on, and the button has to name
    // the headphone mode, so that one takes priority in the text.
    mas::setBilingual(*h.container, true);
    pump(1);
    QCOMPARE(button.text(), QStringLiteral("双语字幕"));
    mas::setHeadphone(*h.container, true);
    pump(1);
    QCOMPARE(button.text(), QStringLiteral("耳机实时翻译"));
    button.click();
    QDialog *dialog = MeetingViewHarness::openDialog(MCPDebugKeys::meetingAudioSettingsDialog());
    QVERIFY(dialog);
    QVERIFY(Screens::visibleTexts(dialog).contains(QStringLiteral("会议音频与字幕")));
    dialog->findChild<QPushButton *>(MCPDebugKeys::meetingAudioSettingsOk())->click();
    QVERIFY(pumpUntil([&] { return !MeetingViewHarness::openDialog(); }));
    // Closing with OK must leave the setting as it was.
    QVERIFY(h.container->read(headphoneLiveTranslationProvider));
}

// Checks how the device lists become menu entries, how a choice is stored, and that one refresh
// updates the input and the output selector together.
void TestRecordingViews::deviceSelectorItems()
{
    MeetingViewHarness h;
    // The second device has no name, so its id mic-b has to serve as the label.
    h.set(audioInputDevicesProvider, QList<AudioDeviceEntry>{{QStringLiteral("mic-a"), QStringLiteral("USB 麦克风")},
                                                             {QStringLiteral("mic-b"), QString()}});
    MeetingDeviceSelector input(*h.container, 220, false);
    QComboBox *menu = input.menu();
    // Two devices plus the system default, which comes first and shifts each device index by one.
    QCOMPARE(menu->count(), 3);
    QCOMPARE(menu->itemText(0), QStringLiteral("系统默认麦克风"));
    // The default entry carries no data. Choosing it has to clear the stored id to nullopt, as the
    // second activation below shows.
    QVERIFY(!menu->itemData(0).isValid());
    QCOMPARE(menu->itemText(1), QStringLiteral("USB 麦克风"));
    QCOMPARE(menu->itemText(2), QStringLiteral("mic-b"));
    // Sent by hand, since Qt emits this signal for a user's pick. Index 2 is the second device
    // because of the default entry at 0.
    Q_EMIT menu->activated(2);
    QCOMPARE(h.container->read(selectedInputDeviceIdProvider), std::optional<QString>(QStringLiteral("mic-b")));
    Q_EMIT menu->activated(0);
    QCOMPARE(h.container->read(selectedInputDeviceIdProvider), std::nullopt);
    MeetingDeviceSelector output(*h.container, 220, true);
    QCOMPARE(output.menu()->itemText(0), QStringLiteral("系统默认输出设备"));
    QCOMPARE(output.refreshButton()->toolTip(), QStringLiteral("刷新设备列表"));

    // Refresh re-reads both lists through the controller.
    h.endpoint->devices = {endpointDevice(QStringLiteral("mic-c"), AudioEndpointDeviceKind::input),
                           endpointDevice(QStringLiteral("out-c"), AudioEndpointDeviceKind::output)};
    // The refresh is clicked on the output selector, yet both menus must drop to two entries: the
    // default and the one device of their kind. For the input menu that means going from three to
    // two.
    output.refreshButton()->click();
    QVERIFY(pumpUntil([&] { return output.menu()->count() == 2 && menu->count() == 2; }));
    QCOMPARE(menu->itemText(1), QStringLiteral("mic-c label"));
}

// The rows fit a clamp between 120 and 260: 300 is cut to 260, 220 passes unchanged and 80 is
// raised to 120, wider than the limit that was asked for.
void TestRecordingViews::deviceMenuWidth_data()
{
    QTest::addColumn<double>("maxWidth");
    QTest::addColumn<int>("menu");
    QTest::newRow("300") << 300.0 << 260;
    QTest::newRow("220") << 220.0 << 220;
    QTest::newRow("80") << 80.0 << 120;
}

void TestRecordingViews::deviceMenuWidth()
{
    QFETCH(double, maxWidth);
    QFETCH(int, menu);
    QCOMPARE(mas::deviceMenuWidth(maxWidth), menu);
    MeetingViewHarness h;
    MeetingDeviceSelector selector(*h.container, maxWidth, false);
    // The widget has to apply the same limit that the free function returns.
    QCOMPARE(selector.menu()->maximumWidth(), menu);
}

// ---- Post-processing panel ----

void TestRecordingViews::panelHiddenWithoutSnapshot()
{
    MeetingViewHarness h;
    auto *column = new QVBoxLayout(&h.window);
    auto *panel = new MeetingPostprocessProgressPanel(*h.container, &h.window);
    column->addWidget(panel);
    h.window.show();
    pump();
    QVERIFY(panel->isHidden());
    QCOMPARE(panel->height() * int(panel->isVisible()), 0);
    h.set(meetingPostprocessProvider,
          std::optional(postprocessSnapshot(meetingpb::MEETING_POSTPROCESS_STATE_RUNNING,
                                            meetingpb::MEETING_POSTPROCESS_STAGE_QWEN_ASR, 0.25, 3, 12)));
    pump();
    QVERIFY(panel->isVisible());
    // The detail joins the stage name and the progress count, here 3 of 12 segments from the
    // snapshot.
    QCOMPARE(panelDetail(*panel), QStringLiteral("高精度识别 · 3/12"));
    h.set(meetingPostprocessProvider, std::optional<meetingpb::MeetingPostprocessSnapshot>());
    pump();
    QVERIFY(panel->isHidden());
}

// Ratios outside 0 to 1 have to be clamped: 1.3 gives 100% and 1000, -0.2 gives 0% and 0. The text
// is in whole per cent while the bar is finer, so 0.345 shows 35% next to 345.
void TestRecordingViews::panelRatio_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<int>("bar");
    QTest::newRow("above 1") << 1.3 << "100%" << 1000;
    QTest::newRow("below 0") << -0.2 << "0%" << 0;
    QTest::newRow("0.345") << 0.345 << "35%" << 345;
}

void TestRecordingViews::panelRatio()
{
    QFETCH(double, ratio);
    QFETCH(QString, percent);
    QFETCH(int, bar);
    MeetingViewHarness h;
    // The snapshot is set before the panel is built and nothing is pumped, so the panel must read
    // the current value while it is being constructed.
    h.set(meetingPostprocessProvider,
          std::optional(postprocessSnapshot(meetingpb::MEETING_POSTPROCESS_STATE_RUNNING,
                                            meetingpb::MEETING_POSTPROCESS_STAGE_ALIGNING, ratio, 5, 20)));
    MeetingPostprocessProgressPanel panel(*h.container);
    QCOMPARE(panelPercent(panel), percent);
    QCOMPARE(panelBarValue(panel), bar);
    QCOMPARE(panel.accessibleDescription(), percent);
}

// State and stage are stored as plain ints so that rows can hold stages outside the enum, such as
// 99 and 42. The test casts them back. The buttons column lists the object names in row order.
void TestRecordingViews::panelStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("errorCode");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QStringList>("buttons");
    using namespace meetingpb;
    const QString running = QStringLiteral("Qwen 正在精修会议文字");
    QTest::newRow("running aligning") << int(MEETING_POSTPROCESS_STATE_RUNNING)
                                      << int(MEETING_POSTPROCESS_STAGE_ALIGNING) << QString() << running
                                      << QStringLiteral("对齐时间轴 · 5/20")
                                      << QStringList{QStringLiteral("meeting_postprocess_pause_button"),
                                                     QStringLiteral("meeting_postprocess_cancel_button")};
    QTest::newRow("waiting") << int(MEETING_POSTPROCESS_STATE_WAITING) << int(MEETING_POSTPROCESS_STAGE_PREPARING)
                             << QString() << running << QStringLiteral("准备音频 · 5/20")
                             << QStringList{QStringLiteral("meeting_postprocess_pause_button"),
                                            QStringLiteral("meeting_postprocess_cancel_button")};
    QTest::newRow("paused") << int(MEETING_POSTPROCESS_STATE_PAUSED) << int(MEETING_POSTPROCESS_STAGE_LLM_CORRECTION)
                            << QString() << QStringLiteral("Qwen 精修已暂停") << QStringLiteral("LLM 局部校正 · 5/20")
                            << QStringList{QStringLiteral("meeting_postprocess_resume_button"),
                                           QStringLiteral("meeting_postprocess_restart_button"),
                                           QStringLiteral("meeting_postprocess_cancel_button")};
    // An error code replaces the stage and count in the detail line. This one has its own text,
    // and the failed state offers just a restart.
    QTest::newRow("failed, recording invalid")
        << int(MEETING_POSTPROCESS_STATE_FAILED) << int(MEETING_POSTPROCESS_STAGE_PERSISTING)
        << QStringLiteral("recording_invalid") << QStringLiteral("Qwen 精修失败")
        << QStringLiteral("录音文件不可读取或尚未完整恢复")
        << QStringList{QStringLiteral("meeting_postprocess_restart_button")};
    // A code without its own text falls back to a general message. The stage of 99 has no effect
    // on the detail, since the error text takes its place.
    QTest::newRow("unknown error code") << int(MEETING_POSTPROCESS_STATE_PAUSED) << 99 << QStringLiteral("disk_full")
                                        << QStringLiteral("Qwen 精修已暂停")
                                        << QStringLiteral("精修暂时失败，可恢复或重新开始")
                                        << QStringList{QStringLiteral("meeting_postprocess_resume_button"),
                                                       QStringLiteral("meeting_postprocess_restart_button"),
                                                       QStringLiteral("meeting_postprocess_cancel_button")};
    // A cancelled run keeps the same status line as a running one; the single restart button is
    // what sets it apart.
    QTest::newRow("cancelled") << int(MEETING_POSTPROCESS_STATE_CANCELLED)
                               << int(MEETING_POSTPROCESS_STAGE_RETRANSLATING) << QString() << running
                               << QStringLiteral("更新译文 · 5/20")
                               << QStringList{QStringLiteral("meeting_postprocess_restart_button")};
    // Stage 42 is unknown and has no error code to hide it, so the detail uses the general
    // processing label and still adds the count. A completed run offers no buttons.
    QTest::newRow("completed") << int(MEETING_POSTPROCESS_STATE_COMPLETED) << 42 << QString()
                               << QStringLiteral("Qwen 精修完成") << QStringLiteral("处理中 · 5/20") << QStringList{};
}

void TestRecordingViews::panelStates()
{
    QFETCH(int, state);
    QFETCH(int, stage);
    QFETCH(QString, errorCode);
    QFETCH(QString, status);
    QFETCH(QString, detail);
    QFETCH(QStringList, buttons);
    MeetingViewHarness h;
    h.set(meetingPostprocessProvider,
          std::optional(postprocessSnapshot(static_cast<meetingpb::MeetingPostprocessState>(state),
                                            static_cast<meetingpb::MeetingPostprocessStage>(stage), 0.5, 5, 20,
                                            errorCode.toStdString())));
    MeetingPostprocessProgressPanel panel(*h.container);
    QCOMPARE(panelStatus(panel), status);
    QCOMPARE(panelDetail(panel), detail);
    QStringList keys;
    for (QToolButton *button : panelButtons(panel)) {
        keys << button->objectName();
        QCOMPARE(button->size(), QSize(40, 40));
        QVERIFY(!button->toolTip().isEmpty());
    }
    // Compares the order as well as the set of buttons, so moving one in the panel fails the row.
    QCOMPARE(keys, buttons);
    // The first section before the separator is the stage name: from 对齐时间轴 · 5/20 it takes 对齐时间轴.
    // Rows with an error code are let through, because their detail holds the error text and not
    // the stage.
    QVERIFY2(
        panel.accessibleName().startsWith(QStringLiteral("Qwen ASR ") + detail.section(QStringLiteral(" · "), 0, 0))
            || !errorCode.isEmpty(),
        qPrintable(panel.accessibleName()));
    // Each row uses a ratio of 0.5, so the spoken name has to end in 50% whatever the state or
    // error.
    QVERIFY(panel.accessibleName().endsWith(QStringLiteral(" 50%")));
}

// Goes the whole way round: the controller loads a snapshot, the panel shows it, and a click on
// the panel sends a control request back through the client.
void TestRecordingViews::panelControlsReachController()
{
    MeetingViewHarness h;
    meetingpb::MeetingPostprocessResponse loaded;
    *loaded.mutable_operation() = postprocessSnapshot(meetingpb::MEETING_POSTPROCESS_STATE_RUNNING,
                                                      meetingpb::MEETING_POSTPROCESS_STAGE_ALIGNING, 0.4, 5, 20);
    // Queued before loadPostprocess() is called, so that request is answered with a running
    // operation.
    h.client->postprocessGetAnswers << loaded;
    MeetingPostprocessProgressPanel panel(*h.container);
    fireAndForget(h.controller().loadPostprocess(QStringLiteral("m1")));
    QVERIFY(pumpUntil([&] { return !panel.isHidden(); }));
    QCOMPARE(panel.accessibleName(), QStringLiteral("Qwen ASR 对齐时间轴 40%"));
    // For a running operation the first button is pause, as the rows of panelStates list it.
    panelButtons(panel).first()->click();
    QVERIFY(pumpUntil([&] { return h.client->postprocessControlRequests.size() == 1; }));
    QCOMPARE(h.client->postprocessControlRequests[0].type(), meetingpb::MEETING_POSTPROCESS_CONTROL_TYPE_PAUSE);
    // The request has to carry the id of the operation in the loaded snapshot, not the meeting id
    // that was used to load it.
    QCOMPARE(h.client->postprocessControlRequests[0].operation_id(), std::string("op1"));
}

// ---- Pictures ----

void TestRecordingViews::screens_data()
{
    Screens::addLanguageAndThemeRows();
}

// Takes pictures of the bar and the settings dialog for each language and theme row. The checks
// cover the shots being taken; the look itself is not compared here.
void TestRecordingViews::screens()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    // Applied before the harness builds its widgets, so they are created under the chosen theme.
    Screens::applyLook(dark);
    // Becomes part of each file name, so the rows do not overwrite each other's pictures.
    const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
    {
        BarHarness h(1, language, QSize(1000, 280));
        h.set(headphoneLiveTranslationProvider, true);
        h.set(audioInputDevicesProvider,
              QList<AudioDeviceEntry>{{QStringLiteral("mic-a"), QStringLiteral("MacBook Pro 麦克风")}});
        h.set(selectedInputDeviceIdProvider, std::optional<QString>(QStringLiteral("mic-a")));
        h.client->failures.insert(QStringLiteral("createLiveSession"),
                                  std::make_exception_ptr(StateError(QStringLiteral("unreachable"))));
        // The start is run to its end against the registered failure, so the idle and first
        // compact pictures include the error line.
        waitForTask(h.bar->startRecording());
        h.set(meetingPostprocessProvider,
              std::optional(postprocessSnapshot(meetingpb::MEETING_POSTPROCESS_STATE_RUNNING,
                                                meetingpb::MEETING_POSTPROCESS_STAGE_ALIGNING, 0.25, 5, 20)));
        pump();
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("meeting_bar_idle_%1.png").arg(suffix)));
        // Below the compact width, so the same idle state is pictured a second time with the
        // wrapped layout.
        h.window.resize(520, 300);
        pump();
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("meeting_bar_compact_%1.png").arg(suffix)));
        // Clears the error of the failed start, so that it does not show up in the paused and
        // recording pictures.
        h.set(recordingLastErrorProvider, std::optional<QString>());
        h.set(recordingMeetingIdProvider, std::optional<QString>(QStringLiteral("m1")));
        h.set(recordingStateProvider, RecordingState::paused);
        // 3723000 ms is 1 hour, 2 minutes and 3 seconds, which puts the longer hour format into
        // the picture.
        h.set(recordingElapsedProvider, std::chrono::milliseconds(3723000));
        h.set(meetingPostprocessProvider,
              std::optional(postprocessSnapshot(meetingpb::MEETING_POSTPROCESS_STATE_PAUSED,
                                                meetingpb::MEETING_POSTPROCESS_STAGE_QWEN_ASR, 0.6, 7, 12,
                                                "qwen_asr_failed")));
        pump();
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("meeting_bar_paused_compact_%1.png").arg(suffix)));
        h.window.resize(1000, 200);
        h.set(recordingStateProvider, RecordingState::recording);
        pump();
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("meeting_bar_recording_%1.png").arg(suffix)));
    }
    {
        MeetingViewHarness h(language, false, QSize(1100, 800));
        // With the capabilities call failing, the engine menu is drawn in its not-configured form
        // without waiting for an answer from a node.
        h.client->failures.insert(QStringLiteral("getCapabilities"),
                                  std::make_exception_ptr(StateError(QStringLiteral("unreachable"))));
        h.set(bilingualSubtitlesProvider, true);
        h.set(meetingSourceLanguageProvider, QStringLiteral("zh-CN"));
        h.window.show();
        AudioProcessingSettingsDialog::open(&h.window, *h.container);
        pump();
        QDialog *dialog = MeetingViewHarness::openDialog();
        QVERIFY(dialog);
        // Fits the dialog to its contents, then pumps so that the new size is laid out before the
        // picture is taken.
        dialog->adjustSize();
        pump();
        QVERIFY(Screens::shoot(dialog, QStringLiteral("meeting_audio_settings_%1.png").arg(suffix)));
    }
}

// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header; its generated code needs the full class above it.
APP_TEST(TestRecordingViews)
#include "test_recording_views.moc"
