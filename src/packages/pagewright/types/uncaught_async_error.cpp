/*
 * Passes unhandled asynchronous failures to one process-wide handler, or logs them when none is
 * set.
 */
#include "packages/pagewright/types/uncaught_async_error.h"

#include "core/log/log.h"

namespace {
UncaughtAsyncErrorHandler &currentHandler()
{
    // A local static is built on first use, so a report or a replacement made during static
    // initialization finds it ready.
    static UncaughtAsyncErrorHandler handler;
    return handler;
}
} // namespace

void reportUncaughtAsyncError(const std::exception_ptr &error)
{
    if (const auto &handler = currentHandler()) {
        handler(error);
        return;
    }
    Log::e(QStringLiteral("捕获到未处理的异步错误"), LogError(error, true));
}

UncaughtAsyncErrorHandler setUncaughtAsyncErrorHandler(UncaughtAsyncErrorHandler handler)
{
    // The old handler may be empty; passing it back later restores the default logging.
    return std::exchange(currentHandler(), std::move(handler));
}
