/*
 * Turns a LAN catalogue answer into a list of checked targets, and builds the request for a
 * knowledge base's directory watches. Reading is all or nothing: the first bad or repeated target
 * throws, so a caller never gets a partial list. Accepted targets keep the order of the answer.
 */
#include "protocol/knowledge/lan_search_catalogue.h"

#include "base/errors.h"

#include <algorithm>
#include <set>
#include <utility>

namespace knowledgepb = tessaramundelion::facade::knowledge;

std::vector<knowledgepb::LANSearchTargetInfo> readLanSearchCatalogue(
    const knowledgepb::ListLANSearchTargetsResponse &response)
{
    if (!response.success())
        throw StateError(QStringLiteral("LAN 目录不可用"));
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<knowledgepb::LANSearchTargetInfo> targets;
    for (const auto &info : response.targets()) {
        const auto &target = info.target();
        const std::string &digest = target.execution_identity_sha256();
        const bool allZero = std::all_of(digest.begin(), digest.end(), [](char byte) { return byte == 0; });
        if (target.peer_node_id().empty() || target.knowledge_base_id().empty() || digest.size() != 32 || allZero)
            throw StateError(QStringLiteral("LAN 目录引用非法"));
        // The second member of the result is false when the pair is already in the set. One peer
        // may appear with several knowledge bases; the digest plays no part.
        if (!seen.emplace(target.peer_node_id(), target.knowledge_base_id()).second)
            throw StateError(QStringLiteral("LAN 目录身份重复"));
        targets.push_back(info);
    }
    return targets;
}

knowledgepb::ListDirectoryWatchesRequest directoryWatchesRequest(const std::string &knowledgeBaseId)
{
    knowledgepb::ListDirectoryWatchesRequest request;
    request.set_knowledge_base_id(knowledgeBaseId);
    request.set_page_size(100);
    return request;
}
