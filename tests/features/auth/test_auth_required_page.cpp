/*
 * Exercises the login-required page, the shared login dialog and the full-page login prompt with
 * simulated mouse clicks and a client whose login answer the tests set. Status loads read the
 * global script at load time, so a test can change the login state between two loads. RoutedPage
 * puts the page in a real navigator and collects the locations it asks for, which shows both where
 * it goes and how often. init() resets the script before each test, and cleanup() removes a dialog
 * left open, because both would carry over into the next test.
 */
#include "core/debug/keys/auth.h"
#include "core/navigation/navigator.h"
#include "features/auth/domain/models/auth_input_rules.h"
#include "features/auth/ui/pages/auth_required_page.h"
#include "features/auth/ui/pages/login_page.h"
#include "features/auth/ui/widgets/auth_login_dialog.h"
#include "features/auth/ui/widgets/auth_required_widget.h"

#include "features/auth/auth_screen_harness.h"
#include "support/app_test.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

// The status the overridden provider answers, and how often it loaded.
struct StatusScript
{
    bool loggedIn = false;
    int loads = 0;
};
// Shared by the provider override and the test bodies. Set it before the load that should see the
// new value; changing it does not trigger a load.
StatusScript script;

// Builds the override that replaces the real status load. The coroutine looks at the script when
// it runs, not when the override is made, so one harness can answer logged out first and logged in
// later.
Override scriptedStatus()
{
    return authStatusProvider.overrideWith([](Ref &) -> QCoro::Task<AuthStatus> {
        ++script.loads;
        AuthStatus status;
        status.loggedIn = script.loggedIn;
        co_return status;
    });
}

// A page inside a navigator, recording where it asks to go.
struct RoutedPage
{
    // Builds the window, the navigator and the page in the order a visit needs them. The
    // connection captures this, so an instance must stay at its address while the navigator lives.
    RoutedPage(AuthScreenHarness &h, const QString &returnTo, const QString &featureName)
    {
        window.resize(1280, 850);
        navigator = new Navigator(&window);
        navigator->resize(window.size());
        // Zero durations keep transition time out of the tests, some of which check the result
        // right after a click.
        navigator->setTransitionDurations({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        page = new AuthRequiredPage(h.scope, returnTo, featureName);
        navigator->setRoot(page);
        // Connected before the window is shown, so a location requested from then on is recorded.
        // The list keeps duplicates, which the tests for a single return depend on.
        QObject::connect(navigator, &Navigator::locationRequested, navigator,
                         [this](const QString &location) { requested << location; });
        window.show();
    }

    // Parent of the navigator, which is therefore deleted with the window and needs no delete of
    // its own.
    QWidget window;
    Navigator *navigator = nullptr;
    AuthRequiredPage *page = nullptr;
    QStringList requested;
};

// Gives null both when no dialog is open and when the dialog has no login page inside, so callers
// can poll it until the page is there.
LoginPage *openLoginPage()
{
    QWidget *dialog = openAuthLoginDialog();
    return dialog ? dialog->findChild<LoginPage *>() : nullptr;
}

// Fills the open login page and presses its login button.
void logInThroughTheDialog(AuthScreenHarness &h)
{
    // A failed wait returns from this helper, not from the test that called it.
    QTRY_VERIFY(openLoginPage());
    LoginPage *page = openLoginPage();
    // The captcha has to be requested and its image visible before the form is filled, so that the
    // answer is typed against a loaded challenge.
    QTRY_VERIFY(h.client->count(QStringLiteral("createAuthCaptcha")) >= 1);
    QTRY_VERIFY(child<QLabel>(page, MCPDebugKeys::authLoginCaptchaImage())->isVisible());
    child<QLineEdit>(page, MCPDebugKeys::authLoginEmail())->setText(QStringLiteral("a@b.cd"));
    child<QLineEdit>(page, MCPDebugKeys::authLoginPassword())->setText(QStringLiteral("pw"));
    child<QLineEdit>(page, MCPDebugKeys::authLoginCaptchaAnswer())->setText(QStringLiteral("1"));
    QTest::mouseClick(child<QPushButton>(page, MCPDebugKeys::authLoginSubmit()), Qt::LeftButton);
}

// Counts events that match both severity and exact text. A repeated announcement gives 2, which a
// plain check for presence would not notice.
int successNotices(const AuthScreenHarness &h, const QString &message)
{
    int count = 0;
    for (const AppFeedbackEvent &event : h.feedback)
        count += event.severity == AppFeedbackSeverity::success && event.message == message ? 1 : 0;
    return count;
}

// A boolean that a test can flip by hand. It starts as false and makes setState reachable from
// outside, so a login can be simulated without a status load.
class FlagNotifier final : public Notifier<bool>
{
public:
    bool build() override { return false; }
    void set(bool value) { setState(value); }
};
const NotifierProvider<FlagNotifier> testLoggedInFlag;

} // namespace

class TestAuthRequiredPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void returnLocation_data();
    void returnLocation();
    void emptyFeatureNameNamesTheCurrentFeature();
    void loggedInStatusLeavesAfterOnePass();
    void backHomeLeavesAtOnce();
    void loginAnnouncesAndReturnsOnce();
    void secondDialogRequestReturnsAtOnce();
    void fullPagePromptShowsContentOnceLoggedIn();
};

