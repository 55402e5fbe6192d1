#include "protocol/plugins/plugin_requests.h"

using namespace tessaramundelion::client::plugins;
using namespace tessaramundelion::client::plugins::management;

ListMarketPluginsRequest marketPageRequest(const QString &keyword, int page)
{
    ListMarketPluginsRequest request;
    if (!keyword.isEmpty())
        request.set_keyword(keyword.toStdString());
    request.set_sort_by(MARKET_SORT_BY_POPULAR);
    request.set_page(page);
    request.set_page_size(100);
    request.set_only_updatable(false);
    return request;
}

InstallPluginRequest installPluginRequest(const QString &pluginId, const QString &version, WorkerType workerType)
{
    InstallPluginRequest request;
    request.set_plugin_id(pluginId.toStdString());
    if (!version.isEmpty())
        request.set_version(version.toStdString());
    request.set_auto_start(true);
    request.set_worker_type(workerType);
    request.set_device_preference(PLUGIN_DEVICE_PREFERENCE_AUTO);
    return request;
}

StartPluginRequest startPluginRequest(WorkerType workerType, const QString &pluginId)
{
    StartPluginRequest request;
    request.set_worker_type(workerType);
    if (!pluginId.isEmpty())
        request.set_plugin_id(pluginId.toStdString());
    return request;
}

ListInstalledPluginsRequest installedPluginsRequest()
{
    ListInstalledPluginsRequest request;
    request.set_include_runtime_status(true);
    return request;
}

WatchPluginStatusRequest watchPluginStatusRequest(const std::optional<std::vector<WorkerType>> &workerTypes)
{
    WatchPluginStatusRequest request;
    if (workerTypes) {
        for (const auto type : *workerTypes)
            request.add_worker_type(type);
    }
    return request;
}
