/*
 * Raises login-required and permission-denied events at a GrpcAuthRequiredListener and checks what
 * reaches the user: login dialogs found below a window, and warnings in the harness's feedback
 * list. A typical case replaces the login status provider, waits for storage readiness, attaches a
 * listener to a window, raises an event and polls for the outcome. The replaced provider reads two
 * file-wide flags when it runs, so a test that changes one midway also invalidates the provider.
 * Pending events and the open dialog are reached through free or static functions rather than the
 * harness, so they are cleared after each test.
 */
#include "base/errors.h"
#include "core/async/uncaught_error.h"
#include "core/connection/grpc_auth_required_events.h"
#include "core/debug/keys/auth.h"
#include "core/services/storage_setup_providers.h"
#include "features/auth/ui/widgets/auth_login_dialog.h"
#include "features/auth/ui/widgets/grpc_auth_required_listener.h"

#include "features/auth/auth_screen_harness.h"
#include "support/app_test.h"
#include "support/fake_clock.h"

#include <QtCore/QPointer>
#include <QtTest/QtTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace tc = tessaramundelion::client::common;

namespace {

// Shared by the tests below and read by the provider override; init() puts both back before each
// test and each data row.
bool statusLoggedIn = true;
bool statusFails = false;

// The lambda captures nothing and looks at the flags when it runs, not when the override is made.
// A coroutine without captures also has no closure data that could vanish while it is suspended.
Override fixedStatus()
{
    return authStatusProvider.overrideWith([](Ref &) -> QCoro::Task<AuthStatus> {
        // Thrown inside the coroutine, so the error is kept in the task and surfaces where the
        // status is awaited.
        if (statusFails)
            throw StateError(QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版"));
        AuthStatus status;
        status.loggedIn = statusLoggedIn;
        co_return status;
    });
}

// Counts by object name among the window's descendants, so a dialog parented elsewhere would not
// be seen. The cast is there because QCOMPARE wants the same type on both sides.
int openDialogs(const QWidget &window)
{
    return int(window.findChildren<QDialog *>(MCPDebugKeys::authLoginDialog()).size());
}

// Lets the listener's queued steps (one pass each) run.
void runPasses()
{
    // Tests that expect nothing to happen depend on this number being larger than the count of
    // queued steps in the listener; with too few passes they would succeed without having tested
    // anything.
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

// Settles readiness before a listener is attached, so later waiting concerns the listener alone. A
// readiness of false ends the wait too, which the "not ready" row uses.
void waitForReadiness(ProviderContainer &container)
{
    QTRY_VERIFY(!container.read(storageSetupReadyProvider).isLoading());
}

QList<AppFeedbackEvent> warnings(const AuthScreenHarness &h)
{
    QList<AppFeedbackEvent> found;
    for (const AppFeedbackEvent &event : h.feedback) {
        if (event.severity == AppFeedbackSeverity::warning)
            found << event;
    }
    return found;
}

// An omitted feature leaves the id empty. Code and feature together let the repeat test raise
// refusals that are equal or differ in the feature alone.
GrpcPermissionDeniedEvent denied(tc::ErrorCode code, const QString &feature = {})
{
    GrpcPermissionDeniedEvent event;
    event.code = code;
    event.featureId = feature;
    return event;
}

} // namespace

// Qt Test finds the private slots through the meta-object and calls them in declared order; a slot
// ending in _data fills the rows for its namesake.
class TestGrpcAuthRequiredListener final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void pendingEventShowsOneDialogAfterAPass();
    void eventsWhileOpenGiveOneDialog();
    void loggedOutShowsNothing();
    void failedStatusIsPassedOn();
    void waitsForStorageReadiness_data();
    void waitsForStorageReadiness();
    void noDialogOnceTheListenerIsGone();
    void noWindowAfterFourTriesWarns();
    void permissionDeniedRepeatsAfterFiveSeconds_data();
    void permissionDeniedRepeatsAfterFiveSeconds();
    void listenerLoginAnnouncesTheSummary();
};

void TestGrpcAuthRequiredListener::init()
{
    statusLoggedIn = true;
    statusFails = false;
}

// Deleting null does nothing, so this also serves tests that left no dialog. An event left pending
// would be handed to the next test's first listener and open a dialog there.
void TestGrpcAuthRequiredListener::cleanup()
{
    delete openAuthLoginDialog();
    GrpcAuthRequiredEvents::takePending();
    GrpcPermissionDeniedEvents::takePending();
}

void TestGrpcAuthRequiredListener::pendingEventShowsOneDialogAfterAPass()
{
    AuthScreenHarness h({fixedStatus()});
    waitForReadiness(h.scope);
    // Raised before anyone listens: kept for the first listener.
    GrpcAuthRequiredEvents::notify();
    GrpcPermissionDeniedEvents::notify(tc::ERROR_CODE_UNSPECIFIED);
    QWidget window;
    auto *child = new QLabel(QStringLiteral("page"));
    auto *listener = new GrpcAuthRequiredListener(h.scope, child, &window);
    QCOMPARE(listener->child(), child);
    QCOMPARE(child->parentWidget(), listener);
    window.show();
    // Both parked events were taken while the listener was being set up, yet nothing is on screen:
    // handling is queued, and this test has not run the event loop so far.
    QVERIFY(!GrpcAuthRequiredEvents::takePending());
    QVERIFY(!GrpcPermissionDeniedEvents::takePending());
    QCOMPARE(openDialogs(window), 0);
    QVERIFY(warnings(h).isEmpty());
    QTRY_COMPARE(openDialogs(window), 1);
    QVERIFY(isAuthLoginDialogOpen());
    QCOMPARE(warnings(h).size(), 1);
    // Extra passes give a second dialog its chance to appear before the count is checked again.
    runPasses();
    QCOMPARE(openDialogs(window), 1);
}

void TestGrpcAuthRequiredListener::eventsWhileOpenGiveOneDialog()
{
    AuthScreenHarness h({fixedStatus()});
    waitForReadiness(h.scope);
    QWidget window;
    new GrpcAuthRequiredListener(h.scope, new QLabel(QStringLiteral("page")), &window);
    window.show();
    // Two events arrive before the first is handled and a third while the dialog is up, covering
    // both stages in which a repeat has to be swallowed.
    GrpcAuthRequiredEvents::notify();
    GrpcAuthRequiredEvents::notify();
    QTRY_COMPARE(openDialogs(window), 1);
    GrpcAuthRequiredEvents::notify();
    runPasses();
    QCOMPARE(openDialogs(window), 1);
    // Live events are delivered, never parked.
    QVERIFY(!GrpcAuthRequiredEvents::takePending());

    // Once the dialog has closed, the next event opens a new one.
    QPointer<QWidget> first = openAuthLoginDialog();
    first->close();
    // The pointer turns null only when the dialog is destroyed, so closing must also delete it.
    // The passes after that let the listener finish with the old dialog before the next event.
    QTRY_VERIFY(first.isNull());
    runPasses();
    GrpcAuthRequiredEvents::notify();
    QTRY_COMPARE(openDialogs(window), 1);
    QVERIFY(openAuthLoginDialog() != first.data());
}

void TestGrpcAuthRequiredListener::loggedOutShowsNothing()
{
    statusLoggedIn = false;
    AuthScreenHarness h({fixedStatus()});
    waitForReadiness(h.scope);
    QWidget window;
    new GrpcAuthRequiredListener(h.scope, new QLabel(QStringLiteral("page")), &window);
    window.show();
    GrpcAuthRequiredEvents::notify();
    runPasses();
    QCOMPARE(openDialogs(window), 0);
    QVERIFY(h.feedback.empty());
    // The listener is idle again: a later expired login still gets its dialog.
    statusLoggedIn = true;
    // The flag alone would not change a status the provider already holds; invalidating makes the
    // next read run the override again.
    h.root.invalidate(authStatusProvider);
    GrpcAuthRequiredEvents::notify();
    QTRY_COMPARE(openDialogs(window), 1);
}

void TestGrpcAuthRequiredListener::failedStatusIsPassedOn()
{
    statusFails = true;
    // The sink refers to this local list, so the previous sink is put back as the last step.
    std::vector<std::exception_ptr> uncaught;
    const UncaughtAsyncErrorSink previous =
        setUncaughtAsyncErrorSink([&uncaught](std::exception_ptr error) { uncaught.push_back(error); });
    AuthScreenHarness h({fixedStatus()});
    waitForReadiness(h.scope);
    QWidget window;
    new GrpcAuthRequiredListener(h.scope, new QLabel(QStringLiteral("page")), &window);
    window.show();
    GrpcAuthRequiredEvents::notify();
    // Handling runs detached from the code that raised the event, so a failed status can only show
    // up in the uncaught-error sink.
    QTRY_COMPARE(uncaught.size(), size_t(1));
    QCOMPARE(openDialogs(window), 0);
    // Both flags were cleared: the next event is handled.
    statusFails = false;
    h.root.invalidate(authStatusProvider);
    GrpcAuthRequiredEvents::notify();
    QTRY_COMPARE(openDialogs(window), 1);
    setUncaughtAsyncErrorSink(previous);
}

void TestGrpcAuthRequiredListener::waitsForStorageReadiness_data()
{
    QTest::addColumn<bool>("ready");
    QTest::newRow("ready") << true;
    QTest::newRow("not ready") << false;
}

void TestGrpcAuthRequiredListener::waitsForStorageReadiness()
{
    QFETCH(bool, ready);
    // Declared before the harness and therefore destroyed after it, so the provider's delay never
    // waits on a dead clock.
    FakeClock clock;
    AuthScreenHarness h(
        {fixedStatus(), storageSetupReadyProvider.overrideWith([c = &clock, ready](Ref &) -> QCoro::Task<bool> {
             // Keeps readiness loading until the test advances the fake clock by the full 100 ms;
             // no real time is involved.
             co_await delay(*c, std::chrono::milliseconds(100));
             co_return ready;
         })});
    QWidget window;
    new GrpcAuthRequiredListener(h.scope, new QLabel(QStringLiteral("page")), &window);
    window.show();
    GrpcAuthRequiredEvents::notify();
    runPasses();
    QCOMPARE(openDialogs(window), 0);
    clock.advance(std::chrono::milliseconds(100));
    if (ready) {
        QTRY_COMPARE(openDialogs(window), 1);
    } else {
        // Readiness has to resolve to false first, otherwise the missing dialog would only show
        // that the listener was still waiting.
        waitForReadiness(h.scope);
        runPasses();
        QCOMPARE(openDialogs(window), 0);
    }
}

void TestGrpcAuthRequiredListener::noDialogOnceTheListenerIsGone()
{
    AuthScreenHarness h({fixedStatus()});
    waitForReadiness(h.scope);
    QWidget window;
    window.show();
    auto *listener = new GrpcAuthRequiredListener(h.scope, new QLabel(QStringLiteral("page")), &window);
    // Raised, then the listener goes before its handling pass.
    GrpcAuthRequiredEvents::notify();
    delete listener;
    runPasses();
    QCOMPARE(openDialogs(window), 0);

    // Nobody listens now: the event waits for the next listener.
    GrpcAuthRequiredEvents::notify();
    runPasses();
    QCOMPARE(openDialogs(window), 0);
    QVERIFY(!isAuthLoginDialogOpen());
    // True means the event was parked, since no listener was there to receive it; the call also
    // removes it.
    QVERIFY(GrpcAuthRequiredEvents::takePending());
}

void TestGrpcAuthRequiredListener::noWindowAfterFourTriesWarns()
{
    AuthScreenHarness h({fixedStatus()});
    waitForReadiness(h.scope);
    // Never shown: there is no window to put the dialog over.
    QWidget window;
    new GrpcAuthRequiredListener(h.scope, new QLabel(QStringLiteral("page")), &window);
    GrpcAuthRequiredEvents::notify();
    // With no visible window the request ends as a single warning that asks the user to log in.
    QTRY_COMPARE(warnings(h).size(), 1);
    QCOMPARE(warnings(h).first().message, QStringLiteral("未登录，请先登录"));
    QVERIFY(!isAuthLoginDialogOpen());
}

void TestGrpcAuthRequiredListener::permissionDeniedRepeatsAfterFiveSeconds_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("sameKey");
    QTest::addColumn<int>("notices");
    // The limit is inclusive: after 4900 ms the second refusal is dropped and one notice remains,
    // after 5000 ms it is shown and there are two. A different feature is a different key, so even
    // a gap of 0 gives two.
    QTest::newRow("4.9 s, same key") << 4900 << true << 1;
    QTest::newRow("5 s, same key") << 5000 << true << 2;
    QTest::newRow("at once, other feature") << 0 << false << 2;
}

