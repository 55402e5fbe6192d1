/*
 * Drives the meeting summary panel and the export button through a container whose client,
 * clipboard and folder picker are scripted, then compares what the widgets show with the requests
 * the client recorded. A typical test builds a SummaryHarness, queues answers and waits for the
 * providers in prepare(), creates the panel in open(), and then clicks widgets looked up by debug
 * key. That order matters: prepare() settles the state the panel starts from, and the lookup
 * helpers search below the panel that open() creates. The lite export test needs no panel, so it
 * works on the base harness with a button of its own.
 */
#include "core/debug/keys/meeting.h"
#include "features/meeting/presentation/providers/utterance_providers.h"
#include "features/meeting/ui/widgets/meeting_summary_panel.h"

#include "features/meeting/meeting_view_test_support.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace {

// Gives tests two starting points. m1 has a stored summary, while the tests expect m2 to show
// none, so picking an id decides which button labels and texts appear.
meetingpb::ListMeetingsResponse meetingsWithSummary()
{
    meetingpb::ListMeetingsResponse page;
    meetingpb::Meeting first = meetingRecord(QStringLiteral("m1"));
    // Two lines on purpose: the copy test then also proves that the line break reaches the
    // clipboard unchanged.
    first.set_summary("要点一\n要点二");
    *page.add_meetings() = first;
    *page.add_meetings() = meetingRecord(QStringLiteral("m2"));
    return page;
}

meetingpb::GetMeetingCapabilitiesResponse capable()
{
    meetingpb::GetMeetingCapabilitiesResponse response;
    response.set_supports_summary_generation(true);
    return response;
}

// One piece of the generation stream. The text is appended to what came before, and done marks the
// last piece: "第一" followed by "段" with done set ends as "第一段".
meetingpb::GenerateSummaryResponse delta(const std::string &text, bool done = false)
{
    meetingpb::GenerateSummaryResponse response;
    response.set_delta(text);
    response.set_done(done);
    return response;
}

// A panel for a selected meeting of a loaded list, inside the window.
struct SummaryHarness : MeetingViewHarness
{
    explicit SummaryHarness(bool lite = false)
        : MeetingViewHarness({}, lite)
    {
    }

    // Must run before open(). It returns false when the list does not load, or when the
    // capabilities or requested utterances do not settle in time, so callers wrap it in QVERIFY
    // and stop there instead of failing later on a missing widget state.
    bool prepare(const QString &id, bool withCapability, bool withUtterances = false)
    {
        client->listAnswers << meetingsWithSummary();
        if (withCapability)
            client->capabilityAnswers << capable();
        else
            client->failures.insert(QStringLiteral("getCapabilities"),
                                    std::make_exception_ptr(std::runtime_error("down")));
        if (withUtterances) {
            meetingpb::GetUtterancesResponse utterances;
            *utterances.add_utterances() = utteranceRecord(QStringLiteral("u1"), 1);
            client->utteranceAnswers << utterances;
        }
        // The callback is empty because the tests read the provider directly. The subscription is
        // stored so that listening lasts as long as the harness.
        subscriptions.push_back(container->listen(
            meetingListProvider, [](const auto *, const auto &) {}, true));
        // The meeting is selected after the list has a value, so the selected id already refers to
        // a loaded record.
        if (!pumpUntil([&] { return container->read(meetingListProvider).hasValue(); }))
            return false;
        // Selecting comes before the two listeners below, so their first load already sees this
        // meeting id.
        container->notifier(selectedMeetingIdProvider).select(id);
        auto keep = container->listen(
            utteranceListProvider, [](const auto *, const auto &) {}, true);
        auto caps = container->listen(
            meetingCapabilitiesProvider, [](const auto *, const auto &) {}, true);
        // An error counts as settled for the capabilities, since withCapability = false makes that
        // call fail on purpose. Utterances are waited for when an answer was queued for them;
        // waiting without one could run into the timeout.
        const bool loaded = pumpUntil([&] {
            const auto c = container->read(meetingCapabilitiesProvider);
            const auto u = container->read(utteranceListProvider);
            return (c.hasValue() || c.hasError()) && (!withUtterances || u.hasValue());
        });
        // Both subscriptions were local during the wait. Moving them into the harness keeps them
        // from ending when this function returns.
        subscriptions.push_back(std::move(keep));
        subscriptions.push_back(std::move(caps));
        return loaded;
    }
    // The default width of 900 leaves the toolbar on one row; toolbarWraps() passes 500 to get the
    // wrapped form. With autoGenerate set, the panel asks for a summary by itself, without a
    // click.
    MeetingSummaryPanel *open(bool autoGenerate = false, int width = 900)
    {
        panel = new MeetingSummaryPanel(*container, autoGenerate, &window);
        panel->resize(width, 300);
        window.show();
        panel->show();
        // Lets pending show and layout events run, so visibility and geometry are settled before
        // the first check.
        QCoreApplication::processEvents();
        return panel;
    }
    template <typename W = QWidget>
    W *find(const QString &name) const
    {
        // Matches both the object name and the type W, and yields null when either differs. It
        // goes through panel, so open() has to come first.
        return panel->findChild<W *>(name);
    }
    QPushButton *button(const QString &name) const { return find<QPushButton>(name); }

