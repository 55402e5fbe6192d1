#pragma once

#include <QtCore/QList>

#include <chrono>

// Back-off delays for reconnecting to the node agent.
class NodeAgentReconnectScheduler final
{
public:
    using Delay = std::chrono::milliseconds;

    // Throws ArgumentError "必须包含正数退避时长" for an empty list or a delay <= 0.
    explicit NodeAgentReconnectScheduler(QList<Delay> delays = defaultDelays());

    static QList<Delay> defaultDelays();
    const QList<Delay> &delays() const noexcept { return m_delays; }
    int attempt() const noexcept { return m_attempt; }
    bool stopped() const noexcept { return m_stopped; }

private:
    QList<Delay> m_delays;
    int m_attempt = 0;
    bool m_stopped = false;
};
