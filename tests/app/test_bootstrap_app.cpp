#include "app/bootstrap_app.h"
#include "core/async/uncaught_error.h"
#include "core/file/app_dir.h"
#include "core/utils/errors.h"
#include "platform/platform.h"
#include "support/fake_platform.h"

#include "support/wait_for_task.h"
#include "support/app_test.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <QCoro/QCoroTask>
#include <QtTest/QtTest>
#include <QtWidgets/QMainWindow>

class TestBootstrapApp final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void opensTheMainWindowThroughTheWindowManager();
    void missingWindowManagerIsReported();
    void unusableDataDirectoryIsNotFatal();

private:
    QTemporaryDir m_home;
};

void TestBootstrapApp::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
}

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

    // The data directory and its logs folder were prepared on the way.
    const QString base = *AppDir::basePath();
    QVERIFY(QFileInfo(base + QStringLiteral("/tmp")).isDir());
    QVERIFY(QFileInfo(base + QStringLiteral("/logs/logging.json")).isFile());
}

void TestBootstrapApp::missingWindowManagerIsReported()
{
    FakePlatform fake;
    fake.platform.windowManager.reset();
    QStringList caught;
    const auto previous = setUncaughtAsyncErrorSink([&](std::exception_ptr e) { caught << exceptionTypeName(e); });
    fireAndForget(bootstrapApp());
    QTRY_COMPARE(caught, QStringList{QStringLiteral("StateError")});
    setUncaughtAsyncErrorSink(previous);
}

void TestBootstrapApp::unusableDataDirectoryIsNotFatal()
{
    // A plain file where the home folder should be: no data directory can be made.
    const QString blocker = m_home.filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", blocker.toUtf8());
    FakePlatform fake;
    waitForTask(bootstrapApp());
    qputenv("HOME", saved);
    QVERIFY(fake.windowManager->visible);
    delete fake.windowManager->attachedWindow;
}

APP_TEST(TestBootstrapApp)
#include "test_bootstrap_app.moc"
