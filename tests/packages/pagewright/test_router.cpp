/*
 * Drives the Router against scripted lanes to check job placement, the translation of handle ids,
 * cancelling, held sources and disposal. run() starts an execute() call, the router puts a job on
 * a lane that FakeHost spawned, and the job stays pending until the test resolves its result. The
 * test then settles the task and looks at the reply bytes as well as at what the lane recorded.
 * Requests and replies are real wire bytes, because the router rewrites the handle ids inside
 * them.
 */
#include "packages/pagewright/bridge/protocol/binary_codec.h"
#include "packages/pagewright/runtime/lane.h"
#include "packages/pagewright/runtime/router.h"
#include "packages/pagewright/runtime/wire_peek.h"
#include "packages/pagewright/types/cancel_hook.h"
#include "pdf_test_support.h"
#include "support/app_test.h"

#include <QtTest/QTest>

#include <cstring>

namespace {

// A scripted lane: jobs wait until the test answers them.
class FakeLane final : public Lane
{
public:
    struct Job
    {
        LaneJob job;
        AsyncResult<LaneSubmitResult> result;
    };

    explicit FakeLane(int index)
        : index(index)
    {
    }

    // The returned result and the stored one share their state, so resolving jobs[n].result later
    // completes the router's wait.
    AsyncResult<LaneSubmitResult> submit(LaneJob job) override
    {
        jobs.push_back({std::move(job), {}});
        return jobs.back().result;
    }
    void cancelJob(qint64 jobId) override { cancelled.append(jobId); }
    void kill() override { ++kills; }
    void releaseHeld(const std::shared_ptr<HeldChannel> &channel) override { released.append(channel); }

    int index;
    std::vector<Job> jobs;
    QList<qint64> cancelled;
    QList<std::shared_ptr<HeldChannel>> released;
    int kills = 0;
};

class FakeHost final : public LaneHost
{
public:
    // Ownership goes to the caller while lanes keeps a plain pointer, so a test may look at a lane
    // for as long as the caller holds it. The index is the number of lanes spawned before, which
    // makes the first one 0.
    std::unique_ptr<Lane> spawn() override
    {
        auto lane = std::make_unique<FakeLane>(int(lanes.size()));
        lanes.append(lane.get());
        return lane;
    }
    QList<FakeLane *> lanes;
};

// Builds a reply with a single entry, handleId. The count and the handle are copied as they lie in
// memory, so they have the byte order of the machine.
QByteArray handleReply(qint32 engineHandle)
{
    QByteArray reply("\x01", 1);
    const quint16 count = 1;
    reply.append(reinterpret_cast<const char *>(&count), 2);
    // The 8 is the length of the name that follows and has to change with it.
    reply.append(char(8)).append("handleId").append(char(1));
    reply.append(reinterpret_cast<const char *>(&engineHandle), 4);
    return reply;
}

QByteArray okReply()
{
    // The length is passed because the literal contains zero bytes; without it the array would end
    // after the first byte.
    return QByteArray("\x01\x00\x00", 3);
}

// Without a handle the arguments stay empty, which leaves the router free to choose a lane.
QByteArray request(const QString &op, std::optional<qint32> handle = {})
{
    WireMap args;
    if (handle)
        args.insert(QStringLiteral("handleId"), *handle);
    return encodeRequest(op, args);
}

struct Run
{
    PdfTask<RouterResult> task;
    std::shared_ptr<CancelHook> hook;
};

// Wraps the coroutine in an AsyncResult so it can be settled like other tasks, and keeps the hook
// at hand for cancelling. Tests read the lane's job list right after this returns, so they rely on
// execute() submitting the job without waiting for the event loop.
Run run(const std::shared_ptr<Router> &router, const QByteArray &bytes, QSet<int> keep = {})
{
    auto hook = CancelHook::create();
    return {
        PdfTask<RouterResult>(AsyncResult<RouterResult>::fromTask(router->execute(bytes, hook, {}, {}, keep)), hook),
        hook};
}

// Has no behaviour; the test compares its identity to see that the same channel comes back.
class FakeHeld final : public HeldChannel
{
};

} // namespace

