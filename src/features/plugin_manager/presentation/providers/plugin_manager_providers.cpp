/*
 * Connects the plug-in views to the gRPC service through providers. The installed list also fills
 * the worker-type cache, which startPlugin later needs, and takes run statuses from
 * PluginStatusWatcher where it has them. Market views go through collectMarketPluginPages, either
 * for a keyword or through the shared catalogue. PluginOperationNotifier publishes the progress
 * and outcome of installs and starts, and a successful start invalidates the installed list.
 */
#include "features/plugin_manager/presentation/providers/plugin_manager_providers.h"

#include "base/errors.h"
#include "core/connection/connection_provider.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/error_response_x.h"
#include "core/state/provider_awaiters.h"
#include "features/plugin_manager/presentation/providers/market/catalog.h"
#include "protocol/wire/timestamps.h"

namespace pm = tessaramundelion::client::plugins::management;

namespace {

const QString kNotConnected = QStringLiteral("服务未连接");

// The callers are coroutines, so the exception ends up in their task and reaches whoever awaits
// it.
void requireConnected(Ref &ref)
{
    if (!ref.read(isConnectedProvider))
        throw AppException(kNotConnected);
}

QCoro::Task<QList<MarketPlugin>> loadMarketPlugins(Ref &ref, std::optional<QString> keyword)
{
    requireConnected(ref);
    PluginManagementOperations *service = ref.read(managerGrpcServiceProvider);
    // The fetcher captures the keyword by value and the service by pointer, because it is called
    // again for each page after suspensions.
    auto collect = collectMarketPluginPages(
        [service, keyword](int page, int pageSize) { return service->listMarketPlugins(keyword, page, pageSize); },
        [](const pm::ListMarketPluginsResponse &response) {
            // A failure arrives as an ordinary response carrying an error; throwing here stops the
            // paging at that page.
            if (hasFailure(response))
                throw commonPublicFailureFromError(&response.error());
        });
    const QList<pm::MarketPluginInfo> entries = co_await std::move(collect);
    QList<MarketPlugin> plugins;
    plugins.reserve(entries.size());
    for (const pm::MarketPluginInfo &entry : entries)
        plugins << MarketPlugin::fromPb(entry);
    co_return plugins;
}

} // namespace

PluginGrpcOperations &PluginGrpcOperations::instance()
{
    // Created on first use and kept until the program ends, so the pointer handed out by
    // managerGrpcServiceProvider stays valid.
    static PluginGrpcOperations operations;
    return operations;
}

QCoro::Task<pm::ListInstalledPluginsResponse> PluginGrpcOperations::listInstalledPlugins()
{
    return PluginGrpcService::instance().listInstalledPlugins();
}

QCoro::Task<pm::ListMarketPluginsResponse> PluginGrpcOperations::listMarketPlugins(std::optional<QString> keyword,
                                                                                   int page, int pageSize)
{
    return PluginGrpcService::instance().listMarketPlugins(keyword, page, pageSize);
}

QCoro::Task<PluginGrpcService::InstalledInfo> PluginGrpcOperations::installPlugin(
    QString pluginId, PluginGrpcService::DevicePreference preference, QString version, WorkerType workerType)
{
    return PluginGrpcService::instance().installPlugin(pluginId, preference, version, workerType);
}

QCoro::Task<pm::StartPluginResponse> PluginGrpcOperations::startPlugin(WorkerType workerType, QString pluginId)
{
    return PluginGrpcService::instance().startPlugin(workerType, pluginId);
}

Stream<PluginGrpcService::InstalledInfo> PluginGrpcOperations::watchPluginStatus()
{
    return PluginGrpcService::instance().watchPluginStatus();
}

// Starts from an empty map and subscribes only if the connection exists at this moment. Stream
// errors and the stream's end are ignored, so the statuses reported so far remain.
std::map<int, PluginRunStatus> PluginStatusWatcher::build()
{
    Ref &r = ref();
    if (r.read(isConnectedProvider)) {
        Stream<PluginGrpcService::InstalledInfo> stream = r.read(managerGrpcServiceProvider)->watchPluginStatus();
        // Shared ownership lets the dispose callback hold the subscription after build returns;
        // without it the subscription would end with this scope.
        auto subscription = std::make_shared<StreamSubscription>(stream.subscribe(
            [this](const PluginGrpcService::InstalledInfo &info) {
                // Without info there is no worker type to file the status under, so the update is
                // skipped.
                if (info.has_info())
                    report(info.info().worker_type(), pluginRunStatusFromPb(info.run_status()));
            },
            [](std::exception_ptr) {}, [] {}));
        r.onDispose([subscription] { *subscription = StreamSubscription(); });
    }
    return {};
}

