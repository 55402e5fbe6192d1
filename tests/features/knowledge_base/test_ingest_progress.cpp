/*
 * Drives ingestProgressProvider on a fake clock, inside a container whose progress watcher and
 * file list are replaced by counting fakes. ProgressHarness subscribes to both providers as it is
 * built, so the first stream is open before a test's own steps begin. A test then pushes
 * snapshots, errors or ends into the newest stream and advances the clock to let retry timers
 * fire. Results are read from the provider's value, the number of streams opened, the timers
 * pending and the number of file list builds.
 */
#include "base/errors.h"
#include "core/state/timer_factory_provider.h"
#include "features/knowledge_base/presentation/providers/ingest_progress_providers.h"
#include "features/knowledge_base/presentation/providers/kb_file_providers.h"
#include "support/app_test.h"
#include "support/fake_clock.h"

#include <QtTest/QTest>

#include <map>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

using ProgressValue = AsyncValue<IngestBatchProgress>;
const QString kProgressKb = QStringLiteral("kb-1");

// Hands out one controllable stream per subscription.
struct FakeProgressWatcher
{
    // Grows by one per accepted call, so its size is the number of streams opened so far. A
    // refused call adds nothing here.
    std::vector<std::shared_ptr<StreamController<IngestBatchProgress>>> streams;
    // Grows on refused calls too, so a size above that of streams shows how many calls threw.
    std::vector<std::optional<QString>> batchIds;
    bool throwOnCall = false;

    KBIngestProgressWatcher function()
    {
        // Captures this, so the fake has to stay in place for as long as the container may call
        // the function.
        return [this](const QString &, const std::optional<QString> &batchId) {
            // Recorded before the throw, or a refused call would leave no trace to count.
            batchIds.push_back(batchId);
            if (throwOnCall)
                throw StateError(QStringLiteral("watch refused"));
            auto controller = std::make_shared<StreamController<IngestBatchProgress>>(StreamKind::single);
            streams.push_back(controller);
            return controller->stream();
        };
    }
    // Needs at least one opened stream, because back() on an empty vector is undefined. The
    // reference stays valid as streams grows, since the controllers live behind shared pointers.
    StreamController<IngestBatchProgress> &last() { return *streams.back(); }
};

QString progressErrorText(const ProgressValue &value)
{
    // An exception_ptr gives no access to its content, so it is rethrown to reach what(). The
    // value must hold an error when this is called.
    try {
        std::rethrow_exception(value.error());
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

// Two pending files make this an unfinished snapshot. The completed count serves to make two such
// snapshots compare unequal.
IngestBatchProgress busyProgress(int completed = 0)
{
    return IngestBatchProgress{.pendingCount = 2, .completedCount = completed, .overallProgress = 30};
}

// A container following kKb on fake time, counting file list builds.
struct ProgressHarness
{
    // The container keeps pointers into the clock and the watcher, so both are declared ahead of
    // it and destroyed after it.
    FakeClock clock;
    FakeProgressWatcher watcher;
    std::map<QString, int> fileListBuilds;
    std::unique_ptr<ProviderContainer> container;
    Subscription progress;
    Subscription files;

    // Passing false leaves the watcher provider with its default implementation.
    explicit ProgressHarness(bool fakeWatcher = true)
    {
        std::vector<Override> overrides{
            timerFactoryProvider.overrideWithValue(&clock),
            kbFileListProvider.overrideWith([this](Ref &, const QString &id) -> QCoro::Task<FileListResult> {
                // Counts builder runs per id, which makes an invalidation of the list visible as
                // one more build.
                ++fileListBuilds[id];
                co_return FileListResult{};
            })};
        if (fakeWatcher)
            overrides.push_back(kbIngestProgressWatcherProvider.overrideWithValue(watcher.function()));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        // The open subscription keeps the list in use, so an invalidation builds it again and the
        // count goes from 1 to 2.
        files = container->listen(kbFileListProvider(kProgressKb),
                                  [](const AsyncValue<FileListResult> *, const AsyncValue<FileListResult> &) {});
        progress =
            container->listen(ingestProgressProvider(kProgressKb), [](const ProgressValue *, const ProgressValue &) {});
    }
    ~ProgressHarness()
    {
        // Both subscriptions belong to the container and are closed while it still exists.
        progress.close();
        files.close();
        container.reset();
    }
    ProgressValue value() { return container->read(ingestProgressProvider(kProgressKb)); }
};

} // namespace

class TestIngestProgress final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void busySnapshotKeepsTheStreamOpen();
    void errorAfterSnapshotResubscribesAfterOneSecond();
    void eventsOfAFailedAttemptChangeNothing();
    void terminalSnapshotClosesAndInvalidatesOnce();
    void allZeroSnapshotKeepsFollowing();
    void earlyEndsBackOffToThirtySeconds();
    void watcherThatThrowsIsRetried();
    void newBatchIdStartsOver();
    void liteServiceEndsAtOnceAndRetries();
};

