/*
 * Holds the state behind asset syncing. The LAN peer list passes through an eligibility filter and
 * then a search filter, and comparisons are fetched per query. Pulls and bulk syncs each wrap
 * their client call in an action and give it to run, which marks the state as running, awaits the
 * action, invalidates the views it may have changed and raises a notice. Diffs, pulls and syncs
 * all get their client from one provider, so replacing it there changes all three.
 */
#include "features/text_analysis/presentation/providers/lan_analysis_asset_sync_providers.h"

#include "base/errors.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "features/lan_sharing/presentation/providers/lan_peers_providers.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_queries.h"

#include <exception>

const Provider<QList<LanPeerInfo>> analysisAssetSyncPeersProvider{[](Ref &ref) {
    const AsyncValue<QList<LanPeerInfo>> peers = ref.watch(lanPeersProvider);
    QList<LanPeerInfo> eligible;
    // Any one of these gives an empty list, even if an older value is still held while loading or
    // after an error. The dereference below relies on the hasValue check.
    if (peers.isLoading() || peers.hasError() || !peers.hasValue())
        return eligible;
    for (const LanPeerInfo &peer : *peers.valueOrNull()) {
        if (peer.online && peer.hasServiceCapability(LanServiceCapabilityType::analysisAssetSync))
            eligible << peer;
    }
    return eligible;
}};

const NotifierProvider<ValueNotifier<QString, noAnalysisAssetSyncSearch>> analysisAssetSyncPeerSearchProvider{
    {.autoDispose = true}};

const Provider<QList<LanPeerInfo>> filteredAnalysisAssetSyncPeersProvider{[](Ref &ref) {
    const QList<LanPeerInfo> peers = ref.watch(analysisAssetSyncPeersProvider);
    const QString search = ref.watch(analysisAssetSyncPeerSearchProvider);
    QList<LanPeerInfo> matching;
    for (const LanPeerInfo &peer : peers) {
        if (peer.matchesSearch(search))
            matching << peer;
    }
    return matching;
}};

const NotifierProvider<ValueNotifier<AnalysisAssetSyncScope, allAnalysisAssetSyncScope>>
    selectedAnalysisAssetSyncScopeProvider{{.autoDispose = true}};

const FutureProviderFamily<AnalysisAssetDiffView, LanAnalysisAssetSyncDiffQuery> lanAnalysisAssetSyncDiffProvider{
    [](Ref &ref, const LanAnalysisAssetSyncDiffQuery &query) -> QCoro::Task<AnalysisAssetDiffView> {
        // The query is a reference, but its fields are all read before the first co_await, so
        // nothing here depends on it after the coroutine suspends.
        LanAnalysisAssetSyncClient *client = ref.read(lanAnalysisAssetSyncServiceProvider);
        auto call =
            client->diffWithPeer(analysisAssetSyncScopeTypes(query.scope), query.language, query.peerId, query.spaceId);
        AnalysisAssetDiffView diff = co_await call;
        co_return diff;
    }};

// copyWith carries the running flag over, so choosing a policy neither starts nor ends a run.
void LanAnalysisAssetSyncOperationNotifier::setPolicy(AnalysisSyncPolicy policy)
{
    setState(state().copyWith(policy));
}

QCoro::Task<> LanAnalysisAssetSyncOperationNotifier::pull(AnalysisAssetManifestView manifest, QString language,
                                                          QString peerId, AnalysisSyncPolicy policy,
                                                          AnalysisAssetSyncScope scope, QString spaceId)
{
    // A manifest without a name is announced by its type's label, for example "已拉取 停用词".
    const QString message = QStringLiteral("已拉取 ") + manifest.displayName();
    // The policy the screen shows, not the stored one.
    auto action = [manifest, peerId, policy](LanAnalysisAssetSyncClient &client, AnalysisSyncPolicy) -> QCoro::Task<> {
        auto call = client.pullFromPeer(manifest, peerId, policy);
        // A refusal arrives as an ordinary answer. Throwing sends it down run's failure path, so
        // no view is invalidated and the notice is an error.
        const AnalysisAssetApplyResult result = co_await call;
        if (!result.accepted)
            throw AppException(QStringLiteral("同步操作未被接受"));
    };
    // The action holds its own copies of the manifest and the peer id, so moving peerId on to run
    // does not empty the one it sends.
    auto task = run(std::move(action), std::move(language), std::move(peerId), scope, std::move(spaceId), message);
    co_await task;
}

