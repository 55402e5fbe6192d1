/*
 * Builds the protobuf requests for plug-in management and asks NodeAgentConnector for the client
 * each operation needs. The static builders hold the rules on which fields are set, so those rules
 * stay apart from the connection. The coroutine operations deliver their exceptions through the
 * returned task, while watchPluginStatus() is a plain function and throws straight from the call.
 * The two services here share no state with each other; each is a single object reached through
 * its own instance().
 */
#include "core/services/plugin_grpc_service.h"

#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"

namespace mgmt = tessaramundelion::client::plugins::management;

PluginGrpcService &PluginGrpcService::instance()
{
    // Built on the first call and shared from then on; the language makes this initialisation
    // thread-safe.
    static PluginGrpcService service;
    return service;
}

PluginGrpcService::PluginGrpcService()
    : BaseGrpcService(QStringLiteral("PluginGrpcService"))
{
}

mgmt::ListInstalledPluginsRequest PluginGrpcService::listInstalledRequest()
{
    mgmt::ListInstalledPluginsRequest request;
    request.set_include_runtime_status(true);
    return request;
}

mgmt::ListMarketPluginsRequest PluginGrpcService::listMarketRequest(const std::optional<QString> &keyword, int page,
                                                                    int pageSize)
{
    mgmt::ListMarketPluginsRequest request;
    request.set_sort_by(mgmt::MARKET_SORT_BY_POPULAR);
    // Both paging values go into the request exactly as the caller gave them.
    request.set_page(page);
    request.set_page_size(pageSize);
    request.set_only_updatable(false);
    // An absent keyword and an empty one are treated alike: for nullopt and "" the field stays
    // unset, while a keyword such as "ocr" is sent as UTF-8.
    if (keyword && !keyword->isEmpty())
        request.set_keyword(keyword->toStdString());
    return request;
}

mgmt::InstallPluginRequest PluginGrpcService::installRequest(const QString &pluginId, DevicePreference devicePreference,
                                                             const QString &version, WorkerType workerType)
{
    mgmt::InstallPluginRequest request;
    request.set_plugin_id(pluginId.toStdString());
    // Fixed here, so an installation asked for through this builder always includes the start.
    request.set_auto_start(true);
    // An empty version leaves the field unset instead of sending an empty string.
    if (!version.isEmpty())
        request.set_version(version.toStdString());
    request.set_worker_type(workerType);
    request.set_device_preference(devicePreference);
    return request;
}

mgmt::StartPluginRequest PluginGrpcService::startRequest(WorkerType workerType, const QString &pluginId)
{
    mgmt::StartPluginRequest request;
    request.set_worker_type(workerType);
    // Without an id the request carries the worker type alone.
    if (!pluginId.isEmpty())
        request.set_plugin_id(pluginId.toStdString());
    return request;
}

mgmt::WatchPluginStatusRequest PluginGrpcService::watchRequest(
    const std::optional<std::vector<WorkerType>> &workerTypes)
{
    mgmt::WatchPluginStatusRequest request;
    // nullopt and an empty list give the same message, one with no worker types; a list of two
    // adds two entries in the list's order, and duplicates are kept.
    if (workerTypes) {
        for (WorkerType type : *workerTypes)
            request.add_worker_type(type);
    }
    return request;
}

mgmt::ReadInstalledPluginNoticeRequest PluginGrpcService::readNoticeRequest(const QString &id,
                                                                            const QString &relativePath,
                                                                            const QString &expectedSha256,
                                                                            const QString &subjectSha256)
{
    // All four parameters are plain strings, so swapping the two hashes still compiles; the
    // subject's hash is the last parameter but is set second.
    mgmt::ReadInstalledPluginNoticeRequest request;
    request.set_id(id.toStdString());
    request.set_subject_sha256(subjectSha256.toStdString());
    request.set_relative_path(relativePath.toStdString());
    request.set_expected_sha256(expectedSha256.toStdString());
    return request;
}

// Every operation builds its request, then takes its client; a transport
// failure of the call becomes a public failure, anything else passes through.
// In this edition taking the client throws the lite state error.

