/*
 * Keeps the log settings in force and passes them on to the file output. Initializing reads the
 * preference store, applies the result in memory and, given a data directory, writes the mirror
 * and configures the output before the folder is remembered. An update applies and stores the new
 * settings, then repeats the mirror and output steps for that folder. A set m_logsFolder means the
 * folder was set up; without it, updates and snapshots skip the file work.
 */
#include "core/log/app_log_service.h"

#include "base/errors.h"
#include "core/log/log.h"
#include "core/log/log_preferences.h"
#include "core/log/rotating_file_log_output.h"
#include "core/log/safe_logback_printer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>

namespace {

const QString enabledKey = QStringLiteral("logging.file.enabled");
const QString levelKey = QStringLiteral("logging.level");
const QString maxFileSizeKey = QStringLiteral("logging.max_file_size_mb");
const QString retainedFilesKey = QStringLiteral("logging.retained_files");
const QString retentionDaysKey = QStringLiteral("logging.retention_days");

const QString mirrorName = QStringLiteral("logging.json");

// Writes a temporary file beside the target and renames it at the end, so a failed write leaves
// the previous mirror untouched.
void writeMirrorFile(const QString &folder, const QString &json)
{
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("无法创建日志文件夹"), folder);
    const QDir dir(folder);
    const QString target = dir.filePath(mirrorName);
    const QString temporary = target + QStringLiteral(".tmp");
    QFile file(temporary);
    const QByteArray bytes = json.toUtf8();
    // Buffered bytes may fail only when they are flushed, so the result of flush counts as well.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw FileSystemError(QStringLiteral("无法写入日志设置"), temporary);
    file.close();
    // QFile::rename does not overwrite an existing file, so the old mirror has to go first.
    if (QFile::exists(target) && !QFile::remove(target))
        throw FileSystemError(QStringLiteral("无法写入日志设置"), target);
    if (!QFile::rename(temporary, target))
        throw FileSystemError(QStringLiteral("无法写入日志设置"), target);
}

// qAddPostRoutine takes a plain function without arguments, so this one fetches the service
// itself.
void shutdownInstance()
{
    AppLogService::instance().output().shutdown();
}

} // namespace

AppLogService &AppLogService::instance()
{
    // Never destroyed: log calls may come from static destructors. The writer
    // stops when the application object goes.
    static AppLogService *service = [] {
        auto *created = new AppLogService;
        qAddPostRoutine(&shutdownInstance);
        return created;
    }();
    return *service;
}

AppLogService::AppLogService()
    : m_output(std::make_unique<RotatingFileLogOutput>())
{
}

AppLogService::~AppLogService() = default;

// A null pointer brings back the QSettings store at the next use.
void AppLogService::setPreferences(std::unique_ptr<LogPreferences> preferences)
{
    m_preferences = std::move(preferences);
}

// Created on first use, because the QSettings store takes the organization and application names
// at construction and they must be set by then.
LogPreferences &AppLogService::preferences()
{
    if (!m_preferences)
        m_preferences = std::make_unique<QSettingsLogPreferences>();
    return *m_preferences;
}

AppLogConfig AppLogService::readConfig()
{
    LogPreferences &store = preferences();
    const AppLogConfig defaults;
    // Each setting falls back on its own. A missing level becomes a null string, which
    // appLogLevelFromName turns into info, the same as the default.
    return AppLogConfig{
        .fileLoggingEnabled = store.getBool(enabledKey).value_or(defaults.fileLoggingEnabled),
        .level = appLogLevelFromName(store.getString(levelKey).value_or(QString())),
        .maxFileSizeMb = store.getInt(maxFileSizeKey).value_or(defaults.maxFileSizeMb),
        .retainedFiles = store.getInt(retainedFilesKey).value_or(defaults.retainedFiles),
        .retentionDays = store.getInt(retentionDaysKey).value_or(defaults.retentionDays),
    };
}

