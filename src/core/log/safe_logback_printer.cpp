/*
 * Turns a LogEvent into a coloured head line, plus one line each for an error type and an
 * available stack trace. The message and the type name are redacted here, before any output
 * receives them, so console and file carry the same redacted text. RotatingFileLogOutput later
 * calls stripColours on each line it writes to disk.
 */
#include "core/log/safe_logback_printer.h"

#include "core/log/log_redaction.h"

#include <QtCore/QRegularExpression>

namespace {

constexpr int frameColour = 246;
constexpr int stackTraceColour = 244;

// Labels are filled up to five characters so that the text after them lines up.
QLatin1StringView levelLabel(AppLogLevel level)
{
    switch (level) {
    case AppLogLevel::trace:
        return QLatin1StringView("TRACE");
    case AppLogLevel::debug:
        return QLatin1StringView("DEBUG");
    case AppLogLevel::info:
        return QLatin1StringView("INFO ");
    case AppLogLevel::warning:
        return QLatin1StringView("WARN ");
    case AppLogLevel::error:
        return QLatin1StringView("ERROR");
    case AppLogLevel::fatal:
        return QLatin1StringView("FATAL");
    }
    // Reached only by a value outside the enum, which is shown as info here and in levelColour.
    return QLatin1StringView("INFO ");
}

int levelColour(AppLogLevel level)
{
    switch (level) {
    case AppLogLevel::trace:
    case AppLogLevel::debug:
        return 244;
    case AppLogLevel::info:
        return 253;
    case AppLogLevel::warning:
        return 198;
    case AppLogLevel::error:
        return 196;
    case AppLogLevel::fatal:
        return 199;
    }
    return 253;
}

QString coloured(int colour, const QString &segment)
{
    // Each segment ends with a reset, so its colour cannot run into the text that follows.
    return QStringLiteral("\x1b[38;5;") + QString::number(colour) + u'm' + segment + QStringLiteral("\x1b[0m");
}

QString padded(int value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

} // namespace

SafeLogbackPrinter::SafeLogbackPrinter(std::optional<QString> tag)
    : m_tag(std::move(tag))
{
}

// Gives, for example, "2025-03-07 09:05:02.040".
QString SafeLogbackPrinter::formatTimestamp(const QDateTime &time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    // The year is written as it is, unpadded.
    return QString::number(date.year()) + u'-' + padded(date.month(), 2) + u'-' + padded(date.day(), 2) + u' '
           + padded(clock.hour(), 2) + u':' + padded(clock.minute(), 2) + u':' + padded(clock.second(), 2) + u'.'
           + padded(clock.msec(), 3);
}

QString SafeLogbackPrinter::stripColours(const QString &line)
{
    static const QRegularExpression escapes(QStringLiteral("\x1b\\[[0-9;]*m"));
    // Lines without an escape character skip the regular expression.
    if (!line.contains(u'\x1b'))
        return line;
    QString plain = line;
    return plain.remove(escapes);
}

QStringList SafeLogbackPrinter::log(const LogEvent &event) const
{
    const QString tagPart = m_tag ? QStringLiteral(" [") + *m_tag + u']' : QString();
    const int colour = levelColour(event.level);

    QStringList lines;
    lines.reserve(3);
    // The message follows the last reset and so keeps the terminal's own colour. sanitizeLogText
    // drops escape characters, so a message cannot bring in colour codes.
    lines.append(coloured(frameColour, formatTimestamp(event.time) + QStringLiteral("  "))
                 + coloured(colour, levelLabel(event.level) + u' ')
                 + coloured(frameColour, tagPart + QStringLiteral(" - ")) + sanitizeLogText(event.message));
    if (event.errorTypeName)
        lines.append(coloured(colour, QStringLiteral("error_type=") + safeLogErrorTypeName(*event.errorTypeName)));
    if (event.hasStackTrace)
        lines.append(coloured(stackTraceColour, QStringLiteral("stack_trace=available")));
    return lines;
}
