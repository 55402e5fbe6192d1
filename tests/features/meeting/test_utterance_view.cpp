/*
 * Tests the meeting transcript at two levels. The row tests drive UtteranceListModel and
 * utteranceRowView directly, with a FakeClock standing in for the 25 ms reveal timer, so each step
 * can be checked exactly. The view tests put an UtteranceList over scripted client answers and
 * wait with pumpUntil, because loading and the row buttons settle only after events have run.
 * Layout tests use a bare list view with its own model and delegate, to compare measured rows with
 * where they stand. In the view tests, answers must be queued before the list is created.
 */
#include "core/debug/keys/meeting.h"
#include "features/meeting/presentation/providers/utterance_providers.h"
#include "features/meeting/ui/widgets/utterance_delegate.h"
#include "features/meeting/ui/widgets/utterance_list.h"
#include "features/meeting/ui/widgets/utterance_list_model.h"

#include "features/meeting/meeting_view_test_support.h"
#include "support/app_test.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>

namespace {

// Starts from the shared utteranceRecord and overrides speaker and start time. The start time is
// in milliseconds and ends up as the stamp in copied text: 65000 gives [01:05].
meetingpb::Utterance spoken(const QString &id, int sequence, const QString &speaker, const QString &text,
                            qint64 startMs)
{
    meetingpb::Utterance utterance = utteranceRecord(id, sequence, text);
    utterance.set_speaker_name(speaker.toStdString());
    utterance.set_start_time_ms(startMs);
    return utterance;
}

// A transcript view for meeting m1 with one scripted first page.
struct TranscriptHarness : MeetingViewHarness
{
    // With lite set, loading the transcript ends in the error state that liteError() looks for.
    explicit TranscriptHarness(bool lite = false)
        : MeetingViewHarness({}, lite)
    {
    }

    // Returns without waiting for the load, so callers follow it with settled() or a pumpUntil on
    // the widget they need.
    UtteranceList *open(const QList<meetingpb::Utterance> &utterances)
    {
        meetingpb::GetUtterancesResponse page;
        for (const meetingpb::Utterance &u : utterances)
            *page.add_utterances() = u;
        // The page is queued and the meeting selected before the list is built, so the answer is
        // already there when the list first asks for its lines.
        client->utteranceAnswers << page;
        container->notifier(selectedMeetingIdProvider).select(QStringLiteral("m1"));
        list = new UtteranceList(*container, &window);
        list->resize(600, 400);
        window.show();
        return list;
    }
    // An error counts as settled too, even while the value still says it is loading. A true result
    // therefore means the load has ended, not that it brought lines.
    bool settled()
    {
        return pumpUntil([&] {
            const auto value = container->read(utteranceListProvider);
            return !value.isLoading() || value.hasError();
        });
    }
    template <typename W = QWidget>
    W *find(const QString &name) const
    {
        return list->findChild<W *>(name);
    }
    // Valid after the list exists; tests set its value directly to imitate scrolling.
    QScrollBar *bar() const { return list->view()->verticalScrollBar(); }
    // The first scroll to the end is animated on real time.
    bool atEnd() const
    {
        // The maximum must be above 0, since an unfilled view has value and maximum both at 0 and
        // would pass as being at its end. The lines must therefore be taller than the view.
        return QTest::qWaitFor([&] { return bar()->maximum() > 0 && bar()->value() == bar()->maximum(); });
    }
    // The line at the top of the view and where it stands.
    std::pair<QString, int> topLine() const
    {
        // Positions are read from the layout, so it is settled first; otherwise indexAt and
        // visualRect could answer from rows not yet placed.
        list->view()->settleLayout();
        const QModelIndex at = list->view()->indexAt(QPoint(100, 0));
        return {list->model()->item(at.row()).id, list->view()->visualRect(at).top()};
    }
    // Counterpart of topLine(): a test notes the top line before a change and asks here where the
    // same id stands afterwards. The result is in viewport coordinates, so it is negative for a
    // line partly scrolled off.
    int topOf(const QString &id) const
    {
        list->view()->settleLayout();
        return list->view()->visualRect(list->model()->index(list->model()->rowOf(id))).top();
    }

    // Null until open() runs or a test assigns its own list. The helpers above dereference it, so
    // they may be called only after that.
    UtteranceList *list = nullptr;
};

// Both ends are included: numbered(31, 70) gives the 40 lines u31 to u70, starting at 31 s to 70
// s.
QList<meetingpb::Utterance> numbered(int first, int last)
{
    QList<meetingpb::Utterance> lines;
    for (int i = first; i <= last; ++i)
        lines << spoken(QStringLiteral("u%1").arg(i), i, QStringLiteral("甲"), QStringLiteral("第 %1 句").arg(i),
                        i * 1000);
    return lines;
}

// Builds the item the model takes, without going through a protobuf record. The statuses keep
// their defaults, so tests that need a translation or speaker mark set them afterwards.
UtteranceItem line(const QString &id, int sequence, const QString &text, bool partial = false)
{
    UtteranceItem item;
    item.id = id;
    item.sequence = sequence;
    item.speakerName = QStringLiteral("甲");
    item.text = text;
    item.isPartial = partial;
    return item;
}

} // namespace

// The transcript's rows: the reveal of partial lines on fake time and the
// per-line view state kept across older pages.
class TestUtteranceRows final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with its _data slot by name and runs it once for each row added there.
    void rowView_data();
    void rowView();
    void revealsOneCharacterPerTick();
    void shorterTextIsShownWhole();
    void turningFinalShowsAll();
    void olderPageKeepsRowState();
    void rowOfFollowsEveryChange_data();
    void rowOfFollowsEveryChange();
};

