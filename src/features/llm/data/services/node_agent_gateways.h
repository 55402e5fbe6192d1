#pragma once

#include "base/errors.h"
#include "core/connection/base_grpc_service.h"
#include "protocol/llm/llm_messages.h"

#include <QCoro/QCoroTask>

#include <QtCore/QHash>
#include <QtCore/QHashFunctions>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

// The connector, remote-control and execution-route services of the node
// agent. The base clients are the channel-bound forms: taking the channel
// throws in this edition. Tests pass their own.

class ConnectorClient
{
public:
    virtual ~ConnectorClient();
    virtual QCoro::Task<llmpb::ListConnectorActionsResponse> listConnectorActions(
        llmpb::ListConnectorActionsRequest request);
    virtual QCoro::Task<> startConnectorAction(llmpb::ConnectorAction action);
    virtual QCoro::Task<> cancelConnectorAction(llmpb::ConnectorAction action);
};

// What the screens ask of the connector service; tests put a fake behind
// `connectorGatewayProvider`.
class ConnectorGateway
{
public:
    virtual ~ConnectorGateway();
    virtual QCoro::Task<llmpb::ListConnectorActionsResponse> listActions(QString runId) = 0;
    // Starts an approved action; the action names its approval.
    virtual QCoro::Task<> startAction(llmpb::ConnectorAction action) = 0;
    virtual QCoro::Task<> cancelAction(llmpb::ConnectorAction action) = 0;
};

class ConnectorGrpcService final : public BaseGrpcService, public ConnectorGateway
{
public:
    static ConnectorGrpcService &instance();
    explicit ConnectorGrpcService(std::shared_ptr<ConnectorClient> client);

    QCoro::Task<llmpb::ListConnectorActionsResponse> listActions(QString runId) override;
    QCoro::Task<> startAction(llmpb::ConnectorAction action) override;
    QCoro::Task<> cancelAction(llmpb::ConnectorAction action) override;

private:
    std::shared_ptr<ConnectorClient> m_client;
};

// What a new pairing is made for: the project, its thread and the run.
struct RemotePairingScope
{
    QString projectId;
    QString threadId;
    QString runId;

    bool operator==(const RemotePairingScope &) const = default;
};

// A pairing made locally before the node agent hears of it.
struct RemotePairingDraft
{
    QString id;
    qint64 scopeFirst = 0;
    qint64 scopeSecond = 0;
    QString scopeText;
    QString pairingCode;
    RemotePairingScope scope;
};

class RemoteControlClient
{
public:
    virtual ~RemoteControlClient();
    virtual QCoro::Task<QList<llmpb::RemoteDevice>> listDevices();
    virtual QCoro::Task<llmpb::RemoteDevice> revokeDevice(QString deviceId, QString idempotencyKey);
    virtual QCoro::Task<llmpb::RemotePairingChallenge> createPairing(RemotePairingDraft draft);
};

class RemoteControlGrpcService final : public BaseGrpcService
{
public:
    static constexpr int kRevocationKeyLimit = 1024;
    static constexpr int kPairingCodeLength = 10;

    static RemoteControlGrpcService &instance();
    explicit RemoteControlGrpcService(std::shared_ptr<RemoteControlClient> client);

    QCoro::Task<QList<llmpb::RemoteDevice>> listDevices();
    // A repeated revocation of one device reuses its key.
    QCoro::Task<llmpb::RemoteDevice> revokeDevice(QString deviceId);
    std::optional<QString> revocationKey(const QString &deviceId) const;
    // Ten characters of the base32 alphabet, each drawn by the system's
    // secure generator.
    RemotePairingDraft createDraft(qint64 scopeFirst, qint64 scopeSecond, const QString &scopeText) const;
    // A draft for the run of a project's thread.
    RemotePairingDraft createDraft(const RemotePairingScope &scope) const;
    QCoro::Task<llmpb::RemotePairingChallenge> createPairing(RemotePairingDraft draft);

private:
    [[noreturn]] void rethrowMapped() const;

    std::shared_ptr<RemoteControlClient> m_client;
    QHash<QString, QString> m_revocationKeys;
    QList<QString> m_revocationOrder;
};

enum class ExecutionRouteFailureCode {
    transport,
    timeout,
    notFound,
    authorityChanged,
    unavailable,
    internal,
    protocolViolation
};

class ExecutionRouteFailure final : public AppException
{
public:
    explicit ExecutionRouteFailure(ExecutionRouteFailureCode code);
    ExecutionRouteFailureCode code() const noexcept { return m_code; }

private:
    ExecutionRouteFailureCode m_code;
};

// The account state under which a run's routes are read, with the project
// and thread the run belongs to.
struct ExecutionRouteAuthority
{
    QString runId;
    QString profileId;
    quint64 profileGeneration = 0;
    QString spaceId;
    quint64 spaceRevision = 0;
    QString projectId;
    QString threadId;

    bool operator==(const ExecutionRouteAuthority &) const = default;
};

template <>
struct std::hash<ExecutionRouteAuthority>
{
    std::size_t operator()(const ExecutionRouteAuthority &a) const noexcept
    {
        return static_cast<std::size_t>(qHashMulti(0, a.runId, a.profileId, a.profileGeneration, a.spaceId,
                                                   a.spaceRevision, a.projectId, a.threadId));
    }
};

class ExecutionRouteClient
{
public:
    virtual ~ExecutionRouteClient();
    virtual QCoro::Task<> listExecutionRoutesForRun(routepb::ListExecutionRoutesForRunRequest request);
};

class ExecutionRouteGrpcGateway final
{
public:
    explicit ExecutionRouteGrpcGateway(std::shared_ptr<ExecutionRouteClient> client = {});

    // Every failure arrives as an ExecutionRouteFailure.
    QCoro::Task<> listForRun(ExecutionRouteAuthority authority);

private:
    std::shared_ptr<ExecutionRouteClient> m_client;
};
