#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

// Runs fn on the event loop of the application thread, after the current turn.
void postToEventLoop(std::function<void()> fn);

// A settable asynchronous result on the event loop: fulfilled once (later
// settles are ignored), awaited by any number of coroutines. Waiters always
// resume in a later turn of the event loop, never inside the settling call,
// so whoever settles keeps a consistent state around the call.
template <typename T>
class AsyncResult final
{
public:
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    AsyncResult()
        : m_state(std::make_shared<State>())
    {
    }

    bool isDone() const { return m_state->done; }
    std::exception_ptr error() const { return m_state->error; }

    bool resolve(Stored value = {})
    {
        if (m_state->done)
            return false;
        m_state->value.emplace(std::move(value));
        finish();
        return true;
    }

    bool reject(std::exception_ptr error)
    {
        if (m_state->done)
            return false;
        m_state->error = std::move(error);
        finish();
        return true;
    }

    // Runs fn once the result is settled (in a later turn when it already is).
    void onDone(std::function<void()> fn) const
    {
        if (m_state->done)
            postToEventLoop(std::move(fn));
        else
            m_state->waiters.push_back(std::move(fn));
    }

    // The value (rethrows the failure); only once settled.
    Stored get() const
    {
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
                auto resume = [handle]() mutable { handle.resume(); };
                if (state->done)
                    postToEventLoop(resume);
                else
                    state->waiters.push_back(resume);
            }
            T await_resume() const
            {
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
        bool done = false;
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::function<void()>> waiters;
    };

    void finish()
    {
        m_state->done = true;
        auto waiters = std::move(m_state->waiters);
        m_state->waiters.clear();
        for (auto &w : waiters)
            postToEventLoop(std::move(w));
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