// The statuses travel as ints, and rowView() turns them back with fromValue. The rows show how
// several statuses fall together: pending and processing both mean identifying, while low
// confidence and both kinds of failure mean unidentified.
void TestUtteranceRows::rowView_data()
{
    QTest::addColumn<int>("speaker");
    QTest::addColumn<int>("translation");
    QTest::addColumn<QString>("translated");
    QTest::addColumn<int>("speakerMark");
    QTest::addColumn<int>("translationLine");
    using S = SpeakerProcessingStatus;
    using T = TranslationStatus;
    using R = UtteranceRowView;
    QTest::newRow("plain") << int(S::completed) << int(T::notRequested) << QString() << int(R::Speaker::none)
                           << int(R::Translation::none);
    QTest::newRow("identifying") << int(S::pending) << int(T::translating) << QString() << int(R::Speaker::identifying)
                                 << int(R::Translation::running);
    QTest::newRow("processing") << int(S::processing) << int(T::pending) << QString() << int(R::Speaker::identifying)
                                << int(R::Translation::running);
    QTest::newRow("low confidence") << int(S::lowConfidence) << int(T::completed) << QStringLiteral("Hello")
                                    << int(R::Speaker::unidentified) << int(R::Translation::done);
    QTest::newRow("retryable") << int(S::retryableFailed) << int(T::retryableFailed) << QString()
                               << int(R::Speaker::unidentified) << int(R::Translation::failed);
    QTest::newRow("final failed") << int(S::finalFailed) << int(T::finalFailed) << QString()
                                  << int(R::Speaker::unidentified) << int(R::Translation::failed);
    // A completed translation without text gives no translation line at all, rather than a done
    // line that would be blank.
    QTest::newRow("empty translation") << int(S::notRequested) << int(T::completed) << QString()
                                       << int(R::Speaker::none) << int(R::Translation::none);
}

void TestUtteranceRows::rowView()
{
    QFETCH(int, speaker);
    QFETCH(int, translation);
    QFETCH(QString, translated);
    QFETCH(int, speakerMark);
    QFETCH(int, translationLine);
    UtteranceItem item = line(QStringLiteral("u1"), 1, QStringLiteral("你好"));
    item.speakerProcessingStatus = SpeakerProcessingStatus::fromValue(speaker);
    item.translationStatus = TranslationStatus::fromValue(translation);
    item.translatedText = translated;
    // The second argument is the count of revealed characters. It is 0 here, yet the full text is
    // expected, because the count applies to partial lines only.
    const UtteranceRowView view = utteranceRowView(item, 0, false);
    QCOMPARE(view.text, QStringLiteral("你好"));
    QVERIFY(view.actions);
    QCOMPARE(int(view.speaker), speakerMark);
    QCOMPARE(int(view.translation), translationLine);
    QCOMPARE(view.translatedText, translationLine == int(UtteranceRowView::Translation::done) ? translated : QString());
    // A partial line shows neither marks nor actions, only what is revealed.
    item.isPartial = true;
    // The statuses are still those of the data row, so this also checks that being partial
    // overrides them. With one character revealed, the text is cut to its first character.
    const UtteranceRowView partial = utteranceRowView(item, 1, false);
    QCOMPARE(partial.text, QStringLiteral("你"));
    QVERIFY(partial.partial && !partial.actions);
    QCOMPARE(partial.speaker, UtteranceRowView::Speaker::none);
    QCOMPARE(partial.translation, UtteranceRowView::Translation::none);
    // With the third argument true, even a final line offers no actions.
    QVERIFY(!utteranceRowView(line(QStringLiteral("u1"), 1, QStringLiteral("x")), 0, true).actions);
}

void TestUtteranceRows::revealsOneCharacterPerTick()
{
    FakeClock clock;
    UtteranceListModel model(clock);
    // Checks the model's signals and indexes against the Qt model rules on every change and
    // reports a breach as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setItems({line(QStringLiteral("u1"), 1, QStringLiteral("定稿")),
                    line(QStringLiteral("u2"), 2, QStringLiteral("一二三"), true)});
    // A final line counts as shown in full from the start, while a new partial line starts at 0
    // and waits for the first tick.
    QCOMPARE(model.shownCharacters(0), 2);
    QCOMPARE(model.shownCharacters(1), 0);
    // Three characters at 25 ms each. One single advance must run all three steps, including those
    // scheduled by an earlier step.
    clock.advance(std::chrono::milliseconds(75));
    QCOMPARE(model.rowView(1).text, QStringLiteral("一二三"));
    QCOMPARE(clock.pendingTimerCount(), 0); // no reveal step is left to run
    // The text grows to ten: the seven new characters come one every 25 ms.
    model.setItems({line(QStringLiteral("u1"), 1, QStringLiteral("定稿")),
                    line(QStringLiteral("u2"), 2, QStringLiteral("一二三四五六七八九十"), true)});
    // Growing text keeps the three characters already shown; starting over would make the line
    // flicker back to empty.
    QCOMPARE(model.shownCharacters(1), 3);
    // Stopping 1 ms before each step and then crossing it pins the interval to exactly 25 ms. The
    // seven rounds take the count from 3 to 10 in 175 ms.
    for (int shown = 4; shown <= 10; ++shown) {
        clock.advance(std::chrono::milliseconds(24));
        QCOMPARE(model.shownCharacters(1), shown - 1);
        clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(model.shownCharacters(1), shown);
    }
    QCOMPARE(model.data(model.index(1)).toString(), QStringLiteral("一二三四五六七八九十"));
    // One more interval shows that the last step did not schedule another one.
    clock.advance(std::chrono::milliseconds(25));
    QCOMPARE(clock.pendingTimerCount(), 0); // no reveal step is left to run
    QCOMPARE(clock.pendingTimerCount(), 0);
}

