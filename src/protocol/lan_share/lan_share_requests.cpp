/*
 * Builds the request messages for LAN settings, peers, remote directories, finished deliveries and
 * analysis asset syncs. Each function fills one new message from its arguments and returns it;
 * nothing is sent or checked here. The sync is built in two steps: analysisAssetFilter decides
 * which assets are meant, and syncAnalysisAssetsRequest copies that filter and adds the peers and
 * the conflict policy.
 */
#include "protocol/lan_share/lan_share_requests.h"

namespace lanpb = tessaramundelion::facade::lan_share;

lanpb::UpdateLANConfigRequest updateLanConfigRequest(const LanConfigChange &change)
{
    lanpb::UpdateLANConfigRequest request;
    // This tests whether the optional holds a value, not the value itself. A switch explicitly set
    // to false is therefore still written, while an unset one leaves its field untouched; the same
    // holds for the four tests below.
    if (change.enabled)
        request.set_enabled(*change.enabled);
    if (change.shareCompute)
        request.set_share_compute(*change.shareCompute);
    if (change.shareKnowledge)
        request.set_share_knowledge(*change.shareKnowledge);
    if (change.shareAnalysisAssetSync)
        request.set_share_analysis_asset_sync(*change.shareAnalysisAssetSync);
    if (change.allowApiKeySharing)
        request.set_allow_api_key_sharing(*change.allowApiKeySharing);
    return request;
}

lanpb::ListPeersRequest listPeersRequest()
{
    lanpb::ListPeersRequest request;
    request.set_include_offline(true);
    return request;
}

lanpb::ListRemoteDirectoryRequest remoteDirectoryRequest(const QString &peerId, const QString &peerDisplayName,
                                                         const QString &shareId, const QString &remotePath)
{
    lanpb::ListRemoteDirectoryRequest request;
    auto *directory = request.mutable_directory();
    // Both mutable_peer calls return the same nested message, so the id and the display name end
    // up in one peer.
    directory->mutable_peer()->set_peer_id(peerId.toStdString());
    directory->mutable_peer()->set_display_name(peerDisplayName.toStdString());
    directory->set_share_id(shareId.toStdString());
    directory->set_remote_path(remotePath.toStdString());
    request.set_page_size(200);
    return request;
}

lanpb::ListCompletedLANDeliveriesRequest completedDeliveriesRequest(const QString &pageToken)
{
    lanpb::ListCompletedLANDeliveriesRequest request;
    request.set_page_size(100);
    // The token is passed on as given; the caller takes it from wherever it continues the list.
    request.set_page_token(pageToken.toStdString());
    return request;
}

lanpb::AnalysisAssetFilter analysisAssetFilter(
    const QString &spaceId, const std::vector<tessaramundelion::facade::analysis::AnalysisAssetType> &chosenTypes,
    const QString &language)
{
    using namespace tessaramundelion::facade::analysis;
    // Built once, on the first call, and then shared. A new asset type must be added here too, or
    // a sync without chosen types will leave it out.
    static const std::vector<AnalysisAssetType> allTypes{
        ANALYSIS_ASSET_TYPE_DICTIONARY_CUSTOM,   ANALYSIS_ASSET_TYPE_DICTIONARY_STOPWORDS,
        ANALYSIS_ASSET_TYPE_DICTIONARY_SYNONYMS, ANALYSIS_ASSET_TYPE_ENTITY_DICTIONARY,
        ANALYSIS_ASSET_TYPE_ENTITY_ALIASES,      ANALYSIS_ASSET_TYPE_ENTITY_EXTRACTION_RULES,
        ANALYSIS_ASSET_TYPE_RELATION_PREDICATES, ANALYSIS_ASSET_TYPE_RELATION_EXTRACTION_RULES,
        ANALYSIS_ASSET_TYPE_KG_SCHEMA,           ANALYSIS_ASSET_TYPE_DEPENDENCY_EXTRACTION_RULES,
        ANALYSIS_ASSET_TYPE_MODEL_PROFILE};
    lanpb::AnalysisAssetFilter filter;
    filter.set_space_id(spaceId.toStdString());
    // Chosen types are sent in the caller's order, with duplicates kept: two chosen types give two
    // entries, an empty choice gives the eleven above.
    for (const auto type : chosenTypes.empty() ? allTypes : chosenTypes)
        filter.add_types(type);
    filter.set_language(language.toStdString());
    filter.set_worker_type(tessaramundelion::client::plugins::WORKER_TYPE_ANALYSIS);
    return filter;
}

lanpb::SyncAnalysisAssetsWithPeersRequest syncAnalysisAssetsRequest(bool allEligible,
                                                                    const lanpb::AnalysisAssetFilter &filter,
                                                                    const QStringList &peerIds,
                                                                    AnalysisSyncConflictChoice conflict,
                                                                    int concurrencyLimit)
{
    lanpb::SyncAnalysisAssetsWithPeersRequest request;
    request.mutable_filter()->CopyFrom(filter);
    for (const QString &peerId : peerIds)
        request.add_peer_ids(peerId.toStdString());
    request.set_peer_scope(allEligible ? lanpb::ANALYSIS_SYNC_PEER_SCOPE_ALL_ELIGIBLE
                                       : lanpb::ANALYSIS_SYNC_PEER_SCOPE_SELECTED);
    // There is no default branch, so a new enumerator needs its own case here; without one the
    // policy field would stay unset.
    switch (conflict) {
    case AnalysisSyncConflictChoice::mergeAppendOnly:
        request.set_conflict_policy(lanpb::ANALYSIS_SYNC_CONFLICT_POLICY_MERGE_APPEND_ONLY);
        break;
    case AnalysisSyncConflictChoice::rejectIfRemoteOlder:
        request.set_conflict_policy(lanpb::ANALYSIS_SYNC_CONFLICT_POLICY_REJECT_IF_REMOTE_OLDER);
        break;
    case AnalysisSyncConflictChoice::overwrite:
        request.set_conflict_policy(lanpb::ANALYSIS_SYNC_CONFLICT_POLICY_OVERWRITE);
        break;
    }
    request.set_concurrency_limit(concurrencyLimit);
    // Fixed to false: callers cannot ask for a dry run through this function.
    request.set_dry_run(false);
    return request;
}
