/*
 * Renders the meeting page, the transcript and the summary panel in several states and saves each
 * as a PNG, once per language and theme row. ScreenHarness queues canned answers on the fake
 * client first; a case then selects a meeting, builds its widgets, waits for the providers to stop
 * loading and shoots the window. Each block builds its own harness, so answers, selection and
 * window do not carry over. The transcript cache and the look are reached without a harness and
 * are reset by hand.
 */
#include "core/debug/keys/meeting.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/meeting/presentation/providers/utterance_providers.h"
#include "features/meeting/ui/pages/meeting_page.h"
#include "features/meeting/ui/widgets/meeting_summary_panel.h"
#include "features/meeting/ui/widgets/utterance_list.h"
#include "features/meeting/ui/widgets/utterance_list_model.h"

#include "features/meeting/meeting_view_test_support.h"
#include "support/app_test.h"

#include <QtTest/QtTest>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Creation time is counted back from now, so the meeting's age, not its date, is the same on each
// run. With hoursAgo 25, for example, it is the current second count minus 90000. A summary left
// out is stored as empty text.
meetingpb::Meeting meetingAgo(const QString &id, const QString &title, meetingpb::MeetingStatus status, qint64 hoursAgo,
                              qint64 durationMs, const QString &summary = {})
{
    meetingpb::Meeting meeting = meetingRecord(id, title);
    meeting.set_status(status);
    meeting.mutable_created_at()->set_seconds(QDateTime::currentSecsSinceEpoch() - hoursAgo * 3600);
    meeting.set_duration_ms(durationMs);
    meeting.set_summary(summary.toStdString());
    return meeting;
}

// The id is derived from the sequence number: sequence 2 becomes "u2", which is the id the
// transcript case later hands to setEditing().
meetingpb::Utterance said(int sequence, const QString &speaker, const QString &color, const QString &text,
                          qint64 startMs)
{
    meetingpb::Utterance u = utteranceRecord(QStringLiteral("u%1").arg(sequence), sequence, text);
    u.set_speaker_name(speaker.toStdString());
    u.set_speaker_color(color.toStdString());
    u.set_start_time_ms(startMs);
    return u;
}

