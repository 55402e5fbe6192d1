/*
 * Drives the ingest banner, its card and the file list model with scripted progress, and checks
 * the texts, visibility and feedback they produce. CardBanner replaces the progress watcher, the
 * canceller and the timers; a test pushes a batch into its stream and reads the card back. Cancel
 * tests set a batch id before they push progress, because a new id makes the banner subscribe
 * again and the fixture then swaps in a new stream. They go on to confirm the dialog and inspect
 * the recorded calls and events. Delayed answers wait on a fake clock that the test advances.
 */
#include "core/debug/keys/knowledge_base.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/navigation/navigator.h"
#include "core/state/timer_factory_provider.h"
#include "core/widgets/controls/status_badge.h"
#include "features/knowledge_base/presentation/providers/ingest_progress_providers.h"
#include "features/knowledge_base/ui/widgets/ingest_file_timeline.h"
#include "features/knowledge_base/ui/widgets/ingest_pipeline_timeline.h"
#include "features/knowledge_base/ui/widgets/ingest_timeline_banner.h"
#include "features/knowledge_base/ui/widgets/ingest_timeline_card.h"
#include "file_pool_test_support.h"
#include "knowledge_base_test_support.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/screens.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <memory>

using namespace std::chrono_literals;

// Lets the enum be a QtTest data column, as cancelOutcomes_data needs. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(CancelIngestBatchOutcome)

namespace {

// Shared by the banner, the active batch id provider and the expected cancel calls;
// viewDetailsOpensTheTaskMonitor spells the same id out in its expected location.
const QString kCardKb = QStringLiteral("kb-7");

// Progress is in percent, so 60 means 60%, not a fraction.
IngestFileProgress cardFileAt(const QString &name, IngestStatus status, double progress = 0)
{
    return IngestFileProgress{.fileName = name, .status = status, .progress = progress};
}

// A banner over a scripted progress stream and canceller, in zh_CN.
struct CardBanner
{
    // The container and pending cancels hold its address. Being the first member, it is destroyed
    // last.
    FakeClock clock;
    // Replaced on each subscription, so tests must go through this member and not keep a copy of
    // the pointer across a batch id change.
    std::shared_ptr<StreamController<IngestBatchProgress>> stream =
        std::make_shared<StreamController<IngestBatchProgress>>(StreamKind::single);
    // Knowledge base id and batch id of each cancel call, recorded before the answer is known.
    std::vector<std::pair<QString, QString>> cancels;
    // Left empty, it makes the canceller throw.
    std::optional<CancelIngestBatchResult> cancelAnswer;
    // At zero the canceller answers without suspending, so a test can check the feedback right
    // after confirmCancel().
    std::chrono::milliseconds cancelWait{0};
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<FeedbackRecorder> feedback;
    std::unique_ptr<Navigator> navigator;
    // Belongs to the navigator once it is set as root. After navigator.reset() it dangles, and
    // card() and find() must not be called.
    IngestTimelineBanner *banner = nullptr;

