/*
 * Drives the speaker management and registration dialogs through a real widget tree against a fake
 * meeting client, and checks texts, requests, feedback and screenshots. A test queues the fake's
 * answers first, then opens a dialog on the harness window, finds widgets by debug key, clicks,
 * and pumps the event loop until the request or message shows up. Answers are queued before the
 * action that consumes them, because the dialog asks for its list as soon as it opens. Tests that
 * need to see a pending state tie the fake's replies to a manual clock and advance it themselves.
 */
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/debug/keys/core.h"
#include "core/debug/keys/meeting.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/eliding_label.h"
#include "features/meeting/ui/widgets/speaker_dialogs.h"

#include "features/meeting/meeting_view_test_support.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include "tessaramundelion/client/common/error.pb.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

namespace {

// Returns the path of a file holding the given number of 0x01 bytes, or an empty string when it
// can't be opened. The QFile closes as it goes out of scope, so the bytes are on disk before the
// path is used. The file disappears with the directory object, which therefore has to outlive any
// read of the sample.
QString writeSample(const QTemporaryDir &dir, const QString &name, qint64 bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QByteArray(bytes, '\x01'));
    return path;
}

// Carries the refusal inside the response message rather than as a failed call, so the dialog has
// to look at the error field to notice it.
meetingpb::UpdateSpeakerResponse refusedUpdate()
{
    meetingpb::UpdateSpeakerResponse response;
    *response.mutable_error() = errorRecord(commonpb::ERROR_CODE_NOT_FOUND);
    return response;
}

// The management dialog of meeting m1 above the harness window.
struct SpeakerHarness : MeetingViewHarness
{
    // The window is shown here, before a test opens a dialog with it as parent. The size matters
    // to the tests that derive a dialog height or title layout from it.
    explicit SpeakerHarness(const QString &language = {}, bool lite = false, QSize size = QSize(1000, 760))
        : MeetingViewHarness(language, lite, size)
    {
        window.show();
    }

    // Keeps the dialog in the member as well as returning it, since settled() and tool() work on
    // that member and need open() to have run.
    SpeakerManagementDialog *open()
    {
        dialog = SpeakerManagementDialog::open(&window, *container, QStringLiteral("m1"));
        return dialog;
    }
    // Polls until the list has finished loading. The result is false if the dialog has been
    // deleted meanwhile, because the guarded pointer then reads as null and is not dereferenced.
    bool settled()
    {
        return pumpUntil([&] { return dialog && !dialog->isLoading(); });
    }
    // Gives null when no button has the key, which is how a test proves that an action is not
    // offered.
    QToolButton *tool(const QString &key) const { return dialog->findChild<QToolButton *>(key); }

    // A guarded pointer, since the dialog can be destroyed while the harness is still alive.
    QPointer<SpeakerManagementDialog> dialog;
};

} // namespace

class TestSpeakerDialogs final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and after each data row, also when a check
    // failed, so a dialog left open can't be found by the next test's key lookup.
    void cleanup() { MeetingViewHarness::closeDialogs(); }

    void speakingTime_data();
    void speakingTime();
    void mergeColour_data();
    void mergeColour();
    void contentHeight_data();
    void contentHeight();

    void liteShowsEmptyState();
    void loadingThenList();
    void mergeNeedsTwoSpeakers();
    void rename_data();
    void rename();
    void blankRenameKeepsDialog();
    void merge_data();
    void merge();
    void narrowTitleStacksButton();

    void registrationNeedsName();
    void sampleIsPickedAndShown();
    void oversizedSampleIsRefused();
    void liteRegistrationKeepsInput();
    void registrationSucceeds();

    void screens_data();
    void screens();
};

void TestSpeakerDialogs::speakingTime_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("42 s") << qint64(42000) << "42秒";
    // Whole seconds are cut off, not rounded: 59999 / 1000 gives 59, so the text doesn't jump to a
    // minute one millisecond early.
    QTest::newRow("59 999 ms") << qint64(59999) << "59秒";
    // From 60 seconds on the minute form is used, and the seconds part stays even when it is zero.
    QTest::newRow("1 min") << qint64(60000) << "1分0秒";
    // 125000 ms is 125 s, which splits into 2 × 60 + 5.
    QTest::newRow("125 s") << qint64(125000) << "2分5秒";
    QTest::newRow("10 min") << qint64(600000) << "10分0秒";
}

