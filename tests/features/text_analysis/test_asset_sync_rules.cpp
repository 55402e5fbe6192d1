/*
 * Exercises the asset sync feature without a network, from the values it displays up to the
 * notices a user gets. Plain view and query objects come first. Then the service runs over a fake
 * transport that records its requests, so scopes, policies and error mapping can be read from the
 * wire messages. Last, the operation notifier runs in a provider container with a fake client,
 * where counters in the overridden dictionary providers show which queries a pull or sync has
 * rebuilt. Those tests need a fixed order: listen, wait for the first load, note the counts, act,
 * then compare.
 */
#include "features/text_analysis/text_analysis_doubles.h"

#include "base/errors.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "core/feedback/app_feedback_notifier.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/lan_sharing/presentation/providers/lan_peers_providers.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_queries.h"
#include "features/text_analysis/presentation/providers/lan_analysis_asset_sync_providers.h"
#include "support/app_test.h"
#include "support/log_capture.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>

namespace lanpb = tessaramundelion::facade::lan_share;

namespace {

// Copies the repeated protobuf field into a QList, so that QCOMPARE can hold it against an
// expected list, order included.
QList<int> typesOf(const lanpb::AnalysisAssetFilter &filter)
{
    QList<int> types;
    for (const int type : filter.types())
        types << type;
    return types;
}

// The text is fetched from the production mapping of a null error instead of being spelled out.
// The tests therefore don't depend on its wording, only on the user seeing this text and not the
// message of the underlying error.
QString genericText()
{
    return commonPublicFailureFromError(nullptr).safeFallbackMessage();
}

} // namespace

// Checks the value types by themselves; no container or service takes part.
class TestAnalysisAssetSyncModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows lie on both sides of each unit change. A size moves to the next unit only on
    // reaching the full 1024 or 1048576, so 1048575 stays in KB: 1048575 / 1024 = 1023.999, which
    // one decimal rounds to 1024.0. Plain bytes have no decimal.
    void formattedSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("512") << qint64(512) << "512 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("2048") << qint64(2048) << "2.0 KB";
        QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("3145728") << qint64(3145728) << "3.0 MB";
    }
    void formattedSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(assetView("a", 1, {}, bytes).formattedSize(), text);
    }

    // Twelve characters are the most that is shown: a value of 12 comes back whole, one of 13
    // loses just its last character, and an empty one stays empty instead of getting a
    // placeholder.
    void shortSha_data()
    {
        QTest::addColumn<QString>("sha");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("12 whole") << "0123456789ab" << "0123456789ab";
        QTest::newRow("13 cut") << "0123456789abc" << "0123456789ab";
        QTest::newRow("20 cut") << "0123456789abcdefghij" << "0123456789ab";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }
    void shortSha()
    {
        QFETCH(QString, sha);
        QFETCH(QString, shown);
        AnalysisAssetManifestView view = assetView("a");
        view.manifest.set_sha256(sha.toStdString());
        QCOMPARE(view.shortSha(), shown);
    }

    // A name carried by the asset wins. Without one the label follows from the type number, and a
    // number without a label of its own, such as 99, gets a general one. type() still returns 99,
    // so an unknown number isn't replaced.
    void namesLanguageAndKey()
    {
        QCOMPARE(assetView("a", 3, QStringLiteral("近义词")).displayName(), QStringLiteral("近义词"));
        QCOMPARE(assetView("a", 3).displayName(), QStringLiteral("同义词"));
        QCOMPARE(assetView("a", 22).displayName(), QStringLiteral("图谱 Schema"));
        QCOMPARE(assetView("a", 99).displayName(), QStringLiteral("文本分析资产"));
        QCOMPARE(assetView("a", 99).type(), 99);
        // An empty language reads as zh through language(), but the key keeps the empty value:
        // space s, no language, type 1 and id a give s::1:a with two colons in a row. Filling in
        // the default there would change the key.
        const AnalysisAssetManifestView bare = assetView("a", 1, {}, 1, QString(), QStringLiteral("s"));
        QCOMPARE(bare.language(), QStringLiteral("zh"));
        QCOMPARE(bare.stableKey(), QStringLiteral("s::1:a"));
        QCOMPARE(assetView("x", 40, {}, 1, QStringLiteral("en"), QStringLiteral("p")).stableKey(),
                 QStringLiteral("p:en:40:x"));
        // No count is passed to assetView, so 42 comes from the helper itself.
        QCOMPARE(bare.entryCount(), qint64(42));
    }

    // The query is the argument of the diff provider family, so equality and hash have to agree.
    // Two queries built separately from the same peer, space, language and scope must be equal, or
    // a listener and a later read would land on different entries. A different scope alone must
    // keep them apart.
    void diffAndQueries()
    {
        AnalysisAssetDiffView diff;
        QVERIFY(diff.isClean());
        // One asset in a single list is enough to make the diff count as not clean, even one that
        // exists only on this side.
        diff.localOnly << assetView("a");
        QVERIFY(!diff.isClean());
        const LanAnalysisAssetSyncDiffQuery all{QStringLiteral("p"), QStringLiteral("s"), QStringLiteral("zh"),
                                                AnalysisAssetSyncScope::all};
        LanAnalysisAssetSyncDiffQuery relations = all;
        relations.scope = AnalysisAssetSyncScope::relations;
        QVERIFY(!(all == relations));
        const LanAnalysisAssetSyncDiffQuery same{QStringLiteral("p"), QStringLiteral("s"), QStringLiteral("zh"),
                                                 AnalysisAssetSyncScope::all};
        QCOMPARE(all, same);
        QCOMPARE(qHash(all), qHash(LanAnalysisAssetSyncDiffQuery(all)));
        // Replacing the policy must not touch the running flag: {true, overwrite} becomes {true,
        // rejectOlder}.
        const LanAnalysisAssetSyncOperationState running{true, AnalysisSyncPolicy::overwrite};
        const LanAnalysisAssetSyncOperationState expected{true, AnalysisSyncPolicy::rejectOlder};
        QCOMPARE(running.copyWith(AnalysisSyncPolicy::rejectOlder), expected);
    }
};