    CardBanner()
    {
        std::vector<Override> overrides = Screens::languageOverrides(QStringLiteral("zh_CN"));
        overrides.push_back(timerFactoryProvider.overrideWithValue(&clock));
        // The lambdas capture this, so the fixture has to stay at one address. Its unique_ptr
        // members and declared destructor already rule out copying and moving.
        overrides.push_back(
            kbIngestProgressWatcherProvider.overrideWithValue([this](const QString &, const std::optional<QString> &) {
                // Each subscription (a rebuild after a batch id change too) gets a new stream.
                stream = std::make_shared<StreamController<IngestBatchProgress>>(StreamKind::single);
                return stream->stream();
            }));
        overrides.push_back(
            kbIngestBatchCancellerProvider.overrideWithValue([this](QString knowledgeBaseId, QString batchId) {
                cancels.emplace_back(knowledgeBaseId, batchId);
                // The wait and the answer are passed by value at the moment of the call, so a test
                // has to set both before it confirms the cancel.
                return answer(&clock, cancelWait, cancelAnswer);
            }));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        // Created before the banner, so feedback given while the banner is being built would be
        // recorded too.
        feedback = std::make_unique<FeedbackRecorder>(*container);
        navigator = std::make_unique<Navigator>();
        // Zero durations keep route changes from adding waits to the tests.
        navigator->setTransitionDurations({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        banner = new IngestTimelineBanner(*container, kCardKb);
        navigator->setRoot(banner);
        navigator->resize(900, 600);
    }
    // The error line as the user sees it under the banner.
    bool isShowingError() const
    {
        // The fixture does not show its window, so isVisible() would not help; isVisibleTo() tells
        // whether the line would appear if the banner were shown.
        return banner->findChild<QWidget *>(MCPDebugKeys::knowledgeIngestProgressError())->isVisibleTo(banner);
    }
    QString errorText() const
    {
        return banner->findChild<QLabel *>(MCPDebugKeys::knowledgeIngestProgressErrorText())->text();
    }
    // Widgets go first, because the banner was built on a reference to the container. Resetting a
    // navigator that a test has already reset does nothing.
    ~CardBanner()
    {
        navigator.reset();
        feedback.reset();
        container.reset();
    }

    // Static and with value parameters, so a suspended call keeps its own wait and result and
    // needs nothing of the fixture but the timers.
    static QCoro::Task<CancelIngestBatchResult> answer(TimerFactory *timers, std::chrono::milliseconds wait,
                                                       std::optional<CancelIngestBatchResult> result)
    {
        if (wait.count() > 0)
            co_await delay(*timers, wait);
        // Checked after the wait, so a failure can be delayed just like an answer.
        if (!result)
            throw StateError(QStringLiteral("gRPC service unavailable"));
        co_return *result;
    }

    // Null while the banner has nothing to show, for example before the first progress or after a
    // batch that simply completed.
    IngestTimelineCard *card() const { return banner->card(); }
    // Gives null both without a card and without a match, so a check for a missing badge should
    // first make sure that the card exists.
    template <typename T>
    T *find(const char *name) const
    {
        return card() ? card()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    // Changing the id starts a new subscription with an empty stream; progress has to be pushed
    // again, or for the first time, after this call.
    void setBatch(const QString &id) { container->notifier(activeIngestBatchIdProvider(kCardKb)).set(id); }
    // Needs a card whose cancel button is usable, so a batch id and progress must be set first. A
    // failed QVERIFY here leaves this helper, not the calling test.
    void confirmCancel()
    {
        find<QPushButton>(MCPDebugKeys::text::knowledgeIngestCancel)->click();
        ResponsiveDialog *dialog = openDialog(card());
        QVERIFY(dialog);
        dialog->findChild<QPushButton *>(MCPDebugKeys::knowledgeIngestCancelConfirm())->click();
    }
};

// The counters match the files: one completed, one embedding and one pending. The failed and
// cancelled counts stay zero, which lets tests check that their badges are left out.
IngestBatchProgress busyCardBatch()
{
    return IngestBatchProgress{.pendingCount = 1,
                               .processingCount = 1,
                               .completedCount = 1,
                               .overallProgress = 40,
                               .files = {cardFileAt(QStringLiteral("a.pdf"), IngestStatus::completed, 100),
                                         cardFileAt(QStringLiteral("b.docx"), IngestStatus::embedding, 60),
                                         cardFileAt(QStringLiteral("c.txt"), IngestStatus::pending)}};
}

} // namespace

class TestIngestCard final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void loadingShowsNothingAndErrorsShowALine();
    void busyCardShowsThePipeline();
    void terminalCards_data();
    void terminalCards();
    void percentIsRounded();
    void cancelNeedsABatchId();
    void fileTimelineTexts();
    void expandToggleFlips();
    void cancelOutcomes_data();
    void cancelOutcomes();
    void cancelThatThrows();
    void cancelDeclinedDoesNothing();
    void cancelDisablesTheButtonMeanwhile();
    void viewDetailsOpensTheTaskMonitor();
    void cancelAnsweredAfterTheCardIsGoneReportsNothing();
};

// QtTest calls this once before the other slots, so the look is in place when the first banner is
// built.
void TestIngestCard::initTestCase()
{
    Screens::applyLook();
}

void TestIngestCard::loadingShowsNothingAndErrorsShowALine()
{
    CardBanner b;
    // Loading is silent: before the first event there is neither a card nor an error line.
    QVERIFY(!b.card());
    QVERIFY(!b.isShowingError());
    b.stream->addError(std::make_exception_ptr(StateError(QStringLiteral("lost"))));
    // The error is delivered during addError(), so no wait is needed.
    QVERIFY(b.isShowingError());
    // The user sees a general sentence about the connection, not the text of the exception.
    QCOMPARE(b.errorText(), QStringLiteral("无法获取处理进度，请检查服务连接"));
    QVERIFY(!b.card());
}

void TestIngestCard::busyCardShowsThePipeline()
{
    CardBanner b;
    b.stream->add(busyCardBatch());
    QVERIFY(b.card());
    QCOMPARE(b.card()->title(), QStringLiteral("文档导入处理中"));
    QVERIFY(b.find<QWidget>(MCPDebugKeys::text::knowledgeIngestRing)->isVisibleTo(b.card()));
    auto *pipeline = b.find<IngestPipelineTimeline>(MCPDebugKeys::text::knowledgeIngestPipeline);
    QVERIFY(pipeline->isVisibleTo(b.card()));
    const PipelineSnapshot snapshot = pipeline->snapshot();
    // With one file completed and another embedding, stages 0 to 4 count as done while stage 5 has
    // not started.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(snapshot[i], StageStatus::done);
    QCOMPARE(snapshot[5], StageStatus::pending);
    // Counters: pending, processing, completed; none for failed or cancelled.
    QVERIFY(b.find<StatusBadge>("knowledge-ingest-stat-pending"));
    // The badge text joins the label and the count. A count of zero gives no badge at all, as the
    // next two checks show.
    QCOMPARE(b.find<StatusBadge>("knowledge-ingest-stat-completed")->text(), QStringLiteral("已完成 1"));
    QVERIFY(!b.find<StatusBadge>("knowledge-ingest-stat-failed"));
    QVERIFY(!b.find<StatusBadge>("knowledge-ingest-stat-cancelled"));
}

void TestIngestCard::terminalCards_data()
{
    QTest::addColumn<int>("completed");
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("cancelled");
    QTest::addColumn<QString>("title");
    // An empty title stands for "no card expected": a batch that ends without failures or
    // cancellations leaves nothing on screen.
    QTest::newRow("only completed: no card") << 3 << 0 << 0 << QString();
    QTest::newRow("two failed") << 1 << 2 << 0 << QStringLiteral("文档导入部分失败");
    QTest::newRow("one cancelled") << 0 << 0 << 1 << QStringLiteral("文档导入已取消");
}

void TestIngestCard::terminalCards()
{
    QFETCH(int, completed);
    QFETCH(int, failed);
    QFETCH(int, cancelled);
    QFETCH(QString, title);
    CardBanner b;
    // Pending and processing counts are left at zero, which makes the batch a finished one.
    b.stream->add(IngestBatchProgress{
        .completedCount = completed, .failedCount = failed, .cancelledCount = cancelled, .overallProgress = 100});
    if (title.isEmpty()) {
        QVERIFY(!b.card());
        QVERIFY(!b.isShowingError());
        // Leaves early because find() returns null without a card and the checks below use its
        // result.
        return;
    }
    QVERIFY(b.card());
    QCOMPARE(b.card()->title(), title);
    // A finished batch swaps the ring for the end mark and hides the pipeline.
    QVERIFY(!b.find<QWidget>(MCPDebugKeys::text::knowledgeIngestRing)->isVisibleTo(b.card()));
    QVERIFY(b.find<QWidget>(MCPDebugKeys::text::knowledgeIngestEndMark)->isVisibleTo(b.card()));
    QVERIFY(!b.find<QWidget>(MCPDebugKeys::text::knowledgeIngestPipeline)->isVisibleTo(b.card()));
    // Compares whether the badge exists with whether its count is above zero: two failed files
    // give a failed badge and no cancelled one.
    QCOMPARE(bool(b.find<StatusBadge>("knowledge-ingest-stat-failed")), failed > 0);
    QCOMPARE(bool(b.find<StatusBadge>("knowledge-ingest-stat-cancelled")), cancelled > 0);
}

void TestIngestCard::percentIsRounded()
{
    CardBanner b;
    IngestBatchProgress progress = busyCardBatch();
    // Rounding gives 100%, where cutting off the fraction would give 99%.
    progress.overallProgress = 99.6;
    b.stream->add(progress);
    QCOMPARE(b.find<StatusBadge>(MCPDebugKeys::text::knowledgeIngestPercent)->text(), QStringLiteral("100%"));
}

void TestIngestCard::cancelNeedsABatchId()
{
    CardBanner b;
    b.stream->add(busyCardBatch());
    auto *cancel = b.find<QPushButton>(MCPDebugKeys::text::knowledgeIngestCancel);
    // Progress alone is not enough to cancel, since the request needs a batch id.
    QVERIFY(!cancel->isVisibleTo(b.card()));
    // An empty id counts as no id.
    b.setBatch(QString());
    QVERIFY(!cancel->isVisibleTo(b.card()));
    // The batch id change restarts the following; the card keeps its place.
    b.setBatch(QStringLiteral("batch-1"));
    // The new id brought a new stream, so the batch is sent again before the button is checked.
    b.stream->add(busyCardBatch());
    // Looked up again, so the check does not depend on the earlier button having survived the new
    // subscription.
    QVERIFY(b.find<QPushButton>(MCPDebugKeys::text::knowledgeIngestCancel)->isVisibleTo(b.card()));
    QCOMPARE(b.find<QPushButton>(MCPDebugKeys::text::knowledgeIngestCancel)->text(), QStringLiteral("取消导入"));
}

void TestIngestCard::fileTimelineTexts()
{
    // Stands in for the translator: two keys have a Chinese text, and others give the fallback, or
    // the key itself when the fallback is empty. The indexing row gets its plain status name this
    // way.
    IngestFileTimelineModel model([](const QString &key, const QString &fallback) {
        if (key == QLatin1String("task_monitor.document_failure.encrypted_file"))
            return QStringLiteral("文件已加密，无法读取");
        if (key == QLatin1String("kb.ingest.status.failed"))
            return QStringLiteral("失败");
        return fallback.isEmpty() ? key : fallback;
    });
    // The rows cover a failure with reason and message, one with neither, one with just a message,
    // and a progress above 100.
    model.setFiles({
        IngestFileProgress{.fileName = QStringLiteral("secret.pdf"),
                           .status = IngestStatus::failed,
                           .errorMessage = QStringLiteral("PDF is password protected"),
                           .failureReason = DocumentFailureReason::encryptedFile},
        IngestFileProgress{.fileName = QStringLiteral("plain.txt"), .status = IngestStatus::failed},
        IngestFileProgress{.fileName = QStringLiteral("raw.doc"),
                           .status = IngestStatus::failed,
                           .errorMessage = QStringLiteral("parser crashed")},
        IngestFileProgress{.fileName = QStringLiteral("big.pdf"), .status = IngestStatus::indexing, .progress = 140},
    });
    QCOMPARE(model.rowCount(), 4);
    const auto row = [&model](int r, int role) { return model.data(model.index(r), role); };
    // A known reason supplies the translated line, and the raw message moves to the tooltip.
    QCOMPARE(row(0, IngestFileTimelineModel::FailureTextRole).toString(), QStringLiteral("文件已加密，无法读取"));
    QCOMPARE(row(0, Qt::ToolTipRole).toString(), QStringLiteral("PDF is password protected"));
    QCOMPARE(row(0, IngestFileTimelineModel::StatusTextRole).toString(), QStringLiteral("失败"));
    // With neither reason nor message the line stays empty and there is no tooltip.
    QVERIFY(row(1, IngestFileTimelineModel::FailureTextRole).toString().isEmpty());
    QVERIFY(row(1, Qt::ToolTipRole).isNull());
    // Without a reason the raw message is the line, and no tooltip repeats it.
    QCOMPARE(row(2, IngestFileTimelineModel::FailureTextRole).toString(), QStringLiteral("parser crashed"));
    QVERIFY(row(2, Qt::ToolTipRole).isNull());
    // The role gives a fraction of one: 140 percent would be 1.4 and is capped at 1.0.
    QCOMPARE(row(3, IngestFileTimelineModel::ProgressRole).toDouble(), 1.0);
    QCOMPARE(row(3, IngestFileTimelineModel::StatusTextRole).toString(), QStringLiteral("indexing"));
}

void TestIngestCard::expandToggleFlips()
{
    CardBanner b;
    b.stream->add(busyCardBatch());
    auto *expand = b.find<QToolButton>(MCPDebugKeys::text::knowledgeIngestExpand);
    // The number comes from the three entries in the batch's file list.
    QCOMPARE(expand->text(), QStringLiteral("查看 3 个文件详情"));
    auto *files = b.find<QWidget>(MCPDebugKeys::text::knowledgeIngestFiles);
    QVERIFY(!files->isVisibleTo(b.card()));
    expand->click();
    QVERIFY(b.card()->isExpanded());
    QVERIFY(files->isVisibleTo(b.card()));
    QCOMPARE(expand->text(), QStringLiteral("收起文件详情"));
    expand->click();
    QVERIFY(!b.card()->isExpanded());
    // Expanding shows the files at once, but hiding them may finish after the click, so this check
    // waits.
    QTRY_VERIFY(!files->isVisibleTo(b.card()));

    // No files: no toggle.
    b.stream->add(IngestBatchProgress{.pendingCount = 4});
    // Four pending files are counted but none is listed, so the toggle follows the file list and
    // not the counters.
    QVERIFY(!expand->isVisibleTo(b.card()));
}

// A batch that had already ended is reported as a success, like a cancelled one. Unspecified and
// failed share the same general error text.
void TestIngestCard::cancelOutcomes_data()
{
    QTest::addColumn<CancelIngestBatchOutcome>("outcome");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::newRow("cancelled") << CancelIngestBatchOutcome::cancelled << true << QStringLiteral("已取消当前导入");
    QTest::newRow("already terminal") << CancelIngestBatchOutcome::alreadyTerminal << true
                                      << QStringLiteral("已取消当前导入");
    QTest::newRow("not found") << CancelIngestBatchOutcome::notFound << false << QStringLiteral("未找到当前导入批次");
    QTest::newRow("unavailable") << CancelIngestBatchOutcome::serviceUnavailable << false
                                 << QStringLiteral("导入服务暂不可用");
    QTest::newRow("unspecified") << CancelIngestBatchOutcome::unspecified << false
                                 << QStringLiteral("取消导入失败，请稍后重试");
    QTest::newRow("failed") << CancelIngestBatchOutcome::failed << false << QStringLiteral("取消导入失败，请稍后重试");
}

void TestIngestCard::cancelOutcomes()
{
    QFETCH(CancelIngestBatchOutcome, outcome);
    QFETCH(bool, success);
    QFETCH(QString, message);
    CardBanner b;
    b.setBatch(QStringLiteral("batch-9"));
    b.stream->add(busyCardBatch());
    // The second member matters for the text: with false, a cancelled outcome gives another
    // message, as cancelDisablesTheButtonMeanwhile shows.
    b.cancelAnswer = CancelIngestBatchResult{outcome, true};
    b.confirmCancel();
    QCOMPARE(b.cancels.size(), std::size_t(1));
    // Both ids must arrive in this order, knowledge base first and batch second.
    QCOMPARE(b.cancels[0], (std::pair<QString, QString>(kCardKb, QStringLiteral("batch-9"))));
    QCOMPARE(b.feedback->events.size(), std::size_t(1));
    const AppFeedbackEvent &event = b.feedback->events[0];
    QCOMPARE(event.severity, success ? AppFeedbackSeverity::success : AppFeedbackSeverity::error);
    // Just the beginning is compared, so the message may carry more text after it.
    QVERIFY2(event.message.startsWith(message), qPrintable(event.message));
    // Once the answer is in, the card leaves its cancelling state and the button can be used
    // again.
    QVERIFY(!b.card()->isCancelling());
    QVERIFY(b.find<QPushButton>(MCPDebugKeys::text::knowledgeIngestCancel)->isEnabled());
}

void TestIngestCard::cancelThatThrows()
{
    CardBanner b;
    b.setBatch(QStringLiteral("batch-9"));
    b.stream->add(busyCardBatch());
    // cancelAnswer is still empty, so the canceller throws as soon as the dialog is confirmed.
    b.confirmCancel();
    QCOMPARE(b.feedback->events.size(), std::size_t(1));
    const AppFeedbackEvent &event = b.feedback->events[0];
    QCOMPARE(event.severity, AppFeedbackSeverity::error);
    QCOMPARE(event.title, std::optional<QString>(QStringLiteral("取消导入失败")));
    // The message carries the error code, while the raw exception text stays hidden from the user.
    QVERIFY(event.message.contains(QStringLiteral("QX-2000")));
    QVERIFY(!event.message.contains(QStringLiteral("gRPC service unavailable")));
}

void TestIngestCard::cancelDeclinedDoesNothing()
{
    CardBanner b;
    b.setBatch(QStringLiteral("batch-9"));
    b.stream->add(busyCardBatch());
    b.find<QPushButton>(MCPDebugKeys::text::knowledgeIngestCancel)->click();
    ResponsiveDialog *dialog = openDialog(b.card());
    QVERIFY(dialog);
    QVERIFY(Screens::visibleTexts(dialog).contains(QStringLiteral("取消当前导入？")));
    // Declining must stop before the canceller is called, and it gives no feedback either.
    dialog->reject();
    QVERIFY(b.cancels.empty());
    QVERIFY(b.feedback->events.empty());
}

void TestIngestCard::cancelDisablesTheButtonMeanwhile()
{
    CardBanner b;
    b.setBatch(QStringLiteral("batch-9"));
    b.stream->add(busyCardBatch());
    b.cancelAnswer = CancelIngestBatchResult{CancelIngestBatchOutcome::cancelled, false};
    // Keeps the cancel pending until the fake clock moves, so the state in between can be checked.
    b.cancelWait = 500ms;
    b.confirmCancel();
    auto *cancel = b.find<QPushButton>(MCPDebugKeys::text::knowledgeIngestCancel);
    QVERIFY(b.card()->isCancelling());
    QVERIFY(!cancel->isEnabled());
    // A second press does not start a second cancel.
    b.card()->cancelBatch();
    // While a cancel is running, another call does not even open the confirmation.
    QVERIFY(!openDialog(b.card()));
    b.clock.advance(500ms);
    // Waits in case the resumed coroutine needs a turn of the event loop after the timer fires.
    QTRY_VERIFY(!b.card()->isCancelling());
    QVERIFY(cancel->isEnabled());
    QCOMPARE(b.cancels.size(), std::size_t(1));
    // The outcome is cancelled but the second member is false, so the text says that the import
    // had already ended.
    QCOMPARE(b.feedback->events.back().message, QStringLiteral("当前导入已结束，没有需要取消的文件"));
}

void TestIngestCard::viewDetailsOpensTheTaskMonitor()
{
    CardBanner b;
    b.stream->add(busyCardBatch());
    // The spy has to be connected before the click, or it would miss the signal.
    QSignalSpy locations(b.navigator.get(), &Navigator::locationRequested);
    auto *details = b.find<QPushButton>(MCPDebugKeys::text::knowledgeIngestViewDetails);
    QCOMPARE(details->text(), QStringLiteral("查看详细任务"));
    details->click();
    QCOMPARE(locations.size(), 1);
    // The location carries the knowledge base id, so the monitor can open on this knowledge base.
    QCOMPARE(locations.at(0).at(0).toString(), QStringLiteral("/task-monitor?knowledgeBaseId=kb-7"));
}

void TestIngestCard::cancelAnsweredAfterTheCardIsGoneReportsNothing()
{
    CardBanner b;
    b.setBatch(QStringLiteral("batch-9"));
    b.stream->add(busyCardBatch());
    // This outcome normally produces an error event, as cancelOutcomes checks, so an empty event
    // list at the end means that the late answer was dropped.
    b.cancelAnswer = CancelIngestBatchResult{CancelIngestBatchOutcome::notFound, false};
    b.cancelWait = 300ms;
    b.confirmCancel();
    QCOMPARE(b.cancels.size(), std::size_t(1));
    b.navigator.reset(); // the banner and its card go
    // The clock belongs to the fixture and outlives the widgets, so the pending cancel still
    // resumes here, with its card already gone.
    b.clock.advance(300ms);
    QVERIFY(b.feedback->events.empty());
}

APP_TEST(TestIngestCard)

#include "test_ingest_card.moc"
