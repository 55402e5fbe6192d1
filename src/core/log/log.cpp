#include "core/log/log.h"

#include "core/utils/errors.h"

#include <cstdio>

// Console-only stand-in; the full pipeline replaces this file.
LogError::LogError(const std::exception &error, bool stackTrace)
    : m_typeName(exceptionTypeName(error))
    , m_stackTrace(stackTrace)
{
}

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
void emitLine(const char *level, const QString &tag, const QString &message)
{
    const QString line = tag.isEmpty() ? QStringLiteral("%1 - %2").arg(QLatin1String(level), message)
                                       : QStringLiteral("%1 [%2] - %3").arg(QLatin1String(level), tag, message);
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
}
} // namespace

void Log::d(const QString &message) { emitLine("DEBUG", {}, message); }
void Log::i(const QString &message) { emitLine("INFO ", {}, message); }
void Log::w(const QString &message, const LogError &) { emitLine("WARN ", {}, message); }
void Log::e(const QString &message, const LogError &) { emitLine("ERROR", {}, message); }

TaggedLogger::TaggedLogger(QString tag)
    : m_tag(std::move(tag))
{
}

void TaggedLogger::d(const QString &message) const { emitLine("DEBUG", m_tag, message); }
void TaggedLogger::i(const QString &message) const { emitLine("INFO ", m_tag, message); }
void TaggedLogger::w(const QString &message, const LogError &) const { emitLine("WARN ", m_tag, message); }
void TaggedLogger::e(const QString &message, const LogError &) const { emitLine("ERROR", m_tag, message); }