// Looks at the service from both ends: what it hands to the transport, and what its callers catch
// when the transport fails.
class TestAnalysisAssetSyncService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The order of the expected types counts, since lists are compared element by element:
    // relations has 30 before 22, while all runs in ascending order. The three narrower scopes
    // hold 3 + 3 + 4 = 10 types, and all adds 40 to make 11.
    void syncRequest_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QList<int>>("types");
        QTest::newRow("all") << int(AnalysisAssetSyncScope::all) << QList<int>{1, 2, 3, 10, 11, 12, 20, 21, 22, 30, 40};
        QTest::newRow("dictionaries") << int(AnalysisAssetSyncScope::dictionaries) << QList<int>{1, 2, 3};
        QTest::newRow("entities") << int(AnalysisAssetSyncScope::entities) << QList<int>{10, 11, 12};
        QTest::newRow("relations") << int(AnalysisAssetSyncScope::relations) << QList<int>{20, 21, 30, 22};
    }
    void syncRequest()
    {
        QFETCH(int, scope);
        QFETCH(QList<int>, types);
        auto transport = std::make_shared<FakeAssetSyncTransport>();
        LanAnalysisAssetSyncService service(transport);
        // The types come from the production scope mapping, so each row checks that mapping
        // together with its way through the service into the filter.
        waitForTask(service.syncWithPeers(false, analysisAssetSyncScopeTypes(AnalysisAssetSyncScope(scope)), 2,
                                          QStringLiteral("en"), {QStringLiteral("peer-1")},
                                          AnalysisSyncPolicy::mergeAppendOnly, QStringLiteral("space-1")));
        QCOMPARE(transport->syncs.size(), 1);
        const lanpb::SyncAnalysisAssetsWithPeersRequest &request = transport->syncs.first();
        QCOMPARE(typesOf(request.filter()), types);
        QCOMPARE(request.filter().space_id(), "space-1");
        QCOMPARE(request.filter().language(), "en");
        // Worker type, model id and dry run are not arguments of syncWithPeers. The service sets
        // the first to 20, leaves the model id empty and asks for a real run.
        QCOMPARE(int(request.filter().worker_type()), 20);
        QVERIFY(request.filter().model_id().empty());
        QCOMPARE(request.concurrency_limit(), 2);
        QVERIFY(!request.dry_run());
    }

    // The wire column fixes the protocol's numbers apart from the app's own enum. Reordering that
    // enum must not change what is sent: 1, 2 and 3 for reject older, overwrite and merge.
    void peersAndPolicies_data()
    {
        QTest::addColumn<bool>("allEligible");
        QTest::addColumn<int>("policy");
        QTest::addColumn<int>("wire");
        QTest::newRow("selected, reject older") << false << int(AnalysisSyncPolicy::rejectOlder) << 1;
        QTest::newRow("selected, overwrite") << false << int(AnalysisSyncPolicy::overwrite) << 2;
        QTest::newRow("all eligible, merge") << true << int(AnalysisSyncPolicy::mergeAppendOnly) << 3;
    }
    void peersAndPolicies()
    {
        QFETCH(bool, allEligible);
        QFETCH(int, policy);
        QFETCH(int, wire);
        auto transport = std::make_shared<FakeAssetSyncTransport>();
        LanAnalysisAssetSyncService service(transport);
        // For all eligible peers the list stays empty and the peer scope does the selecting;
        // otherwise the ids are listed and the scope says SELECTED.
        const QStringList peers = allEligible ? QStringList() : QStringList{QStringLiteral("peer-1")};
        waitForTask(service.syncWithPeers(allEligible, {}, 2, QStringLiteral("zh"), peers, AnalysisSyncPolicy(policy),
                                          QStringLiteral("s")));
        const auto &request = transport->syncs.first();
        QCOMPARE(request.peer_ids_size(), allEligible ? 0 : 1);
        // Index 0 doesn't exist in an empty repeated field, so the id is read only when one was
        // sent.
        if (!allEligible)
            QCOMPARE(request.peer_ids(0), "peer-1");
        QCOMPARE(request.peer_scope(),
                 allEligible ? lanpb::ANALYSIS_SYNC_PEER_SCOPE_ALL_ELIGIBLE : lanpb::ANALYSIS_SYNC_PEER_SCOPE_SELECTED);
        QCOMPARE(int(request.conflict_policy()), wire);
        // A single pull takes another route through the transport and has to arrive at the same
        // policy number.
        waitForTask(service.pullFromPeer(assetView("a"), QStringLiteral("peer-1"), AnalysisSyncPolicy(policy)));
        QCOMPARE(int(transport->pullPolicies.last()), wire);
    }

    // A gRPC transport error must leave the service as a GrpcPublicFailure, after a log line that
    // names the failed method. Both routes, comparing and pulling, are tried.
    void failures()
    {
        auto transport = std::make_shared<FakeAssetSyncTransport>();
        LanAnalysisAssetSyncService service(transport);
        transport->failure = std::make_exception_ptr(GrpcTransportError(14));
        // The capture has to exist before the failing call, or the line would be logged unseen.
        LogCapture log;
        // The flag catches the case where nothing is thrown at all, which would otherwise run
        // through the try block without a failure.
        bool mapped = false;
        try {
            waitForTask(service.diffWithPeer({}, QStringLiteral("zh"), QStringLiteral("p"), QStringLiteral("s")));
        } catch (const GrpcPublicFailure &) {
            mapped = true;
        }
        QVERIFY(mapped);
        // Matched only up to code=, which leaves the code and the text after it open.
        QVERIFY(log.settledLines().join('\n').contains(QStringLiteral("diffWithPeer 失败: code=")));
        // Reset, or the pull would pass on the result of the comparison before it.
        mapped = false;
        try {
            waitForTask(service.pullFromPeer(assetView("a"), QStringLiteral("p"), AnalysisSyncPolicy::overwrite));
        } catch (const GrpcPublicFailure &) {
            mapped = true;
        }
        QVERIFY(mapped);
        QVERIFY(log.settledLines().join('\n').contains(QStringLiteral("pullFromPeer 失败: code=")));

        // Other errors pass unchanged; the lite transport fails before any request.
        transport->failure = std::make_exception_ptr(StateError(QStringLiteral("other")));
        QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(service.diffWithPeer({}, "zh", "p", "s")));
        // The base transport class is used here directly in place of the fake. The empty braces
        // give a zero-valued policy, which plays no part because the call throws first.
        LanAnalysisAssetSyncService lite(std::make_shared<LanAnalysisAssetSyncTransport>());
        QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(lite.syncWithPeers(true, {}, 2, "zh", {}, {}, "s")));
        QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(lite.pullFromPeer(assetView("a"), "p", {})));
    }
};

