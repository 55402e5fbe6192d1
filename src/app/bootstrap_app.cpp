#include "app/bootstrap_app.h"

#include "app/app_bootstrap.h"
#include "app/app_startup_gate.h"
#include "app/orvane_app.h"
#include "app/window_state_service.h"
#include "base/errors.h"
#include "core/async/clock.h"
#include "core/debug/keys/app.h"
#include "core/file/app_dir.h"
#include "core/log/app_log_service.h"
#include "core/log/log.h"
#include "core/log/log_redaction.h"
#include "core/state/providers.h"
#include "platform/platform.h"
#include "platform/window_manager.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include <memory>
#include <mutex>

namespace {

const QSize kDefaultWindowSize(1280, 850);
const QSize kMinimumWindowSize(900, 600);

// The main window owns the root provider container; the gate (and with it
// every page) goes before the container does.
class AppMainWindow final : public QMainWindow
{
public:
    AppMainWindow() { setObjectName(MCPDebugKeys::appMainWindow()); }
    ~AppMainWindow() override { delete takeCentralWidget(); }

    ProviderContainer &container() { return m_container; }

private:
    ProviderContainer m_container;
};

QPointer<QMainWindow> &mainWindow()
{
    static QPointer<QMainWindow> window;
    return window;
}

std::unique_ptr<WindowStateService> &windowStateService()
{
    static std::unique_ptr<WindowStateService> service;
    return service;
}

QtMessageHandler previousHandler = nullptr;

// Toolkit errors are logged once and then printed the usual way.
void frameworkErrorHook(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        Log::e(QStringLiteral("UI 框架（Qt Widgets）捕获到未处理的错误：") + message, LogError::stackTraceOnly());
    if (previousHandler)
        previousHandler(type, context, message);
}

void installFrameworkErrorHook()
{
    static std::once_flag once;
    std::call_once(once, [] { previousHandler = qInstallMessageHandler(frameworkErrorHook); });
}

// A data folder that cannot be made leaves logging on the console only.
std::optional<QString> prepareDataDirectory()
{
    try {
        return AppDir::ensureBasePath();
    } catch (const std::exception &error) {
        Log::e(QStringLiteral("数据目录创建失败，日志仅输出到控制台"), LogError(error));
        return std::nullopt;
    }
}

// Saves the window state and drains the log chain before the event loop
// ends: on this platform a closed window ends the application.
void persistAndExit()
{
    if (const std::unique_ptr<WindowStateService> &service = windowStateService())
        service->persist();
    AppLogService::instance().flush();
    QCoreApplication::exit(0);
}

} // namespace

QMainWindow *appMainWindow()
{
    return mainWindow();
}

QCoro::Task<> bootstrapApp()
{
    installSafeDebugPrint();
    installFrameworkErrorHook();
    const std::optional<QString> dataDirectory = prepareDataDirectory();
    QCoro::Task<> logging = AppLogService::instance().initialize(dataDirectory);
    co_await logging;

    Platform &platform = Platform::instance();
    WindowManager *windowManager = platform.windowManager.get();
    if (!windowManager)
        throw StateError(QStringLiteral("窗口管理器未注册"));

    const std::optional<QSize> savedSize = WindowStateService::readSavedSize(platform.preferences.get());
    auto *window = new AppMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_TranslucentBackground, false);
    mainWindow() = window;
    windowManager->attach(window);
    windowManager->setMinimumSize(kMinimumWindowSize);
    windowManager->setSize(WindowStateService::openingSize(platform.preferences.get(), platform.screens.get(),
                                                           kDefaultWindowSize, kMinimumWindowSize));
    if (!savedSize)
        windowManager->center();
    windowManager->setTitle(QStringLiteral("Orvane"));

    auto *gate = new AppStartupGate(
        window->container(), [] { return loadApplicationBootstrap(); },
        [](ProviderContainer &scope, QWidget *parent) -> QWidget * { return new OrvaneApp(scope, parent); },
        systemTimers(), AppStartupGate::Options{}, window);
    window->setCentralWidget(gate);

    windowManager->show();
    // The frame's decorations are known only once the window is shown.
    if (!savedSize)
        windowManager->center();
    windowManager->focus();

    windowStateService() = std::make_unique<WindowStateService>(windowManager, platform.preferences.get(),
                                                                platform.screens.get(), systemTimers());
    windowStateService()->setCloseHandler(persistAndExit);
    // Typed work anywhere in the window is asked about before it closes or quits.
    const WindowStateService::CloseGuard guard = WindowStateService::typedWorkGuard(window);
    windowStateService()->setCloseGuard(guard);
    windowStateService()->init();
    OrvaneApp::setQuitHandler([guard] { guard(persistAndExit); });
    co_return;
}
