/*
 * Drives the assembled desktop shell the way a user would and checks what comes of it: the page,
 * the branch, the visited route ids, the labels and the painted pixels. Tests go through a
 * ShellHarness, which gives them the app window, the router, the sidebar and a provider scope;
 * storage readiness and the transfer ticker are instead tested on a bare ProviderContainer with a
 * FakeClock, so their delays pass without real waiting. Input goes in through router calls, clicks
 * and keys, and results that settle later are polled with the QTRY macros before anything that
 * depends on them is read. A failed check returns from its test at once, so clean-up rests on
 * destructors and the order of the locals matters.
 */
#include "app/orvane_app.h"
#include "base/errors.h"
#include "core/debug/keys/app.h"
#include "core/debug/keys/auth.h"
#include "core/debug/keys/convert.h"
#include "core/debug/keys/core.h"
#include "core/debug/keys/document_tools.h"
#include "core/debug/keys/environment.h"
#include "core/debug/keys/identity.h"
#include "core/debug/keys/image_tools.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/debug/keys/llm.h"
#include "core/debug/keys/meeting.h"
#include "core/debug/keys/settings.h"
#include "core/debug/keys/shell.h"
#include "core/debug/keys/space_management.h"
#include "core/debug/keys/support.h"
#include "core/debug/keys/task_monitor.h"
#include "core/debug/keys/text_analysis.h"
#include "core/debug/keys/translation.h"
#include "core/debug/keys/video_tools.h"
#include "core/debug/keys/voice_production.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/language_providers.h"
#include "core/log/app_log_service.h"
#include "core/log/log_test_support.h"
#include "core/log/rotating_file_log_output.h"
#include "core/navigation/navigator.h"
#include "core/services/storage_setup_providers.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_preferences.h"
#include "core/theme/theme_providers.h"
#include "features/auth/ui/widgets/auth_login_dialog.h"
#include "features/auth/ui/widgets/grpc_auth_required_listener.h"
#include "features/classifier_manager/ui/pages/classifier_management/classifier_management_page.h"
#include "features/llm/ui/pages/llm_chat_page.h"
#include "features/settings/ui/widgets/settings_section_builder.h"
#include "features/shell/presentation/providers/shell_providers.h"
#include "features/shell/ui/pages/home_page.h"
#include "features/shell/ui/pages/placeholder_page.h"
#include "features/shell/ui/pages/shell_page.h"
#include "features/shell/ui/router/app_router.h"
#include "features/shell/ui/widgets/app_status_bar.h"
#include "features/shell/ui/widgets/app_top_bar.h"
#include "features/shell/ui/widgets/navigation_sidebar.h"
#include "features/shell/ui/widgets/user_menu_button.h"
#include "features/task_monitor/presentation/providers/task_monitor_providers.h"
#include "features/task_monitor/ui/pages/task_monitor_page.h"
#include "features/text_analysis/ui/pages/text_analysis_page.h"
#include "shell_harness.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/screens.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

#include <cmath>

namespace tc = tessaramundelion::common;

namespace {

// Routes the log pipeline's console lines into capture until the guard goes.
std::shared_ptr<void> captureLog(ConsoleCapture &capture)
{
    // The log service is a singleton, so a sink left in place would outlive this test and write
    // into a dead capture.
    AppLogService::instance().output().setConsoleSink(capture.sink());
    // A shared_ptr built from a null pointer and a deleter still runs the deleter when its last
    // copy goes, which makes it a plain scope guard. The empty sink it sets takes the capture out
    // of the pipeline, also when a failed check leaves the test early.
    return std::shared_ptr<void>(nullptr, [](void *) { AppLogService::instance().output().setConsoleSink({}); });
}

// Collects the home tiles by object name prefix, in the order findChildren gives. The grid is left
// out by its own name, since it would otherwise be counted as one more tile.
QList<QWidget *> visibleTiles(QWidget *home)
{
    QList<QWidget *> tiles;
    for (QWidget *w : home->findChildren<QWidget *>()) {
        // isVisibleTo(home) asks whether the tile would show if home did, so the count follows the
        // filter and not the state of the window.
        if (w->objectName().startsWith(QLatin1String("home_feature_"))
            && w->objectName() != MCPDebugKeys::homeFeatureGrid() && w->isVisibleTo(home))
            tiles.append(w);
    }
    return tiles;
}

// Stands in for the source of import groups: a test pushes a list with set() and whatever watches
// the provider is told. The state is a shared pointer to a const list, so each change publishes a
// new list and the one handed out before stays as it was.
class GroupsNotifier final : public Notifier<KBImportGroups>
{
public:
    // Starts with an empty list and not with a null pointer, so a reader can look into the state
    // before the first set().
    KBImportGroups build() override { return std::make_shared<const QList<KBImportGroup>>(); }
    void set(QList<KBImportGroup> groups) { setState(std::make_shared<const QList<KBImportGroup>>(std::move(groups))); }
};
// The ticker test reads and writes the groups through this one object: its override of
// kbIngestGroupsProvider watches it, and set() is called on its notifier.
const NotifierProvider<GroupsNotifier> testKbGroupsProvider;

// Builds a group in which every task is completed, keeping completedCount equal to the length of
// the list. finishedGroup("kb1", 2) has the tasks t0 and t1 and a count of 2; active counts stay
// at their defaults.
KBImportGroup finishedGroup(const QString &id, int tasks)
{
    KBImportGroup group{.rootTaskId = id, .completedCount = tasks};
    for (int i = 0; i < tasks; ++i)
        group.tasks.append({.id = QStringLiteral("t%1").arg(i), .status = MonitorTaskStatus::completed});
    return group;
}

} // namespace

// QtTest runs each private slot as a test, except those ending in _data, which fill the table for
// the slot of the same name. A data function without its partner, or with a misspelt name, would
// not feed anything, so the two must be renamed together.
class TestShell final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void routesOpenTheirBranch_data();
    void routesOpenTheirBranch();
    void unmatchedLocationShowsNotFound();
    void topBarTitleAtMediumWidths_data();
    void topBarTitleAtMediumWidths();
    void routeChangesFadeThePage();
    void rootViewWrapsTheRoutedView();
    void locationsWaitForStorageReadiness();
    void chatPageIsUpdatedInPlace();
    void branchKeepsItsStack();
    void sidebarGroupsAndHighlight();
    void narrowWindowStartsCollapsed();
    void collapseHandleCoversNoRow_data();
    void collapseHandleCoversNoRow();
    void shortcutsOpenTheirPaths();
    void failingPageShowsErrorPanel();
    void languageSwitchRelabels();
    void homeFiltersTiles();
    void quickActionTextsShowWhole_data();
    void quickActionTextsShowWhole();
    void updateNoticeCoversNoRowText_data();
    void updateNoticeCoversNoRowText();
    void userMenuSignedOut();
    void finishedGroupsShowOnThreeTicks();
    void screenshots_data();
    void screenshots();
    void savedThemeFromFirstFrame_data();
    void savedThemeFromFirstFrame();
};

