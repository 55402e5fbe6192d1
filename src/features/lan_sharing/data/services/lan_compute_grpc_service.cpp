/*
 * Puts a checking and logging layer over a replaceable client for LAN compute calls. The two task
 * methods await the client and pass transport errors to a shared failure helper, while the status
 * stream is handed through untouched. The client's base methods only try to take the node agent
 * channel, so a working client has to override them.
 */
#include "features/lan_sharing/data/services/lan_compute_grpc_service.h"

#include "base/errors.h"
#include "core/connection/grpc_transport_error.h"
#include "core/log/log.h"
#include "features/lan_sharing/data/services/lan_grpc_failure.h"

namespace {

const TaggedLogger &computeLogger()
{
    static const TaggedLogger log(QStringLiteral("LanComputeGrpc"));
    return log;
}

// This service's failure line has no "code=".
[[noreturn]] void throwComputeFailure(const BaseGrpcService &service, const QString &operation,
                                      const GrpcTransportError &error)
{
    throwLanTransportFailure(service, computeLogger(), operation, error, LanFailureLine::withStatus);
}

// Accepts page sizes from 1 to 200, so 0 and 201 throw.
void checkReceiptQuery(const LanComputeReceiptQuery &query)
{
    if (query.pageSize < LanComputeGrpcService::kMinPageSize || query.pageSize > LanComputeGrpcService::kMaxPageSize)
        throw RangeError(QStringLiteral("Invalid value (pageSize): Not in inclusive range %1..%2: %3")
                             .arg(LanComputeGrpcService::kMinPageSize)
                             .arg(LanComputeGrpcService::kMaxPageSize)
                             .arg(query.pageSize));
    // Time and id form one cursor: both or neither. A time of 1000 with an id of only spaces
    // throws, since a blank id counts as missing.
    const bool hasTime = query.beforeCompletedAtUnixMs != 0;
    const bool hasId = !query.beforeExecutionId.trimmed().isEmpty();
    if (hasTime != hasId)
        throw ArgumentError(QStringLiteral("beforeCompletedAtUnixMs and beforeExecutionId must be provided together"));
}

} // namespace

LanComputeClient::~LanComputeClient() = default;

Stream<ComputeStatus> LanComputeClient::watchComputeStatus(computepb::WatchComputeStatusRequest)
{
    takeLiteNodeAgentChannel();
}

QCoro::Task<ComputeScheduleExplanation> LanComputeClient::explainComputeSchedule(computepb::ComputeCostDomain, QString,
                                                                                 computepb::ComputeOperation)
{
    takeLiteNodeAgentChannel();
    // Makes this body a coroutine, so the channel error is stored in the task and rethrown when
    // awaited. Without it the error would escape from the call itself.
    co_return {};
}

QCoro::Task<LanComputeReceiptAuditPage> LanComputeClient::listLanComputeReceipts(QString, int, qint64, QString)
{
    takeLiteNodeAgentChannel();
    co_return {};
}

LanComputeGrpcService::LanComputeGrpcService(std::shared_ptr<LanComputeClient> client)
    : BaseGrpcService(QStringLiteral("LanComputeGrpcService"))
    , m_client(std::move(client))
{
}

LanComputeGrpcService &LanComputeGrpcService::instance()
{
    // Created on first use and shared by later callers; initialisation of a local static is
    // thread-safe.
    static LanComputeGrpcService service(std::make_shared<LanComputeClient>());
    return service;
}

Stream<ComputeStatus> LanComputeGrpcService::watchComputeStatus()
{
    return m_client->watchComputeStatus(computepb::WatchComputeStatusRequest());
}

QCoro::Task<ComputeScheduleExplanation> LanComputeGrpcService::explainComputeSchedule(
    computepb::ComputeCostDomain costDomain, QString modelId, computepb::ComputeOperation operation)
{
    try {
        auto call = m_client->explainComputeSchedule(costDomain, std::move(modelId), operation);
        // Awaited inside the try block, because returning the task unawaited would let its error
        // bypass the handler.
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwComputeFailure(*this, QStringLiteral("explainComputeSchedule"), error);
    }
}

QCoro::Task<LanComputeReceiptAuditPage> LanComputeGrpcService::listLanComputeReceipts(LanComputeReceiptQuery query)
{
    // Also runs inside the coroutine, so a bad query surfaces when the task is awaited, not at the
    // call.
    checkReceiptQuery(query);
    try {
        auto call = m_client->listLanComputeReceipts(query.spaceId, query.pageSize, query.beforeCompletedAtUnixMs,
                                                     query.beforeExecutionId);
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throwComputeFailure(*this, QStringLiteral("listLanComputeReceipts"), error);
    }
}