void TestSpeakerDialogs::speakingTime()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    // With a null first argument the expected wording is the Chinese one.
    QCOMPARE(formatSpeakingTime(nullptr, ms), text);
}

void TestSpeakerDialogs::mergeColour_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("argb");
    // Six digits carry no alpha, so the expected value gains a full 0xFF in the top byte.
    QTest::newRow("#RRGGBB") << "#3366CC" << true << quint32(0xFF3366CC);
    QTest::newRow("no hash") << "00FF00" << true << quint32(0xFF00FF00);
    QTest::newRow("not hex") << "#zzzzzz" << false << quint32(0);
    // QColor itself would understand this name, so the parser can't simply hand the text to
    // QColor.
    QTest::newRow("name") << "red" << false << quint32(0);
    // All three characters are hex digits; the row is refused for its length. QColor would accept
    // the short form.
    QTest::newRow("three digits") << "#bad" << false << quint32(0);
    // QColor reads eight digits as alpha plus RGB, but here they count as no colour at all.
    QTest::newRow("eight digits") << "#80FF0000" << false << quint32(0);
    QTest::newRow("empty") << "" << false << quint32(0);
}

void TestSpeakerDialogs::mergeColour()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(quint32, argb);
    const std::optional<QColor> colour = parseMergeColor(text);
    // QCOMPARE leaves the function on a mismatch, so the dereference below is reached only with a
    // value present. Invalid rows never compare their argb column.
    QCOMPARE(colour.has_value(), valid);
    if (valid)
        QCOMPARE(colour->rgba(), argb);
}

void TestSpeakerDialogs::contentHeight_data()
{
    QTest::addColumn<double>("window");
    QTest::addColumn<int>("height");
    // The rows agree with 58 % of the window height held between 320 and 520. 700 × 0.58 gives 406
    // directly, while 500 gives 290 and is raised to 320, and 1000 gives 580 and is lowered to
    // 520.
    QTest::newRow("low") << 500.0 << 320;
    QTest::newRow("middle") << 700.0 << 406;
    QTest::newRow("high") << 1000.0 << 520;
}

void TestSpeakerDialogs::contentHeight()
{
    QFETCH(double, window);
    QFETCH(int, height);
    QCOMPARE(speakerDialogContentHeight(window), height);
    // The second half opens a real dialog on a window of the same height, so the formula and its
    // use in the layout can't drift apart. The height is read without waiting for the list, which
    // means it must be right from the start.
    SpeakerHarness h({}, true, QSize(1000, int(window)));
    h.open();
    QCOMPARE(h.dialog->height(), height);
}

void TestSpeakerDialogs::liteShowsEmptyState()
{
    SpeakerHarness h({}, true);
    h.open();
    QVERIFY(h.settled());
    auto *empty = h.dialog->findChild<EmptyState *>(MCPDebugKeys::meetingSpeakerEmpty());
    QVERIFY(empty && empty->isVisible());
    // The texts are gathered from the outer frame because the title and its button are wanted too,
    // not just the empty state in the content.
    const QStringList texts = Screens::visibleTexts(h.dialog->frame());
    QVERIFY(texts.contains(QStringLiteral("暂无说话人")));
    QVERIFY(
        texts.contains(QStringLiteral("可在录制前预注册说话人并上传音频样本，\n系统将在录制时自动识别说话人身份。")));
    QVERIFY(texts.contains(QStringLiteral("预注册说话人")));
    QVERIFY(texts.contains(QStringLiteral("说话人管理")));
    QVERIFY(texts.contains(QStringLiteral("预注册")));

    // A lite rename: the generic failure after the prefix, no reload.
    SpeakerInfo speaker;
    // The list is empty and has no row to press, so the speaker is built by hand and the edit
    // dialog is opened directly.
    speaker.id = QStringLiteral("s1");
    speaker.displayName = QStringLiteral("张三");
    ResponsiveDialog *edit = h.dialog->showEditDialog(speaker);
    edit->findChild<QLineEdit *>(MCPDebugKeys::meetingSpeakerNameField())->setText(QStringLiteral("李四"));
    edit->findChild<QPushButton *>(MCPDebugKeys::meetingSpeakerEditSave())->click();
    // Saving finishes asynchronously, so the message is awaited before it is read. Dereferencing
    // the optional on the next line relies on this check.
    QVERIFY(pumpUntil([&] { return h.last(AppFeedbackSeverity::error).has_value(); }));
    const QString message = h.last(AppFeedbackSeverity::error)->message;
    QVERIFY2(message.startsWith(QStringLiteral("更新说话人失败: ")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("QX-2000")), qPrintable(message));
    QVERIFY(!h.last(AppFeedbackSeverity::success));
}

