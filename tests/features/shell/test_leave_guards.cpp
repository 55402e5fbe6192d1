/*
 * Checks that leaving a page with typed text asks first, whichever way the user leaves. A harness
 * starts the application in Simplified Chinese beside a simulated window, and a route is a
 * callable that makes one attempt to leave. The two data-driven tests type into a page, run the
 * route and cancel, then run the same route again and discard, so the first pass must change
 * nothing and the second must go through. Closing the window is seen through a counter, since the
 * close handler only adds to it. One more test shows that an untouched editor holds nothing back.
 */
#include "app/orvane_app.h"
#include "app/window_state_service.h"
#include "core/async/clock.h"
#include "core/debug/keys/auth.h"
#include "core/debug/keys/core.h"
#include "core/debug/keys/document_tools.h"
#include "core/debug/keys/shell.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/auth/ui/pages/profile_edit_page.h"
#include "features/document_tools/ui/pages/document_stats/document_stats_page.h"
#include "features/document_tools/ui/pages/markdown_editor/markdown_editor_page.h"
#include "features/document_tools/ui/pages/text_diff/text_diff_page.h"
#include "features/document_tools/ui/pages/text_transform/text_transform_page.h"
#include "features/shell/ui/router/app_router.h"
#include "features/translation/ui/widgets/text_translation_tab.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"

#include <QtCore/QPointer>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <functional>

namespace tc = tessaramundelion::common;

namespace {

// Members stand in the order they depend on each other: scope takes &root, app is built on scope,
// and closing uses window, clock and app. Destruction runs in reverse, so the close service goes
// first and the root container last.
struct GuardHarness
{
    GuardHarness()
        : scope(std::vector<Override>{bootstrapLanguageProvider.overrideWithValue(tc::LANGUAGE_ZH_CN),
                                      bootstrapI18nProvider.overrideWithValue(
                                          std::optional<I18nService>(I18nService::load(tc::LANGUAGE_ZH_CN)))},
                &root)
    {
        app = std::make_unique<OrvaneApp>(scope);
        app->resize(1280, 850);
        app->show();
        // Shortcut routes send key presses to this window, which has to be active to act on them.
        // Activation can arrive late, so the tests that type also wait with
        // qWaitForWindowActive().
        QApplication::setActiveWindow(app.get());
    }

    AppRouter &router() const { return app->router(); }
    QString path() const { return router().location().path; }

    // Opens the page above the current one and hands it back with its own type. QVERIFY cannot be
    // used here because it expands to a plain return, so a failed push ends the run through
    // qFatal().
    template <typename Page>
    Page *push(Page *page)
    {
        if (!Navigator::pushFrom(router().currentPage(), page))
            qFatal("no navigator");
        return page;
    }

    // The window's close request, through the service the application uses.
    void requestClose()
    {
        // Made on the first request and kept for the second, so both attempts of a test meet the
        // same guard and add to the same counter.
        if (!closing) {
            closing = std::make_unique<WindowStateService>(&window, nullptr, nullptr, clock);
            closing->setCloseHandler([this] { ++closed; });
            closing->setCloseGuard(WindowStateService::typedWorkGuard(app.get()));
            closing->init();
        }
        window.simulateCloseRequest();
    }

    ProviderContainer root;
    ProviderContainer scope;
    std::unique_ptr<OrvaneApp> app;
    FakeWindowManager window;
    FakeClock clock;
    std::unique_ptr<WindowStateService> closing;
    int closed = 0;
};

using Route = std::function<void(GuardHarness &)>;

void clickSidebar(GuardHarness &h, const QString &key)
{
    // A failed QVERIFY returns from this helper only; the failure is recorded, but the calling
    // test runs on to its next check.
    auto *item = h.app->findChild<QWidget *>(key);
    QVERIFY(item);
    QTest::mouseClick(item, Qt::LeftButton);
}

QPushButton *button(QWidget *root, const QString &key)
{
    // A dialog can be a top-level widget of its own, outside root, so each window is searched for
    // a visible match first. Only then does the search fall back to root, where the button may be
    // hidden or absent.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *found = top->findChild<QPushButton *>(key); found && found->isVisible())
            return found;
    }
    return root->findChild<QPushButton *>(key);
}

// The title of the first visible dialog, or an empty string when none is open. typedPagesAsk()
// relies on the empty result to see that a dialog has gone. findChildren() looks below each
// top-level widget, so a dialog is reached through its parent.
QString openDialogTitle()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (auto *dialog : top->findChildren<ResponsiveDialog *>()) {
            if (dialog->isVisible())
                return dialog->findChild<QLabel *>(MCPDebugKeys::dialogTitle())->text();
        }
    }
    return {};
}

} // namespace

