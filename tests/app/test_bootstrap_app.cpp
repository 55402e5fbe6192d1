/*
 * Runs application start-up against fakes, from the whole sequence down to its parts. Some tests
 * drive bootstrapApp() and look at the window it leaves in the fake window manager; others step
 * the start-up gate or the window state service through time on a FakeClock, or run the bootstrap
 * steps with single steps replaced. The tests share process-wide state: HOME, the platform
 * instance, the log's console sink and the uncaught error sink. A test that changes a sink has to
 * put it back, because the sinks refer to its local variables.
 */
#include "app/app_bootstrap.h"
#include "app/app_startup_gate.h"
#include "app/bootstrap_app.h"
#include "app/orvane_app.h"
#include "app/window_state_service.h"
#include "base/errors.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/app.h"
#include "core/debug/keys/shell.h"
#include "core/file/app_dir.h"
#include "core/i18n/language_providers.h"
#include "core/log/app_log_service.h"
#include "core/log/log_test_support.h"
#include "core/log/rotating_file_log_output.h"
#include "core/widgets/ai_core/ai_core_widget.h"
#include "features/ad/presentation/providers/promotion_providers.h"
#include "features/knowledge_base/presentation/providers/knowledge_base_providers.h"
#include "platform/platform.h"
#include "platform/qt/qt_window_manager.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/wait_for_task.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>

#include <QCoro/QCoroTask>

using namespace std::chrono_literals;
namespace tc = tessaramundelion::common;

namespace {

// Routes the log pipeline's console lines into capture until the guard goes.
std::shared_ptr<void> captureLog(ConsoleCapture &capture)
{
    AppLogService::instance().output().setConsoleSink(capture.sink());
    // A shared_ptr built from nullptr and a deleter still runs that deleter when its last owner
    // goes, which makes it a scope guard. Declare the guard after the capture: it is then
    // destroyed first, and the log lets go of the sink while the capture is still alive.
    return std::shared_ptr<void>(nullptr, [](void *) { AppLogService::instance().output().setConsoleSink({}); });
}

// Counts the saves of the window bounds.
class CountingStore final : public PreferenceStore
{
public:
    // Public so that a test can drop a single key and leave a half-written set of bounds behind.
    QVariantMap values;
    // Counts writes of the x key alone, so a save that writes x, y and both sizes adds one and not
    // four.
    int xWrites = 0;

    bool contains(const QString &key) const override { return values.contains(key); }
    void remove(const QString &key) override { values.remove(key); }
    QStringList keys() const override { return values.keys(); }

protected:
    QVariant value(const QString &key) const override { return values.value(key); }
    // Counts before storing and does not compare with the old value, so saving the same x twice
    // adds two.
    bool setValue(const QString &key, const QVariant &value) override
    {
        if (key == kWindowXKey)
            ++xWrites;
        values.insert(key, value);
        return true;
    }
};

// A load that takes fake time. The failure is thrown after the delay, so it reaches the gate when
// the clock gets to that moment and not while the load is being started. The clock is held by
// reference and has to outlive the task.
QCoro::Task<AppBootstrapSnapshot> snapshotAfter(FakeClock &clock, std::chrono::milliseconds after, bool fail)
{
    co_await delay(clock, after);
    if (fail)
        throw StateError(QStringLiteral("tables missing"));
    co_return AppBootstrapSnapshot(tc::LANGUAGE_EN_US, I18nService({{"app.title", "Orvane"}}, tc::LANGUAGE_EN_US));
}

// The parent owns the label. Its object name is what lets shownPage() tell the root view from the
// splash and the failure page.
QWidget *rootLabel(ProviderContainer &, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("root"), parent);
    label->setObjectName(MCPDebugKeys::rootView());
    return label;
}

// Gives an empty string while there is no page, so a comparison then fails with both names printed
// instead of dereferencing null.
QString shownPage(const AppStartupGate &gate)
{
    return gate.currentPage() ? gate.currentPage()->objectName() : QString();
}

} // namespace

