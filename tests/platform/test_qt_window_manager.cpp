/*
 * Drives a real QWidget through a QtWindowManager and checks geometry, closing, maximising and the
 * signals that report them. A new window and manager are made and attached before every test
 * function and torn down after it, so no state passes between tests. The test owns the window and
 * the manager gets a plain pointer to it, which is why one test can destroy the window first.
 * Where the window system may answer late, the tests wait for exposure or poll with the QTRY
 * macros.
 */
#include "platform/qt/qt_window_manager.h"
#include "support/app_test.h"

#include <QtGui/QScreen>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QWidget>

class TestQtWindowManager final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls init() and cleanup() around every test function, not once for the class.
    void init();
    void cleanup();

    void boundsRoundTrip();
    void preventedCloseKeepsTheWindowAndReports();
    void closeWithoutPreventionCloses();
    void maximiseAndRestoreAreReported();
    void centreLiesOnTheScreen();
    void shownFrameFitsTheScreen();
    void detachedWindowIsHarmless();

private:
    // Declared before the manager, so that it is also destroyed after it should cleanup() not have
    // run.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QtWindowManager> m_manager;
};

void TestQtWindowManager::init()
{
    m_window = std::make_unique<QWidget>();
    m_manager = std::make_unique<QtWindowManager>();
    m_manager->attach(m_window.get());
}

void TestQtWindowManager::cleanup()
{
    // The manager goes first, while its window still exists; the opposite order is the case of
    // detachedWindowIsHarmless().
    m_manager.reset();
    m_window.reset();
}

void TestQtWindowManager::boundsRoundTrip()
{
    m_manager->setMinimumSize(QSize(300, 200));
    // The request for 100x100 is raised to the minimum of 300x200 set just before.
    m_manager->setSize(QSize(100, 100));
    QCOMPARE(m_manager->size(), QSize(300, 200)); // never below the minimum
    m_manager->setSize(QSize(640, 480));
    m_manager->setPosition(QPoint(30, 40));
    m_manager->setTitle(QStringLiteral("Orvane"));
    m_manager->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_manager->isVisible());

    // Applying the bounds read back leaves the window where it is.
    const QRect bounds = m_manager->bounds();
    QCOMPARE(bounds.size(), QSize(640, 480));
    m_manager->setPosition(bounds.topLeft());
    m_manager->setSize(bounds.size());
    QCOMPARE(m_manager->bounds(), bounds);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Orvane"));
}

void TestQtWindowManager::preventedCloseKeepsTheWindowAndReports()
{
    QSignalSpy closeRequests(m_manager.get(), &WindowManager::closeRequested);
    m_manager->setPreventClose(true);
    QVERIFY(m_manager->isPreventClose());
    m_manager->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // QWidget::close() returns false when the close event was ignored, so the window stays and the
    // request is reported once.
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QCOMPARE(closeRequests.count(), 1);

    // The application's answer to the request: hide.
    m_manager->hide();
    QVERIFY(!m_manager->isVisible());
}

void TestQtWindowManager::closeWithoutPreventionCloses()
{
    QSignalSpy closeRequests(m_manager.get(), &WindowManager::closeRequested);
    m_manager->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Closing hides the widget but does not delete it, so it can still be asked for its
    // visibility. Without prevention there is no request to report.
    QVERIFY(m_window->close());
    QVERIFY(!m_window->isVisible());
    QCOMPARE(closeRequests.count(), 0);
}

void TestQtWindowManager::maximiseAndRestoreAreReported()
{
    QSignalSpy maximized(m_manager.get(), &WindowManager::maximized);
    QSignalSpy unmaximized(m_manager.get(), &WindowManager::unmaximized);
    QSignalSpy resized(m_manager.get(), &WindowManager::resized);
    m_manager->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The state is changed on the widget itself, not through the manager, so the signals must come
    // from watching the window.
    m_window->showMaximized();
    QTRY_COMPARE(maximized.count(), 1);
    QVERIFY(m_manager->isMaximized());
    QVERIFY(!m_manager->isFullScreen());
    m_window->showNormal();
    QTRY_COMPARE(unmaximized.count(), 1);
    QVERIFY(!m_manager->isMaximized());
    // Restoring must not count as a second maximising. Resizes are only required to have happened,
    // as their number depends on the window system.
    QCOMPARE(maximized.count(), 1);
    QVERIFY(resized.count() > 0);
}

void TestQtWindowManager::centreLiesOnTheScreen()
{
    m_manager->setSize(QSize(400, 300));
    m_manager->center();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect bounds = m_manager->bounds();
    QVERIFY(available.contains(bounds.topLeft()));
    // QRect::center() rounds to whole pixels, so one pixel of difference on both axes is allowed:
    // 1 + 1 = 2.
    QVERIFY(qAbs((bounds.center() - available.center()).manhattanLength()) <= 2);
}

// A client area as large as the screen (the size is bounded to the screen
// before the frame is known) would leave the title bar pushing the window's
// bottom, its status bar, off the screen: the shown window is centred whole.
void TestQtWindowManager::shownFrameFitsTheScreen()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    m_manager->setMinimumSize(QSize(200, 150));
    // The client area alone fills the available screen, so any frame makes the whole too large: on
    // 800x600 a title bar of 30 would need 630 in height. Centring must shrink the client area,
    // for which the small minimum leaves room.
    m_manager->setSize(available.size());
    m_manager->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Without a frame the two sizes are equal and the test would prove nothing, so it fails with a
    // message instead.
    QVERIFY2(m_window->frameGeometry().size() != m_window->size(), "this platform shows no frame");
    m_manager->center();
    QTRY_VERIFY2(available.contains(m_window->frameGeometry()), qPrintable(QStringLiteral("frame %1x%2 on %3x%4")
                                                                               .arg(m_window->frameGeometry().width())
                                                                               .arg(m_window->frameGeometry().height())
                                                                               .arg(available.width())
                                                                               .arg(available.height())));
}

void TestQtWindowManager::detachedWindowIsHarmless()
{
    // The manager now outlives its window: the size reads as the invalid QSize(), and setting a
    // size or showing must have no effect. cleanup() later resets an already empty pointer, which
    // is allowed.
    m_window.reset();
    QCOMPARE(m_manager->size(), QSize());
    m_manager->setSize(QSize(10, 10));
    m_manager->show();
    QVERIFY(!m_manager->isVisible());
}

APP_TEST(TestQtWindowManager)
#include "test_qt_window_manager.moc"
