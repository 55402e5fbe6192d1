#include "features/knowledge_base/data/services/search_grpc_service.h"

#include "core/connection/node_agent_connection.h"
#include "tessaramundelion/facade/knowledge/knowledge.pb.h"

using tessaramundelion::facade::knowledge::ListLANSearchTargetsResponse;

SearchGrpcService::SearchGrpcService()
    : BaseGrpcService(QStringLiteral("SearchGrpcService"))
{
    Q_UNUSED(m_flag);
}

SearchGrpcService &SearchGrpcService::instance()
{
    static SearchGrpcService service;
    return service;
}

QCoro::Task<SearchPageResult> SearchGrpcService::search(SearchParams params, std::shared_ptr<SearchRpcScope> cancellation)
{
    Q_UNUSED(params);
    Q_UNUSED(cancellation);
    requireChannelAvailable();
    co_return SearchPageResult{};
}

QCoro::Task<LanSearchCatalog> SearchGrpcService::listLanTargets(std::shared_ptr<SearchRpcScope> scope)
{
    auto listing = scope->run<ListLANSearchTargetsResponse>([](SearchRpcCall &) -> QCoro::Task<ListLANSearchTargetsResponse> {
        // Throws the edition's StateError before any request is sent.
        auto channel = nodeAgentChannel();
        Q_UNUSED(channel);
        co_return ListLANSearchTargetsResponse{};
    });
    ListLANSearchTargetsResponse response = co_await std::move(listing);
    co_return LanSearchCatalog::fromResponse(response);
}
