/*
 * Drives the knowledge search providers over fake loaders whose replies stay pending until a test
 * completes or fails them by index, so the test fixes the order of request, cancellation and late
 * reply. The first class covers what a search rests on: the authority taken from the space state,
 * the scope that cancels running calls, the parsing of a LAN catalogue, and the selections. The
 * second class runs whole searches through a rig that sets identity and authority before the
 * query. A reply to superseded work must not show, so tests start newer work first and then
 * complete the old call anyway. Providers are listened to while they are checked, because losing
 * the last listener disposes them.
 */
#include "features/knowledge_base/presentation/providers/search_providers.h"
#include "knowledge_base_test_support.h"
#include "knowledge_search_test_support.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtTest/QTest>

using tessaramundelion::facade::knowledge::ListLANSearchTargetsResponse;

namespace {

using CatalogValue = AsyncValue<LanSearchCatalog>;
using ResultsValue = AsyncValue<SearchState>;

// The number is part of the scope's identity: the "other scope" row keeps "p1" but uses 2, and
// must get no authority.
const ProfileIdentityScope kProfile(QStringLiteral("p1"), 1);

ActiveSpaceSnapshot snapshotOf(const ProfileIdentityScope &profile, const QString &space, qint64 revision)
{
    return ActiveSpaceSnapshot(profile, space, revision);
}

} // namespace

class TestKnowledgeSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first row is a settled state and each other row changes one thing in it, so a failing
    // row names the condition that wrongly let an authority through.
    void authorityFollowsTheSpaceState_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("hasAuthority");
        QTest::newRow("settled") << 0 << true;
        QTest::newRow("loading") << 1 << false;
        QTest::newRow("switching") << 2 << false;
        QTest::newRow("error") << 3 << false;
        QTest::newRow("no snapshot") << 4 << false;
        QTest::newRow("other scope") << 5 << false;
    }
    void authorityFollowsTheSpaceState()
    {
        QFETCH(int, variant);
        QFETCH(bool, hasAuthority);
        ProfileSpaceState state;
        // The snapshot is filled in for all variants first. The loading, switching and error rows
        // therefore still hold a usable snapshot and must be refused because of the flag or error
        // alone.
        state.snapshot = snapshotOf(kProfile, QStringLiteral("s1"), 7);
        if (variant == 1)
            state.isLoading = true;
        if (variant == 2)
            state.isSaving = true;
        if (variant == 3)
            state.error = std::make_exception_ptr(StateError(QStringLiteral("x")));
        if (variant == 4)
            state.snapshot.reset();
        // Same profile id and same space, but scope number 2 instead of 1. A comparison of ids
        // alone would accept this snapshot.
        if (variant == 5)
            state.snapshot = snapshotOf(ProfileIdentityScope(QStringLiteral("p1"), 2), QStringLiteral("s1"), 7);
        const auto authority = searchAuthorityOf(kProfile, state);
        QCOMPARE(authority.has_value(), hasAuthority);
        // Presence is already settled by the comparison above, which leaves the function on a
        // mismatch; this guard only keeps the empty rows from reading fields.
        if (authority) {
            QCOMPARE(authority->revision, 7);
            QCOMPARE(authority->spaceId, QStringLiteral("s1"));
        }
    }

    // Each unequal case changes a single argument of the base, so an operator that skips a field
    // fails on that field's line. The last check makes two absent authorities equal, so going from
    // none to none counts as no change.
    void authoritiesCompareEveryField()
    {
        const SearchAuthority base = authorityOf(QStringLiteral("p"), 1, QStringLiteral("s"));
        QVERIFY(base == authorityOf(QStringLiteral("p"), 1, QStringLiteral("s")));
        QVERIFY(base != authorityOf(QStringLiteral("q"), 1, QStringLiteral("s")));
        QVERIFY(base != authorityOf(QStringLiteral("p"), 2, QStringLiteral("s")));
        QVERIFY(base != authorityOf(QStringLiteral("p"), 1, QStringLiteral("t")));
        QVERIFY(std::optional<SearchAuthority>() == std::optional<SearchAuthority>());
    }

    // Only the identity is replaced, so the real authority provider runs here. It must answer with
    // an empty value, not with an exception.
    void noIdentityScopeGivesNoAuthority()
    {
        ProviderContainer root({profileIdentityScopeProvider.overrideWithValue(std::nullopt)});
        QVERIFY(!root.read(searchAuthorityProvider));
    }

    // Two calls wait at the same time and the second ends before the cancel. The cancel must
    // therefore reach the first exactly once and leave the second alone, giving counts of 1 and 0.
    void scopeCancelsEachCallOnceAndForgetsEndedCalls()
    {
        auto scope = std::make_shared<SearchRpcScope>();
        PendingReplies<int> replies;
        int cancels[2] = {0, 0};
        auto start = [&](int index) {
            // The body reads its captures only before it first suspends; afterwards it touches
            // just the locals waiter and value. Captures of a lambda coroutine live in the closure
            // and not in the coroutine frame, so using them after co_await would need the closure
            // to be still alive.
            return scope->run<int>([&, index](SearchRpcCall &call) -> QCoro::Task<int> {
                // Registered before the wait, because the cancel arrives while the coroutine is
                // suspended and could not be given a callback any more.
                call.onCancel([&cancels, index] { ++cancels[index]; });
                auto waiter = replies.wait();
                int value = co_await waiter;
                co_return value;
            });
        };
        auto first = start(0);
        auto second = start(1);
        // A QCoro task runs at once up to its first suspension, so both calls are already waiting:
        // reply 0 belongs to the first and reply 1 to the second.
        QCOMPARE(scope->inFlightCount(), std::size_t(2));
        // Ends the younger call first. The count must fall from 2 to 1 although the older one
        // still waits, so calls have to be forgotten one by one and not in starting order.
        replies.complete(1, 5);
        QCOMPARE(scope->inFlightCount(), std::size_t(1));
        scope->cancel();
        // A repeated cancel must do nothing; if it ran the callbacks again, the first count would
        // be 2.
        scope->cancel();
        QCOMPARE(cancels[0], 1);
        QCOMPARE(cancels[1], 0);
        // The cancel callback only counts, so the first coroutine is still suspended and needs its
        // reply to finish. After that the scope must hold no call.
        replies.complete(0, 4);
        QCOMPARE(scope->inFlightCount(), std::size_t(0));

        bool started = false;
        auto late = scope->run<int>([&](SearchRpcCall &) -> QCoro::Task<int> {
            started = true;
            co_return 1;
        });
        // Checked before the task is awaited: the body would have set the flag on the call to run,
        // since tasks start eagerly. The refusal itself travels in the task and appears only when
        // it is waited for.
        QVERIFY(!started);
        try {
            waitForTask(std::move(late));
            QFAIL("a cancelled scope ran a call");
        } catch (const GrpcTransportError &error) {
            // Status 1 is CANCELLED in gRPC, so a refused call looks to its caller like any other
            // cancelled one.
            QCOMPARE(error.statusCode(), 1);
            QCOMPARE(error.message(), QStringLiteral("搜索请求已取消"));
        }
    }

    void paramsCarryTheLimits()
    {
        // Neither limit is passed in, so 20 and 50 are the defaults. A copy made without arguments
        // must keep them and equal its source.
        const SearchParams params(std::nullopt, QStringLiteral("q"), SearchScope::local, SearchMode::hybrid,
                                  {QStringLiteral("a")});
        const SearchParams copy = params.copyWith();
        for (const SearchParams *each : {&params, &copy}) {
            QCOMPARE(each->pageSize, 20);
            QCOMPARE(each->candidateLimit, 50);
        }
        QVERIFY(copy == params);
    }

    // Each failing row spoils one thing in a response of otherwise good targets, and the whole
    // catalogue must be refused, not just that entry. The 0 in those rows is never compared,
    // because the exception leaves the try block first.
    void catalogueFromResponse_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("entries");
        QTest::newRow("three") << 0 << QString() << 3;
        QTest::newRow("no success") << 1 << QStringLiteral("LAN 目录不可用") << 0;
        QTest::newRow("empty peer") << 2 << QStringLiteral("LAN 目录引用非法") << 0;
        QTest::newRow("31 bytes") << 3 << QStringLiteral("LAN 目录引用非法") << 0;
        QTest::newRow("33 bytes") << 4 << QStringLiteral("LAN 目录引用非法") << 0;
        QTest::newRow("zero digest") << 5 << QStringLiteral("LAN 目录引用非法") << 0;
        QTest::newRow("duplicate pair") << 6 << QStringLiteral("LAN 目录身份重复") << 0;
        QTest::newRow("no targets") << 7 << QString() << 0;
    }
    void catalogueFromResponse()
    {
        QFETCH(int, variant);
        QFETCH(QString, failure);
        QFETCH(int, entries);
        ListLANSearchTargetsResponse response;
        response.set_success(variant != 1);
        // Variant 7 reports success with an empty list. That is a valid, empty catalogue and not a
        // failure.
        if (variant != 7) {
            addTarget(response, "peer-a", "kb1", digestOf(1), "A");
            // The second target carries variants 2 to 5. The digests of 31 and 33 bytes sit on
            // either side of the 32 bytes of a SHA-256, so both a missing lower and a missing
            // upper bound would be noticed.
            addTarget(response, variant == 2 ? "" : "peer-b", "kb1",
                      variant == 3   ? digestOf(2, 31)
                      : variant == 4 ? digestOf(2, 33)
                      : variant == 5 ? digestOf(0)
                                     : digestOf(2),
                      "B");
            // Variant 6 repeats peer-a with kb1 but with another digest, so peer and knowledge
            // base alone decide what is a duplicate. Sharing only kb1, as in the first row, is
            // allowed.
            addTarget(response, variant == 6 ? "peer-a" : "peer-c", "kb1", digestOf(3), "C");
        }
        try {
            const LanSearchCatalog catalog = LanSearchCatalog::fromResponse(response);
            // Reached by a failing row only if nothing was thrown; the expected failure text then
            // becomes the message of the test failure.
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QCOMPARE(catalog.entries.size(), entries);
            if (entries == 3) {
                QCOMPARE(catalog.entries[0].label, QStringLiteral("A"));
                QCOMPARE(catalog.entries[1].target.peerNodeId(), QStringLiteral("peer-b"));
                QCOMPARE(catalog.entries[2].label, QStringLiteral("C"));
            }
        } catch (const StateError &error) {
            QCOMPARE(error.message(), failure);
        }
    }

    void targetsWithEqualBytesAreEqual()
    {
        const LanSearchCatalog first = catalogueOf({"peer"});
        const LanSearchCatalog second = catalogueOf({"peer"});
        const LanSearchTarget &a = first.entries[0].target;
        const LanSearchTarget &b = second.entries[0].target;
        QVERIFY(a.executionIdentitySha256().constData() != b.executionIdentitySha256().constData()
                || a.executionIdentitySha256() == b.executionIdentitySha256());
        QVERIFY(a == b);
        // Targets that compare equal must hash alike, or a lookup in a hashed container would miss
        // them.
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == catalogueOf({"other"}).entries[0].target));
    }

    void catalogueProviderFollowsAuthority()
    {
        FakeSearchLoaders loaders;
        ProviderContainer root(loaders.overrides());
        {
            // No authority is set yet, so the provider fails at once without asking the loader.
            // The callback does nothing; the subscription only keeps the provider alive while it
            // is read.
            auto listening = root.listen(lanCatalogProvider, [](const CatalogValue *, const CatalogValue &) {});
            const CatalogValue value = root.read(lanCatalogProvider);
            QVERIFY(value.hasError());
            QCOMPARE(failureText(value.error()), QStringLiteral("LAN 身份未就绪"));
            QCOMPARE(loaders.catalogues.count(), 0);
        }
        root.notifier(testAuthorityProvider).set(authorityOf(QStringLiteral("p"), 1, QStringLiteral("s")));
        auto listening = root.listen(lanCatalogProvider, [](const CatalogValue *, const CatalogValue &) {});
        QVERIFY(root.read(lanCatalogProvider).isLoading());
        QCOMPARE(loaders.catalogues.count(), 1);
        // The third catalogue argument sets the partial flag, which must reach the provider's
        // value together with the entries.
        loaders.catalogues.complete(0, catalogueOf({"a", "b", "c"}, true));
        QTRY_VERIFY(!root.read(lanCatalogProvider).isLoading());
        const CatalogValue loaded = root.read(lanCatalogProvider);
        QCOMPARE(loaded.value().entries.size(), 3);
        QVERIFY(loaded.value().partial);

        // A change of authority while a listing runs: the old listing is
        // cancelled, and a reply of the old build never shows.
        root.invalidate(lanCatalogProvider);
        // Listing 0 was completed above, listing 1 was started by this invalidation, and listing 2
        // starts with the change of space below.
        QCOMPARE(loaders.catalogues.count(), 2);
        // Kept now, because after the change of authority back() would be the scope of listing 2.
        const auto scopeOfSecond = loaders.catalogueScopes.back();
        root.notifier(testAuthorityProvider).set(authorityOf(QStringLiteral("p"), 1, QStringLiteral("t")));
        QVERIFY(scopeOfSecond->isCancelled());
        QCOMPARE(loaders.catalogues.count(), 3);
        loaders.catalogues.complete(1, catalogueOf({"stale"}));
        // Listing 2 is still open, so loading is the right state; a stale entry showing here would
        // mean the reply to listing 1 had been taken.
        QVERIFY(root.read(lanCatalogProvider).isLoading());
    }

    // Covers both ends of a subscription. The first listing never gets a reply, so a count of 2
    // shows that the returning listener started a new call and did not join the old one.
    void losingTheLastListenerCancelsAndAReturningOneReloads()
    {
        FakeSearchLoaders loaders;
        ProviderContainer root(loaders.overrides());
        root.notifier(testAuthorityProvider).set(authorityOf(QStringLiteral("p"), 1, QStringLiteral("s")));
        auto listening = root.listen(lanCatalogProvider, [](const CatalogValue *, const CatalogValue &) {});
        QCOMPARE(loaders.catalogues.count(), 1);
        listening.close();
        // Nobody listens: the disposal cancels the listing's scope.
        QTRY_VERIFY(loaders.catalogueScopes[0]->isCancelled());
        auto again = root.listen(lanCatalogProvider, [](const CatalogValue *, const CatalogValue &) {});
        QCOMPARE(loaders.catalogues.count(), 2);
    }

    void selectionsResetOnAuthorityChange()
    {
        FakeSearchLoaders loaders;
        ProviderContainer root(loaders.overrides());
        root.notifier(testAuthorityProvider).set(authorityOf(QStringLiteral("p"), 1, QStringLiteral("s")));
        // Both selections are held by listeners through the whole test. Without them a disposed
        // provider could start afresh and look empty at the end without any reset.
        auto target = root.listen(selectedLanTargetProvider, [](auto *, auto &) {});
        auto ids = root.listen(selectedSearchKbIdsProvider, [](auto *, auto &) {});
        root.notifier(selectedLanTargetProvider).set(catalogueOf({"a"}).entries[0].target);
        root.notifier(selectedSearchKbIdsProvider).set({QStringLiteral("k1"), QStringLiteral("k2")});
        // Keeps those chosen ids that the new list still contains: k1 and k2 are chosen, only k2
        // is listed, so k2 remains.
        root.notifier(selectedSearchKbIdsProvider).retainListed({knowledgeBaseNamed(QStringLiteral("k2"))});
        QCOMPARE(root.read(selectedSearchKbIdsProvider), QStringList{QStringLiteral("k2")});
        // Only the space differs, "s" to "t"; profile and revision stay the same, and that must be
        // enough to empty both selections.
        root.notifier(testAuthorityProvider).set(authorityOf(QStringLiteral("p"), 1, QStringLiteral("t")));
        QVERIFY(!root.read(selectedLanTargetProvider));
        QVERIFY(root.read(selectedSearchKbIdsProvider).isEmpty());
    }
};