class TestBootstrapApp final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void firstRunOpensCentredWindowAndShell();
    void firstWindowFrameIsCentredOnTheScreen();
    void savedSizeReopensWithoutCentring();
    void firstSizeFitsTheScreenItOpensOn_data();
    void firstSizeFitsTheScreenItOpensOn();
    void missingWindowManagerIsReported();
    void fastBootstrapKeepsSplashForMinimumTime();
    void failingBootstrapShowsFailureAfterMinimumTime();
    void hangingBootstrapTimesOutAndRetries();
    void nodeAgentFailureIsLoggedAndStartupContinues();
    void languageFailureFailsTheSequence();
    void positionIsRestoredInsideAPresentScreen_data();
    void positionIsRestoredInsideAPresentScreen();
    void dragSavesAboutEveryHalfSecond();
    void maximisedWindowSavesNothing();
    void closeSavesHidesAndEnds();
    void unsavableSettingsAreSaidOnce();

private:
    // Lives as long as the test object, so the home folder stays in place from the first test to
    // the last and is deleted with it.
    QTemporaryDir m_home;
};

// Qt Test calls this once before the other slots, so HOME already points into the temporary folder
// when the first bootstrap looks up its paths.
void TestBootstrapApp::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    OrvaneApp::setQuitHandler({});
}

// Nothing is saved in the fake preferences, so the default size applies. The splash is expected as
// soon as bootstrapApp() has finished; the shell comes later.
void TestBootstrapApp::firstRunOpensCentredWindowAndShell()
{
    FakePlatform fake;
    waitForTask(bootstrapApp());
    FakeWindowManager &window = *fake.windowManager;
    QVERIFY(qobject_cast<QMainWindow *>(window.attachedWindow));
    QCOMPARE(window.size(), QSize(1280, 850));
    QCOMPARE(window.minimumSize, QSize(900, 600));
    QCOMPARE(window.centerCalls, 2); // before and after it is shown
    QVERIFY(window.visible);
    QVERIFY(window.focused);
    QVERIFY(window.preventClose);
    // The splash first, then the routed application.
    QVERIFY(window.attachedWindow->findChild<QWidget *>(MCPDebugKeys::startupSplash()));
    // Its brand mark is the AI-core mark at work, 192 px.
    auto *mark = window.attachedWindow->findChild<QWidget *>(MCPDebugKeys::startupBrandMark());
    QVERIFY(mark);
    QCOMPARE(mark->size(), QSize(192, 192));
    auto *core = mark->findChild<AiCoreWidget *>();
    QVERIFY(core);
    QCOMPARE(core->state(), AiCoreState::executing);
    QCOMPARE(core->activity(), 0.65);
    QCOMPARE(core->edge(), 192);
    // The gate replaces the splash while the event loop runs on, so this polls, whereas the splash
    // checks above could look at once.
    QTRY_VERIFY(window.attachedWindow->findChild<QWidget *>(MCPDebugKeys::shellPage()));
    QVERIFY(window.attachedWindow->findChild<QWidget *>(MCPDebugKeys::homePage()));
    // Deleted by hand before the fake platform goes out of scope, so the widgets are gone before
    // the fakes.
    delete window.attachedWindow;

    const QString base = *AppDir::basePath();
    QVERIFY(QFileInfo(base + QStringLiteral("/tmp")).isDir());
    QVERIFY(QFileInfo(base + QStringLiteral("/logs/logging.json")).isFile());
}

// Measures the real frame, which the fake window manager cannot show. frameGeometry() includes the
// title bar: centring the client area alone under a 30 px title bar would put the frame centre 15
// px off and fail.
void TestBootstrapApp::firstWindowFrameIsCentredOnTheScreen()
{
    FakePlatform fake;
    // Has to come after FakePlatform is set up and before bootstrapApp() runs. The window is then
    // fetched through appMainWindow(), since the fake manager no longer gets it.
    Platform::instance().windowManager = std::make_unique<QtWindowManager>();
    waitForTask(bootstrapApp());
    auto *window = qobject_cast<QMainWindow *>(appMainWindow());
    QVERIFY(window);
    QVERIFY(window->isVisible());
    const QRect available = window->screen()->availableGeometry();
    // Let the platform settle the geometry it reports back.
    QTest::qWait(50);
    const QPoint offset = window->frameGeometry().center() - available.center();
    // One pixel is allowed because QRect::center() rounds to whole pixels. On a 1920 px wide
    // screen the centre is 959; a 1281 px frame has its centre at 959 when placed at 319 and at
    // 960 when placed at 320.
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("frame centre off by %1, %2").arg(offset.x()).arg(offset.y())));
    delete window;
}

