#pragma once

#include <QtCore/QDateTime>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

// "Now" as the application sees it; injected so tests can run on fake time.
class Clock
{
public:
    virtual ~Clock();
    virtual QDateTime now() const = 0;
};

// A scheduled callback. Destroying it cancels it, so an owner that keeps the
// timer as a member is never called back after it is gone.
class Timer
{
public:
    virtual ~Timer();
    virtual void cancel() = 0;
    // False once cancelled, and for a single-shot timer once it has fired.
    virtual bool isActive() const = 0;
};

// Creates timers on the UI thread's event loop (or on fake time in tests).
class TimerFactory
{
public:
    virtual ~TimerFactory();
    virtual std::unique_ptr<Timer> singleShot(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    virtual std::unique_ptr<Timer> periodic(std::chrono::milliseconds interval, std::function<void()> callback) = 0;
};

// The wall clock and Qt timers of the process.
Clock &systemClock();
TimerFactory &systemTimers();

// Resumes the awaiting coroutine after delay, on the timers' thread.
class DelayAwaiter final
{
public:
    DelayAwaiter(TimerFactory &timers, std::chrono::milliseconds delay);
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() noexcept {}

private:
    TimerFactory &m_timers;
    std::chrono::milliseconds m_delay;
    std::unique_ptr<Timer> m_timer;
};

inline DelayAwaiter delay(TimerFactory &timers, std::chrono::milliseconds duration)
{
    return DelayAwaiter(timers, duration);
}
