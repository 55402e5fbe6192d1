#pragma once

#include "core/log/app_log_service.h"
#include "core/log/log.h"
#include "core/log/rotating_file_log_output.h"

#include "core/log/log_preferences.h"
#include "support/wait_for_task.h"

#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

// Collects the log pipeline's console lines, without colour codes, while it
// lives. Header-only: the test links core_log.
class LogCapture final
{
public:
    LogCapture()
    {
        AppLogService::instance().output().setConsoleSink([state = m_state](const QStringList &lines) {
            const QMutexLocker lock(&state->mutex);
            for (QString line : lines)
                state->lines << line.remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;]*m")));
        });
    }
    ~LogCapture() { AppLogService::instance().output().setConsoleSink({}); }
    Q_DISABLE_COPY_MOVE(LogCapture)

    bool contains(const QString &text) const
    {
        const QMutexLocker lock(&m_state->mutex);
        for (const QString &line : m_state->lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

    QStringList lines() const
    {
        const QMutexLocker lock(&m_state->mutex);
        return m_state->lines;
    }

    // The log pipeline is asynchronous and serial: once a marker written last
    // has arrived, every earlier line has too.
    QStringList settledLines() const
    {
        const QString marker = QStringLiteral("log-capture-settle-marker");
        Log::i(marker);
        if (!QTest::qWaitFor([&] { return contains(marker); }))
            return {QStringLiteral("log never settled")};
        return lines();
    }

    QStringList settledLinesWith(const QString &text) const
    {
        QStringList found;
        for (const QString &line : settledLines()) {
            if (line.contains(text))
                found << line;
        }
        return found;
    }

private:
    struct State
    {
        QMutex mutex;
        QStringList lines;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Lets debug lines through while it lives, with the settings in a temporary
// file and file logging off; the previous level returns afterwards.
class DebugLogLevel final
{
public:
    DebugLogLevel()
    {
        AppLogService &service = AppLogService::instance();
        service.setPreferences(std::make_unique<QSettingsLogPreferences>(
            std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("log.ini")), QSettings::IniFormat)));
        m_previous = service.config();
        AppLogConfig config = m_previous;
        config.level = AppLogLevel::debug;
        config.fileLoggingEnabled = false;
        waitForTask(service.updateConfig(config));
    }
    ~DebugLogLevel() { waitForTask(AppLogService::instance().updateConfig(m_previous)); }
    Q_DISABLE_COPY_MOVE(DebugLogLevel)

private:
    QTemporaryDir m_dir;
    AppLogConfig m_previous;
};
