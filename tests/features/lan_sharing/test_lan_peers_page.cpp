/*
 * Checks the LAN peers page in layers: first the free functions that size tiles and merge loaded
 * pages, then the search notifier, then the whole widget page. The notifier and most page tests
 * run on a LanPageHarness, whose fake clients record each request and whose clock is moved by
 * hand, so a test sets the fakes, acts, calls settle() and then compares counts and visible state.
 * Paging is driven by tokens throughout: an empty token means the first page, and a reply's next
 * token leads to the following one. The fakes have to be filled before the page asks for data, or
 * the page has to be refreshed afterwards.
 */
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/widgets/access/permission_blocked_view.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/lan_sharing/lan_page_harness.h"
#include "features/lan_sharing/presentation/providers/peer_search_provider.h"
#include "features/lan_sharing/presentation/screens/peers/lan_peer_paging.h"
#include "features/lan_sharing/ui/pages/peers/lan_peer_widgets.h"
#include "features/lan_sharing/ui/pages/peers/lan_peers_page.h"
#include "features/lan_sharing/ui/widgets/lan_password_dialog.h"

#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <cmath>

using namespace std::chrono_literals;

// The routing test passes this enum through QTest::addColumn and QFETCH, which carry values
// through Qt's meta-type system.
Q_DECLARE_METATYPE(PeerSearchMode)

namespace {

// Finds the form by walking the application's top-level windows instead of the page's children, so
// it works wherever the dialog is parented. Returns null when no visible window holds one, which
// callers check before using it.
LanPasswordDialog *openPasswordDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // A dialog that was closed but still exists is hidden, and must not be taken for the one
        // now open.
        if (!top->isVisible())
            continue;
        // findChild looks at descendants only, so the form has to sit inside the window rather
        // than be the window itself.
        if (auto *form = top->findChild<LanPasswordDialog *>())
            return form;
    }
    return nullptr;
}

// Builds the expected error text by sending a query through the real service wrapper over a
// failing fake, then turning the exception into text. Tests compare with this rather than with
// fixed wording, so they follow changes to the messages.
QString publicTextOf(int status)
{
    // What the wrapper throws for this transport status, as the page shows it.
    auto client = std::make_shared<FakeLanNodesClient>();
    // The empty key stands for the first page, which is what a query without a page token asks
    // for.
    client->failingTokens.insert(QString(), status);
    LanNodesGrpcService service(client);
    try {
        waitForTask(service.queryPeers({}, {}, QStringLiteral("space-1"), LanPeerView::all));
    } catch (...) {
        return publicErrorMessage(std::current_exception());
    }
    // Reached only when the query did not throw. Two empty texts would compare equal, which is why
    // listStates also checks that the shown message is not empty.
    return {};
}

// Peer ids are the prefix plus the index, so two lists with different prefixes do not overlap. The
// flag is false at every third index from 0: a count of 6 gives false for n0 and n3 and true for
// the other four.
QList<LanPeerInfo> manyPeers(int count, const QString &prefix = QStringLiteral("n"))
{
    QList<LanPeerInfo> peers;
    for (int i = 0; i < count; ++i)
        peers << lanPeer(prefix + QString::number(i), i % 3 != 0, {LanServiceCapabilityType::fileSharing});
    return peers;
}

// A shown page together with the fakes behind it, ready for a test to act on.
struct PageUnderTest
{
    // Must stay declared before page: members are destroyed in reverse order, and the page is
    // built on this harness's container, so the page has to go first.
    LanPageHarness h;
    std::unique_ptr<LanPeersPage> page;

    // By the time this returns the page has been shown and settled, so its first load has already
    // been answered. Fakes changed later take effect only on a new request, such as the one from
    // refreshPeers().
    PageUnderTest(bool open, const QList<LanPeerInfo> &peers, int width = 1280, bool hasPassword = true,
                  const std::function<void(LanPageHarness &)> &prepare = {})
        : h(open, peers, hasPassword)
    {
        // The default is an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (prepare)
            prepare(h);
        // Built after prepare has run, so that even the first queries meet the prepared failures
        // and pages.
        page = std::make_unique<LanPeersPage>(*h.container);
        page->resize(width, 820);
        page->show();
        settle();
    }
    template <typename T>
    T *find(const QString &name) const
    {
        // The search is recursive and gives null when nothing matches. Tests use that null to
        // prove a widget is absent; a hidden widget is still found.
        return page->findChild<T *>(name);
    }
    // Counts across the whole life of the harness, whatever view or filter the queries had. Tests
    // therefore take a count before an action and compare the difference.
    int tokenQueries(const QString &token) const
    {
        return int(std::count_if(h.nodes->queries.begin(), h.nodes->queries.end(),
                                 [&token](const LanPeerQuery &q) { return q.pageToken == token; }));
    }
};

} // namespace

