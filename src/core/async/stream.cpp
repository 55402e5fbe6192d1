/*
 * Ends a subscription by running its stored callback at most once; a move hands the callback over
 * and leaves the source handle empty.
 */
#include "core/async/stream.h"

StreamSubscription::StreamSubscription(std::function<void()> cancel)
    : m_cancel(std::move(cancel))
{
}

StreamSubscription::~StreamSubscription()
{
    cancel();
}

StreamSubscription::StreamSubscription(StreamSubscription &&other) noexcept
    : m_cancel(std::exchange(other.m_cancel, {}))
{
}

StreamSubscription &StreamSubscription::operator=(StreamSubscription &&other) noexcept
{
    if (this != &other) {
        cancel();
        m_cancel = std::exchange(other.m_cancel, {});
    }
    return *this;
}

void StreamSubscription::cancel()
{
    // Emptied before the call, so a re-entrant cancel() finds nothing to run.
    if (auto cancel = std::exchange(m_cancel, {}))
        cancel();
}
