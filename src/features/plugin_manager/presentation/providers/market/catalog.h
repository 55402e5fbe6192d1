#pragma once

#include "tessaramundelion/client/plugins/management/plugin_management.pb.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>

#include <functional>

using MarketPageFetcher =
    std::function<QCoro::Task<tessaramundelion::client::plugins::management::ListMarketPluginsResponse>(int page,
                                                                                                        int pageSize)>;
// Looks at each response and throws to reject it.
using MarketResponseInspector =
    std::function<void(const tessaramundelion::client::plugins::management::ListMarketPluginsResponse &)>;

inline constexpr int kMarketPageSize = 100;

// The whole market as one consistent catalogue, page after page from 1: a
// catalogue that changes under the paging fails as a whole (StateError).
QCoro::Task<QList<tessaramundelion::client::plugins::management::MarketPluginInfo>> collectMarketPluginPages(
    MarketPageFetcher fetchPage, MarketResponseInspector inspect);