// A page's worth of meetings and a transcript in the language of the row.
struct ScreenHarness : MeetingViewHarness
{
    // The base class has made the client and the container by the time this body runs. The answers
    // have to be queued here, before openPage() or settled() causes a provider to be read, because
    // reading is what starts a load.
    ScreenHarness(const QString &language, bool loggedIn, QSize size)
        : MeetingViewHarness(language, false, size, loginOverride(loggedIn))
    {
        meetingpb::ListMeetingsResponse list;
        // Only the prefix counts, so a regional form such as en_US is also treated as English;
        // every other language gets the Chinese texts.
        const bool english = language.startsWith(QStringLiteral("en"));
        const QString summary =
            english
                ? QStringLiteral(
                    "## Decisions\n- Ship the beta on Friday.\n- Keep the old export for one release.\n\n## Action items\n- Lin: write the release notes.\n- Wang: check the installer on older systems.")
                : QStringLiteral(
                    "## 决议\n- 周五发布测试版。\n- 旧的导出功能再保留一个版本。\n\n## 待办事项\n- 林：撰写发布说明。\n- 王：在旧系统上检查安装程序。");
        *list.add_meetings() = meetingAgo(QStringLiteral("m1"),
                                          english ? QStringLiteral("Product review") : QStringLiteral("产品评审会议"),
                                          meetingpb::MEETING_STATUS_COMPLETED, 2, 3725000, summary);
        *list.add_meetings() = meetingAgo(QStringLiteral("m2"),
                                          english ? QStringLiteral("Weekly sync") : QStringLiteral("每周例会"),
                                          meetingpb::MEETING_STATUS_RECORDING, 25, 0);
        *list.add_meetings() = meetingAgo(QStringLiteral("m3"),
                                          english ? QStringLiteral("Design discussion with the platform team")
                                                  : QStringLiteral("与平台团队的设计讨论"),
                                          meetingpb::MEETING_STATUS_PAUSED, 72, 1800000);
        *list.add_meetings() = meetingAgo(QStringLiteral("m4"),
                                          english ? QStringLiteral("Customer interview") : QStringLiteral("客户访谈"),
                                          meetingpb::MEETING_STATUS_FINALIZED, 24 * 9, 2400000);
        client->listAnswers << list;
        meetingpb::GetUtterancesResponse page;
        const QStringList lines =
            english
                ? QStringList{QStringLiteral("Let's start with the beta schedule."),
                              QStringLiteral("The installer is ready, the release notes are not."),
                              QStringLiteral(
                                  "Then we ship on Friday and keep the old export for one more release, so nobody loses their workflow."),
                              QStringLiteral("Agreed."),
                              QStringLiteral("I will check the installer on older systems tomorrow.")}
                : QStringList{
                    QStringLiteral("我们先看一下测试版的时间安排。"),
                    QStringLiteral("安装程序已经准备好了，发布说明还没有。"),
                    QStringLiteral("那我们周五发布，旧的导出功能再保留一个版本，这样大家的工作流程都不会受影响。"),
                    QStringLiteral("同意。"), QStringLiteral("我明天在旧系统上检查一下安装程序。")};
        const QStringList names = english ? QStringList{QStringLiteral("Lin"), QStringLiteral("Wang")}
                                          : QStringList{QStringLiteral("林晓"), QStringLiteral("王磊")};
        // Speaker and colour alternate with the parity of i, and the lines start 17 seconds apart:
        // i from 0 to 4 gives 4000, 21000, 38000, 55000 and 72000 ms. The branches below put four
        // of the five lines into different states, so that a single shot shows them together.
        for (int i = 0; i < lines.size(); ++i) {
            meetingpb::Utterance u = said(i + 1, names[i % 2],
                                          i % 2 ? QStringLiteral("#2E7D32") : QStringLiteral("#3366CC"), lines[i],
                                          4000 + i * 17000);
            if (i == 1) {
                u.set_translation_status(meetingpb::TRANSLATION_STATUS_COMPLETED);
                // The translation is in another language than the line itself: German under an
                // English line, English under a Chinese one.
                u.set_translated_text(english ? "Das Installationsprogramm ist bereit." : "The installer is ready.");
            }
            if (i == 2)
                u.set_is_edited(true);
            if (i == 3)
                u.set_speaker_processing_status(meetingpb::SPEAKER_PROCESSING_STATUS_LOW_CONFIDENCE);
            if (i == 4)
                u.set_translation_status(meetingpb::TRANSLATION_STATUS_TRANSLATING);
            *page.add_utterances() = u;
        }
        // The same page is queued three times, so a repeated load is answered with the same lines.
        client->utteranceAnswers << page << page << page;
        meetingpb::GetMeetingCapabilitiesResponse capabilities;
        capabilities.set_supports_summary_generation(true);
        client->capabilityAnswers << capabilities;
        endpoint->devices = {endpointDevice(QStringLiteral("default"), AudioEndpointDeviceKind::input),
                             endpointDevice(QStringLiteral("default"), AudioEndpointDeviceKind::output)};
    }
    // Static because the constructor calls it to build an argument for the base class, before any
    // part of the object exists. When loggedIn is false nothing is added, so isLoggedInProvider
    // keeps its own value and is not forced to false.
    static std::vector<Override> loginOverride(bool loggedIn)
    {
        std::vector<Override> o;
        if (loggedIn)
            o.push_back(isLoggedInProvider.overrideWithValue(true));
        return o;
    }
    // Call this once per harness, since a QWidget holds one layout and Qt does not install a
    // second. The window becomes the parent of the page and owns it; the returned pointer is only
    // borrowed.
    MeetingPage *openPage()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new MeetingPage(*container, &window);
        layout->addWidget(page);
        window.show();
        return page;
    }
    // The meeting list must have arrived with a value, while the transcript merely has to stop
    // loading, so a transcript that ended in an error also counts as settled. The result is false
    // when pumpUntil() gives up, which is why callers wrap it in QVERIFY.
    bool settled()
    {
        return pumpUntil([&] {
            const auto list = container->read(meetingListProvider);
            const auto lines = container->read(utteranceListProvider);
            return list.hasValue() && !list.isLoading() && !lines.isLoading();
        });
    }
    // Waits out the scroll to the end and lets the view lay its rows out; a
    // list that never gets there is still shot, as it stands.
    static void settle(QWidget *root)
    {
        for (UtteranceList *list : root->findChildren<UtteranceList *>()) {
            // A list short enough not to scroll has value and maximum both at 0 and passes at
            // once. The 2000 ms limit applies to each list in turn.
            QScrollBar *bar = list->view()->verticalScrollBar();
            static_cast<void>(QTest::qWaitFor([bar] { return bar->value() == bar->maximum(); }, 2000));
        }
        QTest::qWait(0);
        pump();
    }
};

} // namespace

class TestMeetingScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this after each data row, also when a QVERIFY has returned early, so a dark row
    // or an open dialog does not reach the next row.
    void cleanup()
    {
        MeetingViewHarness::closeDialogs();
        Screens::applyLook(false);
    }
    // The rows must define the columns "language" and "dark", which screens() fetches by name and
    // type.
    void screens_data() { Screens::addLanguageAndThemeRows(); }
    void screens();
};

