#pragma once

#include "core/async/clock.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace await_within_detail {

// What the task and the time limit race for; whichever comes first resumes
// the waiting coroutine, the other finds it settled.
template <typename T>
struct Race
{
    std::optional<T> value;
    std::exception_ptr error;
    bool settled = false;
    std::coroutine_handle<> waiter;
    std::unique_ptr<Timer> limit;

    void settle()
    {
        if (settled)
            return;
        settled = true;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

template <typename T>
QCoro::Task<> feed(QCoro::Task<T> task, std::shared_ptr<Race<T>> race)
{
    try {
        auto value = co_await task;
        if (!race->settled)
            race->value.emplace(std::move(value));
    } catch (...) {
        if (!race->settled)
            race->error = std::current_exception();
    }
    race->settle();
}

template <typename T>
struct RaceAwaiter
{
    explicit RaceAwaiter(std::shared_ptr<Race<T>> race)
        : race(std::move(race))
    {
    }
    std::shared_ptr<Race<T>> race;

    bool await_ready() const noexcept { return race->settled; }
    void await_suspend(std::coroutine_handle<> handle) { race->waiter = handle; }
    void await_resume() const noexcept {}
    ~RaceAwaiter()
    {
        // A frame destroyed while waiting must not be resumed later.
        if (race)
            race->waiter = {};
    }
};

} // namespace await_within_detail

// Awaits task for at most limit on timers: its value, or nothing once the
// limit passed first (the task then runs on, its result dropped). The task's
// failure is rethrown.
template <typename T>
QCoro::Task<std::optional<T>> awaitWithin(QCoro::Task<T> task, TimerFactory &timers, std::chrono::milliseconds limit)
{
    using namespace await_within_detail;
    auto race = std::make_shared<Race<T>>();
    std::weak_ptr<Race<T>> weak = race;
    race->limit = timers.singleShot(limit, [weak] {
        if (auto alive = weak.lock())
            alive->settle();
    });
    {
        // Runs on detached, like fireAndForget; the frame lives until it ends.
        auto running = feed<T>(std::move(task), race);
    }
    RaceAwaiter<T> settled(race);
    co_await settled;
    race->limit.reset();
    if (race->error)
        std::rethrow_exception(race->error);
    co_return std::move(race->value);
}
