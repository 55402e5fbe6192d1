/*
 * Puts gateways in front of the connector, remote control and execution route clients, whose base
 * requests throw instead of sending. A gateway method starts the client's task, awaits it and
 * turns transport errors into the application's own exceptions. The connector and remote control
 * gateways offer a shared instance built on first use, and the latter also remembers a revocation
 * key per device so that repeats reuse it. The route gateway reduces failures to a small set of
 * codes.
 */
#include "features/llm/data/services/node_agent_gateways.h"

#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"
#include "protocol/llm/connector_requests.h"
#include "protocol/llm/wire_text.h"

#include <QtCore/QRandomGenerator>

namespace {

[[noreturn]] void nodeAgentTakeChannel()
{
    nodeAgentChannel();
    // Keeps the [[noreturn]] promise even if the call above returns.
    throw StateError(kNodeAgentUnavailableText);
}

// Holds 26 letters and 6 digits, so indexes 0 to 31 are valid: 0 gives A, 26 gives 2 and 31 gives
// 7. The array's size is 33 because of the terminating null.
constexpr char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

} // namespace

ConnectorClient::~ConnectorClient() = default;

QCoro::Task<llmpb::ListConnectorActionsResponse> ConnectorClient::listConnectorActions(
    llmpb::ListConnectorActionsRequest request)
{
    Q_UNUSED(request);
    nodeAgentTakeChannel();
    // Makes the method a coroutine, so the exception waits in the task until co_await.
    co_return {};
}

QCoro::Task<> ConnectorClient::startConnectorAction(llmpb::ConnectorAction action)
{
    Q_UNUSED(action);
    nodeAgentTakeChannel();
    co_return;
}

QCoro::Task<> ConnectorClient::cancelConnectorAction(llmpb::ConnectorAction action)
{
    Q_UNUSED(action);
    nodeAgentTakeChannel();
    co_return;
}

ConnectorGateway::~ConnectorGateway() = default;

ConnectorGrpcService &ConnectorGrpcService::instance()
{
    // A function-local static is built once, on the first call, even when threads race for it.
    static ConnectorGrpcService service(std::make_shared<ConnectorClient>());
    return service;
}

ConnectorGrpcService::ConnectorGrpcService(std::shared_ptr<ConnectorClient> client)
    : BaseGrpcService(QStringLiteral("ConnectorGrpcService"))
    , m_client(std::move(client))
{
}

QCoro::Task<llmpb::ListConnectorActionsResponse> ConnectorGrpcService::listActions(QString runId)
{
    try {
        auto call = m_client->listConnectorActions(buildListConnectorActionsRequest(runId));
        // Awaited inside the try block, because the task's stored exception is rethrown here;
        // returning the task unawaited would bypass the mapping below.
        co_return co_await call;
    } catch (const GrpcTransportError &error) {
        throw handleGrpcError(error);
    }
}

QCoro::Task<> ConnectorGrpcService::startAction(llmpb::ConnectorAction action)
{
    try {
        auto call = m_client->startConnectorAction(std::move(action));
        co_await call;
    } catch (const GrpcTransportError &error) {
        throw handleGrpcError(error);
    }
}

QCoro::Task<> ConnectorGrpcService::cancelAction(llmpb::ConnectorAction action)
{
    try {
        auto call = m_client->cancelConnectorAction(std::move(action));
        co_await call;
    } catch (const GrpcTransportError &error) {
        throw handleGrpcError(error);
    }
}

RemoteControlClient::~RemoteControlClient() = default;

QCoro::Task<QList<llmpb::RemoteDevice>> RemoteControlClient::listDevices()
{
    nodeAgentTakeChannel();
    co_return {};
}

QCoro::Task<llmpb::RemoteDevice> RemoteControlClient::revokeDevice(QString deviceId, QString idempotencyKey)
{
    Q_UNUSED(deviceId);
    Q_UNUSED(idempotencyKey);
    nodeAgentTakeChannel();
    co_return {};
}

QCoro::Task<llmpb::RemotePairingChallenge> RemoteControlClient::createPairing(RemotePairingDraft draft)
{
    Q_UNUSED(draft);
    nodeAgentTakeChannel();
    co_return {};
}

RemoteControlGrpcService &RemoteControlGrpcService::instance()
{
    static RemoteControlGrpcService service(std::make_shared<RemoteControlClient>());
    return service;
}

RemoteControlGrpcService::RemoteControlGrpcService(std::shared_ptr<RemoteControlClient> client)
    : BaseGrpcService(QStringLiteral("RemoteControlGrpcService"))
    , m_client(std::move(client))
{
}

void RemoteControlGrpcService::rethrowMapped() const
{
    try {
        // Rethrows the exception being handled, so this method may be called only from within a
        // catch block; elsewhere a bare throw ends the program. Other exception types pass through
        // unchanged.
        throw;
    } catch (const GrpcTransportError &error) {
        throw handleGrpcError(error);
    }
}

QCoro::Task<QList<llmpb::RemoteDevice>> RemoteControlGrpcService::listDevices()
{
    try {
        auto call = m_client->listDevices();
        co_return co_await call;
    } catch (...) {
        rethrowMapped();
    }
}

