/*
 * Answers settings reads with nullopt and writes with false, whichever way the channel check goes,
 * and asks for the node agent's channel when the speech routing policy is wanted. The settings
 * calls test for a channel instead of taking one, whereas getPolicy() lets a failure reach whoever
 * awaits it. Both services are single objects built on first use.
 */
#include "core/services/settings_grpc_service.h"

#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"

SettingsGrpcService &SettingsGrpcService::instance()
{
    static SettingsGrpcService service;
    return service;
}

SettingsGrpcService::SettingsGrpcService()
    : BaseGrpcService(QStringLiteral("SettingsGrpcService"))
{
}

bool SettingsGrpcService::hasClient() const
{
    // No channel (not connected, or not in this edition): no client, as the
    // lite edition has it every time, so without a word in the log.
    return isChannelAvailable();
}

QCoro::Task<std::optional<QString>> SettingsGrpcService::getSetting(const QString &key)
{
    Q_UNUSED(key);
    if (!hasClient())
        co_return std::nullopt;
    co_return std::nullopt;
}

QCoro::Task<bool> SettingsGrpcService::setSetting(const QString &key, const QString &value)
{
    Q_UNUSED(key);
    Q_UNUSED(value);
    if (!hasClient())
        co_return false;
    co_return false;
}

SpeechRoutingGrpcService &SpeechRoutingGrpcService::instance()
{
    static SpeechRoutingGrpcService service;
    return service;
}

SpeechRoutingGrpcService::SpeechRoutingGrpcService()
    : BaseGrpcService(QStringLiteral("SpeechRoutingGrpcService"))
{
}

QCoro::Task<tessaramundelion::facade::speech::SpeechRoutingPolicy> SpeechRoutingGrpcService::getPolicy()
{
    const tessaramundelion::facade::speech::GetSpeechRoutingPolicyRequest request;
    Q_UNUSED(request);
    try {
        // The returned channel is not kept; the call matters here for the exception it may throw.
        nodeAgentChannel();
    } catch (const GrpcTransportError &error) {
        // Reaches the caller when the task is awaited; an exception of another type passes through
        // untranslated.
        throw handleGrpcError(error);
    }
    co_return tessaramundelion::facade::speech::SpeechRoutingPolicy();
}