void TestAuthRequiredPage::init()
{
    script = {};
}

void TestAuthRequiredPage::cleanup()
{
    // openAuthLoginDialog() can return null, and deleting null does nothing, so this also suits
    // tests that never opened a dialog.
    delete openAuthLoginDialog();
    QTRY_VERIFY(!isAuthLoginDialogOpen());
}

void TestAuthRequiredPage::returnLocation_data()
{
    QTest::addColumn<QString>("returnTo");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("empty") << "" << "/";
    // Blanks are trimmed first, so this row ends up like the empty one and falls back to the root.
    QTest::newRow("blank") << "   " << "/";
    QTest::newRow("no leading slash") << "llm" << "/";
    QTest::newRow("absolute address") << "https://example.org/x" << "/";
    // Two leading slashes begin a host name in a URL reference, so a check for one leading slash
    // would let this leave the app.
    QTest::newRow("two slashes") << "//evil.example/x" << "/";
    // Returning to the login page itself would loop, so it is replaced by the root, also with a
    // query or fragment attached.
    QTest::newRow("the page itself") << "/auth/required" << "/";
    QTest::newRow("the page with a query") << "/auth/required?returnTo=/llm" << "/";
    QTest::newRow("the page with a fragment") << "/auth/required#top" << "/";
    // %72 is the letter r, so the decoded path is /auth/required and counts as the page itself.
    QTest::newRow("the page escaped") << "/auth/%72equired" << "/";
    // The comparison is case-sensitive: this is another path and is kept unchanged.
    QTest::newRow("case differs") << "/auth/Required" << "/auth/Required";
    QTest::newRow("blanks around, query kept") << "  /meeting?tab=2&x=a  " << "/meeting?tab=2&x=a";
    // The whole path is compared, not a prefix, so a longer path below the page stays valid.
    QTest::newRow("longer path") << "/auth/required/more" << "/auth/required/more";
    // zz is not a pair of hex digits, so the text does not parse as a reference and gives the
    // root.
    QTest::newRow("not a reference") << "/a%zz" << "/";
    QTest::newRow("chinese query") << "/search?q=发票" << "/search?q=发票";
    // clang-format on
}

void TestAuthRequiredPage::returnLocation()
{
    QFETCH(QString, returnTo);
    QFETCH(QString, expected);
    QCOMPARE(normalizedAuthReturnTo(returnTo), expected);
}

void TestAuthRequiredPage::emptyFeatureNameNamesTheCurrentFeature()
{
    AuthScreenHarness h({scriptedStatus()});
    // A name made of blanks counts as empty, and the message then uses the generic wording for the
    // current feature.
    RoutedPage t(h, QStringLiteral("/llm"), QStringLiteral("  "));
    QTRY_VERIFY(showsLoginPrompt(t.page));
    QCOMPARE(child<QLabel>(t.page, MCPDebugKeys::authRequiredMessage())->text(),
             QStringLiteral("使用「当前功能」前，请先登录账号。登录成功后会自动返回刚才的页面。"));
    QCOMPARE(child<QLabel>(t.page, MCPDebugKeys::authRequiredTitle())->text(), QStringLiteral("需要登录"));
    QVERIFY(t.requested.isEmpty());
}

void TestAuthRequiredPage::loggedInStatusLeavesAfterOnePass()
{
    script.loggedIn = true;
    AuthScreenHarness h({scriptedStatus()});
    RoutedPage t(h, QStringLiteral(" /meeting?x=1 "), QStringLiteral("会议"));
    // Checked before the status has loaded: the prompt must not flash up for a user who turns out
    // to be logged in.
    QVERIFY(!showsLoginPrompt(t.page));
    QTRY_COMPARE(t.requested, QStringList{QStringLiteral("/meeting?x=1")});
    QVERIFY(!showsLoginPrompt(t.page));
    // Forces a second load with the same logged-in answer. The page has already asked to leave
    // once and must not ask again.
    h.root.invalidate(authStatusProvider);
    QTRY_COMPARE(script.loads, 2);
    QCoreApplication::processEvents();
    QCOMPARE(t.requested.size(), 1);
}