// Tests that search through the providers build a fresh Rig per row, so index 0 in the fake
// loaders is that row's first call.
class TestSearchResults : public QObject
{
    Q_OBJECT

    struct Rig
    {
        // The order of members matters. The container is built from the loaders' overrides and the
        // subscription from the container, and destruction runs the other way, so the subscription
        // goes first and the loaders last.
        FakeSearchLoaders loaders;
        ProviderContainer root{loaders.overrides()};
        Subscription listening = root.listen(searchResultsProvider, [](const ResultsValue *, const ResultsValue &) {});

        // The results provider is already listened to when identity and authority arrive, so it
        // has to take up both changes before the first search.
        Rig()
        {
            root.notifier(testIdentityProvider).set(kProfile);
            root.notifier(testAuthorityProvider).set(SearchAuthority{kProfile, 1, QStringLiteral("s")});
        }
        SearchResultsNotifier &notifier() { return root.notifier(searchResultsProvider); }
        ResultsValue state() { return root.read(searchResultsProvider); }
        // The notifier's search takes no argument and reads the query from its own provider, so
        // the query must be set first.
        void search(const QString &query)
        {
            root.notifier(searchQueryProvider).set(query);
            notifier().search();
        }
    };

private Q_SLOTS:
    void blankQueryOrNoIdentityGivesTheEmptyState_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("identity");
        // clang-format off
        QTest::newRow("blank") << QStringLiteral("   ") << true;
        QTest::newRow("no identity") << QStringLiteral("q") << false;
        // clang-format on
    }
    // Missing input counts as nothing to search and not as an error: the state settles on a
    // default SearchState and no page is requested.
    void blankQueryOrNoIdentityGivesTheEmptyState()
    {
        QFETCH(QString, query);
        QFETCH(bool, identity);
        Rig rig;
        if (!identity)
            rig.root.notifier(testIdentityProvider).set(std::nullopt);
        rig.search(query);
        QVERIFY(rig.state().hasValue() && !rig.state().isLoading());
        QCOMPARE(rig.state().value(), SearchState{});
        QCOMPARE(rig.loaders.pages.count(), 0);
    }

    // Knowledge base k1 is selected in both rows, but only the local scope may send it; the LAN
    // row expects an empty list and a target instead.
    void scopesSendTheirIds_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("local") << int(SearchScope::local) << QStringList{QStringLiteral("k1")};
        QTest::newRow("lan") << int(SearchScope::lan) << QStringList{};
    }
    void scopesSendTheirIds()
    {
        QFETCH(int, scope);
        QFETCH(QStringList, sent);
        Rig rig;
        auto catalogue = rig.root.listen(lanCatalogProvider, [](auto *, auto &) {});
        auto target = rig.root.listen(selectedLanTargetProvider, [](auto *, auto &) {});
        // A LAN search accepts only a target found in the loaded catalogue, so the listing is
        // answered with "a" before the search starts.
        if (rig.loaders.catalogues.count() > 0)
            rig.loaders.catalogues.complete(0, catalogueOf({"a"}));
        rig.root.notifier(selectedSearchKbIdsProvider).set({QStringLiteral("k1")});
        rig.root.notifier(searchScopeProvider).set(SearchScope(scope));
        // Taken from a second catalogue built apart from the listed one, so the search has to
        // match targets by value.
        rig.root.notifier(selectedLanTargetProvider).set(catalogueOf({"a"}).entries[0].target);
        rig.search(QStringLiteral("报告"));
        QCOMPARE(rig.loaders.params.size(), std::size_t(1));
        QCOMPARE(rig.loaders.params[0].knowledgeBaseIds, sent);
        QCOMPARE(rig.loaders.params[0].query, QStringLiteral("报告"));
        QCOMPARE(rig.loaders.params[0].lanTarget.has_value(), SearchScope(scope) == SearchScope::lan);
        QVERIFY(rig.state().isLoading());
        SearchPageResult page;
        page.results.append(SearchResultItem{QStringLiteral("r1"), QStringLiteral("t"), {}, {}, 1});
        rig.loaders.pages.complete(0, page);
        // Read straight after the completion with no event loop between, so the waiting search
        // must resume inside complete().
        QCOMPARE(rig.state().value().results.size(), 1);
    }

    void targetsNotReadyFailWithoutACall_data()
    {
        QTest::addColumn<int>("variant");
        QTest::newRow("network") << 0;
        QTest::newRow("lan without target") << 1;
        QTest::newRow("lan target not listed") << 2;
    }
    // All three variants have to fail before a request is made, and with the same message, whether
    // the scope cannot be searched, has no target or has an unlisted one.
    void targetsNotReadyFailWithoutACall()
    {
        QFETCH(int, variant);
        Rig rig;
        auto catalogue = rig.root.listen(lanCatalogProvider, [](auto *, auto &) {});
        auto target = rig.root.listen(selectedLanTargetProvider, [](auto *, auto &) {});
        // The catalogue is loaded in every variant, so an unfinished listing cannot be the cause
        // of the failure.
        rig.loaders.catalogues.complete(0, catalogueOf({"a"}));
        rig.root.notifier(searchScopeProvider).set(variant == 0 ? SearchScope::knowledgeNetwork : SearchScope::lan);
        // The catalogue lists "a" while the chosen target is "b", as when a chosen peer has
        // dropped out of the list.
        if (variant == 2)
            rig.root.notifier(selectedLanTargetProvider).set(catalogueOf({"b"}).entries[0].target);
        rig.search(QStringLiteral("q"));
        QVERIFY(rig.state().hasError());
        QCOMPARE(failureText(rig.state().error()), QStringLiteral("搜索目标未就绪"));
        QCOMPARE(rig.loaders.pages.count(), 0);
    }

    // Pages and failures both have rows, because a late error leaves the waiting search by another
    // path than a late page and must be dropped there too.
    void supersededOrMovedSearchesAreDropped_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("fail");
        QTest::newRow("superseded page") << 0 << false;
        QTest::newRow("superseded failure") << 0 << true;
        QTest::newRow("space changed page") << 1 << false;
        QTest::newRow("cleared failure") << 2 << true;
    }
    void supersededOrMovedSearchesAreDropped()
    {
        QFETCH(int, variant);
        QFETCH(bool, fail);
        Rig rig;
        rig.search(QStringLiteral("one"));
        // Taken before the variants act, since a second search adds a scope of its own.
        const auto firstScope = rig.loaders.pageScopes[0];
        if (variant == 0)
            rig.search(QStringLiteral("two"));
        if (variant == 1) {
            // Changed in a way no rebuild sees: the search checks the authority itself.
            rig.root.notifier(testAuthorityProvider).set(SearchAuthority{kProfile, 2, QStringLiteral("s")});
        }
        if (variant == 2)
            rig.notifier().clear();
        if (variant != 1)
            QVERIFY(firstScope->isCancelled());
        // Remembered so that the late reply can be shown to change nothing. In variant 0 the
        // second search is still open, so loading must stay as it was and not be ended by the
        // first search's reply.
        const ResultsValue before = rig.state();
        SearchPageResult page;
        page.results.append(SearchResultItem{QStringLiteral("stale"), {}, {}, {}, 0});
        if (fail)
            rig.loaders.pages.fail(0, std::make_exception_ptr(StateError(QStringLiteral("late"))));
        else
            rig.loaders.pages.complete(0, page);
        const ResultsValue after = rig.state();
        QVERIFY(!after.hasError());
        // A loading state may hold no value at all, so the results are checked only if there are
        // some.
        if (const SearchState *state = after.valueOrNull())
            QVERIFY(state->results.isEmpty());
        QCOMPARE(after.isLoading(), before.isLoading());
    }

    void leavingCancelsTheRunningScope()
    {
        auto rig = std::make_unique<Rig>();
        rig->search(QStringLiteral("q"));
        const auto scope = rig->loaders.pageScopes[0];
        rig->listening.close();
        QTRY_VERIFY(scope->isCancelled());
        // The reply comes after the last listener has gone. The search must end quietly here,
        // without writing to a state nobody holds.
        rig->loaders.pages.complete(0, SearchPageResult{});
    }

    // Uses the real service, not the fakes, with no channel set up. Search and listing fail with
    // different messages, so each is pinned separately; both must arrive as a StateError through
    // the task.
    void serviceFailsWithoutChannel()
    {
        SearchParams params(std::nullopt, QStringLiteral("q"), SearchScope::local, SearchMode::hybrid, {});
        try {
            waitForTask(SearchGrpcService::instance().search(params, nullptr));
            QFAIL("the search reached a channel");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("gRPC service unavailable"));
        }
        try {
            waitForTask(SearchGrpcService::instance().listLanTargets(std::make_shared<SearchRpcScope>()));
            QFAIL("the listing reached a channel");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版"));
        }
    }
};

APP_TEST(TestKnowledgeSearch)
APP_TEST(TestSearchResults)

#include "test_knowledge_search.moc"
