/*
 * Turns the calls of both facades into events and hands the printed result to the shared file
 * output. Each facade method only picks a level and passes its tag, if it has one; dispatch does
 * the rest. An error is reduced to its type name as soon as a LogError is built, so the exception
 * object is not kept.
 */
#include "core/log/log.h"

#include "base/errors.h"
#include "core/log/app_log_service.h"
#include "core/log/rotating_file_log_output.h"
#include "core/log/safe_logback_printer.h"

LogError::LogError(const std::exception &error, bool stackTrace)
    : m_typeName(exceptionTypeName(error))
    , m_stackTrace(stackTrace)
{
}

// A null pointer, as std::current_exception returns when nothing is being handled, leaves the type
// name unset.
LogError::LogError(const std::exception_ptr &error, bool stackTrace)
    : m_typeName(error ? std::optional<QString>(exceptionTypeName(error)) : std::nullopt)
    , m_stackTrace(stackTrace)
{
}

LogError LogError::ofType(QString typeName, bool stackTrace)
{
    LogError e;
    e.m_typeName = std::move(typeName);
    e.m_stackTrace = stackTrace;
    return e;
}

LogError LogError::stackTraceOnly()
{
    LogError e;
    e.m_stackTrace = true;
    return e;
}

namespace {

// Filter, format, echo and queue: the file work happens on the writer thread.
void dispatch(const std::optional<QString> &tag, AppLogLevel level, const QString &message, const LogError &error = {})
{
    // The first log call creates the service if need be. Until a config is applied its level is
    // info, so debug messages are dropped.
    AppLogService &service = AppLogService::instance();
    // Checked first, so a dropped message costs neither a timestamp nor formatting.
    if (!AppLogFilter(service).shouldLog(level))
        return;
    // The time is taken on the calling thread, so it marks the call and not the later write.
    const LogEvent event{
        .level = level,
        .message = message,
        .errorTypeName = error.typeName(),
        .hasStackTrace = error.hasStackTrace(),
        .time = QDateTime::currentDateTime(),
    };
    service.output().output(SafeLogbackPrinter(tag).log(event));
}

} // namespace

void Log::d(const QString &message)
{
    dispatch(std::nullopt, AppLogLevel::debug, message);
}
void Log::i(const QString &message)
{
    dispatch(std::nullopt, AppLogLevel::info, message);
}
void Log::w(const QString &message, const LogError &error)
{
    dispatch(std::nullopt, AppLogLevel::warning, message, error);
}
void Log::e(const QString &message, const LogError &error)
{
    dispatch(std::nullopt, AppLogLevel::error, message, error);
}

TaggedLogger::TaggedLogger(QString tag)
    : m_tag(std::move(tag))
{
}

void TaggedLogger::d(const QString &message) const
{
    dispatch(m_tag, AppLogLevel::debug, message);
}
void TaggedLogger::i(const QString &message) const
{
    dispatch(m_tag, AppLogLevel::info, message);
}
void TaggedLogger::w(const QString &message, const LogError &error) const
{
    dispatch(m_tag, AppLogLevel::warning, message, error);
}
void TaggedLogger::e(const QString &message, const LogError &error) const
{
    dispatch(m_tag, AppLogLevel::error, message, error);
}