void TestBootstrapApp::savedSizeReopensWithoutCentring()
{
    FakePlatform fake;
    fake.preferences->setDouble(kWindowWidthKey, 1000);
    fake.preferences->setDouble(kWindowHeightKey, 700);
    fake.preferences->setDouble(kWindowXKey, 40);
    fake.preferences->setDouble(kWindowYKey, 30);
    // The window ends at 1040, 730, well inside the 1920x1050 work area, so neither size nor
    // position needs adjusting and both must come back exactly as saved.
    fake.screens->allScreens = {ScreenInfo{"main", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1050), 1.0, true}};
    waitForTask(bootstrapApp());
    FakeWindowManager &window = *fake.windowManager;
    QCOMPARE(window.size(), QSize(1000, 700));
    QCOMPARE(window.position(), QPoint(40, 30));
    QCOMPARE(window.centerCalls, 0);
    delete window.attachedWindow;
}

// The rows use two adjoining screens: 1280x800 at the origin and 1600x1000 starting at x 1280.
void TestBootstrapApp::firstSizeFitsTheScreenItOpensOn_data()
{
    QTest::addColumn<QSize>("savedSize");
    QTest::addColumn<QPoint>("savedPosition");
    QTest::addColumn<QSize>("opened");
    QTest::addColumn<QPoint>("position");
    // An invalid size stands for nothing saved, and a negative expected x means centred. That
    // marker works because no row expects a window left of zero.
    const QSize none(-1, -1);
    const QPoint centred(-1, -1);
    // The default of 1280x850 is 50 px too tall for this screen, so the height is cut to 800. In
    // the next row it fits and is kept.
    QTest::newRow("first run, 1280x800") << none << centred << QSize(1280, 800) << centred;
    QTest::newRow("first run, 1600x1000") << none << centred << QSize(1280, 850) << centred;
    // The size is cut from 1400x1000 to the screen's 1280x800 first; then only y 0 is possible, so
    // -25 moves to 0.
    QTest::newRow("saved taller than the screen")
        << QSize(1400, 1000) << QPoint(0, -25) << QSize(1280, 800) << QPoint(0, 0);
    // The side screen ends at 1280 + 1600 = 2880, so a 1500 px wide window can start at 1380 at
    // most and moves 20 px left. Vertically 20 + 950 = 970 fits in 1000.
    QTest::newRow("saved on the larger side screen")
        << QSize(1500, 950) << QPoint(1400, 20) << QSize(1500, 950) << QPoint(1380, 20);
    // 500x400 is raised to the 900x600 minimum. At 10, 10 the larger window ends at 910, 610 and
    // still fits, so the position stays.
    QTest::newRow("saved below the minimum") << QSize(500, 400) << QPoint(10, 10) << QSize(900, 600) << QPoint(10, 10);
}

