/*
 * Exercises cancel hooks, tasks that wrap an AsyncResult, the reporting of failures nobody awaits,
 * and the in-memory byte source and sink. The task tests hold the AsyncResult themselves, give it
 * to a PdfTask together with a CancelHook and settle it by hand, so the test decides the order of
 * cancelling, resolving and awaiting. Uncaught async errors go to a counter for the length of a
 * test, and the table of unobserved failures compares that counter with the number of reports it
 * expects.
 */
#include "packages/pagewright/io/memory_sink.h"
#include "packages/pagewright/io/memory_source.h"
#include "packages/pagewright/types/pdf_task.h"
#include "pdf_test_support.h"
#include "support/app_test.h"

#include <QtTest/QTest>

#include <atomic>
#include <thread>

class TestPdfTask final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row as well, so a report counted in one row can't leak
    // into the next.
    void init()
    {
        m_uncaught = 0;
        setUncaughtAsyncErrorSink([this](std::exception_ptr) { ++m_uncaught; });
    }
    // The sink captures this object, so it is replaced by an empty one before the object goes
    // away.
    void cleanup() { setUncaughtAsyncErrorSink({}); }

    // A cancel that comes before the work is bound must not be lost. bind() on a cancelled hook
    // therefore calls the new callback itself, and does so for a second binding too.
    void hookBindAfterCancelRunsAtOnce()
    {
        CancelHook hook;
        hook.cancel();
        int runs = 0;
        hook.bind([&] { ++runs; });
        QCOMPARE(runs, 1);
        hook.bind([&] { ++runs; });
        QCOMPARE(runs, 2);
    }

    // bind() replaces the earlier callback instead of adding to it, and a repeated cancel()
    // doesn't call the survivor again.
    void hookOnlyLatestBindingAndOnce()
    {
        CancelHook hook;
        int first = 0, second = 0;
        hook.bind([&] { ++first; });
        hook.bind([&] { ++second; });
        hook.cancel();
        hook.cancel();
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
        QVERIFY(hook.isCancelled());
    }

    // unbind() drops the callback but leaves the hook usable: a later cancel() still sets the
    // flag, though nothing is called.
    void hookUnbindKeepsFlag()
    {
        CancelHook hook;
        int runs = 0;
        hook.bind([&] { ++runs; });
        hook.unbind();
        hook.cancel();
        QCOMPARE(runs, 0);
        QVERIFY(hook.isCancelled());
    }

    // Cancelling a mapped task reaches the hook of the task it came from. It is a request and
    // doesn't settle the result: 21 still arrives afterwards and is mapped to "42".
    void mappedTaskSharesHook()
    {
        AsyncResult<int> result;
        auto hook = CancelHook::create();
        int cancels = 0;
        hook->bind([&] { ++cancels; });
        PdfTask<int> task(result, hook);
        auto mapped = task.map([](int v) { return QString::number(v * 2); });
        mapped.cancel();
        QVERIFY(task.hook()->isCancelled());
        QCOMPARE(cancels, 1);
        result.resolve(21);
        const auto out = settle(mapped);
        QVERIFY(out.ok());
        QCOMPARE(*out.value, QStringLiteral("42"));
    }

    // Work started on a worker joins its result there while the reply
    // settles it on the event loop: a waiter that joins as the result
    // settles must still run. Each round lines both threads up on one flag.
    void waiterJoiningFromAWorkerWhileSettledRuns()
    {
        constexpr int kRounds = 20000;
        // Sized before the worker starts, so no element moves while both threads index into it.
        std::vector<AsyncResult<int>> results(kRounds);
        // Starts below the first index, so the worker waits until round 0 is announced.
        std::atomic<int> round{-1};
        std::atomic<int> joined{0};
        int ran = 0;
        std::thread worker([&] {
            for (int i = 0; i < kRounds; ++i) {
                while (round.load(std::memory_order_acquire) < i) {
                }
                results[size_t(i)].onDone([&ran] { ++ran; });
                joined.fetch_add(1, std::memory_order_release);
            }
        });
        for (int i = 0; i < kRounds; ++i) {
            // Releases the worker just before resolving, so that onDone() and resolve() overlap on
            // the same result.
            round.store(i, std::memory_order_release);
            results[size_t(i)].resolve(i);
            // Round i is over once joined reaches i + 1. Waiting for that keeps the worker from
            // falling behind, which would leave it joining results settled long before.
            while (joined.load(std::memory_order_acquire) <= i) {
            }
        }
        worker.join();
        // QTRY_COMPARE processes events while it waits, so waiters that were queued on the event
        // loop still get their turn.
        QTRY_COMPARE(ran, kRounds);
    }

    // The group's body gets a hook of its own, and guard() links the step being awaited to it, so
    // cancelling the group cancels stepHook. The step answers 1 all the same, and the group ends
    // with 1 + 1 = 2.
    void groupGuardReachesCurrentStep()
    {
        AsyncResult<int> step;
        auto stepHook = CancelHook::create();
        PdfTask<int> stepTask(step, stepHook);
        auto group = PdfTask<int>::group([&](std::shared_ptr<CancelHook> hook) -> QCoro::Task<int> {
            const int v = co_await hook->guard(stepTask);
            co_return v + 1;
        });
        group.cancel();
        QVERIFY(stepHook->isCancelled());
        step.resolve(1);
        const auto out = settle(group);
        QCOMPARE(*out.value, 2);
    }

    // One combination is reported: a real error that nobody awaits. Cancelling is an expected end
    // and stays silent either way.
    void unobservedFailures_data()
    {
        QTest::addColumn<bool>("awaited");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<int>("reports");
        QTest::newRow("engine error, never awaited") << false << false << 1;
        QTest::newRow("engine error, awaited") << true << false << 0;
        QTest::newRow("cancelled, never awaited") << false << true << 0;
        QTest::newRow("cancelled, awaited") << true << true << 0;
    }

    void unobservedFailures()
    {
        QFETCH(bool, awaited);
        QFETCH(bool, cancelled);
        QFETCH(int, reports);
        AsyncResult<int> result;
        PdfTask<int> task(result, CancelHook::create());
        bool caught = false;
        if (awaited) {
            // The lambda captures nothing because the coroutine outlives the lambda object. Its
            // parameters live in the coroutine frame, and flag refers to a local that outlasts the
            // drained event loop.
            [](PdfTask<int> t, bool &flag) -> QCoro::Task<> {
                try {
                    co_await t;
                } catch (const PdfError &) {
                    flag = true;
                }
            }(task, caught);
        }
        result.reject(cancelled ? PdfCancelled::instance()
                                : std::make_exception_ptr(PdfEngineError(QStringLiteral("boom"))));
        // The report (if any) comes a turn or two after the failure.
        drainEventLoop();
        QCOMPARE(m_uncaught, reports);
        // This covers the cancelled row too, so PdfCancelled must be catchable as a PdfError.
        QCOMPARE(caught, awaited);
    }

    void errorTextForms()
    {
        QCOMPARE(PdfEngineError(QStringLiteral("bad xref")).toString(), QStringLiteral("PdfEngineError: bad xref"));
        QCOMPARE(PdfCancelled().toString(), QStringLiteral("PdfCancelled: Operation cancelled"));
        QVERIFY(isPdfCancelled(PdfCancelled::instance()));
        // Exception pointers are equal when they refer to the same exception object, so instance()
        // has to hand out a shared one.
        QVERIFY(PdfCancelled::instance() == PdfCancelled::instance());
    }

    void memorySourceClamps_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("inside") << qint64(2) << qint64(3) << QByteArray("234");
        QTest::newRow("past end") << qint64(8) << qint64(5) << QByteArray("89");
        QTest::newRow("beyond length") << qint64(20) << qint64(5) << QByteArray();
        // The range -2 to 1 is cut to the part that exists, giving "01". Moving the offset to 0
        // and keeping the count of 4 would give "0123".
        QTest::newRow("negative offset") << qint64(-2) << qint64(4) << QByteArray("01");
        QTest::newRow("nothing") << qint64(0) << qint64(0) << QByteArray();
        // Offset plus count would overflow qint64 here, so the end of the range can't be found by
        // plain addition.
        QTest::newRow("huge count") << qint64(5) << std::numeric_limits<qint64>::max() << QByteArray("56789");
    }

    void memorySourceClamps()
    {
        QFETCH(qint64, offset);
        QFETCH(qint64, count);
        QFETCH(QByteArray, expected);
        MemorySource source(QByteArray("0123456789"));
        QCOMPARE(source.length(), 10);
        QCOMPARE(QByteArray(source.readNow(offset, count)), expected);
    }

    // takeBytes() hands over what has been written so far and leaves the sink empty, so a second
    // call gets nothing.
    void memorySinkTakesOnce()
    {
        MemorySink sink;
        QCOMPARE(sink.takeBytes(), QByteArray());
        sink.write("ab");
        sink.write("cd");
        QCOMPARE(sink.takeBytes(), QByteArray("abcd"));
        QCOMPARE(sink.takeBytes(), QByteArray());
    }

private:
    int m_uncaught = 0;
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
APP_TEST(TestPdfTask)
#include "test_pdf_task.moc"
