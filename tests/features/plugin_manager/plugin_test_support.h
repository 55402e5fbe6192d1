/*
 * Builds plug-in messages for tests and stands in for the plug-in service without a network. A
 * test fills the answer fields of FakePluginService, lets the code under test call it, and then
 * checks the counters and recorded arguments. Operations do not change the answers: a test that
 * needs a plug-in to appear as installed must set that itself.
 */
#pragma once

#include "base/errors.h"
#include "features/plugin_manager/presentation/providers/plugin_manager_providers.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace pm = tessaramundelion::client::plugins::management;
namespace plugins = tessaramundelion::client::plugins;

// The id doubles as the display name.
inline pm::MarketPluginInfo marketEntry(const QString &id, bool installed = false,
                                        plugins::WorkerType workerType = plugins::WORKER_TYPE_TEXT_EMBEDDING)
{
    pm::MarketPluginInfo entry;
    entry.mutable_info()->set_plugin_id(id.toStdString());
    entry.mutable_info()->set_name(id.toStdString());
    entry.mutable_info()->set_version("1.0.0");
    entry.mutable_info()->set_worker_type(workerType);
    entry.set_installed(installed);
    return entry;
}

// Name and version stay unset and read as empty strings.
inline pm::InstalledPluginInfo installedEntry(const QString &id, plugins::WorkerType workerType,
                                              plugins::WorkerStatus status)
{
    pm::InstalledPluginInfo entry;
    entry.mutable_info()->set_plugin_id(id.toStdString());
    entry.mutable_info()->set_worker_type(workerType);
    entry.set_run_status(status);
    return entry;
}

// A plug-in service answering from fields; it counts the operations.
class FakePluginService final : public PluginManagementOperations
{
public:
    QList<pm::MarketPluginInfo> market;
    pm::ListInstalledPluginsResponse installed;
    // When set, installPlugin throws a StateError with this text.
    std::optional<QString> installFailure;
    pm::StartPluginResponse startAnswer;
    QStringList installs;
    QStringList starts;
    // Parallel to starts: the same index belongs to the same call.
    QList<WorkerType> startedWorkerTypes;
    int marketCalls = 0;
    // One element per market call, nullopt where no keyword was given.
    QList<std::optional<QString>> keywords;
    int installedCalls = 0;

    QCoro::Task<pm::ListInstalledPluginsResponse> listInstalledPlugins() override
    {
        ++installedCalls;
        // A copy: co_return of a member would move it out.
        const pm::ListInstalledPluginsResponse answer = installed;
        co_return answer;
    }
    // A keyword keeps the entries whose id contains it.
    QCoro::Task<pm::ListMarketPluginsResponse> listMarketPlugins(std::optional<QString> keyword, int page,
                                                                 int pageSize) override
    {
        ++marketCalls;
        keywords << keyword;
        QList<pm::MarketPluginInfo> hits;
        for (const pm::MarketPluginInfo &entry : market) {
            // The match is case-sensitive, and an empty keyword keeps every entry.
            if (!keyword || QString::fromStdString(entry.info().plugin_id()).contains(*keyword))
                hits << entry;
        }
        pm::ListMarketPluginsResponse response;
        // The total counts all hits, not just those on this page.
        response.set_total(hits.size());
        response.set_page(page);
        response.set_page_size(pageSize);
        response.mutable_catalog_status()->set_snapshot_id("s1");
        // Pages count from 1. With 25 hits and a page size of 20, page 2 covers indexes 20 to 24;
        // a page past the end is empty.
        for (int i = (page - 1) * pageSize; i < qMin(int(hits.size()), page * pageSize); ++i)
            *response.add_plugins() = hits.at(i);
        co_return response;
    }
    QCoro::Task<PluginGrpcService::InstalledInfo> installPlugin(QString pluginId, PluginGrpcService::DevicePreference,
                                                                QString, WorkerType) override
    {
        // Recorded before the failure check, so failed attempts are listed too.
        installs << pluginId;
        if (installFailure)
            throw StateError(*installFailure);
        co_return PluginGrpcService::InstalledInfo{};
    }
    QCoro::Task<pm::StartPluginResponse> startPlugin(WorkerType workerType, QString pluginId) override
    {
        starts << pluginId;
        startedWorkerTypes << workerType;
        const pm::StartPluginResponse answer = startAnswer;
        co_return answer;
    }
    Stream<PluginGrpcService::InstalledInfo> watchPluginStatus() override { return {}; }
};