QCoro::Task<> LanAnalysisAssetSyncOperationNotifier::syncPeers(QString language, QStringList peerIds,
                                                               AnalysisAssetSyncScope scope, QString spaceId,
                                                               bool allEligible)
{
    // A finished sync changes the same assets a pull does, so it refreshes
    // the same views; with one peer its diff is the one shown.
    const QString peerId = peerIds.size() == 1 ? peerIds.first() : QString();
    // Unlike the pull, this action uses the policy that run hands in from the stored state. With
    // two peers, or none, peerId above is empty and no diff is invalidated.
    auto action = [allEligible, scope, language, peerIds, spaceId](LanAnalysisAssetSyncClient &client,
                                                                   AnalysisSyncPolicy policy) -> QCoro::Task<> {
        auto call = client.syncWithPeers(allEligible, analysisAssetSyncScopeTypes(scope), kConcurrencyLimit, language,
                                         peerIds, policy, spaceId);
        co_await call;
    };
    const QString done =
        i18n::tr(&ref().container(), QStringLiteral("text_analysis.sync_completed"), QStringLiteral("同步已完成"));
    auto task = run(std::move(action), language, peerId, scope, spaceId, done);
    co_await task;
}

QCoro::Task<> LanAnalysisAssetSyncOperationNotifier::run(Action action, QString language, QString peerId,
                                                         AnalysisAssetSyncScope scope, QString spaceId,
                                                         QString successMessage)
{
    auto self = retain();
    // Read once, before the await: the action and both state writes in this run use this value.
    const AnalysisSyncPolicy policy = state().policy;
    setState({true, policy});
    // The error is kept rather than handled in the catch, so success and failure share the mounted
    // check and the state reset below.
    std::exception_ptr failure;
    try {
        LanAnalysisAssetSyncClient *client = ref().read(lanAnalysisAssetSyncServiceProvider);
        // The actions are coroutine lambdas that read their captures from the closure object. run
        // owns that object as a parameter, which keeps it alive until the await is over.
        auto call = action(*client, policy);
        co_await call;
    } catch (...) {
        failure = std::current_exception();
    }
    // The notifier may have gone away during the await. Then nothing is invalidated, no state is
    // written and no notice appears.
    if (!mounted())
        co_return;
    if (!failure) {
        // A throw while invalidating is caught as well, so the running flag is still cleared; the
        // notice is then an error although the action itself went through.
        try {
            invalidate(language, peerId, scope, spaceId);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    setState({false, policy});
    if (failure)
        ref().notifier(appFeedbackProvider).error(publicErrorMessage(failure));
    else
        ref().notifier(appFeedbackProvider).success(successMessage);
}

void LanAnalysisAssetSyncOperationNotifier::invalidate(const QString &language, const QString &peerId,
                                                       AnalysisAssetSyncScope scope, const QString &spaceId)
{
    // The query must equal the one the comparison was fetched with, or the stale diff stays. Its
    // first three fields are all strings, so a swapped order would compile and miss the entry.
    if (!peerId.isEmpty())
        ref().invalidate(
            lanAnalysisAssetSyncDiffProvider(LanAnalysisAssetSyncDiffQuery{peerId, spaceId, language, scope}));
    // Here the language comes before the space, the reverse of the diff query. The three
    // dictionary views are dropped whatever the scope, so a pull of relations refreshes them too.
    const LanguageSpaceKey key{language, spaceId};
    ref().invalidate(dictionariesBySpaceProvider(key));
    ref().invalidate(stopwordsBySpaceProvider(key));
    ref().invalidate(synonymGroupsBySpaceProvider(key));
}

// The pointer is borrowed from a static object; readers must not delete it.
const Provider<LanAnalysisAssetSyncClient *> lanAnalysisAssetSyncServiceProvider{
    [](Ref &) -> LanAnalysisAssetSyncClient * { return &LanAnalysisAssetSyncService::instance(); }};
const NotifierProvider<ValueNotifier<std::optional<QString>, noAnalysisAssetSyncPeer>>
    selectedAnalysisAssetSyncPeerProvider;
const NotifierProvider<LanAnalysisAssetSyncOperationNotifier> lanAnalysisAssetSyncOperationProvider;
