/*
 * Runs jobs through the bridge, router and native lanes, and checks that bytes cross whole, that a
 * failure stays within its job and that native memory is given back. Most tests use the real
 * engine's channelEcho operation, which copies a source to a sink; cases that need a missing
 * function or an odd order of events use a scripted function table instead. The sources and sinks
 * defined here record how, and on which thread, they are called. Tests of a lane's own bookkeeping
 * submit to it directly, without the bridge.
 */
#include "packages/pagewright/bridge/shared_bridge.h"
#include "packages/pagewright/ffi/native_callbacks.h"
#include "packages/pagewright/ffi/native_memory.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "packages/pagewright/ffi/receive_ports.h"
#include "packages/pagewright/io/file_source.h"
#include "packages/pagewright/io/memory_sink.h"
#include "packages/pagewright/io/memory_source.h"
#include "packages/pagewright/runtime/host.h"
#include "packages/pagewright/runtime/native/lane.h"
#include "packages/pagewright/runtime/router.h"
#include "packages/pagewright/runtime/wire_peek.h"
#include "pdf_test_support.h"
#include "support/app_test.h"
#include "support/log_capture.h"
#include "support/special_files.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The size is also the seed, so a given size yields the same bytes on every run and a failure can
// be repeated.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(size);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(gen.bounded(256));
    return bytes;
}

// Remembers the biggest request it was asked for.
class RecordingSource final : public DataSource
{
public:
    explicit RecordingSource(QByteArray bytes)
        : m_inner(std::move(bytes))
    {
    }
    qint64 length() const override { return m_inner.length(); }
    QCoro::Task<QByteArray> readAt(qint64 offset, qint64 count) override
    {
        maxCount = std::max(maxCount, count);
        ++reads;
        co_return m_inner.readNow(offset, count);
    }
    qint64 maxCount = 0;
    int reads = 0;

private:
    MemorySource m_inner;
};

// Keeps the size of each chunk besides the bytes, so a test can check how the data was cut up as
// well as that it arrived.
class RecordingSink final : public DataSink
{
public:
    QCoro::Task<> write(QByteArray chunk) override
    {
        chunks.append(chunk.size());
        bytes.append(chunk);
        co_return;
    }
    QList<qsizetype> chunks;
    QByteArray bytes;
};

// Read at once on whatever thread asks; remembers whether that was the
// event loop's.
class AnyThreadSource final : public DataSource
{
public:
    explicit AnyThreadSource(QByteArray bytes)
        : m_inner(std::move(bytes))
    {
    }
    qint64 length() const override { return m_inner.length(); }
    QCoro::Task<QByteArray> readAt(qint64 offset, qint64 count) override
    {
        ++queuedReads;
        co_return m_inner.readNow(offset, count);
    }
    // Answering true offers the direct path: reads are then expected in readIntoNow, and
    // queuedReads shows whether one came through readAt after all.
    bool readsOnAnyThread() const override { return true; }
    qint64 readIntoNow(qint64 offset, qint64 count, char *into) override
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            onLoopThread = true;
        ++directReads;
        const QByteArray bytes = m_inner.readNow(offset, count);
        std::memcpy(into, bytes.constData(), size_t(bytes.size()));
        return bytes.size();
    }
    // Atomic, since readIntoNow changes these on the engine's thread while the test looks at them
    // from its own.
    std::atomic<int> directReads = 0;
    std::atomic<bool> onLoopThread = false;
    int queuedReads = 0;

private:
    MemorySource m_inner;
};

// Takes chunks at once on whatever thread writes; one left with a reply
// would come through write on the event loop.
class AnyThreadSink final : public DataSink
{
public:
    QCoro::Task<> write(QByteArray chunk) override
    {
        ++queuedChunks;
        bytes.append(chunk);
        co_return;
    }
    bool writesOnAnyThread() const override { return true; }
    void writeNow(const char *data, qint64 length) override
    {
        // Noted before the failure below is thrown, so the thread check also means something for a
        // sink that fails.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            onLoopThread = true;
        if (failNow)
            throw FileSystemError(QStringLiteral("disk full"), QStringLiteral("/x"));
        ++directChunks;
        // The chunk is appended on the engine's thread, so the lock guards bytes against another
        // direct write at the same time.
        const std::lock_guard lock(mutex);
        bytes.append(data, length);
    }
    std::atomic<int> directChunks = 0;
    std::atomic<bool> onLoopThread = false;
    bool failNow = false;
    int queuedChunks = 0;
    std::mutex mutex;
    QByteArray bytes;
};

