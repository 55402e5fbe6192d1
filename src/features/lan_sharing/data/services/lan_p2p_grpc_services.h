#pragma once

#include "core/async/stream.h"
#include "core/connection/base_grpc_service.h"
#include "features/lan_sharing/domain/models/lan_p2p_models.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

// The node agent's space policy, P2P endpoint, space P2P policy and P2P
// status operations, one coroutine (or stream) each. A failed call throws
// GrpcTransportError. The base forms take the node-agent channel, which
// throws this edition's unavailable-service error before any request.
class LanP2PClient
{
public:
    virtual ~LanP2PClient();
    virtual QCoro::Task<SpaceCapabilityPolicy> getSpacePolicy(QString spaceId);
    virtual QCoro::Task<SpaceCapabilityPolicy> setSpacePolicy(
        tessaramundelion::facade::lan_share::SetSpacePolicyRequest request);
    virtual QCoro::Task<QList<P2PEndpoint>> listEndpoints();
    virtual QCoro::Task<P2PEndpoint> upsertEndpoint(
        tessaramundelion::facade::lan_share::UpsertP2PEndpointRequest request);
    virtual QCoro::Task<> deleteEndpoint(QString id);
    virtual QCoro::Task<> setEndpointEnabled(QString id, bool enabled);
    virtual QCoro::Task<P2PSpacePolicy> getP2PSpacePolicy(QString spaceId);
    virtual QCoro::Task<P2PSpacePolicy> setP2PSpacePolicy(
        tessaramundelion::facade::lan_share::SetP2PSpacePolicyRequest request);
    // The lite form yields the empty status once and ends.
    virtual Stream<P2PStatus> watchP2PStatus();
};

// The active space's six capability switches, logged under "SpacePolicyGrpc".
class SpacePolicyGrpcService final : public BaseGrpcService
{
public:
    explicit SpacePolicyGrpcService(std::shared_ptr<LanP2PClient> client);
    static SpacePolicyGrpcService &instance();

    QCoro::Task<SpaceCapabilityPolicy> getPolicy(QString spaceId);
    QCoro::Task<SpaceCapabilityPolicy> setPolicy(SpaceCapabilityPolicy policy);

private:
    std::shared_ptr<LanP2PClient> m_client;
};

// Relay, bootstrap and announce addresses, logged under "P2PEndpointGrpc".
class P2PEndpointGrpcService final : public BaseGrpcService
{
public:
    explicit P2PEndpointGrpcService(std::shared_ptr<LanP2PClient> client);
    static P2PEndpointGrpcService &instance();

    QCoro::Task<QList<P2PEndpoint>> listEndpoints();
    QCoro::Task<P2PEndpoint> upsertEndpoint(P2PEndpoint endpoint);
    QCoro::Task<> deleteEndpoint(QString id);
    QCoro::Task<> setEndpointEnabled(QString id, bool enabled);

private:
    std::shared_ptr<LanP2PClient> m_client;
};

// A space's publishing and remote access, logged under "P2PSpacePolicyGrpc".
class P2PSpacePolicyGrpcService final : public BaseGrpcService
{
public:
    explicit P2PSpacePolicyGrpcService(std::shared_ptr<LanP2PClient> client);
    static P2PSpacePolicyGrpcService &instance();

    QCoro::Task<P2PSpacePolicy> getPolicy(QString spaceId);
    QCoro::Task<P2PSpacePolicy> setPolicy(P2PSpacePolicy policy);

private:
    std::shared_ptr<LanP2PClient> m_client;
};

// This node's P2P status stream.
class P2PMonitorGrpcService final
{
public:
    explicit P2PMonitorGrpcService(std::shared_ptr<LanP2PClient> client);
    static P2PMonitorGrpcService &instance();

    // May throw when the stream cannot be opened.
    Stream<P2PStatus> watchP2PStatus();

private:
    std::shared_ptr<LanP2PClient> m_client;
};