// The argument column picks the check made in the test and the value column holds what it must
// find. Where the argument is empty, the branch, the page name and the visit are what counts.
void TestShell::routesOpenTheirBranch_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("branch");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("value");
    QTest::newRow("home") << "/" << 0 << MCPDebugKeys::text::homePage << ""
                          << "";
    QTest::newRow("search") << "/file-index" << 1 << MCPDebugKeys::text::searchPage << ""
                            << "";
    QTest::newRow("image") << "/image-tools" << 2 << MCPDebugKeys::text::imageToolsPage << ""
                           << "";
    QTest::newRow("document") << "/document-tools" << 3 << MCPDebugKeys::text::documentToolsPage << ""
                              << "";
    QTest::newRow("video") << "/video-tools" << 4 << MCPDebugKeys::text::videoToolsPage << ""
                           << "";
    QTest::newRow("convert") << "/convert" << 5 << MCPDebugKeys::text::convertPage << ""
                             << "";
    // The prompt is percent-encoded in the location and must reach the page decoded: hi%20there
    // becomes "hi there".
    QTest::newRow("llm") << "/llm?prompt=hi%20there" << 6 << MCPDebugKeys::text::llmChatPage << "prompt"
                         << "hi there";
    QTest::newRow("knowledge") << "/knowledge-base" << 7 << MCPDebugKeys::text::knowledgeIndexPage << ""
                               << "";
    // Tab numbers are kept as text, because the value column also carries ids and prompts; the
    // test converts whichever side it needs.
    QTest::newRow("terminal tab") << "/task-monitor?view=terminal" << 8 << MCPDebugKeys::text::taskMonitorPage
                                  << "initialTab"
                                  << "1";
    // The view is compared with its case, so "Terminal" is treated like an unknown view and leaves
    // the first tab selected.
    QTest::newRow("Terminal is not terminal")
        << "/task-monitor?view=Terminal" << 8 << MCPDebugKeys::text::taskMonitorPage << "initialTab"
        << "0";
    QTest::newRow("other view") << "/task-monitor?view=other" << 8 << MCPDebugKeys::text::taskMonitorPage
                                << "initialTab"
                                << "0";
    QTest::newRow("knowledge base id") << "/task-monitor?knowledgeBaseId=kb1" << 8
                                       << MCPDebugKeys::text::taskMonitorPage << "knowledgeBaseId"
                                       << "kb1";
    // A second path to the task monitor in the same branch. The empty value says that no knowledge
    // base is selected and the filter line stays hidden.
    QTest::newRow("file processor") << "/file-processor" << 8 << MCPDebugKeys::text::taskMonitorPage
                                    << "knowledgeBaseId"
                                    << "";
    QTest::newRow("lan") << "/lan-sharing" << 9 << MCPDebugKeys::text::lanPeersPage << ""
                         << "";
    QTest::newRow("meeting") << "/meeting" << 10 << MCPDebugKeys::text::meetingPage << ""
                             << "";
    QTest::newRow("voice") << "/voice-production" << 11 << MCPDebugKeys::text::voiceProductionPage << ""
                           << "";
    QTest::newRow("translation") << "/translation" << 12 << MCPDebugKeys::text::translationPage << ""
                                 << "";
    // Here the path picks the tab and not a query: /text-analysis is tab 0 and
    // /text-analysis/classifier is tab 1.
    QTest::newRow("text analysis") << "/text-analysis" << 13 << MCPDebugKeys::text::textAnalysisPage << "tab"
                                   << "0";
    QTest::newRow("classifier") << "/text-analysis/classifier" << 13 << MCPDebugKeys::text::textAnalysisPage << "tab"
                                << "1";
    QTest::newRow("classifier review") << "/text-analysis/classifier?reviewId=R7" << 13
                                       << MCPDebugKeys::text::textAnalysisPage << "reviewId"
                                       << "R7";
    QTest::newRow("environment") << "/environment" << 14 << MCPDebugKeys::text::environmentPage << ""
                                 << "";
    // The pages below /environment share branch 14 with their parent, so moving between them must
    // change the page but not the branch.
    QTest::newRow("gpu") << "/environment/gpu" << 14 << MCPDebugKeys::text::gpuEnvPage << ""
                         << "";
    QTest::newRow("cpu") << "/environment/cpu" << 14 << "CpuEnvPage"
                         << ""
                         << "";
    QTest::newRow("memory") << "/environment/memory" << 14 << "MemoryEnvPage"
                            << ""
                            << "";
    QTest::newRow("disk") << "/environment/disk" << 14 << "DiskEnvPage"
                          << ""
                          << "";
    QTest::newRow("os") << "/environment/os" << 14 << MCPDebugKeys::text::osEnvPage << ""
                        << "";
    QTest::newRow("settings") << "/settings" << 15 << MCPDebugKeys::text::settingsPage << ""
                              << "";
    QTest::newRow("support") << "/settings/support" << 15 << MCPDebugKeys::text::supportPage << ""
                             << "";
    QTest::newRow("profile") << "/settings/profile" << 15 << MCPDebugKeys::text::profileEditPage << ""
                             << "";
    QTest::newRow("spaces") << "/settings/spaces" << 15 << MCPDebugKeys::text::spaceManagementPage << ""
                            << "";
    QTest::newRow("persona") << "/settings/persona" << 15 << MCPDebugKeys::text::personaPage << ""
                             << "";
    // The location carries another path in its query; the expected branch and page come from
    // /auth/required and not from /llm.
    QTest::newRow("auth required") << "/auth/required?returnTo=/llm" << 15 << MCPDebugKeys::text::authRequiredPage << ""
                                   << "";
}

// One test serves all rows. It first checks what holds for any route, then looks at the type of
// the page it got to decide how the argument is checked.
void TestShell::routesOpenTheirBranch()
{
    QFETCH(QString, location);
    QFETCH(int, branch);
    QFETCH(QString, page);
    QFETCH(QString, argument);
    QFETCH(QString, value);
    ShellHarness harness;
    // Starts away from home. The harness opens on "/", so without this step the home row would
    // pass even if go() did nothing.
    harness.router().go(QStringLiteral("/settings/spaces"));
    harness.router().go(location);
    QVERIFY(!harness.router().showsNotFound());
    QCOMPARE(harness.router().currentBranch(), branch);
    QCOMPARE(harness.pageName(), page);
    if (auto *monitor = qobject_cast<TaskMonitorPage *>(harness.router().currentPage())) {
        // Gives queued work a turn, so that the tab and the filter are read after the page has
        // taken in its location.
        QCoreApplication::processEvents();
        if (argument == QLatin1String("initialTab")) {
            QCOMPARE(QString::number(monitor->selectedTab()), value);
        } else {
            // Rows about the knowledge base leave the first tab selected. The filter line must
            // show exactly when an id is expected: kb1 gives true on both sides, the empty value
            // false on both.
            QCOMPARE(monitor->selectedTab(), 0);
            QCOMPARE(!monitor->findChild<QLabel *>(MCPDebugKeys::taskMonitorFilterLine())->isHidden(),
                     !value.isEmpty());
            // The id has to reach the shared provider and not just the page. A missing id reads as
            // empty text here, which is what the file-processor row expects.
            QCOMPARE(harness.scope.read(selectedKnowledgeBaseIdProvider).value_or(QString()), value);
        }
    } else if (auto *analysis = qobject_cast<TextAnalysisPage *>(harness.router().currentPage())) {
        // The tab rows must leave the review id unset, so a plain visit to the classifier does not
        // open a review. The reviewId row needs both the classifier tab and the id, R7.
        if (argument == QLatin1String("tab")) {
            QCOMPARE(analysis->tabs()->currentIndex(), value.toInt());
            QVERIFY(!analysis->classifier()->reviewId());
        } else {
            QCOMPARE(analysis->tabs()->currentIndex(), 1);
            QCOMPARE(analysis->classifier()->reviewId().value_or(QString()), value);
        }
        // Checked for every text analysis row, as the third tab is found by its data and must keep
        // its place whichever tab is opened.
        QCOMPARE(analysis->tabs()->tabBar()->tabData(2).toString(), QStringLiteral("text_analysis_asset_sync_tab"));
    } else if (auto *chat = qobject_cast<LLMChatPage *>(harness.router().currentPage())) {
        QCOMPARE(chat->initialPrompt().value_or(QString()), value);
    } else if (!argument.isEmpty()) {
        auto *placeholder = qobject_cast<PlaceholderPage *>(harness.router().currentPage());
        QVERIFY(placeholder);
        QCOMPARE(placeholder->argument(argument), value);
    }
    // The expected id is worked out from the path of the requested location, so a new row needs no
    // id of its own. Only the last visit is compared, since home and the spaces page were recorded
    // before it.
    const TelemetryRouteId expected = RouteTelemetryTracker::routeIdFor(RouteLocation::parse(location).path);
    QCOMPARE(harness.visits.last(), expected);
}

