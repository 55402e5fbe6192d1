#pragma once

#include <QtCore/QString>

#include <optional>

// Ordered by severity. The stored form of a level is its name. `fatal` exists
// only for the line format: it is neither configurable nor emitted by the facades.
enum class AppLogLevel {
    trace,
    debug,
    info,
    warning,
    error,
    fatal,
};

// The level whose name equals `name` exactly; info for anything else (null included).
AppLogLevel appLogLevelFromName(const QString &name);
QString appLogLevelName(AppLogLevel level);

struct AppLogConfig final
{
    struct Changes
    {
        std::optional<bool> fileLoggingEnabled = std::nullopt;
        std::optional<AppLogLevel> level = std::nullopt;
        std::optional<int> maxFileSizeMb = std::nullopt;
        std::optional<int> retainedFiles = std::nullopt;
        std::optional<int> retentionDays = std::nullopt;
    };

    bool fileLoggingEnabled = true;
    AppLogLevel level = AppLogLevel::info;
    int maxFileSizeMb = 10;
    int retainedFiles = 5;
    int retentionDays = 14;

    AppLogConfig copyWith(const Changes &changes) const;
    // The compact JSON text of the settings mirror "logging.json".
    QString toMirrorJson() const;

    bool operator==(const AppLogConfig &) const = default;
};

struct AppLogSnapshot final
{
    QString directoryPath = {};
    int fileCount = 0;
    qint64 totalBytes = 0;
    QString previewText = {};

    bool operator==(const AppLogSnapshot &) const = default;
};
