/*
 * Holds the validated list of waiting times for reconnecting.
 */
#include "core/connection/recovery/scheduler.h"

#include "base/errors.h"

#include <algorithm>

NodeAgentReconnectScheduler::NodeAgentReconnectScheduler(QList<Delay> delays)
    : m_delays(std::move(delays))
{
    using namespace std::chrono_literals;
    // The empty list needs its own test: any_of over no elements is false and would let it
    // through.
    if (m_delays.isEmpty() || std::any_of(m_delays.cbegin(), m_delays.cend(), [](Delay d) { return d <= 0ms; }))
        throw ArgumentError(QStringLiteral("必须包含正数退避时长"));
}

QList<NodeAgentReconnectScheduler::Delay> NodeAgentReconnectScheduler::defaultDelays()
{
    using namespace std::chrono_literals;
    return {1s, 2s, 4s, 8s, 16s, 30s};
}
