#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QThread>

#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>

// QCoro::waitFor swallows a task's exception and then waits forever; tests
// use this instead: it runs a nested loop until the task ends and rethrows.
// A task started on a worker may end on the event loop's thread: the quit
// goes through the loop's queue, so one sent before the loop runs still ends it.
template <typename T>
struct TaskOutcome
{
    std::optional<T> value;
    std::exception_ptr error;
    std::atomic<bool> done = false;
};

template <>
struct TaskOutcome<void>
{
    std::exception_ptr error;
    std::atomic<bool> done = false;
};

template <typename T>
QCoro::Task<> collectTaskOutcome(QCoro::Task<T> task, TaskOutcome<T> &outcome, QEventLoop &loop)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome.value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.error = std::current_exception();
    }
    // Queued before done is set: whoever sees done may drop the loop at once.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    outcome.done = true;
}

template <typename T>
T waitForTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    TaskOutcome<T> outcome;
    auto collector = collectTaskOutcome(std::move(task), outcome, loop);
    if (!outcome.done)
        loop.exec();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

template <typename T>
QCoro::Task<> settlePromise(QCoro::Task<T> task, std::shared_ptr<std::promise<T>> promise)
{
    try {
        promise->set_value(co_await std::move(task));
    } catch (...) {
        promise->set_exception(std::current_exception());
    }
}

// From a worker thread: start() makes its task on the application's event
// loop, where the application awaits its services, and the worker blocks
// until the task ends (the event loop must keep running meanwhile).
template <typename Start>
auto waitForTaskOnAppThread(Start start)
{
    using Task = std::invoke_result_t<Start &>;
    using T = typename Task::value_type;
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        return waitForTask(start());
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> result = promise->get_future();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [start = std::move(start), promise]() mutable { settlePromise(start(), promise); }, Qt::QueuedConnection);
    return result.get();
}
