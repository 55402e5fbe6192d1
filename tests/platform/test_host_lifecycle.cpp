/*
 * Tests how the host process ends on a termination signal and when the bookmark channel gets
 * registered at launch. One test creates a TerminationSignals hook, raises a signal from inside
 * the event loop and then looks at what the loop left behind. Signal handlers belong to the whole
 * process, so the hook has to put the old ones back when it is destroyed. The last test starts the
 * real host program in a temporary home and ends it with SIGTERM from outside.
 */
#include "core/file/app_dir.h"
#include "host/host_lifecycle.h"
#include "host/security_scoped_bookmark_channel.h"
#include "platform/platform.h"
#include "support/fake_platform.h"

#include "support/app_test.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QtTest>

#include <array>
#include <csignal>

namespace {

using SignalHandler = void (*)(int);

// With a null new action, sigaction only reports the current handler and changes nothing.
SignalHandler handlerOf(int signal)
{
    struct sigaction current
    {
    };
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

// Returns once every event posted so far has been handled.
bool waitForPostedEvents()
{
    // The wait runs the event loop until the zero timer sets the flag, and gives false if that
    // does not happen before qWaitFor's timeout.
    bool reached = false;
    QTimer::singleShot(0, qApp, [&reached] { reached = true; });
    return QTest::qWaitFor([&reached] { return reached; });
}

} // namespace

class TestHostLifecycle final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalEndsTheLoopAndStopsAccesses_data();
    void signalEndsTheLoopAndStopsAccesses();
    void previousHandlersComeBack();
    void bookmarkChannelWaitsForLaunch_data();
    void bookmarkChannelWaitsForLaunch();
    void programEndsCleanlyOnSigterm();
};

void TestHostLifecycle::signalEndsTheLoopAndStopsAccesses_data()
{
    // QFETCH looks columns up by name and type, so both must match the test that reads them.
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestHostLifecycle::signalEndsTheLoopAndStopsAccesses()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a")) && QDir(dir.path()).mkdir(QStringLiteral("b")));
    SecurityScopedBookmarkHandler bookmarks;
    QStringList started;
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")}) {
        const QString path = dir.filePath(name);
        // The handler is called directly, without a channel or registry in between.
        const MethodResult result =
            bookmarks.handle({QStringLiteral("startAccess"), QVariantMap{{QStringLiteral("path"), path}}});
        QCOMPARE(result.value(), QVariant(true));
        started << path;
    }
    // Accesses are listed in the order they were started.
    QCOMPARE(bookmarks.activeAccesses(), started);

    // The hook must exist before the signal is raised. Under the default action SIGTERM would kill
    // the test process itself.
    const TerminationSignals hook;
    QVERIFY(hook.isInstalled());
    // A zero timer fires only once an event loop runs, so the signal arrives inside
    // runHostEventLoop and not before it.
    QTimer::singleShot(0, qApp, [signal] { ::raise(signal); });
    // Only a guard against a hang: the signal must end the loop long before.
    QTimer guard;
    guard.setSingleShot(true);
    // Code 7 differs from the expected 0, so a hang shows up as a failed comparison.
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
    guard.start(120000);

    QCOMPARE(runHostEventLoop(bookmarks), 0);
    QVERIFY(bookmarks.activeAccesses().isEmpty());
}

void TestHostLifecycle::previousHandlersComeBack()
{
    ::signal(SIGHUP, SIG_IGN);
    // SIGHUP has just been set to ignored, so one of the three starts without the default handler.
    // A hook that simply reset all of them to SIG_DFL would fail the last loop.
    const std::array<int, 3> signals{SIGTERM, SIGINT, SIGHUP};
    std::array<SignalHandler, 3> before{};
    for (std::size_t i = 0; i < signals.size(); ++i)
        before[i] = handlerOf(signals[i]);
    {
        // The inner scope ends the hook's life, which is what should restore the handlers.
        const TerminationSignals hook;
        for (std::size_t i = 0; i < signals.size(); ++i)
            QVERIFY(handlerOf(signals[i]) != before[i]);
    }
    for (std::size_t i = 0; i < signals.size(); ++i)
        QVERIFY(handlerOf(signals[i]) == before[i]);
    ::signal(SIGHUP, SIG_DFL);
}

void TestHostLifecycle::bookmarkChannelWaitsForLaunch_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("handlerStays");
    QTest::addColumn<bool>("registered");
    // Registration needs both an installed platform and a handler that is still alive; the other
    // two rows each take one of these away.
    QTest::newRow("installed platform") << true << true << true;
    QTest::newRow("nothing installed") << false << true << false;
    QTest::newRow("handler gone first") << true << false << false;
}

void TestHostLifecycle::bookmarkChannelWaitsForLaunch()
{
    QFETCH(bool, installed);
    QFETCH(bool, handlerStays);
    QFETCH(bool, registered);
    std::optional<FakePlatform> fakes;
    Platform bare;
    if (installed)
        fakes.emplace();
    Platform &platform = installed ? fakes->platform : bare;

    // Held by pointer so that a row can destroy it between the request and the launch.
    auto bookmarks = std::make_unique<SecurityScopedBookmarkHandler>();
    bookmarks->registerWhenLaunched(platform);
    // Launching finishes on the loop's first pass, not before.
    QVERIFY(!platform.methodChannels.hasHandler(SecurityScopedBookmarkHandler::channelName));
    // The pending registration must notice that its handler is gone; otherwise the channel would
    // lead to a destroyed object.
    if (!handlerStays)
        bookmarks.reset();
    QVERIFY(waitForPostedEvents());
    QCOMPARE(platform.methodChannels.hasHandler(SecurityScopedBookmarkHandler::channelName), registered);
}

void TestHostLifecycle::programEndsCleanlyOnSigterm()
{
    // Home and the XDG directories all point into a temporary directory, so the program neither
    // reads nor changes the user's own settings.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(ORVANE_HOST_PATH), {});
    QVERIFY(program.waitForStarted(60000));
    // Start-up makes the data directory after the signal hook is in place.
    const QString dataTmp =
        home.filePath(QStringLiteral("Library/Containers/%1/Data/tmp").arg(AppDir::bundleIdentifier()));
    // The wait also ends when the program exits, so an early crash fails at the next check instead
    // of after two minutes.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dataTmp) || program.state() != QProcess::Running, 120000);
    QCOMPARE(program.state(), QProcess::Running);

    QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(120000));
    // QProcess reports a process killed by a signal as CrashExit, so this passes only if the
    // program handled SIGTERM and left by itself.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

APP_TEST(TestHostLifecycle)
#include "test_host_lifecycle.moc"
