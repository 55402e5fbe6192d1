#pragma once

#include "core/connection/base_grpc_service.h"
#include "features/lan_sharing/domain/models/peer_access_control.h"

#include "tessaramundelion/facade/lan_share/lan_share.pb.h"

#include <memory>

// The node agent's access-control operations. A failed call throws
// GrpcTransportError; the base forms take the node-agent channel, which
// throws this edition's unavailable-service error before any request.
class PeerAccessControlClient
{
public:
    virtual ~PeerAccessControlClient();
    virtual QCoro::Task<QList<PeerAccessControlRecord>> list();
    virtual QCoro::Task<std::optional<PeerAccessControlRecord>> find(
        tessaramundelion::facade::lan_share::GetPeerAccessControlRequest request);
    virtual QCoro::Task<PeerAccessControlRecord> save(PeerAccessControlRecord record);
    virtual QCoro::Task<> remove(QString id);
};

// The rule lookup sends the node id with an empty address, whatever the rule holds.
tessaramundelion::facade::lan_share::GetPeerAccessControlRequest peerAccessControlLookup(const QString &nodeId);

// The black and white list in the node agent. A transport failure is logged
// under "LanPeerAccessControl" with a fixed message and thrown as the public
// failure; every other error passes unchanged.
class LanPeerAccessControlService final : public BaseGrpcService, public PeerAccessControlRepository
{
public:
    explicit LanPeerAccessControlService(std::shared_ptr<PeerAccessControlClient> client);

    static LanPeerAccessControlService &instance();

    QCoro::Task<QList<PeerAccessControlRecord>> list() override;
    QCoro::Task<std::optional<PeerAccessControlRecord>> find(QString nodeId) override;
    QCoro::Task<PeerAccessControlRecord> save(PeerAccessControlRecord record) override;
    QCoro::Task<> remove(QString id) override;

private:
    [[noreturn]] void fail(const char *message, const class GrpcTransportError &error) const;

    std::shared_ptr<PeerAccessControlClient> m_client;
};
