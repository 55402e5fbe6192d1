#pragma once

#include "core/async/stream.h"
#include "core/connection/base_grpc_service.h"
#include "features/lan_sharing/domain/models/lan_compute_models.h"

#include <QCoro/QCoroTask>

#include <memory>

// The node agent's compute operations. A failed call throws
// GrpcTransportError. The base forms take the node-agent channel, which
// throws this edition's unavailable-service error before any request (the
// stream synchronously, so no stream exists).
class LanComputeClient
{
public:
    virtual ~LanComputeClient();
    virtual Stream<ComputeStatus> watchComputeStatus(computepb::WatchComputeStatusRequest request);
    virtual QCoro::Task<ComputeScheduleExplanation> explainComputeSchedule(computepb::ComputeCostDomain costDomain,
                                                                           QString modelId,
                                                                           computepb::ComputeOperation operation);
    virtual QCoro::Task<LanComputeReceiptAuditPage> listLanComputeReceipts(QString spaceId, int pageSize,
                                                                           qint64 beforeCompletedAtUnixMs,
                                                                           QString beforeExecutionId);
};

struct LanComputeReceiptQuery
{
    QString spaceId;
    int pageSize = 50;
    qint64 beforeCompletedAtUnixMs = 0;
    QString beforeExecutionId;
};

// Compute status, scheduling explanations and receipts, logged under "LanComputeGrpc".
class LanComputeGrpcService final : public BaseGrpcService
{
public:
    static constexpr int kMinPageSize = 1;
    static constexpr int kMaxPageSize = 200;

    explicit LanComputeGrpcService(std::shared_ptr<LanComputeClient> client);
    static LanComputeGrpcService &instance();

    // May throw instead of giving a stream.
    Stream<ComputeStatus> watchComputeStatus();
    QCoro::Task<ComputeScheduleExplanation> explainComputeSchedule(computepb::ComputeCostDomain costDomain,
                                                                   QString modelId,
                                                                   computepb::ComputeOperation operation);
    // The page size and the cursor are checked before the client is reached.
    QCoro::Task<LanComputeReceiptAuditPage> listLanComputeReceipts(LanComputeReceiptQuery query);

private:
    std::shared_ptr<LanComputeClient> m_client;
};