void TestUtteranceRows::shorterTextIsShownWhole()
{
    FakeClock clock;
    UtteranceListModel model(clock);
    model.setItems({line(QStringLiteral("p"), 1, QStringLiteral("abcdef"), true)});
    // Six characters at 25 ms each, so the whole text is out before it shrinks.
    clock.advance(std::chrono::milliseconds(150));
    QCOMPARE(model.shownCharacters(0), 6);
    // Recognition may replace a partial text with a shorter one. The count of 6 is then past the
    // end, so the three characters are shown at once and no timer is needed.
    model.setItems({line(QStringLiteral("p"), 1, QStringLiteral("abc"), true)});
    QCOMPARE(model.rowView(0).text, QStringLiteral("abc"));
    QCOMPARE(clock.pendingTimerCount(), 0); // no reveal step is left to run
    // The reveal resumes only past the count it had reached.
    model.setItems({line(QStringLiteral("p"), 1, QStringLiteral("abcdefgh"), true)});
    // The count stayed at 6 while only three characters existed. Six of the eight therefore show
    // at once, and the next tick brings the seventh.
    QCOMPARE(model.rowView(0).text, QStringLiteral("abcdef"));
    clock.advance(std::chrono::milliseconds(25));
    QCOMPARE(model.rowView(0).text, QStringLiteral("abcdefg"));
}

void TestUtteranceRows::turningFinalShowsAll()
{
    FakeClock clock;
    UtteranceListModel model(clock);
    model.setItems({line(QStringLiteral("p"), 1, QStringLiteral("正在识别的话"), true)});
    // Two ticks reveal two of the six characters, which leaves the reveal in the middle when the
    // final text arrives.
    clock.advance(std::chrono::milliseconds(50));
    QCOMPARE(model.rowView(0).text, QStringLiteral("正在"));
    UtteranceItem final = line(QStringLiteral("p"), 1, QStringLiteral("正在识别的话。"));
    final.translationStatus = TranslationStatus::completed;
    final.translatedText = QStringLiteral("Being recognised.");
    // The id is the same, so this updates the existing row. The whole text must show without
    // another tick, together with its translation and actions.
    model.setItems({final});
    const UtteranceRowView view = model.rowView(0);
    QCOMPARE(view.text, QStringLiteral("正在识别的话。"));
    QVERIFY(!view.partial && view.actions);
    QCOMPARE(view.translation, UtteranceRowView::Translation::done);
    QVERIFY(!model.hasPartial());
    // Gives a step scheduled before the change time to run out. It must not schedule a next one,
    // as nothing is left to reveal.
    clock.advance(std::chrono::milliseconds(25));
    QCOMPARE(clock.pendingTimerCount(), 0); // no reveal step is left to run
}

void TestUtteranceRows::olderPageKeepsRowState()
{
    FakeClock clock;
    UtteranceListModel model(clock);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const UtteranceItem third = line(QStringLiteral("u3"), 3, QStringLiteral("三"));
    const UtteranceItem fourth = line(QStringLiteral("u4"), 4, QStringLiteral("四四四四"), true);
    model.setItems({third, fourth});
    // Two ticks, so u4 has 2 of its 4 characters out when the older lines arrive.
    clock.advance(std::chrono::milliseconds(50));
    model.setEditing(QStringLiteral("u3"), true);
    model.setDraft(QStringLiteral("u3"), QStringLiteral("改过的"));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Two things change at once: two lines are put in front, and the text of u3, which is being
    // edited, is replaced from outside.
    model.setItems({line(QStringLiteral("u1"), 1, QStringLiteral("一")),
                    line(QStringLiteral("u2"), 2, QStringLiteral("二")),
                    third.copyWith(QStringLiteral("三（外部修改）")), fourth});
    // Both new lines arrive as one inserted range and without a reset. A reset would make the view
    // drop its scroll position and open editors.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(model.rowOf(QStringLiteral("u3")), 2);
    // The draft and the reveal belong to their lines, not to positions.
    QVERIFY(model.isEditing(QStringLiteral("u3")));
    QCOMPARE(model.draft(QStringLiteral("u3")), QStringLiteral("改过的"));
    QVERIFY(!model.isEditing(QStringLiteral("u1")));
    // The partial line moved from row 1 to row 3 and kept its two revealed characters.
    QCOMPARE(model.shownCharacters(3), 2);
    // Newer lines go at the end; a list that does not hold the rows replaces them.
    model.setItems({line(QStringLiteral("u1"), 1, QStringLiteral("一")),
                    line(QStringLiteral("u2"), 2, QStringLiteral("二")), third, fourth,
                    line(QStringLiteral("u5"), 5, QStringLiteral("五"))});
    // The spies count from their creation, so this is the earlier insert in front plus the one at
    // the end.
    QCOMPARE(inserted.size(), 2);
    model.setItems({line(QStringLiteral("x1"), 1, QStringLiteral("别的会议"))});
    // The new list shares no id with the old one, so the model resets, and the editing state and
    // partial lines of the old rows go with it.
    QCOMPARE(reset.size(), 1);
    QVERIFY(model.editingIds().isEmpty());
    QVERIFY(!model.hasPartial());
}