// Follows an operation from the notifier's call to its effects: the running flag, the stored
// policy, the notice and the queries that reload. Each test builds its own Fixture, so no count or
// policy carries over to another.
class TestAnalysisAssetSyncOperation : public QObject
{
    Q_OBJECT

    // The dictionary families count their builds per "kind:language:space".
    struct Fixture
    {
        // Declared before the container and so destroyed after it; the override below holds only a
        // bare pointer to this client.
        FakeAssetSyncClient client;
        // Shared with the provider lambdas, so the table lives as long as any of them.
        std::shared_ptr<QHash<QString, int>> builds = std::make_shared<QHash<QString, int>>();
        std::unique_ptr<ProviderContainer> container;
        explicit Fixture(std::vector<Override> extra = {})
        {
            // Kind dict, language en and space space-1 give dict:en:space-1, the form in which the
            // tests ask built() for a count.
            const auto name = [](const char *kind, const LanguageSpaceKey &key) {
                return QString::fromLatin1(kind) + QLatin1Char(':') + key.language + QLatin1Char(':') + key.spaceId;
            };
            // A local copy for the lambdas to capture, so that they hold the shared pointer itself
            // and not this.
            auto builds = this->builds;
            std::vector<Override> overrides({
                lanAnalysisAssetSyncServiceProvider.overrideWithValue(&client),
                activeSpaceIdProvider.overrideWithValue(QStringLiteral("space-1")),
                dictionariesBySpaceProvider.overrideWith(
                    [builds, name](Ref &, const LanguageSpaceKey &key) -> QCoro::Task<QList<DictionaryInfo>> {
                        // The count marks a build of the provider; the empty list returned after
                        // it would look the same each time and show nothing.
                        ++(*builds)[name("dict", key)];
                        co_return QList<DictionaryInfo>{};
                    }),
                stopwordsBySpaceProvider.overrideWith(
                    [builds, name](Ref &, const LanguageSpaceKey &key) -> QCoro::Task<QStringList> {
                        ++(*builds)[name("stop", key)];
                        co_return QStringList{};
                    }),
                synonymGroupsBySpaceProvider.overrideWith(
                    [builds, name](Ref &, const LanguageSpaceKey &key) -> QCoro::Task<QList<SynonymGroup>> {
                        ++(*builds)[name("syn", key)];
                        co_return QList<SynonymGroup>{};
                    }),
            });
            for (Override &o : extra)
                overrides.push_back(std::move(o));
            container = std::make_unique<ProviderContainer>(std::move(overrides));
        }
        // A name that was never built gives 0.
        int built(const QString &name) const { return builds->value(name); }
        LanAnalysisAssetSyncOperationNotifier &notifier()
        {
            return container->notifier(lanAnalysisAssetSyncOperationProvider);
        }
        // May be empty, so a test that dereferences it relies on the action before it having sent
        // a notice.
        std::optional<AppFeedbackEvent> last() { return container->read(appFeedbackProvider); }
    };

