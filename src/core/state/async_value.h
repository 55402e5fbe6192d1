#pragma once

#include "base/errors.h"

#include <concepts>
#include <exception>
#include <optional>
#include <utility>

// The state of asynchronous work: loading, data or error. A reload keeps the
// previous data (isLoading() && hasValue()), and an error after data keeps it
// too, so a screen can go on showing the last result. The error is the
// original exception, so its type survives.
template <typename T>
class AsyncValue final
{
public:
    AsyncValue() = default; // loading

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v.m_value.emplace(std::move(value));
        v.m_loading = false;
        return v;
    }
    static AsyncValue error(std::exception_ptr error)
    {
        AsyncValue v;
        v.m_error = std::move(error);
        v.m_loading = false;
        return v;
    }

    bool isLoading() const { return m_loading; }
    bool hasValue() const { return m_value.has_value(); }
    bool hasError() const { return m_error != nullptr; }
    std::exception_ptr error() const { return m_error; }
    const T *valueOrNull() const { return m_value ? &*m_value : nullptr; }

    // The data; an error state rethrows its error even when it still holds
    // previous data (valueOrNull() gives that), a loading state without data
    // throws StateError.
    const T &value() const
    {
        if (m_error && !m_loading)
            std::rethrow_exception(m_error);
        if (m_value)
            return *m_value;
        if (m_error)
            std::rethrow_exception(m_error);
        throw StateError(QStringLiteral("AsyncValue has no value yet"));
    }

    // Loading takes the previous data and error; an error takes the previous
    // data; data stays as it is.
    AsyncValue copyWithPrevious(const AsyncValue &previous) const
    {
        if (!m_loading && !m_error)
            return *this;
        AsyncValue v = *this;
        if (!v.m_value && previous.m_value)
            v.m_value = previous.m_value;
        if (m_loading && !v.m_error)
            v.m_error = previous.m_error;
        return v;
    }

    bool operator==(const AsyncValue &other) const requires std::equality_comparable<T>
    {
        return m_loading == other.m_loading && m_error == other.m_error && m_value == other.m_value;
    }

private:
    std::optional<T> m_value;
    std::exception_ptr m_error;
    bool m_loading = true;
};
