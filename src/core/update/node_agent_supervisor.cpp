/*
 * Starts, stops and watches the node agent, which runs either as a system service, driven through
 * the agent's own service commands, or as a detached process. Its pid and port files are read
 * afresh whenever they are needed, and a pid counts only if it belongs to the installed
 * executable. Starting keeps a managed agent, ends an unmanaged one, prefers the service and falls
 * back to a plain process. Waits poll against the clock and timers passed to the constructor.
 */
#include "core/update/node_agent_supervisor.h"

#include "base/errors.h"
#include "core/async/clock.h"
#include "core/log/log.h"
#include "core/update/bounded_process.h"
#include "core/update/update_config.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(200);
constexpr auto kExitTimeout = std::chrono::seconds(30);

std::optional<qint64> readInteger(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    // Trimming accepts a trailing newline, so "1234\n" gives 1234. Empty or non-numeric text
    // yields no value, and 64 bytes are ample for a qint64 of at most 20 characters.
    const qint64 value = QString::fromUtf8(file.read(64)).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// The system's kill command; true when it reports success.
QCoro::Task<bool> sendSignal(QString signal, qint64 pid)
{
    try {
        // The exit code is the answer: not 0 means that the signal could not be delivered, for
        // instance because the process is gone.
        auto run = runBoundedProcess(QStringLiteral("kill"), {signal, QString::number(pid)});
        const ProcessResult result = co_await run;
        co_return result.exitCode == 0;
    } catch (const AppException &) {
        Log::w(QStringLiteral("[NodeAgentSupervisor] kill 命令无法运行"), LogError(std::current_exception()));
    }
    co_return false;
}

} // namespace

NodeAgentSupervisor &NodeAgentSupervisor::instance()
{
    static NodeAgentSupervisor supervisor(ComponentPaths::current(), isUpdateConfigured(), systemClock(),
                                          systemTimers());
    return supervisor;
}

NodeAgentSupervisor::NodeAgentSupervisor(ComponentPaths paths, bool componentsEnabled, Clock &clock,
                                         TimerFactory &timers)
    : m_paths(std::move(paths))
    , m_componentsEnabled(componentsEnabled)
    , m_clock(clock)
    , m_timers(timers)
{
}

void NodeAgentSupervisor::requireComponents() const
{
    if (!m_componentsEnabled)
        throw StateError(QStringLiteral("当前构建未配置更新地址"));
}

bool NodeAgentSupervisor::isBackgroundServiceEnabled() const
{
    // The service is enabled by default; only the marker file turns it off. It is looked up at
    // each call, so a change takes effect without a restart.
    return !QFileInfo::exists(m_paths.backgroundServiceDisabledMarker());
}

std::optional<qint64> NodeAgentSupervisor::readProcessId() const
{
    return readInteger(m_paths.nodeAgentProcessFile());
}

std::optional<qint64> NodeAgentSupervisor::readPort() const
{
    return readInteger(m_paths.nodeAgentPortFile());
}

// A pid file may be stale and name an unrelated process by now.
bool NodeAgentSupervisor::isNodeAgentExecutable(qint64 pid) const
{
    // The link names the resolved path of the running program, hence the canonical form on the
    // other side. Both are empty when they cannot be resolved, and without the emptiness tests two
    // failures would count as a match.
    const QString running = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    const QString expected = QFileInfo(m_paths.nodeAgentPath()).canonicalFilePath();
    return !running.isEmpty() && !expected.isEmpty() && running == expected;
}

QCoro::Task<bool> NodeAgentSupervisor::isProcessAlive(qint64 pid)
{
    // The kill command takes 0 and negative numbers as process groups, so such values from the
    // file must not reach it.
    if (pid < 1 || !isNodeAgentExecutable(pid))
        co_return false;
    // Signal 0 delivers nothing; it only tests whether the process exists and may be signalled.
    auto probe = sendSignal(QStringLiteral("-0"), pid);
    co_return co_await probe;
}

QCoro::Task<bool> NodeAgentSupervisor::requestTerminate(qint64 pid)
{
    // Does not check the pid itself: callers first have isProcessAlive confirm it, and afterwards
    // wait with waitForProcessExit, since the signal only asks the process to end.
    auto request = sendSignal(QStringLiteral("-TERM"), pid);
    co_return co_await request;
}