// Sizes and the merge of the loaded pages.
class TestLanPeerPaging final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The multi-column rows follow (width - 10 * (columns - 1)) / columns. For 1000 and five
    // columns that is (1000 - 40) / 5 = 192, and for 800 and four it is (800 - 30) / 4 = 192.5.
    void tileWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("expected");
        QTest::newRow("1000, five columns") << 1000.0 << 192.0;
        QTest::newRow("800, four") << 800.0 << 192.5;
        QTest::newRow("700, three") << 700.0 << (700.0 - 20) / 3;
        QTest::newRow("400, two") << 400.0 << 195.0;
        // One column would take the full 300, but a tile is held between 150 and 240. The next row
        // meets the lower bound, where 100 is raised to 150.
        QTest::newRow("300, one clamped") << 300.0 << 240.0;
        QTest::newRow("100 clamped up") << 100.0 << 150.0;
        // A width that cannot be divided into columns, zero or infinite, gives the fixed fallback
        // of 190 and not a clamped value.
        QTest::newRow("zero") << 0.0 << 190.0;
        QTest::newRow("infinite") << double(INFINITY) << 190.0;
    }
    void tileWidth()
    {
        QFETCH(double, width);
        QFETCH(double, expected);
        // QCOMPARE on doubles is fuzzy, so the 700 row, whose result is a repeating fraction, does
        // not depend on the last bits.
        QCOMPARE(capabilityMetricWidth(width), expected);
    }

    // The limit is not a fixed share of the height: 500 allows 320, but 250 allows only 120. An
    // unbounded or undefined height gives an empty optional, meaning no limit at all.
    void headerHeight()
    {
        QCOMPARE(lanPeerHeaderMaxHeight(500), std::optional(320.0));
        QCOMPARE(lanPeerHeaderMaxHeight(250), std::optional(120.0));
        QVERIFY(!lanPeerHeaderMaxHeight(INFINITY));
        // NaN needs its own check because every ordered comparison with it is false, so a plain
        // range test can let it through.
        QVERIFY(!lanPeerHeaderMaxHeight(NAN));
    }

    // The token list starts with the empty token of the first page. Appending an empty token,
    // which means there is no next page, or one already present changes nothing, so a page cannot
    // be listed twice.
    void tokens()
    {
        QStringList tokens{QString()};
        appendPeerPageToken(tokens, {});
        appendPeerPageToken(tokens, QStringLiteral("t2"));
        appendPeerPageToken(tokens, QStringLiteral("t2"));
        QCOMPARE(tokens, (QStringList{QString(), QStringLiteral("t2")}));
        // Each token becomes one query, in list order, all sharing the same space, view and
        // filter.
        const auto queries = peerPageQueries(QStringLiteral("s"), LanPeerView::compute, QStringLiteral(" ab "), tokens);
        QCOMPARE(queries.size(), 2);
        QCOMPARE(queries.at(1).pageToken, QStringLiteral("t2"));
        // The filter travels exactly as typed, blanks included; only the scope key below trims it.
        QCOMPARE(queries.at(1).query, QStringLiteral(" ab "));
        QCOMPARE(queries.at(1).pageSize, 50);
        QVERIFY(queries.at(1).includeOffline);
        // Blanks around the filter leave the scope alone.
        QCOMPARE(buildPeerQueryScopeKey(QStringLiteral("s"), LanPeerView::compute, QStringLiteral(" ab ")),
                 QStringLiteral("s|compute|ab"));
    }

    // X is on both pages, so four entries become three: X, Y, Z. X keeps index 0 from the first
    // page, so rows do not jump, but shows the data of the later page.
    void mergeKeepsFirstPlaceWithLastData()
    {
        LanPeerInfo first = lanPeer(QStringLiteral("X"), false);
        LanPeerInfo second = lanPeer(QStringLiteral("X"), true, {}, QStringLiteral("newer"));
        const auto merged = mergePeerPages(
            {AsyncValue<LanPeerQueryResult>::data(
                 lanPage({first, lanPeer(QStringLiteral("Y"), true)}, QStringLiteral("t2"), 3)),
             AsyncValue<LanPeerQueryResult>::data(lanPage({lanPeer(QStringLiteral("Z"), true), second}, {}, 3))});
        QCOMPARE(merged.items.size(), 3);
        QCOMPARE(merged.items.at(0).peer, second);
        QCOMPARE(merged.items.at(1).peer.nodeId, QStringLiteral("Y"));
        QCOMPARE(merged.items.at(2).peer.nodeId, QStringLiteral("Z"));
        // The next token comes from the last page. Keeping the first page's t2 would offer a page
        // that is already loaded.
        QCOMPARE(merged.nextPageToken, QString());
        QCOMPARE(merged.totalCount, std::optional<qint64>(3));
    }

    // The same loading or failed page means different things by position: with no value yet it is
    // the initial state, but after a page with data it only concerns loading more.
    void mergeStates()
    {
        const auto failure = std::make_exception_ptr(std::runtime_error("boom"));
        auto merged = mergePeerPages({AsyncValue<LanPeerQueryResult>::loading()});
        QVERIFY(merged.isInitialLoading);
        merged = mergePeerPages({AsyncValue<LanPeerQueryResult>::error(failure)});
        QVERIFY(merged.initialError);
        // Page two is loading and page three has failed, so both load-more flags are set at once.
        // The next token is still t2, taken from the only page that has a value.
        merged =
            mergePeerPages({AsyncValue<LanPeerQueryResult>::data(lanPage({lanPeer("a", true)}, "t2")),
                            AsyncValue<LanPeerQueryResult>::loading(), AsyncValue<LanPeerQueryResult>::error(failure)});
        QVERIFY(!merged.isInitialLoading);
        QVERIFY(merged.isLoadingMore);
        QVERIFY(merged.loadMoreError);
        QCOMPARE(merged.nextPageToken, QStringLiteral("t2"));
        // A page that failed while keeping its value still counts as a value.
        merged = mergePeerPages({AsyncValue<LanPeerQueryResult>::error(failure).copyWithPrevious(
            AsyncValue<LanPeerQueryResult>::data(lanPage({lanPeer("a", true)})))});
        QVERIFY(!merged.initialError);
        QCOMPARE(merged.items.size(), 1);
        // No pages at all is valid input and gives an empty result.
        QCOMPARE(mergePeerPages({}).items.size(), 0);
    }
};

