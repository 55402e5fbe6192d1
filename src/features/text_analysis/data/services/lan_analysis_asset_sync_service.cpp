/*
 * Carries the sync screens' three requests to the node agent: each method builds its arguments
 * from plain values, hands them to the injected transport and awaits the answer. The bulk sync
 * sends one request message, the diff a filter with a peer id, and the pull a manifest with a wire
 * policy. Errors of the bulk sync reach the awaiting caller as thrown, while the diff and the pull
 * turn transport errors into LAN failures first.
 */
#include "features/text_analysis/data/services/lan_analysis_asset_sync_service.h"

#include "core/connection/grpc_transport_error.h"
#include "core/log/log.h"
#include "features/lan_sharing/data/services/lan_grpc_failure.h"
#include "protocol/lan_share/lan_share_requests.h"

namespace lanpb = tessaramundelion::facade::lan_share;

namespace {

// Built on the first call, so the logger does not depend on the order in which the program's
// globals are set up.
const TaggedLogger &syncLogger()
{
    static const TaggedLogger log(QStringLiteral("LanAssetSync"));
    return log;
}

// The merge case leaves the switch and shares the last return with a value outside the enum, so an
// unknown policy merges instead of overwriting. analysisSyncPolicyWire maps the same policies for
// the pull; a new policy needs a case in both.
AnalysisSyncConflictChoice conflictChoice(AnalysisSyncPolicy policy)
{
    switch (policy) {
    case AnalysisSyncPolicy::rejectOlder:
        return AnalysisSyncConflictChoice::rejectIfRemoteOlder;
    case AnalysisSyncPolicy::overwrite:
        return AnalysisSyncConflictChoice::overwrite;
    case AnalysisSyncPolicy::mergeAppendOnly:
        break;
    }
    return AnalysisSyncConflictChoice::mergeAppendOnly;
}

} // namespace

LanAnalysisAssetSyncClient::~LanAnalysisAssetSyncClient() = default;

LanAnalysisAssetSyncTransport::~LanAnalysisAssetSyncTransport() = default;

QCoro::Task<> LanAnalysisAssetSyncTransport::sync(lanpb::SyncAnalysisAssetsWithPeersRequest)
{
    // The co_return below makes this a coroutine, so an exception thrown here is kept in the task
    // and comes out at the caller's co_await, not at the call.
    takeLiteNodeAgentChannel();
    co_return;
}

QCoro::Task<AnalysisAssetDiffView> LanAnalysisAssetSyncTransport::diff(lanpb::AnalysisAssetFilter, QString)
{
    takeLiteNodeAgentChannel();
    co_return {};
}

QCoro::Task<AnalysisAssetApplyResult> LanAnalysisAssetSyncTransport::pull(AnalysisAssetManifestView, QString,
                                                                          lanpb::AnalysisSyncConflictPolicy)
{
    takeLiteNodeAgentChannel();
    co_return {};
}

LanAnalysisAssetSyncService::LanAnalysisAssetSyncService(std::shared_ptr<LanAnalysisAssetSyncTransport> transport)
    : BaseGrpcService(QStringLiteral("LanAnalysisAssetSyncService"))
    , m_transport(std::move(transport))
{
}

LanAnalysisAssetSyncService &LanAnalysisAssetSyncService::instance()
{
    static LanAnalysisAssetSyncService service(std::make_shared<LanAnalysisAssetSyncTransport>());
    return service;
}

QCoro::Task<> LanAnalysisAssetSyncService::syncWithPeers(bool allEligible,
                                                         std::vector<AnalysisAssetTypeValue> assetTypes,
                                                         int concurrencyLimit, QString language, QStringList peerIds,
                                                         AnalysisSyncPolicy policy, QString spaceId)
{
    const lanpb::AnalysisAssetFilter filter = analysisAssetFilter(spaceId, assetTypes, language);
    auto call = m_transport->sync(
        syncAnalysisAssetsRequest(allEligible, filter, peerIds, conflictChoice(policy), concurrencyLimit));
    co_await call;
}

QCoro::Task<AnalysisAssetDiffView> LanAnalysisAssetSyncService::diffWithPeer(
    std::vector<AnalysisAssetTypeValue> assetTypes, QString language, QString peerId, QString spaceId)
{
    // The try spans the call and the await, because an error from a coroutine transport surfaces
    // only when its task is awaited.
    try {
        auto call = m_transport->diff(analysisAssetFilter(spaceId, assetTypes, language), std::move(peerId));
        AnalysisAssetDiffView diff = co_await call;
        co_return diff;
    } catch (const GrpcTransportError &error) {
        // This call has to leave by throwing: the coroutine has no result to return once the catch
        // block ends.
        throwLanTransportFailure(*this, syncLogger(), QStringLiteral("diffWithPeer"), error);
    }
}

QCoro::Task<AnalysisAssetApplyResult> LanAnalysisAssetSyncService::pullFromPeer(AnalysisAssetManifestView manifest,
                                                                                QString peerId,
                                                                                AnalysisSyncPolicy policy)
{
    try {
        // The transport takes the protobuf enum here, hence analysisSyncPolicyWire and not
        // conflictChoice, which serves the request builder of the bulk sync.
        auto call = m_transport->pull(std::move(manifest), std::move(peerId), analysisSyncPolicyWire(policy));
        AnalysisAssetApplyResult result = co_await call;
        co_return result;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, syncLogger(), QStringLiteral("pullFromPeer"), error);
    }
}
