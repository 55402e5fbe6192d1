#pragma once

#include "core/async/clock.h"

#include <QtCore/QDateTime>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// Fake time for tests: a clock and a timer factory in one. Nothing happens
// until advance() moves time on; due timers then fire in order of their due
// time (ties in order of creation), each seeing now() at its due time.
class FakeClock final : public Clock, public TimerFactory
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
    ~FakeClock() override;

    QDateTime now() const override;
    std::unique_ptr<Timer> singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override;
    std::unique_ptr<Timer> periodic(std::chrono::milliseconds interval, std::function<void()> callback) override;

    // Moves time on by duration, firing every timer that falls due on the
    // way, including timers that callbacks create within the window.
    void advance(std::chrono::milliseconds duration);
    std::chrono::milliseconds elapsed() const { return m_elapsed; }
    int pendingTimerCount() const;

private:
    struct Entry
    {
        std::chrono::milliseconds due;
        std::chrono::milliseconds interval; // zero for single-shot
        std::shared_ptr<std::function<void()>> callback;
    };
    class FakeTimer;

    std::uint64_t schedule(std::chrono::milliseconds delay, std::chrono::milliseconds interval,
                           std::function<void()> callback);
    void cancel(std::uint64_t id);
    bool isScheduled(std::uint64_t id) const;

    QDateTime m_start;
    std::chrono::milliseconds m_elapsed{0};
    std::uint64_t m_nextId = 0;
    std::map<std::uint64_t, Entry> m_entries;
    std::shared_ptr<FakeClock *> m_self;
};
