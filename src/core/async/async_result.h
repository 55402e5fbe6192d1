#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

// Runs fn on the event loop of the application thread, after the current turn.
void postToEventLoop(std::function<void()> fn);

// A settable asynchronous result on the event loop: fulfilled once (later
// settles are ignored), awaited by any number of coroutines. Waiters always
// resume in a later turn of the event loop, never inside the settling call,
// so whoever settles keeps a consistent state around the call. A waiter may
// join from another thread (a worker that started the work) while the event
// loop settles: joining and settling exclude each other, so no waiter is lost.
template <typename T>
class AsyncResult final
{
public:
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    AsyncResult()
        : m_state(std::make_shared<State>())
    {
    }

    bool isDone() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->done;
    }
    std::exception_ptr error() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->error;
    }

    bool resolve(Stored value = {})
    {
        return settle([&] { m_state->value.emplace(std::move(value)); });
    }

    bool reject(std::exception_ptr error)
    {
        return settle([&] { m_state->error = std::move(error); });
    }

    // Runs fn once the result is settled (in a later turn when it already is).
    void onDone(std::function<void()> fn) const { m_state->join(std::move(fn)); }

    // The value (rethrows the failure); only once settled.
    Stored get() const
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return *m_state->value;
    }

    auto operator co_await() const noexcept
    {
        struct Awaiter
        {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) const
            {
                state->join([handle]() mutable { handle.resume(); });
            }
            T await_resume() const
            {
                std::lock_guard lock(state->mutex);
                if (state->error)
                    std::rethrow_exception(state->error);
                if constexpr (!std::is_void_v<T>)
                    return *state->value;
            }
        };
        return Awaiter{m_state};
    }

    // Drives a coroutine to its end and settles the result with its outcome.
    static AsyncResult fromTask(QCoro::Task<T> task)
    {
        AsyncResult result;
        drive(std::move(task), result);
        return result;
    }

private:
    struct State
    {
        mutable std::mutex mutex;
        bool done = false;
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::function<void()>> waiters;

        void join(std::function<void()> fn)
        {
            {
                std::lock_guard lock(mutex);
                if (!done) {
                    waiters.push_back(std::move(fn));
                    return;
                }
            }
            postToEventLoop(std::move(fn));
        }
    };

    template <typename Store>
    bool settle(Store store)
    {
        std::vector<std::function<void()>> waiters;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->done)
                return false;
            store();
            m_state->done = true;
            waiters = std::move(m_state->waiters);
            m_state->waiters.clear();
        }
        for (auto &w : waiters)
            postToEventLoop(std::move(w));
        return true;
    }

    static QCoro::Task<> drive(QCoro::Task<T> task, AsyncResult result)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result.resolve();
            } else {
                result.resolve(co_await task);
            }
        } catch (...) {
            result.reject(std::current_exception());
        }
    }

    std::shared_ptr<State> m_state;
};
