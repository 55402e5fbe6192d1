/*
 * Converts log levels to and from their names, merges partial changes into a config and renders a
 * config as JSON. The names are defined once, in appLogLevelName; the reverse lookup compares
 * against its results, so both directions stay in step.
 */
#include "core/log/app_log_config.h"

#include <array>

namespace {

// A level missing here cannot be read back by name: "fatal" resolves to info.
constexpr std::array configurableLevels{AppLogLevel::trace, AppLogLevel::debug, AppLogLevel::info, AppLogLevel::warning,
                                        AppLogLevel::error};

} // namespace

AppLogLevel appLogLevelFromName(const QString &name)
{
    for (const AppLogLevel level : configurableLevels) {
        if (appLogLevelName(level) == name)
            return level;
    }
    return AppLogLevel::info;
}

QString appLogLevelName(AppLogLevel level)
{
    switch (level) {
    case AppLogLevel::trace:
        return QStringLiteral("trace");
    case AppLogLevel::debug:
        return QStringLiteral("debug");
    case AppLogLevel::info:
        return QStringLiteral("info");
    case AppLogLevel::warning:
        return QStringLiteral("warning");
    case AppLogLevel::error:
        return QStringLiteral("error");
    case AppLogLevel::fatal:
        return QStringLiteral("fatal");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return QStringLiteral("info");
}

// An unset change keeps the current value. A set one wins even when it is false or 0.
AppLogConfig AppLogConfig::copyWith(const Changes &changes) const
{
    return AppLogConfig{
        .fileLoggingEnabled = changes.fileLoggingEnabled.value_or(fileLoggingEnabled),
        .level = changes.level.value_or(level),
        .maxFileSizeMb = changes.maxFileSizeMb.value_or(maxFileSizeMb),
        .retainedFiles = changes.retainedFiles.value_or(retainedFiles),
        .retentionDays = changes.retentionDays.value_or(retentionDays),
    };
}

// Nothing needs JSON escaping: the level is one of the fixed names and the rest are numbers or
// true and false.
QString AppLogConfig::toMirrorJson() const
{
    // Written by hand: the member order is part of the file's format.
    return QStringLiteral(R"({"enabled":%1,"level":"%2","maxFileSizeMb":%3,"retainedFiles":%4,"retentionDays":%5})")
        .arg(fileLoggingEnabled ? QStringLiteral("true") : QStringLiteral("false"), appLogLevelName(level))
        .arg(maxFileSizeMb)
        .arg(retainedFiles)
        .arg(retentionDays);
}
