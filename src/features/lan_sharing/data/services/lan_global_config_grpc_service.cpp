/*
 * Loads and updates the LAN channel record and sends the channel password and peer nicknames. The
 * service layer builds a request, hands it to the client it holds and awaits the answer inside a
 * try block. A GrpcTransportError goes to throwLanTransportFailure, which logs it and throws the
 * mapped error, while other exceptions leave untouched. The client's base forms stop at the
 * node-agent channel, so a test or a connected client has to override them.
 */
#include "features/lan_sharing/data/services/lan_global_config_grpc_service.h"

#include "core/connection/grpc_transport_error.h"
#include "core/log/log.h"
#include "features/lan_sharing/data/services/lan_grpc_failure.h"

namespace lanpb = tessaramundelion::facade::lan_share;

namespace {

const TaggedLogger &globalConfigLogger()
{
    static const TaggedLogger log(QStringLiteral("LanGlobalConfigGrpc"));
    return log;
}

} // namespace

LanGlobalConfigClient::~LanGlobalConfigClient() = default;

// The co_return after the throwing call is not reached, but it makes this a coroutine. The
// exception is therefore stored in the task and surfaces when the task is awaited, not when the
// method is called.
QCoro::Task<LanGlobalConfig> LanGlobalConfigClient::loadConfig(lanpb::GetLANConfigRequest)
{
    takeLiteNodeAgentChannel();
    co_return LanGlobalConfig{};
}

QCoro::Task<LanGlobalConfig> LanGlobalConfigClient::updateConfig(lanpb::UpdateLANConfigRequest)
{
    takeLiteNodeAgentChannel();
    co_return LanGlobalConfig{};
}

QCoro::Task<> LanGlobalConfigClient::setPassword(QString)
{
    takeLiteNodeAgentChannel();
    co_return;
}

QCoro::Task<> LanGlobalConfigClient::setPeerNickname(QString, QString)
{
    takeLiteNodeAgentChannel();
    co_return;
}

// The client must not be null, since the operations dereference it unchecked.
LanGlobalConfigGrpcService::LanGlobalConfigGrpcService(std::shared_ptr<LanGlobalConfigClient> client)
    : BaseGrpcService(QStringLiteral("LanGlobalConfigGrpcService"))
    , m_client(std::move(client))
{
}

// Built on first use and kept until exit, so it outlives calls still suspended on it.
LanGlobalConfigGrpcService &LanGlobalConfigGrpcService::instance()
{
    static LanGlobalConfigGrpcService service(std::make_shared<LanGlobalConfigClient>());
    return service;
}

QCoro::Task<LanGlobalConfig> LanGlobalConfigGrpcService::loadConfig()
{
    try {
        auto call = m_client->loadConfig(lanpb::GetLANConfigRequest());
        // Awaiting inside the try is what lets the catch see a failed call; handing the task back
        // unawaited would bypass it.
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, globalConfigLogger(), QStringLiteral("loadConfig"), error);
    }
}

QCoro::Task<LanGlobalConfig> LanGlobalConfigGrpcService::updateConfig(LanConfigChange change)
{
    // The request exists before the channel is taken.
    lanpb::UpdateLANConfigRequest request = updateLanConfigRequest(change);
    try {
        auto call = m_client->updateConfig(std::move(request));
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, globalConfigLogger(), QStringLiteral("updateConfig"), error);
    }
}

// The password is taken by value and moved on, so the pending call doesn't depend on the caller's
// string. A caller that drops the task won't see a failure.
QCoro::Task<> LanGlobalConfigGrpcService::setPassword(QString password)
{
    try {
        auto call = m_client->setPassword(std::move(password));
        co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, globalConfigLogger(), QStringLiteral("setPassword"), error,
                                 LanFailureLine::nameOnly);
    }
}

QCoro::Task<> LanGlobalConfigGrpcService::setPeerNickname(QString peerId, QString nickname)
{
    try {
        auto call = m_client->setPeerNickname(std::move(peerId), std::move(nickname));
        co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, globalConfigLogger(), QStringLiteral("setPeerNickname"), error,
                                 LanFailureLine::nameOnly);
    }
}
