#pragma once

#include <atomic>
#include <memory>
#include <utility>

// Asks work running on a worker to stop. Copies share one flag: the page
// keeps one and hands copies to the service, which looks at it between
// steps (pages, files, blocks). A default token is never cancelled.
class CancelToken
{
public:
    CancelToken() = default;

    // A token that cancel() can set.
    static CancelToken create() { return CancelToken(std::make_shared<std::atomic_bool>(false)); }

    void cancel() const
    {
        if (m_flag)
            m_flag->store(true, std::memory_order_relaxed);
    }
    bool isCancelled() const { return m_flag && m_flag->load(std::memory_order_relaxed); }
    // False for a default token: work need not watch it.
    bool canBeCancelled() const { return bool(m_flag); }

private:
    explicit CancelToken(std::shared_ptr<std::atomic_bool> flag)
        : m_flag(std::move(flag))
    {
    }

    std::shared_ptr<std::atomic_bool> m_flag;
};
