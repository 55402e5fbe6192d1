#pragma once

#include "core/state/providers.h"
#include "features/space_management/data/services/space_management_grpc_service.h"

#include <QCoro/QCoroTask>

extern const Provider<SpaceManagementGrpcService *> spaceManagementServiceProvider;

// The account's quota, spaces and machines. It follows the authentication
// status and reloads after each of its own successful operations; a failed
// operation propagates and leaves the overview as it was.
class SpaceOverviewNotifier final : public AsyncNotifier<spacepb::GetOverviewResponse>
{
public:
    QCoro::Task<spacepb::GetOverviewResponse> build() override;

    // Loading, then the fresh outcome; never throws.
    QCoro::Task<> refresh();

    QCoro::Task<> createSpace(QString name);
    QCoro::Task<> renameSpace(QString spaceId, QString name);
    QCoro::Task<> deleteSpace(QString spaceId);
    QCoro::Task<> leaveSpace(QString spaceId);
    QCoro::Task<> acceptInvite(QString token);
    QCoro::Task<> unbindNode(QString nodeId);

private:
    QCoro::Task<spacepb::GetOverviewResponse> load();
};

extern const AsyncNotifierProvider<SpaceOverviewNotifier> spaceOverviewProvider;