// The search notifier: what is asked, and which outcome stays.
class TestPeerSearch final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "chosen" is the mode set on the notifier and "asked" is the one that reaches the client.
    // Four dot-separated groups, with or without a port, count as an address and keep the chosen
    // mode; other text is a node id, and is asked locally even when network is chosen.
    void routing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<PeerSearchMode>("chosen");
        QTest::addColumn<PeerSearchMode>("asked");
        QTest::addColumn<bool>("address");
        QTest::newRow("address, network") << "10.0.0.5" << PeerSearchMode::network << PeerSearchMode::network << true;
        QTest::newRow("address with port, local")
            << " 10.0.0.5:7000 " << PeerSearchMode::local << PeerSearchMode::local << true;
        QTest::newRow("node id in network mode") << "abc" << PeerSearchMode::network << PeerSearchMode::local << false;
        QTest::newRow("five groups") << "1.2.3.4.5" << PeerSearchMode::network << PeerSearchMode::local << false;
        QTest::newRow("three groups") << "192.168.1" << PeerSearchMode::local << PeerSearchMode::local << false;
        // Only the shape of the text decides, so groups above 255 still go out as an address.
        QTest::newRow("no range test") << "999.1.1.1" << PeerSearchMode::network << PeerSearchMode::network << true;
    }
    // Runs one search per row and checks both sides: the call the client received and the state
    // left for the page. One result is expected in each row though no text equals the id p1, so
    // this tests routing and not matching.
    void routing()
    {
        QFETCH(QString, text);
        QFETCH(PeerSearchMode, chosen);
        QFETCH(PeerSearchMode, asked);
        QFETCH(bool, address);
        LanPageHarness h(true, {lanPeer(QStringLiteral("p1"), true)});
        auto &search = h.container->notifier(peerSearchProvider);
        search.setMode(chosen);
        waitForTask(search.search(text));
        QCOMPARE(h.nodes->searches.size(), 1);
        const auto &call = h.nodes->searches.first();
        QCOMPARE(call.mode, asked);
        QCOMPARE(call.address, address ? text.trimmed() : QString());
        QCOMPARE(call.nodeId, address ? QString() : text.trimmed());
        const PeerSearchState state = h.container->read(peerSearchProvider);
        // Falling back to a local search for a node id must not change the mode the user picked.
        QCOMPARE(state.mode, chosen);
        QCOMPARE(state.query, text.trimmed());
        QVERIFY(!state.isSearching);
        QCOMPARE(state.results->size(), 1);
        QVERIFY(!state.errorMsg);
    }

    // The steps build on one another in a single notifier: nothing found, found, failed, then
    // blank. Reordering them breaks the checks on what is kept from the step before.
    void outcomes()
    {
        LanPageHarness h(true);
        auto &search = h.container->notifier(peerSearchProvider);
        waitForTask(search.search(QStringLiteral("node-7")));
        PeerSearchState state = h.container->read(peerSearchProvider);
        // A finished search without hits leaves an empty list, which differs from the absent list
        // that a blank search leaves.
        QVERIFY(state.results && state.results->isEmpty());
        QCOMPARE(state.errorMsg, std::optional(PeerSearchState::kNotFound));

        h.nodes->peers = {lanPeer(QStringLiteral("p1"), true)};
        waitForTask(search.search(QStringLiteral("p1")));
        state = h.container->read(peerSearchProvider);
        QVERIFY(!state.errorMsg);
        QCOMPARE(state.results->size(), 1);

        // A failure keeps the earlier cards under the message.
        h.nodes->failures.insert(QStringLiteral("searchPeers"), 13);
        waitForTask(search.search(QStringLiteral("p2")));
        state = h.container->read(peerSearchProvider);
        QCOMPARE(state.results->size(), 1);
        // The failure text must differ from the not-found text, or a broken search would look like
        // an empty one.
        QVERIFY(state.errorMsg && !state.errorMsg->isEmpty() && *state.errorMsg != PeerSearchState::kNotFound);

        // Blank clears results and message, keeps mode and query.
        search.setMode(PeerSearchMode::network);
        waitForTask(search.search(QStringLiteral("   ")));
        state = h.container->read(peerSearchProvider);
        QVERIFY(!state.results && !state.errorMsg);
        QCOMPARE(state.mode, PeerSearchMode::network);
        // The blank text does not overwrite the query, so this is still the text of the failed
        // search.
        QCOMPARE(state.query, QStringLiteral("p2"));
    }

    // Replies are held and completed by index, in the order the searches were started, so the test
    // decides which one ends first.
    void latestSearchWins()
    {
        LanPageHarness h(true);
        h.nodes->holdSearches = true;
        auto &search = h.container->notifier(peerSearchProvider);
        auto slow = search.search(QStringLiteral("slow"));
        auto fast = search.search(QStringLiteral("fast"));
        // Both requests are out before either is awaited: a new search does not queue behind the
        // old one.
        QCOMPARE(h.nodes->searchReplies.count(), 2);
        h.nodes->searchReplies.complete(1, PeerSearchResult{{lanPeer(QStringLiteral("fast"), true)}});
        waitForTask(std::move(fast));
        // The newest search has ended, so the spinner is off even though the older one is still
        // pending.
        QVERIFY(!h.container->read(peerSearchProvider).isSearching);
        // The older reply arrives last and has to be dropped, both its results and its query text.
        h.nodes->searchReplies.complete(0, PeerSearchResult{{lanPeer(QStringLiteral("slow"), true)}});
        waitForTask(std::move(slow));
        PeerSearchState state = h.container->read(peerSearchProvider);
        QCOMPARE(state.results->first().nodeId, QStringLiteral("fast"));
        QCOMPARE(state.query, QStringLiteral("fast"));

        // While the latest runs, an earlier one ending does not stop the spinner.
        auto first = search.search(QStringLiteral("a"));
        auto second = search.search(QStringLiteral("b"));
        // Indexes run on from the first pair, so 2 is "a" and 3 is "b". The empty reply to "a"
        // must neither stop the spinner nor replace the results.
        h.nodes->searchReplies.complete(2, PeerSearchResult{});
        waitForTask(std::move(first));
        QVERIFY(h.container->read(peerSearchProvider).isSearching);
        h.nodes->searchReplies.fail(3, std::make_exception_ptr(GrpcTransportError(14)));
        waitForTask(std::move(second));
        state = h.container->read(peerSearchProvider);
        QVERIFY(!state.isSearching);
        // "b" failed and "a" was outdated, so the cards are still those of the earlier "fast"
        // search, now with an error beside them.
        QCOMPARE(state.results->first().nodeId, QStringLiteral("fast"));
        QVERIFY(state.errorMsg);
    }
};