void TestSpeakerDialogs::loadingThenList()
{
    SpeakerHarness h;
    // Ties the fake's replies to the manual clock. It has to be set before open(), otherwise the
    // list could arrive before the loading state is looked at.
    h.client->holdTimers = &h.clock;
    // One registered speaker with an empty name, 2 utterances and 600000 ms of speech; the
    // expectations on the row below come from these values.
    h.client->speakerListAnswers << speakerPage({speakerRecord(QStringLiteral("s1"), QString(), 2, 600000, true)});
    h.open();
    pump();
    QVERIFY(h.dialog->isLoading());
    auto *ring = h.dialog->findChild<ProgressRing *>(MCPDebugKeys::meetingSpeakerLoading());
    QVERIFY(ring && ring->isVisible());
    // Moves the clock far enough to release the held list reply, after which the ring gives way to
    // the row.
    h.clock.advance(std::chrono::milliseconds(100));
    QVERIFY(h.settled());
    QCOMPARE(h.dialog->speakers().size(), 1);
    QCOMPARE(QString::fromStdString(h.client->speakerListRequests[0].meeting_id()), QStringLiteral("m1"));
    QWidget *row = h.dialog->findChild<QWidget *>(MCPDebugKeys::meetingSpeakerRowS1());
    QVERIFY(row && row->isVisible());
    // An empty name has no first character to show, so the avatar falls back to a question mark.
    QCOMPARE(row->findChild<QLabel *>(MCPDebugKeys::meetingSpeakerAvatar())->property("avatarText").toString(),
             QStringLiteral("?"));
    QCOMPARE(row->findChild<QLabel *>(MCPDebugKeys::meetingSpeakerBadge())->text(), QStringLiteral("已注册"));
    // 600000 ms is 600 s, hence ten minutes and zero seconds.
    QCOMPARE(row->findChild<QLabel *>(MCPDebugKeys::meetingSpeakerSubtitle())->text(),
             QStringLiteral("2 条发言  ·  10分0秒"));
    QVERIFY(h.tool(MCPDebugKeys::meetingSpeakerEdit(QStringLiteral("s1"))));
    // A single speaker can still be renamed but has nobody to be merged with, so the merge button
    // must be absent.
    QVERIFY(!h.tool(MCPDebugKeys::meetingSpeakerMerge(QStringLiteral("s1"))));
}