class TestRouter final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each request is answered before the next one starts, so the first lane is idle again every
    // time and no second lane is spawned although two are allowed. Job ids keep counting up: the
    // third job has id 3.
    void sequentialRequestsShareFirstLane()
    {
        auto host = std::make_shared<FakeHost>();
        auto router = Router::create(host, 2);
        for (int i = 0; i < 3; ++i) {
            auto r = run(router, request(QStringLiteral("open")));
            host->lanes[0]->jobs.back().result.resolve({okReply(), {}});
            QVERIFY(settle(r.task).ok());
            QCOMPARE(router->inFlight(), QList<int>{0});
        }
        QCOMPARE(host->lanes.size(), 1);
        QCOMPARE(host->lanes[0]->jobs.size(), size_t(3));
        QCOMPARE(host->lanes[0]->jobs[2].job.jobId, 3);
    }

    // None of the four requests is answered, so load decides the placement: jobs 1 and 3 go to the
    // first lane, jobs 2 and 4 to the second. The maximum of two keeps a third lane from being
    // spawned.
    void placementAlternatesUpToMaximum()
    {
        auto host = std::make_shared<FakeHost>();
        auto router = Router::create(host, 2);
        QList<Run> runs;
        for (int i = 0; i < 4; ++i)
            runs.append(run(router, request(QStringLiteral("open"))));
        QCOMPARE(host->lanes.size(), 2);
        QCOMPARE(host->lanes[0]->jobs.size(), size_t(2));
        QCOMPARE(host->lanes[1]->jobs.size(), size_t(2));
        QCOMPARE(host->lanes[0]->jobs[1].job.jobId, 3);
        QCOMPARE(host->lanes[1]->jobs[1].job.jobId, 4);
        QCOMPARE(router->inFlight(), (QList<int>{2, 2}));
        router->dispose();
    }

    void pinnedRequestsGoToTheirLane()
    {
        auto host = std::make_shared<FakeHost>();
        auto router = Router::create(host, 2);
        // Two documents opened at once land on two lanes, both with engine id 1.
        auto a = run(router, request(QStringLiteral("open")));
        auto b = run(router, request(QStringLiteral("open")));
        host->lanes[0]->jobs[0].result.resolve({handleReply(1), {}});
        host->lanes[1]->jobs[0].result.resolve({handleReply(1), {}});
        const auto ra = settle(a.task);
        const auto rb = settle(b.task);
        // Both engines answered with 1. The router puts its own numbers, 1 and 2, into the replies
        // so that the two documents can be told apart.
        QCOMPARE(peekResponseHandleId(ra.value->bytes), 1);
        QCOMPARE(peekResponseHandleId(rb.value->bytes), 2);

        // Handle 2 goes to lane 2 although lane 1 is idle, with the engine's id.
        auto c = run(router, request(QStringLiteral("editorSave"), 2));
        QCOMPARE(host->lanes[1]->jobs.size(), size_t(2));
        QCOMPARE(peekRequestHandleId(host->lanes[1]->jobs[1].job.request), 1);
        host->lanes[1]->jobs[1].result.resolve({okReply(), {}});
        QVERIFY(settle(c.task).ok());
        router->dispose();
    }

    // The router's handle 1 stands for the engine's 77. Once docDispose has been answered, that
    // link is gone and the number is refused.
    void disposedHandleIsUnknown()
    {
        auto host = std::make_shared<FakeHost>();
        auto router = Router::create(host, 2);
        auto open = run(router, request(QStringLiteral("open")));
        host->lanes[0]->jobs[0].result.resolve({handleReply(77), {}});
        QCOMPARE(peekResponseHandleId(settle(open.task).value->bytes), 1);

        auto dispose = run(router, request(QStringLiteral("docDispose"), 1));
        QCOMPARE(peekRequestHandleId(host->lanes[0]->jobs[1].job.request), 77);
        host->lanes[0]->jobs[1].result.resolve({okReply(), {}});
        QVERIFY(settle(dispose.task).ok());

        // A stale handle and one that was never given out fail in the same way. Neither reaches
        // the lane, whose job count stays at two: the open and the first dispose.
        const auto again = settle(run(router, request(QStringLiteral("docDispose"), 1)).task);
        QVERIFY(again.failedWith<PdfEngineError>());
        QCOMPARE(again.errorMessage(), QStringLiteral("unknown handle"));
        const auto never = settle(run(router, request(QStringLiteral("editorSave"), 5)).task);
        QCOMPARE(never.errorMessage(), QStringLiteral("unknown handle"));
        QCOMPARE(host->lanes[0]->jobs.size(), size_t(2));
    }

    // Cancelling passes the job id to the lane, and the lane still has to answer. The task then
    // succeeds with the cancelled response as its bytes instead of failing, and the lane counts as
    // idle again.
    void cancelReachesTheLane()
    {
        auto host = std::make_shared<FakeHost>();
        auto router = Router::create(host, 2);
        auto r = run(router, request(QStringLiteral("open")));
        r.hook->cancel();
        QCOMPARE(host->lanes[0]->cancelled, QList<qint64>{1});
        host->lanes[0]->jobs[0].result.resolve({buildCancelledResponse(), {}});
        QCOMPARE(settle(r.task).value->bytes, buildCancelledResponse());
        QCOMPARE(router->inFlight(), QList<int>{0});
    }

    // A hook cancelled beforehand is answered by the router itself, so no lane is spawned for work
    // that nobody wants.
    void cancelledHookStartsNoLane()
    {
        auto host = std::make_shared<FakeHost>();
        auto router = Router::create(host, 2);
        auto hook = CancelHook::create();
        hook->cancel();
        PdfTask<RouterResult> task(
            AsyncResult<RouterResult>::fromTask(router->execute(request(QStringLiteral("open")), hook, {})), hook);
        const auto out = settle(task);
        QCOMPARE(out.value->bytes, buildCancelledResponse());
        QCOMPARE(host->lanes.size(), 0);
    }

    void heldSourcesAndRelease()
    {
        auto host = std::make_shared<FakeHost>();
        auto router = Router::create(host, 2);
        auto r = run(router, request(QStringLiteral("open")), {0});
        QCOMPARE(host->lanes[0]->jobs[0].job.keepSources, QSet<int>{0});
        auto held = std::make_shared<FakeHeld>();
        host->lanes[0]->jobs[0].result.resolve({handleReply(3), {{0, held}}});
        const auto out = settle(r.task);
        // value() gives 0 for a missing key, so the id 1 proves that source 0 was registered.
        QCOMPARE(out.value->resourceIds.value(0), 1);
        // An unknown id is ignored. So is the second release of id 1 further down, so the lane
        // gets the channel back once.
        router->releaseSource(99);
        QVERIFY(host->lanes[0]->released.isEmpty());
        router->releaseSource(1);
        router->releaseSource(1);
        QCOMPARE(host->lanes[0]->released.size(), 1);
        QCOMPARE(host->lanes[0]->released[0], std::shared_ptr<HeldChannel>(held));
    }

    void disposeKillsEachLaneOnce()
    {
        auto host = std::make_shared<FakeHost>();
        auto router = Router::create(host, 2);
        auto a = run(router, request(QStringLiteral("open")));
        auto b = run(router, request(QStringLiteral("open")));
        router->dispose();
        router->dispose();
        QCOMPARE(host->lanes[0]->kills, 1);
        QCOMPARE(host->lanes[1]->kills, 1);
        // A disposed router answers with the cancelled response and spawns nothing, so the host
        // still has two lanes.
        const auto after = settle(run(router, request(QStringLiteral("open"))).task);
        QCOMPARE(after.value->bytes, buildCancelledResponse());
        QCOMPARE(host->lanes.size(), 2);
        // kill() on a FakeLane just counts, so the two first jobs are still pending. They are
        // answered by hand to let both tasks settle.
        for (auto *lane : host->lanes)
            lane->jobs[0].result.resolve({buildCancelledResponse(), {}});
        QVERIFY(settle(a.task).ok());
        QVERIFY(settle(b.task).ok());
    }
};

APP_TEST(TestRouter)
#include "test_router.moc"
