/*
 * Implements the clock and timer interfaces on Qt, plus an awaitable delay built on them. Two
 * accessor functions hand out one process-wide clock and one timer factory. A delay asks its
 * factory for a one-shot timer and keeps it in the awaiter, so destroying a suspended coroutine
 * also cancels its pending resume.
 */
#include "core/async/clock.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

Clock::~Clock() = default;
Timer::~Timer() = default;
TimerFactory::~TimerFactory() = default;

namespace {

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class QtTimer final : public Timer
{
public:
    QtTimer(std::chrono::milliseconds interval, bool periodic, std::function<void()> callback)
        : m_timer(new QTimer)
    {
        m_timer->setSingleShot(!periodic);
        m_timer->setInterval(interval);
        // The callback lives in the connection, not in this object: the owner
        // may destroy the timer from inside its own callback.
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [callback = std::move(callback)] { callback(); });
        m_timer->start();
    }

    ~QtTimer() override { cancel(); }

    void cancel() override
    {
        // Makes cancel repeatable: the pointer is null after the first cancel, or if Qt has
        // already destroyed the timer, so the destructor can call it unconditionally.
        if (!m_timer)
            return;
        m_timer->stop();
        QObject::disconnect(m_timer, &QTimer::timeout, nullptr, nullptr);
        // deleteLater: cancel may run inside the timer's own timeout signal.
        m_timer->deleteLater();
        m_timer = nullptr;
    }

    bool isActive() const override { return m_timer && m_timer->isActive(); }

private:
    QPointer<QTimer> m_timer;
};

class QtTimerFactory final : public TimerFactory
{
public:
    std::unique_ptr<Timer> singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        return std::make_unique<QtTimer>(delay, false, std::move(callback));
    }

    std::unique_ptr<Timer> periodic(std::chrono::milliseconds interval, std::function<void()> callback) override
    {
        return std::make_unique<QtTimer>(interval, true, std::move(callback));
    }
};

} // namespace

Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

TimerFactory &systemTimers()
{
    static QtTimerFactory timers;
    return timers;
}

DelayAwaiter::DelayAwaiter(TimerFactory &timers, std::chrono::milliseconds delay)
    : m_timers(timers)
    , m_delay(delay)
{
}

bool DelayAwaiter::await_ready() const noexcept
{
    // A delay of 0 ms or less continues without suspending and creates no timer; 1 ms does
    // suspend.
    return m_delay.count() <= 0;
}

void DelayAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    // The resumed coroutine may finish and destroy this awaiter, and m_timer with it, while the
    // callback is still running.
    m_timer = m_timers.singleShot(m_delay, [handle] { handle.resume(); });
}
