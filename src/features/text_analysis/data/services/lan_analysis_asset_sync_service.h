#pragma once

#include "core/connection/base_grpc_service.h"
#include "features/text_analysis/domain/models/analysis_asset_sync_models.h"

#include <QCoro/QCoroTask>

#include <QtCore/QStringList>

#include <memory>
#include <vector>

// What the sync screens ask of the node agent: pull-only, nothing is written
// to a peer. Tests replace it through lanAnalysisAssetSyncServiceProvider.
class LanAnalysisAssetSyncClient
{
public:
    virtual ~LanAnalysisAssetSyncClient();

    // Pulls the filtered assets from the listed peers, or from every eligible
    // peer when allEligible is set; no types means all of them.
    virtual QCoro::Task<> syncWithPeers(bool allEligible, std::vector<AnalysisAssetTypeValue> assetTypes,
                                        int concurrencyLimit, QString language, QStringList peerIds,
                                        AnalysisSyncPolicy policy, QString spaceId) = 0;
    virtual QCoro::Task<AnalysisAssetDiffView> diffWithPeer(std::vector<AnalysisAssetTypeValue> assetTypes,
                                                            QString language, QString peerId, QString spaceId) = 0;
    virtual QCoro::Task<AnalysisAssetApplyResult> pullFromPeer(AnalysisAssetManifestView manifest, QString peerId,
                                                               AnalysisSyncPolicy policy) = 0;
};

// The node agent's side of the three calls; a failed call throws
// GrpcTransportError. The base forms take the node-agent channel, which
// throws this edition's unavailable-service error before any request.
class LanAnalysisAssetSyncTransport
{
public:
    virtual ~LanAnalysisAssetSyncTransport();
    virtual QCoro::Task<> sync(tessaramundelion::facade::lan_share::SyncAnalysisAssetsWithPeersRequest request);
    virtual QCoro::Task<AnalysisAssetDiffView> diff(tessaramundelion::facade::lan_share::AnalysisAssetFilter filter,
                                                    QString peerId);
    virtual QCoro::Task<AnalysisAssetApplyResult> pull(
        AnalysisAssetManifestView manifest, QString peerId,
        tessaramundelion::facade::lan_share::AnalysisSyncConflictPolicy policy);
};

// Transport failures of the diff and the pull are logged under "LanAssetSync"
// and thrown as the public failure; any other error passes unchanged.
class LanAnalysisAssetSyncService final : public BaseGrpcService, public LanAnalysisAssetSyncClient
{
public:
    explicit LanAnalysisAssetSyncService(std::shared_ptr<LanAnalysisAssetSyncTransport> transport);

    static LanAnalysisAssetSyncService &instance();

    QCoro::Task<> syncWithPeers(bool allEligible, std::vector<AnalysisAssetTypeValue> assetTypes, int concurrencyLimit,
                                QString language, QStringList peerIds, AnalysisSyncPolicy policy,
                                QString spaceId) override;
    QCoro::Task<AnalysisAssetDiffView> diffWithPeer(std::vector<AnalysisAssetTypeValue> assetTypes, QString language,
                                                    QString peerId, QString spaceId) override;
    QCoro::Task<AnalysisAssetApplyResult> pullFromPeer(AnalysisAssetManifestView manifest, QString peerId,
                                                       AnalysisSyncPolicy policy) override;

private:
    std::shared_ptr<LanAnalysisAssetSyncTransport> m_transport;
};