// The frame's top strip and status bar stay on a screen shorter than the
// default size.
void TestBootstrapApp::firstSizeFitsTheScreenItOpensOn()
{
    QFETCH(QSize, savedSize);
    QFETCH(QPoint, savedPosition);
    QFETCH(QSize, opened);
    QFETCH(QPoint, position);
    FakePlatform fake;
    // The row's tag is part of the input here: the first-run row naming 1280x800 and the rows with
    // a saved size flag the small screen, the other first-run row flags the side screen. Renaming
    // a first-run row can therefore change which screen is used.
    const bool small = QString::fromLatin1(QTest::currentDataTag()).contains(QStringLiteral("1280x800"))
                       || savedSize.isValid();
    fake.screens->allScreens = {
        ScreenInfo{"main", QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800), 1.0, small},
        ScreenInfo{"side", QRect(1280, 0, 1600, 1000), QRect(1280, 0, 1600, 1000), 1.0, !small}};
    // For the invalid size the store stays empty, which is what makes the bootstrap treat the row
    // as a first run.
    if (savedSize.isValid()) {
        fake.preferences->setDouble(kWindowWidthKey, savedSize.width());
        fake.preferences->setDouble(kWindowHeightKey, savedSize.height());
        fake.preferences->setDouble(kWindowXKey, savedPosition.x());
        fake.preferences->setDouble(kWindowYKey, savedPosition.y());
    }
    waitForTask(bootstrapApp());
    FakeWindowManager &window = *fake.windowManager;
    QCOMPARE(window.size(), opened);
    // Centred rows compare the number of centring calls, two as on any first run, and not a
    // position.
    if (position.x() >= 0)
        QCOMPARE(window.position(), position);
    else
        QCOMPARE(window.centerCalls, 2);
    delete window.attachedWindow;
}

// Without a window manager the bootstrap has to fail with a StateError that reaches the
// application's handler.
void TestBootstrapApp::missingWindowManagerIsReported()
{
    FakePlatform fake;
    fake.platform.windowManager.reset();
    QStringList caught;
    const auto previous = setUncaughtAsyncErrorSink([&](std::exception_ptr e) { caught << exceptionTypeName(e); });
    // Not waited for on purpose: waitForTask() would hand the exception to the test, while
    // fireAndForget() sends it to the uncaught error sink.
    fireAndForget(bootstrapApp());
    QTRY_COMPARE(caught, QStringList{QStringLiteral("StateError")});
    // The sink writes to the local list, so the previous one is put back before that list is gone.
    setUncaughtAsyncErrorSink(previous);
}

// The load is ready at 50 ms, yet the splash stays for its full 420 ms: 50 + 369 = 419 still shows
// it, and one more millisecond brings the root view.
void TestBootstrapApp::fastBootstrapKeepsSplashForMinimumTime()
{
    FakeClock clock;
    ProviderContainer root;
    int loads = 0;
    AppStartupGate gate(root,
                        [&] {
                            ++loads;
                            return snapshotAfter(clock, 50ms, false);
                        },
                        rootLabel, clock, {});
    // The gate is on its splash from construction; no call to show() is needed for that.
    QCOMPARE(shownPage(gate), MCPDebugKeys::startupSplash());
    clock.advance(50ms);
    QCOMPARE(shownPage(gate), MCPDebugKeys::startupSplash());
    clock.advance(369ms);
    QCOMPARE(shownPage(gate), MCPDebugKeys::startupSplash());
    clock.advance(1ms);
    QCOMPARE(shownPage(gate), MCPDebugKeys::rootView());
    QCOMPARE(loads, 1);
    // The root view's scope carries the start-up results.
    ProviderContainer &scope = *gate.scope();
    QCOMPARE(scope.read(bootstrapLanguageProvider), tc::LANGUAGE_EN_US);
    QCOMPARE(scope.read(bootstrapI18nProvider)->tr(QStringLiteral("app.title")), QStringLiteral("Orvane"));
    QCOMPARE(scope.read(promotionScopeProvider), (PromotionScope{0, QStringLiteral("device-local:anonymous")}));
    QVERIFY(dynamic_cast<JsonPromotionGateway *>(scope.read(promotionGatewayProvider).get()));
    // The root container has no gateway of its own, so reading it there throws. The start-up
    // results live in the gate's scope and do not leak into the container it was built from.
    QVERIFY_THROWS_EXCEPTION(StateError, root.read(promotionGatewayProvider));
    // The assistant's knowledge base picker lists the knowledge base feature's list.
    QVERIFY(scope.read(knowledgeBaseChoicesProvider).source == &knowledgeBaseListProvider);
    QVERIFY(!root.read(knowledgeBaseChoicesProvider).source);
}

