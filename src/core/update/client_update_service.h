#pragma once

#include "core/update/component_paths.h"
#include "core/update/update_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>

class NodeAgentSupervisor;

// What the settings page asks of updates; tests put a fake behind it.
class ClientUpdateOperations
{
public:
    virtual ~ClientUpdateOperations() = default;

    virtual bool isEnabled() const = 0;
    // The user interface's check, then the node agent's.
    virtual QCoro::Task<QList<ComponentUpdateCheck>> checkAll() = 0;
    // "1.0.0" whenever the version cannot be read, and while updates are off.
    virtual QCoro::Task<QString> installedVersion() = 0;
    // Hands over to the updater and ends the application.
    virtual QCoro::Task<> applyUiAndExit() = 0;
    virtual QCoro::Task<> applyNodeAgent() = 0;
};

// Updates the user interface and the node agent through the updater program
// in the components folder. Without a base address nothing here runs a
// program from the data folder.
class ClientUpdateService final : public ClientUpdateOperations
{
public:
    static constexpr const char *uiVersion = "1.0.0";

    static ClientUpdateService &instance();

    // exitApplication ends the process after handing over to the updater
    // (QCoreApplication::exit(0) by default).
    ClientUpdateService(ComponentPaths paths, NodeAgentSupervisor &supervisor, QString updateBaseUrl,
                        std::function<void(int)> exitApplication = {});
    Q_DISABLE_COPY_MOVE(ClientUpdateService)

    bool isEnabled() const override;
    QCoro::Task<QList<ComponentUpdateCheck>> checkAll() override;
    QCoro::Task<ComponentUpdateCheck> check(ClientComponent component, QString currentVersion);
    QCoro::Task<QString> installedVersion() override;
    QCoro::Task<> applyUiAndExit() override;
    QCoro::Task<> applyNodeAgent() override;

private:
    QStringList onlineArguments(const QString &command, ClientComponent component, const QString &currentVersion) const;
    void requireEnabled() const;

    ComponentPaths m_paths;
    NodeAgentSupervisor &m_supervisor;
    QString m_baseUrl;
    std::function<void(int)> m_exitApplication;
};