class FailingSource final : public DataSource
{
public:
    // Has to be above zero: an empty source is not read at all, as the empty row of
    // bytesCrossBothChannelsIntact shows, and then nothing would fail.
    qint64 length() const override { return 1000; }
    QCoro::Task<QByteArray> readAt(qint64, qint64) override
    {
        throw FileSystemError(QStringLiteral("gone"), QStringLiteral("/x"));
        // Not reached, but a co_return in the body is what makes this a coroutine. The exception
        // therefore ends up in the returned task instead of leaving the call directly.
        co_return {};
    }
};

class FailingSink final : public DataSink
{
public:
    QCoro::Task<> write(QByteArray) override
    {
        throw FileSystemError(QStringLiteral("disk full"), QStringLiteral("/x"));
        co_return;
    }
};

// A scripted engine behind the function table.
struct FakeEngine
{
    // Filled in through storePostCallback, and needed before any reply can be posted. Resetting
    // g_fake clears it, so tests reset first and build the bindings afterwards.
    PdfEnginePostFn post = nullptr;
    int spawned = 0;
    int kills = 0;
    int signals = 0;
    int destroyed = 0;
    bool raiseReadFirst = false;
    int repliesPerJob = 1;
    // A success status and an entry count of 0, the shortest reply that decodes to an empty map.
    QByteArray reply = QByteArray("\x01\x00\x00", 3);
};
FakeEngine g_fake;

void fakePostReply(int64_t port, const QByteArray &bytes)
{
    // Only points at the caller's bytes, which must stay unchanged until post returns.
    PdfEngineMessage m{reinterpret_cast<const uint8_t *>(bytes.constData()), uint64_t(bytes.size())};
    g_fake.post(port, &m);
}

// A table entry is a plain function pointer, so these lambdas can't capture anything and share
// their state through g_fake. A test may set an entry to null to stand for a function the library
// lacks.
PdfEngineFunctionTable fakeTable()
{
    PdfEngineFunctionTable t;
    t.storePostCallback = [](PdfEnginePostFn post) { g_fake.post = post; };
    // Counts up before returning, so the first lane's handle is 1 and spawned is also the number
    // of lanes made.
    t.laneSpawn = []() -> int64_t { return ++g_fake.spawned; };
    t.laneSubmit = [](int64_t, int64_t, const uint8_t *, uint32_t, uint32_t sourceCount, void **sourceBuffers,
                      PdfEngineChannelFn *sourceCallbacks, const int64_t *, const uint8_t *, uint32_t, void **,
                      PdfEngineChannelFn *, int64_t port) {
        // Plays an engine that asks for data: the offset goes in the first 8 bytes of the source's
        // buffer and the count in the next 8, and then the callback raises the request. Nothing
        // waits for the data here, so the reply below overtakes the read.
        if (g_fake.raiseReadFirst && sourceCount > 0) {
            const int64_t offset = 0, count = 100;
            std::memcpy(static_cast<char *>(sourceBuffers[0]) + 0, &offset, 8);
            std::memcpy(static_cast<char *>(sourceBuffers[0]) + 8, &count, 8);
            sourceCallbacks[0]();
        }
        // Posted from inside laneSubmit, so a reply can arrive before the submitting call has
        // returned. More than one reply for a job is possible on purpose.
        for (int i = 0; i < g_fake.repliesPerJob; ++i)
            fakePostReply(port, g_fake.reply);
    };
    t.laneJobCancel = [](int64_t, int64_t) {};
    t.laneKill = [](int64_t) { ++g_fake.kills; };
    t.laneChannelRelease = [](int64_t, void *) {};
    t.channelInitRead = [](void *) {};
    t.channelInitWrite = [](void *) {};
    t.channelDestroyRead = [](void *) { ++g_fake.destroyed; };
    t.channelDestroyWrite = [](void *) { ++g_fake.destroyed; };
    t.channelSignalRead = [](void *) { ++g_fake.signals; };
    t.channelSignalWrite = [](void *) { ++g_fake.signals; };
    return t;
}

} // namespace