// Asking at each step checks the index after a single change. Asking only at the end lets several
// changes pile up before the first lookup, which would expose one that was forgotten.
void TestUtteranceRows::rowOfFollowsEveryChange_data()
{
    QTest::addColumn<bool>("askEveryStep");
    QTest::newRow("asked after every change") << true;
    QTest::newRow("asked only at the end") << false;
}

// Rows put in front shift the index and a reset rebuilds it when asked:
// either way every id names its row.
void TestUtteranceRows::rowOfFollowsEveryChange()
{
    QFETCH(bool, askEveryStep);
    FakeClock clock;
    UtteranceListModel model(clock);
    const auto lines = [](int first, int last) {
        QList<UtteranceItem> items;
        for (int i = first; i <= last; ++i)
            items << line(QStringLiteral("u%1").arg(i), i, QStringLiteral("第%1句").arg(i));
        return items;
    };
    // Returns a bool instead of using QVERIFY inside, because that macro leaves the function it
    // stands in with a bare return.
    const auto check = [&model] {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.rowOf(model.item(row).id) != row)
                return false;
        }
        return model.rowOf(QStringLiteral("missing")) == -1;
    };
    // In order: a first fill, ten lines in front, five at the end, ten in front with one at the
    // end, a list that shares no line with the last, and four more at the end.
    const QList<QList<UtteranceItem>> steps{lines(50, 60), lines(40, 60), lines(40, 65),
                                            lines(30, 66), lines(1, 5),   lines(1, 9)};
    for (const QList<UtteranceItem> &items : steps) {
        model.setItems(items);
        QCOMPARE(model.rowCount(), int(items.size()));
        if (askEveryStep)
            QVERIFY(check());
    }
    QVERIFY(check());
    QCOMPARE(model.rowOf(QStringLiteral("u1")), 0);
    QCOMPARE(model.rowOf(QStringLiteral("u9")), 8);
    QCOMPARE(model.rowOf(QStringLiteral("u30")), -1);
    // A final line that turns partial in a new list keeps what it showed.
    QList<UtteranceItem> other = lines(1, 9);
    // Without u1 the new list no longer begins with the rows the model holds, so every remaining
    // line moves up by one.
    other.removeFirst();
    other.last().isPartial = true;
    model.setItems(other);
    // Row 7 is u9 with its three characters. A line new to the model would start at 0, but this
    // one was already shown in full, so it keeps all three.
    QCOMPARE(model.shownCharacters(7), int(other.last().text.size()));
    QCOMPARE(model.rowOf(QStringLiteral("u9")), 7);
    QCOMPARE(model.rowOf(QStringLiteral("u2")), 0);
    QCOMPARE(model.rowOf(QStringLiteral("u1")), -1);
}

// Each test runs a full list on its own harness. Model changes reach the widgets through later
// event passes, so checks on buttons and editors wait, while checks on the model can often follow
// directly.
class TestUtteranceView final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function, also after a failed one, so a dialog left open
    // does not reach the next test.
    void cleanup() { MeetingViewHarness::closeDialogs(); }

    void emptyMeeting();
    void countAndCopyAll();
    void copyTextSkipsPartial();
    void liteError();
    void editSendsTypedText();
    void editKeepsTypedTextAndEnds();
    void partialTurnsFinal();
    void followsUntilScrolledAway();
    void olderPageKeepsAnchor();
    void buttonsOnlyForRowsOnScreen();
    void speakerMarkTooltips();
    void longTranscriptMeasuresRowsLater();
    void measuringKeepsWhatIsOnScreen();
};

void TestUtteranceView::emptyMeeting()
{
    TranscriptHarness h;
    h.open({});
    QVERIFY(h.settled());
    QVERIFY(pumpUntil([&] { return h.find(MCPDebugKeys::meetingUtteranceEmpty()) != nullptr; }));
    QCOMPARE(h.find<QLabel>(MCPDebugKeys::meetingUtteranceStateTitle())->text(), QStringLiteral("暂无发言记录"));
    QCOMPARE(h.find<QLabel>(MCPDebugKeys::meetingUtteranceStateDetail())->text(),
             QStringLiteral("开始录制后，发言将实时显示在这里"));
    // isVisibleTo asks about the toolbar relative to the list, so the answer does not depend on
    // whether the window itself is on screen.
    QVERIFY(!h.find(MCPDebugKeys::meetingUtteranceToolbar())->isVisibleTo(h.list));
    // A known clipboard text makes it visible that copying an empty transcript writes nothing, not
    // even an empty string.
    h.platform.clipboard->setText(QStringLiteral("before"));
    h.list->copyAll();
    QCOMPARE(h.platform.clipboard->text(), QStringLiteral("before"));
    QVERIFY(!h.last(AppFeedbackSeverity::success));
}

void TestUtteranceView::countAndCopyAll()
{
    TranscriptHarness h;
    h.open({spoken("u1", 1, "甲", "你好", 5000), spoken("u2", 2, "乙", "开始吧", 65000),
            spoken("u3", 3, "甲", "好", 125000)});
    QVERIFY(h.settled());
    QVERIFY(pumpUntil([&] { return h.find(MCPDebugKeys::meetingUtteranceToolbar())->isVisibleTo(h.list); }));
    QCOMPARE(h.find<QLabel>(MCPDebugKeys::meetingUtteranceCount())->text(), QStringLiteral("3 条发言"));
    h.find<QPushButton>(MCPDebugKeys::meetingCopyAllUtterancesButton())->click();
    // Stamps are minutes and seconds, so 125000 ms gives [02:05]. Each line ends with a line
    // break, the last one included.
    QCOMPARE(h.platform.clipboard->text(), QStringLiteral("[00:05] 甲: 你好\n[01:05] 乙: 开始吧\n[02:05] 甲: 好\n"));
    QCOMPARE(h.last(AppFeedbackSeverity::success)->message, QStringLiteral("已复制全部发言"));
}