void TestSpeakerDialogs::mergeNeedsTwoSpeakers()
{
    SpeakerHarness h;
    // The second record brings a colour text that can't be parsed, to exercise the fallback
    // colour, and is not registered, to get the automatic badge.
    h.client->speakerListAnswers << speakerPage(
        {speakerRecord(QStringLiteral("s1"), QStringLiteral("张三")),
         speakerRecord(QStringLiteral("s2"), QStringLiteral("李四"), 1, 5000, false, QStringLiteral("oops")),
         speakerRecord(QStringLiteral("s3"), QStringLiteral("王五"))});
    h.open();
    QVERIFY(h.settled());
    // With three speakers, every row offers the merge.
    for (const QString &id : {QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")})
        QVERIFY(h.tool(MCPDebugKeys::meetingSpeakerMerge(id)));
    QWidget *row = h.dialog->findChild<QWidget *>(MCPDebugKeys::meetingSpeakerRowS2());
    QCOMPARE(row->findChild<QLabel *>(MCPDebugKeys::meetingSpeakerBadge())->text(), QStringLiteral("自动识别"));
    QCOMPARE(row->findChild<QLabel *>(MCPDebugKeys::meetingSpeakerAvatar())->property("avatarColor").value<QColor>(),
             QColor::fromRgba(kMeetingFallbackColor));

    h.tool(MCPDebugKeys::meetingSpeakerMerge(QStringLiteral("s2")))->click();
    QDialog *merge = MeetingViewHarness::openDialog(MCPDebugKeys::meetingSpeakerMergeDialog());
    QVERIFY(merge);
    QVERIFY(Screens::visibleTexts(merge).contains(QStringLiteral("将「李四」合并到：")));
    // The source must not appear among its own targets; the other two speakers must.
    QVERIFY(!merge->findChild<QPushButton *>(MCPDebugKeys::meetingSpeakerMergeTargetS2()));
    QVERIFY(merge->findChild<QPushButton *>(MCPDebugKeys::meetingSpeakerMergeTargetS1()));
    QVERIFY(merge->findChild<QPushButton *>(MCPDebugKeys::meetingSpeakerMergeTargetS3()));
}

void TestSpeakerDialogs::rename_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("accepted") << false;
    QTest::newRow("refused by the node") << true;
}

void TestSpeakerDialogs::rename()
{
    QFETCH(bool, refused);
    SpeakerHarness h;
    h.client->speakerListAnswers << speakerPage({speakerRecord(QStringLiteral("s1"), QStringLiteral("张三"))});
    // Nothing is queued for the accepted row, which relies on the fake accepting an update by
    // default.
    if (refused)
        h.client->speakerUpdateAnswers << refusedUpdate();
    h.open();
    QVERIFY(h.settled());
    h.tool(MCPDebugKeys::meetingSpeakerEdit(QStringLiteral("s1")))->click();
    QDialog *edit = MeetingViewHarness::openDialog(MCPDebugKeys::meetingSpeakerEditDialog());
    QVERIFY(edit);
    auto *field = edit->findChild<QLineEdit *>(MCPDebugKeys::meetingSpeakerNameField());
    QCOMPARE(field->text(), QStringLiteral("张三"));
    // The surrounding spaces must be trimmed before sending: the request is expected to hold the
    // bare name.
    field->setText(QStringLiteral("  主持人  "));
    edit->findChild<QPushButton *>(MCPDebugKeys::meetingSpeakerEditSave())->click();
    // Waits for the request to be recorded, since the click returns before the update is through.
    QVERIFY(pumpUntil([&] { return h.client->speakerUpdateRequests.size() == 1; }));
    const meetingpb::UpdateSpeakerRequest &request = h.client->speakerUpdateRequests[0];
    QCOMPARE(request.display_name(), std::string("主持人"));
    QCOMPARE(request.speaker_id(), std::string("s1"));
    QCOMPARE(request.meeting_id(), std::string("m1"));
    // Lets the reply be handled first. The dialog may not be loading yet when the request is
    // recorded, so settled() on its own could return before a reload has begun.
    pump();
    QVERIFY(h.settled());
    if (refused) {
        QVERIFY(h.last(AppFeedbackSeverity::error).has_value());
        QCOMPARE(h.last(AppFeedbackSeverity::error)->message,
                 QStringLiteral("更新说话人失败: ") + safePublicMessage(errorRecord(commonpb::ERROR_CODE_NOT_FOUND)));
        // A refused rename changes nothing on the node, so the list is not asked for again and the
        // count stays at the first load. An accepted one reloads and makes it two.
        QCOMPARE(h.client->speakerListRequests.size(), 1);
    } else {
        QVERIFY(!h.last(AppFeedbackSeverity::error));
        QCOMPARE(h.client->speakerListRequests.size(), 2);
    }
    // Rename announces no success in either case; the reloaded list is the feedback. Merge differs
    // and does announce it.
    QVERIFY(!h.last(AppFeedbackSeverity::success));
}

void TestSpeakerDialogs::blankRenameKeepsDialog()
{
    SpeakerHarness h;
    h.client->speakerListAnswers << speakerPage({speakerRecord(QStringLiteral("s1"), QStringLiteral("张三"))});
    h.open();
    QVERIFY(h.settled());
    // Opens the editor with the loaded speaker directly, which gives the test the dialog pointer
    // without a key lookup.
    ResponsiveDialog *edit = h.dialog->showEditDialog(h.dialog->speakers().first());
    edit->findChild<QLineEdit *>(MCPDebugKeys::meetingSpeakerNameField())->setText(QStringLiteral("   "));
    edit->findChild<QPushButton *>(MCPDebugKeys::meetingSpeakerEditSave())->click();
    // Gives a wrongly started request or a closing dialog the chance to happen, so the negative
    // checks below mean something.
    pump();
    QVERIFY(edit->isVisible());
    QVERIFY(h.client->speakerUpdateRequests.isEmpty());
    // A blank name is ignored silently here, unlike in registration, where a warning asks for the
    // name.
    QVERIFY(h.feedback.empty());
}

void TestSpeakerDialogs::merge_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("merged") << false;
    QTest::newRow("refused by the node") << true;
}

