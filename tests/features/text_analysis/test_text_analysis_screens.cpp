/*
 * Drives the text analysis page and its asset sync tab as real widgets, with fake LAN and sync
 * clients behind the providers. The tests act through clicks, edits and notifier calls, let the
 * interface settle, and then read the result from widgets found by object name, from provider
 * state or from the calls the fakes recorded. Provider changes show in the tab only once it has
 * rendered, so settleTab stands between an action and a check of the tab's widgets. The last test
 * saves pictures of the page for each language and theme row.
 */
#include "core/debug/keys/lan_sharing.h"
#include "core/debug/keys/text_analysis.h"
#include "features/lan_sharing/lan_page_harness.h"
#include "features/text_analysis/text_analysis_doubles.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/state/reduced_motion_provider.h"
#include "core/widgets/controls/segmented_button.h"
#include "features/classifier_manager/ui/pages/classifier_management/classifier_management_page.h"
#include "features/lan_sharing/ui/widgets/lan_password_dialog.h"
#include "features/lan_sharing/ui/widgets/lan_setup_prompt.h"
#include "features/plugin_manager/presentation/analysis/dictionary_operation_notifier.h"
#include "features/text_analysis/presentation/providers/lan_analysis_asset_sync_providers.h"
#include "features/text_analysis/ui/pages/text_analysis_page.h"
#include "features/text_analysis/ui/widgets/analysis_asset_sync_widgets.h"
#include "features/text_analysis/ui/widgets/lan_analysis_asset_sync_tab.h"
#include "support/app_test.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtGui/QHideEvent>
#include <QtTest/QtTest>
#include <QtTest/qtestspontaneevent.h>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

namespace {

using Cap = LanServiceCapabilityType;

// Just node-a and node-d are eligible: node-b is offline, and node-c has the capability only in
// degraded form. The names serve the search tests, as 研发 occurs in the name of node-d but not in
// that of node-a.
QList<LanPeerInfo> samplePeers()
{
    QList<LanPeerInfo> peers{
        lanPeer(QStringLiteral("node-a"), true, {Cap::analysisAssetSync}, QStringLiteral("设计部工作站")),
        lanPeer(QStringLiteral("node-b"), false, {Cap::analysisAssetSync}),
        lanPeer(QStringLiteral("node-c"), true, {Cap::fileSharing}),
        lanPeer(QStringLiteral("node-d"), true, {Cap::analysisAssetSync}, QStringLiteral("研发服务器"))};
    // Online but not available now: not eligible.
    peers[2].capabilities << LanServiceCapability{Cap::analysisAssetSync, LanServiceCapabilityStatus::degraded};
    return peers;
}

// Two assets to pull as new, one changed on both sides and one that exists only here. Each call
// builds the same assets again, so a test can take a stableKey from a fresh copy and still find
// the button made for the first.
AnalysisAssetDiffView sampleDiff()
{
    AnalysisAssetDiffView diff;
    diff.remoteOnly << assetView(QStringLiteral("medical"), 1, QStringLiteral("医学术语词典"), 3145728)
                    << assetView(QStringLiteral("stop"), 2, {}, 2048);
    diff.bothModified << assetView(QStringLiteral("syn"), 3, QStringLiteral("产品同义词"), 512);
    diff.localOnly << assetView(QStringLiteral("rules"), 12, QStringLiteral("人名抽取规则"), 1048576);
    return diff;
}

// The LAN fakes plus the sync client behind the real providers.
struct SyncHarness
{
    // Declared before lan and so destroyed after it, because the container reached through lan
    // keeps a bare pointer to this client.
    std::shared_ptr<FakeAssetSyncClient> client = std::make_shared<FakeAssetSyncClient>();
    std::unique_ptr<LanPageHarness> lan;