void TestUtteranceView::copyTextSkipsPartial()
{
    UtteranceItem final;
    final.speakerName = QStringLiteral("甲");
    final.text = QStringLiteral("定稿");
    final.startTimeMs = 3000;
    UtteranceItem partial = final;
    partial.text = QStringLiteral("还在说");
    partial.isPartial = true;
    // The partial line drops out without leaving a blank line between its neighbours. A transcript
    // with nothing but partial lines gives empty text.
    QCOMPARE(meetingTranscriptText({final, partial, final}), QStringLiteral("[00:03] 甲: 定稿\n[00:03] 甲: 定稿\n"));
    QCOMPARE(meetingTranscriptText({partial}), QString());
}

void TestUtteranceView::liteError()
{
    TranscriptHarness h(true);
    h.open({});
    // Waits for the error widget rather than for settled(), since the widget appears only after
    // the list has rebuilt.
    QVERIFY(pumpUntil([&] { return h.find(MCPDebugKeys::meetingUtteranceError()) != nullptr; }));
    QCOMPARE(h.find<QLabel>(MCPDebugKeys::meetingUtteranceStateTitle())->text(), QStringLiteral("发言记录加载失败"));
    QVERIFY(h.find<QLabel>(MCPDebugKeys::meetingUtteranceStateDetail())->text().contains(QStringLiteral("QX-2000")));
    QCOMPARE(h.find<QPushButton>(MCPDebugKeys::meetingUtteranceRetryButton())->text(), QStringLiteral("重试"));
}

void TestUtteranceView::editSendsTypedText()
{
    TranscriptHarness h;
    h.open({spoken("u1", 1, "甲", "你好", 5000)});
    QVERIFY(h.settled());
    QVERIFY(pumpUntil([&] { return h.find(QStringLiteral("meeting_utterance_u1_edit")) != nullptr; }));
    h.find<QToolButton>(QStringLiteral("meeting_utterance_u1_edit"))->click();
    QVERIFY(pumpUntil([&] { return h.find(MCPDebugKeys::meetingUtteranceEditField()) != nullptr; }));
    // An emptied field is a valid edit: the request must go out with empty text and not be
    // dropped.
    h.find<QPlainTextEdit>(MCPDebugKeys::meetingUtteranceEditField())->setPlainText(QString());
    // Must be set before the confirm click. The client still records the failing request, which is
    // what the wait below relies on.
    h.client->failures.insert(QStringLiteral("updateUtterance"), std::make_exception_ptr(std::runtime_error("down")));
    h.find<QToolButton>(QStringLiteral("meeting_utterance_u1_edit_confirm"))->click();
    QVERIFY(pumpUntil([&] { return !h.client->editRequests.isEmpty(); }));
    QCOMPARE(h.client->editRequests.constFirst().text(), std::string());
    // Lets the failure reach the list. The editor must stay open afterwards, so that a failed save
    // does not cost the user the typed text.
    QCoreApplication::processEvents();
    QVERIFY(h.find(MCPDebugKeys::meetingUtteranceEditField()));
}

void TestUtteranceView::editKeepsTypedTextAndEnds()
{
    TranscriptHarness h;
    h.open({spoken("u1", 1, "甲", "你好", 5000), spoken("u2", 2, "乙", "再见", 6000)});
    QVERIFY(h.settled());
    QVERIFY(pumpUntil([&] { return h.find(QStringLiteral("meeting_utterance_u1_edit")) != nullptr; }));
    h.find<QToolButton>(QStringLiteral("meeting_utterance_u1_edit"))->click();
    QVERIFY(pumpUntil([&] { return h.find(MCPDebugKeys::meetingUtteranceEditField()) != nullptr; }));
    // The row being edited gives up its copy button; it comes back once editing ends.
    QVERIFY(pumpUntil([&] { return h.find(QStringLiteral("meeting_utterance_u1_copy")) == nullptr; }));
    auto *field = h.find<QPlainTextEdit>(MCPDebugKeys::meetingUtteranceEditField());
    QCOMPARE(field->toPlainText(), QStringLiteral("你好"));
    field->setPlainText(QStringLiteral("你好呀"));
    // The other line is edited from outside: the field keeps what was typed.
    auto other =
        h.container->notifier(utteranceListProvider).editUtterance(QStringLiteral("u2"), QStringLiteral("回头见"));
    QVERIFY(pumpUntil([&] { return h.list->model()->item(1).text == QStringLiteral("回头见"); }));
    // The field is looked up again instead of reusing the pointer, so the check holds for
    // whichever editor is on screen after the rebuild.
    QCOMPARE(h.find<QPlainTextEdit>(MCPDebugKeys::meetingUtteranceEditField())->toPlainText(),
             QStringLiteral("你好呀"));
    h.find<QToolButton>(QStringLiteral("meeting_utterance_u1_edit_confirm"))->click();
    // Editing ends in the model first. The editor and the buttons follow in a later pass, which is
    // why they get waits of their own below.
    QVERIFY(pumpUntil([&] { return !h.list->model()->isEditing(QStringLiteral("u1")); }));
    QCOMPARE(h.client->editRequests.constLast().text(), std::string("你好呀"));
    QCOMPARE(h.list->model()->item(0).text, QStringLiteral("你好呀"));
    QVERIFY(h.list->model()->item(0).isEdited);
    QVERIFY(pumpUntil([&] { return h.find(MCPDebugKeys::meetingUtteranceEditField()) == nullptr; }));
    QVERIFY(pumpUntil([&] { return h.find(QStringLiteral("meeting_utterance_u1_copy")) != nullptr; }));
    // Cancel puts the line's text back and ends editing without a request.
    const qsizetype sent = h.client->editRequests.size();
    h.find<QToolButton>(QStringLiteral("meeting_utterance_u2_edit"))->click();
    QVERIFY(pumpUntil([&] { return h.find(QStringLiteral("meeting_utterance_u2_edit_cancel")) != nullptr; }));
    h.find<QPlainTextEdit>(MCPDebugKeys::meetingUtteranceEditField())->setPlainText(QStringLiteral("不要了"));
    h.find<QToolButton>(QStringLiteral("meeting_utterance_u2_edit_cancel"))->click();
    QVERIFY(pumpUntil([&] { return !h.list->model()->isEditing(QStringLiteral("u2")); }));
    QCOMPARE(h.client->editRequests.size(), sent);
    QCOMPARE(h.list->model()->item(1).text, QStringLiteral("回头见"));
}