void TestShell::unmatchedLocationShowsNotFound()
{
    ShellHarness harness;
    // The home visit is already on record before the test navigates, so each list compared below
    // starts with it.
    QCOMPARE(harness.visits, QList<TelemetryRouteId>{tc::TELEMETRY_ROUTE_ID_HOME});
    harness.router().go(QStringLiteral("/nowhere?x=1"));
    QVERIFY(harness.router().showsNotFound());
    QCOMPARE(harness.router().currentPage()->findChild<QLabel *>(MCPDebugKeys::notFoundTitle())->text(),
             QStringLiteral("Page not found"));
    // The location is shown with its query, as the user asked for it, and not cut down to the
    // path.
    QCOMPARE(harness.router().currentPage()->findChild<QLabel *>(MCPDebugKeys::notFoundLocation())->text(),
             QStringLiteral("/nowhere?x=1"));
    // A second unknown location straight after the first adds no visit: two calls to go() leave
    // one not-found entry in the list.
    harness.router().go(QStringLiteral("/elsewhere"));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(harness.visits, (QList<TelemetryRouteId>{tc::TELEMETRY_ROUTE_ID_HOME, tc::TELEMETRY_ROUTE_ID_NOT_FOUND}));
    // The button is looked up on the page that is current after the second go(), since a pointer
    // taken from the earlier page might no longer be the one on screen.
    auto *back = harness.router().currentPage()->findChild<QPushButton *>(MCPDebugKeys::notFoundBackHome());
    QCOMPARE(back->text(), QStringLiteral("Back to Home"));
    QTest::mouseClick(back, Qt::LeftButton);
    QVERIFY(!harness.router().showsNotFound());
    QCOMPARE(harness.router().location().path, QStringLiteral("/"));
    QCOMPARE(harness.visits.last(), tc::TELEMETRY_ROUTE_ID_HOME);
}

// Uses two pages of the same branch, so the fade is shown to belong to a change of page and not
// just to a change of branch.
void TestShell::routeChangesFadeThePage()
{
    ShellHarness harness;
    harness.router().go(QStringLiteral("/environment"));
    QWidget *first = harness.router().currentPage();
    harness.router().go(QStringLiteral("/environment/gpu"));
    QPointer<QWidget> second = harness.router().currentPage();
    QVERIFY(second != first);
    // The running fade is seen as a graphics effect on the incoming page. It must be there
    // directly after go() and be taken off at the end, so that the page is drawn without it from
    // then on.
    QVERIFY(second->graphicsEffect());
    QTRY_VERIFY(!second->graphicsEffect());
}

// Pins the nesting from the outside in: the feedback listener, then the sign-in listener, then the
// router's view. Putting another widget between them breaks the child and parent checks.
void TestShell::rootViewWrapsTheRoutedView()
{
    ShellHarness harness;
    auto *listener = harness.app->findChild<GrpcAuthRequiredListener *>();
    QVERIFY(listener);
    QCOMPARE(listener->child(), harness.router().view());
    QVERIFY(qobject_cast<AppFeedbackListener *>(listener->parentWidget()));
}

void TestShell::locationsWaitForStorageReadiness()
{
    // The clock comes first so that it is destroyed last; the readiness task below keeps a pointer
    // to it.
    FakeClock clock;
    // Readiness takes 100 ms of fake time, so the router can be watched while it is still
    // undecided.
    ProviderContainer container({storageSetupReadyProvider.overrideWith([c = &clock](Ref &) -> QCoro::Task<bool> {
        co_await delay(*c, std::chrono::milliseconds(100));
        co_return false;
    })});
    AppRouter router(container);
    router.go(QStringLiteral("/convert"));
    // Until readiness is known there is no page at all, neither the requested one nor home, so a
    // caller must expect a null currentPage() in this phase.
    QVERIFY(!router.currentPage());
    // Moving the clock makes the delay due, but the resumed coroutine may still need the event
    // loop to get its result to the router, hence the polling below.
    clock.advance(std::chrono::milliseconds(100));
    // Readiness false still resolves the requested location unchanged.
    QTRY_COMPARE(router.location().path, QStringLiteral("/convert"));
    QCOMPARE(router.currentPage()->objectName(), MCPDebugKeys::convertPage());
}

// Contrasts two ways of handling a new query on the same path: the chat keeps its widget and takes
// the new prompt, the task monitor is replaced.
void TestShell::chatPageIsUpdatedInPlace()
{
    ShellHarness harness;
    harness.router().go(QStringLiteral("/llm?prompt=a"));
    QWidget *first = harness.router().currentPage();
    harness.router().go(QStringLiteral("/llm?prompt=b"));
    // The same pointer means that the widget, and with it whatever the user has in it, survives
    // the second go().
    QCOMPARE(harness.router().currentPage(), first);
    QCOMPARE(qobject_cast<LLMChatPage *>(first)->initialPrompt(), std::optional<QString>(QStringLiteral("b")));
    // The change from prompt a to prompt b is not counted as another visit, as the route id stays
    // the same.
    QCOMPARE(harness.visits.count(tc::TELEMETRY_ROUTE_ID_LLM), 1);
    // The task monitor is made anew on every visit.
    harness.router().go(QStringLiteral("/task-monitor"));
    // Held in a QPointer because the old page may be deleted while the new one is made. It then
    // turns null and the comparison still holds, where a raw pointer could match a new widget
    // placed at the same address.
    QPointer<QWidget> monitor = harness.router().currentPage();
    harness.router().go(QStringLiteral("/task-monitor?view=terminal"));
    QVERIFY(harness.router().currentPage() != monitor.data());
}

// A page pushed on top of a routed one belongs to its branch: it is left behind with the branch,
// comes back with it and is not part of the location.
void TestShell::branchKeepsItsStack()
{
    ShellHarness harness;
    harness.router().go(QStringLiteral("/settings/profile"));
    QWidget *profile = harness.router().currentPage();
    QCOMPARE(profile->objectName(), MCPDebugKeys::profileEditPage());
    auto *pushed = new QLabel(QStringLiteral("detail"));
    pushed->setObjectName(MCPDebugKeys::pushedDetail());
    // The new page has no parent yet; pushFrom finds the navigator by way of the profile page,
    // which must therefore already be in place.
    QVERIFY(Navigator::pushFrom(profile, pushed));
    harness.router().go(QStringLiteral("/"));
    QCOMPARE(harness.pageName(), MCPDebugKeys::homePage());
    // goBranch returns to the branch as it was left, pushed page included. The path still reads
    // /settings/profile, since the pushed label has no route of its own.
    harness.router().goBranch(15);
    QCOMPARE(harness.pageName(), MCPDebugKeys::pushedDetail());
    QCOMPARE(harness.router().location().path, QStringLiteral("/settings/profile"));
    // Popping uncovers the very widget that was there before and not a fresh copy, so the profile
    // page was kept while the user was elsewhere.
    QVERIFY(harness.router().branchNavigator(15)->pop());
    QCOMPARE(harness.router().currentPage(), profile);
    // A page's own navigation reaches the router.
    QVERIFY(Navigator::go(profile, QStringLiteral("/convert")));
    QCOMPARE(harness.pageName(), MCPDebugKeys::convertPage());
}