    // By default the LAN is open and has a password. The tests of the setup guide pass false for
    // both, to begin before the first step.
    explicit SyncHarness(const QList<LanPeerInfo> &peers, const QString &language = QStringLiteral("zh_CN"),
                         bool hasPassword = true, bool open = true, std::vector<Override> extra = {})
    {
        // The cast hands over the interface pointer instead of the fake's own type. The override
        // joins those of the caller before the whole list is moved into the page harness.
        extra.push_back(lanAnalysisAssetSyncServiceProvider.overrideWithValue(
            static_cast<LanAnalysisAssetSyncClient *>(client.get())));
        lan = std::make_unique<LanPageHarness>(open, peers, hasPassword, language, std::move(extra));
        // Written straight into the fake's stored config. Once the config has been read, such a
        // change needs lanShareConfigProvider invalidated, as guideStepsAndPasswordFailure does.
        lan->configClient->stored.shareAnalysisAssetSync = true;
    }
    ProviderContainer &container() { return *lan->container; }
};

// Gives null when there is no such widget, which the tests also use to check that something is not
// shown.
template <typename W>
W *child(QWidget *root, const QString &name)
{
    return root->findChild<W *>(name);
}

// One pass is not enough: a render can lead to a stored value, such as the resolved peer, and that
// change needs another render. Five rounds let such a chain run out, and the fixed number keeps an
// endless one from hanging the test.
void settleTab(LanAnalysisAssetSyncTab &tab)
{
    for (int i = 0; i < 5; ++i) {
        settle();
        tab.renderNow();
    }
}

// How far the tile's highlight has come in: 0 none, 1 fully highlighted.
double highlightOf(QWidget *root, const QString &tileKey)
{
    QWidget *tile = root->findChild<QWidget *>(tileKey);
    // A missing tile gives -1, which lies outside the range of a highlight and so can't pass for
    // either end state.
    return tile ? tile->property("highlight").toDouble() : -1.0;
}

// The page's sync tab and the tab's detail panel, found by their keys.
LanAnalysisAssetSyncTab &syncTabOf(const QWidget &page)
{
    // Needs a page that already holds its sync tab, since the result is dereferenced at once.
    return *page.findChild<LanAnalysisAssetSyncTab *>(MCPDebugKeys::textAnalysisAssetSync());
}

AnalysisAssetSyncDetailPanel *detailPanelOf(const QWidget &tab)
{
    return tab.findChild<AnalysisAssetSyncDetailPanel *>(MCPDebugKeys::textAnalysisAssetSyncDetail());
}

} // namespace