void TestUtteranceView::partialTurnsFinal()
{
    TranscriptHarness h;
    h.open({spoken("u1", 1, "甲", "你好", 5000)});
    QVERIFY(h.settled());
    UtteranceItem first = h.list->model()->item(0);
    UtteranceItem live = first;
    live.id = QStringLiteral("u2");
    live.sequence = 2;
    live.text = QStringLiteral("还在说");
    live.isPartial = true;
    // Feeds the model directly, so the partial line needs no answer from the client.
    h.list->model()->setItems({first, live});
    // Waiting for the buttons of u1 shows that the button pass has run. Only then does the absence
    // of buttons on u2 prove anything.
    QVERIFY(pumpUntil([&] { return h.find(QStringLiteral("meeting_utterance_u1_copy")) != nullptr; }));
    pump();
    QVERIFY(!h.find(QStringLiteral("meeting_utterance_u2_copy")));
    // The model reveals on the harness clock, which has not moved yet, so the text is still empty
    // however long the event loop ran.
    QCOMPARE(h.list->model()->rowView(1).text, QString());
    h.clock.advance(std::chrono::milliseconds(50));
    QCOMPARE(h.list->model()->rowView(1).text, QStringLiteral("还在"));
    // The last argument clears the partial flag. The row must then show its full text at once and
    // gain its buttons without being replaced.
    live = live.copyWith(QStringLiteral("还在说话。"), std::nullopt, false);
    live.translationStatus = TranslationStatus::completed;
    live.translatedText = QStringLiteral("Still talking.");
    h.list->model()->setItems({first, live});
    const UtteranceRowView view = h.list->model()->rowView(1);
    QCOMPARE(view.text, QStringLiteral("还在说话。"));
    QVERIFY(!view.partial);
    QCOMPARE(view.translation, UtteranceRowView::Translation::done);
    QVERIFY(pumpUntil([&] {
        return h.find(QStringLiteral("meeting_utterance_u2_copy")) != nullptr
               && h.find(QStringLiteral("meeting_utterance_u2_edit")) != nullptr;
    }));
}

void TestUtteranceView::followsUntilScrolledAway()
{
    TranscriptHarness h;
    h.open(numbered(1, 40));
    QVERIFY(h.settled());
    QVERIFY(h.atEnd());
    // A freshly opened transcript starts out following, so new lines keep the end in view.
    QVERIFY(h.list->isFollowing());
    auto *bottom = h.find<QPushButton>(MCPDebugKeys::meetingScrollUtterancesBottomButton());
    QVERIFY(!bottom->isVisibleTo(h.list));
    // Within 100 px of the end the list still follows.
    h.bar()->setValue(h.bar()->maximum() - 99);
    QVERIFY(h.list->isFollowing());
    h.bar()->setValue(h.bar()->maximum() - 150);
    QVERIFY(!h.list->isFollowing());
    QVERIFY(!bottom->isVisibleTo(h.list)); // shown from the next rebuild on
    // Kept to check that a rebuild leaves the scroll position alone once the user has moved away.
    const int away = h.bar()->value();
    // Changes the last line only to cause a rebuild. That rebuild brings up the button, and the
    // extra pump after it would let an unwanted scroll to the end show itself.
    auto edit = h.container->notifier(utteranceListProvider).editUtterance(QStringLiteral("u40"), QStringLiteral("改"));
    QVERIFY(pumpUntil([&] { return bottom->isVisibleTo(h.list); }));
    pump();
    QCOMPARE(h.bar()->value(), away);
    // Following resumes with the click itself, while the scroll takes time, so the end position is
    // waited for.
    bottom->click();
    QVERIFY(h.list->isFollowing());
    QVERIFY(h.atEnd());
}

