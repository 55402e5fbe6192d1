#pragma once

#include "tessaramundelion/client/plugins/management/plugin_management.pb.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

// One page of the market, most popular first, 100 entries a page; the
// keyword only when non-empty.
tessaramundelion::client::plugins::management::ListMarketPluginsRequest marketPageRequest(const QString &keyword,
                                                                                          int page);

// Installs and starts a market entry on the automatically chosen device.
tessaramundelion::client::plugins::management::InstallPluginRequest installPluginRequest(
    const QString &pluginId, const QString &version, tessaramundelion::client::plugins::WorkerType workerType);

// The plug-in id travels (as field 20) only when non-empty.
tessaramundelion::client::plugins::management::StartPluginRequest startPluginRequest(
    tessaramundelion::client::plugins::WorkerType workerType, const QString &pluginId);

tessaramundelion::client::plugins::management::ListInstalledPluginsRequest installedPluginsRequest();

tessaramundelion::client::plugins::management::WatchPluginStatusRequest watchPluginStatusRequest(
    const std::optional<std::vector<tessaramundelion::client::plugins::WorkerType>> &workerTypes);
