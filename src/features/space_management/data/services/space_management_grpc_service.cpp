/*
 * Wraps the space management calls so that callers see either a checked reply or a public failure.
 * Each service method starts a client coroutine and passes the pending task to call(), which
 * awaits it, translates transport errors and inspects the reply. Methods without a useful result
 * go through operation(), which runs the same checks and drops the reply. The client's base
 * methods are generated by one macro and take the node-agent channel before they return.
 */
#include "features/space_management/data/services/space_management_grpc_service.h"

#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "features/lan_sharing/data/services/lan_grpc_failure.h"

SpaceManagementClient::~SpaceManagementClient() = default;

// Defines one client method. The parameters have no names because the body does not use them. An
// exception from taking the channel is stored in the returned task and comes out where that task
// is awaited, which for the service is inside the try block of call(). The empty reply is there to
// give the coroutine its return value.
#define LITE_SPACE_CALL(Reply, name, ...)                                                                              \
    QCoro::Task<spacepb::Reply> SpaceManagementClient::name(__VA_ARGS__)                                               \
    {                                                                                                                  \
        takeLiteNodeAgentChannel();                                                                                    \
        co_return {};                                                                                                  \
    }

// The return and parameter types have to match the virtual declarations in the header exactly,
// since each line defines a member declared there.
LITE_SPACE_CALL(GetOverviewResponse, getOverview, spacepb::GetOverviewRequest)
LITE_SPACE_CALL(SpaceMutationResponse, createSpace, QString)
LITE_SPACE_CALL(SpaceMutationResponse, renameSpace, QString, QString)
LITE_SPACE_CALL(OperationResponse, deleteSpace, QString)
LITE_SPACE_CALL(OperationResponse, leaveSpace, QString)
LITE_SPACE_CALL(CreateInviteResponse, createInvite, QString)
LITE_SPACE_CALL(SpaceMutationResponse, acceptInvite, QString)
LITE_SPACE_CALL(OperationResponse, unbindNode, QString)
LITE_SPACE_CALL(ListMembersResponse, listMembers, QString)
LITE_SPACE_CALL(MemberMutationResponse, updateMemberRole, QString, QString, spacepb::SpaceRole)
LITE_SPACE_CALL(OperationResponse, removeMember, QString, QString)
LITE_SPACE_CALL(MemberMutationResponse, setMemberRemark, QString, QString, QString)

#undef LITE_SPACE_CALL

SpaceManagementGrpcService::SpaceManagementGrpcService(std::shared_ptr<SpaceManagementClient> client)
    : BaseGrpcService(QStringLiteral("SpaceManagementGrpcService"))
    , m_client(std::move(client))
{
}

// The local static is built on the first call, and the language makes that initialisation
// thread-safe. This instance uses the base client; a service with another client is made through
// the constructor.
SpaceManagementGrpcService &SpaceManagementGrpcService::instance()
{
    static SpaceManagementGrpcService service(std::make_shared<SpaceManagementClient>());
    return service;
}

// Every service method ends up here, directly or through operation(), so this is the one place
// where a reply is accepted or refused. The template body can stay in this source file because it
// is private and used only here.
template <typename Reply>
QCoro::Task<Reply> SpaceManagementGrpcService::call(QCoro::Task<Reply> pending)
{
    Reply reply;
    // The await itself has to be inside the try block, because that is where a failed client task
    // rethrows. Only transport errors are translated; other exceptions pass through unchanged.
    try {
        reply = co_await pending;
    } catch (const GrpcTransportError &error) {
        throw handleGrpcError(error);
    }
    // An explicit error is checked before the success flag, so its details are not lost. A reply
    // with success false and an error set fails with that error.
    if (reply.has_error())
        throw handleCommonError(&reply.error());
    // Without an error message there are no details to pass on, hence the null pointer. A
    // default-constructed reply also ends here, since an unset protobuf flag reads as false.
    if (!reply.success())
        throw handleCommonError(nullptr);
    co_return reply;
}

