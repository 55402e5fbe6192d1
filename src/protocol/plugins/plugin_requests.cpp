/*
 * Builds the requests for listing, installing, starting and watching plug-ins. Each function is
 * pure and returns a filled message for the caller to send. Optional text that is empty leaves its
 * field unset instead of sending an empty value.
 */
#include "protocol/plugins/plugin_requests.h"

namespace pluginspb = tessaramundelion::client::plugins;
namespace managementpb = pluginspb::management;

managementpb::ListMarketPluginsRequest marketPageRequest(const QString &keyword, int page)
{
    managementpb::ListMarketPluginsRequest request;
    if (!keyword.isEmpty())
        request.set_keyword(keyword.toStdString());
    request.set_sort_by(managementpb::MARKET_SORT_BY_POPULAR);
    // The page number goes out unchanged; neither its range nor its base is checked here.
    request.set_page(page);
    request.set_page_size(100);
    request.set_only_updatable(false);
    return request;
}

managementpb::InstallPluginRequest installPluginRequest(const QString &pluginId, const QString &version,
                                                        pluginspb::WorkerType workerType)
{
    managementpb::InstallPluginRequest request;
    request.set_plugin_id(pluginId.toStdString());
    // Without a version the field stays unset, which leaves the choice of version to the receiver.
    if (!version.isEmpty())
        request.set_version(version.toStdString());
    request.set_auto_start(true);
    request.set_worker_type(workerType);
    request.set_device_preference(managementpb::PLUGIN_DEVICE_PREFERENCE_AUTO);
    return request;
}

managementpb::StartPluginRequest startPluginRequest(pluginspb::WorkerType workerType, const QString &pluginId)
{
    managementpb::StartPluginRequest request;
    request.set_worker_type(workerType);
    // The worker type is sent in both cases, so a request without an id still says what kind of
    // worker to start.
    if (!pluginId.isEmpty())
        request.set_plugin_id(pluginId.toStdString());
    return request;
}

managementpb::ListInstalledPluginsRequest installedPluginsRequest()
{
    managementpb::ListInstalledPluginsRequest request;
    request.set_include_runtime_status(true);
    return request;
}

managementpb::WatchPluginStatusRequest watchPluginStatusRequest(
    const std::optional<std::vector<pluginspb::WorkerType>> &workerTypes)
{
    managementpb::WatchPluginStatusRequest request;
    // A missing list and an empty one give the same request, one without worker types; a repeated
    // field cannot express the difference.
    if (workerTypes) {
        for (const auto type : *workerTypes)
            request.add_worker_type(type);
    }
    return request;
}