void TestSpeakerDialogs::merge()
{
    QFETCH(bool, refused);
    SpeakerHarness h;
    h.client->speakerListAnswers << speakerPage({speakerRecord(QStringLiteral("s1"), QStringLiteral("张三")),
                                                 speakerRecord(QStringLiteral("s2"), QStringLiteral("李四"))});
    // As with rename, only the refusal is queued and the accepted row uses the fake's default
    // answer.
    if (refused) {
        meetingpb::MergeSpeakersResponse response;
        *response.mutable_error() = errorRecord(commonpb::ERROR_CODE_NOT_FOUND);
        h.client->speakerMergeAnswers << response;
    }
    h.open();
    QVERIFY(h.settled());
    // The first speaker, s1, becomes the source, and the target pressed below is s2.
    h.dialog->showMergeDialog(h.dialog->speakers().first());
    QDialog *merge = MeetingViewHarness::openDialog(MCPDebugKeys::meetingSpeakerMergeDialog());
    merge->findChild<QPushButton *>(MCPDebugKeys::meetingSpeakerMergeTargetS2())->click();
    QVERIFY(pumpUntil([&] { return h.client->speakerMergeRequests.size() == 1; }));
    // The direction matters: swapping the two ids would make the wrong speaker disappear.
    QCOMPARE(h.client->speakerMergeRequests[0].source_speaker_id(), std::string("s1"));
    QCOMPARE(h.client->speakerMergeRequests[0].target_speaker_id(), std::string("s2"));
    pump();
    QVERIFY(h.settled());
    // After a refusal both speakers still exist, so there is an error and no reload. After a merge
    // the list is out of date and is fetched a second time.
    if (refused) {
        QCOMPARE(h.last(AppFeedbackSeverity::error)->message,
                 QStringLiteral("合并失败: ") + safePublicMessage(errorRecord(commonpb::ERROR_CODE_NOT_FOUND)));
        QVERIFY(!h.last(AppFeedbackSeverity::success));
        QCOMPARE(h.client->speakerListRequests.size(), 1);
    } else {
        QCOMPARE(h.last(AppFeedbackSeverity::success)->message, QStringLiteral("已合并「张三」→「李四」"));
        QCOMPARE(h.client->speakerListRequests.size(), 2);
    }
}

void TestSpeakerDialogs::narrowTitleStacksButton()
{
    // One width on each side of the point where the title switches from a row to a stack.
    for (const int width : {380, 1000}) {
        SpeakerHarness h({}, true, QSize(width, 700));
        h.open();
        QVERIFY(h.settled());
        pump();
        QWidget *title = h.dialog->frame()->findChild<QWidget *>(MCPDebugKeys::meetingSpeakerDialogTitle());
        auto *button = title->findChild<QPushButton *>(MCPDebugKeys::meetingSpeakerPreregisterButton());
        auto *text = title->findChild<QLabel *>(MCPDebugKeys::dialogTitle());
        // The label's parent is the block that holds the title text, and the button is placed
        // against that block rather than against the label.
        const QRect group = text->parentWidget()->geometry();
        // Guards the premise of the test: the title must really be narrower than 360 at the small
        // width and not at the large one, or the branches below would check the wrong layout.
        QCOMPARE(title->width() < 360, width == 380);
        if (width == 380)
            QVERIFY(button->geometry().top() >= group.bottom());
        else
            QVERIFY(button->geometry().top() < group.bottom() && button->geometry().left() > group.left());
        // At the end either way.
        QVERIFY(std::abs(button->geometry().right() - title->contentsRect().right()) <= 1);
    }
}

void TestSpeakerDialogs::registrationNeedsName()
{
    SpeakerHarness h;
    // Registration can be opened without the management dialog; the empty last argument means no
    // callback is given.
    RegisterSpeakerDialog *dialog = RegisterSpeakerDialog::open(&h.window, *h.container, QStringLiteral("m1"), {});
    dialog->findChild<QLineEdit *>(MCPDebugKeys::meetingRegisterSpeakerName())->setText(QStringLiteral("   "));
    dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::meetingRegisterSpeakerSubmit())->click();
    pump();
    // Spaces count as no name. The user gets a warning, nothing is sent, and the dialog stays open
    // for another try.
    QCOMPARE(h.last(AppFeedbackSeverity::warning)->message, QStringLiteral("请输入说话人名称"));
    QVERIFY(h.client->registerRequests.isEmpty());
    QVERIFY(dialog->frame()->isVisible());
}