void TestShell::topBarTitleAtMediumWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("shown");
    // Three widths that show the title and one below them that hides it; 900 is also the width at
    // which the picture is taken.
    QTest::newRow("1280") << 1280 << true;
    QTest::newRow("900") << 900 << true;
    QTest::newRow("700") << 700 << true;
    QTest::newRow("compact") << 560 << false;
}

// The bar keeps its title text at every width and hides only the label in the compact layout, so
// the text is checked before the row's expectation splits the test.
void TestShell::topBarTitleAtMediumWidths()
{
    QFETCH(int, width);
    QFETCH(bool, shown);
    ShellHarness harness(QSize(width, 700));
    harness.router().go(QStringLiteral("/settings/profile"));
    auto *bar = harness.shell()->findChild<AppTopBar *>();
    QTRY_COMPARE(bar->title(), QStringLiteral("设置"));
    // Lets the layout settle, as the checks below read positions and widths that are wrong until
    // the bar has placed its children.
    QCoreApplication::processEvents();
    QLabel *title = bar->titleLabel();
    QCOMPARE(title->isVisible(), shown);
    if (!shown)
        return;
    // The pixel of slack in the next check allows for QRect::center() rounding to whole pixels: a
    // bar 700 wide has its centre at 349, while a title from 320 to 380 has it at 350.
    QCOMPARE(title->text(), QStringLiteral("设置"));
    // Centred over the bar and clear of the user menu.
    QVERIFY(std::abs(title->geometry().center().x() - bar->rect().center().x()) <= 1);
    QVERIFY(!title->geometry().intersects(bar->userMenu()->geometry()));
    // The label must be at least as wide as its text; a narrower one would cut the title even
    // though text() still returns it whole.
    QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->width());
    if (width == 900)
        QVERIFY(Screens::shoot(harness.app.get(), QStringLiteral("shell_top_bar_900.png")));
}

void TestShell::sidebarGroupsAndHighlight()
{
    ShellHarness harness;
    NavigationSidebar *sidebar = harness.sidebar();
    // The count and the index 4 used below for settings go together: adding or moving a sidebar
    // item means changing both.
    QCOMPARE(sidebar->items().size(), 5);
    QCOMPARE(sidebar->findChildren<QWidget *>(MCPDebugKeys::sidebarGroupDivider()).size(), 2);
    QVERIFY(sidebar->findChild<QWidget *>(MCPDebugKeys::navImageTools()));
    harness.router().go(QStringLiteral("/settings/profile"));
    // The profile page has no row of its own and lights up settings, the section it belongs to.
    QCOMPARE(sidebar->selectedIndex(), 4);
    QVERIFY(sidebar->items().at(4)->isSelected());
    QCOMPARE(harness.shell()->findChild<AppTopBar *>()->title(), QStringLiteral("设置"));
    // Pressing settings on the profile page goes to the settings home; pressing it again changes nothing.
    QTest::mouseClick(sidebar->items().at(4), Qt::LeftButton);
    QCOMPARE(harness.pageName(), MCPDebugKeys::settingsPage());
    // Counted before the second click, so that a repeated visit would show even though the page
    // name stays the same.
    const int visits = int(harness.visits.size());
    QTest::mouseClick(sidebar->items().at(4), Qt::LeftButton);
    QCOMPARE(harness.pageName(), MCPDebugKeys::settingsPage());
    QCOMPARE(harness.visits.size(), visits);
    // A page the sidebar does not list: no item is current, the top bar names the page.
    harness.router().go(QStringLiteral("/llm"));
    // An index of -1 stands for no selection. The items are asked one by one as well, since an
    // item could keep its highlight after the index is cleared.
    QCOMPARE(sidebar->selectedIndex(), -1);
    for (NavigationSidebarItem *item : sidebar->items())
        QVERIFY2(!item->isSelected(), qPrintable(item->objectName()));
    QCOMPARE(harness.shell()->findChild<AppTopBar *>()->title(), QStringLiteral("AI 工作区"));
}

// Follows one window through its widths: it opens collapsed at 899, one below the 900 that the
// screenshots show expanded, opens by itself when widened, and after a click on the toggle stays
// as the user left it.
void TestShell::narrowWindowStartsCollapsed()
{
    ShellHarness harness(QSize(899, 600));
    ShellPage *shell = harness.shell();
    QVERIFY(!shell->isExpanded());
    QCOMPARE(harness.sidebar()->width(), 80);
    QVERIFY(
        !harness.sidebar()->findChild<QLabel *>(MCPDebugKeys::navigationBrandTitle())->isVisibleTo(harness.sidebar()));
    // The handle is hidden while collapsed, so there is nothing to drag, but the dividing line
    // stays.
    QVERIFY(!shell->findChild<QWidget *>(MCPDebugKeys::sidebarResizeHandle())->isVisible());
    QVERIFY(shell->findChild<QWidget *>(MCPDebugKeys::shellDividerLine())->isVisible());
    QTRY_COMPARE(harness.scope.read(appShellLayoutMetricsProvider).contentLeftInset, 81.0);
    // Widening expands it while the user has not chosen.
    harness.app->resize(1000, 700);
    // The default follows the window's width as long as nobody has clicked the toggle, so 1000 is
    // wide enough to open the sidebar.
    QTRY_VERIFY(shell->isExpanded());
    // The inset follows the sidebar: 81 was one more than the collapsed 80, and 256 is sixteen
    // more than the expanded 240 checked in the screenshots.
    QTRY_COMPARE(harness.scope.read(appShellLayoutMetricsProvider).contentLeftInset, 256.0);
    // This click is the user's choice and ends the automatic behaviour: the later resize to 1300
    // would otherwise open the sidebar again.
    QTest::mouseClick(harness.sidebar()->findChild<QToolButton *>(MCPDebugKeys::sidebarCollapseToggle()),
                      Qt::LeftButton);
    QVERIFY(!shell->isExpanded());
    harness.app->resize(1300, 800);
    // One turn of the event loop, so that a reaction to the resize would have happened before its
    // absence is checked.
    QTest::qWait(0);
    QVERIFY(!shell->isExpanded());
    // Keys on the resize handle.
    QTest::mouseClick(harness.sidebar()->findChild<QToolButton *>(MCPDebugKeys::sidebarCollapseToggle()),
                      Qt::LeftButton);
    // The handle only works on an open sidebar, which the click just above has brought back.
    QWidget *handle = shell->findChild<QWidget *>(MCPDebugKeys::sidebarResizeHandle());
    // Set just short of the upper limit, so that the step with Shift ends exactly on it. Home and
    // End then show the range, 200 to 400, and Left at 200 shows that a step cannot leave it.
    shell->setSidebarWidth(390);
    QTest::keyClick(handle, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(shell->sidebarWidth(), 400.0);
    QTest::keyClick(handle, Qt::Key_Home);
    QCOMPARE(shell->sidebarWidth(), 200.0);
    QTest::keyClick(handle, Qt::Key_Left);
    QCOMPARE(shell->sidebarWidth(), 200.0);
    QTest::keyClick(handle, Qt::Key_End);
    QCOMPARE(shell->sidebarWidth(), 400.0);
}

void TestShell::collapseHandleCoversNoRow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("expanded");
    // Two languages, two sizes and both states make eight rows, each tagged like "en_US 1280x800
    // closed". The language stays a const char pointer because addRow formats the tag in printf
    // style.
    for (const char *language : {"zh_CN", "en_US"}) {
        for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
            for (const bool expanded : {true, false})
                QTest::addRow("%s %dx%d %s", language, size.width(), size.height(), expanded ? "open" : "closed")
                    << QString::fromLatin1(language) << size << expanded;
        }
    }
}