// The level is held twice: in m_config, and in an atomic that filters on other threads can read
// during a change. Relaxed order is enough, as no other data is published through it.
void AppLogService::applyConfig(const AppLogConfig &config)
{
    m_config = config;
    m_level.store(config.level, std::memory_order_relaxed);
}

// The parameters are taken by value so that the coroutine keeps its own copies while suspended.
QCoro::Task<> AppLogService::writeMirror(QString folder, AppLogConfig config)
{
    const QString json = config.toMirrorJson();
    QCoro::Task<> written = m_output->run([folder, json] { writeMirrorFile(folder, json); });
    co_await written;
}

QCoro::Task<> AppLogService::initialize(std::optional<QString> dataDirectory)
{
    if (this == &instance()) {
        if (auto *app = QCoreApplication::instance()) {
            // Initialize may run more than once, but the flush must be connected once. Without an
            // application object the flag stays false, so a later call can still connect.
            static bool hooked = false;
            if (!hooked) {
                hooked = true;
                QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { instance().flush(); });
            }
        }
    }

    AppLogConfig config;
    try {
        // Assigned only after every value was read, so a store that throws leaves all settings at
        // their defaults.
        config = readConfig();
    } catch (...) {
        Log::w(QStringLiteral("读取日志设置失败，使用默认设置"), LogError(std::current_exception()));
    }
    applyConfig(config);
    if (!dataDirectory)
        co_return;

    // Cleared before the first suspension, so that during the setup, or after it failed, no call
    // uses the folder of an earlier initialize.
    m_logsFolder.reset();
    const QString folder = QDir(*dataDirectory).filePath(QStringLiteral("logs"));
    bool ready = false;
    try {
        QCoro::Task<> mirrored = writeMirror(folder, config);
        co_await mirrored;
        QCoro::Task<> configured = m_output->configure(config, folder);
        co_await configured;
        ready = true;
    } catch (...) {
        // Logging without files is better than no application: go on with the console.
        Log::w(QStringLiteral("日志文件夹初始化失败，日志仅输出到控制台"), LogError(std::current_exception()));
    }
    if (ready)
        m_logsFolder = folder;
}

// The new level is in force even if a later step throws. A failing store ends the update before
// the mirror is written, and the error reaches whoever awaits the task.
QCoro::Task<> AppLogService::updateConfig(AppLogConfig config)
{
    applyConfig(config);
    LogPreferences &store = preferences();
    store.setBool(enabledKey, config.fileLoggingEnabled);
    store.setString(levelKey, appLogLevelName(config.level));
    store.setInt(maxFileSizeKey, config.maxFileSizeMb);
    store.setInt(retainedFilesKey, config.retainedFiles);
    store.setInt(retentionDaysKey, config.retentionDays);
    if (!m_logsFolder)
        co_return;
    // Copied because initialize can reset m_logsFolder while this coroutine is suspended.
    const QString folder = *m_logsFolder;
    QCoro::Task<> mirrored = writeMirror(folder, config);
    co_await mirrored;
    QCoro::Task<> configured = m_output->configure(config, folder);
    co_await configured;
}

QCoro::Task<AppLogSnapshot> AppLogService::snapshot()
{
    if (!m_logsFolder)
        co_return AppLogSnapshot{};
    QCoro::Task<AppLogSnapshot> snapshot = m_output->snapshot(*m_logsFolder);
    co_return co_await snapshot;
}

QCoro::Task<> AppLogService::clear()
{
    QCoro::Task<> cleared = m_output->clear();
    co_await cleared;
}

void AppLogService::flush()
{
    m_output->drain();
}

AppLogFilter::AppLogFilter()
    : AppLogFilter(AppLogService::instance())
{
}

AppLogFilter::AppLogFilter(const AppLogService &service)
    : m_service(&service)
{
}

bool AppLogFilter::shouldLog(const LogEvent &event) const
{
    return shouldLog(event.level);
}

// Relies on the enumerators being declared in order of severity: at info, warning passes and debug
// is dropped.
bool AppLogFilter::shouldLog(AppLogLevel level) const
{
    return level >= m_service->level();
}
