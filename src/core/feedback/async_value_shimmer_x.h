#pragma once

#include "core/state/async_value.h"

#include <QtWidgets/QWidget>

#include <exception>
#include <functional>

// Renders an asynchronous value, with shimmering placeholders while it loads.
class AsyncValueShimmerX final
{
public:
    AsyncValueShimmerX() = delete;

    using PlaceholderBuilder = std::function<QWidget *()>;

    // Data (also while a refresh still holds it) → data(value); error →
    // error(exception); loading → the placeholders. boundedHeight false
    // stacks them in a column sized to its content instead of a scrolling list.
    template <typename T>
    static QWidget *whenShimmer(const AsyncValue<T> &value, const std::function<QWidget *(const T &)> &data,
                                const std::function<QWidget *(std::exception_ptr)> &error,
                                const PlaceholderBuilder &placeholder, int count = 1, bool boundedHeight = true)
    {
        if (value.hasError() && !value.isLoading())
            return error(value.error());
        if (const T *v = value.valueOrNull())
            return data(*v);
        return placeholders(placeholder, count, boundedHeight);
    }

    // One placeholder for a count of 1 or less, else count of them 12 apart.
    static QWidget *placeholders(const PlaceholderBuilder &placeholder, int count, bool boundedHeight);
};
