/*
 * Checks when a GrpcAuthRequiredListener turns auth events into a login dialog: after a queued
 * pass, one at a time, and once storage setup has answered true. Events go through static notify()
 * calls, reach a live listener or stay parked for the next one, and the tests count the resulting
 * dialogs under their own window. That parked state outlives a test, so each test relies on the
 * cleanup after the one before it.
 */
#include "core/async/clock.h"
#include "core/connection/grpc_auth_required_events.h"
#include "features/auth/presentation/widgets/auth_login_dialog.h"
#include "features/auth/presentation/widgets/grpc_auth_required_listener.h"
#include "core/services/storage_setup_providers.h"
#include "support/app_test.h"
#include "support/fake_clock.h"

#include <QtCore/QPointer>
#include <QtTest/QtTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>

namespace {

int openDialogs(const QWidget &window)
{
    // The search is recursive and includes hidden dialogs, so a closed dialog still counts until
    // it is deleted.
    return int(window.findChildren<QDialog *>(QStringLiteral("auth_login_dialog")).size());
}

// Lets the listener's queued steps (one pass each) run.
void runPasses()
{
    // A dialog that must not appear can't be waited for, so a fixed number of passes gives a wrong
    // one the chance to show.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void waitForReadiness(ProviderContainer &container)
{
    // Loading also ends when the answer is false, so the "not ready" row can wait here too.
    QTRY_VERIFY(!container.read(storageSetupReadyProvider).isLoading());
}

} // namespace

class TestGrpcAuthRequiredListener final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void pendingEventShowsOneDialogAfterAPass();
    void eventsWhileOpenGiveOneDialog();
    void waitsForStorageReadiness_data();
    void waitsForStorageReadiness();
    void noDialogOnceTheListenerIsGone();
};

// Qt Test runs this after every test function and data row. Deleting a null dialog does nothing;
// the takePending() calls discard parked events that the next test's listener would otherwise pick
// up.
void TestGrpcAuthRequiredListener::cleanup()
{
    delete openAuthLoginDialog();
    GrpcAuthRequiredEvents::takePending();
    GrpcPermissionDeniedEvents::takePending();
}

void TestGrpcAuthRequiredListener::pendingEventShowsOneDialogAfterAPass()
{
    // Declared before the window, so it is destroyed after the window and the listener that uses
    // it.
    ProviderContainer container;
    waitForReadiness(container);
    // Raised before anyone listens: kept for the first listener.
    GrpcAuthRequiredEvents::notify();
    GrpcPermissionDeniedEvents::notify(tessaramundelion::client::common::ERROR_CODE_UNSPECIFIED);
    QWidget window;
    auto *child = new QLabel(QStringLiteral("page"));
    auto *listener = new GrpcAuthRequiredListener(container, child, &window);
    QCOMPARE(listener->child(), child);
    QCOMPARE(child->parentWidget(), listener);
    window.show();
    // Constructing the listener has already taken both parked events, yet no dialog exists until
    // the event loop runs.
    QVERIFY(!GrpcAuthRequiredEvents::takePending());
    QVERIFY(!GrpcPermissionDeniedEvents::takePending());
    QCOMPARE(openDialogs(window), 0);
    QTRY_COMPARE(openDialogs(window), 1);
    QVERIFY(openAuthLoginDialog());
    // Two events were parked, so further passes must not add a second dialog.
    runPasses();
    QCOMPARE(openDialogs(window), 1);
}

void TestGrpcAuthRequiredListener::eventsWhileOpenGiveOneDialog()
{
    ProviderContainer container;
    waitForReadiness(container);
    QWidget window;
    new GrpcAuthRequiredListener(container, new QLabel(QStringLiteral("page")), &window);
    window.show();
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
    // Wait for the deletion, not just the close: the old dialog would otherwise satisfy the count
    // of one below.
    QTRY_VERIFY(first.isNull());
    GrpcAuthRequiredEvents::notify();
    QTRY_COMPARE(openDialogs(window), 1);
    QVERIFY(openAuthLoginDialog() != first.data());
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
    FakeClock clock;
    // Readiness arrives only when the fake clock reaches 100 ms. At 0 ms the event is held back;
    // after advancing by 100, true gives one dialog and false gives none.
    ProviderContainer container({storageSetupReadyProvider.overrideWith([c = &clock, ready](Ref &) -> QCoro::Task<bool> {
        co_await delay(*c, std::chrono::milliseconds(100));
        co_return ready;
    })});
    QWidget window;
    new GrpcAuthRequiredListener(container, new QLabel(QStringLiteral("page")), &window);
    window.show();
    GrpcAuthRequiredEvents::notify();
    runPasses();
    QCOMPARE(openDialogs(window), 0);
    clock.advance(std::chrono::milliseconds(100));
    if (ready) {
        QTRY_COMPARE(openDialogs(window), 1);
    } else {
        // Let the false answer land first, so that zero dialogs reflects the refusal and not a
        // provider still loading.
        waitForReadiness(container);
        runPasses();
        QCOMPARE(openDialogs(window), 0);
    }
}

void TestGrpcAuthRequiredListener::noDialogOnceTheListenerIsGone()
{
    ProviderContainer container;
    waitForReadiness(container);
    QWidget window;
    window.show();
    auto *listener = new GrpcAuthRequiredListener(container, new QLabel(QStringLiteral("page")), &window);
    // Raised, then the listener goes before its handling pass.
    GrpcAuthRequiredEvents::notify();
    delete listener;
    runPasses();
    QCOMPARE(openDialogs(window), 0);

    // Nobody listens now: the event waits for the next listener.
    GrpcAuthRequiredEvents::notify();
    runPasses();
    QCOMPARE(openDialogs(window), 0);
    // Unlike the count above, this isn't limited to children of this window.
    QVERIFY(!openAuthLoginDialog());
    QVERIFY(GrpcAuthRequiredEvents::takePending());
}

APP_TEST(TestGrpcAuthRequiredListener)

#include "test_grpc_auth_required_listener.moc"
