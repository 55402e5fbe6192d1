#pragma once

#include "core/async/async_result.h"
#include "core/async/uncaught_error.h"
#include "packages/pagewright/types/cancel_hook.h"
#include "packages/pagewright/types/errors.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// The result of every bridge operation: awaitable, and cancellable through
// its hook. A failure that nobody attached to by the end of the current turn
// of the event loop is reported as an uncaught asynchronous error
// (cancellations never are).
template <typename T>
class PdfTask final
{
public:
    using Stored = typename AsyncResult<T>::Stored;

    PdfTask(AsyncResult<T> result, std::shared_ptr<CancelHook> hook)
        : m_result(std::move(result))
        , m_hook(std::move(hook))
        , m_observed(std::make_shared<bool>(false))
    {
        auto result2 = m_result;
        auto observed = m_observed;
        m_result.onDone([result2, observed] {
            const std::exception_ptr error = result2.error();
            if (!error || isPdfCancelled(error))
                return;
            postToEventLoop([error, observed] {
                if (!*observed)
                    reportUncaughtAsyncError(error);
            });
        });
    }

    // Runs body with a fresh hook; body runs several steps and guards each.
    static PdfTask group(std::function<QCoro::Task<T>(std::shared_ptr<CancelHook>)> body)
    {
        auto hook = CancelHook::create();
        // A lambda coroutine reads its captures from the closure, so the
        // closure lives until the body has finished.
        auto closure = std::make_shared<std::function<QCoro::Task<T>(std::shared_ptr<CancelHook>)>>(std::move(body));
        AsyncResult<T> result = AsyncResult<T>::fromTask((*closure)(hook));
        result.onDone([closure] {});
        return PdfTask(result, hook);
    }

    // An already settled task (a second dispose, for one).
    static PdfTask completed()
    {
        AsyncResult<T> result;
        result.resolve();
        return PdfTask(result, CancelHook::create());
    }

    void cancel() const { m_hook->cancel(); }
    const std::shared_ptr<CancelHook> &hook() const { return m_hook; }
    bool isObserved() const { return *m_observed; }
    bool isDone() const { return m_result.isDone(); }

    // A task of fn(value) sharing this task's hook.
    template <typename Fn>
    auto map(Fn fn) const
    {
        using R = std::invoke_result_t<Fn, Stored>;
        *m_observed = true;
        AsyncResult<R> mapped;
        auto source = m_result;
        m_result.onDone([source, mapped, fn = std::move(fn)]() mutable {
            if (source.error()) {
                mapped.reject(source.error());
                return;
            }
            try {
                if constexpr (std::is_void_v<R>) {
                    fn(source.get());
                    mapped.resolve();
                } else {
                    mapped.resolve(fn(source.get()));
                }
            } catch (...) {
                mapped.reject(std::current_exception());
            }
        });
        return PdfTask<R>(mapped, m_hook);
    }

    void then(std::function<void(const Stored &)> onValue,
              std::function<void(const std::exception_ptr &)> onError = {}) const
    {
        *m_observed = true;
        auto source = m_result;
        m_result.onDone([source, onValue = std::move(onValue), onError = std::move(onError)] {
            if (!source.error()) {
                if (onValue)
                    onValue(source.get());
            } else if (onError) {
                onError(source.error());
            } else {
                reportUncaughtAsyncError(source.error());
            }
        });
    }

    void catchError(std::function<void(const std::exception_ptr &)> onError) const
    {
        *m_observed = true;
        auto source = m_result;
        m_result.onDone([source, onError = std::move(onError)] {
            if (source.error())
                onError(source.error());
        });
    }

    void whenComplete(std::function<void()> action) const
    {
        *m_observed = true;
        m_result.onDone(std::move(action));
    }

    auto operator co_await() const noexcept
    {
        *m_observed = true;
        return m_result.operator co_await();
    }

private:
    AsyncResult<T> m_result;
    std::shared_ptr<CancelHook> m_hook;
    std::shared_ptr<bool> m_observed;
};
