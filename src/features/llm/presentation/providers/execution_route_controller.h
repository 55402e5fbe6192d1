#pragma once

#include "core/async/clock.h"
#include "core/connection/node_agent_connection.h"
#include "core/state/providers.h"
#include "features/llm/data/services/node_agent_gateways.h"
#include "features/llm/domain/models/runtime/run_workspace_records.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <memory>
#include <optional>

struct RunListAuthority;

enum class RouteReceiptState {
    resolved,
    reservingResources,
    executing,
    succeeded,
    failed,
    cancelled,
    timedOut,
    resultUnknown,
};

enum class ExecutionRouteKind { pending, local, lan, sharingNetworkPendingChoice, sharingNetwork };

// One route receipt as the section shows it. The controller reads the ids,
// the revision, the state and the integrity value.
struct ExecutionRouteReceiptView
{
    QString receiptId;
    QString runId;
    qint64 revision = 0;
    ExecutionRouteKind route = ExecutionRouteKind::pending;
    RouteReceiptState state = RouteReceiptState::resolved;
    RouteFailureStage failureStage = RouteFailureStage::unspecified;
    RouteFailureReason failureReason = RouteFailureReason::none;
    RouteCleanupState cleanupState = RouteCleanupState::notApplicable;
    RouteDhtChargeDisposition chargeDisposition = RouteDhtChargeDisposition::notApplicable;
    qint64 maximumChargeUnits = 0;
    qint64 usedChargeUnits = 0;
    qint64 requestBytesBudget = 0;
    qint64 responseBytesBudget = 0;
    qint64 queueMillisBudget = 0;
    qint64 executionMillisBudget = 0;
    qint64 cpuMillisBudget = 0;
    qint64 gpuBytesBudget = 0;
    QStringList attempts;
    QString digest;
    QByteArray integrity;

    bool isTerminal() const;
    bool operator==(const ExecutionRouteReceiptView &) const = default;
};

// The route receipts of a run; every failure is an ExecutionRouteFailure.
class ExecutionRouteGateway
{
public:
    virtual ~ExecutionRouteGateway();
    virtual QCoro::Task<QList<ExecutionRouteReceiptView>> listForRun(ExecutionRouteAuthority authority) = 0;
};

// Over ExecutionRouteGrpcGateway, whose replies carry no receipts this
// edition reads yet.
class GrpcExecutionRouteGateway final : public ExecutionRouteGateway
{
public:
    QCoro::Task<QList<ExecutionRouteReceiptView>> listForRun(ExecutionRouteAuthority authority) override;

private:
    ExecutionRouteGrpcGateway m_gateway;
};

struct ExecutionRoutePollPolicy
{
    std::chrono::milliseconds interval{2000};
    int maxPolls = 12;
};

enum class ExecutionRoutePhase { loading, reconciling, ready, failed };

struct ExecutionRouteViewState
{
    ExecutionRoutePhase phase = ExecutionRoutePhase::loading;
    QList<ExecutionRouteReceiptView> receipts;
    // Present only in phase failed.
    std::optional<ExecutionRouteFailureCode> failure;
    bool pollingExhausted = false;

    bool hasNonTerminal() const;
    bool operator==(const ExecutionRouteViewState &) const = default;
};

// None without a run-list authority, a canonical run id and a positive revision.
std::optional<ExecutionRouteAuthority> selectExecutionRouteAuthority(const std::optional<RunListAuthority> &runList,
                                                                     const QString &runId, qint64 spaceRevision);

// Receipts of one authority: reads, checks each reply against the receipts
// shown, polls while they move (at most the policy's count) and drops every
// result of an overtaken read or an authority that is no longer current.
class ExecutionRouteController final : public Notifier<ExecutionRouteViewState>
{
public:
    explicit ExecutionRouteController(const ExecutionRouteAuthority &authority);
    ~ExecutionRouteController() override;

    ExecutionRouteViewState build() override;
    // A forced read; the section's retry.
    void reload();

    // The accepted receipts of a reply; throws ExecutionRouteFailure(protocolViolation).
    static QList<ExecutionRouteReceiptView> acceptReply(const QList<ExecutionRouteReceiptView> &shown,
                                                        const QList<ExecutionRouteReceiptView> &reply,
                                                        const QString &runId);

private:
    bool isCurrent();
    bool isConnected();
    void readLater(bool forced);
    QCoro::Task<> read(bool forced);
    void scheduleNextPoll();
    void failWith(ExecutionRouteFailureCode code);
    void dropConnection();

    ExecutionRouteAuthority m_authority;
    std::unique_ptr<Timer> m_pollTimer;
    quint64 m_readGeneration = 0;
    int m_pollCount = 0;
    bool m_reading = false;
    bool m_rereadPending = false;
    std::optional<bool> m_connected;
};

extern const Provider<std::optional<ExecutionRouteAuthority>> currentExecutionRouteAuthorityProvider;
extern const NotifierProviderFamily<ExecutionRouteController, ExecutionRouteAuthority> executionRouteControllerProvider;
extern const Provider<std::optional<ExecutionRouteViewState>> currentExecutionRouteStateProvider;
extern const Provider<std::shared_ptr<ExecutionRouteGateway>> executionRouteGatewayProvider;
extern const Provider<NodeAgentConnectionStatus> executionRouteTransportProvider;
extern const Provider<ExecutionRoutePollPolicy> executionRoutePollPolicyProvider;