QCoro::Task<mgmt::ListInstalledPluginsResponse> PluginGrpcService::listInstalledPlugins()
{
    const auto request = listInstalledRequest();
    Q_UNUSED(request);
    try {
        NodeAgentConnector::instance().pluginManagementStatusClient();
    } catch (const GrpcTransportError &error) {
        // Thrown inside a coroutine, so the caller meets it when awaiting the task, not when
        // calling the function.
        throw handleGrpcError(error);
    }
    co_return mgmt::ListInstalledPluginsResponse();
}

QCoro::Task<mgmt::ListMarketPluginsResponse> PluginGrpcService::listMarketPlugins(const std::optional<QString> &keyword,
                                                                                  int page, int pageSize)
{
    // The task starts at once and the request copies keyword before any suspension, so the
    // reference parameter need not outlive the call. A co_await placed above this line would end
    // that.
    const auto request = listMarketRequest(keyword, page, pageSize);
    Q_UNUSED(request);
    try {
        NodeAgentConnector::instance().pluginManagementMarketClient();
    } catch (const GrpcTransportError &error) {
        throw handleGrpcError(error);
    }
    co_return mgmt::ListMarketPluginsResponse();
}

QCoro::Task<PluginGrpcService::InstalledInfo> PluginGrpcService::installPlugin(const QString &pluginId,
                                                                               DevicePreference devicePreference,
                                                                               const QString &version,
                                                                               WorkerType workerType)
{
    const auto request = installRequest(pluginId, devicePreference, version, workerType);
    Q_UNUSED(request);
    NodeAgentConnector::instance().pluginManagementMarketClient();
    co_return InstalledInfo();
}

QCoro::Task<mgmt::StartPluginResponse> PluginGrpcService::startPlugin(WorkerType workerType, const QString &pluginId)
{
    const auto request = startRequest(workerType, pluginId);
    Q_UNUSED(request);
    try {
        NodeAgentConnector::instance().pluginManagementControlClient();
    } catch (const GrpcTransportError &error) {
        throw handleGrpcError(error);
    }
    co_return mgmt::StartPluginResponse();
}

Stream<PluginGrpcService::InstalledInfo> PluginGrpcService::watchPluginStatus(
    const std::optional<std::vector<WorkerType>> &workerTypes)
{
    // This is not a coroutine: an exception from taking the client leaves the call itself and does
    // not arrive as a stream error.
    const auto request = watchRequest(workerTypes);
    Q_UNUSED(request);
    NodeAgentConnector::instance().pluginManagementStatusClient();
    return {};
}

QCoro::Task<mgmt::ListInstalledPluginNoticesResponse> PluginGrpcService::listInstalledPluginNotices()
{
    try {
        NodeAgentConnector::instance().pluginManagementStatusClient();
    } catch (const GrpcTransportError &error) {
        throw handleGrpcError(error);
    }
    co_return mgmt::ListInstalledPluginNoticesResponse();
}

QCoro::Task<mgmt::ReadInstalledPluginNoticeResponse> PluginGrpcService::readInstalledPluginNotice(
    const QString &id, const QString &relativePath, const QString &expectedSha256, const QString &subjectSha256)
{
    // The client comes first here: without it no request is built.
    try {
        NodeAgentConnector::instance().pluginManagementStatusClient();
    } catch (const GrpcTransportError &error) {
        throw handleGrpcError(error);
    }
    const auto request = readNoticeRequest(id, relativePath, expectedSha256, subjectSha256);
    Q_UNUSED(request);
    co_return mgmt::ReadInstalledPluginNoticeResponse();
}

SystemInfoGrpcService &SystemInfoGrpcService::instance()
{
    // A separate object from the plug-in service, likewise created on first use.
    static SystemInfoGrpcService service;
    return service;
}

SystemInfoGrpcService::SystemInfoGrpcService()
    : BaseGrpcService(QStringLiteral("SystemInfoGrpcService"))
{
}

Stream<SystemInfo> SystemInfoGrpcService::systemInfoStream() const
{
    // Closed before its stream is handed out, so a subscriber receives no value.
    // AsyncElement::adopt() listens for values and errors only, which is why a provider built on
    // this stream stays loading.
    StreamController<SystemInfo> controller(StreamKind::broadcast);
    controller.close();
    return controller.stream();
}