    // Counts the changes of one query while it is listened to.
    template <typename S>
    struct Rebuilds
    {
        int count = 0;
        // While this lives the query has a listener, so an invalidation leads to a rebuild that
        // the build counts or the client's calls can show.
        Subscription subscription;
        Rebuilds(ProviderContainer &c, const ProviderOf<S> &p)
        {
            // The callback captures this, so the object must stay where it was built; a moved or
            // copied one would still count in the old place.
            subscription = c.listen(p, [this](const S *, const S &) { ++count; });
        }
    };

private Q_SLOTS:
    // A reply of false, with no exception, is a failure too: the user gets the general error, and
    // neither the diff nor the dictionaries load again.
    void refusedPullFailsAndInvalidatesNothing()
    {
        Fixture f;
        f.client.accepted = false;
        const LanAnalysisAssetSyncDiffQuery query{"peer-1", "space-1", "zh", AnalysisAssetSyncScope::all};
        Rebuilds<AsyncValue<AnalysisAssetDiffView>> diff(*f.container, lanAnalysisAssetSyncDiffProvider(query));
        Rebuilds<AsyncValue<QStringList>> stopwords(*f.container, stopwordsBySpaceProvider({"zh", "space-1"}));
        // The first load must be over before the counts are noted, or it could be taken for a
        // rebuild.
        QTRY_VERIFY(!f.container->read(lanAnalysisAssetSyncDiffProvider(query)).isLoading());
        const int diffsBefore = f.client.diffs.size();
        const int stopwordsBefore = f.built("stop:zh:space-1");
        // Differs from the initial mergeAppendOnly, so the last check can tell a policy that was
        // kept from a state that was reset.
        f.notifier().setPolicy(AnalysisSyncPolicy::overwrite);
        waitForTask(f.notifier().pull(assetView("a", 1, "词典A"), "zh", "peer-1", AnalysisSyncPolicy::overwrite,
                                      AnalysisAssetSyncScope::all, "space-1"));
        QCOMPARE(f.last()->severity, AppFeedbackSeverity::error);
        QCOMPARE(f.last()->message, genericText());
        QCOMPARE(f.client.diffs.size(), diffsBefore);
        // Gives a pending rebuild its turn, so that an unwanted invalidation would show in the
        // count.
        QCoreApplication::processEvents();
        QCOMPARE(f.built("stop:zh:space-1"), stopwordsBefore);
        const LanAnalysisAssetSyncOperationState idle{false, AnalysisSyncPolicy::overwrite};
        QCOMPARE(f.container->read(lanAnalysisAssetSyncOperationProvider), idle);
    }