void TestGrpcAuthRequiredListener::permissionDeniedRepeatsAfterFiveSeconds()
{
    QFETCH(int, gapMs);
    QFETCH(bool, sameKey);
    QFETCH(int, notices);
    FakeClock clock;
    AuthScreenHarness h({fixedStatus()});
    QWidget window;
    new GrpcAuthRequiredListener(h.scope, new QLabel(QStringLiteral("page")), &window, clock);
    window.show();
    Q_EMIT GrpcPermissionDeniedEvents::stream().raised(denied(tc::ERROR_CODE_PERMISSION_DENIED, QStringLiteral("lan")));
    clock.advance(std::chrono::milliseconds(gapMs));
    Q_EMIT GrpcPermissionDeniedEvents::stream().raised(
        denied(tc::ERROR_CODE_PERMISSION_DENIED, sameKey ? QStringLiteral("lan") : QStringLiteral("kb")));
    // No event loop pass lies between raising and reading, so these warnings must be reported
    // before raised() returns.
    const QList<AppFeedbackEvent> shown = warnings(h);
    QCOMPARE(shown.size(), notices);
    // Only the two ends of the message are fixed, and no action button may be offered with it.
    const QString id = QStringLiteral("诊断编号：QX-3006");
    for (const AppFeedbackEvent &event : shown) {
        QVERIFY2(event.message.endsWith(id), qPrintable(event.message));
        QVERIFY(event.message.startsWith(QStringLiteral("当前账号无权执行此操作。")));
        QVERIFY(!event.actionLabel);
    }
}

