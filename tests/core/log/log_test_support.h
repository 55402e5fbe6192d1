#pragma once

#include "base/errors.h"
#include "core/log/rotating_file_log_output.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Collects console lines; the writer thread reports file errors through it too.
class ConsoleCapture final
{
public:
    LogConsoleSink sink()
    {
        return [state = m_state](const QStringList &lines) {
            const QMutexLocker lock(&state->mutex);
            state->lines += lines;
        };
    }

    QStringList lines() const
    {
        const QMutexLocker lock(&m_state->mutex);
        return m_state->lines;
    }

    void reset()
    {
        const QMutexLocker lock(&m_state->mutex);
        m_state->lines.clear();
    }

private:
    struct State
    {
        QMutex mutex;
        QStringList lines;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// waitForTask rethrows a task's failure; this turns it into a value to compare.
inline QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        co_return exceptionTypeName(error);
    }
    co_return std::nullopt;
}

// The console's 256-colour foreground code and the reset code.
inline QString colour(int number)
{
    return QStringLiteral("\x1b[38;5;%1m").arg(number);
}

inline const QString reset = QStringLiteral("\x1b[0m");

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}
