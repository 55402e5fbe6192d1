/*
 * Reads and changes space capability policies, P2P endpoints and P2P space policies, and passes on
 * the P2P status stream. Four services sit in front of one client class, and their default
 * instances share a single client object. The three request services await the client and send
 * transport failures through the common log-and-map helper, each under its own log tag. The
 * monitor has no such step and returns the client's stream directly.
 */
#include "features/lan_sharing/data/services/lan_p2p_grpc_services.h"

#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"
#include "core/log/log.h"
#include "features/lan_sharing/data/services/lan_grpc_failure.h"

namespace lanpb = tessaramundelion::facade::lan_share;

namespace {

const TaggedLogger &spacePolicyLogger()
{
    static const TaggedLogger log(QStringLiteral("SpacePolicyGrpc"));
    return log;
}

const TaggedLogger &endpointLogger()
{
    static const TaggedLogger log(QStringLiteral("P2PEndpointGrpc"));
    return log;
}

const TaggedLogger &spaceP2PLogger()
{
    static const TaggedLogger log(QStringLiteral("P2PSpacePolicyGrpc"));
    return log;
}

// One client serves the four default instances, so state added to it would be shared between them.
// Each service holds its own shared_ptr, which keeps the client alive whichever static is
// destroyed first at exit.
std::shared_ptr<LanP2PClient> liteClient()
{
    static const auto client = std::make_shared<LanP2PClient>();
    return client;
}

} // namespace

LanP2PClient::~LanP2PClient() = default;

// As in the other coroutine base forms here, the throw is kept in the returned task and appears at
// the await; the co_return only gives the function its coroutine form.
QCoro::Task<SpaceCapabilityPolicy> LanP2PClient::getSpacePolicy(QString)
{
    takeLiteNodeAgentChannel();
    co_return {};
}

QCoro::Task<SpaceCapabilityPolicy> LanP2PClient::setSpacePolicy(lanpb::SetSpacePolicyRequest)
{
    takeLiteNodeAgentChannel();
    co_return {};
}

QCoro::Task<QList<P2PEndpoint>> LanP2PClient::listEndpoints()
{
    takeLiteNodeAgentChannel();
    co_return {};
}

QCoro::Task<P2PEndpoint> LanP2PClient::upsertEndpoint(lanpb::UpsertP2PEndpointRequest)
{
    takeLiteNodeAgentChannel();
    co_return {};
}

QCoro::Task<> LanP2PClient::deleteEndpoint(QString)
{
    takeLiteNodeAgentChannel();
    co_return;
}

QCoro::Task<> LanP2PClient::setEndpointEnabled(QString, bool)
{
    takeLiteNodeAgentChannel();
    co_return;
}

QCoro::Task<P2PSpacePolicy> LanP2PClient::getP2PSpacePolicy(QString)
{
    takeLiteNodeAgentChannel();
    co_return {};
}

QCoro::Task<P2PSpacePolicy> LanP2PClient::setP2PSpacePolicy(lanpb::SetP2PSpacePolicyRequest)
{
    takeLiteNodeAgentChannel();
    co_return {};
}

// The one base form that does not refuse: a caller gets a normal stream that ends, so it needs no
// error path for the missing service.
Stream<P2PStatus> LanP2PClient::watchP2PStatus()
{
    // This edition has no status stream: the connector exists, the stream
    // says "nothing known" once and ends.
    NodeAgentConnector::instance();
    // The status must be added before the close. Both happen before the caller has the stream, so
    // the stream has to deliver them later, after this local controller is gone.
    StreamController<P2PStatus> controller;
    controller.add(P2PStatus::empty());
    controller.close();
    return controller.stream();
}

SpacePolicyGrpcService::SpacePolicyGrpcService(std::shared_ptr<LanP2PClient> client)
    : BaseGrpcService(QStringLiteral("SpacePolicyGrpcService"))
    , m_client(std::move(client))
{
}

SpacePolicyGrpcService &SpacePolicyGrpcService::instance()
{
    static SpacePolicyGrpcService service(liteClient());
    return service;
}

// The returned task uses this service again if the call fails, because the error is mapped through
// it. A service built by hand must therefore live until its pending calls finish.
QCoro::Task<SpaceCapabilityPolicy> SpacePolicyGrpcService::getPolicy(QString spaceId)
{
    try {
        auto call = m_client->getSpacePolicy(std::move(spaceId));
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, spacePolicyLogger(), QStringLiteral("getPolicy"), error);
    }
}

