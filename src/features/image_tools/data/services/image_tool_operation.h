#pragma once

#include "base/errors.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <exception>
#include <optional>
#include <utility>

// The image tool operations have one failure channel: the exception. Their
// blocking work answers records (which tests read); a failed one is thrown
// with its text, so a page catches it and never reads a success flag.
namespace image_tool_operation {

template <typename Result>
Result thrownOnFailure(Result result)
{
    if (!result.success)
        throw AppException(result.error.value_or(QString()));
    return result;
}

// What an awaited operation ended with: its result, or the failure it threw.
template <typename Result>
struct Outcome
{
    std::optional<Result> result;
    std::exception_ptr failure;
};

template <typename Result>
QCoro::Task<Outcome<Result>> outcomeOf(QCoro::Task<Result> task)
{
    Outcome<Result> outcome;
    try {
        outcome.result = co_await std::move(task);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

} // namespace image_tool_operation
