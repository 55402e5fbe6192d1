#pragma once

#include "core/log/app_log_config.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <atomic>
#include <memory>
#include <optional>

class LogPreferences;
class RotatingFileLogOutput;
struct LogEvent;

// Owns the log settings (preference store plus the written-only mirror
// "logging.json"), the logs folder and the shared file output.
class AppLogService final
{
public:
    // The process-wide service that `Log` and `TaggedLogger` write through. It
    // drains its writer when the application is about to quit.
    static AppLogService &instance();

    AppLogService();
    ~AppLogService();
    Q_DISABLE_COPY_MOVE(AppLogService)

    // Defaults to the application's QSettings when none is given before initialize.
    void setPreferences(std::unique_ptr<LogPreferences> preferences);

    RotatingFileLogOutput &output() noexcept { return *m_output; }
    const AppLogConfig &config() const noexcept { return m_config; }
    // Safe to read from any thread.
    AppLogLevel level() const noexcept { return m_level.load(std::memory_order_relaxed); }
    const std::optional<QString> &logsFolder() const noexcept { return m_logsFolder; }

    // Reads the settings; with a data directory also prepares its "logs" folder.
    // A folder that cannot be set up leaves logging on the console only.
    QCoro::Task<> initialize(std::optional<QString> dataDirectory);
    // Applies at once, then persists; fails when the store or the folder cannot be written.
    QCoro::Task<> updateConfig(AppLogConfig config);
    QCoro::Task<AppLogSnapshot> snapshot();
    QCoro::Task<> clear();

    // Blocks until every queued file job has run.
    void flush();

private:
    LogPreferences &preferences();
    AppLogConfig readConfig();
    void applyConfig(const AppLogConfig &config);
    QCoro::Task<> writeMirror(QString folder, AppLogConfig config);

    std::unique_ptr<LogPreferences> m_preferences;
    std::unique_ptr<RotatingFileLogOutput> m_output;
    AppLogConfig m_config;
    std::atomic<AppLogLevel> m_level{AppLogLevel::info};
    std::optional<QString> m_logsFolder;
};

// Passes events at or above the service's current level.
class AppLogFilter final
{
public:
    AppLogFilter();
    explicit AppLogFilter(const AppLogService &service);

    bool shouldLog(const LogEvent &event) const;
    bool shouldLog(AppLogLevel level) const;

private:
    const AppLogService *m_service;
};