void PluginStatusWatcher::report(WorkerType workerType, PluginRunStatus status)
{
    // Changes a copy and publishes it through setState, leaving the entries of other worker types
    // as they were.
    std::map<int, PluginRunStatus> next = state();
    next[workerType] = status;
    setState(std::move(next));
}

const FutureProvider<QList<InstalledPlugin>> installedPluginsProvider{
    [](Ref &ref) -> QCoro::Task<QList<InstalledPlugin>> {
        requireConnected(ref);
        auto call = ref.read(managerGrpcServiceProvider)->listInstalledPlugins();
        const pm::ListInstalledPluginsResponse response = co_await std::move(call);
        if (hasFailure(response))
            throw commonPublicFailureFromError(&response.error());
        // Entries without info have no id or worker type and stay out of the cache, though they
        // still appear in the list below.
        QHash<QString, WorkerType> cache;
        for (const pm::InstalledPluginInfo &entry : response.plugins()) {
            if (entry.has_info())
                cache.insert(QString::fromStdString(entry.info().plugin_id()), entry.info().worker_type());
        }
        // Replaces the whole cache, so plug-ins missing from this response can no longer be
        // started by id.
        ref.notifier(pluginWorkerTypeCacheProvider).replace(cache);
        // Read after the await, so statuses that arrived during the call are included.
        const std::map<int, PluginRunStatus> watched = ref.read(pluginStatusWatcherProvider);
        QList<InstalledPlugin> plugins;
        for (const pm::InstalledPluginInfo &entry : response.plugins()) {
            InstalledPlugin plugin;
            plugin.info = PluginInfo::fromPb(entry.info());
            const auto status = watched.find(entry.info().worker_type());
            // A watched status wins over the listed one: if the list says stopped but the watcher
            // has running, running is shown. The has_info test matters because a missing info
            // reads as the default worker type, which could match another plug-in's status.
            plugin.runStatus = entry.has_info() && status != watched.end() ? status->second
                                                                           : pluginRunStatusFromPb(entry.run_status());
            plugin.installedAt = dateTimeFromTimestamp(entry.installed_at());
            if (entry.has_updated_at())
                plugin.updatedAt = dateTimeFromTimestamp(entry.updated_at());
            plugin.updateAvailable = entry.update_available();
            // An unset protobuf string reads as empty, so availableVersion is left alone in that
            // case.
            if (!entry.available_version().empty())
                plugin.availableVersion = QString::fromStdString(entry.available_version());
            plugin.autoStart = entry.auto_start();
            plugin.enabled = entry.enabled();
            plugins << plugin;
        }
        co_return plugins;
    }};

const FutureProvider<QList<MarketPlugin>> marketPluginCatalogProvider{
    [](Ref &ref) { return loadMarketPlugins(ref, std::nullopt); }};

const FutureProvider<QList<MarketPlugin>> marketPluginsProvider{[](Ref &ref) -> QCoro::Task<QList<MarketPlugin>> {
    // Trimming makes a search of blanks count as no search, which leads to the full catalogue.
    const QString keyword = ref.watch(marketPluginSearchProvider).trimmed();
    if (!keyword.isEmpty()) {
        auto load = loadMarketPlugins(ref, keyword);
        co_return co_await std::move(load);
    }
    // Without a keyword this waits for the catalogue provider's result instead of paging through
    // the market a second time.
    ref.watch(marketPluginCatalogProvider);
    SettledValue<QList<MarketPlugin>> settled(ref.container(), marketPluginCatalogProvider);
    const AsyncValue<QList<MarketPlugin>> catalogue = co_await std::move(settled);
    co_return catalogue.value();
}};