// The page: lite state, channel switch, list states, paging and search.
class TestLanPeersPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, so the dark look set by
    // screens() does not leak into the next run, even when a check failed midway.
    void cleanup() { Screens::applyLook(false); }

    // The container gets language overrides only and no LAN fakes, so this covers the page as it
    // stands without a harness: channel closed, no nodes, setup prompt visible.
    void liteEdition()
    {
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        LanPeersPage page(container);
        page.resize(1280, 820);
        page.show();
        settle();
        auto *channel = page.findChild<LanCapabilityMetric *>(MCPDebugKeys::lanCapabilityChannel());
        QCOMPARE(channel->value(), QStringLiteral("未开启"));
        QCOMPARE(channel->caption(), QStringLiteral("开启后可发现和连接节点"));
        QVERIFY(channel->isChecked());
        // The channel tile is the checked one, so the four capability tiles must all be unchecked
        // and show zero nodes.
        for (const char *key : {"lan_capability_file_sharing", "lan_capability_compute", "lan_capability_kb_search",
                                "lan_capability_analysis_asset_sync"}) {
            auto *tile = page.findChild<LanCapabilityMetric *>(QString::fromLatin1(key));
            QCOMPARE(tile->value(), QStringLiteral("0 个节点"));
            QVERIFY(!tile->isChecked());
        }
        QCOMPARE(page.lowerState(), QStringLiteral("closed"));
        auto *prompt = page.findChild<QWidget *>(MCPDebugKeys::lanSetupPrompt());
        QVERIFY(prompt && prompt->isVisible());
        // Takes all labels under this name, since it is enough that one of them is visible and
        // announces the closed channel to screen readers.
        const auto status = page.findChildren<QLabel *>(MCPDebugKeys::lanStatus());
        const bool announced = std::any_of(status.begin(), status.end(), [](QLabel *l) {
            return l->isVisible() && l->accessibleName() == QStringLiteral("LAN 通道已关闭");
        });
        QVERIFY(announced);
        QVERIFY(page.findChild<QToolButton *>(MCPDebugKeys::lanTopologyOpenPage()));
        // The switch asks for the password first.
        page.findChild<QCheckBox *>(MCPDebugKeys::lanChannelSwitch())->click();
        settle();
        LanPasswordDialog *form = openPasswordDialog();
        QVERIFY(form);
        form->cancelButton()->click();
        settle();
        // A plain QCheckBox toggles as soon as it is clicked, so after a cancel it has to end up
        // unchecked again.
        QVERIFY(!page.findChild<QCheckBox *>(MCPDebugKeys::lanChannelSwitch())->isChecked());
    }

    // Starts closed and without a stored password. The first attempt is cancelled and must write
    // nothing; the second is submitted and must lead to exactly one refresh, one second later.
    void switchOnWithPassword()
    {
        PageUnderTest t(false, {lanPeer(QStringLiteral("a"), true)}, 1280, false);
        auto *channelSwitch = t.find<QCheckBox>(MCPDebugKeys::lanChannelSwitch());
        channelSwitch->click();
        settle();
        LanPasswordDialog *form = openPasswordDialog();
        QVERIFY(form);
        form->cancelButton()->click();
        settle();
        QVERIFY(t.h.configClient->updates.isEmpty());
        QVERIFY(t.h.configClient->passwords.isEmpty());
        QVERIFY(!channelSwitch->isChecked());
        // Moves beyond the one-second refresh delay, so anything the cancelled attempt might have
        // left pending runs now and does not blur the counts below.
        t.h.clock.advance(2s);
        settle();
        const int loadsAfterCancel = t.h.configClient->count(QStringLiteral("loadConfig"));

        channelSwitch->click();
        settle();
        form = openPasswordDialog();
        QVERIFY(form);
        form->findChild<QLineEdit *>(MCPDebugKeys::lanPasswordInput())->setText(QStringLiteral("lanpass88"));
        form->findChild<QLineEdit *>(MCPDebugKeys::lanPasswordConfirmInput())->setText(QStringLiteral("lanpass88"));
        form->submitButton()->click();
        settle();
        QCOMPARE(t.h.configClient->passwords, QStringList{QStringLiteral("lanpass88")});
        // Proves that the name loadConfig really counts calls; with a misspelled name the count
        // would stay at zero.
        QVERIFY(loadsAfterCancel > 0);
        // Both baselines are read after the submit has settled, so loads made by the submit itself
        // are not mistaken for the delayed refresh.
        const int loads = t.h.configClient->count(QStringLiteral("loadConfig"));
        const int lists = t.h.nodes->watchOpens;
        // One millisecond short of the delay nothing may happen. The next millisecond has to load
        // the configuration once and open the peer watch once.
        t.h.clock.advance(999ms);
        settle();
        QCOMPARE(t.h.configClient->count(QStringLiteral("loadConfig")), loads);
        QCOMPARE(t.h.nodes->watchOpens, lists);
        t.h.clock.advance(1ms);
        settle();
        QCOMPARE(t.h.configClient->count(QStringLiteral("loadConfig")), loads + 1);
        QCOMPARE(t.h.nodes->watchOpens, lists + 1);
        // Three more seconds without another load show that the refresh fires once and does not
        // repeat.
        t.h.clock.advance(3s);
        settle();
        QCOMPARE(t.h.configClient->count(QStringLiteral("loadConfig")), loads + 1);
    }

    // Counterpart of switchOnWithPassword: closing sends one configuration update and starts no
    // delayed refresh, even after two seconds.
    void switchOffDoesNotRefresh()
    {
        PageUnderTest t(true, {lanPeer(QStringLiteral("a"), true)});
        const int loads = t.h.configClient->count(QStringLiteral("loadConfig"));
        // The node agent takes the change.
        t.h.configClient->stored.enabled = false;
        t.find<QCheckBox>(MCPDebugKeys::lanChannelSwitch())->click();
        settle();
        QCOMPARE(t.h.configClient->updates.size(), 1);
        t.h.clock.advance(2s);
        settle();
        QCOMPARE(t.h.configClient->count(QStringLiteral("loadConfig")), loads);
        // The page reaches the closed state although the load count did not move, so this does not
        // depend on a further loadConfig call.
        QCOMPARE(t.page->lowerState(), QStringLiteral("closed"));
    }

    // "failure" is the transport status for the first page, with 0 for none. "body" is compared
    // only when "lower" is "list", so the other rows leave it empty.
    void listStates_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("peers");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("body");
        // clang-format off
        QTest::newRow("closed with peers") << false << 3 << 0 << "closed" << "";
        // The closed channel takes precedence: a failing query must not put an error in place of
        // the closed state.
        QTest::newRow("closed, failing pages") << false << 3 << 13 << "closed" << "";
        QTest::newRow("open, no peers") << true << 0 << 0 << "empty" << "";
        QTest::newRow("first page fails") << true << 3 << 13 << "list" << "query_failed";
        // Differs from the row above only in the status, yet it shows the blocked view instead of
        // the error with a retry button.
        QTest::newRow("node agent unreachable") << true << 3 << 14 << "list" << "access_blocked";
        QTest::newRow("rows") << true << 3 << 0 << "list" << "rows";
        // clang-format on
    }
    // The failure and the peer page are set in the prepare callback, so they already apply to the
    // load made while the page is being built.
    void listStates()
    {
        QFETCH(bool, open);
        QFETCH(int, peers);
        QFETCH(int, failure);
        QFETCH(QString, lower);
        QFETCH(QString, body);
        auto owner =
            std::make_unique<PageUnderTest>(open, manyPeers(peers), 1280, true, [failure, peers](LanPageHarness &h) {
                if (failure)
                    h.nodes->failingTokens.insert(QString(), failure);
                h.nodes->page = lanPage(manyPeers(peers));
            });
        PageUnderTest *t = owner.get();
        QCOMPARE(t->page->lowerState(), lower);
        if (lower == QStringLiteral("list"))
            QCOMPARE(t->page->queryBodyState(), body);
        if (lower == QStringLiteral("empty")) {
            auto *notice = t->page->findChild<LanPeerStateNotice *>();
            QCOMPARE(notice->title(), QStringLiteral("未发现 LAN 节点"));
            QCOMPARE(t->page->findChild<QPushButton *>(MCPDebugKeys::lanPeersRefresh())->text(),
                     QStringLiteral("刷新"));
        }
        if (body == QStringLiteral("query_failed")) {
            auto *error = t->page->findChild<LanPeerQueryError *>();
            QVERIFY(error);
            QCOMPARE(error->message(), publicTextOf(13));
            // Guards the comparison above, which would also hold if both texts were empty.
            QVERIFY(!error->message().isEmpty());
            const int before = t->tokenQueries(QString());
            // Cleared before the click so that the retry can succeed. It must send exactly one
            // more first-page query and end with rows.
            t->h.nodes->failingTokens.clear();
            error->findChild<QPushButton *>(MCPDebugKeys::lanPeerQueryRetry())->click();
            settle();
            QCOMPARE(t->tokenQueries(QString()), before + 1);
            QCOMPARE(t->page->queryBodyState(), QStringLiteral("rows"));
        }
        if (body == QStringLiteral("access_blocked"))
            QVERIFY(t->page->findChild<PermissionBlockedView *>());
    }

    // Walks one page through its paging life: first page, load more, a failing third page with
    // retry, typing a filter, then changing the view. Each stage starts from the state the last
    // one left.
    void paging()
    {
        const QList<LanPeerInfo> first = manyPeers(50, QStringLiteral("a"));
        PageUnderTest t(true, first);
        t.h.nodes->pages.insert(QString(), lanPage(first, QStringLiteral("t2"), 120));
        // Peer a3 comes again on the second page under a new name, to show the merge at work in
        // the widget.
        LanPeerInfo again = first.at(3);
        again.name = QStringLiteral("第二页的名字");
        t.h.nodes->pages.insert(QStringLiteral("t2"),
                                lanPage({again, lanPeer(QStringLiteral("b0"), true)}, QStringLiteral("t3"), 120));
        // The constructor has already loaded the page, so the answers set above are seen only
        // after a refresh.
        t.page->refreshPeers();
        settle();
        QCOMPARE(t.find<QLabel>(MCPDebugKeys::lanPeerFilterCount())->text(), QStringLiteral("50/120"));
        auto *more = t.find<QPushButton>(MCPDebugKeys::lanPeerLoadMore());
        QCOMPARE(more->text(), QStringLiteral("加载更多（50/120）"));
        QCOMPARE(t.find<LanSummaryChip>(MCPDebugKeys::lanPeerSummaryTotal())->text(),
                 QStringLiteral("显示 50/120 个节点"));
        // No space badge in the all view.
        QVERIFY(!t.find<QLabel>(MCPDebugKeys::lanPeerSpaceBadge()));

        // Loading more keeps the reader's place in the rows.
        t.page->findChild<LanPeerListView *>()->setScrollPosition(200);
        settle();
        QCOMPARE(t.page->findChild<LanPeerListView *>()->scrollPosition(), 200);
        more->click();
        settle();
        QCOMPARE(t.page->pageTokens(), (QStringList{QString(), QStringLiteral("t2")}));
        QCOMPARE(t.page->findChild<LanPeerListView *>()->scrollPosition(), 200);
        PeerPagedResult merged = t.page->mergedPages();
        // 50 rows plus 2 make 51, because a3 is a repeat: it stays at index 3 and takes the new
        // name, while b0 goes to the end.
        QCOMPARE(merged.items.size(), 51);
        QCOMPARE(merged.items.at(3).peer.name, QStringLiteral("第二页的名字"));
        QCOMPARE(merged.items.last().peer.nodeId, QStringLiteral("b0"));

        // A failing later page keeps the rows; its retry asks only that page.
        t.h.nodes->failingTokens.insert(QStringLiteral("t3"), 13);
        t.find<QPushButton>(MCPDebugKeys::lanPeerLoadMore())->click();
        settle();
        QCOMPARE(t.page->queryBodyState(), QStringLiteral("rows"));
        QCOMPARE(t.page->mergedPages().items.size(), 51);
        auto *bar = t.find<ElidedLabel>(MCPDebugKeys::lanPeerLoadMoreErrorText());
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("加载更多失败：") + publicTextOf(13));
        const int firstAsked = t.tokenQueries(QString());
        const int thirdAsked = t.tokenQueries(QStringLiteral("t3"));
        // The failure for t3 is still set, so this retry fails too. What counts is that t3 is
        // asked once more and the first page not at all.
        t.find<QPushButton>(MCPDebugKeys::lanPeerLoadMoreRetry())->click();
        settle();
        QCOMPARE(t.tokenQueries(QStringLiteral("t3")), thirdAsked + 1);
        QCOMPARE(t.tokenQueries(QString()), firstAsked);

        // Each keystroke: one first-page query, pages back to the first.
        const int asked = int(t.h.nodes->queries.size());
        QTest::keyClicks(t.find<QLineEdit>(MCPDebugKeys::lanPeerLocalSearch()), QStringLiteral("ab"));
        // There is no settle() before this check, so the queries have to go out as the keys
        // arrive: two keys, two queries, "a" and then "ab".
        QCOMPARE(int(t.h.nodes->queries.size()), asked + 2);
        QCOMPARE(t.h.nodes->queries.at(asked).query, QStringLiteral("a"));
        QCOMPARE(t.h.nodes->queries.at(asked + 1).query, QStringLiteral("ab"));
        QCOMPARE(t.h.nodes->queries.at(asked + 1).pageToken, QString());
        // The list had grown to t2 and t3. Those tokens belong to the old filter, so typing has to
        // drop them.
        QCOMPARE(t.page->pageTokens(), QStringList{QString()});

        // Choosing a view clears the filter; outside the all view the badge shows.
        auto *tile = t.find<LanCapabilityMetric>(QStringLiteral("lan_capability_file_sharing"));
        tile->click();
        settle();
        QCOMPARE(t.page->view(), LanPeerView::fileSharing);
        QCOMPARE(t.page->filterText(), QString());
        // The filter is cleared both in the page's state and in the visible field, so the two
        // cannot disagree.
        QCOMPARE(t.find<QLineEdit>(MCPDebugKeys::lanPeerLocalSearch())->text(), QString());
        QVERIFY(tile->isChecked());
        QVERIFY(t.find<QLabel>(MCPDebugKeys::lanPeerSpaceBadge()));
        QCOMPARE(t.h.nodes->queries.last().view, LanPeerView::fileSharing);
    }

    // Checks which side panel goes with which view, then how rows and header adapt to the window
    // size.
    void slotsAndCompactRows()
    {
        PageUnderTest t(true, manyPeers(3));
        t.h.nodes->page = lanPage(manyPeers(3));
        t.page->refreshPeers();
        settle();
        // Asks for visibility relative to the page. The result of find is used without a null
        // check, so both slots have to exist in every view and are hidden rather than removed.
        const auto visible = [&t](const char *name) {
            return t.find<QWidget>(QString::fromLatin1(name))->isVisibleTo(t.page.get());
        };
        QVERIFY(visible(MCPDebugKeys::text::lanP2pPanelSlot));
        QVERIFY(!visible(MCPDebugKeys::text::lanComputePanelSlot));
        t.page->selectPeerView(LanPeerView::compute);
        settle();
        QVERIFY(visible(MCPDebugKeys::text::lanComputePanelSlot));
        QVERIFY(!visible(MCPDebugKeys::text::lanP2pPanelSlot));
        for (const LanPeerView view :
             {LanPeerView::fileSharing, LanPeerView::kbSearch, LanPeerView::analysisAssetSync}) {
            t.page->selectPeerView(view);
            settle();
            QVERIFY(!visible(MCPDebugKeys::text::lanComputePanelSlot));
            QVERIFY(!visible(MCPDebugKeys::text::lanP2pPanelSlot));
        }
        // File-sharing rows offer browsing; a compact width only the menu.
        t.page->selectPeerView(LanPeerView::fileSharing);
        settle();
        QVERIFY(t.find<QToolButton>(MCPDebugKeys::lanPeerBrowse()));
        QVERIFY(t.find<QToolButton>(MCPDebugKeys::lanPeerInfo()));
        t.page->resize(500, 820);
        settle();
        // findChild also returns hidden widgets, so at a compact width these buttons have to be
        // gone from the rows. One menu button for each of the three peers remains.
        QVERIFY(!t.find<QToolButton>(MCPDebugKeys::lanPeerBrowse()));
        QVERIFY(!t.find<QToolButton>(MCPDebugKeys::lanPeerInfo()));
        QCOMPARE(t.page->findChildren<QToolButton *>(MCPDebugKeys::lanPeerMore()).size(), 3);

        // The header of a 500-high body stays within 320.
        t.page->resize(1280, 556);
        settle();
        QVERIFY(t.find<QWidget>(MCPDebugKeys::lanPeersHeader())->height() <= 320);
    }

    // Takes the notifier's outcomes to the widgets: a quiet message for no hits, a card for a hit,
    // and an error message that leaves the card in place.
    void searchOnPage()
    {
        PageUnderTest t(true, manyPeers(2));
        t.page->setSearchShown(true);
        settle();
        auto *field = t.find<QLineEdit>(MCPDebugKeys::lanSearchField());
        QVERIFY(field->isVisible());
        field->setText(QStringLiteral("nobody"));
        // Cleared after the page has loaded its list, so only the search comes back empty and
        // closing the bar can still return to "list".
        t.h.nodes->peers.clear();
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        auto *message = t.find<QLabel>(MCPDebugKeys::lanSearchMessage());
        QCOMPARE(message->text(), QStringLiteral("未找到匹配节点"));
        QCOMPARE(message->property("tone").toString(), QStringLiteral("secondary"));
        QCOMPARE(t.page->lowerState(), QStringLiteral("search"));
        QVERIFY(t.page->findChild<EmptyState *>());

        t.h.nodes->peers = {lanPeer(QStringLiteral("found"), true)};
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        QCOMPARE(t.page->findChildren<LanPeerSearchCard *>().size(), 1);
        // The message label is hidden and not deleted; the same pointer is used again for the
        // error below.
        QVERIFY(!message->isVisible());
        t.h.nodes->failures.insert(QStringLiteral("searchPeers"), 13);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        QCOMPARE(t.page->findChildren<LanPeerSearchCard *>().size(), 1);
        QCOMPARE(message->property("tone").toString(), QStringLiteral("error"));

        // Closing the bar brings the list back.
        t.page->setSearchShown(false);
        settle();
        QCOMPARE(field->text(), QString());
        // Closing also resets the notifier: results are absent rather than empty, so reopening the
        // bar does not start with old cards.
        QVERIFY(!t.h.container->read(peerSearchProvider).results);
        QCOMPARE(t.page->lowerState(), QStringLiteral("list"));
    }

    // Supplies the language and dark columns that screens() fetches.
    void screens_data() { Screens::addLanguageAndThemeRows(); }
    // For each language and look, takes pictures at a wide and a narrow width, once without LAN
    // fakes and once with a filled list. Width, language and look go into the file name, such as
    // lan_peers_lite_1280_zh_CN_dark.png, so runs do not overwrite each other.
    void screens()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        // Applied before any page is built, so the widgets are created under the right look;
        // cleanup() sets it back.
        Screens::applyLook(dark);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        for (const int width : {1280, 599}) {
            ProviderContainer container(Screens::languageOverrides(language));
            LanPeersPage page(container);
            page.resize(width, 820);
            page.show();
            settle();
            QVERIFY(Screens::shoot(&page, QStringLiteral("lan_peers_lite_%1_%2.png").arg(width).arg(suffix)));
        }
        for (const int width : {1280, 599}) {
            QList<LanPeerInfo> peers = manyPeers(6);
            // This peer and the two below get a knowledge base, a second capability and a
            // nickname, so one picture covers several kinds of row.
            peers[1].sharedKnowledgeBases = {LanKBInfo{QStringLiteral("手册"), {}, {}}};
            peers[2].capabilities << LanServiceCapability{LanServiceCapabilityType::compute,
                                                          LanServiceCapabilityStatus::available};
            peers[4].nickname = QStringLiteral("会议室一体机");
            LanPageHarness h(true, peers, true, language);
            // Six rows of 24 with a further token put the list in its load-more state. This is set
            // before the page exists, so no refresh is needed here, unlike in paging().
            h.nodes->page = lanPage(peers, QStringLiteral("t2"), 24);
            LanPeersPage page(*h.container);
            page.resize(width, 820);
            page.show();
            settle();
            page.selectPeerView(LanPeerView::fileSharing);
            settle();
            QVERIFY(Screens::shoot(&page, QStringLiteral("lan_peers_list_%1_%2.png").arg(width).arg(suffix)));
        }
    }
};

APP_TEST(TestLanPeerPaging)
APP_TEST(TestPeerSearch)
APP_TEST(TestLanPeersPage)

#include "test_lan_peers_page.moc"