void TestGrpcAuthRequiredListener::listenerLoginAnnouncesTheSummary()
{
    AuthScreenHarness h({fixedStatus()});
    h.client->loginResult = LoginResult{true, QString(), {QStringLiteral("space-b")}};
    waitForReadiness(h.scope);
    QWidget window;
    window.resize(1280, 850);
    new GrpcAuthRequiredListener(h.scope, new QLabel(QStringLiteral("page")), &window);
    window.show();
    GrpcAuthRequiredEvents::notify();
    QTRY_VERIFY(isAuthLoginDialogOpen());
    QWidget *dialog = openAuthLoginDialog();
    // Signing in without a loaded captcha is refused, so the form is filled only once the image
    // shows.
    QTRY_VERIFY(dialog->findChild<QLabel *>(MCPDebugKeys::authLoginCaptchaImage())->isVisible());
    dialog->findChild<QLineEdit *>(MCPDebugKeys::authLoginEmail())->setText(QStringLiteral("a@b.cd"));
    dialog->findChild<QLineEdit *>(MCPDebugKeys::authLoginPassword())->setText(QStringLiteral("pw"));
    dialog->findChild<QLineEdit *>(MCPDebugKeys::authLoginCaptchaAnswer())->setText(QStringLiteral("1"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(MCPDebugKeys::authLoginSubmit()), Qt::LeftButton);
    QTRY_VERIFY(!isAuthLoginDialogOpen());
    QTRY_COMPARE(warnings(h).size(), 1);
    // The expected text comes from the same formatter, so this pins where the summary is
    // announced, not how it is worded.
    QCOMPARE(warnings(h).first().message, formatLoginCertificateSummary(h.client->loginResult));
    // Announced once, as the warning: the dialog itself stays silent.
    for (const AppFeedbackEvent &event : h.feedback)
        QVERIFY(event.severity != AppFeedbackSeverity::success);
}

// The moc include below is needed because a class with Q_OBJECT is declared in a .cpp file.
APP_TEST(TestGrpcAuthRequiredListener)

#include "test_grpc_auth_required_listener.moc"