class TestLeaveGuards final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void markdownEditorAsksOnEveryRoute_data();
    void markdownEditorAsksOnEveryRoute();
    void cleanEditorLeavesAtOnce();
    void typedPagesAsk_data();
    void typedPagesAsk();

private:
    FakePlatform m_platform;
};

void TestLeaveGuards::markdownEditorAsksOnEveryRoute_data()
{
    // Each row runs in a fresh harness. When closes is true the test waits for the close counter
    // and does not read pathAfter.
    QTest::addColumn<Route>("leave");
    QTest::addColumn<QString>("pathAfter");
    QTest::addColumn<bool>("closes");
    QTest::newRow("sidebar") << Route([](GuardHarness &h) { clickSidebar(h, MCPDebugKeys::navImageTools()); })
                             << QStringLiteral("/image-tools") << false;
    QTest::newRow("shortcut") << Route([](GuardHarness &h) {
        QTest::keyClick(h.app.get(), Qt::Key_1, Qt::ControlModifier);
    }) << QStringLiteral("/") << false;
    QTest::newRow("back") << Route([](GuardHarness &h) {
        // The page is looked up when the route runs, not when the row is made, because no harness
        // exists yet at that time.
        auto *editor = h.router().currentPage();
        QTest::mouseClick(editor->findChild<QWidget *>(MCPDebugKeys::documentToolBack()), Qt::LeftButton);
    }) << QStringLiteral("/document-tools")
                          << false;
    QTest::newRow("window close") << Route([](GuardHarness &h) { h.requestClose(); })
                                  << QStringLiteral("/document-tools") << true;
}

void TestLeaveGuards::markdownEditorAsksOnEveryRoute()
{
    QFETCH(Route, leave);
    QFETCH(QString, pathAfter);
    QFETCH(bool, closes);
    GuardHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    h.router().go(QStringLiteral("/document-tools"));
    // Discarding can destroy the page, so it is held by a QPointer that turns null instead of
    // dangling in the later checks.
    QPointer<MarkdownEditorPage> editor = h.push(new MarkdownEditorPage(h.scope));
    QTRY_COMPARE(h.router().currentPage(), editor.data());
    editor->editor()->setFocus();
    QTest::keyClicks(editor->editor(), QStringLiteral("my notes"));
    QVERIFY(editor->isModified());

    // Cancel keeps the page and what was typed.
    leave(h);
    QTRY_VERIFY(editor->openDialog());
    QCOMPARE(openDialogTitle(), QStringLiteral("未保存的更改"));
    QCOMPARE(h.router().currentPage(), editor.data());
    QCOMPARE(h.closed, 0);
    QTest::mouseClick(button(h.app.get(), QStringLiteral("markdown_unsaved_cancel")), Qt::LeftButton);
    QTRY_VERIFY(!editor->openDialog());
    QCOMPARE(h.router().currentPage(), editor.data());
    QVERIFY(editor->text().contains(QStringLiteral("my notes")));
    QVERIFY(editor->isModified());

    // Discard lets the route go on and lets the document go.
    leave(h);
    QTRY_VERIFY(editor && editor->openDialog());
    QTest::mouseClick(button(h.app.get(), QStringLiteral("markdown_unsaved_discard")), Qt::LeftButton);
    if (closes) {
        QTRY_COMPARE(h.closed, 1);
    } else {
        QTRY_COMPARE(h.path(), pathAfter);
        // For the back route pathAfter is the path the test started from, so the path alone would
        // not show that the editor was left; the change of page does.
        QTRY_VERIFY(h.router().currentPage() != editor.data());
    }
    // Leaving by a route may destroy the page, while a window close only counts and may leave it
    // standing. In that case its document must no longer be marked as modified.
    QTRY_VERIFY(!editor || !editor->isModified());
}

void TestLeaveGuards::cleanEditorLeavesAtOnce()
{
    GuardHarness h;
    h.router().go(QStringLiteral("/document-tools"));
    QPointer<MarkdownEditorPage> editor = h.push(new MarkdownEditorPage(h.scope));
    QVERIFY(!editor->isModified());
    h.router().go(QStringLiteral("/convert"));
    // Compared without waiting: with nothing typed, the route has to be through by the time go()
    // returns, and the close below by the time requestClose() returns.
    QCOMPARE(h.path(), QStringLiteral("/convert"));
    QVERIFY(!editor || !editor->openDialog());
    h.requestClose();
    QCOMPARE(h.closed, 1);
}

