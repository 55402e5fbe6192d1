#include "features/meeting/presentation/providers/utterance_providers.h"
#include "features/meeting/presentation/widgets/utterance_list.h"

#include "features/meeting/meeting_view_test_support.h"
#include "support/app_test.h"

#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

namespace {

meetingpb::Utterance spoken(const QString &id, int sequence, const QString &speaker, const QString &text, qint64 startMs)
{
    meetingpb::Utterance utterance = utteranceRecord(id, sequence, text);
    utterance.set_speaker_name(speaker.toStdString());
    utterance.set_start_time_ms(startMs);
    return utterance;
}

// A transcript view for meeting m1 with one scripted first page.
struct TranscriptHarness : MeetingViewHarness
{
    explicit TranscriptHarness(bool lite = false) : MeetingViewHarness({}, lite) {}

    UtteranceList *open(const QList<meetingpb::Utterance> &utterances)
    {
        meetingpb::GetUtterancesResponse page;
        for (const meetingpb::Utterance &u : utterances)
            *page.add_utterances() = u;
        client->utteranceAnswers << page;
        container->notifier(selectedMeetingIdProvider).select(QStringLiteral("m1"));
        list = new UtteranceList(*container, &window);
        list->resize(600, 400);
        window.show();
        return list;
    }
    bool settled()
    {
        return pumpUntil([&] {
            const auto value = container->read(utteranceListProvider);
            return !value.isLoading() || value.hasError();
        });
    }
    template <typename W = QWidget> W *find(const QString &name) const { return list->findChild<W *>(name); }

    UtteranceList *list = nullptr;
};

} // namespace

class TestUtteranceView final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { MeetingViewHarness::closeDialogs(); }

    void emptyMeeting();
    void countAndCopyAll();
    void copyTextSkipsPartial();
    void liteError();
    void editSendsTypedText();
};

void TestUtteranceView::emptyMeeting()
{
    TranscriptHarness h;
    h.open({});
    QVERIFY(h.settled());
    QVERIFY(pumpUntil([&] { return h.find(QStringLiteral("meeting_utterance_empty")) != nullptr; }));
    QCOMPARE(h.find<QLabel>(QStringLiteral("meeting_utterance_state_title"))->text(), QStringLiteral("暂无发言记录"));
    QCOMPARE(h.find<QLabel>(QStringLiteral("meeting_utterance_state_detail"))->text(),
             QStringLiteral("开始录制后，发言将实时显示在这里"));
    QVERIFY(!h.find(QStringLiteral("meeting_utterance_toolbar"))->isVisibleTo(h.list));
    h.platform.clipboard->setText(QStringLiteral("before"));
    h.list->copyAll();
    QCOMPARE(h.platform.clipboard->text(), QStringLiteral("before"));
    QVERIFY(!h.last(AppFeedbackSeverity::success));
}

void TestUtteranceView::countAndCopyAll()
{
    TranscriptHarness h;
    h.open({spoken("u1", 1, "甲", "你好", 5000), spoken("u2", 2, "乙", "开始吧", 65000), spoken("u3", 3, "甲", "好", 125000)});
    QVERIFY(h.settled());
    QVERIFY(pumpUntil([&] { return h.find(QStringLiteral("meeting_utterance_toolbar"))->isVisibleTo(h.list); }));
    QCOMPARE(h.find<QLabel>(QStringLiteral("meeting_utterance_count"))->text(), QStringLiteral("3 条发言"));
    h.find<QPushButton>(QStringLiteral("meeting_copy_all_utterances_button"))->click();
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
    QCOMPARE(meetingTranscriptText({final, partial, final}), QStringLiteral("[00:03] 甲: 定稿\n[00:03] 甲: 定稿\n"));
    QCOMPARE(meetingTranscriptText({partial}), QString());
}

void TestUtteranceView::liteError()
{
    TranscriptHarness h(true);
    h.open({});
    QVERIFY(pumpUntil([&] { return h.find(QStringLiteral("meeting_utterance_error")) != nullptr; }));
    QCOMPARE(h.find<QLabel>(QStringLiteral("meeting_utterance_state_title"))->text(), QStringLiteral("发言记录加载失败"));
    QVERIFY(h.find<QLabel>(QStringLiteral("meeting_utterance_state_detail"))->text().contains(QStringLiteral("QX-2000")));
    QCOMPARE(h.find<QPushButton>(QStringLiteral("meeting_utterance_retry_button"))->text(), QStringLiteral("重试"));
}

void TestUtteranceView::editSendsTypedText()
{
    TranscriptHarness h;
    h.open({spoken("u1", 1, "甲", "你好", 5000)});
    QVERIFY(h.settled());
    QVERIFY(pumpUntil([&] { return h.find(QStringLiteral("meeting_utterance_u1_edit")) != nullptr; }));
    h.find<QToolButton>(QStringLiteral("meeting_utterance_u1_edit"))->click();
    QVERIFY(pumpUntil([&] { return h.find(QStringLiteral("meeting_utterance_edit_field")) != nullptr; }));
    h.find<QPlainTextEdit>(QStringLiteral("meeting_utterance_edit_field"))->setPlainText(QString());
    h.client->failures.insert(QStringLiteral("updateUtterance"), std::make_exception_ptr(std::runtime_error("down")));
    h.find<QToolButton>(QStringLiteral("meeting_utterance_u1_edit_confirm"))->click();
    QVERIFY(pumpUntil([&] { return !h.client->editRequests.isEmpty(); }));
    QCOMPARE(h.client->editRequests.constFirst().text(), std::string());
    QCoreApplication::processEvents();
    QVERIFY(h.find(QStringLiteral("meeting_utterance_edit_field")));
}

APP_TEST(TestUtteranceView)
#include "test_utterance_view.moc"
