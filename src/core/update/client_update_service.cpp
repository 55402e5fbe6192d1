/*
 * Turns update requests into runs of the updater program and interprets its JSON answers. Checks
 * and applies share one argument list and differ in the command word and a few additions. The user
 * interface is updated by starting a detached updater and leaving the application, the node agent
 * by a bounded run between the supervisor's stop and start. Without a base address, checks and
 * applies throw, while reading the installed version gives a fixed fallback.
 */
#include "core/update/client_update_service.h"

#include "base/errors.h"
#include "core/log/log.h"
#include "core/update/bounded_process.h"
#include "core/update/node_agent_supervisor.h"
#include "core/update/update_config.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>

ClientUpdateService &ClientUpdateService::instance()
{
    // Built on the first call, with the paths as they are then. The supervisor is obtained during
    // this construction and is therefore destroyed later, which the stored reference relies on.
    static ClientUpdateService service(ComponentPaths::current(), NodeAgentSupervisor::instance(), updateBaseUrl());
    return service;
}

ClientUpdateService::ClientUpdateService(ComponentPaths paths, NodeAgentSupervisor &supervisor, QString updateBaseUrl,
                                         std::function<void(int)> exitApplication)
    : m_paths(std::move(paths))
    , m_supervisor(supervisor)
    , m_baseUrl(std::move(updateBaseUrl))
    , m_exitApplication(std::move(exitApplication))
{
    // Calling an empty std::function throws, so the default is filled in here and applyUiAndExit
    // can call it without a test.
    if (!m_exitApplication)
        m_exitApplication = [](int code) { QCoreApplication::exit(code); };
}

bool ClientUpdateService::isEnabled() const
{
    // An address made only of blanks counts as none.
    return !m_baseUrl.trimmed().isEmpty();
}

void ClientUpdateService::requireEnabled() const
{
    if (!isEnabled())
        throw StateError(QStringLiteral("当前构建未配置更新地址"));
}

QStringList ClientUpdateService::onlineArguments(const QString &command, ClientComponent component,
                                                 const QString &currentVersion) const
{
    const QString id = clientComponentId(component);
    // uiInstallTarget can throw, for example on Linux outside an AppImage; a user interface check
    // or apply then fails before the updater is started.
    const QString target = component == ClientComponent::ui ? m_paths.uiInstallTarget() : m_paths.nodeAgentPath();
    return {command,
            QStringLiteral("--base-url"),
            m_baseUrl,
            QStringLiteral("--channel"),
            QStringLiteral("stable"),
            QStringLiteral("--component"),
            id,
            QStringLiteral("--current-version"),
            currentVersion,
            QStringLiteral("--install-root"),
            m_paths.updateRoot(id),
            QStringLiteral("--target-path"),
            target};
}

QCoro::Task<QList<ComponentUpdateCheck>> ClientUpdateService::checkAll()
{
    requireEnabled();
    QList<ComponentUpdateCheck> checks;
    const QString uiCurrent = QString::fromLatin1(uiVersion);
    // The checks run one after the other, and an exception from either ends the call without a
    // partial list.
    auto uiCheck = check(ClientComponent::ui, uiCurrent);
    checks << co_await uiCheck;
    auto versionTask = installedVersion();
    const QString agentVersion = co_await versionTask;
    auto agentCheck = check(ClientComponent::nodeAgent, agentVersion);
    checks << co_await agentCheck;
    co_return checks;
}

QCoro::Task<ComponentUpdateCheck> ClientUpdateService::check(ClientComponent component, QString currentVersion)
{
    requireEnabled();
    auto run =
        runBoundedProcess(m_paths.updaterPath(), onlineArguments(QStringLiteral("check"), component, currentVersion));
    const ProcessResult result = co_await run;
    if (result.exitCode != 0)
        throw StateError(QStringLiteral("更新检查失败"));
    // Malformed JSON gives a null document, so the object test below rejects it together with
    // arrays.
    const QJsonDocument document = QJsonDocument::fromJson(result.standardOutput.toUtf8());
    if (!document.isObject())
        throw FormatError(QStringLiteral("updater 返回格式无效"));
    co_return ComponentUpdateCheck::fromUpdaterJson(document.object(), component, currentVersion);
}

QCoro::Task<QString> ClientUpdateService::installedVersion()
{
    const QString fallback = QStringLiteral("1.0.0");
    // Nothing from the data folder runs while updates are off.
    if (!isEnabled())
        co_return fallback;
    try {
        const QString updater = m_paths.updaterPath();
        // Tested beforehand so that a missing updater gives the fallback quietly; a failed start
        // would be caught below and logged as a warning.
        if (!QFileInfo::exists(updater))
            co_return fallback;
        auto run = runBoundedProcess(updater, {QStringLiteral("status"), QStringLiteral("--install-root"),
                                               m_paths.updateRoot(QStringLiteral("node_agent"))});
        const ProcessResult result = co_await run;
        if (result.exitCode != 0)
            co_return fallback;
        const QJsonDocument document = QJsonDocument::fromJson(result.standardOutput.toUtf8());
        // Only unparsable output stops here. Arrays are passed on as well as objects, and an
        // exception while interpreting either one still ends in the fallback.
        if (document.isNull())
            co_return fallback;
        co_return installedVersionFromStatus(document.isObject() ? QJsonValue(document.object())
                                                                 : QJsonValue(document.array()));
    } catch (const std::exception &) {
        Log::w(QStringLiteral("读取本地服务版本失败"), LogError(std::current_exception()));
    }
    co_return fallback;
}

QCoro::Task<> ClientUpdateService::applyUiAndExit()
{
    requireEnabled();
    QStringList arguments =
        onlineArguments(QStringLiteral("apply"), ClientComponent::ui, QString::fromLatin1(uiVersion));
    arguments << QStringLiteral("--wait-pid") << QString::number(QCoreApplication::applicationPid())
              << QStringLiteral("--relaunch");
    // A detached process outlives this one. If it cannot be started, the exception leaves the
    // application running, because the exit call comes only after success.
    if (!QProcess::startDetached(m_paths.updaterPath(), arguments))
        throw ProcessStartError(QStringLiteral("无法启动进程: ") + m_paths.updaterPath());
    m_exitApplication(0);
    co_return;
}

QCoro::Task<> ClientUpdateService::applyNodeAgent()
{
    requireEnabled();
    auto versionTask = installedVersion();
    const QString version = co_await versionTask;
    // Outside the try block: when stopping fails, the updater is not run and no restart is
    // attempted.
    auto stopTask = m_supervisor.stop();
    co_await stopTask;
    // A catch handler cannot contain co_await, so the error is kept here and the restart is
    // awaited after the handler has ended.
    std::exception_ptr failure;
    try {
        auto run = runBoundedProcess(m_paths.updaterPath(),
                                     onlineArguments(QStringLiteral("apply"), ClientComponent::nodeAgent, version));
        const ProcessResult result = co_await run;
        if (result.exitCode != 0)
            throw StateError(QStringLiteral("Node Agent 更新失败"));
    } catch (...) {
        failure = std::current_exception();
    }
    // The agent comes back also after a failed update.
    auto restart = m_supervisor.startIfNeeded();
    co_await restart;
    // Reached only when the restart succeeded; an exception from the restart goes to the caller in
    // place of the update's own.
    if (failure)
        std::rethrow_exception(failure);
}
