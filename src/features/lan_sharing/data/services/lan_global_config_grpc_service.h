#pragma once

#include "core/connection/base_grpc_service.h"
#include "features/lan_sharing/data/services/lan_global_config.h"

#include "tessaramundelion/facade/lan_share/lan_share.pb.h"

#include <QCoro/QCoroTask>

#include <QtCore/QString>

#include <memory>

// The node agent's LAN channel operations, one coroutine each. A failed call
// throws GrpcTransportError. The base forms take the node-agent channel,
// which throws this edition's unavailable-service error before any request.
class LanGlobalConfigClient
{
public:
    virtual ~LanGlobalConfigClient();
    virtual QCoro::Task<LanGlobalConfig> loadConfig(tessaramundelion::facade::lan_share::GetLANConfigRequest request);
    virtual QCoro::Task<LanGlobalConfig> updateConfig(
        tessaramundelion::facade::lan_share::UpdateLANConfigRequest request);
    virtual QCoro::Task<> setPassword(QString password);
    virtual QCoro::Task<> setPeerNickname(QString peerId, QString nickname);
};

// Reads and writes the channel record. Transport failures are logged under
// "LanGlobalConfigGrpc" and thrown as the public failure; any other error
// (this edition's unavailable channel) passes unchanged.
class LanGlobalConfigGrpcService final : public BaseGrpcService
{
public:
    explicit LanGlobalConfigGrpcService(std::shared_ptr<LanGlobalConfigClient> client);

    static LanGlobalConfigGrpcService &instance();

    QCoro::Task<LanGlobalConfig> loadConfig();
    // Sends exactly the switches that are set.
    QCoro::Task<LanGlobalConfig> updateConfig(LanConfigChange change);
    // Logged without the status code, and never with the password.
    QCoro::Task<> setPassword(QString password);
    QCoro::Task<> setPeerNickname(QString peerId, QString nickname);

private:
    std::shared_ptr<LanGlobalConfigClient> m_client;
};
