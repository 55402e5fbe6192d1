#include "core/widgets/controls/filter_chip.h"
#include "core/widgets/controls/segmented_button.h"
#include "features/ad/presentation/settings/promotion_settings_page.h"
#include "features/knowledge_base/presentation/search/search_page.h"
#include "knowledge_base_test_support.h"
#include "knowledge_search_test_support.h"
#include "support/app_test.h"
#include "support/screens.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

namespace {

const ProfileIdentityScope kPageProfile(QStringLiteral("p1"), 1);

// A page over fake loaders and a scripted knowledge base service.
struct PageRig
{
    FakeSearchLoaders loaders;
    FakeKnowledgeBaseService knowledgeBases;
    ProviderContainer root;
    std::unique_ptr<SearchPage> page;

    explicit PageRig(bool loggedIn, const QString &language = QStringLiteral("zh_CN"))
        : root(overrides(loggedIn, language))
    {
        if (loggedIn) {
            root.notifier(testIdentityProvider).set(kPageProfile);
            root.notifier(testAuthorityProvider).set(SearchAuthority{kPageProfile, 1, QStringLiteral("s")});
        }
        page = std::make_unique<SearchPage>(root);
        page->resize(1280, 800);
        page->show();
    }
    std::vector<Override> overrides(bool loggedIn, const QString &language)
    {
        std::vector<Override> all = loaders.overrides();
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
        for (auto *stack : page->findChildren<QStackedWidget *>()) {
            if (stack->findChild<QWidget *>(QStringLiteral("search_welcome"), Qt::FindDirectChildrenOnly))
                return stack;
        }
        return nullptr;
    }
    QString shown() const { return results()->currentWidget()->objectName(); }
    void type(const QString &text)
    {
        page->queryField()->setText(text);
        QTest::keyClick(page->queryField(), Qt::Key_Return);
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
        QCOMPARE(rig.root.read(searchQueryProvider), QString());
        QCOMPARE(rig.loaders.pages.count(), 0);
        rig.type(QStringLiteral(" 报告 "));
        QCOMPARE(rig.root.read(searchQueryProvider), QStringLiteral("报告"));
        QCOMPARE(rig.loaders.params.at(0).query, QStringLiteral("报告"));
    }

    void loggedOutShowsNoResults()
    {
        PageRig rig(false);
        QVERIFY(!rig.find<QWidget>("search_kb_filter")->isVisible());
        rig.type(QStringLiteral("q"));
        QCOMPARE(rig.shown(), QStringLiteral("search_empty"));
    }

    void loggedInShowsSkeletonThenFailureAndRetries()
    {
        PageRig rig(true);
        QTest::mouseClick(rig.find<QPushButton>("search_submit"), Qt::LeftButton);
        QCOMPARE(rig.loaders.pages.count(), 0);
        rig.page->queryField()->setText(QStringLiteral("q"));
        QTest::mouseClick(rig.find<QPushButton>("search_submit"), Qt::LeftButton);
        QCOMPARE(rig.shown(), QStringLiteral("search_skeleton"));
        QVERIFY(!rig.find<QPushButton>("search_submit")->isEnabled());
        QVERIFY(rig.find<QWidget>("search_submit_ring")->isVisible());
        rig.loaders.pages.fail(0, std::make_exception_ptr(StateError(QStringLiteral("gRPC service unavailable"))));
        QCOMPARE(rig.shown(), QStringLiteral("search_failed"));
        QVERIFY(rig.find<QPushButton>("search_submit")->isEnabled());
        rig.page->queryField()->setText(QStringLiteral("again"));
        QTest::mouseClick(rig.find<QPushButton>("search_retry"), Qt::LeftButton);
        QCOMPARE(rig.loaders.params.back().query, QStringLiteral("again"));
    }

    void clearShowsWelcomeAndFocusesTheField()
    {
        PageRig rig(true);
        rig.type(QStringLiteral("q"));
        QAction *clear = rig.page->queryField()->findChild<QAction *>(QStringLiteral("search_clear"));
        QVERIFY(clear && clear->isVisible());
        clear->trigger();
        QCOMPARE(rig.page->queryField()->text(), QString());
        QCOMPARE(rig.root.read(searchQueryProvider), QString());
        QCOMPARE(rig.shown(), QStringLiteral("search_welcome"));
        QVERIFY(rig.loaders.pageScopes[0]->isCancelled());
        QTRY_VERIFY(rig.page->queryField()->hasFocus());
    }

