#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>

// QCoro::waitFor swallows a task's exception and then waits forever; tests
// use this instead: it runs a nested loop until the task ends and rethrows.
template <typename T>
struct TaskOutcome
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <>
struct TaskOutcome<void>
{
    std::exception_ptr error;
    bool done = false;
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
    outcome.done = true;
    loop.quit();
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