// The handle that opens and closes the sidebar sits at its edge, over the
// width of the rows: it must find a place between them, also where the
// English tagline takes two lines and pushes the rows down.
void TestShell::collapseHandleCoversNoRow()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QFETCH(bool, expanded);
    // The third argument takes provider overrides and is left empty here; it is passed only to
    // reach the language after it.
    ShellHarness harness(size, false, {}, language);
    QVERIFY(QTest::qWaitForWindowExposed(harness.app.get()));
    NavigationSidebar *sidebar = harness.sidebar();
    auto *handle = sidebar->findChild<QToolButton *>(MCPDebugKeys::sidebarCollapseToggle());
    QVERIFY(handle);
    // Clicks only when the window did not start in the wanted state; a click on every row would
    // turn the correct ones round.
    if (harness.shell()->isExpanded() != expanded)
        QTest::mouseClick(handle, Qt::LeftButton);
    QTRY_COMPARE(harness.shell()->isExpanded(), expanded);
    // Once the sidebar has its full width, open or closed.
    const double full = expanded ? harness.shell()->sidebarWidth() : 80;
    QTRY_COMPARE(sidebar->width(), int(std::round(full)));
    QCoreApplication::processEvents();
    // geometry() is relative to the handle's parent, so this compares with the sidebar's own
    // rectangle only as long as the handle is its direct child.
    const QRect box = handle->geometry();
    QVERIFY(sidebar->rect().contains(box));
    for (NavigationSidebarItem *row : sidebar->items()) {
        // Rows may sit deeper in the tree, so each is mapped into the sidebar's coordinates before
        // it is held against the handle.
        const QRect at(row->mapTo(sidebar, QPoint(0, 0)), row->size());
        QVERIFY2(!at.intersects(box), qPrintable(QStringLiteral("%1 at %2..%3, the handle at %4..%5")
                                                     .arg(row->objectName())
                                                     .arg(at.top())
                                                     .arg(at.bottom())
                                                     .arg(box.top())
                                                     .arg(box.bottom())));
    }
}