    // As a member of the derived struct this is destroyed before the base harness, so the
    // listeners end while the container still exists.
    std::vector<Subscription> subscriptions;
    // Not owned here: the window is its Qt parent and deletes it. Null until open() runs.
    MeetingSummaryPanel *panel = nullptr;
};

} // namespace

class TestMeetingSummary final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after every test function and data row, also after a failed one, so a
    // dialog left open cannot disturb the next test.
    void cleanup() { MeetingViewHarness::closeDialogs(); }

    void panelHeight_data();
    void panelHeight();
    void withoutCapability();
    void storedSummaryCopyAndEdit();
    void toolbarWraps();
    void generationStreams();
    void generationFailureRestores_data();
    void generationFailureRestores();

    void exportFormats_data();
    void exportFormats();
    void exportCancelled();
    void exportLite();
};

void TestMeetingSummary::panelHeight_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("height");
    // The three rows fit 34 % of the window height kept between 240 and 360. 900 gives 306
    // directly, 600 would give 204 and is raised to 240, and 1200 would give 408 and is cut to
    // 360.
    QTest::newRow("600") << 600 << 240;
    QTest::newRow("900") << 900 << 306;
    QTest::newRow("1200") << 1200 << 360;
}

void TestMeetingSummary::panelHeight()
{
    QFETCH(int, window);
    QFETCH(int, height);
    QCOMPARE(meetingSummaryPanelHeight(window), height);
}

// Covers a failed capability lookup for a meeting without a summary: two hints explain what to
// configure, generate and copy are both disabled, and the automatic generation ends in an info
// message.
void TestMeetingSummary::withoutCapability()
{
    SummaryHarness h;
    QVERIFY(h.prepare(QStringLiteral("m2"), false));
    h.open(true);
    QCOMPARE(h.find<QLabel>(MCPDebugKeys::meetingSummaryHintMain())->text(),
             QStringLiteral("未配置默认 LLM，请先在 AI Provider 或全局模型配置中选择会议纪要模型"));
    QCOMPARE(h.find<QLabel>(MCPDebugKeys::meetingSummaryHintSecond())->text(),
             QStringLiteral("配置完成后刷新会议页面即可生成"));
    QVERIFY(!h.button(MCPDebugKeys::meetingGenerateSummaryButton())->isEnabled());
    QVERIFY(!h.button(MCPDebugKeys::meetingCopySummaryButton())->isEnabled());
    // Waiting for the message first gives the check on summaryRequests its meaning: by then the
    // automatic attempt has been decided, so an empty list shows that it sent nothing.
    QVERIFY(pumpUntil([&] { return h.last(AppFeedbackSeverity::info).has_value(); }));
    QCOMPARE(h.last(AppFeedbackSeverity::info)->message,
             QStringLiteral("请先在 AI Provider 或全局模型配置中选择默认 LLM"));
    QVERIFY(h.client->summaryRequests.isEmpty());
}

// Follows one stored summary through copy, edit and a change of meeting.
void TestMeetingSummary::storedSummaryCopyAndEdit()
{
    SummaryHarness h;
    QVERIFY(h.prepare(QStringLiteral("m1"), true));
    h.open();
    // The label depends on whether a summary exists: m1 shows "重新生成" here, and m2 shows "AI 生成"
    // further down.
    QCOMPARE(h.button(MCPDebugKeys::meetingGenerateSummaryButton())->text(), QStringLiteral("重新生成"));
    QVERIFY(h.find(MCPDebugKeys::meetingEditSummaryButton())->isVisible());
    h.button(MCPDebugKeys::meetingCopySummaryButton())->click();
    QCOMPARE(h.platform.clipboard->text(), QStringLiteral("要点一\n要点二"));
    QCOMPARE(h.last(AppFeedbackSeverity::success)->message, QStringLiteral("已复制纪要"));

    // The edit button is a toggle. The first click opens the editor, and the second one closes it
    // and moves its text into the label.
    h.find<QToolButton>(MCPDebugKeys::meetingEditSummaryButton())->click();
    auto *editor = h.find<QPlainTextEdit>(MCPDebugKeys::meetingSummaryEditor());
    QVERIFY(editor->isVisible());
    editor->setPlainText(QStringLiteral("改过的"));
    h.find<QToolButton>(MCPDebugKeys::meetingEditSummaryButton())->click();
    // The label holds markup, so the text is looked for between a closing and an opening angle
    // bracket instead of being compared as a whole.
    QVERIFY(h.find<QLabel>(MCPDebugKeys::meetingSummaryText())->text().contains(QStringLiteral(">改过的<")));
    // Going to m2 and back drops the edit: m1 shows the summary from the loaded list again, not
    // "改过的".
    h.container->notifier(selectedMeetingIdProvider).select(QStringLiteral("m2"));
    QCOMPARE(h.panel->summary(), QString());
    QCOMPARE(h.button(MCPDebugKeys::meetingGenerateSummaryButton())->text(), QStringLiteral("AI 生成"));
    h.container->notifier(selectedMeetingIdProvider).select(QStringLiteral("m1"));
    QCOMPARE(h.panel->summary(), QStringLiteral("要点一\n要点二"));
}