// Sets up the list by hand because open() queues a single page without a token. Here two answers
// are needed, and the first must say that an older page exists.
void TestUtteranceView::olderPageKeepsAnchor()
{
    TranscriptHarness h;
    meetingpb::GetUtterancesResponse first;
    for (const meetingpb::Utterance &u : numbered(31, 70))
        *first.add_utterances() = u;
    first.set_next_page_token("page2");
    meetingpb::GetUtterancesResponse older;
    for (const meetingpb::Utterance &u : numbered(1, 30))
        *older.add_utterances() = u;
    h.client->utteranceAnswers << first << older;
    h.container->notifier(selectedMeetingIdProvider).select(QStringLiteral("m1"));
    h.list = new UtteranceList(*h.container, &h.window);
    h.list->resize(600, 400);
    h.window.show();
    QVERIFY(h.settled());
    QVERIFY(h.atEnd());
    QCOMPARE(h.client->utteranceRequests.size(), 1);
    // Set after the first load, so only the older page is held back until the fake clock moves.
    // This keeps the loading state open long enough to look at it.
    h.client->holdTimers = &h.clock;
    // 80 px from the top is not near enough; 79 is.
    h.bar()->setValue(80);
    QCOMPARE(h.client->utteranceRequests.size(), 1);
    h.bar()->setValue(30);
    QVERIFY(pumpUntil([&] { return h.client->utteranceRequests.size() == 2; }));
    QVERIFY(h.list->isLoadingMore());
    // Taken while the request is still out, with the view at 30. Both values are compared again
    // after the older lines are in.
    const auto [anchor, top] = h.topLine();
    QCOMPARE(anchor, QStringLiteral("u31"));
    // Scrolling on during the load must not ask for the page a second time. It does not shift the
    // result either: the last comparison uses the position at 30, not this one.
    h.bar()->setValue(10);
    pump();
    QCOMPARE(h.client->utteranceRequests.size(), 2);
    QCOMPARE(h.client->utteranceRequests.constLast().page_token(), std::string("page2"));
    // Releases the held answer, which puts 30 older lines in front of the 40 already there.
    h.clock.advance(std::chrono::milliseconds(100));
    QVERIFY(pumpUntil([&] { return !h.list->isLoadingMore(); }));
    QCOMPARE(h.list->model()->rowCount(), 70);
    QCOMPARE(h.list->model()->item(0).id, QStringLiteral("u1"));
    // The line on screen when the load began stands where it stood.
    QCOMPARE(h.topOf(anchor), top);
    // The last page said there is no more: the top asks for nothing.
    h.bar()->setValue(0);
    pump();
    QCOMPARE(h.client->utteranceRequests.size(), 2);
}

void TestUtteranceView::buttonsOnlyForRowsOnScreen()
{
    TranscriptHarness h;
    h.open(numbered(1, 500));
    QVERIFY(h.settled());
    QVERIFY(h.atEnd());
    QVERIFY(pumpUntil([&] { return h.find(QStringLiteral("meeting_utterance_u500_copy")) != nullptr; }));
    QVERIFY(!h.find(QStringLiteral("meeting_utterance_u1_copy")));
    // Counts one action box per row that has buttons. With 500 lines in a view 400 px high, fewer
    // than 20 shows that buttons exist only around the visible part.
    const int boxes = int(h.list->findChildren<QWidget *>(MCPDebugKeys::meetingUtteranceActions()).size());
    QVERIFY(boxes > 0 && boxes < 20);
    // Jumping to the top must both create the buttons of u1 and remove those of u500; keeping old
    // ones would let widgets pile up while scrolling.
    h.bar()->setValue(0);
    QVERIFY(pumpUntil([&] {
        return h.find(QStringLiteral("meeting_utterance_u1_copy")) != nullptr
               && !h.find(QStringLiteral("meeting_utterance_u500_copy"));
    }));
    h.find<QToolButton>(QStringLiteral("meeting_utterance_u1_copy"))->click();
    QCOMPARE(h.platform.clipboard->text(), QStringLiteral("第 1 句"));
    QCOMPARE(h.last(AppFeedbackSeverity::success)->message, QStringLiteral("已复制发言"));
}