class TestNativeLane final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The bindings are made once and shared by the tests that run the real engine, while init
    // gives every test a bridge of its own.
    void initTestCase() { m_engine = PdfEngineBindings::forLibrary(QStringLiteral(PDF_ENGINE_PATH)); }

    void init()
    {
        // Polled, not compared once, because a block may need further turns of the event loop
        // before it is freed. Starting from zero lets the tests compare exact block counts.
        QTRY_COMPARE(liveNativeBlocks(), 0);
        m_bridge = std::make_shared<SharedBridge>(Router::create(createLaneHost(m_engine), 2));
    }

    void cleanup()
    {
        // Disposing comes before the counts are checked, since a live bridge may still hold ports
        // and callbacks. killDoesNotWaitForTheReadingWorker has already disposed it, so a second
        // call must do no harm.
        m_bridge->dispose();
        m_bridge.reset();
        QTRY_COMPARE(liveNativeBlocks(), 0);
        QTRY_COMPARE(ReceivePorts::openCount(), 0);
        QTRY_COMPARE(NativeCallbacks::openCount(), 0);
    }

    // The expected values are half the argument, rounded down, and 2 where that would be less: 7
    // gives 3, 5 gives 2 and 1 still gives 2.
    void laneCounts()
    {
        QCOMPARE(defaultLaneCount(1), 2);
        QCOMPARE(defaultLaneCount(5), 2);
        QCOMPARE(defaultLaneCount(6), 3);
        QCOMPARE(defaultLaneCount(7), 3);
        QCOMPARE(defaultLaneCount(8), 4);
    }

    void bytesCrossBothChannelsIntact_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("5 MiB + 17") << qsizetype(5 * 1024 * 1024 + 17);
        QTest::newRow("1 MiB") << qsizetype(1024 * 1024);
        QTest::newRow("empty") << qsizetype(0);
    }

    void bytesCrossBothChannelsIntact()
    {
        QFETCH(qsizetype, size);
        const QByteArray input = randomBytes(size);
        auto source = std::make_shared<RecordingSource>(input);
        auto sink = std::make_shared<RecordingSink>();
        const auto out = settle(m_bridge->run(QStringLiteral("channelEcho"), {}, {source}, {sink}));
        QVERIFY2(out.ok(), qPrintable(out.errorMessage()));
        QCOMPARE(out.value->map.value(QStringLiteral("length")).toInteger(), size);
        QVERIFY(sink->bytes == input);
        constexpr qsizetype kRead = PdfChannelLayout::kReadDataCapacity;
        QVERIFY(source->maxCount <= kRead);
        // Rounds up, so a rest of 17 bytes costs one more read and an empty input costs none. The
        // exact count also shows that no range is asked for twice.
        QCOMPARE(source->reads, int((size + kRead - 1) / kRead));
        constexpr qsizetype kChunk = PdfChannelLayout::kWriteDataCapacity;
        for (qsizetype chunk : sink->chunks)
            QVERIFY(chunk <= kChunk);
        // For exactly 1 MiB the sink must see full chunks and nothing else, so the engine has to
        // fill its buffer before handing it over.
        if (size == 1024 * 1024)
            QCOMPARE(sink->chunks, QList<qsizetype>(1024 * 1024 / kChunk, kChunk));
    }

    // A source that reads on any thread is served inside the engine's call,
    // never through the event loop.
    void anyThreadSourceIsReadOnTheEngineThread()
    {
        // Five bytes beyond three full buffers, which makes four reads, the last one short.
        const QByteArray input = randomBytes(3 * PdfChannelLayout::kReadDataCapacity + 5);
        auto source = std::make_shared<AnyThreadSource>(input);
        auto sink = std::make_shared<RecordingSink>();
        const auto out = settle(m_bridge->run(QStringLiteral("channelEcho"), {}, {source}, {sink}));
        QVERIFY2(out.ok(), qPrintable(out.errorMessage()));
        QVERIFY(sink->bytes == input);
        QCOMPARE(source->directReads.load(), 4);
        QCOMPARE(source->queuedReads, 0);
        QVERIFY(!source->onLoopThread.load());
    }

    void anyThreadSinkIsWrittenOnTheEngineThread_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("written") << false;
        QTest::newRow("failing") << true;
    }

    void anyThreadSinkIsWrittenOnTheEngineThread()
    {
        QFETCH(bool, fail);
        const QByteArray input = randomBytes(3 * PdfChannelLayout::kWriteDataCapacity + 11);
        auto sink = std::make_shared<AnyThreadSink>();
        sink->failNow = fail;
        const auto out =
            settle(m_bridge->run(QStringLiteral("channelEcho"), {}, {std::make_shared<MemorySource>(input)}, {sink}));
        // Checked before the outcome, so it covers both rows: a failing write must also have been
        // tried off the event loop.
        QVERIFY(!sink->onLoopThread.load());
        if (fail) {
            QVERIFY(out.failedWith<PdfEngineError>());
            // The sink threw a FileSystemError saying "disk full"; the job reports only that
            // writing failed, as the engine's own error.
            QCOMPARE(out.errorMessage(), QStringLiteral("sink write failed"));
            return;
        }
        QVERIFY2(out.ok(), qPrintable(out.errorMessage()));
        // The echo flushes its last chunk itself, so every chunk comes at once.
        QCOMPARE(sink->directChunks.load(), 4);
        QCOMPARE(sink->queuedChunks, 0);
        QVERIFY(sink->bytes == input);
    }

    void fileSourceCrossesIntact_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qsizetype>("cutTo"); // the file shortened after opening; -1: never
        QTest::newRow("3 MiB + 9") << qsizetype(3 * 1024 * 1024 + 9) << qsizetype(-1);
        QTest::newRow("one block") << qsizetype(65536) << qsizetype(-1);
        QTest::newRow("empty") << qsizetype(0) << qsizetype(-1);
        QTest::newRow("cut short after opening") << qsizetype(300000) << qsizetype(100000);
    }

    void fileSourceCrossesIntact()
    {
        QFETCH(qsizetype, size);
        QFETCH(qsizetype, cutTo);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("input.bin"));
        const QByteArray input = randomBytes(size);
        {
            // The inner block closes the file, and so flushes it, before FileSource opens the same
            // path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(input), size);
        }
        auto source = std::make_shared<FileSource>(path);
        QVERIFY(source->readsOnAnyThread());
        // The file shrinks between opening and running, so the job counts on 300000 bytes where
        // 100000 are left. It has to end with an error instead of waiting or passing on a shorter
        // result.
        if (cutTo >= 0)
            QVERIFY(QFile::resize(path, cutTo));
        auto sink = std::make_shared<RecordingSink>();
        const auto out = settle(m_bridge->run(QStringLiteral("channelEcho"), {}, {source}, {sink}));
        if (cutTo >= 0) {
            // The engine is told the length at opening; a shorter file fails the job.
            QVERIFY(out.failedWith<PdfEngineError>());
            return;
        }
        QVERIFY2(out.ok(), qPrintable(out.errorMessage()));
        QVERIFY(sink->bytes == input);
    }

    void fileSourceRefusesWhatIsNotAFile_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("named pipe") << true;
        QTest::newRow("folder") << false;
    }

    // The open never waits for a pipe's writer, and what it opened is
    // refused when it is not a regular file.
    void fileSourceRefusesWhatIsNotAFile()
    {
        QFETCH(bool, pipe);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("input.pdf"));
        QVERIFY(pipe ? SpecialFiles::makePipe(path) : QDir().mkdir(path));
        const ReadBound bound(path);
        // The braces make a temporary; with parentheses this would declare a variable named path
        // and open nothing.
        QVERIFY_THROWS_EXCEPTION(FileSystemError, FileSource{path});
    }

    void failingEndsFailTheJobOnly_data()
    {
        QTest::addColumn<bool>("failSource");
        QTest::newRow("source") << true;
        QTest::newRow("sink") << false;
    }

    void failingEndsFailTheJobOnly()
    {
        QFETCH(bool, failSource);
        // The first arm is converted by hand because pointers to two different source classes have
        // no common type for the conditional. The sink below needs the same.
        std::shared_ptr<DataSource> source = failSource ? std::shared_ptr<DataSource>(std::make_shared<FailingSource>())
                                                        : std::make_shared<MemorySource>(QByteArray(5000, 'x'));
        std::shared_ptr<DataSink> sink = failSource ? std::shared_ptr<DataSink>(std::make_shared<MemorySink>())
                                                    : std::make_shared<FailingSink>();
        const auto failed = settle(m_bridge->run(QStringLiteral("channelEcho"), {}, {source}, {sink}));
        QVERIFY(failed.failedWith<PdfEngineError>());
        QCOMPARE(failed.errorMessage(),
                 failSource ? QStringLiteral("source read failed") : QStringLiteral("sink write failed"));

        auto sink2 = std::make_shared<MemorySink>();
        // A second job on the same bridge succeeds and the router still has one lane, so the
        // failure neither ended the lane nor made the router add another.
        const auto next = settle(m_bridge->run(QStringLiteral("channelEcho"), {},
                                               {std::make_shared<MemorySource>(QByteArray("again"))}, {sink2}));
        QVERIFY(next.ok());
        QCOMPARE(sink2->takeBytes(), QByteArray("again"));
        QCOMPARE(m_bridge->router()->laneCount(), 1);
    }

    void unknownOperationIsAnEngineError()
    {
        const auto out = settle(m_bridge->run(QStringLiteral("noSuchOp"), {}));
        QVERIFY(out.failedWith<PdfEngineError>());
        QCOMPARE(out.errorMessage(), QStringLiteral("unknown operation: noSuchOp"));
    }

    void cancelEndsJobBlockedMidRead()
    {
        auto source = std::make_shared<GatedSource>(QByteArray(200000, 'g'));
        auto task = m_bridge->run(QStringLiteral("channelEcho"), {}, {source}, {std::make_shared<MemorySink>()});
        // Once the source has been asked, the job is known to be blocked in a read; a cancel sent
        // earlier might meet it before it had begun.
        QTRY_COMPARE(source->asked, 1);
        task.cancel();
        const auto out = settle(task);
        QVERIFY(out.failedWith<PdfCancelled>());
        // The read still being served when the reply came keeps its buffer
        // until it ends, and then writes nothing into it.
        QVERIFY(liveNativeBlocks() > 0);
        source->gate.resolve();
        QTRY_COMPARE(liveNativeBlocks(), 0);

        // The lane must still take work after a cancelled job.
        const auto next =
            settle(m_bridge->run(QStringLiteral("channelEcho"), {}, {std::make_shared<MemorySource>(QByteArray("ok"))},
                                 {std::make_shared<MemorySink>()}));
        QVERIFY(next.ok());
    }

    void killDoesNotWaitForTheReadingWorker()
    {
        auto source = std::make_shared<GatedSource>(QByteArray(1000, 'g'));
        auto task = m_bridge->run(QStringLiteral("channelEcho"), {}, {source}, {std::make_shared<MemorySink>()});
        QTRY_COMPARE(source->asked, 1);
        QElapsedTimer timer;
        timer.start();
        m_bridge->dispose();
        // The gate is still closed, so a dispose that waited for the read to end would not be back
        // in time.
        QVERIFY(timer.elapsed() < 50);
        QVERIFY(settle(task).failedWith<PdfCancelled>());
        // Lets the suspended read end and drop its buffer; otherwise cleanup would wait in vain
        // for the block count to reach zero.
        source->gate.resolve();
    }

    void killWithTwoJobsInFlightFreesEverything()
    {
        auto host = createLaneHost(m_engine);
        auto lane = host->spawn();
        // Relies on createLaneHost spawning NativeLane objects; pendingCount and heldCount are
        // asked of that class.
        auto *native = static_cast<NativeLane *>(lane.get());
        auto a = std::make_shared<GatedSource>(QByteArray(1000, 'g'));
        auto b = std::make_shared<GatedSource>(QByteArray(1000, 'g'));
        auto held = std::make_shared<MemorySource>(QByteArray("kept"));
        // The last list names, by index, the sources to keep after the job: here held, not the
        // gated one. The kill comes first, so the result must hold nothing.
        auto first = lane->submit(
            {1, encodeRequest(QStringLiteral("channelEcho"), {}), {a, held}, {std::make_shared<MemorySink>()}, {1}});
        auto second = lane->submit(
            {2, encodeRequest(QStringLiteral("channelEcho"), {}), {b}, {std::make_shared<MemorySink>()}, {}});
        QTRY_COMPARE(a->asked, 1);
        QVERIFY(liveNativeBlocks() > 0);
        lane->kill();
        // Killing twice must be the same as killing once.
        lane->kill();
        // Checked without polling: both results have to be settled by the time kill returns,
        // though the engine may still be winding down its jobs. That is why pendingCount below is
        // polled.
        QVERIFY(first.isDone());
        QVERIFY(second.isDone());
        QCOMPARE(first.get().reply, buildCancelledResponse());
        QVERIFY(first.get().held.isEmpty());
        QCOMPARE(second.get().reply, buildCancelledResponse());
        QTRY_COMPARE(native->pendingCount(), 0);
        // Only the first job's gate is opened. The blocks still fall to zero, so the second job
        // may not leave a buffer waiting on b.
        a->gate.resolve();
        QTRY_COMPARE(liveNativeBlocks(), 0);
        QCOMPARE(native->heldCount(), 0);
        // A dead lane answers at once with the cancelled reply, so the result can be read with no
        // turn of the event loop.
        const auto late = lane->submit({3, encodeRequest(QStringLiteral("channelEcho"), {}), {}, {}, {}});
        QCOMPARE(late.get().reply, buildCancelledResponse());
    }

    void keptSourceIsHeldUntilReleased()
    {
        auto host = createLaneHost(m_engine);
        auto lane = host->spawn();
        auto *native = static_cast<NativeLane *>(lane.get());
        auto sink = std::make_shared<MemorySink>();
        auto result = lane->submit({1,
                                    encodeRequest(QStringLiteral("channelEcho"), {}),
                                    {std::make_shared<MemorySource>(QByteArray("abc"))},
                                    {sink},
                                    {0}});
        QTRY_VERIFY(result.isDone());
        QCOMPARE(result.get().held.size(), 1);
        QCOMPARE(native->heldCount(), 1);
        QCOMPARE(liveNativeBlocks(), 1); // only the held read buffer
        // A channel this lane never handed out must be ignored, leaving the kept one in place.
        lane->releaseHeld(std::make_shared<HeldChannel>());
        QCOMPARE(native->heldCount(), 1);
        // Releasing the real one frees its buffer within the call, hence the plain comparisons.
        lane->releaseHeld(result.get().held.value(0));
        QCOMPARE(native->heldCount(), 0);
        QCOMPARE(liveNativeBlocks(), 0);
        lane->kill();
    }

    void missingSymbolFailsOnlyItsCall()
    {
        g_fake = {};
        auto table = fakeTable();
        // Only submitting is missing, so the lane itself can still be spawned and the error
        // appears at the first job.
        table.laneSubmit = nullptr;
        auto bridge =
            std::make_shared<SharedBridge>(Router::create(createLaneHost(PdfEngineBindings::forTable(table)), 2));
        const auto out =
            settle(bridge->run(QStringLiteral("open"), {}, {std::make_shared<MemorySource>(QByteArray("x"))}));
        QVERIFY(out.failedWith<PdfEngineError>());
        QCOMPARE(out.errorMessage(), QStringLiteral("Engine function unavailable: lane_submit"));
        QCOMPARE(g_fake.spawned, 1);
        QCOMPARE(liveNativeBlocks(), 0);
        // One lane with no job on it: the failed submit must not stay counted, or the router would
        // take the lane for busy.
        QCOMPARE(bridge->router()->inFlight(), QList<int>{0});
        bridge->dispose();
        QCOMPARE(g_fake.kills, 1);
    }

    void missingLibraryIsLoggedWithItsPath()
    {
        LogCapture log;
        const QString gone = QDir(QDir::tempPath()).filePath(QStringLiteral("no-such-folder/libpdf_engine.so"));
        // Making the bindings for a missing library does not throw; isLoaded tells, and the first
        // engine call raises the error.
        auto engine = PdfEngineBindings::forLibrary(gone);
        QVERIFY(!engine->isLoaded());
        QVERIFY_THROWS_EXCEPTION(PdfEngineError, engine->laneSpawn());
        QVERIFY(!engine->isLoaded());
        // Once, however many calls fail after it.
        // The log redacts the path itself.
        QCOMPARE(log.settledLinesWith(QStringLiteral("PDF 引擎加载失败，已尝试: ")).size(), 1);
    }

    void candidatesGoFromProgramToLoader()
    {
        const QString dir = QCoreApplication::applicationDirPath();
        const QStringList candidates = PdfEngineBindings::libraryCandidates();
        // The order is the order of preference: beside the program, then the neighbouring lib
        // folder, then the bare name for the system's loader to find. For a program in /app/bin
        // the second is /app/lib/libpdf_engine.so.
        QCOMPARE(candidates, (QStringList{dir + QStringLiteral("/libpdf_engine.so"),
                                          QDir::cleanPath(dir + QStringLiteral("/../lib/libpdf_engine.so")),
                                          QStringLiteral("pdf_engine")}));
    }

    void secondReplyIsIgnored()
    {
        g_fake = {};
        g_fake.repliesPerJob = 2;
        auto host = createLaneHost(PdfEngineBindings::forTable(fakeTable()));
        auto lane = host->spawn();
        auto result = lane->submit({1, encodeRequest(QStringLiteral("x"), {}), {}, {}, {}});
        QTRY_VERIFY(result.isDone());
        // The first reply has already settled the result. These turns give the second one time to
        // arrive, so that the checks below would notice a changed reply or wrong bookkeeping.
        drainEventLoop();
        QCOMPARE(result.get().reply, g_fake.reply);
        QCOMPARE(liveNativeBlocks(), 0);
        lane->kill();
    }

    void replyWhileListenerServesFreesLater()
    {
        g_fake = {};
        // The fake raises a read and replies in the same call, so the job is over while the gated
        // source still holds that read.
        g_fake.raiseReadFirst = true;
        auto host = createLaneHost(PdfEngineBindings::forTable(fakeTable()));
        auto lane = host->spawn();
        auto source = std::make_shared<GatedSource>(QByteArray(1000, 'g'));
        auto result = lane->submit({1, encodeRequest(QStringLiteral("x"), {}), {source}, {}, {}});
        QTRY_VERIFY(result.isDone());
        QTRY_COMPARE(source->asked, 1);
        // The reply came first: only the buffer that is being served is left.
        QTRY_COMPARE(liveNativeBlocks(), 1);
        // The channel must outlive the read that is being served from its buffer; it is destroyed
        // once, after the gate opens.
        QCOMPARE(g_fake.destroyed, 0);
        source->gate.resolve();
        QTRY_COMPARE(liveNativeBlocks(), 0);
        QCOMPARE(g_fake.destroyed, 1);
        // With the reply in, nobody waits for the data any more, so the finished read must not
        // signal the channel.
        QCOMPARE(g_fake.signals, 0);
        lane->kill();
    }

private:
    std::shared_ptr<PdfEngineBindings> m_engine;
    std::shared_ptr<SharedBridge> m_bridge;
};

APP_TEST(TestNativeLane)
#include "test_native_lane.moc"