void TestSpeakerDialogs::sampleIsPickedAndShown()
{
    SpeakerHarness h;
    QTemporaryDir dir;
    // One answer is queued, for the first pick. The later press finds the queue empty and so
    // behaves as a cancelled pick.
    h.platform.filePicker->answers.push_back({writeSample(dir, QStringLiteral("voice.pcm"), 2048)});
    RegisterSpeakerDialog *dialog = RegisterSpeakerDialog::open(&h.window, *h.container, QStringLiteral("m1"), {});
    auto *hint = dialog->findChild<QLabel *>(MCPDebugKeys::meetingRegisterSpeakerFormatHint());
    // The format hint is shown as long as there is no sample and must give way once one has been
    // chosen.
    QVERIFY(hint->isVisible());
    // Waits for the whole pick, including reading the file, so the sample can be checked straight
    // away.
    waitForTask(dialog->pickAudioFile());
    QVERIFY(dialog->sample().has_value());
    QCOMPARE(h.platform.filePicker->fileRequests.size(), 1);
    const QStringList extensions = h.platform.filePicker->fileRequests[0].extensions;
    // The order of the extensions is compared too, not just the set.
    QCOMPARE(extensions, (QStringList{"wav", "mp3", "ogg", "flac", "m4a", "raw", "pcm"}));
    QCOMPARE(dialog->sample()->size(), 2048);
    // The size is in units of 1024 bytes with one decimal: 2048 / 1024 is 2.0. The full text is
    // read because the visible label may be shortened.
    QCOMPARE(dialog->findChild<ElidingLabel *>(MCPDebugKeys::meetingRegisterSpeakerPickLabel())->fullText(),
             QStringLiteral("voice.pcm (2.0 KB)"));
    QVERIFY(!hint->isVisible());

    // A cancelled pick keeps the sample.
    dialog->findChild<QPushButton *>(MCPDebugKeys::meetingRegisterSpeakerPick())->click();
    pump();
    QCOMPARE(dialog->findChild<ElidingLabel *>(MCPDebugKeys::meetingRegisterSpeakerPickLabel())->fullText(),
             QStringLiteral("voice.pcm (2.0 KB)"));

    // The registration carries the sample at 16000 Hz with no format.
    dialog->findChild<QLineEdit *>(MCPDebugKeys::meetingRegisterSpeakerName())->setText(QStringLiteral(" 张三 "));
    // The task isn't awaited; the request the fake records is what the test is after.
    fireAndForget(dialog->registerSpeaker());
    QVERIFY(pumpUntil([&] { return h.client->registerRequests.size() == 1; }));
    const meetingpb::SpeakerRegistration &registration = h.client->registerRequests[0].registration();
    QCOMPARE(registration.name(), std::string("张三"));
    QCOMPARE(registration.audio_sample().size(), size_t(2048));
    QCOMPARE(registration.sample_rate_hz(), 16000);
    QCOMPARE(int(registration.audio_format()), 0);
}

void TestSpeakerDialogs::oversizedSampleIsRefused()
{
    SpeakerHarness h;
    QTemporaryDir dir;
    // One byte above the limit, the smallest size that must be refused.
    h.platform.filePicker->answers.push_back(
        {writeSample(dir, QStringLiteral("long.wav"), RegisterSpeakerDialog::kMaxSampleBytes + 1)});
    RegisterSpeakerDialog *dialog = RegisterSpeakerDialog::open(&h.window, *h.container, QStringLiteral("m1"), {});
    waitForTask(dialog->pickAudioFile());
    QVERIFY(h.last(AppFeedbackSeverity::warning).has_value());
    // The limit checked is 10 × 1024 × 1024 bytes, and the text says so.
    QVERIFY2(h.last(AppFeedbackSeverity::warning)->message.contains(QStringLiteral("10 MiB")),
             qPrintable(h.last(AppFeedbackSeverity::warning)->message));
    // A refused file leaves no sample behind, so the hint remains as if nothing had been picked.
    QVERIFY(!dialog->sample());
    QVERIFY(dialog->findChild<QLabel *>(MCPDebugKeys::meetingRegisterSpeakerFormatHint())->isVisible());

    // Exactly the limit is accepted.
    h.platform.filePicker->answers.push_back(
        {writeSample(dir, QStringLiteral("edge.wav"), RegisterSpeakerDialog::kMaxSampleBytes)});
    waitForTask(dialog->pickAudioFile());
    QVERIFY(dialog->sample().has_value());
    QCOMPARE(dialog->sample()->size(), RegisterSpeakerDialog::kMaxSampleBytes);
}