// The load fails at 10 ms, but the failure page is held back to 420 ms just like a success would
// be.
void TestBootstrapApp::failingBootstrapShowsFailureAfterMinimumTime()
{
    FakeClock clock;
    ProviderContainer root;
    ConsoleCapture log;
    const auto logGuard = captureLog(log);
    AppStartupGate gate(root, [&] { return snapshotAfter(clock, 10ms, true); }, rootLabel, clock, {});
    clock.advance(419ms);
    QCOMPARE(shownPage(gate), MCPDebugKeys::startupSplash());
    clock.advance(1ms);
    QCOMPARE(shownPage(gate), MCPDebugKeys::startupFailure());
    // Polled, as the console line may arrive after the page has changed; the count of one also
    // rules out a second report of the same failure.
    QTRY_COMPARE(int(log.lines().filter(QStringLiteral("应用启动准备失败")).size()), 1);
    auto *retry = gate.currentPage()->findChild<QPushButton *>(MCPDebugKeys::startupRetry());
    QCOMPARE(retry->text(), QStringLiteral("重试 / Retry"));
    QVERIFY(retry->isEnabled());
}

void TestBootstrapApp::hangingBootstrapTimesOutAndRetries()
{
    FakeClock clock;
    ProviderContainer root;
    int loads = 0;
    AppStartupGate gate(root,
                        [&] {
                            ++loads;
                            // The first load takes longer than the 60 s limit and the retry is
                            // quick. Picking the delay by the load count works because the counter
                            // is raised just before.
                            return snapshotAfter(clock, loads == 1 ? 120s : 10ms, false);
                        },
                        rootLabel, clock, {});
    gate.show();
    // 59,999 ms is the last moment before the time limit; the single millisecond after it makes
    // 60,000 and turns the splash into the failure page.
    clock.advance(59999ms);
    QCOMPARE(shownPage(gate), MCPDebugKeys::startupSplash());
    clock.advance(1ms);
    QCOMPARE(shownPage(gate), MCPDebugKeys::startupFailure());
    QTest::mouseClick(gate.currentPage()->findChild<QPushButton *>(MCPDebugKeys::startupRetry()), Qt::LeftButton);
    QCOMPARE(shownPage(gate), MCPDebugKeys::startupSplash());
    // The click has started a second load at once, without the clock moving.
    QCOMPARE(loads, 2);
    // The minimum splash time counts afresh from the retry, so the root view appears at 60,420 ms.
    clock.advance(420ms);
    QCOMPARE(shownPage(gate), MCPDebugKeys::rootView());
    // The first run's late result changes nothing.
    clock.advance(120s);
    // The first load was due at 120,000 ms and the clock now stands at 180,420, so its result has
    // come due within this last advance.
    QCOMPARE(shownPage(gate), MCPDebugKeys::rootView());
}

// A failing node agent step must not count as a failed start: the language and translations still
// load, and telemetry is completed, not failed.
void TestBootstrapApp::nodeAgentFailureIsLoggedAndStartupContinues()
{
    ConsoleCapture log;
    const auto logGuard = captureLog(log);
    int completed = 0;
    int failed = 0;
    AppBootstrapSteps steps;
    steps.startTelemetry = []() -> QCoro::Task<std::shared_ptr<void>> { co_return std::make_shared<int>(1); };
    // Counts only a non-null operation, which proves that the object from startTelemetry is handed
    // on to the end of the sequence.
    steps.completeTelemetry = [&](std::shared_ptr<void> op) { completed += op ? 1 : 0; };
    steps.failTelemetry = [&](std::shared_ptr<void>) { ++failed; };
    steps.initializeNodeAgent = []() -> QCoro::Task<> {
        throw StateError(QStringLiteral("no agent"));
        // The co_return is what makes this lambda a coroutine. The exception is then stored in the
        // task and comes out where the step is awaited; without it the body would be a plain
        // function that throws at the call.
        co_return;
    };
    steps.resolveInitialLanguage = []() -> QCoro::Task<Language> { co_return tc::LANGUAGE_ZH_TW; };
    steps.loadTranslations = [](Language language) -> QCoro::Task<I18nService> {
        co_return I18nService::load(language);
    };
    const AppBootstrapSnapshot snapshot = waitForTask(loadApplicationBootstrap(steps));
    QCOMPARE(snapshot.language(), tc::LANGUAGE_ZH_TW);
    QCOMPARE(snapshot.i18n().tr(QStringLiteral("nav.settings")), QStringLiteral("設定"));
    QCOMPARE(completed, 1);
    QCOMPARE(failed, 0);
    QTRY_COMPARE(int(log.lines().filter(QStringLiteral("initializeNodeAgent 初始化失败，将以离线模式启动")).size()), 1);
    // The real edition's connector never stops start-up either.
    FakePlatform fake;
    const AppBootstrapSnapshot real = waitForTask(loadApplicationBootstrap());
    QVERIFY(AppLanguage::supported().contains(real.language()));
}

