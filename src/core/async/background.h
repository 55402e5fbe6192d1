#pragma once

#include "core/async/next_pass.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

class QThreadPool;

// The one pool for heavy work (decoding, encoding, PDF, hashing).
QThreadPool *backgroundPool();

// Runs fn on a worker and resumes the awaiting coroutine on its own thread
// (the UI thread for pages), always in a later pass of its event loop: a job
// that ends before the awaiter looks never completes inside the starting call,
// so a caller sees its busy state whatever the timing. Exceptions thrown by fn
// are rethrown to the awaiter unchanged. fn must not touch widgets or QObjects
// that live on the UI thread.
template <typename Fn>
QCoro::Task<std::invoke_result_t<Fn>> runInBackground(Fn fn)
{
    using R = std::invoke_result_t<Fn>;
    if constexpr (std::is_void_v<R>) {
        auto error = std::make_shared<std::exception_ptr>();
        // g++ 12 destroys temporaries inside a co_await expression twice: keep
        // the future a named local.
        QFuture<void> future = QtConcurrent::run(backgroundPool(), [fn = std::move(fn), error]() mutable {
            try {
                fn();
            } catch (...) {
                *error = std::current_exception();
            }
        });
        co_await future;
        co_await NextEventLoopPass();
        if (*error)
            std::rethrow_exception(*error);
    } else {
        struct Outcome
        {
            std::optional<R> value;
            std::exception_ptr error;
        };
        auto outcome = std::make_shared<Outcome>();
        QFuture<void> future = QtConcurrent::run(backgroundPool(), [fn = std::move(fn), outcome]() mutable {
            try {
                outcome->value.emplace(fn());
            } catch (...) {
                outcome->error = std::current_exception();
            }
        });
        co_await future;
        co_await NextEventLoopPass();
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        co_return std::move(*outcome->value);
    }
}