void TestAuthRequiredPage::backHomeLeavesAtOnce()
{
    AuthScreenHarness h({scriptedStatus()});
    RoutedPage t(h, QStringLiteral("/llm"), QStringLiteral("AI"));
    QTRY_VERIFY(showsLoginPrompt(t.page));
    QTest::mouseClick(child<QPushButton>(t.page, MCPDebugKeys::authRequiredBackHome()), Qt::LeftButton);
    // Compared without waiting, so the request has to be made during the click itself.
    QCOMPARE(t.requested, QStringList{QStringLiteral("/")});
}

void TestAuthRequiredPage::loginAnnouncesAndReturnsOnce()
{
    AuthScreenHarness h({scriptedStatus()});
    h.client->loginResult = LoginResult{true, QString(), {}};
    RoutedPage t(h, QStringLiteral("/llm"), QStringLiteral("AI"));
    QTRY_VERIFY(showsLoginPrompt(t.page));
    QTest::mouseClick(child<QPushButton>(t.page, MCPDebugKeys::authRequiredLogin()), Qt::LeftButton);
    // Flipped after the prompt is visible but before the login. Set earlier, the page would leave
    // by itself and the dialog path would not be tested.
    script.loggedIn = true;
    logInThroughTheDialog(h);
    QTRY_VERIFY(!isAuthLoginDialogOpen());
    QTRY_COMPARE(t.requested.size(), 1);
    // The notifier and the page both reload the status.
    QTRY_VERIFY(script.loads >= 3);
    // Extra event rounds give a second return request or a second notice the chance to arrive
    // before the counts are checked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(t.requested, QStringList{QStringLiteral("/llm")});
    QCOMPARE(successNotices(h, QStringLiteral("登录成功")), 1);
}

void TestAuthRequiredPage::secondDialogRequestReturnsAtOnce()
{
    AuthScreenHarness h;
    h.client->loginResult = LoginResult{true, QString(), {}};
    QWidget window;
    window.resize(1280, 850);
    window.show();
    int first = 0;
    int second = 0;
    bool firstDone = false;
    // A named lambda: its captures must outlive the coroutine.
    auto body = [&]() -> QCoro::Task<> {
        auto shown = showAuthLoginDialog(h.scope, &window, {.announceSuccess = false, .onSuccess = [&] { ++first; }});
        co_await shown;
        firstDone = true;
    };
    // The task starts running when called and stops at the await inside, so the dialog is already
    // open on the next line.
    auto firstTask = body();
    QVERIFY(isAuthLoginDialogOpen());
    // Becomes null when the dialog is destroyed, which is how the end of the test knows that it is
    // gone.
    QPointer<QWidget> dialog = openAuthLoginDialog();
    // This call finishes while the first dialog is still open. It adds no dialog, and its own
    // options are dropped.
    waitForTask(showAuthLoginDialog(h.scope, &window, {.announceSuccess = true, .onSuccess = [&] { ++second; }}));
    QCOMPARE(openAuthLoginDialog(), dialog.data());
    QCOMPARE(window.findChildren<QDialog *>(MCPDebugKeys::authLoginDialog()).size(), 1);
    logInThroughTheDialog(h);
    QTRY_VERIFY(firstDone);
    QVERIFY(!dialog);
    QCOMPARE(first, 1);
    QCOMPARE(second, 0);
    // The options of the first caller decide: it asked for no announcement, so none appears
    // although the second caller wanted one.
    QCOMPARE(successNotices(h, QStringLiteral("登录成功")), 0);
}

void TestAuthRequiredPage::fullPagePromptShowsContentOnceLoggedIn()
{
    // The override watches the flag, so setting the flag changes the login state for the widget
    // without a status load.
    AuthScreenHarness h({isLoggedInProvider.overrideWith([](Ref &ref) { return ref.watch(testLoggedInFlag); })});
    QWidget window;
    window.resize(900, 700);
    auto *content = new QLabel(QStringLiteral("meeting"));
    auto *widget = new AuthRequiredWidget(h.scope, QStringLiteral(" 会议 "), content, &window);
    widget->resize(window.size());
    window.show();
    QVERIFY(!content->isVisibleTo(widget));
    // The blanks around the name are still there: this widget shows the feature name as given.
    QVERIFY(Screens::visibleTexts(widget).contains(QStringLiteral("使用「 会议 」功能前，请先登录您的账号")));
    QTest::mouseClick(child<QPushButton>(widget, MCPDebugKeys::authRequiredLogin()), Qt::LeftButton);
    QTRY_VERIFY(isAuthLoginDialogOpen());
    // Flipped while the dialog is still open. The content must appear at once, without a turn of
    // the event loop.
    h.root.notifier(testLoggedInFlag).set(true);
    QVERIFY(content->isVisibleTo(widget));
    QVERIFY(content->isVisible());
}

APP_TEST(TestAuthRequiredPage)

#include "test_auth_required_page.moc"
