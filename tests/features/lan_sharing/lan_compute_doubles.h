/*
 * Answers compute calls from values a test sets beforehand: public fields pick an answer, a
 * failure or, for explanations, a reply held until the test gives it, while a counter and a call
 * log show what was asked. The fields are read when a call runs, so they must be set before it.
 */
#pragma once

#include "base/errors.h"
#include "core/connection/grpc_transport_error.h"
#include "features/lan_sharing/data/services/lan_compute_grpc_service.h"

#include "support/pending_replies.h"

#include <QtCore/QStringList>

#include <memory>

// The node agent's compute operations answered by the test.
class FakeLanComputeClient final : public LanComputeClient
{
public:
    Stream<ComputeStatus> watchComputeStatus(computepb::WatchComputeStatusRequest) override
    {
        // Counted before the throw, so failed opens are included. Each successful open destroys
        // the previous controller, so a test must fetch the pointer again after a reopen.
        ++watches;
        if (throwOnWatch)
            throw StateError(QStringLiteral("no stream"));
        controller = std::make_unique<StreamController<ComputeStatus>>();
        return controller->stream();
    }
    QCoro::Task<ComputeScheduleExplanation> explainComputeSchedule(computepb::ComputeCostDomain, QString modelId,
                                                                   computepb::ComputeOperation) override
    {
        // Logged before a failure is raised. explainFailure is tested ahead of holdExplanations
        // and wins when both are set.
        calls << QStringLiteral("explain:") + modelId;
        if (explainFailure)
            throw GrpcTransportError(14, QStringLiteral("down"));
        if (holdExplanations) {
            ComputeScheduleExplanation held = co_await explanations.wait();
            co_return held;
        }
        const ComputeScheduleExplanation answer = explanation;
        co_return answer;
    }
    QCoro::Task<LanComputeReceiptAuditPage> listLanComputeReceipts(QString spaceId, int pageSize, qint64 beforeMs,
                                                                   QString beforeId) override
    {
        // Space "space-1", size 20, beforeMs 0 and an empty beforeId log "list:space-1:20:0:".
        calls << QStringLiteral("list:%1:%2:%3:%4").arg(spaceId).arg(pageSize).arg(beforeMs).arg(beforeId);
        if (listFailure)
            throw GrpcTransportError(14, QStringLiteral("down"));
        const LanComputeReceiptAuditPage answer = page;
        co_return answer;
    }

    int watches = 0;
    bool throwOnWatch = false;
    bool explainFailure = false;
    bool holdExplanations = false;
    bool listFailure = false;
    QStringList calls;
    ComputeScheduleExplanation explanation;
    LanComputeReceiptAuditPage page;
    std::unique_ptr<StreamController<ComputeStatus>> controller;
    PendingReplies<ComputeScheduleExplanation> explanations;
};