// Unlike the node agent, the language is required: its error leaves the sequence with its type
// kept, and telemetry is failed exactly once on the way.
void TestBootstrapApp::languageFailureFailsTheSequence()
{
    int failed = 0;
    AppBootstrapSteps steps = AppBootstrapSteps::defaults();
    steps.failTelemetry = [&](std::shared_ptr<void>) { ++failed; };
    steps.resolveInitialLanguage = []() -> QCoro::Task<Language> {
        throw FileSystemError(QStringLiteral("store broken"), QStringLiteral("prefs"));
        co_return tc::LANGUAGE_ZH_CN;
    };
    QVERIFY_THROWS_EXCEPTION(FileSystemError, waitForTask(loadApplicationBootstrap(steps)));
    QCOMPARE(failed, 1);
}

// The window is 1000x700. The main work area is 1920x1050, and the side screen runs from x 1920 to
// 3520 with a height of 900.
void TestBootstrapApp::positionIsRestoredInsideAPresentScreen_data()
{
    QTest::addColumn<QPoint>("saved");
    QTest::addColumn<QPoint>("restored");
    QTest::newRow("inside") << QPoint(100, 80) << QPoint(100, 80);
    // The window ends at 3000, 800, inside the side screen, so it stays.
    QTest::newRow("second screen") << QPoint(2000, 100) << QPoint(2000, 100);
    // x 4000 lies beyond both screens, so the window goes to the main one at its right-most place,
    // 1920 - 1000 = 920. y 100 already fits and is kept.
    QTest::newRow("unplugged screen") << QPoint(4000, 100) << QPoint(920, 100);
    // The limit comes from the work area and not from the full screen: 1050 - 700 = 350, where the
    // full height of 1080 would give 380.
    QTest::newRow("past the bottom") << QPoint(300, 1000) << QPoint(300, 350);
    QTest::newRow("above the top") << QPoint(300, -200) << QPoint(300, 0);
}

void TestBootstrapApp::positionIsRestoredInsideAPresentScreen()
{
    QFETCH(QPoint, saved);
    QFETCH(QPoint, restored);
    FakeClock clock;
    FakeWindowManager window;
    window.setSize(QSize(1000, 700));
    InMemoryPreferenceStore store;
    store.setDouble(kWindowXKey, saved.x());
    store.setDouble(kWindowYKey, saved.y());
    FakeScreenRetriever screens;
    screens.allScreens = {ScreenInfo{"main", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1050), 1.0, true},
                          ScreenInfo{"side", QRect(1920, 0, 1600, 900), QRect(1920, 0, 1600, 900), 1.0, false}};
    // The service gets pointers to the window, store and screens, so they are declared before it
    // and outlive it.
    WindowStateService service(&window, &store, &screens, clock);
    service.init();
    QCOMPARE(window.position(), restored);
    QVERIFY(window.preventClose);
}

