#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

// The one application handler for errors that escape asynchronous work
// (detached tasks, stream errors nobody listens for). By default it logs
// "捕获到未处理的异步错误" at error level with the error's type; the error is
// otherwise dropped. Safe to call from any thread.
void reportUncaughtAsyncError(std::exception_ptr error);

using UncaughtAsyncErrorSink = std::function<void(std::exception_ptr)>;

// Replaces where uncaught errors go and returns the previous sink; an empty
// sink restores the logging default. Tests capture errors this way.
UncaughtAsyncErrorSink setUncaughtAsyncErrorSink(UncaughtAsyncErrorSink sink);

// Awaits task and hands anything it throws to reportUncaughtAsyncError.
template <typename T>
QCoro::Task<> guardUncaughtAsyncErrors(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaughtAsyncError(std::current_exception());
    }
}

// Runs task on without anyone awaiting it; its failure reaches the application
// handler instead of vanishing. The coroutine frame lives until it finishes.
template <typename T>
void fireAndForget(QCoro::Task<T> task)
{
    auto guard = guardUncaughtAsyncErrors(std::move(task));
}
