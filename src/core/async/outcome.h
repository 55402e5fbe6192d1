#pragma once

#include "base/errors.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

// Turns a failure into what the user reads. The rules have names, so a call
// site says which one: publicFailure (public_error_message.h), localFailure
// (local_failure_text.h), exceptionMessage and exceptionTextForm
// (base/errors.h), or a tool's own error text. Never a lambda that only
// forwards to one of them.
using FailureText = std::function<QString(const std::exception_ptr &)>;

// What an awaited operation gave: its value, or its failure, read as the
// text the page's rule gives. A page awaits an operation through
// awaitOutcome instead of writing its own catch after every await.
template <typename T>
class Outcome final
{
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    static Outcome succeeded(Value value) { return Outcome(std::in_place_index<0>, std::move(value), {}); }
    static Outcome failed(std::exception_ptr error, FailureText text)
    {
        return Outcome(std::in_place_index<1>, std::move(error), std::move(text));
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    Value &value() { return std::get<0>(m_state); }
    const Value &value() const { return std::get<0>(m_state); }
    Value &operator*() { return value(); }
    const Value &operator*() const { return value(); }
    Value *operator->() { return &value(); }
    const Value *operator->() const { return &value(); }

    // Only when !ok(). Made when asked, so a page that closed meanwhile never
    // has the rule read its tables; empty when the rule has nothing to say.
    QString failure() const { return m_text ? m_text(error()) : QString(); }
    // The failure itself, for a page that logs it and goes on.
    const std::exception_ptr &error() const { return std::get<1>(m_state); }

private:
    template <std::size_t I, typename V>
    Outcome(std::in_place_index_t<I> index, V &&v, FailureText text)
        : m_state(index, std::forward<V>(v))
        , m_text(std::move(text))
    {
    }

    std::variant<Value, std::exception_ptr> m_state;
    FailureText m_text;
};

// Awaits task; a failure of the operation (an AppException, base/errors.h)
// is kept for the rule, never rethrown. Anything else is a fault, not a
// failure the user can read: it goes on to the caller and, unawaited, to
// reportUncaughtAsyncError. Several steps are one coroutine awaited here once.
template <typename T>
QCoro::Task<Outcome<T>> awaitOutcome(QCoro::Task<T> task, FailureText text)
{
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            co_return Outcome<T>::succeeded({});
        } else {
            co_return Outcome<T>::succeeded(co_await task);
        }
    } catch (const AppException &) {
        error = std::current_exception();
    }
    co_return Outcome<T>::failed(std::move(error), std::move(text));
}