void TestIngestProgress::busySnapshotKeepsTheStreamOpen()
{
    ProgressHarness h;
    QCOMPARE(h.watcher.streams.size(), std::size_t(1));
    QCOMPARE(h.watcher.batchIds.front(), std::optional<QString>());
    QVERIFY(h.value().isLoading());
    h.watcher.last().add(busyProgress());
    const ProgressValue value = h.value();
    QVERIFY(!value.isLoading() && !value.hasError());
    QCOMPARE(*value.valueOrNull(), busyProgress());
    QVERIFY(h.watcher.last().hasListener());
    // A stream that is delivering needs no retry, so no timer may be waiting.
    QCOMPARE(h.clock.pendingTimerCount(), 0);
    QCOMPARE(h.fileListBuilds[kProgressKb], 1);
}

void TestIngestProgress::errorAfterSnapshotResubscribesAfterOneSecond()
{
    ProgressHarness h;
    h.watcher.last().add(busyProgress());
    h.watcher.last().addError(std::make_exception_ptr(StateError(QStringLiteral("dropped"))));
    QVERIFY(h.value().hasError());
    QCOMPARE(progressErrorText(h.value()), QStringLiteral("dropped"));
    // The failed stream is let go at the error itself, before the retry is due.
    QVERIFY(!h.watcher.last().hasListener());
    QCOMPARE(h.clock.pendingTimerCount(), 1);
    // Stops one millisecond short of the wait, so the next step pins it to exactly 1 s.
    h.clock.advance(999ms);
    QCOMPARE(h.watcher.streams.size(), std::size_t(1));
    h.clock.advance(1ms);
    QCOMPARE(h.watcher.streams.size(), std::size_t(2));
    // A snapshot of the new attempt brings the wait back to one second.
    h.watcher.last().add(busyProgress(1));
    QCOMPARE(*h.value().valueOrNull(), busyProgress(1));
    // An end before a terminal snapshot counts as a failure too. Had the snapshot not reset the
    // wait, it would now be 2 s and the advance of 1 s would open no third stream.
    h.watcher.last().close();
    h.clock.advance(1s);
    QCOMPARE(h.watcher.streams.size(), std::size_t(3));
}

void TestIngestProgress::eventsOfAFailedAttemptChangeNothing()
{
    ProgressHarness h;
    StreamController<IngestBatchProgress> &first = h.watcher.last();
    first.add(busyProgress());
    first.addError(std::make_exception_ptr(StateError(QStringLiteral("dropped"))));
    const ProgressValue failed = h.value();
    // Late events of the failed attempt: no state change, no second timer.
    first.add(busyProgress(2));
    first.addError(std::make_exception_ptr(StateError(QStringLiteral("again"))));
    first.close();
    QVERIFY(h.value() == failed);
    QCOMPARE(h.clock.pendingTimerCount(), 1);
    QCOMPARE(h.fileListBuilds[kProgressKb], 1);
}

void TestIngestProgress::terminalSnapshotClosesAndInvalidatesOnce()
{
    ProgressHarness h;
    h.watcher.last().add(busyProgress());
    // Nothing pending, 3 completed and 100 percent overall: this is the shape that ends the
    // following.
    const IngestBatchProgress done{.completedCount = 3, .overallProgress = 100};
    h.watcher.last().add(done);
    QCOMPARE(*h.value().valueOrNull(), done);
    QVERIFY(!h.watcher.last().hasListener());
    // One build from the harness and one from the terminal snapshot.
    QCOMPARE(h.fileListBuilds[kProgressKb], 2);
    // A later end of that stream schedules nothing; the last value stays.
    h.watcher.last().close();
    QCOMPARE(h.clock.pendingTimerCount(), 0);
    // Twice the longest retry wait of 30 s, so a retry scheduled by mistake would have fired by
    // now.
    h.clock.advance(60s);
    QCOMPARE(h.watcher.streams.size(), std::size_t(1));
    QCOMPARE(h.fileListBuilds[kProgressKb], 2);
    QCOMPARE(*h.value().valueOrNull(), done);
}