void TestShell::shortcutsOpenTheirPaths()
{
    ShellHarness harness;
    // Shortcuts are delivered to the active window, so keys sent before activation could go
    // unanswered.
    QVERIFY(QTest::qWaitForWindowActive(harness.app.get()));
    // The order is the contract: the digit n + 1 opens the path at index n, so Ctrl+1 is home and
    // Ctrl+7 is the chat.
    const QStringList paths{"/",        "/file-index", "/image-tools",    "/document-tools", "/video-tools",
                            "/convert", "/llm",        "/knowledge-base", "/task-monitor"};
    for (int n = 0; n < 9; ++n) {
        // Goes back to a page that no digit opens, so each key has to cause a move of its own and
        // cannot pass on the result of the one before.
        harness.router().go(QStringLiteral("/settings/spaces"));
        QTest::keyClick(harness.app.get(), Qt::Key(Qt::Key_1 + n), Qt::ControlModifier);
        QCOMPARE(harness.router().location().path, paths.at(n));
        if (n == 1)
            QCOMPARE(harness.pageName(), MCPDebugKeys::searchPage());
    }
    QTest::keyClick(harness.app.get(), Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(harness.router().location().path, QStringLiteral("/settings"));
    // Search has two keys: Ctrl+F leads to the same path as Ctrl+2.
    QTest::keyClick(harness.app.get(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(harness.router().location().path, QStringLiteral("/file-index"));
    QCOMPARE(harness.pageName(), MCPDebugKeys::searchPage());
    // Branch 9 exists and can be reached by its route, /lan-sharing, but the nine digits end at
    // index 8, so it has no shortcut location.
    QVERIFY(!AppShortcutBindings::locationFor({AppIntentKind::goBranch, 9}));
    // The menu's preferences item goes to the settings too.
    harness.app->menuBar()->findChild<QAction *>(MCPDebugKeys::menuPreferences())->trigger();
    QCOMPARE(harness.router().location().path, QStringLiteral("/settings"));
}

// A page whose builder throws must not take the router down: its place is taken by an error panel,
// the failure is logged once, and the next navigation works.
void TestShell::failingPageShowsErrorPanel()
{
    ShellHarness harness;
    // This is the test's own copy of the table; changing a builder here leaves the routes of the
    // harness alone.
    QList<RouteDefinition> routes = appRouteTable();
    for (RouteDefinition &route : routes) {
        if (route.path == QLatin1String("/image-tools"))
            route.build = [](ProviderContainer &, const RouteLocation &, QWidget *) -> QWidget * {
                // Thrown from inside the router's call to the builder, so go() has to catch it; if
                // it did not, the test would end at that call.
                throw StateError(QStringLiteral("broken page"));
            };
    }
    // A second router on the harness's providers, as the one in the app was already built with the
    // usual table. Its view is in no window, so it is sized and shown by hand.
    AppRouter router(harness.scope, routes);
    router.view()->resize(1280, 850);
    router.view()->show();
    // Declared before the guard so that it is destroyed after it: the sink is removed while the
    // capture it writes to still exists.
    ConsoleCapture log;
    const auto logGuard = captureLog(log);
    router.go(QStringLiteral("/image-tools"));
    QCOMPARE(router.currentPage()->objectName(), MCPDebugKeys::pageErrorPanel());
    QVERIFY(!router.currentPage()->findChild<QLabel *>(MCPDebugKeys::pageErrorTitle())->text().isEmpty());
    // Counts the lines holding this text, and polls because the pipeline may deliver them later.
    // Exactly one is wanted, so a failure reported twice fails the test too.
    QTRY_COMPARE(int(log.lines().filter(QStringLiteral("构建视图失败")).size()), 1);
    QCOMPARE(int(log.lines().filter(QStringLiteral("error_type=StateError")).size()), 1);
    // The failed page leaves nothing behind that blocks the router: another route builds as usual
    // and the sidebar follows to the third row.
    router.go(QStringLiteral("/document-tools"));
    QCOMPARE(router.currentPage()->objectName(), MCPDebugKeys::documentToolsPage());
    QCOMPARE(router.shellPage()->sidebar()->selectedIndex(), 2);
}

void TestShell::languageSwitchRelabels()
{
    ShellHarness harness;
    QCOMPARE(harness.sidebar()->items().at(0)->label(), QStringLiteral("首页"));
    QCOMPARE(harness.app->windowTitle(), QStringLiteral("Orvane"));
    // The action is fetched once and read again after the switch, so it shows that the menu is
    // relabelled in place and not rebuilt.
    auto *quit = harness.app->menuBar()->findChild<QAction *>(MCPDebugKeys::menuQuit());
    QCOMPARE(quit->text(), QStringLiteral("退出 Orvane"));
    harness.router().go(QStringLiteral("/document-tools"));
    // The switch finishes later, so what set() returns is kept for the rest of the test and the
    // first label is polled. Once it has changed, the remaining texts are expected to have changed
    // with it.
    auto set = harness.scope.notifier(languageProvider).set(tc::LANGUAGE_EN_US);
    QTRY_COMPARE(harness.sidebar()->items().at(0)->label(), QStringLiteral("Home"));
    QCOMPARE(quit->text(), QStringLiteral("Quit Orvane"));
    QCOMPARE(harness.shell()->findChild<AppTopBar *>()->title(), QStringLiteral("Document Tools"));
    QCOMPARE(harness.app->locale().language(), QLocale::English);
    // Changing the language is no navigation: the user stays on the page that was open.
    QCOMPARE(harness.router().currentPage()->objectName(), MCPDebugKeys::documentToolsPage());
}

void TestShell::homeFiltersTiles()
{
    ShellHarness harness;
    QWidget *home = harness.router().currentPage();
    QCOMPARE(home->objectName(), MCPDebugKeys::homePage());
    // All four tiles show while the field is empty; the same count is expected again once the
    // search is cleared.
    QCOMPARE(visibleTiles(home).size(), 4);
    QVERIFY(home->findChild<QWidget *>(MCPDebugKeys::homeFeatureImageTools()));
    QVERIFY(home->findChild<QWidget *>(MCPDebugKeys::homeFeatureSettings()));
    auto *field = home->findChild<QLineEdit *>(MCPDebugKeys::homeSearchField());
    auto *clear = home->findChild<QToolButton *>(MCPDebugKeys::homeSearchClear());
    auto *title = home->findChild<QLabel *>(MCPDebugKeys::homeSectionTitle());
    QVERIFY(!clear->isVisible());
    QCOMPARE(title->text(), QStringLiteral("快速操作"));
    QTest::keyClicks(field, QStringLiteral("PDF"));
    QCOMPARE(visibleTiles(home).size(), 1);
    // first() relies on the size check above, which leaves the test if the list is empty.
    QCOMPARE(visibleTiles(home).first()->objectName(), MCPDebugKeys::homeFeatureDocumentTools());
    QVERIFY(clear->isVisible());
    QCOMPARE(title->text(), QStringLiteral("搜索 \"PDF\""));
    field->clear();
    // Two spaces count as a search and are not trimmed. No tile matches them, so the empty state
    // appears; trimmed, the query would be empty and all four tiles would be back.
    QTest::keyClicks(field, QStringLiteral("  "));
    QCOMPARE(visibleTiles(home).size(), 0);
    QVERIFY(home->findChild<QWidget *>(MCPDebugKeys::homeEmptyState())->isVisible());
    QVERIFY(home->findChild<QLabel *>(MCPDebugKeys::homeEmptySubtitle())->text().contains(QStringLiteral("“  ”")));
    QCOMPARE(title->text(), QStringLiteral("搜索 \"  \""));
    // The clear button does three things at once: it empties the field, hides itself and brings
    // back every tile.
    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(!clear->isVisible());
    QCOMPARE(field->text(), QString());
    QCOMPARE(visibleTiles(home).size(), 4);
    // Case-blind both ways.
    const std::optional<I18nService> en = I18nService::load(tc::LANGUAGE_EN_US);
    // Calls the filter directly with English texts, without a window. An upper-case query has to
    // find lower-case text, and "pdfs" has to find a tile whose text may write it in capitals.
    QCOMPARE(filterHomeFeatures(QStringLiteral("COMPRESS"), en).size(), 1);
    QCOMPARE(filterHomeFeatures(QStringLiteral("pdfs"), en).first().route, QStringLiteral("/document-tools"));
    QCOMPARE(filterHomeFeatures(QStringLiteral("tools"), en).size(), 2);
    // The two calls stand on either side of the step: 1599 still gives 320 and 1.4, 1600 already
    // gives 400 and 1.6.
    QCOMPARE(homeGridMetrics(1599), (HomeGridMetrics{320, 1.4}));
    QCOMPARE(homeGridMetrics(1600), (HomeGridMetrics{400, 1.6}));
    // A tile opens its route.
    QTest::mouseClick(home->findChild<QWidget *>(MCPDebugKeys::homeFeatureConvert()), Qt::LeftButton);
    QCOMPARE(harness.router().location().path, QStringLiteral("/convert"));
}

void TestShell::quickActionTextsShowWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    // The languages come from the shared list, so a newly added one is measured here without a
    // change to this test.
    for (const QString &language : Screens::languageTags()) {
        for (const QSize size : {QSize(1024, 700), QSize(1280, 800)})
            QTest::addRow("%s %dx%d", qPrintable(language), size.width(), size.height()) << language << size;
    }
}

// The home page's tiles show their title on one line and their description
// whole, and the image catalogue's quick actions their labels, in every
// language at the usual window sizes.
void TestShell::quickActionTextsShowWhole()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    ShellHarness harness(size, false, {}, language);
    QWidget *home = harness.router().currentPage();
    QCOMPARE(home->objectName(), MCPDebugKeys::homePage());
    // Waits until all four tiles are there, as the loop below would pass without measuring
    // anything if it ran over an empty list.
    QTRY_COMPARE(visibleTiles(home).size(), 4);
    QCoreApplication::processEvents();
    for (QWidget *tile : visibleTiles(home)) {
        // The texts are measured with fonts rebuilt here. Their sizes, 18 bold and 13, and the
        // distances below must be changed together with the tile's drawing, or the test measures
        // something that is not on screen.
        QFont title = tile->font();
        title.setPixelSize(18);
        title.setWeight(QFont::Bold);
        QFont body = tile->font();
        body.setPixelSize(13);
        // The texts sit 24 inside the sides, the title 92 down on a line of
        // at least 28, the description 4 below it, 12 clear of the bottom.
        const int room = tile->width() - 48;
        // Wraps the text to the tile's inner width in a box far taller than needed, so the height
        // that comes back is what the text wants and not what it was given. A tile 320 wide leaves
        // 272 for the text.
        const auto wrapped = [room](const QFont &font, const QString &text) {
            return QFontMetrics(font).boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, text);
        };
        const QRect titleBox = wrapped(title, tile->accessibleName());
        const QRect text = wrapped(body, tile->accessibleDescription());
        const QString where = tile->objectName();
        QVERIFY2(!tile->accessibleDescription().isEmpty(), qPrintable(where));
        // Word wrap cannot break a long word, which then sticks out and makes the box wider than
        // the room; that is how a long compound in some language is caught.
        QVERIFY2(titleBox.width() <= room && text.width() <= room, qPrintable(where));
        // A title 22 high counts as 28; with a description 34 high the sum is 92 + 28 + 4 + 34 +
        // 12 = 170, so the tile must be at least 170 high.
        QVERIFY2(92 + std::max(28, titleBox.height()) + 4 + text.height() + 12 <= tile->height(),
                 qPrintable(QStringLiteral("%1: %2 + %3 in %4")
                                .arg(where)
                                .arg(titleBox.height())
                                .arg(text.height())
                                .arg(tile->height())));
    }
    // Taken before the move to the image tools, while home is still the current page.
    QVERIFY(Screens::shoot(harness.app.get(), QStringLiteral("home_%1_%2.png").arg(language).arg(size.width())));

    harness.router().go(QStringLiteral("/image-tools"));
    QTRY_COMPARE(harness.router().location().path, QStringLiteral("/image-tools"));
    for (const char *id : {"compress", "resize", "watermark", "convert"}) {
        const QString key = MCPDebugKeys::imageToolQuickAction(QString::fromLatin1(id));
        QWidget *card = nullptr;
        // The card is assigned inside the macro so that each poll looks it up afresh; a pointer
        // taken once would stay null if the page filled in its cards later. The null check comes
        // before the visibility check.
        QTRY_VERIFY((card = harness.router().currentPage()->findChild<QWidget *>(key)) && card->isVisible());
        QLabel *label = nullptr;
        // Labels without text, such as one that only holds a picture, are passed over. If several
        // have text, the last one found is measured.
        for (QLabel *each : card->findChildren<QLabel *>()) {
            if (!each->text().isEmpty())
                label = each;
        }
        QVERIFY(label);
        QVERIFY2(Screens::showsWhole(label), qPrintable(key + QLatin1Char(' ') + label->text()));
        // Compares the label's position with the card's own rectangle, which is meaningful while
        // the label is a direct child of the card.
        QVERIFY2(card->rect().contains(label->geometry()), qPrintable(key));
    }
    QVERIFY(Screens::shoot(harness.app.get(),
                           QStringLiteral("image_tools_quick_%1_%2.png").arg(language).arg(size.width())));
}

