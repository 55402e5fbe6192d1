#pragma once

#include "core/services/plugin_grpc_service.h"
#include "core/state/providers.h"
#include "features/plugin_manager/domain/plugin_models.h"

#include <QtCore/QHash>
#include <QtCore/QList>

#include <map>

// The plug-in calls the providers make; tests put a fake here.
class PluginManagementOperations
{
public:
    virtual ~PluginManagementOperations() = default;
    virtual QCoro::Task<tessaramundelion::client::plugins::management::ListInstalledPluginsResponse>
    listInstalledPlugins() = 0;
    virtual QCoro::Task<tessaramundelion::client::plugins::management::ListMarketPluginsResponse> listMarketPlugins(
        std::optional<QString> keyword, int page, int pageSize) = 0;
    virtual QCoro::Task<PluginGrpcService::InstalledInfo> installPlugin(QString pluginId,
                                                                        PluginGrpcService::DevicePreference preference,
                                                                        QString version, WorkerType workerType) = 0;
    virtual QCoro::Task<tessaramundelion::client::plugins::management::StartPluginResponse> startPlugin(
        WorkerType workerType, QString pluginId) = 0;
    virtual Stream<PluginGrpcService::InstalledInfo> watchPluginStatus() = 0;
};

// PluginGrpcService's process-wide instance behind the interface.
class PluginGrpcOperations final : public PluginManagementOperations
{
public:
    static PluginGrpcOperations &instance();
    QCoro::Task<tessaramundelion::client::plugins::management::ListInstalledPluginsResponse> listInstalledPlugins()
        override;
    QCoro::Task<tessaramundelion::client::plugins::management::ListMarketPluginsResponse> listMarketPlugins(
        std::optional<QString> keyword, int page, int pageSize) override;
    QCoro::Task<PluginGrpcService::InstalledInfo> installPlugin(QString pluginId,
                                                                PluginGrpcService::DevicePreference preference,
                                                                QString version, WorkerType workerType) override;
    QCoro::Task<tessaramundelion::client::plugins::management::StartPluginResponse> startPlugin(
        WorkerType workerType, QString pluginId) override;
    Stream<PluginGrpcService::InstalledInfo> watchPluginStatus() override;
};

extern const Provider<PluginManagementOperations *> managerGrpcServiceProvider;

// Plug-in id to worker type, as the last installed list gave it.
class PluginWorkerTypeCacheNotifier final : public Notifier<QHash<QString, WorkerType>>
{
public:
    QHash<QString, WorkerType> build() override { return {}; }
    void replace(QHash<QString, WorkerType> cache) { setState(std::move(cache)); }
};
extern const NotifierProvider<PluginWorkerTypeCacheNotifier> pluginWorkerTypeCacheProvider;

// The latest run status the node agent reported per worker type.
class PluginStatusWatcher final : public Notifier<std::map<int, PluginRunStatus>>
{
public:
    std::map<int, PluginRunStatus> build() override;
    // The node agent's latest status of a worker type.
    void report(WorkerType workerType, PluginRunStatus status);
};
extern const NotifierProvider<PluginStatusWatcher> pluginStatusWatcherProvider;

extern const FutureProvider<QList<InstalledPlugin>> installedPluginsProvider;

class MarketSearchNotifier final : public Notifier<QString>
{
public:
    QString build() override { return {}; }
    void set(QString text) { setState(std::move(text)); }
};
extern const NotifierProvider<MarketSearchNotifier> marketPluginSearchProvider;

// The full market, without a keyword.
extern const FutureProvider<QList<MarketPlugin>> marketPluginCatalogProvider;
// What a market view shows: the search text's hits, or the full catalogue.
extern const FutureProvider<QList<MarketPlugin>> marketPluginsProvider;

// Installs and starts plug-ins; the state shows the latest call.
class PluginOperationNotifier final : public Notifier<PluginOperationState>
{
public:
    PluginOperationState build() override { return {}; }

    // Throws "服务未连接" without a connection; otherwise never throws.
    QCoro::Task<bool> installMarketPluginWithConfirmation(MarketPlugin plugin);
    // Throws "服务未连接" without a connection and when the plug-in is not in
    // the worker-type cache; otherwise true when it was started.
    QCoro::Task<bool> startPlugin(QString pluginId);

private:
    WorkerType requireWorkerType(const QString &pluginId);
};
extern const NotifierProvider<PluginOperationNotifier> pluginOperationProvider;