// Covers what concerns the page as a whole: which tab it opens on, what is forgotten when the sync
// tab is left, and how the outcomes of dictionary operations turn into notices.
class TestTextAnalysisPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The initial tab decides the index, 0 for resources and 1 for the classifier, and a review id
    // goes on to the classifier page. showClassifier switches a page that is already open, and
    // nullopt leaves it without a review.
    void opensOnItsTab()
    {
        SyncHarness h({});
        TextAnalysisPage resources(h.container(), TextAnalysisInitialTab::resources);
        QCOMPARE(resources.tabs()->currentIndex(), 0);
        QCOMPARE(resources.tabs()->tabText(0), QStringLiteral("语言资源"));
        QCOMPARE(resources.tabs()->tabText(1), QStringLiteral("分类器"));
        QCOMPARE(resources.tabs()->tabText(2), QStringLiteral("资产同步"));
        // The tab data holds a fixed key, so a tab can be told apart without its translated label.
        QCOMPARE(resources.tabs()->tabBar()->tabData(2).toString(), QStringLiteral("text_analysis_asset_sync_tab"));
        QVERIFY(!resources.classifier()->reviewId());
        TextAnalysisPage review(h.container(), TextAnalysisInitialTab::classifier, QStringLiteral("R7"));
        QCOMPARE(review.tabs()->currentIndex(), 1);
        QCOMPARE(review.classifier()->reviewId(), std::optional<QString>(QStringLiteral("R7")));
        resources.showClassifier(std::nullopt);
        QCOMPARE(resources.tabs()->currentIndex(), 1);
        QVERIFY(!resources.classifier()->reviewId());
    }

    // Search text and scope belong to one visit of the tab, while the peer and the policy outlive
    // it. Three ways of disappearing are tried: a minimised window, a change of tab and a hidden
    // page. Only the last two end the visit.
    void searchAndScopeLastOneVisitOfTheSyncTab()
    {
        SyncHarness h(samplePeers());
        TextAnalysisPage page(h.container(), TextAnalysisInitialTab::resources);
        page.resize(1200, 800);
        page.show();
        page.tabs()->setCurrentIndex(2);
        LanAnalysisAssetSyncTab &tab = syncTabOf(page);
        settleTab(tab);
        // Search, scope, policy and peer all get values other than their defaults, so a reset of
        // any of them would show. The search matches the name of node-d, the peer chosen below.
        h.container().notifier(analysisAssetSyncPeerSearchProvider).set(QStringLiteral("研发"));
        h.container().notifier(selectedAnalysisAssetSyncScopeProvider).set(AnalysisAssetSyncScope::entities);
        h.container().notifier(lanAnalysisAssetSyncOperationProvider).setPolicy(AnalysisSyncPolicy::overwrite);
        h.container().notifier(selectedAnalysisAssetSyncPeerProvider).set(QStringLiteral("node-d"));
        settleTab(tab);
        QCOMPARE(tab.searchField()->text(), QStringLiteral("研发"));
        QCOMPARE(detailPanelOf(tab)->query()->scope, AnalysisAssetSyncScope::entities);

        // A minimised window still shows the tab: nothing resets.
        QHideEvent minimised;
        // Qt marks events from the window system as spontaneous, and a hide caused by the program
        // is not. The tab has to tell the two apart, so the flag is set by hand to imitate
        // minimising.
        QSpontaneKeyEvent::setSpontaneous(&minimised);
        // The cast makes the call possible: event() is public in QObject but protected in QWidget.
        static_cast<QObject &>(tab).event(&minimised); // sendEvent would clear the flag
        QCOMPARE(h.container().read(analysisAssetSyncPeerSearchProvider), QStringLiteral("研发"));

        // Another tab: search and scope start afresh, peer and policy stay.
        page.tabs()->setCurrentIndex(0);
        // Settling without a render is enough here, as the reset goes into the providers; the
        // widgets are checked after the return to the tab.
        settle();
        QCOMPARE(h.container().read(analysisAssetSyncPeerSearchProvider), QString());
        QCOMPARE(h.container().read(selectedAnalysisAssetSyncScopeProvider), AnalysisAssetSyncScope::all);
        QCOMPARE(h.container().read(selectedAnalysisAssetSyncPeerProvider),
                 std::optional<QString>(QStringLiteral("node-d")));
        QCOMPARE(h.container().read(lanAnalysisAssetSyncOperationProvider).policy, AnalysisSyncPolicy::overwrite);
        page.tabs()->setCurrentIndex(2);
        settleTab(tab);
        // The field and the panel must have followed the reset, not just the stored values.
        QVERIFY(tab.searchField()->text().isEmpty());
        QCOMPARE(detailPanelOf(tab)->query()->scope, AnalysisAssetSyncScope::all);
        QCOMPARE(tab.resolvedPeer()->nodeId, QStringLiteral("node-d"));

        // Leaving the page (hidden behind another route) does the same.
        h.container().notifier(analysisAssetSyncPeerSearchProvider).set(QStringLiteral("设计"));
        settleTab(tab);
        // The sync tab is still the current one, but hiding the page takes it out of view as well,
        // and that ends the visit.
        page.hide();
        settle();
        QCOMPARE(h.container().read(analysisAssetSyncPeerSearchProvider), QString());
    }

    // One state can carry a success text and an error text. Both become events, the success first,
    // and the state then goes back to its default, so the same texts can't be announced twice.
    void outcomesBecomeNotices()
    {
        SyncHarness h({});
        QList<AppFeedbackEvent> events;
        // Listens from before the page exists, so no early notice is missed. The subscription has
        // to stay alive for the whole test, or the events would stop.
        Subscription feedback =
            h.container().listen(appFeedbackProvider, [&events](const std::optional<AppFeedbackEvent> *,
                                                                const std::optional<AppFeedbackEvent> &e) {
                // The feedback value can also be empty, and that is no notice.
                if (e)
                    events << *e;
            });
        TextAnalysisPage page(h.container(), TextAnalysisInitialTab::resources);
        h.container()
            .notifier(analysisOperationProvider)
            .setState(DictionaryOperationState{false, QStringLiteral("已保存"), QStringLiteral("导出失败")});
        settle();
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0).severity, AppFeedbackSeverity::success);
        QCOMPARE(events.at(0).message, QStringLiteral("已保存"));
        QCOMPARE(events.at(1).severity, AppFeedbackSeverity::error);
        QCOMPARE(events.at(1).message, QStringLiteral("导出失败"));
        QCOMPARE(h.container().read(analysisOperationProvider), DictionaryOperationState{});
        // A state without texts has nothing to announce, so the count stays at 2 although the
        // state has changed.
        h.container().notifier(analysisOperationProvider).setState(DictionaryOperationState{true, {}, {}});
        settle();
        QCOMPARE(events.size(), 2);
    }
};

