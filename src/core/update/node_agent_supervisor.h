#pragma once

#include "core/update/component_paths.h"
#include "core/update/update_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>

#include <chrono>
#include <optional>

class Clock;
class TimerFactory;

// Starts, watches and stops the node agent: through the system's background
// service when it can, else as a detached process. A process named by the
// pid file counts only when it really is the node agent's executable.
class NodeAgentSupervisor final
{
public:
    static constexpr std::chrono::seconds serviceReadyTimeout{30};
    static constexpr std::chrono::seconds processReadyTimeout{60};

    static NodeAgentSupervisor &instance();

    // componentsEnabled false: nothing from the components folder is run.
    NodeAgentSupervisor(ComponentPaths paths, bool componentsEnabled, Clock &clock, TimerFactory &timers);
    Q_DISABLE_COPY_MOVE(NodeAgentSupervisor)

    const ComponentPaths &paths() const noexcept { return m_paths; }

    QCoro::Task<> startIfNeeded();
    // The process id that was stopped, or nothing.
    QCoro::Task<std::optional<qint64>> stop();
    // Nothing when the status command fails or answers something unusable.
    QCoro::Task<std::optional<NodeAgentBackgroundServiceStatus>> backgroundServiceStatus();
    bool isBackgroundServiceEnabled() const;
    std::optional<qint64> readProcessId() const;
    QCoro::Task<> waitUntilReady(std::chrono::milliseconds timeout);
    // True only for a live process whose executable is the node agent's.
    QCoro::Task<bool> isProcessAlive(qint64 pid);

private:
    QCoro::Task<> ensureBackgroundService();
    QCoro::Task<std::optional<ProcessResult>> runServiceCommand(QStringList arguments, bool throwOnFailure = true);
    QCoro::Task<> waitForProcessExit(qint64 pid);
    QCoro::Task<bool> requestTerminate(qint64 pid);
    std::optional<qint64> readPort() const;
    bool isNodeAgentExecutable(qint64 pid) const;
    void requireComponents() const;

    ComponentPaths m_paths;
    bool m_componentsEnabled;
    Clock &m_clock;
    TimerFactory &m_timers;
};