// The range of saves tells throttling from the alternatives: a timer restarted by each move would
// save once, after the drag, and saving on each move would write 125 times.
void TestBootstrapApp::dragSavesAboutEveryHalfSecond()
{
    FakeClock clock;
    FakeWindowManager window;
    window.setSize(QSize(1000, 700));
    CountingStore store;
    WindowStateService service(&window, &store, nullptr, clock);
    service.init();
    QCOMPARE(WindowStateService::readSavedSize(&store), std::nullopt);
    // 125 moves of 16 ms make 2000 ms, which at one save per half second gives about four. The
    // last move puts x at 124.
    for (int t = 0; t < 2000; t += 16) {
        window.simulateMove(QPoint(t / 16, 10));
        clock.advance(16ms);
    }
    // Lets a save that is still waiting run, so the store ends up with the final position and not
    // one from the middle of the drag.
    clock.advance(500ms);
    QVERIFY2(store.xWrites >= 3 && store.xWrites <= 5, qPrintable(QString::number(store.xWrites)));
    QCOMPARE(store.getDouble(kWindowXKey), std::optional<double>(window.position().x()));
    QCOMPARE(WindowStateService::readSavedSize(&store), std::optional<QSize>(QSize(1000, 700)));
    // Only one of the two size keys: no saved size.
    store.values.remove(kWindowHeightKey);
    QCOMPARE(WindowStateService::readSavedSize(&store), std::nullopt);
}

// Maximised or full-screen bounds must not replace the normal ones, or the next start would open
// at screen size. That holds for a resize and for a close.
void TestBootstrapApp::maximisedWindowSavesNothing()
{
    FakeClock clock;
    FakeWindowManager window;
    window.setSize(QSize(1000, 700));
    CountingStore store;
    WindowStateService service(&window, &store, nullptr, clock);
    service.init();
    window.simulateMaximize();
    window.simulateResize(QSize(1920, 1050));
    // Longer than the half-second save interval, so a save that was merely waiting would have
    // shown up.
    clock.advance(600ms);
    QCOMPARE(store.xWrites, 0);
    window.fullScreenState = true;
    window.simulateCloseRequest();
    QCOMPARE(store.xWrites, 0);
    window.fullScreenState = false;
    window.simulateUnmaximize();
    // Returning to normal saves at once; the clock is not advanced in between.
    QCOMPARE(store.xWrites, 1);
}

// A close cannot wait for the save interval: with the clock standing still, the bounds are stored,
// the window is hidden and the close handler runs once.
void TestBootstrapApp::closeSavesHidesAndEnds()
{
    FakeClock clock;
    FakeWindowManager window;
    window.setPosition(QPoint(5, 6));
    window.setSize(QSize(1111, 777));
    window.visible = true;
    InMemoryPreferenceStore store;
    WindowStateService service(&window, &store, nullptr, clock);
    int ended = 0;
    service.setCloseHandler([&] { ++ended; });
    service.init();
    window.simulateCloseRequest();
    QVERIFY(!window.visible);
    QCOMPARE(ended, 1);
    QCOMPARE(WindowStateService::readSavedSize(&store), std::optional<QSize>(QSize(1111, 777)));
    QCOMPARE(store.getDouble(kWindowYKey), std::optional<double>(6));
}

// Settings that cannot be saved (a folder where the file should be) are said
// once: in the log and as a notice, also when the store failed before the
// shell was there.
void TestBootstrapApp::unsavableSettingsAreSaidOnce()
{
    ConsoleCapture log;
    const auto logGuard = captureLog(log);
    FakePlatform fake;
    const QString file = m_home.filePath(QStringLiteral("settings.conf"));
    // Reported before the bootstrap, when there is no shell yet that could show a notice.
    fake.preferences->reportFailedFile(file);
    waitForTask(bootstrapApp());
    QWidget *window = fake.windowManager->attachedWindow;
    QTRY_VERIFY(window->findChild<QWidget *>(MCPDebugKeys::shellPage()));
    const auto noticeShown = [&] {
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            // isVisibleTo() asks whether the label would show if the window did, so the result
            // does not depend on the window really being on screen.
            if (label->text().contains(QStringLiteral("settings.conf")) && label->isVisibleTo(window))
                return true;
        }
        return false;
    };
    QTRY_VERIFY(noticeShown());
    fake.preferences->reportFailedFile(file);
    // A second message that should not come cannot be polled for, so the event loop gets a fixed
    // time in which it could have arrived.
    QTest::qWait(50);
    QCOMPARE(int(log.lines().filter(QStringLiteral("设置文件无法写入")).size()), 1);
    delete window;
}

APP_TEST(TestBootstrapApp)
#include "test_bootstrap_app.moc"