void TestUtteranceView::speakerMarkTooltips()
{
    TranscriptHarness h;
    meetingpb::Utterance identifying = spoken("u1", 1, "甲", "你好", 1000);
    identifying.set_speaker_processing_status(meetingpb::SPEAKER_PROCESSING_STATUS_PROCESSING);
    meetingpb::Utterance unknown = spoken("u2", 2, "乙", "再见", 2000);
    unknown.set_speaker_processing_status(meetingpb::SPEAKER_PROCESSING_STATUS_FINAL_FAILURE);
    h.open({identifying, unknown});
    QVERIFY(h.settled());
    h.list->view()->settleLayout();
    // The tip of a row's header, looked for along its first line.
    const auto tipOf = [&](int row) {
        const QRect rect = h.list->view()->visualRect(h.list->model()->index(row));
        // Probes every 2 px along the header, so the test does not depend on where the mark is
        // drawn. If no tip appears, the empty string returned fails the comparison.
        for (int x = rect.left(); x < rect.right(); x += 2) {
            const QPoint at(x, rect.top() + 15);
            // A help event carries the position twice: in the viewport to find the row, and on the
            // screen to place the tip.
            QHelpEvent event(QEvent::ToolTip, at, h.list->view()->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(h.list->view()->viewport(), &event);
            if (QToolTip::isVisible())
                return QToolTip::text();
        }
        return QString();
    };
    QCOMPARE(tipOf(0), QStringLiteral("讲话人正在后台识别，转写不受影响"));
    QToolTip::hideText();
    // The tip may take a moment to disappear. If it were still up, the next search would stop at
    // its first point and return the old text.
    QVERIFY(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    QCOMPARE(tipOf(1), QStringLiteral("讲话人暂未识别，可稍后重试或手动指定"));
    QToolTip::hideText();
    QVERIFY(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
}

namespace {

// A bare transcript view over lines of every length, some wrapping.
struct BareTranscript
{
    explicit BareTranscript(ProviderContainer &container, int count)
        : model(clock)
        , delegate(container, &model)
    {
        // The view takes ownership of neither model nor delegate; both are members of this struct.
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        delegate.setView(&view);
        view.resize(500, 400);
        view.show();
        // The text of line i is repeated 1 + (i % 9) * 3 times, from once for u9 to 25 times for
        // u8, so row heights differ and a wrong estimate shows.
        QList<UtteranceItem> items;
        for (int i = 1; i <= count; ++i)
            items << line(QStringLiteral("u%1").arg(i), i,
                          QStringLiteral("第 %1 句话").arg(i).repeated(1 + (i % 9) * 3));
        model.setItems(items);
    }
    // The height each row takes when measured, and where each row stands.
    int measured(int row) const
    {
        QStyleOptionViewItem option;
        option.font = view.font();
        option.widget = &view;
        // The width decides where text wraps, so it must be the viewport's current one. The height
        // is left at 0 because it is the answer being asked for.
        option.rect = QRect(0, 0, view.viewport()->width(), 0);
        return delegate.sizeHint(option, model.index(row)).height();
    }
    // Walks all rows and checks that each starts where the one before ended and has its measured
    // height, then that the scroll range fits the total. It needs lines taller than the viewport,
    // as the range cannot go below 0.
    bool rowsStandExact() const
    {
        int top = view.visualRect(model.index(0)).top();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QRect rect = view.visualRect(model.index(row));
            if (rect.top() != top || rect.height() != measured(row))
                return false;
            // QRect::bottom() is the last pixel inside the row, so the next row starts one below
            // it.
            top = rect.bottom() + 1;
        }
        // Row positions are relative to the viewport, so the scroll value is added back. If the
        // rows end at 750 with the view scrolled by 250 and 400 high, the maximum must be 750 +
        // 250 - 400 = 600.
        return view.verticalScrollBar()->maximum()
               == top + view.verticalScrollBar()->value() - view.viewport()->height();
    }

    // The order matters: the model is built on the clock and the delegate on the model.
    // Destruction runs backwards, so the view goes first, while what it points to still exists.
    FakeClock clock;
    UtteranceListModel model;
    UtteranceDelegate delegate;
    UtteranceListView view;
};

} // namespace

void TestUtteranceView::longTranscriptMeasuresRowsLater()
{
    TranscriptHarness h;
    BareTranscript t(*h.container, 3000);
    // Filling measures only what is on screen; the rest follows between passes.
    t.view.settleLayout();
    // With 3000 lines one pass must not measure them all, or opening a long transcript would block
    // the window. The first rows are on screen and must already have their exact height.
    QVERIFY(!t.view.isFullyMeasured());
    for (int row = 0; row < 5; ++row)
        QCOMPARE(t.view.visualRect(t.model.index(row)).height(), t.measured(row));
    QVERIFY(pumpUntil([&] { return t.view.isFullyMeasured(); }));
    QVERIFY(t.rowsStandExact());
    // At the end, it stays at the end while rows are measured again for a new width.
    QScrollBar *bar = t.view.verticalScrollBar();
    bar->setValue(bar->maximum());
    // A narrower view wraps lines differently, so the heights measured before no longer hold and
    // measuring starts again.
    t.view.resize(350, 400);
    t.view.settleLayout();
    QVERIFY(!t.view.isFullyMeasured());
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(pumpUntil([&] { return t.view.isFullyMeasured(); }));
    // The maximum changes as estimates give way to real heights, so the value has to move along
    // with it to stay at the end.
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(t.rowsStandExact());
    const QModelIndex last = t.model.index(t.model.rowCount() - 1);
    // The last row ends exactly on the last pixel of the viewport, with neither a gap below it nor
    // a part cut off.
    QCOMPARE(t.view.visualRect(last).bottom(), t.view.viewport()->height() - 1);
    QCOMPARE(t.view.indexAt(QPoint(10, t.view.viewport()->height() - 1)), last);
}

void TestUtteranceView::measuringKeepsWhatIsOnScreen()
{
    TranscriptHarness h;
    BareTranscript t(*h.container, 3000);
    t.view.settleLayout();
    // In the middle, with the rows above still at their estimates.
    QScrollBar *bar = t.view.verticalScrollBar();
    // Jumps over rows that have not been on screen, so about half of the transcript above still
    // has estimated heights that will change.
    bar->setValue(bar->maximum() / 2);
    t.view.settleLayout();
    // A plain index is enough here, since the later steps change heights and text but add or
    // remove no rows.
    const QModelIndex top = t.view.indexAt(QPoint(10, 0));
    const int y = t.view.visualRect(top).top();
    QVERIFY(pumpUntil([&] { return t.view.isFullyMeasured(); }));
    QCOMPARE(t.view.indexAt(QPoint(10, 0)), top);
    // Correcting the rows above changes the total height over them. The scroll value must take up
    // the difference, or the text would jump while being read.
    QCOMPARE(t.view.visualRect(top).top(), y);
    QVERIFY(t.rowsStandExact());
    // A line above that grows moves nothing on screen either.
    QList<UtteranceItem> items = t.model.items();
    // Row 10 is u11, whose text holds 7 repeats; six times that makes 42, so it surely wraps onto
    // more lines. It lies far above the visible part.
    items[10].text = items[10].text.repeated(6);
    t.model.setItems(items);
    QVERIFY(pumpUntil([&] { return t.view.isFullyMeasured(); }));
    QCOMPARE(t.view.indexAt(QPoint(10, 0)), top);
    QCOMPARE(t.view.visualRect(top).top(), y);
    QVERIFY(t.rowsStandExact());
}

// Both classes are declared with Q_OBJECT in a .cpp file, so the .moc include at the end is
// required; without it their meta-object code would be missing at link time.
APP_TEST(TestUtteranceRows)
APP_TEST(TestUtteranceView)
#include "test_utterance_view.moc"
