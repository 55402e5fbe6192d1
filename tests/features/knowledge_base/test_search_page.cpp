/*
 * Drives the real search page by typing, clicking, resizing and scrolling, over fake loaders and a
 * scripted knowledge base service. Input is followed from the widget to its provider and on to the
 * recorded request, and the reply back to the view that is shown. PageRig builds the container
 * first, then sets identity and authority, and only then creates the page. Widgets are looked up
 * by object name at the time of use, because changing the scope replaces some of them. Replies are
 * completed by index, so the loading state can be checked before the answer. The promotion band is
 * tested with a fake clock and gateway added to the same rig.
 */
#include "core/debug/keys/knowledge_base.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/controls/filter_chip.h"
#include "core/widgets/controls/segmented_button.h"
#include "features/ad/promotion_harness.h"
#include "features/ad/ui/region/search_promotion_region.h"
#include "features/ad/ui/settings/promotion_settings_page.h"
#include "features/knowledge_base/ui/search/search_page.h"
#include "knowledge_base_test_support.h"
#include "knowledge_search_test_support.h"
#include "support/app_test.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

// The hint test has a data column of this type, and Qt Test stores and fetches columns by their
// meta type.
Q_DECLARE_METATYPE(SearchScope)

namespace {

const ProfileIdentityScope kPageProfile(QStringLiteral("p1"), 1);

// The promotion providers over fake time, a memory store and a scripted gateway.
struct PromotionFakes
{
    // Clock and store come first because the preferences are built from both.
    FakeClock clock{PromotionTestSupport::kNow};
    InMemoryPreferenceStore store;
    std::shared_ptr<PromotionTestSupport::CountingPreferences> preferences =
        std::make_shared<PromotionTestSupport::CountingPreferences>(&store, clock);
    std::shared_ptr<PromotionTestSupport::ScriptedGateway> gateway =
        std::make_shared<PromotionTestSupport::ScriptedGateway>();

    // The overrides point back into this object: one lambda captures this, and the timers get the
    // address of the clock. It must therefore stay in place and outlive the container, which is
    // why the band test declares it before its PageRig.
    std::vector<Override> overrides()
    {
        // The gateway gets its clock here and not at construction, so this call has to come before
        // the gateway is used.
        gateway->clock = &clock;
        return {
            promotionScopeProvider.overrideWith(
                [](Ref &ref) { return ref.watch(PromotionTestSupport::testScopeProvider); }),
            promotionClockProvider.overrideWithValue([this] { return clock.now(); }),
            promotionTimersProvider.overrideWithValue(&clock),
            promotionPreferencesProvider.overrideWithValue(preferences),
            promotionGatewayProvider.overrideWithValue(gateway),
        };
    }
};

// Id and title both carry the number, so pages cut from different ranges share no result.
SearchResultItem resultNumbered(int n)
{
    return SearchResultItem{QStringLiteral("r%1").arg(n), QStringLiteral("结果 %1").arg(n), QStringLiteral("摘要"),
                            QStringLiteral("kb"), 1.0};
}

// The range starts at from and holds count results: pageOf(30, 5, false) gives r30 to r34. hasMore
// decides whether scrolling to the end may ask for another page.
SearchPageResult pageOf(int from, int count, bool hasMore)
{
    SearchPageResult page;
    for (int i = from; i < from + count; ++i)
        page.results.append(resultNumbered(i));
    page.hasMore = hasMore;
    return page;
}

// A page over fake loaders and a scripted knowledge base service.
struct PageRig
{
    // Both fakes stand above the container, whose overrides refer to them, and the page stands
    // last. It is thus destroyed before the container it was given, and the container before the
    // fakes.
    FakeSearchLoaders loaders;
    FakeKnowledgeBaseService knowledgeBases;
    ProviderContainer root;
    std::unique_ptr<SearchPage> page;