void TestSpeakerDialogs::liteRegistrationKeepsInput()
{
    SpeakerHarness h({}, true);
    QTemporaryDir dir;
    // 12800 / 1024 is 12.5, which shows that the decimal in the label is real and not always zero.
    h.platform.filePicker->answers.push_back({writeSample(dir, QStringLiteral("voice.wav"), 12800)});
    // Counts runs of the callback. It is captured by reference and so must outlive the dialog's
    // use of it.
    int registered = 0;
    RegisterSpeakerDialog *dialog =
        RegisterSpeakerDialog::open(&h.window, *h.container, QStringLiteral("m1"), [&] { ++registered; });
    waitForTask(dialog->pickAudioFile());
    QVERIFY(dialog->sample().has_value());
    QCOMPARE(dialog->findChild<ElidingLabel *>(MCPDebugKeys::meetingRegisterSpeakerPickLabel())->fullText(),
             QStringLiteral("voice.wav (12.5 KB)"));
    auto *name = dialog->findChild<QLineEdit *>(MCPDebugKeys::meetingRegisterSpeakerName());
    name->setText(QStringLiteral("张三"));
    dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::meetingRegisterSpeakerSubmit())->click();
    QVERIFY(pumpUntil([&] { return h.last(AppFeedbackSeverity::error).has_value(); }));
    const QString message = h.last(AppFeedbackSeverity::error)->message;
    QVERIFY2(message.startsWith(QStringLiteral("注册异常: ")) && message.contains(QStringLiteral("QX-2000")),
             qPrintable(message));
    // After a failure the user must be able to retry without typing or picking again, so the
    // dialog, name and sample all stay and both buttons are enabled again.
    QVERIFY(dialog->frame()->isVisible());
    QCOMPARE(name->text(), QStringLiteral("张三"));
    QVERIFY(dialog->sample().has_value());
    QVERIFY(dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::meetingRegisterSpeakerCancel())->isEnabled());
    QVERIFY(dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::meetingRegisterSpeakerSubmit())->isEnabled());
    // The callback belongs to success alone; running it here would make an opener reload for
    // nothing.
    QCOMPARE(registered, 0);
}

void TestSpeakerDialogs::registrationSucceeds()
{
    SpeakerHarness h;
    // Two list answers in order: an empty page for the opening load, then the new speaker for the
    // reload after registration.
    h.client->speakerListAnswers << speakerPage(
        {}) << speakerPage({speakerRecord(QStringLiteral("s9"), QStringLiteral("张三"), 0, 0, true)});
    h.open();
    QVERIFY(h.settled());
    h.dialog->findChild<QPushButton *>(MCPDebugKeys::meetingSpeakerEmptyPreregisterButton())->click();
    QDialog *frame = MeetingViewHarness::openDialog(MCPDebugKeys::meetingRegisterSpeakerDialog());
    QVERIFY(frame);
    // The frame is the dialog window and the registration widget sits inside it, so the first is
    // found by key and the second by type.
    auto *dialog = frame->findChild<RegisterSpeakerDialog *>();
    // Set after the first list has arrived, so that the registration and the reload are held but
    // the opening load was not.
    h.client->holdTimers = &h.clock;
    dialog->findChild<QLineEdit *>(MCPDebugKeys::meetingRegisterSpeakerName())->setText(QStringLiteral("张三"));
    frame->findChild<QPushButton *>(MCPDebugKeys::meetingRegisterSpeakerSubmit())->click();
    pump();
    auto *submit = frame->findChild<QPushButton *>(MCPDebugKeys::meetingRegisterSpeakerSubmit());
    // While the request is pending, the submit button is disabled and shows an icon in place of
    // its text.
    QVERIFY(!submit->isEnabled() && submit->text().isEmpty() && !submit->icon().isNull());
    QVERIFY(!frame->findChild<QPushButton *>(MCPDebugKeys::meetingRegisterSpeakerCancel())->isEnabled());
    // A second press while it runs sends nothing more.
    fireAndForget(dialog->registerSpeaker());
    // Releases the registration reply. The count of one below proves that the second call sent
    // nothing.
    h.clock.advance(std::chrono::milliseconds(100));
    QVERIFY(pumpUntil([&] { return h.last(AppFeedbackSeverity::success).has_value(); }));
    QCOMPARE(h.last(AppFeedbackSeverity::success)->message, QStringLiteral("已注册说话人「张三」"));
    QCOMPARE(h.client->registerRequests.size(), 1);
    // A sample is optional; without one the audio field is empty but the sample rate is still
    // sent.
    QVERIFY(h.client->registerRequests[0].registration().audio_sample().empty());
    QCOMPARE(h.client->registerRequests[0].registration().sample_rate_hz(), 16000);
    QVERIFY(pumpUntil([&] { return !frame->isVisible(); }));
    // The management dialog reloads.
    QVERIFY(pumpUntil([&] { return h.client->speakerListRequests.size() == 2; }));
    // The reload was started after the first advance and is held by the same clock, so it needs an
    // advance of its own.
    h.clock.advance(std::chrono::milliseconds(100));
    QVERIFY(pumpUntil([&] { return h.dialog->speakers().size() == 1; }));
}