// The result is the policy the client answers with, not the argument, so callers should take their
// new state from it.
QCoro::Task<SpaceCapabilityPolicy> SpacePolicyGrpcService::setPolicy(SpaceCapabilityPolicy policy)
{
    // The request owns a converted copy of the policy, so the pending call no longer needs the
    // parameter.
    lanpb::SetSpacePolicyRequest request;
    *request.mutable_policy() = policy.toPb();
    try {
        auto call = m_client->setSpacePolicy(std::move(request));
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, spacePolicyLogger(), QStringLiteral("setPolicy"), error);
    }
}

P2PEndpointGrpcService::P2PEndpointGrpcService(std::shared_ptr<LanP2PClient> client)
    : BaseGrpcService(QStringLiteral("P2PEndpointGrpcService"))
    , m_client(std::move(client))
{
}

P2PEndpointGrpcService &P2PEndpointGrpcService::instance()
{
    static P2PEndpointGrpcService service(liteClient());
    return service;
}

QCoro::Task<QList<P2PEndpoint>> P2PEndpointGrpcService::listEndpoints()
{
    try {
        auto call = m_client->listEndpoints();
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, endpointLogger(), QStringLiteral("listEndpoints"), error);
    }
}

// The endpoint is converted to its request inside the try, before the client is called. The
// returned endpoint is the client's answer and may differ from the one passed in.
QCoro::Task<P2PEndpoint> P2PEndpointGrpcService::upsertEndpoint(P2PEndpoint endpoint)
{
    try {
        auto call = m_client->upsertEndpoint(endpoint.toUpsertRequest());
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, endpointLogger(), QStringLiteral("upsertEndpoint"), error);
    }
}

// There is no value to return, so success shows only as an await that does not throw.
QCoro::Task<> P2PEndpointGrpcService::deleteEndpoint(QString id)
{
    try {
        auto call = m_client->deleteEndpoint(std::move(id));
        co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, endpointLogger(), QStringLiteral("deleteEndpoint"), error);
    }
}

QCoro::Task<> P2PEndpointGrpcService::setEndpointEnabled(QString id, bool enabled)
{
    try {
        auto call = m_client->setEndpointEnabled(std::move(id), enabled);
        co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, endpointLogger(), QStringLiteral("setEndpointEnabled"), error);
    }
}

// Its operations are logged as "getPolicy" and "setPolicy", the same names SpacePolicyGrpcService
// uses. Only the tag, P2PSpacePolicyGrpc against SpacePolicyGrpc, tells the lines apart, so keep
// the tags distinct.
P2PSpacePolicyGrpcService::P2PSpacePolicyGrpcService(std::shared_ptr<LanP2PClient> client)
    : BaseGrpcService(QStringLiteral("P2PSpacePolicyGrpcService"))
    , m_client(std::move(client))
{
}

P2PSpacePolicyGrpcService &P2PSpacePolicyGrpcService::instance()
{
    static P2PSpacePolicyGrpcService service(liteClient());
    return service;
}

QCoro::Task<P2PSpacePolicy> P2PSpacePolicyGrpcService::getPolicy(QString spaceId)
{
    try {
        auto call = m_client->getP2PSpacePolicy(std::move(spaceId));
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, spaceP2PLogger(), QStringLiteral("getPolicy"), error);
    }
}

QCoro::Task<P2PSpacePolicy> P2PSpacePolicyGrpcService::setPolicy(P2PSpacePolicy policy)
{
    // The await has to stay in this block, since a client coroutine's failure is rethrown there.
    try {
        auto call = m_client->setP2PSpacePolicy(policy.toSetRequest());
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwLanTransportFailure(*this, spaceP2PLogger(), QStringLiteral("setPolicy"), error);
    }
}

// There is no BaseGrpcService beneath this class, so it has no error mapping of its own.
P2PMonitorGrpcService::P2PMonitorGrpcService(std::shared_ptr<LanP2PClient> client)
    : m_client(std::move(client))
{
}

P2PMonitorGrpcService &P2PMonitorGrpcService::instance()
{
    static P2PMonitorGrpcService service(liteClient());
    return service;
}

// Not a coroutine: the client is called at once, and anything it throws on opening goes straight
// to the caller.
Stream<P2PStatus> P2PMonitorGrpcService::watchP2PStatus()
{
    return m_client->watchP2PStatus();
}
