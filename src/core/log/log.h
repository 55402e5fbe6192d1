#pragma once

#include <QtCore/QString>

#include <exception>
#include <optional>

// What a log call carries besides its message: the error object (only its
// type name is ever written) and whether a stack trace came with it.
class LogError
{
public:
    LogError() = default;
    LogError(const std::exception &error, bool stackTrace = false);     // NOLINT: implicit on purpose
    LogError(const std::exception_ptr &error, bool stackTrace = false); // NOLINT
    static LogError ofType(QString typeName, bool stackTrace = false);
    static LogError stackTraceOnly();

    const std::optional<QString> &typeName() const noexcept { return m_typeName; }
    bool hasStackTrace() const noexcept { return m_stackTrace; }

private:
    std::optional<QString> m_typeName;
    bool m_stackTrace = false;
};

// The untagged facade: one shared pipeline for the whole process.
class Log final
{
public:
    Log() = delete;

    static void d(const QString &message);
    static void i(const QString &message);
    static void w(const QString &message, const LogError &error = {});
    static void e(const QString &message, const LogError &error = {});
};

// One pipeline per owner; every line carries the tag. Keep one as a static member.
class TaggedLogger final
{
public:
    explicit TaggedLogger(QString tag);

    const QString &tag() const noexcept { return m_tag; }

    void d(const QString &message) const;
    void i(const QString &message) const;
    void w(const QString &message, const LogError &error = {}) const;
    void e(const QString &message, const LogError &error = {}) const;

private:
    QString m_tag;
};