void TestShell::updateNoticeCoversNoRowText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    for (const char *language : {"zh_CN", "en_US"}) {
        for (const QSize size : {QSize(1024, 700), QSize(1280, 800)})
            QTest::addRow("%s %dx%d", language, size.width(), size.height()) << QString::fromLatin1(language) << size;
    }
}

// A check for updates in this edition answers with a notice over the
// settings page, scrolled down to the About rows where the user pressed it:
// the bar covers the text of no row and no section heading, at the usual
// window sizes.
void TestShell::updateNoticeCoversNoRowText()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    ShellHarness harness(size, false, {}, language);
    QVERIFY(QTest::qWaitForWindowExposed(harness.app.get()));
    harness.router().go(QStringLiteral("/settings"));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::settingsPage());
    QWidget *page = harness.router().currentPage();
    // All three lookups are checked together below, since each returns null when the name or the
    // type does not match.
    auto *scroll = page->findChild<QScrollArea *>(MCPDebugKeys::settingsPageScroll());
    auto *update = page->findChild<SettingsTile *>(MCPDebugKeys::settingsCheckUpdate());
    auto *listener = harness.app->findChild<AppFeedbackListener *>(MCPDebugKeys::appFeedbackListener());
    QVERIFY(scroll && update && listener);
    // The scroll bar's maximum is right only after the page has been laid out, so events run
    // before it is read, and again afterwards so that the rows are where the scrolling puts them.
    QCoreApplication::processEvents();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // Calls the tile's action directly, so it does not matter where on the screen the row has come
    // to lie.
    update->tap();
    QTRY_VERIFY(listener->currentSnackBar() && listener->currentSnackBar()->isVisible());
    // A few more turns let the notice and the page reach their final places before positions are
    // compared.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QWidget *window = harness.app.get();
    // The notice and the labels have different parents, so their rectangles can be compared only
    // in the window's coordinates. mapTo needs the window to be an ancestor of the widget.
    const auto inWindow = [window](const QWidget *w, const QRect &r) {
        return r.translated(w->mapTo(window, QPoint()));
    };
    const QRect bar = inWindow(listener->currentSnackBar(), listener->currentSnackBar()->rect());
    // A notice partly outside the window could miss the rows merely by being misplaced.
    QVERIFY(window->rect().contains(bar));
    int texts = 0;
    for (const QWidget *area : page->findChildren<QWidget *>()) {
        if (!qobject_cast<const SettingsTile *>(area) && !qobject_cast<const SettingsCardSection *>(area))
            continue;
        // Only direct children are taken, so a label in a row inside a section is looked at for
        // its row and not a second time for the section.
        for (const QLabel *label : area->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            // The lines the label draws, as far as they show in the page's view.
            const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
            // Measures the drawn text and not the label's rectangle: a label often reaches further
            // than its words, and blank space under the notice does no harm.
            const QRect drawn = label->fontMetrics().boundingRect(label->contentsRect(), flags, label->text());
            const QRect shown = inWindow(label, drawn & label->visibleRegion().boundingRect());
            if (shown.isEmpty())
                continue;
            ++texts;
            QVERIFY2(!shown.intersects(bar), qPrintable(QStringLiteral("%1 under the notice").arg(label->text())));
        }
    }
    // At least five texts must have been compared; otherwise a page with nothing in view would
    // pass without proving anything.
    QVERIFY(texts > 4);
    QVERIFY(Screens::shoot(window, QStringLiteral("settings_update_notice_%1_%2.png").arg(language).arg(size.width())));
}

void TestShell::userMenuSignedOut()
{
    ShellHarness harness;
    auto *button = harness.shell()->findChild<UserMenuButton *>(MCPDebugKeys::userMenuButton());
    QVERIFY(button);
    // In the harness the sign-in status ends in an error, and the button has to read that as
    // signed out and not as a failure to show. Polled, as the status arrives later.
    QTRY_VERIFY(harness.scope.read(authStatusProvider).hasError());
    QCOMPARE(button->model().displayName, QStringLiteral("未登录"));
    QCOMPARE(button->model().avatarLetter, QStringLiteral("?"));
    QVERIFY(!button->model().privateSpace);
    // The click comes before menu() is read, so the entries are those the user sees after pressing
    // the button.
    QTest::mouseClick(button, Qt::LeftButton);
    QMenu *menu = button->menu();
    QVERIFY(menu);
    QStringList entries;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            entries << action->objectName();
    }
    QCOMPARE(entries,
             (QStringList{"user_menu_header", "user_menu_workspaces_heading", "user_menu_item_workspace:public",
                          MCPDebugKeys::text::userMenuItemSettings, "user_menu_item_login"}));
    // Five named entries and three separators make eight; the list above leaves the separators
    // out, so they are counted here.
    QCOMPARE(menu->actions().count(), 8); // three dividers
    // The sign-in state is read once, as the name.
    QStringList signedOutTexts;
    for (QLabel *label : menu->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("未登录"))
            signedOutTexts << label->objectName();
    }
    QCOMPARE(signedOutTexts, QStringList{MCPDebugKeys::userMenuHeaderName()});
    // Choosing the public workspace while signed out must leave the user on the page they were on,
    // so the test first moves off home.
    harness.router().go(QStringLiteral("/convert"));
    button->select(QStringLiteral("workspace:public"));
    QCOMPARE(harness.router().location().path, QStringLiteral("/convert"));
    menu->findChild<QAction *>(MCPDebugKeys::userMenuItemSettings())->trigger();
    QCOMPARE(harness.router().location().path, QStringLiteral("/settings"));
    button->select(QStringLiteral("login"));
    // The QPointer turns null when the dialog is destroyed, so the last wait shows that closing it
    // deletes it and does not just hide it.
    QPointer<QWidget> dialog = openAuthLoginDialog();
    QVERIFY(dialog);
    button->select(QStringLiteral("login"));
    QCOMPARE(openAuthLoginDialog(), dialog.data()); // one at a time
    dialog->close();
    QTRY_VERIFY(!dialog);
}