    void controlsWriteTheirProviders()
    {
        PageRig rig(true);
        auto *scopes = rig.find<SegmentedButton>("search_scope");
        QVERIFY(!scopes->segment(QStringLiteral("dht"))->isEnabled());
        QTest::mouseClick(scopes->segment(QStringLiteral("lan")), Qt::LeftButton);
        QCOMPARE(rig.root.read(searchScopeProvider), SearchScope::lan);
        QVERIFY(rig.find<QWidget>("search_lan_picker"));
        QVERIFY(!rig.find<QWidget>("search_kb_filter"));
        // Mode after a search: back to the empty state.
        rig.root.notifier(searchScopeProvider).set(SearchScope::local);
        rig.type(QStringLiteral("q"));
        QTest::mouseClick(rig.find<SegmentedButton>("search_mode")->segment(QStringLiteral("semantic")), Qt::LeftButton);
        QCOMPARE(rig.root.read(searchModeProvider), SearchMode::semantic);
        QCOMPARE(rig.shown(), QStringLiteral("search_empty"));
        rig.root.notifier(searchModeProvider).set(SearchMode::hybrid);
    }

    void controlsStackBelow600()
    {
        PageRig rig(true);
        auto *bar = rig.find<SearchControlBar>("search_controls");
        QVERIFY(!bar->isStacked());
        rig.page->resize(599, 800);
        QTRY_VERIFY2(bar->isStacked(), qPrintable(QStringLiteral("page %1 bar %2 min %3").arg(rig.page->width()).arg(bar->width()).arg(rig.page->minimumSizeHint().width())));
    }

    void settingsButtonComesFirst()
    {
        PageRig rig(true);
        auto *button = rig.page->findChild<PromotionSettingsButton *>();
        QVERIFY(button);
        QVERIFY(button->x() < rig.page->queryField()->x());
    }

    void chipsSelectAndFailWithRetry()
    {
        PageRig rig(true);
        rig.knowledgeBases.listAnswers.push_back({{}, QStringLiteral("gRPC service unavailable"), {}});
        rig.root.invalidate(searchKbListProvider);
        QTRY_VERIFY(rig.find<QWidget>("search_kb_filter_failed")->isVisible());
        const int calls = rig.knowledgeBases.listCalls;
        rig.knowledgeBases.listAnswers.push_back(
            {{knowledgeBaseNamed(QStringLiteral("k1")), knowledgeBaseNamed(QStringLiteral("k2"))}, std::nullopt, {}});
        QTest::mouseClick(rig.find<QPushButton>("search_kb_filter_retry"), Qt::LeftButton);
        QCOMPARE(rig.knowledgeBases.listCalls, calls + 1);
        QTRY_VERIFY(rig.find<FilterChip>("search_kb_filter_k1"));
        auto *all = rig.find<FilterChip>("search_kb_filter_all");
        QVERIFY(all->isChecked());
        QTest::mouseClick(rig.find<FilterChip>("search_kb_filter_k1"), Qt::LeftButton);
        QTest::mouseClick(rig.find<FilterChip>("search_kb_filter_k2"), Qt::LeftButton);
        QCOMPARE(rig.root.read(selectedSearchKbIdsProvider), (QStringList{QStringLiteral("k1"), QStringLiteral("k2")}));
        QVERIFY(!all->isChecked());
        QTest::mouseClick(rig.find<FilterChip>("search_kb_filter_k1"), Qt::LeftButton);
        QTest::mouseClick(rig.find<FilterChip>("search_kb_filter_k2"), Qt::LeftButton);
        QVERIFY(rig.root.read(selectedSearchKbIdsProvider).isEmpty());
        QVERIFY(all->isChecked());
        QTest::mouseClick(all, Qt::LeftButton);
        QVERIFY(rig.root.read(selectedSearchKbIdsProvider).isEmpty());
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        {
            PageRig rig(false, language);
            QVERIFY(Screens::shoot(rig.page.get(), QStringLiteral("search_welcome_1280_") + suffix + QStringLiteral(".png")));
            rig.page->resize(599, 800);
            QVERIFY(Screens::shoot(rig.page.get(), QStringLiteral("search_welcome_599_") + suffix + QStringLiteral(".png")));
        }
        {
            PageRig rig(true, language);
            rig.knowledgeBases.listAnswers.push_back({{}, QStringLiteral("gRPC service unavailable"), {}});
            rig.root.invalidate(searchKbListProvider);
            rig.type(QStringLiteral("报告"));
            rig.loaders.pages.fail(0, std::make_exception_ptr(StateError(QStringLiteral("gRPC service unavailable"))));
            QTRY_VERIFY(rig.find<QWidget>("search_kb_filter_failed")->isVisible());
            QVERIFY(Screens::shoot(rig.page.get(), QStringLiteral("search_error_") + suffix + QStringLiteral(".png")));
            rig.root.notifier(searchScopeProvider).set(SearchScope::lan);
            rig.loaders.catalogues.fail(0, std::make_exception_ptr(StateError(QStringLiteral("x"))));
            QVERIFY(Screens::shoot(rig.page.get(), QStringLiteral("search_lan_error_") + suffix + QStringLiteral(".png")));
            rig.root.notifier(searchScopeProvider).set(SearchScope::local);
        }
        Screens::applyLook(false);
    }
};

APP_TEST(TestSearchPage)

#include "test_search_page.moc"
