/*
 * Lets a synchronous test wait for a PdfTask and examine its outcome, and gives it sources and
 * sinks whose transfers hang until told to go on. settle spins the event loop until the task
 * reports or the timeout passes, then returns a copy of what was recorded. The gated ends count a
 * call before they suspend, so a test can wait for asked to rise, act while the transfer is
 * pending, and then resolve the gate.
 */
#pragma once

#include "packages/pagewright/io/memory_source.h"
#include "packages/pagewright/types/data_sink.h"
#include "packages/pagewright/types/pdf_task.h"

#include <QtTest/QTest>

#include <exception>
#include <optional>

template <typename T>
struct Settled
{
    // Stays false when settle times out; error is null then too, so ok() needs both and
    // errorMessage() can say "not settled".
    bool done = false;
    std::optional<typename PdfTask<T>::Stored> value;
    std::exception_ptr error;

    bool ok() const { return done && !error; }
    template <typename E>
    bool failedWith() const
    {
        if (!error)
            return false;
        // An exception_ptr shows its type only when rethrown; catching by reference also accepts
        // types derived from E.
        try {
            std::rethrow_exception(error);
        } catch (const E &) {
            return true;
        } catch (...) {
            return false;
        }
    }
    QString errorMessage() const
    {
        if (!error)
            return done ? QString() : QStringLiteral("not settled");
        try {
            std::rethrow_exception(error);
        } catch (const AppException &e) {
            return e.message();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    }
};

// Lets the event loop run `turns` turns (for checks that something did not happen).
inline void drainEventLoop(int turns = 6)
{
    auto left = std::make_shared<int>(turns);
    // The stored function holds the pointer to itself, which keeps it alive between turns;
    // emptying it at the end breaks that cycle. With 6 turns, five runs post the next and the
    // sixth brings left to 0.
    auto step = std::make_shared<std::function<void()>>();
    *step = [left, step] {
        if (--*left > 0)
            postToEventLoop(*step);
    };
    postToEventLoop(*step);
    (void)QTest::qWaitFor([&] { return *left <= 0; }, 5000);
    *step = {};
}

// Observes the task and lets the event loop run until it settles.
template <typename T>
Settled<T> settle(const PdfTask<T> &task, int timeoutMs = 20000)
{
    // Shared with both callbacks, because the task may still settle after a timeout has ended this
    // call.
    auto out = std::make_shared<Settled<T>>();
    task.then(
        [out](const auto &value) {
            out->value = value;
            out->done = true;
        },
        [out](const std::exception_ptr &error) {
            out->error = error;
            out->done = true;
        });
    (void)QTest::qWaitFor([&] { return out->done; }, timeoutMs);
    return *out;
}

// Serves real bytes, but holds every read until the test opens the gate.
// Takes its chunks only once the gate opens.
class GatedSink final : public DataSink
{
public:
    QCoro::Task<> write(QByteArray chunk) override
    {
        ++asked;
        co_await gate;
        bytes += chunk;
    }
    int asked = 0;
    QByteArray bytes;
    AsyncResult<void> gate;
};

class GatedSource final : public DataSource
{
public:
    explicit GatedSource(QByteArray bytes)
        : m_inner(std::move(bytes))
    {
    }
    qint64 length() const override { return m_inner.length(); }
    QCoro::Task<QByteArray> readAt(qint64 offset, qint64 count) override
    {
        ++asked;
        co_await gate;
        co_return m_inner.readNow(offset, count);
    }
    int asked = 0;
    AsyncResult<void> gate;

private:
    MemorySource m_inner;
};