    // An accepted pull reloads the diff and the three dictionary families of its language and
    // space, even for an entity asset of type 10 as here.
    void acceptedPullInvalidatesAndNotifies()
    {
        Fixture f;
        const LanAnalysisAssetSyncDiffQuery query{"peer-1", "space-1", "en", AnalysisAssetSyncScope::entities};
        Rebuilds<AsyncValue<AnalysisAssetDiffView>> diff(*f.container, lanAnalysisAssetSyncDiffProvider(query));
        Rebuilds<AsyncValue<QList<DictionaryInfo>>> dictionaries(*f.container,
                                                                 dictionariesBySpaceProvider({"en", "space-1"}));
        Rebuilds<AsyncValue<QStringList>> stopwords(*f.container, stopwordsBySpaceProvider({"en", "space-1"}));
        Rebuilds<AsyncValue<QList<SynonymGroup>>> synonyms(*f.container,
                                                           synonymGroupsBySpaceProvider({"en", "space-1"}));
        // The control: same family and space, but zh. It has a listener as well, so it would
        // rebuild if the pull invalidated the whole family.
        Rebuilds<AsyncValue<QStringList>> otherLanguage(*f.container, stopwordsBySpaceProvider({"zh", "space-1"}));
        QTRY_VERIFY(!f.container->read(lanAnalysisAssetSyncDiffProvider(query)).isLoading());
        QCOMPARE(f.built("dict:en:space-1"), 1);
        QCOMPARE(f.built("stop:en:space-1"), 1);
        QCOMPARE(f.built("syn:en:space-1"), 1);
        QCOMPARE(f.built("stop:zh:space-1"), 1);
        const int diffs = f.client.diffs.size();
        // Holding the reply keeps the pull in flight, so the running state can be seen before it
        // ends.
        f.client.holdPulls = true;
        auto task = f.notifier().pull(assetView("a", 10, "人名"), "en", "peer-1", AnalysisSyncPolicy::rejectOlder,
                                      AnalysisAssetSyncScope::entities, "space-1");
        // Read without a turn of the event loop: pull must set the flag and call the client before
        // it first waits.
        QVERIFY(f.container->read(lanAnalysisAssetSyncOperationProvider).running);
        QCOMPARE(f.client.pulls.first().policy, AnalysisSyncPolicy::rejectOlder);
        f.client.pullReplies.complete(0, true);
        waitForTask(std::move(task));
        // Invalidated queries reload later, not within the pull, hence the retrying comparisons.
        QTRY_COMPARE(f.client.diffs.size(), diffs + 1);
        QTRY_COMPARE(f.built("dict:en:space-1"), 2);
        QTRY_COMPARE(f.built("stop:en:space-1"), 2);
        QTRY_COMPARE(f.built("syn:en:space-1"), 2);
        // Compared once the en counts have reached 2, so a zh rebuild set off with them has had
        // time to show.
        QCOMPARE(f.built("stop:zh:space-1"), 1);
        QCOMPARE(f.last()->severity, AppFeedbackSeverity::success);
        QCOMPARE(f.last()->message, QStringLiteral("已拉取 人名"));
        QVERIFY(!f.container->read(lanAnalysisAssetSyncOperationProvider).running);
        // The stored policy was never touched by the pull's own.
        QCOMPARE(f.container->read(lanAnalysisAssetSyncOperationProvider).policy, AnalysisSyncPolicy::mergeAppendOnly);
    }

