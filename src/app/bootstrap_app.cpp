#include "app/bootstrap_app.h"

#include "core/file/app_dir.h"
#include "core/log/app_log_service.h"
#include "core/log/log.h"
#include "core/log/log_redaction.h"
#include "core/utils/errors.h"
#include "platform/platform.h"
#include "platform/window_manager.h"

#include <QtWidgets/QMainWindow>

namespace {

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

} // namespace

QCoro::Task<> bootstrapApp()
{
    installSafeDebugPrint();
    const std::optional<QString> dataDirectory = prepareDataDirectory();
    QCoro::Task<> logging = AppLogService::instance().initialize(dataDirectory);
    co_await logging;

    WindowManager *windowManager = Platform::instance().windowManager.get();
    if (!windowManager)
        throw StateError(QStringLiteral("窗口管理器未注册"));

    auto *window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    windowManager->attach(window);
    windowManager->setTitle(QStringLiteral("Orvane"));
    windowManager->setMinimumSize(QSize(900, 600));
    windowManager->setSize(QSize(1280, 850));
    windowManager->center();
    windowManager->show();
    windowManager->focus();
    co_return;
}
