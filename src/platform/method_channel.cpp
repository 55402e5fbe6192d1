/*
 * Carries named calls from a MethodChannel to the handler registered under its channel name, and
 * the answer back. The registry turns a missing handler or a standard or application exception
 * into a MethodResult, and invokeMethod turns that result into a value or a thrown exception.
 * Handlers are looked up at each call, so a channel object may be created before its handler is
 * registered.
 */
#include "platform/method_channel.h"

#include "platform/platform.h"

MethodCall::MethodCall(QString method, QVariant arguments)
    : method(std::move(method))
    , arguments(std::move(arguments))
{
}

MethodResult MethodResult::success(QVariant value)
{
    MethodResult result;
    result.m_kind = Kind::success;
    result.m_value = std::move(value);
    return result;
}

MethodResult MethodResult::error(QString code, QString message, QVariant details)
{
    MethodResult result;
    result.m_kind = Kind::error;
    result.m_error = MethodError{std::move(code), std::move(message), std::move(details)};
    return result;
}

MethodResult MethodResult::notImplemented()
{
    // A default-constructed result already has the notImplemented kind.
    return MethodResult();
}

void MethodChannelRegistry::setHandler(const QString &channel, MethodHandler handler)
{
    // An empty handler removes the entry, so invoke does not find a function it cannot call.
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

void MethodChannelRegistry::removeHandler(const QString &channel)
{
    m_handlers.remove(channel);
}

bool MethodChannelRegistry::hasHandler(const QString &channel) const
{
    return m_handlers.contains(channel);
}

void MethodChannelRegistry::clear()
{
    m_handlers.clear();
}

// Takes its arguments by value, so they live in the coroutine while the handler is suspended.
QCoro::Task<MethodResult> MethodChannelRegistry::invoke(QString channel, QString method, QVariant arguments) const
{
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.constEnd())
        co_return MethodResult::notImplemented();
    // A copy: the handler may replace itself while the call is suspended.
    const MethodHandler handler = it.value();
    // Handlers receive this by reference; as a local of the coroutine it outlasts the awaited
    // task.
    const MethodCall call(std::move(method), std::move(arguments));
    try {
        // Awaiting inside the try also catches what the handler throws after it has been
        // suspended. Exceptions of types not listed below pass on to the caller.
        co_return co_await handler(call);
    } catch (const AppException &e) {
        co_return MethodResult::error(QStringLiteral("error"), e.message());
    } catch (const std::exception &e) {
        co_return MethodResult::error(QStringLiteral("error"), QString::fromUtf8(e.what()));
    }
}

PlatformException::PlatformException(QString code, QString message, QVariant details)
    : AppException(std::move(message))
    , m_code(std::move(code))
    , m_details(std::move(details))
{
}

MethodChannel::MethodChannel(QString name)
    : MethodChannel(std::move(name), Platform::instance().methodChannels)
{
}

// Keeps a reference to the registry, which must therefore outlive the channel.
MethodChannel::MethodChannel(QString name, const MethodChannelRegistry &registry)
    : m_name(std::move(name))
    , m_registry(registry)
{
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    // The name is copied before the wait, so the final message does not read the channel object
    // after resuming. The method is passed as a copy for the same reason: it is needed again
    // there.
    const QString channel = m_name;
    const MethodResult result = co_await m_registry.invoke(channel, method, std::move(arguments));
    switch (result.kind()) {
    case MethodResult::Kind::success:
        co_return result.value();
    case MethodResult::Kind::error:
        throw PlatformException(result.error().code, result.error().message, result.error().details);
    case MethodResult::Kind::notImplemented:
        // Leads to the throw below, whether the channel had no handler or its handler answered
        // that it does not know the method.
        break;
    }
    throw MissingPluginException(
        QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel));
}