void TestMeetingSummary::toolbarWraps()
{
    SummaryHarness h;
    QVERIFY(h.prepare(QStringLiteral("m1"), true));
    h.open(false, 500);
    QWidget *toolbar = h.find(MCPDebugKeys::meetingSummaryToolbar());
    QVERIFY(toolbar->property("wrapped").toBool());
    // Widening the same panel from 500 to 900 must undo the wrapping, so the layout has to be
    // decided again on resize and not once at creation.
    h.panel->resize(900, 300);
    QCoreApplication::processEvents();
    QVERIFY(!toolbar->property("wrapped").toBool());
}

// Walks a successful generation from the click to the last piece, checking the request, the locked
// state in between and the final text.
void TestMeetingSummary::generationStreams()
{
    SummaryHarness h;
    QVERIFY(h.prepare(QStringLiteral("m2"), true, true));
    h.open();
    // A prompt made of blanks counts as no prompt: custom_prompt is expected to be empty below,
    // not three spaces.
    h.find<QLineEdit>(MCPDebugKeys::meetingSummaryPromptField())->setText(QStringLiteral("   "));
    QPushButton *generate = h.button(MCPDebugKeys::meetingGenerateSummaryButton());
    QVERIFY(generate->isEnabled());
    generate->click();
    QCOMPARE(h.client->summaryRequests.size(), 1);
    const meetingpb::GenerateSummaryRequest request = h.client->summaryRequests.constFirst();
    QCOMPARE(request.meeting_id(), std::string("m2"));
    QCOMPARE(int(request.style()), 2);
    QCOMPARE(request.custom_prompt(), std::string());
    QVERIFY(h.panel->isGenerating());
    QVERIFY(!generate->isEnabled());
    // The busy label is compared without surrounding blanks, while the idle labels are compared
    // exactly.
    QCOMPARE(generate->text().trimmed(), QStringLiteral("生成中..."));
    QVERIFY(!h.find(MCPDebugKeys::meetingEditSummaryButton())->isVisible());
    // Nothing is pumped between these calls and the checks, so each piece has to reach the panel
    // synchronously.
    h.client->summaries().add(delta("第一"));
    h.client->summaries().add(delta("段", true));
    QVERIFY(!h.panel->isGenerating());
    QCOMPARE(h.panel->summary(), QStringLiteral("第一段"));
    QVERIFY(generate->isEnabled());
    QCOMPARE(generate->text(), QStringLiteral("重新生成"));
}

// A generation can fail in two ways: the stream itself throws, or it delivers a regular record
// whose error field is set. Both must end the same way.
void TestMeetingSummary::generationFailureRestores_data()
{
    QTest::addColumn<bool>("record");
    QTest::newRow("stream error") << false;
    QTest::newRow("error record") << true;
}

void TestMeetingSummary::generationFailureRestores()
{
    QFETCH(bool, record);
    SummaryHarness h;
    QVERIFY(h.prepare(QStringLiteral("m1"), true, true));
    h.open();
    h.button(MCPDebugKeys::meetingGenerateSummaryButton())->click();
    QVERIFY(h.panel->isGenerating());
    // Part of a new text arrives before the failure, so there is something to undo. The panel must
    // return to the stored summary and not keep "半".
    h.client->summaries().add(delta("半"));
    if (record) {
        meetingpb::GenerateSummaryResponse refused;
        *refused.mutable_error() = errorRecord(commonpb::ERROR_CODE_INTERNAL_ERROR);
        h.client->summaries().add(refused);
    } else {
        // The exception text is a marker. The user must get a message that is not empty, yet
        // "secret" may not appear in it.
        h.client->summaries().addError(std::make_exception_ptr(std::runtime_error("secret detail")));
    }
    QVERIFY(!h.panel->isGenerating());
    QCOMPARE(h.panel->summary(), QStringLiteral("要点一\n要点二"));
    QVERIFY(h.button(MCPDebugKeys::meetingGenerateSummaryButton())->isEnabled());
    const auto error = h.last(AppFeedbackSeverity::error);
    QVERIFY(error);
    QVERIFY(!error->message.isEmpty());
    QVERIFY(!error->message.contains(QStringLiteral("secret")));
}