// One route on each other page that holds typed work.
void TestLeaveGuards::typedPagesAsk_data()
{
    // The value picks the branch in typedPagesAsk(). Both values that begin with "stats" share one
    // branch, and a value no branch knows ends up on the translation page.
    QTest::addColumn<QString>("page");
    QTest::newRow("text diff, sidebar") << QStringLiteral("diff");
    QTest::newRow("text transform, shortcut") << QStringLiteral("transform");
    QTest::newRow("profile, sidebar") << QStringLiteral("profile");
    QTest::newRow("translation, window close") << QStringLiteral("translation");
    QTest::newRow("document stats, back") << QStringLiteral("stats");
    QTest::newRow("document stats, window close") << QStringLiteral("stats close");
}

void TestLeaveGuards::typedPagesAsk()
{
    QFETCH(QString, page);
    GuardHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    QWidget *shown = nullptr;
    QWidget *field = nullptr;
    Route leave;
    QString pathAfter;
    if (page == QLatin1String("diff")) {
        h.router().go(QStringLiteral("/document-tools"));
        auto *diff = h.push(new TextDiffPage(h.scope));
        shown = diff;
        field = diff->panel(DiffSide::right)->editor();
        leave = [](GuardHarness &g) { clickSidebar(g, MCPDebugKeys::navImageTools()); };
        pathAfter = QStringLiteral("/image-tools");
    } else if (page == QLatin1String("transform")) {
        h.router().go(QStringLiteral("/document-tools"));
        auto *transform = h.push(new TextTransformPage(h.scope));
        shown = transform;
        field = transform->findChild<QPlainTextEdit *>(MCPDebugKeys::textTransformInput());
        leave = [](GuardHarness &g) { QTest::keyClick(g.app.get(), Qt::Key_3, Qt::ControlModifier); };
        pathAfter = QStringLiteral("/image-tools");
    } else if (page.startsWith(QLatin1String("stats"))) {
        h.router().go(QStringLiteral("/document-tools"));
        auto *stats = h.push(new DocumentStatsPage(h.scope));
        shown = stats;
        field = stats->input();
        if (page == QLatin1String("stats")) {
            leave = [](GuardHarness &g) {
                QTest::mouseClick(g.router().currentPage()->findChild<QWidget *>(MCPDebugKeys::documentToolBack()),
                                  Qt::LeftButton);
            };
            pathAfter = QStringLiteral("/document-tools");
        } else {
            // pathAfter stays empty here and on the translation page, which tells the end of the
            // test to wait for the close counter instead of a new path.
            leave = [](GuardHarness &g) { g.requestClose(); };
        }
    } else if (page == QLatin1String("profile")) {
        h.router().go(QStringLiteral("/settings/profile"));
        shown = h.router().currentPage();
        field = shown->findChild<QLineEdit *>(MCPDebugKeys::profileDisplayName());
        leave = [](GuardHarness &g) { clickSidebar(g, QStringLiteral("nav_settings")); };
        pathAfter = QStringLiteral("/settings");
    } else {
        h.router().go(QStringLiteral("/translation"));
        shown = h.router().currentPage();
        auto *tab = shown->findChild<TextTranslationTab *>();
        QVERIFY(tab);
        // first() must not be called on an empty list, so the cards are checked before one is
        // taken.
        QVERIFY(!tab->cards().isEmpty());
        field = tab->cards().first()->editor();
        leave = [](GuardHarness &g) { g.requestClose(); };
    }
    // The lookups by key give null when nothing matches; this stops the test before the field is
    // used.
    QVERIFY(field);
    QPointer<QWidget> guarded(shown);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("typed"));
    const QString before = h.path();

    leave(h);
    QTRY_COMPARE(openDialogTitle(), QStringLiteral("未保存的更改"));
    QCOMPARE(h.path(), before);
    QCOMPARE(h.router().currentPage(), shown);
    QTest::mouseClick(button(h.app.get(), MCPDebugKeys::unsavedChangesCancel()), Qt::LeftButton);
    // An empty title means the dialog is gone. Only then can the second attempt be told from the
    // first, as both dialogs bear the same title.
    QTRY_COMPARE(openDialogTitle(), QString());
    QCOMPARE(h.path(), before);
    QCOMPARE(h.closed, 0);

    leave(h);
    QTRY_COMPARE(openDialogTitle(), QStringLiteral("未保存的更改"));
    QTest::mouseClick(button(h.app.get(), MCPDebugKeys::unsavedChangesDiscard()), Qt::LeftButton);
    if (pathAfter.isEmpty()) {
        QTRY_COMPARE(h.closed, 1);
    } else {
        QTRY_COMPARE(h.path(), pathAfter);
        // The old page may be destroyed by now, so shown is compared as an address and not read
        // through.
        QTRY_VERIFY(h.router().currentPage() != shown);
    }
}

#include "test_leave_guards.moc"

APP_TEST(TestLeaveGuards)