void TestIngestProgress::allZeroSnapshotKeepsFollowing()
{
    ProgressHarness h;
    // Nothing pending but nothing completed either. Taking this for a finished batch would stop
    // the following before the batch had appeared.
    h.watcher.last().add(IngestBatchProgress{});
    QCOMPARE(*h.value().valueOrNull(), IngestBatchProgress{});
    QVERIFY(h.watcher.last().hasListener());
    QCOMPARE(h.fileListBuilds[kProgressKb], 1);
    // The batch shows up and finishes: that one ends the following.
    h.watcher.last().add(busyProgress());
    h.watcher.last().add(IngestBatchProgress{.completedCount = 2, .overallProgress = 100});
    QVERIFY(!h.watcher.last().hasListener());
    QCOMPARE(h.fileListBuilds[kProgressKb], 2);
}

void TestIngestProgress::earlyEndsBackOffToThirtySeconds()
{
    ProgressHarness h;
    // The wait doubles per failure up to a cap: after 16 s the next would be 32 s, which is cut to
    // 30 s and stays there.
    const std::vector<std::chrono::milliseconds> waits{1s, 2s, 4s, 8s, 16s, 30s, 30s};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        h.watcher.last().close();
        QCOMPARE(progressErrorText(h.value()), QStringLiteral("导入进度流在终态前结束"));
        QCOMPARE(h.clock.pendingTimerCount(), 1);
        // For i = 0 this reaches 999 ms with one stream open, and the last millisecond opens the
        // second.
        h.clock.advance(waits[i] - 1ms);
        QCOMPARE(h.watcher.streams.size(), i + 1);
        h.clock.advance(1ms);
        QCOMPARE(h.watcher.streams.size(), i + 2);
    }
}

void TestIngestProgress::watcherThatThrowsIsRetried()
{
    ProgressHarness h;
    // Set after the harness has subscribed, so the first call succeeds and the retry is the one
    // refused.
    h.watcher.throwOnCall = true;
    h.watcher.last().close();
    h.clock.advance(1s);
    // The refused retry shows up among the ids, while no second stream was created.
    QCOMPARE(h.watcher.batchIds.size(), std::size_t(2));
    QCOMPARE(progressErrorText(h.value()), QStringLiteral("watch refused"));
    QCOMPARE(h.clock.pendingTimerCount(), 1);
    h.watcher.throwOnCall = false;
    // The refusal was the second failure in a row, so the wait has doubled to 2 s.
    h.clock.advance(2s);
    QCOMPARE(h.watcher.batchIds.size(), std::size_t(3));
    QCOMPARE(h.clock.pendingTimerCount(), 0);
}

void TestIngestProgress::newBatchIdStartsOver()
{
    ProgressHarness h;
    h.watcher.last().close();
    h.clock.advance(1s);
    h.watcher.last().close(); // the next wait would be 2 s
    QCOMPARE(h.watcher.streams.size(), std::size_t(2));
    // The progress provider depends on this id, so setting it subscribes again at once without
    // waiting for the timer.
    h.container->notifier(activeIngestBatchIdProvider(kProgressKb)).set(QStringLiteral("batch-2"));
    QCOMPARE(h.watcher.streams.size(), std::size_t(3));
    QCOMPARE(h.watcher.batchIds.back(), std::optional<QString>(QStringLiteral("batch-2")));
    QCOMPARE(h.clock.pendingTimerCount(), 0); // the old timer went with its build
    h.watcher.last().close();
    // The failure count went with the old build: without that, this third failure in a row would
    // have to wait 4 s.
    h.clock.advance(1s);
    QCOMPARE(h.watcher.streams.size(), std::size_t(4));
}

void TestIngestProgress::liteServiceEndsAtOnceAndRetries()
{
    ProgressHarness h(false);
    QVERIFY(h.value().hasError());
    QCOMPARE(progressErrorText(h.value()), QStringLiteral("导入进度流在终态前结束"));
    QCOMPARE(h.clock.pendingTimerCount(), 1);
    h.clock.advance(1s);
    // The first timer has fired and its attempt has failed as well, so the one pending now belongs
    // to the next retry.
    QCOMPARE(h.clock.pendingTimerCount(), 1);
    QVERIFY(h.value().hasError());
}

APP_TEST(TestIngestProgress)

#include "test_ingest_progress.moc"
