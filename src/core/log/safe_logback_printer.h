#pragma once

#include "core/log/app_log_config.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// One call of a log method. Only the error's type name is kept, never its text.
struct LogEvent final
{
    AppLogLevel level = AppLogLevel::info;
    QString message = {};
    std::optional<QString> errorTypeName = std::nullopt;
    bool hasStackTrace = false;
    QDateTime time = {};
};

// Formats an event into one to three console lines with 256-colour codes; the
// file output strips the codes.
class SafeLogbackPrinter final
{
public:
    explicit SafeLogbackPrinter(std::optional<QString> tag = std::nullopt);

    QStringList log(const LogEvent &event) const;

    static QString formatTimestamp(const QDateTime &time);
    static QString stripColours(const QString &line);

private:
    std::optional<QString> m_tag;
};
