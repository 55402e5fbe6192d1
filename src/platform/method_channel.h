#pragma once

#include "base/errors.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

// A call on a method channel. Arguments and answers are standard-codec values:
// null, bool, int, qint64, double, QString, QByteArray, QVariantList and
// QVariantMap with string keys. Not an aggregate: g++ 12 destroys aggregate
// temporaries twice inside co_await expressions.
struct MethodCall
{
    MethodCall(QString method, QVariant arguments = {});

    QString method;
    QVariant arguments;
};

struct MethodError
{
    QString code;
    QString message;
    QVariant details;

    bool operator==(const MethodError &) const = default;
};

// A handler's answer: a value, an error, or "not implemented".
class MethodResult final
{
public:
    enum class Kind { success, error, notImplemented };

    static MethodResult success(QVariant value = {});
    static MethodResult error(QString code, QString message, QVariant details = {});
    static MethodResult notImplemented();

    Kind kind() const noexcept { return m_kind; }
    bool isSuccess() const noexcept { return m_kind == Kind::success; }
    const QVariant &value() const noexcept { return m_value; }
    const MethodError &error() const noexcept { return m_error; }

private:
    Kind m_kind = Kind::notImplemented;
    QVariant m_value;
    MethodError m_error;
};

// The call stays alive until the handler's task has finished.
using MethodHandler = std::function<QCoro::Task<MethodResult>(const MethodCall &call)>;

// The in-process registry of method channels: channel name -> handler.
// The host registers its channels here; the library calls them by name.
class MethodChannelRegistry final
{
public:
    MethodChannelRegistry() = default;
    Q_DISABLE_COPY_MOVE(MethodChannelRegistry)

    // Replaces an earlier handler of the same channel.
    void setHandler(const QString &channel, MethodHandler handler);
    void removeHandler(const QString &channel);
    bool hasHandler(const QString &channel) const;
    void clear();

    // An unknown channel answers not-implemented; an exception escaping the
    // handler answers the error code "error" with the exception's message.
    QCoro::Task<MethodResult> invoke(QString channel, QString method, QVariant arguments = {}) const;

private:
    QHash<QString, MethodHandler> m_handlers;
};

// Thrown by MethodChannel::invokeMethod for an error answer; message() is the
// answer's message.
class PlatformException : public AppException
{
public:
    PlatformException(QString code, QString message, QVariant details = {});

    const QString &code() const noexcept { return m_code; }
    const QVariant &details() const noexcept { return m_details; }

private:
    QString m_code;
    QVariant m_details;
};

// Thrown when no handler answers the channel or the method.
class MissingPluginException : public AppException
{
public:
    using AppException::AppException;
};

// The caller's side of one channel.
class MethodChannel final
{
public:
    // On the process's registry (Platform::instance().methodChannels).
    explicit MethodChannel(QString name);
    MethodChannel(QString name, const MethodChannelRegistry &registry);

    const QString &name() const noexcept { return m_name; }

    // The answer's value; throws PlatformException or MissingPluginException.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

private:
    QString m_name;
    const MethodChannelRegistry &m_registry;
};
