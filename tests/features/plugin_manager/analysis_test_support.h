#pragma once

#include "core/state/provider_awaiters.h"
#include "core/state/providers.h"
#include "support/wait_for_task.h"

#include <QtCore/QCoreApplication>

// The settled value of an asynchronous provider, waited for in a nested loop.
template <typename T>
QCoro::Task<AsyncValue<T>> settledOf(ProviderContainer &container, const ProviderOf<AsyncValue<T>> &provider)
{
    SettledValue<T> settled(container, provider);
    AsyncValue<T> value = co_await std::move(settled);
    co_return value;
}

template <typename T>
AsyncValue<T> settle(ProviderContainer &container, const ProviderOf<AsyncValue<T>> &provider)
{
    return waitForTask(settledOf(container, provider));
}

inline void flushEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
