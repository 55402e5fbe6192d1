/*
 * Queues a function on the application's event loop, or runs it inline when no application exists.
 */
#include "core/async/async_result.h"

#include <QtCore/QCoreApplication>

void postToEventLoop(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}
