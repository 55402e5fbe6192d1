/*
 * Keeps one callback for the first cancel and drops it afterwards; binding after cancellation runs
 * the new callback without storing it.
 */
#include "packages/pagewright/types/cancel_hook.h"

void CancelHook::bind(std::function<void()> callback)
{
    if (m_cancelled) {
        if (callback)
            callback();
        return;
    }
    m_callback = std::move(callback);
}

void CancelHook::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    // Emptied before the call, so a callback that calls unbind does not destroy itself while
    // running.
    auto callback = std::exchange(m_callback, {});
    if (callback)
        callback();
}

void CancelHook::unbind()
{
    m_callback = {};
}
