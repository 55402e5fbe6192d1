#include "core/async/uncaught_error.h"

#include "core/log/log.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <cstdio>

namespace {

QMutex &sinkMutex()
{
    static QMutex mutex;
    return mutex;
}

UncaughtAsyncErrorSink &currentSink()
{
    static UncaughtAsyncErrorSink sink;
    return sink;
}

void logUncaught(std::exception_ptr error)
{
    Log::e(QStringLiteral("捕获到未处理的异步错误"), LogError(error));
}

} // namespace

void reportUncaughtAsyncError(std::exception_ptr error)
{
    UncaughtAsyncErrorSink sink;
    {
        QMutexLocker lock(&sinkMutex());
        sink = currentSink();
    }
    // The sink runs outside the lock so it may itself report or replace the sink.
    try {
        if (sink)
            sink(error);
        else
            logUncaught(error);
    } catch (...) {
        // A failing handler must not turn one lost error into a crash.
        std::fputs("orvane: the uncaught error handler failed\n", stderr);
    }
}

UncaughtAsyncErrorSink setUncaughtAsyncErrorSink(UncaughtAsyncErrorSink sink)
{
    QMutexLocker lock(&sinkMutex());
    return std::exchange(currentSink(), std::move(sink));
}