// Pairs the suffix of a menu entry with the numeric format expected in the request. QtTest stores
// the plain literals as QString, which matches the column type.
void TestMeetingSummary::exportFormats_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("format");
    QTest::newRow("md") << "md" << 2;
    QTest::newRow("txt") << "txt" << 1;
    QTest::newRow("srt") << "srt" << 4;
    QTest::newRow("json") << "json" << 5;
}

void TestMeetingSummary::exportFormats()
{
    QFETCH(QString, value);
    QFETCH(int, format);
    SummaryHarness h;
    QVERIFY(h.prepare(QStringLiteral("m1"), true));
    h.open();
    meetingpb::ExportMeetingResponse response;
    response.add_exported_paths("a");
    response.add_exported_paths("b");
    h.client->exportAnswers << response;
    // Queues the folder the picker returns. exportCancelled() leaves this queue empty to act out a
    // cancelled dialog.
    h.platform.filePicker->answers.push_back({QStringLiteral("/tmp/out")});
    auto *button = h.find<MeetingExportButton>(MCPDebugKeys::meetingExportButton());
    QVERIFY(button->isEnabled());
    // Entries are found by object name, for example meeting_export_md, so the test does not depend
    // on their visible text.
    QAction *entry = button->menu()->findChild<QAction *>(QStringLiteral("meeting_export_") + value);
    QVERIFY(entry);
    entry->trigger();
    // trigger() starts the export without waiting for it, so the success message is polled for.
    // Its text joins the two returned paths as "a, b".
    QVERIFY(pumpUntil([&] { return h.last(AppFeedbackSeverity::success).has_value(); }));
    QCOMPARE(h.last(AppFeedbackSeverity::success)->message, QStringLiteral("导出成功: a, b"));
    // value(0) yields a default request when nothing was recorded, so the comparisons fail with a
    // message instead of reading out of range.
    const meetingpb::ExportMeetingRequest request = h.client->exportRequests.value(0);
    QCOMPARE(int(request.format()), format);
    QCOMPARE(request.export_dir(), std::string("/tmp/out"));
    QCOMPARE(request.meeting_id(), std::string("m1"));
    QVERIFY(request.include_transcript() && request.include_summary() && !request.include_recording());
}

void TestMeetingSummary::exportCancelled()
{
    SummaryHarness h;
    QVERIFY(h.prepare(QStringLiteral("m1"), true));
    h.open();
    auto *button = h.find<MeetingExportButton>(MCPDebugKeys::meetingExportButton());
    // Awaits the export directly, so the checks below run after it has ended. Cancelling is
    // silent: the picker was asked once, but neither a request nor any feedback follows.
    waitForTask(button->exportAs(QStringLiteral("md")));
    QCOMPARE(h.platform.filePicker->folderRequests.size(), 1);
    QCOMPARE(h.platform.filePicker->folderRequests.constFirst().title, QStringLiteral("选择导出目录"));
    QVERIFY(h.client->exportRequests.isEmpty());
    QVERIFY(h.feedback.empty());
}

void TestMeetingSummary::exportLite()
{
    MeetingViewHarness h({}, true);
    h.container->notifier(selectedMeetingIdProvider).select(QStringLiteral("m1"));
    // The button lives on the stack and has the window as parent. Being declared after h, it is
    // destroyed first and detaches itself before the window deletes its children.
    MeetingExportButton button(*h.container, QStringLiteral("m1"), &h.window);
    // A folder is queued so that the export gets past the picker and fails for being in lite mode,
    // not for being cancelled.
    h.platform.filePicker->answers.push_back({QStringLiteral("/tmp/out")});
    waitForTask(button.exportAs(QStringLiteral("txt")));
    const auto error = h.last(AppFeedbackSeverity::error);
    QVERIFY(error);
    QVERIFY2(error->message.startsWith(QStringLiteral("导出异常: "))
                 && error->message.contains(QStringLiteral("QX-2000")),
             qPrintable(error->message));
    // Without a meeting id there is nothing to export, so the button must be disabled from the
    // start.
    MeetingExportButton none(*h.container, std::nullopt, &h.window);
    QVERIFY(!none.isEnabled());
}

APP_TEST(TestMeetingSummary)
#include "test_meeting_summary.moc"