// Tests the sync tab and its detail panel, mostly without the page around them: the list of peers,
// the setup guide, the pull controls, the layout widths and the pictures.
class TestAssetSyncTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function, also after a failed one, so a dialog left open
    // can't get in the way of the next.
    void cleanup() { closeDialogs(); }

    // Starts with a stored peer that isn't in the list, as if it had left the network, and follows
    // how the tab falls back, searches and selects.
    void listsEligiblePeersAndResolves()
    {
        SyncHarness h(samplePeers());
        h.container().notifier(selectedAnalysisAssetSyncPeerProvider).set(QStringLiteral("gone"));
        LanAnalysisAssetSyncTab tab(h.container());
        tab.resize(1200, 800);
        tab.show();
        // A render without settling shows the first frame alone. settleTab would already let the
        // deferred store run, and the difference checked below would be gone.
        tab.renderNow();
        // The first eligible peer is shown at once, stored after the frame.
        QCOMPARE(tab.resolvedPeer()->nodeId, QStringLiteral("node-a"));
        QCOMPARE(h.container().read(selectedAnalysisAssetSyncPeerProvider),
                 std::optional<QString>(QStringLiteral("gone")));
        settleTab(tab);
        QCOMPARE(h.container().read(selectedAnalysisAssetSyncPeerProvider),
                 std::optional<QString>(QStringLiteral("node-a")));
        QVERIFY(child<QWidget>(&tab, "text_analysis_asset_sync_peer_node_a"));
        QVERIFY(child<QWidget>(&tab, "text_analysis_asset_sync_peer_node_d"));
        QVERIFY(!child<QWidget>(&tab, "text_analysis_asset_sync_peer_node_b"));
        QVERIFY(!child<QWidget>(&tab, "text_analysis_asset_sync_peer_node_c"));
        // At a width of 1200 the list and the detail stand side by side; at 700, at the end of
        // this test, they no longer do.
        QVERIFY(tab.sideBySide());
        QVERIFY(!tab.searchField()->isHidden());

        // A search matching nothing keeps the resolved peer in the detail.
        tab.searchField()->setText(QStringLiteral("zzz"));
        // setText doesn't emit textEdited, which Qt keeps for input by the user, so the signal is
        // sent by hand.
        Q_EMIT tab.searchField()->textEdited(QStringLiteral("zzz"));
        settleTab(tab);
        QVERIFY(child<QWidget>(&tab, "text_analysis_asset_sync_no_match"));
        QCOMPARE(detailPanelOf(tab)->query()->peerId, QStringLiteral("node-a"));
        QVERIFY(tab.clearAction()->isVisible());
        tab.clearAction()->trigger();
        settleTab(tab);
        // Clearing has to reach the provider as well as the field, or the next render could bring
        // the old text back.
        QCOMPARE(h.container().read(analysisAssetSyncPeerSearchProvider), QString());
        QVERIFY(tab.searchField()->text().isEmpty());
        // From elsewhere: the field follows with the cursor at the end.
        h.container().notifier(analysisAssetSyncPeerSearchProvider).set(QStringLiteral("研发"));
        settleTab(tab);
        QCOMPARE(tab.searchField()->text(), QStringLiteral("研发"));
        // 研发 is two characters long, so the end is position 2.
        QCOMPARE(tab.searchField()->cursorPosition(), 2);
        QVERIFY(!child<QWidget>(&tab, "text_analysis_asset_sync_peer_node_a"));

        // Selecting another peer shows it.
        Screens::tap(child<QWidget>(&tab, "text_analysis_asset_sync_peer_node_d"));
        settleTab(tab);
        QCOMPARE(tab.resolvedPeer()->nodeId, QStringLiteral("node-d"));
        tab.resize(700, 800);
        settleTab(tab);
        QVERIFY(!tab.sideBySide());
    }

    void selectedTileHighlight_data()
    {
        QTest::addColumn<bool>("reducedMotion");
        QTest::newRow("animated") << false;
        QTest::newRow("reduced motion") << true;
    }

    // Both rows end in the same state and differ in when they get there. With reduced motion the
    // highlight must be complete as soon as the tab has settled; otherwise it moves over time, so
    // the test keeps looking until the values are 1.0 and 0.0.
    void selectedTileHighlight()
    {
        QFETCH(bool, reducedMotion);
        // The overridden setting decides the row, so the result doesn't depend on the machine's
        // own motion setting.
        SyncHarness h(samplePeers(), QStringLiteral("zh_CN"), true, true,
                      {reducedMotionProvider.overrideWithValue(reducedMotion)});
        LanAnalysisAssetSyncTab tab(h.container());
        tab.resize(1200, 800);
        tab.show();
        settleTab(tab);
        const QString a = QStringLiteral("text_analysis_asset_sync_peer_node_a");
        const QString d = QStringLiteral("text_analysis_asset_sync_peer_node_d");
        // The first frame shows the selection at once.
        QCOMPARE(highlightOf(&tab, a), 1.0);
        // With no peer stored, the first eligible one is selected, and that is node-a.
        QCOMPARE(highlightOf(&tab, d), 0.0);

        Screens::tap(child<QWidget>(&tab, d));
        settleTab(tab);
        if (reducedMotion) {
            QCOMPARE(highlightOf(&tab, d), 1.0);
            QCOMPARE(highlightOf(&tab, a), 0.0);
        } else {
            QTRY_COMPARE(highlightOf(&tab, d), 1.0);
            QTRY_COMPARE(highlightOf(&tab, a), 0.0);
        }
        // The selected property gives the choice itself, apart from how far the highlight has
        // moved.
        QVERIFY(child<QWidget>(&tab, d)->property("selected").toBool());
        QVERIFY(!child<QWidget>(&tab, a)->property("selected").toBool());

        // A rebuild while nothing moves keeps the end state.
        h.container().notifier(analysisAssetSyncPeerSearchProvider).set(QStringLiteral("node"));
        // Both ids contain node, so the search rebuilds the list without dropping either tile; a
        // dropped one would read as -1 below.
        settleTab(tab);
        QCOMPARE(highlightOf(&tab, d), 1.0);
        QCOMPARE(highlightOf(&tab, a), 0.0);
    }

    // With no peers, no password and a closed LAN, the tab must show its empty notice and a hint
    // in the detail, store no selection and send no comparison, since there is no peer to compare
    // with.
    void withoutPeers()
    {
        SyncHarness h({}, QStringLiteral("zh_CN"), false, false);
        LanAnalysisAssetSyncTab tab(h.container());
        tab.resize(1000, 700);
        settleTab(tab);
        QVERIFY(child<QWidget>(&tab, "text_analysis_asset_sync_no_peers"));
        // The tab is never shown in this test, so isVisible() would be false in any case.
        // isHidden() tells whether the field itself has been hidden.
        QVERIFY(tab.searchField()->isHidden());
        QVERIFY(!tab.resolvedPeer());
        QVERIFY(!h.container().read(selectedAnalysisAssetSyncPeerProvider));
        QVERIFY(child<QWidget>(&tab, "text_analysis_asset_sync_select_hint"));
        QVERIFY(h.client->diffs.isEmpty());
        QVERIFY(tab.guide()->promptState());
        // The channel is closed as well, but the guide asks for the password first.
        QCOMPARE(tab.guide()->promptState()->action, LanSetupPromptAction::setPassword);
    }

    // Walks through the guide from a password the client refuses, which must lead to an error
    // notice, to the step that turns the LAN on.
    void guideStepsAndPasswordFailure()
    {
        SyncHarness h({}, QStringLiteral("zh_CN"), false, false);
        // Makes the fake client fail setPassword with code 13. It still records the password, so
        // the test can see that the form did send it.
        h.lan->configClient->failures.insert(QStringLiteral("setPassword"), 13);
        LanAnalysisAssetSyncTab tab(h.container());
        tab.resize(1000, 700);
        tab.show();
        settleTab(tab);
        tab.guide()->actionButton()->click();
        settle();
        LanPasswordDialog *form = nullptr;
        // The dialog opens in a window of its own and not inside the tab, so it is looked for
        // under the visible top-level widgets.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->findChild<LanPasswordDialog *>())
                form = top->findChild<LanPasswordDialog *>();
        }
        QVERIFY(form);
        form->findChild<QLineEdit *>(MCPDebugKeys::lanPasswordInput())->setText(QStringLiteral("lanpass88"));
        form->findChild<QLineEdit *>(MCPDebugKeys::lanPasswordConfirmInput())->setText(QStringLiteral("lanpass88"));
        form->submitButton()->click();
        settle();
        QCOMPARE(h.lan->configClient->passwords, QStringList{QStringLiteral("lanpass88")});
        // The refused password is reported.
        QTRY_VERIFY(lastFeedback(h.container()));
        QCOMPARE(lastFeedback(h.container())->severity, AppFeedbackSeverity::error);

        // With the password: the channel, then the capability.
        h.lan->configClient->failures.clear();
        h.lan->configClient->stored.hasPassword = true;
        h.lan->configClient->stored.shareAnalysisAssetSync = false;
        // The stored config was changed behind the provider's back, so it has to be dropped to be
        // read again.
        h.container().invalidate(lanShareConfigProvider);
        settleTab(tab);
        // Sharing of analysis assets is off too, but the closed channel comes first. The
        // comparison retries because the config is loaded again asynchronously.
        QTRY_COMPARE(tab.guide()->promptState()->action, LanSetupPromptAction::enableLan);
        tab.guide()->actionButton()->click();
        settleTab(tab);
        QTRY_VERIFY(!h.lan->configClient->updates.isEmpty());
        QVERIFY(h.lan->configClient->updates.last().enabled());
    }

    // A held reply keeps one pull running. Meanwhile the controls that would start another, or
    // change its scope or policy, must be disabled; the reply ends the run and pulling is possible
    // again.
    void runningDisablesEverything()
    {
        SyncHarness h(samplePeers());
        h.client->diff = sampleDiff();
        h.client->holdPulls = true;
        LanAnalysisAssetSyncTab tab(h.container());
        tab.resize(1200, 900);
        tab.show();
        settleTab(tab);
        auto *pull = child<QToolButton>(
            &tab, MCPDebugKeys::textAnalysisAssetSyncPull(sampleDiff().remoteOnly.first().stableKey()));
        // The tile may appear only after the comparison has answered, so the lookup is repeated
        // until it succeeds. The single = assigns the button that was found, and the result is
        // what gets tested.
        QTRY_VERIFY(pull = child<QToolButton>(
                        &tab, MCPDebugKeys::textAnalysisAssetSyncPull(sampleDiff().remoteOnly.first().stableKey())));
        QVERIFY(pull->isEnabled());
        QVERIFY(!child<QWidget>(&tab, "text_analysis_asset_sync_progress"));
        pull->click();
        settleTab(tab);
        QCOMPARE(h.client->pulls.size(), 1);
        QCOMPARE(child<QLabel>(&tab, MCPDebugKeys::text::textAnalysisAssetSyncProgressTitle)->text(),
                 QStringLiteral("正在同步"));
        const QStringList buttons{"text_analysis_asset_sync_compare",
                                  MCPDebugKeys::text::textAnalysisAssetSyncPullSelected,
                                  MCPDebugKeys::text::textAnalysisAssetSyncPullAll, "text_analysis_asset_sync_scope",
                                  "text_analysis_asset_sync_policy"};
        // The message names the widget, as a plain failure inside the loop wouldn't say which one
        // was still enabled.
        for (const QString &name : buttons)
            QVERIFY2(!child<QWidget>(&tab, name)->isEnabled(), qPrintable(name));
        // Goes by the name prefix through the whole tab, so the pull buttons of the other assets
        // are checked along with the one that was clicked.
        for (QToolButton *button : tab.findChildren<QToolButton *>()) {
            if (button->objectName().startsWith(QLatin1String("text_analysis_asset_sync_pull_")))
                QVERIFY(!button->isEnabled());
        }
        // Completes the one held pull, index 0, as accepted.
        h.client->pullReplies.complete(0, true);
        settleTab(tab);
        QVERIFY(!child<QWidget>(&tab, "text_analysis_asset_sync_progress"));
        QVERIFY(child<QWidget>(&tab, MCPDebugKeys::text::textAnalysisAssetSyncPullAll)->isEnabled());
    }

    // What is picked in the two segmented controls must arrive at the client: overwrite with the
    // pull of an asset changed on both sides, relations with the types sent by the button that
    // pulls from all peers.
    void policyChangesTheModifiedButtons()
    {
        SyncHarness h(samplePeers());
        h.client->diff = sampleDiff();
        LanAnalysisAssetSyncTab tab(h.container());
        tab.resize(1200, 900);
        // The tab isn't shown here; click() works on an enabled button all the same.
        settleTab(tab);
        auto *policy = child<SegmentedButton>(&tab, "text_analysis_asset_sync_policy");
        QVERIFY(policy);
        policy->segment(QStringLiteral("overwrite"))->click();
        settleTab(tab);
        QCOMPARE(h.container().read(lanAnalysisAssetSyncOperationProvider).policy, AnalysisSyncPolicy::overwrite);
        const QString key = MCPDebugKeys::textAnalysisAssetSyncPull(sampleDiff().bothModified.first().stableKey());
        child<QToolButton>(&tab, key)->click();
        settleTab(tab);
        QCOMPARE(h.client->pulls.last().policy, AnalysisSyncPolicy::overwrite);
        child<SegmentedButton>(&tab, "text_analysis_asset_sync_scope")->segment(QStringLiteral("relations"))->click();
        settleTab(tab);
        QCOMPARE(detailPanelOf(tab)->query()->scope, AnalysisAssetSyncScope::relations);
        child<QPushButton>(&tab, MCPDebugKeys::text::textAnalysisAssetSyncPullAll)->click();
        settleTab(tab);
        QVERIFY(h.client->syncs.last().allEligible);
        // The relations scope has four types, 20, 21, 30 and 22, where the initial scope would
        // have sent 11.
        QCOMPARE(h.client->syncs.last().types.size(), size_t(4));
    }

    // The panel is given a peer although the container's list is empty, which separates the two
    // buttons: pulling from the selected peer needs only that peer, pulling from all needs an
    // eligible one in the list.
    void pullAllNeedsEligiblePeers()
    {
        SyncHarness h({});
        AnalysisAssetSyncDetailPanel panel(h.container());
        panel.setContext(lanPeer(QStringLiteral("kept"), true, {Cap::analysisAssetSync}), QStringLiteral("public"),
                         QStringLiteral("zh"));
        QTRY_VERIFY(child<QPushButton>(&panel, MCPDebugKeys::text::textAnalysisAssetSyncPullAll));
        QVERIFY(!child<QPushButton>(&panel, MCPDebugKeys::text::textAnalysisAssetSyncPullAll)->isEnabled());
        QVERIFY(child<QPushButton>(&panel, MCPDebugKeys::text::textAnalysisAssetSyncPullSelected)->isEnabled());
    }

    // Assets that exist only on this side can't be pulled, so they have a section but no pull
    // button, and sections without assets are left out altogether.
    void onlyLocalAssets()
    {
        SyncHarness h(samplePeers());
        h.client->diff.localOnly << assetView(QStringLiteral("mine"));
        AnalysisAssetSyncDetailPanel panel(h.container());
        panel.setContext(samplePeers().first(), QStringLiteral("space-1"), QStringLiteral("zh"));
        QTRY_VERIFY(child<QWidget>(&panel, "text_analysis_asset_sync_section_local_only"));
        QVERIFY(!child<QWidget>(&panel, "text_analysis_asset_sync_section_remote_only"));
        QVERIFY(!child<QWidget>(&panel, "text_analysis_asset_sync_section_both_modified"));
        QVERIFY(!child<QToolButton>(&panel, MCPDebugKeys::textAnalysisAssetSyncPull(assetView("mine").stableKey())));
        // Set only once the first comparison has succeeded. The button then has to send a new one,
        // which fails and must show as an error in the panel.
        h.client->diffFailure = std::make_exception_ptr(StateError(QStringLiteral("x")));
        child<QToolButton>(&panel, "text_analysis_asset_sync_compare")->click();
        QTRY_VERIFY(child<QWidget>(&panel, "text_analysis_asset_sync_diff_error"));
    }

    // The two rows enclose the limit: 360 is the first width at which the button stands beside the
    // content, and at 359 it goes below.
    void tileWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("359") << 359 << false;
        QTest::newRow("360") << 360 << true;
    }
    void tileWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        QWidget host;
        auto *button = new QToolButton;
        auto *tile =
            new AnalysisSyncAssetTile(assetView(QStringLiteral("a"), 1, QStringLiteral("词典")), button, &host);
        // The host has no layout, so the tile keeps exactly the width given here.
        tile->resize(width, 120);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        settle();
        QCOMPARE(tile->actionBeside(), beside);
        // The flag says only what the tile decided, so the real positions are checked too.
        // QRect::right() is left + width - 1 and bottom() is counted the same way, so a button
        // that directly follows the content passes.
        if (beside)
            QVERIFY(button->geometry().left() >= tile->content()->geometry().right());
        else
            QVERIFY(button->geometry().top() >= tile->content()->geometry().bottom());
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    // Takes three pictures per row: with peers and a diff in a wide and a narrow window, then
    // without peers or password. The suffix keeps the rows apart; zh_CN with the dark theme gives
    // zh_CN_dark.
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        // Applied before the widgets are built, so they start out in the right theme.
        Screens::applyLook(dark);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        {
            // Each block has its own harness, so nothing of the first setup is left for the
            // second. The page is declared after the harness and destroyed before it, as it uses
            // the container.
            SyncHarness h(samplePeers(), language);
            h.client->diff = sampleDiff();
            TextAnalysisPage page(h.container(), TextAnalysisInitialTab::resources);
            page.tabs()->setCurrentIndex(2);
            page.resize(1280, 900);
            page.show();
            settleTab(syncTabOf(page));
            QVERIFY(Screens::shoot(&page, QStringLiteral("text_analysis_sync_%1.png").arg(suffix)));
            page.resize(720, 1100);
            // The new width changes the arrangement, which has to settle before the picture is
            // taken.
            settleTab(syncTabOf(page));
            QVERIFY(Screens::shoot(&page, QStringLiteral("text_analysis_sync_narrow_%1.png").arg(suffix)));
        }
        {
            SyncHarness h({}, language, false, false);
            TextAnalysisPage page(h.container(), TextAnalysisInitialTab::resources);
            page.tabs()->setCurrentIndex(2);
            page.resize(1100, 700);
            page.show();
            settleTab(syncTabOf(page));
            QVERIFY(Screens::shoot(&page, QStringLiteral("text_analysis_sync_lite_%1.png").arg(suffix)));
        }
        // The look is not tied to the page, so a dark row sets the light one again for the tests
        // that follow.
        if (dark)
            Screens::applyLook(false);
    }
};

APP_TEST(TestTextAnalysisPage)
APP_TEST(TestAssetSyncTab)
#include "test_text_analysis_screens.moc"