    explicit PageRig(bool loggedIn, const QString &language = QStringLiteral("zh_CN"), std::vector<Override> extra = {})
        : root(overrides(loggedIn, language, std::move(extra)))
    {
        // A logged-out rig leaves identity and authority unset as well, so a search there meets
        // the missing identity and not just the login flag.
        if (loggedIn) {
            root.notifier(testIdentityProvider).set(kPageProfile);
            root.notifier(testAuthorityProvider).set(SearchAuthority{kPageProfile, 1, QStringLiteral("s")});
        }
        page = std::make_unique<SearchPage>(root);
        // Wide enough for the controls to sit side by side; they stack below 600.
        page->resize(1280, 800);
        page->show();
    }
    // Runs from the constructor's initializer list before the container exists, so it may use only
    // members declared above root.
    std::vector<Override> overrides(bool loggedIn, const QString &language, std::vector<Override> extra)
    {
        std::vector<Override> all = loaders.overrides();
        for (Override &each : extra)
            all.push_back(std::move(each));
        all.push_back(isLoggedInProvider.overrideWithValue(loggedIn));
        all.push_back(knowledgeBaseServiceProvider.overrideWithValue(&knowledgeBases));
        for (Override &each : Screens::languageOverrides(language))
            all.push_back(std::move(each));
        return all;
    }
    template <typename W>
    W *find(const char *name) const
    {
        return page->findChild<W *>(QString::fromLatin1(name));
    }
    QString shownResults() const { return page->findChild<QStackedWidget *>()->currentWidget()->objectName(); }
    QStackedWidget *results() const
    {
        // The results stack is recognised by having the welcome view as a direct child. Taking the
        // first stack found would depend on how many others the page contains and in which order.
        for (auto *stack : page->findChildren<QStackedWidget *>()) {
            if (stack->findChild<QWidget *>(MCPDebugKeys::searchWelcome(), Qt::FindDirectChildrenOnly))
                return stack;
        }
        return nullptr;
    }
    QString shown() const { return results()->currentWidget()->objectName(); }
    // Counts labels with the name of a result, one for each card, so a page of 30 results gives
    // 30.
    int cards() const { return int(page->findChildren<QLabel *>(MCPDebugKeys::searchResult()).size()); }
    QString hint() const { return find<QLabel>(MCPDebugKeys::text::searchScopeHintText)->text(); }
    QLineEdit *queryField() const { return find<QLineEdit>(MCPDebugKeys::text::searchQueryInput); }
    QString tr(const char *key) const
    {
        // The translation function wants a mutable container while this helper is const, hence the
        // cast.
        return i18n::tr(const_cast<ProviderContainer *>(&root), QString::fromLatin1(key));
    }
    // Replaces the whole text in one step and sends a single key, Return, which is what submits
    // the search.
    void type(const QString &text)
    {
        queryField()->setText(text);
        QTest::keyClick(queryField(), Qt::Key_Return);
    }
};

} // namespace

class TestSearchPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blankQueryDoesNothingAndQueriesAreTrimmed()
    {
        PageRig rig(true);
        rig.type(QStringLiteral("   "));
        // Three spaces are stopped by the page before the query is written, so the provider still
        // holds its initial empty text and no request is made.
        QCOMPARE(rig.root.read(searchQueryProvider), QString());
        QCOMPARE(rig.loaders.pages.count(), 0);
        rig.type(QStringLiteral(" 报告 "));
        QCOMPARE(rig.root.read(searchQueryProvider), QStringLiteral("报告"));
        // The request is checked besides the provider, so trimming has to happen before the query
        // is stored and not only for display.
        QCOMPARE(rig.loaders.params.at(0).query, QStringLiteral("报告"));
    }

    void loggedOutShowsNoResults()
    {
        PageRig rig(false);
        QVERIFY(!rig.find<QWidget>(MCPDebugKeys::text::searchKbFilter)->isVisible());
        // Without an identity the search settles on the empty state. As a query is set, the page
        // shows its empty view and not the welcome view.
        rig.type(QStringLiteral("q"));
        QCOMPARE(rig.shown(), MCPDebugKeys::searchEmpty());
    }

    void loggedInShowsSkeletonThenFailureAndRetries()
    {
        PageRig rig(true);
        // The field is still empty, so this click must not start a request; the same button does
        // so below once there is text.
        QTest::mouseClick(rig.find<QPushButton>(MCPDebugKeys::text::searchSubmit), Qt::LeftButton);
        QCOMPARE(rig.loaders.pages.count(), 0);
        rig.queryField()->setText(QStringLiteral("q"));
        QTest::mouseClick(rig.find<QPushButton>(MCPDebugKeys::text::searchSubmit), Qt::LeftButton);
        QCOMPARE(rig.shown(), MCPDebugKeys::searchSkeleton());
        // The button is disabled while the search runs, so it cannot start a second one, and the
        // ring shows the progress.
        QVERIFY(!rig.find<QPushButton>(MCPDebugKeys::text::searchSubmit)->isEnabled());
        QVERIFY(rig.find<QWidget>(MCPDebugKeys::text::searchSubmitRing)->isVisible());
        rig.loaders.pages.fail(0, std::make_exception_ptr(StateError(QStringLiteral("gRPC service unavailable"))));
        QCOMPARE(rig.shown(), MCPDebugKeys::searchFailed());
        QVERIFY(rig.find<QPushButton>(MCPDebugKeys::text::searchSubmit)->isEnabled());
        // Retry takes what the field holds now. The failed search was for "q", but the new request
        // must ask for "again".
        rig.queryField()->setText(QStringLiteral("again"));
        QTest::mouseClick(rig.find<QPushButton>(MCPDebugKeys::text::searchRetry), Qt::LeftButton);
        QCOMPARE(rig.loaders.params.back().query, QStringLiteral("again"));
    }

    // The search is left unanswered, so clearing has to do four things at once: empty the field,
    // empty the query, cancel the running scope and return to the welcome view.
    void clearShowsWelcomeAndFocusesTheField()
    {
        PageRig rig(true);
        rig.type(QStringLiteral("q"));
        QAction *clear = rig.queryField()->findChild<QAction *>(MCPDebugKeys::searchClear());
        QVERIFY(clear && clear->isVisible());
        clear->trigger();
        QCOMPARE(rig.queryField()->text(), QString());
        QCOMPARE(rig.root.read(searchQueryProvider), QString());
        QCOMPARE(rig.shown(), MCPDebugKeys::searchWelcome());
        QVERIFY(rig.loaders.pageScopes[0]->isCancelled());
        // Focus can arrive later, through the event loop, so it is polled for.
        QTRY_VERIFY(rig.queryField()->hasFocus());
    }

    void controlsWriteTheirProviders()
    {
        PageRig rig(true);
        auto *scopes = rig.find<SegmentedButton>(MCPDebugKeys::text::searchScope);
        QVERIFY(!scopes->segment(QStringLiteral("dht"))->isEnabled());
        QTest::mouseClick(scopes->segment(QStringLiteral("lan")), Qt::LeftButton);
        QCOMPARE(rig.root.read(searchScopeProvider), SearchScope::lan);
        QVERIFY(rig.find<QWidget>(MCPDebugKeys::text::searchLanPicker));
        // In the LAN scope the filter is gone from the page altogether, unlike the logged-out
        // case, where it exists but is hidden.
        QVERIFY(!rig.find<QWidget>(MCPDebugKeys::text::searchKbFilter));
        // Mode after a search: back to the empty state.
        rig.root.notifier(searchScopeProvider).set(SearchScope::local);
        // This search needs the local scope set above, since a LAN search without a target would
        // fail. It is still open when the mode changes, so the page has to leave the skeleton for
        // the empty view.
        rig.type(QStringLiteral("q"));
        QTest::mouseClick(
            rig.find<SegmentedButton>(MCPDebugKeys::text::searchMode)->segment(QStringLiteral("semantic")),
            Qt::LeftButton);
        QCOMPARE(rig.root.read(searchModeProvider), SearchMode::semantic);
        QCOMPARE(rig.shown(), MCPDebugKeys::searchEmpty());
        rig.root.notifier(searchModeProvider).set(SearchMode::hybrid);
    }

    void controlsStackBelow600()
    {
        PageRig rig(true);
        auto *bar = rig.find<SearchControlBar>(MCPDebugKeys::text::searchControls);
        QVERIFY(!bar->isStacked());
        // One pixel below the limit. If the page's minimum width were larger than 599 it would not
        // shrink this far, so the failure message prints that width next to the actual ones.
        rig.page->resize(599, 800);
        QTRY_VERIFY2(bar->isStacked(), qPrintable(QStringLiteral("page %1 bar %2 min %3")
                                                      .arg(rig.page->width())
                                                      .arg(bar->width())
                                                      .arg(rig.page->minimumSizeHint().width())));
    }

    void settingsButtonComesFirst()
    {
        PageRig rig(true);
        auto *button = rig.page->findChild<PromotionSettingsButton *>();
        QVERIFY(button);
        // x() is relative to the parent widget, so the comparison holds as long as button and
        // field share one.
        QVERIFY(button->x() < rig.queryField()->x());
    }

    void chipsSelectAndFailWithRetry()
    {
        PageRig rig(true);
        // The answer is queued before the invalidation, which starts the list call that uses it.
        rig.knowledgeBases.listAnswers.push_back({{}, QStringLiteral("gRPC service unavailable"), {}});
        rig.root.invalidate(searchKbListProvider);
        QTRY_VERIFY(rig.find<QWidget>(MCPDebugKeys::text::searchKbFilterFailed)->isVisible());
        // Counted only after the failure shows, so earlier list calls do not matter and the retry
        // must add exactly one.
        const int calls = rig.knowledgeBases.listCalls;
        rig.knowledgeBases.listAnswers.push_back(
            {{knowledgeBaseNamed(QStringLiteral("k1")), knowledgeBaseNamed(QStringLiteral("k2"))}, std::nullopt, {}});
        QTest::mouseClick(rig.find<QPushButton>(MCPDebugKeys::text::searchKbFilterRetry), Qt::LeftButton);
        QCOMPARE(rig.knowledgeBases.listCalls, calls + 1);
        QTRY_VERIFY(rig.find<FilterChip>("search_kb_filter_k1"));
        auto *all = rig.find<FilterChip>(MCPDebugKeys::text::searchKbFilterAll);
        // This chip mirrors an empty id list. Choosing k1 and k2 gives the list k1, k2 in click
        // order and unchecks it; removing both checks it again.
        QVERIFY(all->isChecked());
        QTest::mouseClick(rig.find<FilterChip>("search_kb_filter_k1"), Qt::LeftButton);
        QTest::mouseClick(rig.find<FilterChip>("search_kb_filter_k2"), Qt::LeftButton);
        QCOMPARE(rig.root.read(selectedSearchKbIdsProvider), (QStringList{QStringLiteral("k1"), QStringLiteral("k2")}));
        QVERIFY(!all->isChecked());
        QTest::mouseClick(rig.find<FilterChip>("search_kb_filter_k1"), Qt::LeftButton);
        QTest::mouseClick(rig.find<FilterChip>("search_kb_filter_k2"), Qt::LeftButton);
        QVERIFY(rig.root.read(selectedSearchKbIdsProvider).isEmpty());
        QVERIFY(all->isChecked());
        // The list is already empty here. Clicking the checked chip must leave it empty and not
        // store an id of its own.
        QTest::mouseClick(all, Qt::LeftButton);
        QVERIFY(rig.root.read(selectedSearchKbIdsProvider).isEmpty());
    }

    // The LAN row is the one without an icon, so the icon has to be switched with the scope and
    // not just the text.
    void hintFollowsTheScope_data()
    {
        QTest::addColumn<SearchScope>("scope");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("icon");
        QTest::newRow("local") << SearchScope::local << "search.scope.local_only_hint" << true;
        QTest::newRow("lan") << SearchScope::lan << "search.lan.hint" << false;
        QTest::newRow("network") << SearchScope::knowledgeNetwork << "search.scope.remote_unavailable" << true;
    }
    void hintFollowsTheScope()
    {
        QFETCH(SearchScope, scope);
        QFETCH(QString, key);
        QFETCH(bool, icon);
        PageRig rig(true);
        rig.root.notifier(searchScopeProvider).set(scope);
        QCOMPARE(rig.hint(), rig.tr(key.toLatin1().constData()));
        // The comparison above would also pass if hint and translation were both empty.
        QVERIFY(!rig.hint().isEmpty());
        QCOMPARE(rig.find<QLabel>(MCPDebugKeys::text::searchScopeHintIcon)->isVisible(), icon);
        // Filter and picker exclude each other: local has the filter, LAN the picker, and the
        // network scope neither.
        QCOMPARE(rig.find<QWidget>(MCPDebugKeys::text::searchKbFilter) != nullptr, scope == SearchScope::local);
        QCOMPARE(rig.find<QWidget>(MCPDebugKeys::text::searchLanPicker) != nullptr, scope == SearchScope::lan);
        // Going back must restore the first hint, so the page has to follow later changes too, not
        // just the first.
        rig.root.notifier(searchScopeProvider).set(SearchScope::local);
        QCOMPARE(rig.hint(), rig.tr("search.scope.local_only_hint"));
    }

    void scrollingNearTheEndLoadsMore()
    {
        PageRig rig(true);
        // The lower window makes sure that 30 cards overflow the view and there is something to
        // scroll.
        rig.page->resize(1280, 600);
        rig.type(QStringLiteral("q"));
        rig.loaders.pages.complete(0, pageOf(0, 30, true));
        QCOMPARE(rig.shown(), MCPDebugKeys::searchResultList());
        QCOMPARE(rig.cards(), 30);
        QScrollBar *bar = rig.page->resultsScroll()->verticalScrollBar();
        // The range is known only after layout. A maximum above 400 also keeps the position 201
        // pixels before the end well away from the top.
        QTRY_VERIFY(bar->maximum() > 400);
        // Far from the end nothing is asked for.
        bar->setValue(bar->maximum() - 201);
        QCOMPARE(rig.loaders.pages.count(), 1);
        // The limit includes 200: at 201 pixels from the end nothing was requested, and one pixel
        // further the second page is.
        bar->setValue(bar->maximum() - 200);
        QCOMPARE(rig.loaders.pages.count(), 2);
        QCOMPARE(rig.loaders.params.at(1).query, QStringLiteral("q"));
        // While the page loads, further scrolling asks for nothing more.
        bar->setValue(bar->maximum());
        QCOMPARE(rig.loaders.pages.count(), 2);
        // This is the old maximum. Five more cards lengthen the range, and the view must stay here
        // and not jump to the new end or the top.
        const int kept = bar->value();
        rig.loaders.pages.complete(1, pageOf(30, 5, false));
        QCOMPARE(rig.cards(), 35);
        // The cards already shown stay, and so does the position.
        QCOMPARE(bar->value(), kept);
        // A scroll bar reports nothing when set to the value it already has, so it goes to 0 first
        // to make the move to the end a real change. The second page had no more results, so the
        // count stays at 2.
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QCOMPARE(rig.loaders.pages.count(), 2);
    }

    void stackedSegmentsSpanTheWidth()
    {
        PageRig rig(true);
        auto *bar = rig.find<SearchControlBar>(MCPDebugKeys::text::searchControls);
        const int sideBySide = bar->scopes()->width();
        // Less than half of the bar each is the mark of the side-by-side layout, and it is checked
        // again after widening.
        QVERIFY(sideBySide < bar->width() / 2);
        rig.page->resize(599, 800);
        QTRY_VERIFY(bar->isStacked());
        // When stacked, both controls take the full width of the bar less 32 pixels. The first
        // check waits for the layout; the second can then compare at once.
        QTRY_COMPARE(bar->scopes()->width(), bar->width() - 32);
        QCOMPARE(bar->modes()->width(), bar->width() - 32);
        // Both positions are mapped into the bar, so they compare correctly whatever the parents
        // are. The modes must begin below the bottom edge of the scopes, not merely lower than
        // their top.
        QVERIFY(bar->modes()->mapTo(bar, QPoint()).y()
                > bar->scopes()->mapTo(bar, QPoint()).y() + bar->scopes()->height());
        // Widening again must undo the stretching as well as the stacking.
        rig.page->resize(1280, 800);
        QTRY_VERIFY(!bar->isStacked());
        QTRY_VERIFY(bar->scopes()->width() < bar->width() / 2);
    }

    void languageSwitchRetranslatesEveryText()
    {
        PageRig rig(true);
        // The filter and the search are both made to fail, so that their error texts and retry
        // buttons are on screen when the language changes.
        rig.knowledgeBases.listAnswers.push_back({{}, QStringLiteral("gRPC service unavailable"), {}});
        rig.root.invalidate(searchKbListProvider);
        QTRY_VERIFY(rig.find<QWidget>(MCPDebugKeys::text::searchKbFilterFailed)->isVisible());
        rig.type(QStringLiteral("报告"));
        rig.loaders.pages.fail(0, std::make_exception_ptr(StateError(QStringLiteral("gRPC service unavailable"))));
        QCOMPARE(rig.shown(), MCPDebugKeys::searchFailed());
        // Chinese characters must be found before the switch, or their absence afterwards would
        // prove nothing.
        QVERIFY(Screens::hasHan(Screens::visibleTexts(rig.page.get()).join(QLatin1Char(' '))));
        waitForTask(rig.root.notifier(languageProvider).set(tessaramundelion::common::LANGUAGE_EN_US));
        QTRY_COMPARE(rig.find<QLabel>(MCPDebugKeys::text::searchTitle)->text(), QStringLiteral("Knowledge Search"));
        // The typed query is the user's own Chinese text and is not translated, so it would fail
        // the check below. Emptying the field leaves the stored query and the failed result as
        // they are, and "Search failed" can still be looked for.
        rig.queryField()->clear();
        QStringList texts = Screens::visibleTexts(rig.page.get());
        // On failure the message lists all visible texts, which shows the one that was not
        // translated.
        QVERIFY2(!Screens::hasHan(texts.join(QLatin1Char(' '))), qPrintable(texts.join(QLatin1String(" | "))));
        QVERIFY(texts.contains(QStringLiteral("Search failed")));
        // The views not shown at the switch read the new language too.
        rig.root.notifier(searchScopeProvider).set(SearchScope::knowledgeNetwork);
        QCOMPARE(rig.hint(), rig.tr("search.scope.remote_unavailable"));
        QVERIFY(!Screens::hasHan(rig.hint()));
        // The query is emptied before the results are cleared; with a query still stored the page
        // would show the empty view and not the welcome view.
        rig.root.notifier(searchQueryProvider).set(QString());
        rig.root.notifier(searchResultsProvider).clear();
        QCOMPARE(rig.shown(), MCPDebugKeys::searchWelcome());
        texts = Screens::visibleTexts(rig.page.get());
        QVERIFY2(!Screens::hasHan(texts.join(QLatin1Char(' '))), qPrintable(texts.join(QLatin1String(" | "))));
        QVERIFY(texts.contains(QStringLiteral("Hybrid Search")));
        rig.root.notifier(searchScopeProvider).set(SearchScope::local);
    }

    void promotionBandFollowsTheSearch()
    {
        PromotionFakes promotions;
        PageRig rig(true, QStringLiteral("zh_CN"), promotions.overrides());
        auto *region = rig.page->findChild<SearchPromotionRegion *>();
        QVERIFY(region);
        // The rig puts a space into the test authority only, so the id the band uses is read from
        // its own provider.
        const QString space = rig.root.read(activeSpaceIdProvider);
        // Builds the expected identity: query, "0", mode, ids, profile and space, joined by the
        // control character U+001F. The profile part is "p1#1", from the id and number of
        // kPageProfile. The mode is 1 until the semantic segment is clicked and 2 afterwards.
        const auto identity = [&](const QString &query, int mode, const QString &ids) {
            return QStringList{query, QStringLiteral("0"), QString::number(mode), ids, QStringLiteral("p1#1"), space}
                .join(QChar(0x1F));
        };
        QCOMPARE(region->request().identity, identity(QString(), 1, QString()));
        QCOMPARE(region->request().locale, QStringLiteral("zh-CN"));
        QCOMPARE(region->request().page, PromotionPage::search);
        // The band asks the gateway some time after its request is set, so the count is polled,
        // and only then are the last locale and page read.
        QTRY_VERIFY(promotions.gateway->selects >= 1);
        QCOMPARE(promotions.gateway->locales.last(), QStringLiteral("zh-CN"));
        QCOMPARE(promotions.gateway->pages.last(), PromotionPage::search);

        rig.root.notifier(selectedSearchKbIdsProvider).set({QStringLiteral("a"), QStringLiteral("b")});
        rig.type(QStringLiteral("报告"));
        // The two ids are joined by a null character, which keeps "a" and "b" apart from a single
        // id "ab".
        QCOMPARE(region->request().identity,
                 identity(QStringLiteral("报告"), 1, QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
        QTRY_VERIFY(promotions.gateway->selects >= 2);
        // Taken once the earlier changes have been served, so the change of mode has to cause
        // exactly one more selection.
        const int before = promotions.gateway->selects;
        QTest::mouseClick(
            rig.find<SegmentedButton>(MCPDebugKeys::text::searchMode)->segment(QStringLiteral("semantic")),
            Qt::LeftButton);
        QCOMPARE(region->request().identity,
                 identity(QStringLiteral("报告"), 2, QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
        QTRY_COMPARE(promotions.gateway->selects, before + 1);
        rig.root.notifier(searchModeProvider).set(SearchMode::hybrid);
        rig.root.notifier(selectedSearchKbIdsProvider).set({});
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        // The look is set before a page exists, so each page is built in the colours it is
        // photographed in.
        Screens::applyLook(dark);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        {
            // Logged out, the page shows its welcome view without any scripted answer. The block
            // ends this rig before the next one is built.
            PageRig rig(false, language);
            QVERIFY(Screens::shoot(rig.page.get(),
                                   QStringLiteral("search_welcome_1280_") + suffix + QStringLiteral(".png")));
            rig.page->resize(599, 800);
            QVERIFY(Screens::shoot(rig.page.get(),
                                   QStringLiteral("search_welcome_599_") + suffix + QStringLiteral(".png")));
        }
        {
            PageRig rig(true, language);
            rig.knowledgeBases.listAnswers.push_back({{}, QStringLiteral("gRPC service unavailable"), {}});
            rig.root.invalidate(searchKbListProvider);
            rig.type(QStringLiteral("报告"));
            rig.loaders.pages.fail(0, std::make_exception_ptr(StateError(QStringLiteral("gRPC service unavailable"))));
            // The search failure shows at once, but the filter's failure may arrive later. Waiting
            // for it puts both errors into the same picture.
            QTRY_VERIFY(rig.find<QWidget>(MCPDebugKeys::text::searchKbFilterFailed)->isVisible());
            QVERIFY(Screens::shoot(rig.page.get(), QStringLiteral("search_error_") + suffix + QStringLiteral(".png")));
            rig.root.notifier(searchScopeProvider).set(SearchScope::lan);
            // The switch to LAN shows the picker, which starts the first catalogue listing, so
            // there is no listing 0 to fail before it.
            rig.loaders.catalogues.fail(0, std::make_exception_ptr(StateError(QStringLiteral("x"))));
            QVERIFY(
                Screens::shoot(rig.page.get(), QStringLiteral("search_lan_error_") + suffix + QStringLiteral(".png")));
            rig.root.notifier(searchScopeProvider).set(SearchScope::local);
        }
        // The look belongs to no single rig, so it is put back here and does not carry over to
        // what runs next.
        Screens::applyLook(false);
    }
};

APP_TEST(TestSearchPage)

#include "test_search_page.moc"
