#pragma once

#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

// Independent pixel work split over the cores: [0, size) is cut into bands
// of at least minBand rows (or columns), a few per core, which the calling
// thread and up to QThread::idealThreadCount() - 1 helpers of the global pool
// claim one at a time, so a busy core only delays its own band. The caller
// always takes part, so a pool worker that calls this never waits on a full
// pool. fn(begin, end) must touch only its own band of the output.
namespace RasterBands {

namespace detail {

struct Shared
{
    std::atomic_int next = 0;
    int bands = 0;
    int size = 0;
    std::mutex mutex;
    std::condition_variable finished;
    int done = 0;
};

// Claims and runs bands until none is left. fn is only touched after a claim
// succeeded, and the caller waits for every claimed band, so a helper that
// starts late never reaches a dead fn.
template <typename Fn>
void drain(Shared &shared, Fn &fn)
{
    for (;;) {
        const int band = shared.next.fetch_add(1);
        if (band >= shared.bands)
            return;
        fn(int(qint64(shared.size) * band / shared.bands), int(qint64(shared.size) * (band + 1) / shared.bands));
        std::lock_guard lock(shared.mutex);
        if (++shared.done == shared.bands)
            shared.finished.notify_all();
    }
}

} // namespace detail

template <typename Fn>
void run(int size, Fn &&fn, int minBand = 64)
{
    const int threads = std::max(1, QThread::idealThreadCount());
    const int bands = std::clamp(size / std::max(1, minBand), 1, threads * 4);
    if (threads == 1 || bands == 1) {
        if (size > 0)
            fn(0, size);
        return;
    }
    auto shared = std::make_shared<detail::Shared>();
    shared->bands = bands;
    shared->size = size;
    for (int i = 0; i < std::min(threads, bands) - 1; ++i)
        QThreadPool::globalInstance()->start([shared, &fn] { detail::drain(*shared, fn); });
    detail::drain(*shared, fn);
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done == shared->bands; });
}

// An exception must not leave a band (on a pool thread it would end the
// program): bands run their work through guard(), and the caller raises the
// first failure once run() returned.
class FirstFailure final
{
public:
    template <typename Fn>
    bool guard(Fn &&fn) noexcept
    {
        try {
            fn();
            return true;
        } catch (...) {
            std::lock_guard lock(m_mutex);
            if (!m_failure)
                m_failure = std::current_exception();
            m_failed = true;
        }
        return false;
    }

    bool failed() const { return m_failed; }

    void rethrow() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    std::mutex m_mutex;
    std::exception_ptr m_failure;
    std::atomic_bool m_failed = false;
};

} // namespace RasterBands