QCoro::Task<std::optional<ProcessResult>> NodeAgentSupervisor::runServiceCommand(QStringList arguments,
                                                                                 bool throwOnFailure)
{
    requireComponents();
    const QString program = m_paths.nodeAgentPath();
    const QStringList commandArguments = QStringList{QStringLiteral("service")} + arguments;
    // With throwOnFailure, an exit code other than 0 becomes a StateError carrying the command's
    // error output. Otherwise that result is returned for the caller to judge, and only a failed
    // start or a timeout becomes an empty value; other exceptions pass through in both modes.
    if (throwOnFailure) {
        auto run = runBoundedProcess(program, commandArguments);
        ProcessResult result = co_await run;
        if (result.exitCode != 0)
            throw StateError(QStringLiteral("node_agent service ") + arguments.value(0) + QStringLiteral(" 失败: ")
                             + result.standardError);
        co_return result;
    }
    try {
        auto run = runBoundedProcess(program, commandArguments);
        co_return co_await run;
    } catch (const ProcessStartError &) {
        Log::w(QStringLiteral("[NodeAgentSupervisor] 后台服务命令无法启动"), LogError(std::current_exception()));
    } catch (const TimeoutError &) {
        Log::w(QStringLiteral("[NodeAgentSupervisor] 后台服务命令超时"), LogError(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<NodeAgentBackgroundServiceStatus>> NodeAgentSupervisor::backgroundServiceStatus()
{
    // An empty status means unknown, not stopped. Callers treat it as a service that is not
    // running.
    if (!m_componentsEnabled)
        co_return std::nullopt;
    auto command = runServiceCommand({QStringLiteral("status")}, false);
    const std::optional<ProcessResult> result = co_await command;
    if (!result || result->exitCode != 0)
        co_return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(result->standardOutput.toUtf8());
    if (!document.isObject())
        co_return std::nullopt;
    try {
        co_return NodeAgentBackgroundServiceStatus::fromJson(document.object());
    } catch (const FormatError &) {
        Log::w(QStringLiteral("[NodeAgentSupervisor] 后台服务状态无法解析"), LogError(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<> NodeAgentSupervisor::ensureBackgroundService()
{
    auto statusTask = backgroundServiceStatus();
    const auto status = co_await statusTask;
    // An unknown status leads to an installation as well. That branch sends no start command;
    // startIfNeeded waits for readiness afterwards in either case.
    if (!status || !status->installed) {
        auto install =
            runServiceCommand({QStringLiteral("install"), QStringLiteral("--executable"), m_paths.nodeAgentPath()});
        co_await install;
    } else if (!status->running) {
        auto start = runServiceCommand({QStringLiteral("start")});
        co_await start;
    }
}

QCoro::Task<> NodeAgentSupervisor::waitUntilReady(std::chrono::milliseconds timeout)
{
    const QDateTime deadline = m_clock.now().addMSecs(timeout.count());
    for (;;) {
        const auto pid = readProcessId();
        const auto port = QFileInfo::exists(m_paths.nodeAgentPortFile()) ? readPort() : std::nullopt;
        // Both files can be left over from an earlier run, so they count only once the pid proves
        // to be alive.
        if (pid && port && *port > 0) {
            auto alive = isProcessAlive(*pid);
            if (co_await alive)
                co_return;
        }
        // Checked after the probe, so even a timeout of 0 gets one attempt, and an agent that
        // became ready during the last pause is still accepted.
        if (m_clock.now() >= deadline)
            throw TimeoutError(QStringLiteral("等待 Node Agent 就绪超时"), timeout);
        co_await delay(m_timers, kPollInterval);
    }
}

QCoro::Task<> NodeAgentSupervisor::waitForProcessExit(qint64 pid)
{
    const QDateTime deadline = m_clock.now().addMSecs(std::chrono::milliseconds(kExitTimeout).count());
    for (;;) {
        // A pid reused by another program also counts as exited, because isProcessAlive compares
        // the executable.
        auto alive = isProcessAlive(pid);
        if (!co_await alive)
            co_return;
        if (m_clock.now() >= deadline)
            throw TimeoutError(QStringLiteral("等待 Node Agent 退出超时"), kExitTimeout);
        co_await delay(m_timers, kPollInterval);
    }
}

QCoro::Task<> NodeAgentSupervisor::startIfNeeded()
{
    requireComponents();
    if (const auto pid = readProcessId()) {
        auto aliveTask = isProcessAlive(*pid);
        if (co_await aliveTask) {
            // With the service disabled, a plain process is the wanted form and is kept. With it
            // enabled, the agent is kept only if the service is reported as installed and running.
            bool managed = !isBackgroundServiceEnabled();
            if (!managed) {
                auto statusTask = backgroundServiceStatus();
                const auto status = co_await statusTask;
                managed = status && status->installed && status->running;
            }
            if (managed) {
                // A live process may not have written its port yet, so being alive is not enough.
                auto ready = waitUntilReady(processReadyTimeout);
                co_await ready;
                co_return;
            }
            auto terminate = requestTerminate(*pid);
            if (!co_await terminate)
                throw StateError(QStringLiteral("无法停止未受系统托管的 Node Agent"));
            // The old agent must be gone before another is started below; otherwise both could run
            // at once and the old pid could pass for the new one.
            auto exit = waitForProcessExit(*pid);
            co_await exit;
        }
    }

    const QString executable = m_paths.nodeAgentPath();
    if (!QFileInfo::exists(executable))
        throw StateError(QStringLiteral("Node Agent 运行副本不存在"));

    if (isBackgroundServiceEnabled()) {
        std::exception_ptr serviceError;
        try {
            auto ensure = ensureBackgroundService();
            co_await ensure;
            auto ready = waitUntilReady(serviceReadyTimeout);
            co_await ready;
        } catch (...) {
            // Kept for the log, because the status query that follows cannot be awaited inside a
            // handler.
            serviceError = std::current_exception();
        }
        if (!serviceError) {
            Log::i(QStringLiteral("[NodeAgentSupervisor] 系统后台服务已就绪"));
            co_return;
        }
        // A slow service is told apart from a failed one here. Starting a plain process beside a
        // running service would give two agents, so the wait is extended instead, and a second
        // timeout goes to the caller without a fallback.
        auto statusTask = backgroundServiceStatus();
        const auto status = co_await statusTask;
        if (status && status->running) {
            Log::w(QStringLiteral("[NodeAgentSupervisor] 系统后台服务仍在启动，延长就绪等待"), LogError(serviceError));
            auto ready = waitUntilReady(processReadyTimeout);
            co_await ready;
            Log::i(QStringLiteral("[NodeAgentSupervisor] 系统后台服务已就绪"));
            co_return;
        }
        Log::w(QStringLiteral("[NodeAgentSupervisor] 系统后台服务启动失败，切换为进程模式"), LogError(serviceError));
    }

    // Reached when the service is disabled or has failed. Being detached, the agent keeps running
    // after the client exits.
    if (!QProcess::startDetached(executable, {}, QFileInfo(executable).absolutePath()))
        throw ProcessStartError(QStringLiteral("无法启动进程: ") + executable);
    auto ready = waitUntilReady(processReadyTimeout);
    co_await ready;
    Log::i(QStringLiteral("[NodeAgentSupervisor] 已用降级进程模式启动 Node Agent"));
}

QCoro::Task<std::optional<qint64>> NodeAgentSupervisor::stop()
{
    requireComponents();
    // Read before anything is stopped, so the exit can still be awaited if the file disappears
    // meanwhile.
    const auto pid = readProcessId();
    auto statusTask = backgroundServiceStatus();
    const auto status = co_await statusTask;
    const bool serviceRunning = status && status->installed && status->running;
    // An unknown status also takes this path. Without a live agent there is nothing to stop, and
    // the result is empty.
    if (!serviceRunning) {
        if (!pid)
            co_return std::nullopt;
        auto aliveTask = isProcessAlive(*pid);
        if (!co_await aliveTask)
            co_return std::nullopt;
        auto terminate = requestTerminate(*pid);
        if (!co_await terminate)
            throw StateError(QStringLiteral("无法停止 Node Agent 进程"));
        auto exit = waitForProcessExit(*pid);
        co_await exit;
        co_return pid;
    }
    // A service is stopped through its own command and not by a signal, since a service manager
    // may restart a process that merely ends.
    auto stopCommand = runServiceCommand({QStringLiteral("stop")});
    co_await stopCommand;
    if (pid) {
        // The command can return before the process is gone, so the exit is awaited as well.
        // Without a pid file this is skipped, and the result is empty although the service was
        // stopped.
        auto aliveTask = isProcessAlive(*pid);
        if (co_await aliveTask) {
            auto exit = waitForProcessExit(*pid);
            co_await exit;
        }
    }
    co_return pid;
}
