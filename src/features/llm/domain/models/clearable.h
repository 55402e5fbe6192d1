#pragma once

#include <concepts>
#include <optional>
#include <utility>

// A copyWith argument of a clearable field. Left out (default-constructed) it
// keeps the old value; given as std::nullopt it clears the field; given a
// value (or an optional, which may be empty) it sets exactly that.
template <typename T>
class Clearable final
{
public:
    Clearable() = default;
    Clearable(std::nullopt_t) // NOLINT: implicit on purpose
        : m_given(true)
    {
    }
    Clearable(std::optional<T> value) // NOLINT
        : m_given(true)
        , m_value(std::move(value))
    {
    }
    template <typename U>
    requires std::constructible_from<T, U &&> &&(!std::same_as<std::remove_cvref_t<U>, std::nullopt_t>)&&(
        !std::same_as<std::remove_cvref_t<U>, std::optional<T>>)&&(!std::same_as<std::remove_cvref_t<U>, Clearable<T>>)
        Clearable(U &&value) // NOLINT
        : m_given(true)
        , m_value(T(std::forward<U>(value)))
    {
    }

    bool isGiven() const noexcept { return m_given; }
    std::optional<T> applyTo(const std::optional<T> &old) const { return m_given ? m_value : old; }

private:
    bool m_given = false;
    std::optional<T> m_value;
};

// A copyWith argument of a field that cannot be cleared: none keeps the old value.
template <typename T>
T keepUnlessGiven(const std::optional<T> &given, const T &old)
{
    return given ? *given : old;
}