// The suffix keeps the rows from overwriting each other's images: language "en" with dark set
// gives "en_dark", and so meeting_wide_en_dark.png. The scopes matter too, as each harness and its
// window are destroyed before the next one is built.
void TestMeetingScreens::screens()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
    {
        ScreenHarness h(language, false, QSize(1000, 640));
        h.openPage();
        pump();
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("meeting_logged_out_%1.png").arg(suffix)));
    }
    {
        ScreenHarness h(language, true, QSize(1280, 820));
        // Selecting before the page is built means its first load is already for m1, the completed
        // meeting with a stored summary.
        h.container->notifier(selectedMeetingIdProvider).select(QStringLiteral("m1"));
        MeetingPage *page = h.openPage();
        QVERIFY(h.settled());
        ScreenHarness::settle(page);
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("meeting_wide_%1.png").arg(suffix)));
        // Clearing the selection on the live page shows how it returns to the empty state, not
        // just how it starts in it.
        h.container->notifier(selectedMeetingIdProvider).select(std::nullopt);
        pump();
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("meeting_wide_empty_%1.png").arg(suffix)));
    }
    {
        ScreenHarness h(language, true, QSize(560, 760));
        h.container->notifier(selectedMeetingIdProvider).select(QStringLiteral("m3"));
        MeetingPage *page = h.openPage();
        QVERIFY(h.settled());
        ScreenHarness::settle(page);
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("meeting_narrow_%1.png").arg(suffix)));
        // The button is looked up by object name and used straight away, so the narrow page must
        // contain a QToolButton with exactly this name.
        page->findChild<QToolButton *>(MCPDebugKeys::meetingToggleListButton())->click();
        pump();
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("meeting_narrow_drawer_%1.png").arg(suffix)));
    }
    {
        // The transcript alone: a line being edited and one still being
        // recognised, kept in the transcript cache as live lines are.
        ScreenHarness h(language, true, QSize(720, 520));
        // Sequence 6 and a start of 81000 ms place this line after the five canned ones, the last
        // of which has sequence 5 and starts at 72000 ms.
        UtteranceItem live;
        live.id = QStringLiteral("live");
        live.sequence = 6;
        live.speakerName = language.startsWith(QStringLiteral("en")) ? QStringLiteral("Lin") : QStringLiteral("林晓");
        live.speakerColor = QStringLiteral("#3366CC");
        live.startTimeMs = 81000;
        live.isPartial = true;
        live.text = language.startsWith(QStringLiteral("en")) ? QStringLiteral("One more thing about the")
                                                              : QStringLiteral("还有一件事，关于");
        // The cache has to be filled before anything reads the transcript for m1, because the load
        // joins this line to the fetched page.
        utteranceLruCache().set(QStringLiteral("m1"), {live});
        h.container->notifier(selectedMeetingIdProvider).select(QStringLiteral("m1"));
        auto *layout = new QVBoxLayout(&h.window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *list = new UtteranceList(*h.container, &h.window);
        layout->addWidget(list);
        h.window.show();
        QVERIFY(h.settled());
        // The cache outlives the harness, so the line is taken out again for later cases that open
        // m1. The model already holds its own rows: the count below is still 6, five fetched and
        // one live.
        utteranceLruCache().set(QStringLiteral("m1"), {});
        QCOMPARE(list->model()->rowCount(), 6);
        // Moves the harness clock on by 25 * 12 = 300 ms, so timers on it that fall due in that
        // span have run before the shot.
        h.clock.advance(std::chrono::milliseconds(25 * 12));
        list->model()->setEditing(QStringLiteral("u2"), true);
        ScreenHarness::settle(list);
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("meeting_transcript_%1.png").arg(suffix)));
    }
    // The summary alone, wide with its stored text and narrow without the capability.
    const auto summary = [&](QSize size, const QString &meetingId, bool capable, const QString &name) {
        ScreenHarness h(language, true, size);
        if (!capable) {
            // Both steps come before the panel exists: the queued answer is dropped and the call
            // is made to fail, so the capabilities provider ends in an error.
            h.client->capabilityAnswers.clear();
            h.client->failures.insert(QStringLiteral("getCapabilities"),
                                      std::make_exception_ptr(StateError(QStringLiteral("unreachable"))));
        }
        h.container->notifier(selectedMeetingIdProvider).select(meetingId);
        auto *layout = new QVBoxLayout(&h.window);
        layout->setContentsMargins(0, 0, 0, 0);
        h.window.show();
        QVERIFY(h.settled());
        // The window is already visible here. Qt shows a widget added to a visible parent's layout
        // through a posted call, so events must run before the shot.
        layout->addWidget(new MeetingSummaryPanel(*h.container, false, &h.window));
        // Waiting for the end of loading, not for a value, lets the same condition serve the
        // failing case.
        QVERIFY(pumpUntil([&] { return !h.container->read(meetingCapabilitiesProvider).isLoading(); }));
        pump();
        QVERIFY(Screens::shoot(&h.window, name.arg(suffix)));
    };
    // m1 carries summary text, whereas m2 is still recording and has none. The %1 in each name is
    // filled in by the lambda.
    summary(QSize(900, 360), QStringLiteral("m1"), true, QStringLiteral("meeting_summary_%1.png"));
    summary(QSize(560, 360), QStringLiteral("m2"), false, QStringLiteral("meeting_summary_narrow_%1.png"));
}

// The .moc file has to be included below because the Q_OBJECT class is declared in this source
// file and not in a header.
APP_TEST(TestMeetingScreens)
#include "test_meeting_screens.moc"
