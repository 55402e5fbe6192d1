#include "app/bootstrap_app.h"

#include "core/utils/errors.h"
#include "platform/platform.h"
#include "platform/window_manager.h"

#include <QtWidgets/QMainWindow>

QCoro::Task<> bootstrapApp()
{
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
