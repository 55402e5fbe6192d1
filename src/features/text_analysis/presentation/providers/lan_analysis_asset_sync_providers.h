#pragma once

#include "core/state/providers.h"
#include "core/state/value_notifier.h"
#include "features/lan_sharing/domain/models/lan_peer_models.h"
#include "features/text_analysis/data/services/lan_analysis_asset_sync_service.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

extern const Provider<LanAnalysisAssetSyncClient *> lanAnalysisAssetSyncServiceProvider;

// The online peers that offer analysis-asset sync now, in the list's order;
// none while the peer list loads or after it failed.
extern const Provider<QList<LanPeerInfo>> analysisAssetSyncPeersProvider;

inline QString noAnalysisAssetSyncSearch()
{
    return {};
}
inline std::optional<QString> noAnalysisAssetSyncPeer()
{
    return std::nullopt;
}
inline AnalysisAssetSyncScope allAnalysisAssetSyncScope()
{
    return AnalysisAssetSyncScope::all;
}

// The search text and the scope start afresh whenever the tab is shown again.
extern const NotifierProvider<ValueNotifier<QString, noAnalysisAssetSyncSearch>> analysisAssetSyncPeerSearchProvider;
// The eligible peers matching the search text; an empty text keeps all.
extern const Provider<QList<LanPeerInfo>> filteredAnalysisAssetSyncPeersProvider;
// The chosen peer's node id; kept while the application runs.
extern const NotifierProvider<ValueNotifier<std::optional<QString>, noAnalysisAssetSyncPeer>>
    selectedAnalysisAssetSyncPeerProvider;
extern const NotifierProvider<ValueNotifier<AnalysisAssetSyncScope, allAnalysisAssetSyncScope>>
    selectedAnalysisAssetSyncScopeProvider;

// One comparison with a peer, fetched once and kept until invalidated.
extern const FutureProviderFamily<AnalysisAssetDiffView, LanAnalysisAssetSyncDiffQuery>
    lanAnalysisAssetSyncDiffProvider;

// Runs one pull or sync at a time (the screens disable their controls while
// one runs) and reports its outcome as a notice. The policy survives every run.
class LanAnalysisAssetSyncOperationNotifier final : public Notifier<LanAnalysisAssetSyncOperationState>
{
public:
    static constexpr int kConcurrencyLimit = 2;

    LanAnalysisAssetSyncOperationState build() override { return {}; }

    void setPolicy(AnalysisSyncPolicy policy);
    QCoro::Task<> pull(AnalysisAssetManifestView manifest, QString language, QString peerId, AnalysisSyncPolicy policy,
                       AnalysisAssetSyncScope scope, QString spaceId);
    QCoro::Task<> syncPeers(QString language, QStringList peerIds, AnalysisAssetSyncScope scope, QString spaceId,
                            bool allEligible = false);

private:
    using Action = std::function<QCoro::Task<>(LanAnalysisAssetSyncClient &, AnalysisSyncPolicy)>;
    QCoro::Task<> run(Action action, QString language, QString peerId, AnalysisAssetSyncScope scope, QString spaceId,
                      QString successMessage);
    void invalidate(const QString &language, const QString &peerId, AnalysisAssetSyncScope scope,
                    const QString &spaceId);
};

extern const NotifierProvider<LanAnalysisAssetSyncOperationNotifier> lanAnalysisAssetSyncOperationProvider;