// Awaits the checks for their exceptions alone; finishing normally is the whole success signal.
QCoro::Task<> SpaceManagementGrpcService::operation(QCoro::Task<spacepb::OperationResponse> pending)
{
    auto checked = call(std::move(pending));
    co_await checked;
}

// The node id travels as UTF-8 inside the request message, while the other calls hand their
// strings to the client as they are.
QCoro::Task<spacepb::GetOverviewResponse> SpaceManagementGrpcService::getOverview(QString currentNodeId)
{
    spacepb::GetOverviewRequest request;
    request.set_current_node_id(currentNodeId.toStdString());
    auto checked = call(m_client->getOverview(std::move(request)));
    spacepb::GetOverviewResponse reply = co_await checked;
    co_return reply;
}

QCoro::Task<spacepb::SpaceMutationResponse> SpaceManagementGrpcService::createSpace(QString name)
{
    auto checked = call(m_client->createSpace(std::move(name)));
    spacepb::SpaceMutationResponse reply = co_await checked;
    co_return reply;
}

QCoro::Task<spacepb::SpaceMutationResponse> SpaceManagementGrpcService::renameSpace(QString spaceId, QString name)
{
    auto checked = call(m_client->renameSpace(std::move(spaceId), std::move(name)));
    spacepb::SpaceMutationResponse reply = co_await checked;
    co_return reply;
}

QCoro::Task<> SpaceManagementGrpcService::deleteSpace(QString spaceId)
{
    auto checked = operation(m_client->deleteSpace(std::move(spaceId)));
    co_await checked;
}

QCoro::Task<> SpaceManagementGrpcService::leaveSpace(QString spaceId)
{
    auto checked = operation(m_client->leaveSpace(std::move(spaceId)));
    co_await checked;
}

QCoro::Task<spacepb::CreateInviteResponse> SpaceManagementGrpcService::createInvite(QString spaceId)
{
    auto checked = call(m_client->createInvite(std::move(spaceId)));
    spacepb::CreateInviteResponse reply = co_await checked;
    co_return reply;
}

QCoro::Task<spacepb::SpaceMutationResponse> SpaceManagementGrpcService::acceptInvite(QString token)
{
    auto checked = call(m_client->acceptInvite(std::move(token)));
    spacepb::SpaceMutationResponse reply = co_await checked;
    co_return reply;
}

QCoro::Task<> SpaceManagementGrpcService::unbindNode(QString nodeId)
{
    auto checked = operation(m_client->unbindNode(std::move(nodeId)));
    co_await checked;
}

// Copies the repeated field into a Qt list, because the reply that owns the members ends with this
// coroutine. No members gives an empty list, not a failure.
QCoro::Task<QList<spacepb::SpaceMember>> SpaceManagementGrpcService::listMembers(QString spaceId)
{
    auto checked = call(m_client->listMembers(std::move(spaceId)));
    const spacepb::ListMembersResponse reply = co_await checked;
    QList<spacepb::SpaceMember> members(reply.members().begin(), reply.members().end());
    co_return members;
}

// Returns the member as the reply states it after the change, copied out of the local reply. If
// the reply has no member set, protobuf supplies a default one.
QCoro::Task<spacepb::SpaceMember> SpaceManagementGrpcService::updateMemberRole(QString spaceId, QString userId,
                                                                               spacepb::SpaceRole role)
{
    auto checked = call(m_client->updateMemberRole(std::move(spaceId), std::move(userId), role));
    const spacepb::MemberMutationResponse reply = co_await checked;
    spacepb::SpaceMember member = reply.member();
    co_return member;
}

QCoro::Task<> SpaceManagementGrpcService::removeMember(QString spaceId, QString userId)
{
    auto checked = operation(m_client->removeMember(std::move(spaceId), std::move(userId)));
    co_await checked;
}

QCoro::Task<spacepb::SpaceMember> SpaceManagementGrpcService::setMemberRemark(QString spaceId, QString userId,
                                                                              QString remark)
{
    auto checked = call(m_client->setMemberRemark(std::move(spaceId), std::move(userId), std::move(remark)));
    const spacepb::MemberMutationResponse reply = co_await checked;
    spacepb::SpaceMember member = reply.member();
    co_return member;
}
