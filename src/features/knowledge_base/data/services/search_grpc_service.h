#pragma once

#include "core/connection/base_grpc_service.h"
#include "features/knowledge_base/data/services/search_rpc_scope.h"
#include "features/knowledge_base/domain/models/search_models.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

// The node agent's search service. This edition has no channel: a search
// fails with "gRPC service unavailable" before a request exists and the LAN
// listing fails where it takes the channel.
class SearchGrpcService final : public BaseGrpcService
{
public:
    static SearchGrpcService &instance();

    QCoro::Task<SearchPageResult> search(SearchParams params, std::shared_ptr<SearchRpcScope> cancellation);
    QCoro::Task<LanSearchCatalog> listLanTargets(std::shared_ptr<SearchRpcScope> scope);

    std::chrono::seconds timeout() const { return m_timeout; }

private:
    SearchGrpcService();

    std::chrono::seconds m_timeout{15};
    bool m_flag = false;
};
