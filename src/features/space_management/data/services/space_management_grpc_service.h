#pragma once

#include "core/connection/base_grpc_service.h"

#include "tessaramundelion/facade/space_management/space_management.pb.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

namespace spacepb = tessaramundelion::facade::space_management;

// The node agent's space management calls, one coroutine each. A failed call
// throws GrpcTransportError. The base forms take the node-agent channel,
// which throws this edition's unavailable-service error before any request.
class SpaceManagementClient
{
public:
    virtual ~SpaceManagementClient();
    virtual QCoro::Task<spacepb::GetOverviewResponse> getOverview(spacepb::GetOverviewRequest request);
    virtual QCoro::Task<spacepb::SpaceMutationResponse> createSpace(QString name);
    virtual QCoro::Task<spacepb::SpaceMutationResponse> renameSpace(QString spaceId, QString name);
    virtual QCoro::Task<spacepb::OperationResponse> deleteSpace(QString spaceId);
    virtual QCoro::Task<spacepb::OperationResponse> leaveSpace(QString spaceId);
    virtual QCoro::Task<spacepb::CreateInviteResponse> createInvite(QString spaceId);
    virtual QCoro::Task<spacepb::SpaceMutationResponse> acceptInvite(QString token);
    virtual QCoro::Task<spacepb::OperationResponse> unbindNode(QString nodeId);
    virtual QCoro::Task<spacepb::ListMembersResponse> listMembers(QString spaceId);
    virtual QCoro::Task<spacepb::MemberMutationResponse> updateMemberRole(QString spaceId, QString userId,
                                                                          spacepb::SpaceRole role);
    virtual QCoro::Task<spacepb::OperationResponse> removeMember(QString spaceId, QString userId);
    virtual QCoro::Task<spacepb::MemberMutationResponse> setMemberRemark(QString spaceId, QString userId,
                                                                         QString remark);
};

// Spaces, machines and members of the account. A reply carrying an error,
// or one whose success flag is not set, fails with the common public failure;
// a transport error becomes the public failure of the base service.
class SpaceManagementGrpcService final : public BaseGrpcService
{
public:
    explicit SpaceManagementGrpcService(std::shared_ptr<SpaceManagementClient> client);

    static SpaceManagementGrpcService &instance();

    QCoro::Task<spacepb::GetOverviewResponse> getOverview(QString currentNodeId);
    QCoro::Task<spacepb::SpaceMutationResponse> createSpace(QString name);
    QCoro::Task<spacepb::SpaceMutationResponse> renameSpace(QString spaceId, QString name);
    QCoro::Task<> deleteSpace(QString spaceId);
    QCoro::Task<> leaveSpace(QString spaceId);
    QCoro::Task<spacepb::CreateInviteResponse> createInvite(QString spaceId);
    QCoro::Task<spacepb::SpaceMutationResponse> acceptInvite(QString token);
    QCoro::Task<> unbindNode(QString nodeId);
    QCoro::Task<QList<spacepb::SpaceMember>> listMembers(QString spaceId);
    QCoro::Task<spacepb::SpaceMember> updateMemberRole(QString spaceId, QString userId, spacepb::SpaceRole role);
    QCoro::Task<> removeMember(QString spaceId, QString userId);
    QCoro::Task<spacepb::SpaceMember> setMemberRemark(QString spaceId, QString userId, QString remark);

private:
    // Checks the reply of one awaited call.
    template <typename Reply>
    QCoro::Task<Reply> call(QCoro::Task<Reply> pending);
    QCoro::Task<> operation(QCoro::Task<spacepb::OperationResponse> pending);

    std::shared_ptr<SpaceManagementClient> m_client;
};
