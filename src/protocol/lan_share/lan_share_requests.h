#pragma once

#include "tessaramundelion/facade/lan_share/lan_share.pb.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

// The LAN switches a settings change turns; unset ones stay off the wire.
struct LanConfigChange
{
    std::optional<bool> enabled;
    std::optional<bool> shareCompute;
    std::optional<bool> shareKnowledge;
    std::optional<bool> shareAnalysisAssetSync;
    std::optional<bool> allowApiKeySharing;
};

tessaramundelion::facade::lan_share::UpdateLANConfigRequest updateLanConfigRequest(const LanConfigChange &change);

// Peer lists always include offline peers.
tessaramundelion::facade::lan_share::ListPeersRequest listPeersRequest();

// One directory of a peer's share, 200 entries per page.
tessaramundelion::facade::lan_share::ListRemoteDirectoryRequest remoteDirectoryRequest(const QString &peerId,
                                                                                       const QString &peerDisplayName,
                                                                                       const QString &shareId,
                                                                                       const QString &remotePath);

tessaramundelion::facade::lan_share::ListCompletedLANDeliveriesRequest completedDeliveriesRequest(
    const QString &pageToken);

// The asset types of a sync: the chosen ones, or all eleven in their order when none are chosen.
tessaramundelion::facade::lan_share::AnalysisAssetFilter analysisAssetFilter(
    const QString &spaceId, const std::vector<tessaramundelion::facade::analysis::AnalysisAssetType> &chosenTypes,
    const QString &language);

enum class AnalysisSyncConflictChoice { mergeAppendOnly, rejectIfRemoteOlder, overwrite };

// A pull of the filtered assets from the listed peers, or from every eligible
// peer when allEligible is set (then the ids are sent as given, normally none).
tessaramundelion::facade::lan_share::SyncAnalysisAssetsWithPeersRequest syncAnalysisAssetsRequest(
    bool allEligible, const tessaramundelion::facade::lan_share::AnalysisAssetFilter &filter,
    const QStringList &peerIds, AnalysisSyncConflictChoice conflict, int concurrencyLimit);
