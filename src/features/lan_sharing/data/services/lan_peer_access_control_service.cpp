/*
 * Lists, finds, saves and removes peer access-control records through a replaceable client. The
 * service implements the repository interface, so callers can work with it without knowing about
 * gRPC. Each operation awaits the client inside a try block, and a transport failure goes to fail,
 * which logs a fixed message and throws the mapped error. A lookup first turns the node id into a
 * request.
 */
#include "features/lan_sharing/data/services/lan_peer_access_control_service.h"

#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "core/log/log.h"
#include "features/lan_sharing/data/services/lan_grpc_failure.h"

namespace lanpb = tessaramundelion::facade::lan_share;

namespace {

const TaggedLogger &accessControlLogger()
{
    static const TaggedLogger log(QStringLiteral("LanPeerAccessControl"));
    return log;
}

} // namespace

PeerAccessControlClient::~PeerAccessControlClient() = default;

QCoro::Task<QList<PeerAccessControlRecord>> PeerAccessControlClient::list()
{
    takeLiteNodeAgentChannel();
    co_return {};
}

// An empty optional is a normal result, distinct from a failed call, which throws. This base form
// throws before it gets to return one.
QCoro::Task<std::optional<PeerAccessControlRecord>> PeerAccessControlClient::find(lanpb::GetPeerAccessControlRequest)
{
    takeLiteNodeAgentChannel();
    co_return std::nullopt;
}

QCoro::Task<PeerAccessControlRecord> PeerAccessControlClient::save(PeerAccessControlRecord)
{
    takeLiteNodeAgentChannel();
    co_return {};
}

QCoro::Task<> PeerAccessControlClient::remove(QString)
{
    takeLiteNodeAgentChannel();
    co_return;
}

// Both fields are set explicitly, so the lookup is by node id alone. The id is written as UTF-8,
// which is what toStdString produces.
lanpb::GetPeerAccessControlRequest peerAccessControlLookup(const QString &nodeId)
{
    lanpb::GetPeerAccessControlRequest request;
    request.set_node_id(nodeId.toStdString());
    request.set_ip_address(std::string());
    return request;
}

// The client is dereferenced without a check in the operations, so it must not be null.
LanPeerAccessControlService::LanPeerAccessControlService(std::shared_ptr<PeerAccessControlClient> client)
    : BaseGrpcService(QStringLiteral("LanPeerAccessControlService"))
    , m_client(std::move(client))
{
}

LanPeerAccessControlService &LanPeerAccessControlService::instance()
{
    static LanPeerAccessControlService service(std::make_shared<PeerAccessControlClient>());
    return service;
}

// Never returns, which is why the catch blocks below need no co_return after it. The message is
// read as Latin-1, one character per byte, so keep it to ASCII: a two-byte UTF-8 letter would be
// logged as two characters.
void LanPeerAccessControlService::fail(const char *message, const GrpcTransportError &error) const
{
    accessControlLogger().e(QString::fromLatin1(message), error);
    throw handleGrpcError(error);
}

QCoro::Task<QList<PeerAccessControlRecord>> LanPeerAccessControlService::list()
{
    try {
        auto call = m_client->list();
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        fail("list access controls failed", error);
    }
}

// The lookup request is complete before the call starts and is then moved into the client.
QCoro::Task<std::optional<PeerAccessControlRecord>> LanPeerAccessControlService::find(QString nodeId)
{
    lanpb::GetPeerAccessControlRequest request = peerAccessControlLookup(nodeId);
    try {
        auto call = m_client->find(std::move(request));
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        fail("find access control failed", error);
    }
}

// Returns the record the client answers with; use that one afterwards, as it need not equal the
// record passed in.
QCoro::Task<PeerAccessControlRecord> LanPeerAccessControlService::save(PeerAccessControlRecord record)
{
    try {
        auto call = m_client->save(std::move(record));
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        fail("save access control failed", error);
    }
}

// Takes the record's id, whereas find takes a node id. Both are QString, so the compiler won't
// notice a mix-up.
QCoro::Task<> LanPeerAccessControlService::remove(QString id)
{
    try {
        auto call = m_client->remove(std::move(id));
        co_await call;
    } catch (const GrpcTransportError &error) {
        fail("remove access control failed", error);
    }
}