    // Both Chinese locales expect the same text; only en_US gets the English one.
    void syncNoticeFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("notice");
        QTest::newRow("zh_CN") << QStringLiteral("zh_CN") << QStringLiteral("同步已完成");
        QTest::newRow("zh_TW") << QStringLiteral("zh_TW") << QStringLiteral("同步已完成");
        QTest::newRow("en_US") << QStringLiteral("en_US") << QStringLiteral("Sync completed");
    }
    void syncNoticeFollowsTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, notice);
        Fixture f(Screens::languageOverrides(language));
        // The zh here is the language of the assets and is the same in each row, so a change in
        // the notice can only come from the interface language.
        waitForTask(f.notifier().syncPeers("zh", {"peer-1"}, AnalysisAssetSyncScope::all, "space-1"));
        QCOMPARE(f.last()->severity, AppFeedbackSeverity::success);
        QCOMPARE(f.last()->message, notice);
    }

    // One container goes through a success and then a failure, which also shows that the chosen
    // policy outlives both.
    void syncOutcomes()
    {
        Fixture f;
        const LanAnalysisAssetSyncDiffQuery query{"peer-1", "space-1", "zh", AnalysisAssetSyncScope::dictionaries};
        Rebuilds<AsyncValue<AnalysisAssetDiffView>> diff(*f.container, lanAnalysisAssetSyncDiffProvider(query));
        Rebuilds<AsyncValue<QStringList>> stopwords(*f.container, stopwordsBySpaceProvider({"zh", "space-1"}));
        QTRY_VERIFY(!f.container->read(lanAnalysisAssetSyncDiffProvider(query)).isLoading());
        const int diffs = f.client.diffs.size();
        const int words = f.built("stop:zh:space-1");
        // Unlike pull, syncPeers takes no policy; the stored one has to reach the client.
        f.notifier().setPolicy(AnalysisSyncPolicy::rejectOlder);
        waitForTask(f.notifier().syncPeers("zh", {"peer-1"}, AnalysisAssetSyncScope::dictionaries, "space-1"));
        QCOMPARE(f.client.syncs.size(), 1);
        const FakeAssetSyncClient::SyncCall call = f.client.syncs.first();
        QVERIFY(!call.allEligible);
        QCOMPARE(call.peerIds, QStringList{"peer-1"});
        // Not passed by the caller either: the notifier supplies a limit of 2.
        QCOMPARE(call.concurrency, 2);
        QCOMPARE(call.policy, AnalysisSyncPolicy::rejectOlder);
        // The dictionaries scope stands for the types 1, 2 and 3.
        QCOMPARE(call.types.size(), size_t(3));
        QCOMPARE(f.last()->severity, AppFeedbackSeverity::success);
        QTRY_COMPARE(f.client.diffs.size(), diffs + 1);
        QTRY_COMPARE(f.built("stop:zh:space-1"), words + 1);
        QCOMPARE(f.container->read(lanAnalysisAssetSyncOperationProvider),
                 LanAnalysisAssetSyncOperationState(false, AnalysisSyncPolicy::rejectOlder));

        // The error has a readable text of its own, yet the notice must show the general one.
        f.client.syncFailure = std::make_exception_ptr(StateError(QStringLiteral("本地处理服务在精简版中不可用")));
        // The final true asks for all eligible peers, which goes with an empty peer list.
        waitForTask(f.notifier().syncPeers("zh", {}, AnalysisAssetSyncScope::all, "space-1", true));
        QVERIFY(f.client.syncs.last().allEligible);
        QVERIFY(f.client.syncs.last().peerIds.isEmpty());
        QCOMPARE(f.last()->severity, AppFeedbackSeverity::error);
        QCOMPARE(f.last()->message, genericText());
        QCOMPARE(f.container->read(lanAnalysisAssetSyncOperationProvider),
                 LanAnalysisAssetSyncOperationState(false, AnalysisSyncPolicy::rejectOlder));
    }
};

// The Q_OBJECT classes are defined in this source file, so its moc file has to be included after
// them.
APP_TEST(TestAnalysisAssetSyncModels)
APP_TEST(TestAnalysisAssetSyncService)
APP_TEST(TestAnalysisAssetSyncOperation)
#include "test_asset_sync_rules.moc"
