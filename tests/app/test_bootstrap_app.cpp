#include "app/bootstrap_app.h"
#include "core/async/uncaught_error.h"
#include "core/utils/errors.h"
#include "platform/platform.h"
#include "support/fake_platform.h"

#include "support/wait_for_task.h"

#include <QCoro/QCoroTask>
#include <QtTest/QtTest>
#include <QtWidgets/QMainWindow>

class TestBootstrapApp final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensTheMainWindowThroughTheWindowManager();
    void missingWindowManagerIsReported();
};

void TestBootstrapApp::opensTheMainWindowThroughTheWindowManager()
{
    FakePlatform fake;
    waitForTask(bootstrapApp());
    FakeWindowManager &window = *fake.windowManager;
    QVERIFY(qobject_cast<QMainWindow *>(window.attachedWindow));
    QCOMPARE(window.title, QStringLiteral("Orvane"));
    QCOMPARE(window.size(), QSize(1280, 850));
    QCOMPARE(window.minimumSize, QSize(900, 600));
    QCOMPARE(window.centerCalls, 1);
    QVERIFY(window.visible);
    QVERIFY(window.focused);
    delete window.attachedWindow;
}

void TestBootstrapApp::missingWindowManagerIsReported()
{
    FakePlatform fake;
    fake.platform.windowManager.reset();
    QStringList caught;
    const auto previous = setUncaughtAsyncErrorSink([&](std::exception_ptr e) { caught << exceptionTypeName(e); });
    fireAndForget(bootstrapApp());
    setUncaughtAsyncErrorSink(previous);
    QCOMPARE(caught, QStringList{QStringLiteral("StateError")});
}

QTEST_MAIN(TestBootstrapApp)
#include "test_bootstrap_app.moc"
