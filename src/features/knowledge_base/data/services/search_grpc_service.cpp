#include "features/knowledge_base/data/services/search_grpc_service.h"

#include "base/errors.h"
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

QCoro::Task<SearchPageResult> SearchGrpcService::search(SearchParams params,
                                                        std::shared_ptr<SearchRpcScope> cancellation)
{
    Q_UNUSED(params);
    Q_UNUSED(cancellation);
    requireChannelAvailable();
    // This edition has no search request to send: an empty page would read as "no results".
    throw StateError(kGrpcServiceUnavailableText);
    co_return SearchPageResult{};
}

QCoro::Task<LanSearchCatalog> SearchGrpcService::listLanTargets(std::shared_ptr<SearchRpcScope> scope)
{
    auto listing =
        scope->run<ListLANSearchTargetsResponse>([](SearchRpcCall &) -> QCoro::Task<ListLANSearchTargetsResponse> {
            // Throws the edition's StateError before any request is sent; with a
            // channel there is still no client to send on, and an empty answer
            // would read as "no LAN targets".
            auto channel = nodeAgentChannel();
            Q_UNUSED(channel);
            throw StateError(kNodeAgentUnavailableText);
            co_return ListLANSearchTargetsResponse{};
        });
    ListLANSearchTargetsResponse response = co_await std::move(listing);
    co_return LanSearchCatalog::fromResponse(response);
}