// Looks only in the cache and never asks the service, so installedPluginsProvider must have loaded
// the plug-in before.
WorkerType PluginOperationNotifier::requireWorkerType(const QString &pluginId)
{
    const QHash<QString, WorkerType> cache = ref().read(pluginWorkerTypeCacheProvider);
    const auto found = cache.constFind(pluginId);
    if (found == cache.constEnd())
        throw AppException(QStringLiteral("未找到插件类型，请先刷新已安装插件列表"));
    return *found;
}

QCoro::Task<bool> PluginOperationNotifier::installMarketPluginWithConfirmation(MarketPlugin plugin)
{
    // Checked before the first setState, so a call without a connection leaves the shown state
    // untouched.
    requireConnected(ref());
    PluginOperationState::Changes begin;
    begin.pluginId = plugin.info.pluginId;
    begin.progress = 0.0;
    begin.stageMessage = QStringLiteral("准备安装...");
    begin.canRetry = false;
    setState(state().copyWith(true, begin));
    // Held across the await, so that this notifier can still be asked whether it is mounted
    // afterwards.
    auto self = retain();
    PluginInstallTerminalTracker tracker;
    Q_UNUSED(tracker);
    PluginManagementOperations *service = ref().read(managerGrpcServiceProvider);
    // Keeping the exception lets success and failure both pass the mounted check before the state
    // is touched.
    std::exception_ptr failure;
    try {
        auto install = service->installPlugin(plugin.info.pluginId, pm::PLUGIN_DEVICE_PREFERENCE_AUTO,
                                              plugin.info.version, plugin.info.workerType);
        co_await std::move(install);
    } catch (...) {
        failure = std::current_exception();
    }
    // Once unmounted, the result is false even if the installation itself succeeded; false
    // therefore does not prove that nothing was installed.
    if (!mounted())
        co_return false;
    if (failure) {
        PluginOperationState::Changes failed;
        failed.error = publicErrorMessage(failure);
        // Reopens the retry that the opening state had closed.
        failed.canRetry = true;
        setState(state().copyWith(false, failed));
        co_return false;
    }
    setState(state().copyWith(false));
    co_return true;
}

QCoro::Task<bool> PluginOperationNotifier::startPlugin(QString pluginId)
{
    requireConnected(ref());
    // Looked up before the state changes, so an unknown plug-in throws without leaving an
    // operation shown as running.
    const WorkerType workerType = requireWorkerType(pluginId);
    PluginOperationState::Changes begin;
    begin.canRetry = false;
    setState(state().copyWith(true, begin));
    auto self = retain();
    PluginManagementOperations *service = ref().read(managerGrpcServiceProvider);
    // Fetched before the await and used for the invalidation at the end, after the last setState,
    // without going through ref() again.
    ProviderContainer *container = &ref().container();
    std::optional<pm::StartPluginResponse> response;
    std::exception_ptr failure;
    try {
        auto start = service->startPlugin(workerType, pluginId);
        response = co_await std::move(start);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted())
        co_return false;
    PluginOperationState::Changes end;
    if (failure) {
        end.error = publicErrorMessage(failure);
        setState(state().copyWith(false, end));
        co_return false;
    }
    // With no exception the response is set, so dereferencing it is valid. The call can still have
    // been refused, which success() tells.
    const QString message = QString::fromStdString(response->message());
    if (response->success()) {
        // The service's own text takes precedence; the fixed text fills in only when it is empty.
        end.message = message.isEmpty() ? QStringLiteral("插件启动成功") : message;
        setState(state().copyWith(false, end));
        // The loaded list predates the start, so it is marked stale; the failing paths leave it as
        // it is.
        container->invalidate(installedPluginsProvider);
        co_return true;
    }
    end.error = message.isEmpty() ? QStringLiteral("插件启动失败") : message;
    setState(state().copyWith(false, end));
    co_return false;
}

// Gives out a non-owning pointer to the static instance; users must not delete it.
const Provider<PluginManagementOperations *> managerGrpcServiceProvider{
    [](Ref &) -> PluginManagementOperations * { return &PluginGrpcOperations::instance(); }};
const NotifierProvider<PluginWorkerTypeCacheNotifier> pluginWorkerTypeCacheProvider;
const NotifierProvider<PluginStatusWatcher> pluginStatusWatcherProvider;
const NotifierProvider<MarketSearchNotifier> marketPluginSearchProvider;
const NotifierProvider<PluginOperationNotifier> pluginOperationProvider;
