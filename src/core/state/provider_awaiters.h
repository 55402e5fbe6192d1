#pragma once

#include "core/async/next_pass.h"
#include "core/state/async_value.h"
#include "core/state/provider_container.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <coroutine>
#include <optional>

// co_await SettledValue(container, provider): the value of an asynchronous
// provider once it is no longer loading (at once when it already is). A
// value that arrives through a notification resumes on the next pass, so the
// awaiting code never runs inside the provider's notification.
template <typename T>
class SettledValue final
{
public:
    SettledValue(ProviderContainer &container, const ProviderOf<AsyncValue<T>> &provider)
        : m_container(container)
        , m_provider(provider)
    {
    }
    bool await_ready()
    {
        AsyncValue<T> value = m_container.read(m_provider);
        if (value.isLoading())
            return false;
        m_result = std::move(value);
        return true;
    }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_subscription =
            m_container.listen(m_provider, [this, handle](const AsyncValue<T> *, const AsyncValue<T> &next) {
                if (next.isLoading() || m_result)
                    return;
                m_result = next;
                NextEventLoopPass().await_suspend(handle);
            });
    }
    AsyncValue<T> await_resume()
    {
        m_subscription.close();
        return *m_result;
    }

private:
    ProviderContainer &m_container;
    const ProviderOf<AsyncValue<T>> &m_provider;
    std::optional<AsyncValue<T>> m_result;
    Subscription m_subscription;
};
