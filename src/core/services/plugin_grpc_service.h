/*
 * Gives the rest of the program one shared object per node agent service. Callers go through
 * instance() and await the returned task, which is also where a failure shows; watching plug-in
 * status returns a stream instead. The static builders use no object state, so a request's
 * contents can be examined without a service or a connection.
 */
#pragma once

#include "core/async/stream.h"
#include "core/connection/base_grpc_service.h"
#include "core/services/system_info.h"

#include "tessaramundelion/client/plugins/management/plugin_management.pb.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

// The node agent's plug-in management: market, installation, start, status and
// notices. Requests are built first; taking the client then fails in this edition.
class PluginGrpcService final : public BaseGrpcService
{
public:
    using WorkerType = tessaramundelion::client::plugins::WorkerType;
    using DevicePreference = tessaramundelion::client::plugins::management::PluginDevicePreference;
    using InstalledInfo = tessaramundelion::client::plugins::management::InstalledPluginInfo;

    static PluginGrpcService &instance();

    QCoro::Task<tessaramundelion::client::plugins::management::ListInstalledPluginsResponse> listInstalledPlugins();
    // A missing or empty keyword asks for the market without one.
    QCoro::Task<tessaramundelion::client::plugins::management::ListMarketPluginsResponse> listMarketPlugins(
        const std::optional<QString> &keyword, int page, int pageSize);
    // An empty version means that none is named in the request.
    QCoro::Task<InstalledInfo> installPlugin(const QString &pluginId, DevicePreference devicePreference,
                                             const QString &version, WorkerType workerType);
    // pluginId may be empty; the request then names only the worker type.
    QCoro::Task<tessaramundelion::client::plugins::management::StartPluginResponse> startPlugin(
        WorkerType workerType, const QString &pluginId);
    // Throws from the call itself when the client cannot be had, so a handler on the stream does
    // not see that failure.
    Stream<InstalledInfo> watchPluginStatus(const std::optional<std::vector<WorkerType>> &workerTypes = std::nullopt);
    QCoro::Task<tessaramundelion::client::plugins::management::ListInstalledPluginNoticesResponse>
    listInstalledPluginNotices();
    // Takes the client before it builds the request, so a failure there leaves the arguments
    // unused.
    QCoro::Task<tessaramundelion::client::plugins::management::ReadInstalledPluginNoticeResponse>
    readInstalledPluginNotice(const QString &id, const QString &relativePath, const QString &expectedSha256,
                              const QString &subjectSha256);

    // The requests the operations send.
    static tessaramundelion::client::plugins::management::ListInstalledPluginsRequest listInstalledRequest();
    // The sort order and the updatable filter are fixed; only the keyword and the paging vary.
    static tessaramundelion::client::plugins::management::ListMarketPluginsRequest listMarketRequest(
        const std::optional<QString> &keyword, int page, int pageSize);
    static tessaramundelion::client::plugins::management::InstallPluginRequest installRequest(
        const QString &pluginId, DevicePreference devicePreference, const QString &version, WorkerType workerType);
    static tessaramundelion::client::plugins::management::StartPluginRequest startRequest(WorkerType workerType,
                                                                                          const QString &pluginId);
    static tessaramundelion::client::plugins::management::WatchPluginStatusRequest watchRequest(
        const std::optional<std::vector<WorkerType>> &workerTypes);
    // Both hashes are sent as given; nothing is computed or compared here.
    static tessaramundelion::client::plugins::management::ReadInstalledPluginNoticeRequest readNoticeRequest(
        const QString &id, const QString &relativePath, const QString &expectedSha256, const QString &subjectSha256);

private:
    // Private, so that instance() is the way to reach the service.
    PluginGrpcService();
};

// The node agent's system information. This edition offers no call: its
// stream ends at once without a value.
class SystemInfoGrpcService final : public BaseGrpcService
{
public:
    static SystemInfoGrpcService &instance();
    Stream<SystemInfo> systemInfoStream() const;

private:
    SystemInfoGrpcService();
};
