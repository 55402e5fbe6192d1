/*
 * Runs scheduled callbacks inside the caller's own advance() call while a millisecond counter
 * moves forward. singleShot() and periodic() both store an entry through schedule() and return a
 * handle holding its id, so the map alone decides whether a timer is still active. Destroying the
 * handle cancels the entry, so a caller must keep it for as long as the timer should run.
 */
#include "support/fake_clock.h"

#include <algorithm>

class FakeClock::FakeTimer final : public Timer
{
public:
    FakeTimer(std::weak_ptr<FakeClock *> clock, std::uint64_t id)
        : m_clock(std::move(clock))
        , m_id(id)
    {
    }
    ~FakeTimer() override { cancel(); }

    void cancel() override
    {
        if (auto clock = m_clock.lock())
            (*clock)->cancel(m_id);
    }

    bool isActive() const override
    {
        auto clock = m_clock.lock();
        return clock && (*clock)->isScheduled(m_id);
    }

private:
    std::weak_ptr<FakeClock *> m_clock;
    std::uint64_t m_id;
};

FakeClock::FakeClock(QDateTime start)
    : m_start(std::move(start))
    , m_self(std::make_shared<FakeClock *>(this))
{
}

// Timers that outlive the clock see it through a weak pointer and go inert.
FakeClock::~FakeClock() = default;

QDateTime FakeClock::now() const
{
    return m_start.addMSecs(m_elapsed.count());
}

std::unique_ptr<Timer> FakeClock::singleShot(std::chrono::milliseconds delay, std::function<void()> callback)
{
    const auto id = schedule(delay, std::chrono::milliseconds(0), std::move(callback));
    return std::make_unique<FakeTimer>(m_self, id);
}

std::unique_ptr<Timer> FakeClock::periodic(std::chrono::milliseconds interval, std::function<void()> callback)
{
    // A zero interval would fire forever inside one advance.
    const auto step = std::max(interval, std::chrono::milliseconds(1));
    const auto id = schedule(step, step, std::move(callback));
    return std::make_unique<FakeTimer>(m_self, id);
}

void FakeClock::advance(std::chrono::milliseconds duration)
{
    const auto target = m_elapsed + duration;
    for (;;) {
        // The search starts afresh after each callback, which may add or cancel entries. With a 30
        // ms periodic timer, advance(100) from zero fires at 30, 60 and 90, then leaves the next
        // due at 120.
        auto next = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->second.due <= target && (next == m_entries.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_entries.end())
            break;
        m_elapsed = std::max(m_elapsed, next->second.due);
        // Holding a shared pointer keeps the function alive while it runs, even if its entry is
        // erased below or by the callback cancelling its own timer.
        auto callback = next->second.callback;
        // Ties go by creation order (map order of ids); a periodic timer keeps its id.
        if (next->second.interval.count() > 0)
            next->second.due += next->second.interval;
        else
            m_entries.erase(next);
        (*callback)();
    }
    m_elapsed = target;
}

int FakeClock::pendingTimerCount() const
{
    return static_cast<int>(m_entries.size());
}

std::uint64_t FakeClock::schedule(std::chrono::milliseconds delay, std::chrono::milliseconds interval,
                                  std::function<void()> callback)
{
    // Ids start at 1 and are not reused, so the handle of a fired timer cannot cancel a later one.
    const auto id = ++m_nextId;
    // A negative delay counts as zero: the entry is due at once but waits for an advance(), and
    // advance(0) is enough.
    m_entries.emplace(id, Entry{m_elapsed + std::max(delay, std::chrono::milliseconds(0)), interval,
                                std::make_shared<std::function<void()>>(std::move(callback))});
    return id;
}

void FakeClock::cancel(std::uint64_t id)
{
    m_entries.erase(id);
}

bool FakeClock::isScheduled(std::uint64_t id) const
{
    return m_entries.count(id) > 0;
}