void TestSpeakerDialogs::screens_data()
{
    Screens::addLanguageAndThemeRows();
}

void TestSpeakerDialogs::screens()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    // Applied before a harness exists, so the widgets are created under the look being
    // photographed.
    Screens::applyLook(dark);
    const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
    {
        SpeakerHarness h(language, true);
        h.open();
        QVERIFY(h.settled());
        // Lets pending layout and paint work run before the picture is taken.
        pump();
        QVERIFY(Screens::shoot(h.dialog->frame(), QStringLiteral("meeting_speakers_empty_%1.png").arg(suffix)));
    }
    {
        SpeakerHarness h(language);
        // The rows are chosen to strain the layout: a registered speaker, a long name with a valid
        // colour, and an empty name with a colour that can't be parsed.
        h.client->speakerListAnswers << speakerPage(
            {speakerRecord(QStringLiteral("s1"), QStringLiteral("张三"), 12, 125000, true),
             speakerRecord(QStringLiteral("s2"), QStringLiteral("Speaker 2 with a rather long automatic name"), 3,
                           42000, false, QStringLiteral("#E65100")),
             speakerRecord(QStringLiteral("s3"), QString(), 1, 5000, false, QStringLiteral("bad"))});
        h.open();
        QVERIFY(h.settled());
        pump();
        QVERIFY(Screens::shoot(h.dialog->frame(), QStringLiteral("meeting_speakers_list_%1.png").arg(suffix)));
        ResponsiveDialog *merge = h.dialog->showMergeDialog(h.dialog->speakers().first());
        pump();
        QVERIFY(Screens::shoot(merge, QStringLiteral("meeting_speakers_merge_%1.png").arg(suffix)));
        // Closed before the next dialog opens, so the dialogs don't pile up on the window.
        merge->reject();
        ResponsiveDialog *edit = h.dialog->showEditDialog(h.dialog->speakers().first());
        pump();
        QVERIFY(Screens::shoot(edit, QStringLiteral("meeting_speakers_edit_%1.png").arg(suffix)));
        edit->reject();

        QTemporaryDir dir;
        // Queued ahead of the pick further down; the dialog is first photographed without the
        // sample and then with it.
        h.platform.filePicker->answers.push_back({writeSample(dir, QStringLiteral("会议录音样本.wav"), 12800)});
        // showRegisterDialog() returns the inner widget, so its parent is cast to get the window
        // to photograph.
        auto *frame = qobject_cast<QDialog *>(h.dialog->showRegisterDialog()->parentWidget());
        pump();
        QVERIFY(Screens::shoot(frame, QStringLiteral("meeting_register_speaker_%1.png").arg(suffix)));
        auto *dialog = frame->findChild<RegisterSpeakerDialog *>();
        waitForTask(dialog->pickAudioFile());
        QVERIFY(dialog->sample().has_value());
        pump();
        QVERIFY(Screens::shoot(frame, QStringLiteral("meeting_register_speaker_sample_%1.png").arg(suffix)));
    }
}

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included after it.
APP_TEST(TestSpeakerDialogs)
#include "test_speaker_dialogs.moc"