std::optional<QString> RemoteControlGrpcService::revocationKey(const QString &deviceId) const
{
    // Looks up without inserting, so asking for a key never creates one. The answer is empty for a
    // device not yet revoked here or whose key was dropped.
    if (const auto it = m_revocationKeys.constFind(deviceId); it != m_revocationKeys.constEnd())
        return *it;
    return std::nullopt;
}

QCoro::Task<llmpb::RemoteDevice> RemoteControlGrpcService::revokeDevice(QString deviceId)
{
    // A repeat for the same device reuses its key, which marks both attempts as one operation. The
    // key is stored before the call and stays after a failure.
    if (!m_revocationKeys.contains(deviceId)) {
        // The map and the order list hold the same devices. At the limit the oldest entry leaves
        // both: with a limit of 3 and A, B, C stored, adding D drops A. A repeat does not move a
        // device back in the order. The limit must be at least 1, as takeFirst needs a non-empty
        // list.
        if (m_revocationOrder.size() >= kRevocationKeyLimit)
            m_revocationKeys.remove(m_revocationOrder.takeFirst());
        m_revocationKeys.insert(deviceId, freshRequestId());
        m_revocationOrder.append(deviceId);
    }
    try {
        auto call = m_client->revokeDevice(deviceId, m_revocationKeys.value(deviceId));
        co_return co_await call;
    } catch (...) {
        rethrowMapped();
    }
}

RemotePairingDraft RemoteControlGrpcService::createDraft(qint64 scopeFirst, qint64 scopeSecond,
                                                         const QString &scopeText) const
{
    QString code;
    code.reserve(kPairingCodeLength);
    // The upper bound of bounded(32) is exclusive, which matches the alphabet, and each character
    // adds 5 random bits. The system generator draws from the operating system's secure source.
    for (int i = 0; i < kPairingCodeLength; ++i)
        code.append(QLatin1Char(kBase32Alphabet[QRandomGenerator::system()->bounded(32)]));
    return RemotePairingDraft{freshRequestId(), scopeFirst, scopeSecond, scopeText, code, {}};
}

RemotePairingDraft RemoteControlGrpcService::createDraft(const RemotePairingScope &scope) const
{
    // Reuses the other overload for the request id and code; the zeros and empty text fill the
    // fields that scope replaces here.
    RemotePairingDraft draft = createDraft(0, 0, QString());
    draft.scope = scope;
    return draft;
}

QCoro::Task<llmpb::RemotePairingChallenge> RemoteControlGrpcService::createPairing(RemotePairingDraft draft)
{
    try {
        // The request id and code travel in the draft, so a caller that wants to repeat the same
        // pairing has to keep a copy and not create a new draft.
        auto call = m_client->createPairing(std::move(draft));
        co_return co_await call;
    } catch (...) {
        rethrowMapped();
    }
}

ExecutionRouteFailure::ExecutionRouteFailure(ExecutionRouteFailureCode code)
    : AppException(QStringLiteral("execution route read failed"))
    , m_code(code)
{
}

ExecutionRouteClient::~ExecutionRouteClient() = default;

QCoro::Task<> ExecutionRouteClient::listExecutionRoutesForRun(routepb::ListExecutionRoutesForRunRequest request)
{
    Q_UNUSED(request);
    nodeAgentTakeChannel();
    co_return;
}

// A null client is replaced by the base one, so m_client can be dereferenced without a check.
ExecutionRouteGrpcGateway::ExecutionRouteGrpcGateway(std::shared_ptr<ExecutionRouteClient> client)
    : m_client(client ? std::move(client) : std::make_shared<ExecutionRouteClient>())
{
}

namespace {

ExecutionRouteFailureCode routeFailureForStatus(int status)
{
    // Groups gRPC status codes by what the caller can act on. Status 14, gRPC's own "unavailable",
    // counts as transport, while 12, "unimplemented", becomes unavailable here.
    switch (status) {
    case 1:
    case 14:
        return ExecutionRouteFailureCode::transport;
    case 4:
        return ExecutionRouteFailureCode::timeout;
    case 5:
        return ExecutionRouteFailureCode::notFound;
    case 7:
    case 9:
    case 10:
    case 16:
        return ExecutionRouteFailureCode::authorityChanged;
    case 12:
        return ExecutionRouteFailureCode::unavailable;
    default:
        return ExecutionRouteFailureCode::internal;
    }
}

} // namespace

QCoro::Task<> ExecutionRouteGrpcGateway::listForRun(ExecutionRouteAuthority authority)
{
    std::optional<ExecutionRouteFailureCode> failure;
    try {
        // Built inside the try block, so a failure while making the request is reported as a route
        // failure too.
        const auto readAuthority = buildExecutionRouteReadAuthority(authority.profileId, authority.profileGeneration,
                                                                    authority.spaceId, authority.spaceRevision);
        auto call = m_client->listExecutionRoutesForRun(
            buildListExecutionRoutesForRunRequest(authority.runId, readAuthority, std::nullopt));
        co_await call;
    } catch (const ExecutionRouteFailure &) {
        // Has to come before the catch-all, which would replace the code already chosen with
        // internal.
        throw;
    } catch (const GrpcTransportError &error) {
        failure = routeFailureForStatus(error.statusCode());
    } catch (...) {
        failure = ExecutionRouteFailureCode::internal;
    }
    // Thrown after the handlers are done, so callers see only the code and not the original error.
    if (failure)
        throw ExecutionRouteFailure(*failure);
}