void TestShell::finishedGroupsShowOnThreeTicks()
{
    // The ticker gets its groups from the test's provider. Brightness, language and texts are
    // fixed too, so the outcome does not depend on the settings of the machine.
    ProviderContainer container(
        {kbIngestGroupsProvider.overrideWith([](Ref &ref) { return ref.watch(testKbGroupsProvider); }),
         systemDarkAppearanceProvider.overrideWithValue(false),
         bootstrapLanguageProvider.overrideWithValue(tc::LANGUAGE_ZH_CN),
         bootstrapI18nProvider.overrideWithValue(std::optional<I18nService>(I18nService::load(tc::LANGUAGE_ZH_CN)))});
    // Declared before the ticker, as is the counter, so both outlive the object that uses them.
    FakeClock clock;
    int opened = 0;
    TransferTicker ticker(container, clock);
    QObject::connect(&ticker, &TransferTicker::openRequested, &ticker, [&] { ++opened; });
    // A widget that nobody has shown counts as hidden, and the test never calls show(); each later
    // change of this state is the ticker's own doing. With nothing to show it keeps no timer.
    QVERIFY(ticker.isHidden());
    QCOMPARE(clock.pendingTimerCount(), 0);
    container.notifier(testKbGroupsProvider).set({finishedGroup("kb1", 1)});
    // set() takes effect at once: the ticker is checked without running the event loop.
    QVERIFY(!ticker.isHidden());
    QCOMPARE(clock.pendingTimerCount(), 1);
    // A finished group stays for three ticks of 3000 ms. It is still there at 3 and 6 seconds,
    // goes at 9, and takes its timer with it.
    clock.advance(std::chrono::milliseconds(3000));
    QVERIFY(!ticker.isHidden());
    clock.advance(std::chrono::milliseconds(3000));
    QVERIFY(!ticker.isHidden());
    clock.advance(std::chrono::milliseconds(3000));
    QVERIFY(ticker.isHidden());
    QCOMPARE(clock.pendingTimerCount(), 0);
    // One more finished task: a new key, shown again.
    container.notifier(testKbGroupsProvider).set({finishedGroup("kb1", 2)});
    QVERIFY(!ticker.isHidden());
    // Two active groups alternate every 3 seconds.
    KBImportGroup a{.rootTaskId = "a", .activeCount = 1, .averageProgress = 10};
    KBImportGroup b{.rootTaskId = "b", .activeCount = 1, .averageProgress = 20};
    // Both groups have an active count and no finished tasks, so the line turns between them and
    // does not run out: a, then b after 3 seconds, then a again after 6.
    container.notifier(testKbGroupsProvider).set({a, b});
    // The accessible name serves as the text on show, so the test need not know its wording, only
    // that it changes and comes back.
    const QString first = ticker.accessibleName();
    QVERIFY(!first.isEmpty());
    clock.advance(std::chrono::milliseconds(3000));
    QVERIFY(ticker.accessibleName() != first);
    clock.advance(std::chrono::milliseconds(3000));
    QCOMPARE(ticker.accessibleName(), first);
    // A lone active line needs no timer.
    container.notifier(testKbGroupsProvider).set({a});
    // Going from two groups to one must also stop the timer that was turning the line.
    QCOMPARE(clock.pendingTimerCount(), 0);
    QTest::mouseClick(&ticker, Qt::LeftButton);
    QCOMPARE(opened, 1);
}

void TestShell::screenshots_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    // The row names become the file names of the pictures, so they must be unique and hold nothing
    // a file name cannot.
    QTest::newRow("shell_1280x850_light") << QSize(1280, 850) << false;
    QTest::newRow("shell_1280x850_dark") << QSize(1280, 850) << true;
    QTest::newRow("shell_900x600_light") << QSize(900, 600) << false;
    QTest::newRow("shell_900x600_dark") << QSize(900, 600) << true;
}

void TestShell::screenshots()
{
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    ShellHarness harness(size, dark);
    QTest::qWait(50);
    // Confirms that the window really has the asked size; a larger minimum size would otherwise
    // give a picture that does not match its name.
    QCOMPARE(harness.app->size(), size);
    const QImage image = harness.app->grab().toImage();
    QVERIFY(!image.isNull());
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    // Creates the missing parent folders as well and accepts a folder that exists, so the first
    // run and later ones behave alike.
    QDir().mkpath(dir);
    QVERIFY(image.save(dir + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()) + ".png"));
    // Expanded from the first frame at medium widths; the bars follow the brightness.
    QCOMPARE(harness.sidebar()->width(), 240);
    QVERIFY(
        harness.sidebar()->findChild<QLabel *>(MCPDebugKeys::navigationBrandTitle())->isVisibleTo(harness.sidebar()));
    // Samples near the lower left corner, counted from the picture's own height: at 850 this is
    // row 847. Lightness runs from 0 to 255, and the gap between 80 and 200 leaves room for the
    // theme's tint.
    const QColor bottom = image.pixelColor(4, image.height() - 3);
    QVERIFY2(dark ? bottom.lightness() < 80 : bottom.lightness() > 200, qPrintable(bottom.name()));
}

void TestShell::savedThemeFromFirstFrame_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("family");
    // The enum values travel through the table as int and are turned back in the test, so the
    // types need no registration with QtTest.
    QTest::newRow("minimal dark") << int(ThemeMode::dark) << int(AppThemeFamily::minimal);
    QTest::newRow("ai-core dark") << int(ThemeMode::dark) << int(AppThemeFamily::aiCore);
    QTest::newRow("ai-core light") << int(ThemeMode::light) << int(AppThemeFamily::aiCore);
}

// A theme saved by an earlier run arrives after the window is built: every
// text shows in its colours at once, without waiting for a navigation.
void TestShell::savedThemeFromFirstFrame()
{
    QFETCH(int, mode);
    QFETCH(int, family);
    // Created first and so removed last, after the harness that reads from it.
    QTemporaryDir support;
    // One resolver serves both sides: the test writes where it points and the harness is told to
    // look there. It holds its own copy of the path.
    const SupportDirectoryResolver resolver = [path = support.path()] { return path; };
    QFile modeFile(preferenceFilePath(resolver, kThemePrefsFileName));
    QVERIFY(modeFile.open(QIODevice::WriteOnly));
    modeFile.write(encodeThemeMode(ThemeMode(mode)));
    // Closing writes the buffered bytes to disk; the harness is built only after both files are
    // complete.
    modeFile.close();
    QFile familyFile(preferenceFilePath(resolver, kThemeFamilyPrefsFileName));
    QVERIFY(familyFile.open(QIODevice::WriteOnly));
    familyFile.write(encodeThemeFamily(AppThemeFamily(family)));
    familyFile.close();
    // The harness is asked for a light window. In the dark rows the saved file has to win over
    // that, so the colours change after the window has been built.
    ShellHarness harness(QSize(1280, 850), false, {supportDirectoryResolverProvider.overrideWithValue(resolver)});
    // Both values load later, and the picture may be taken only when both have arrived; otherwise
    // it would show a mixture of the old and the saved theme.
    QTRY_COMPARE(int(harness.root.read(themeFamilyProvider)), family);
    QTRY_COMPARE(int(harness.root.read(themeModeProvider)), mode);
    QCoreApplication::processEvents();
    const QImage image = harness.app->grab().toImage();
    image.save(QStringLiteral(SCREENSHOT_DIR) + QStringLiteral("/saved_theme_")
               + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))
               + QStringLiteral(".png"));
    // Texts from the sidebar, the home page and the status bar, so that a part of the window that
    // missed the change of theme shows up by name.
    for (const char *name : {MCPDebugKeys::text::navigationBrandTitle, MCPDebugKeys::text::navigationBrandSlogan,
                             MCPDebugKeys::text::homeWelcomeDesc, MCPDebugKeys::text::statusBarVersion}) {
        auto *label = harness.app->findChild<QLabel *>(QString::fromLatin1(name));
        // A hidden or empty label would have no drawn text to measure, so that is ruled out first.
        QVERIFY2(label && label->isVisible() && !label->text().isEmpty(), name);
        // Works on the grabbed picture, so it judges what was painted; a label holding the new
        // palette but not yet repainted would still fail.
        const double contrast = drawnContrast(image, harness.app.get(), label);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(contrast)));
    }
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it, where the class is complete.
APP_TEST(TestShell)
#include "test_shell.moc"
