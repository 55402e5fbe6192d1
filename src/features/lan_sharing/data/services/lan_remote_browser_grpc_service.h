#pragma once

#include "core/connection/base_grpc_service.h"
#include "features/lan_sharing/domain/models/lan_remote_models.h"

#include "tessaramundelion/facade/lan_share/lan_share.pb.h"

#include <QCoro/QCoroTask>

#include <memory>

// The node agent's listing of a peer's share. A failed call throws
// GrpcTransportError; the base form takes the node-agent channel, which
// throws this edition's unavailable-service error before any request.
class LanRemoteBrowserClient
{
public:
    virtual ~LanRemoteBrowserClient();
    virtual QCoro::Task<RemoteDirectoryResult> listDirectory(
        tessaramundelion::facade::lan_share::ListRemoteDirectoryRequest request);
};

// Lists one folder of a peer's share (the top level lists the shares).
// Transport failures are logged under "LanBrowserGrpc" and thrown as the
// public failure; any other error passes unchanged.
class LanRemoteBrowserGrpcService final : public BaseGrpcService
{
public:
    explicit LanRemoteBrowserGrpcService(std::shared_ptr<LanRemoteBrowserClient> client);

    static LanRemoteBrowserGrpcService &instance();

    QCoro::Task<RemoteDirectoryResult> listDirectory(QString peerId, QString peerName, QString path, QString shareId);

private:
    std::shared_ptr<LanRemoteBrowserClient> m_client;
};
