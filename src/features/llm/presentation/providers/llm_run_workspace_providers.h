#pragma once

#include "core/async/clock.h"
#include "core/async/stream.h"
#include "core/state/providers.h"
#include "features/llm/data/services/approval_resolution.h"
#include "features/llm/domain/models/runtime/run_info.h"
#include "features/llm/domain/models/runtime/runtime_models.h"
#include "features/llm/domain/models/runtime/stream_event.h"
#include "protocol/llm/llm_messages.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <optional>

// One signal of a watched run: a change, or the run's end.
struct RunWatchSignal
{
    QString runId;
    bool terminal = false;

    bool operator==(const RunWatchSignal &) const = default;
};

// What the run workspace reads of the node agent; tests override it.
class RunWorkspaceGateway
{
public:
    virtual ~RunWorkspaceGateway();
    virtual QCoro::Task<RunWorkspace> getRunWorkspace(QString runId) = 0;
    virtual QCoro::Task<RunPlan> getRunPlan(QString runId) = 0;
    virtual QCoro::Task<QList<RunPlanRevisionSummary>> listRunPlanRevisions(QString runId) = 0;
    virtual QCoro::Task<RunCostSummary> getRunCostSummary(QString runId) = 0;
    virtual QCoro::Task<QList<llmpb::ConnectorActionAuditRecord>> listConnectorActions(QString runId) = 0;
    virtual QCoro::Task<QList<RunApproval>> listPendingRunApprovals(QString projectId) = 0;
    virtual QCoro::Task<QList<ProjectMemory>> listProjectMemories(QString projectId, bool includeExpired, int pageSize,
                                                                  QList<ProjectMemoryStatus> statuses,
                                                                  QList<ProjectMemoryTrust> trustLevels) = 0;
    virtual QCoro::Task<ProjectConceptGraph> getProjectConceptGraph(QString projectId) = 0;
    virtual QCoro::Task<RunRuntimeMetricsSummary> getRunRuntimeMetricsSummary(QString threadId) = 0;
    virtual Stream<RunWatchSignal> watchRun(QString runId) = 0;
};

// Over the assistant and connector services. Replies whose records this
// edition does not read yet give empty values once a call returned.
class GrpcRunWorkspaceGateway final : public RunWorkspaceGateway
{
public:
    static GrpcRunWorkspaceGateway &instance();
    QCoro::Task<RunWorkspace> getRunWorkspace(QString runId) override;
    QCoro::Task<RunPlan> getRunPlan(QString runId) override;
    QCoro::Task<QList<RunPlanRevisionSummary>> listRunPlanRevisions(QString runId) override;
    QCoro::Task<RunCostSummary> getRunCostSummary(QString runId) override;
    QCoro::Task<QList<llmpb::ConnectorActionAuditRecord>> listConnectorActions(QString runId) override;
    QCoro::Task<QList<RunApproval>> listPendingRunApprovals(QString projectId) override;
    QCoro::Task<QList<ProjectMemory>> listProjectMemories(QString projectId, bool includeExpired, int pageSize,
                                                          QList<ProjectMemoryStatus> statuses,
                                                          QList<ProjectMemoryTrust> trustLevels) override;
    QCoro::Task<ProjectConceptGraph> getProjectConceptGraph(QString projectId) override;
    QCoro::Task<RunRuntimeMetricsSummary> getRunRuntimeMetricsSummary(QString threadId) override;
    // The run's events as signals; a run that cannot be resumed fails the stream.
    Stream<RunWatchSignal> watchRun(QString runId) override;
};

extern const Provider<RunWorkspaceGateway *> runWorkspaceGatewayProvider;

// The first run that can still go on ("running", "pending", "waiting_user").
std::optional<RunInfo> selectResumableRun(const QList<RunInfo> &runs);
// The resumable run, else the first; none for an empty list.
std::optional<QString> selectCurrentRunId(const QList<RunInfo> &runs);
// No entry, or a run that is over: no.
bool shouldWatchRun(const std::optional<RunInfo> &entry);
bool shouldStartRunWatch(const std::optional<QString> &activeExecutionRunId, const std::optional<RunInfo> &entry,
                         const std::optional<QString> &currentRunId);

// The active execution run, else the run list's choice.
extern const Provider<std::optional<QString>> currentRunIdProvider;
extern const Provider<bool> currentRunIsActiveProvider;
extern const StreamProvider<RunWatchSignal> currentRunWatcherProvider;

extern const FutureProvider<RunWorkspace> currentRunWorkspaceProvider;
extern const FutureProvider<RunPlan> currentRunPlanProvider;
extern const FutureProvider<RunCostSummary> currentRunCostSummaryProvider;
extern const FutureProvider<QList<llmpb::ConnectorActionAuditRecord>> currentConnectorActionsProvider;
extern const FutureProvider<QList<RunApproval>> pendingRunApprovalsProvider;
extern const FutureProvider<QList<ProjectMemory>> currentProjectMemoryCandidatesProvider;
extern const FutureProvider<ProjectConceptGraph> currentProjectConceptGraphProvider;
extern const FutureProvider<RunRuntimeMetricsSummary> currentProjectRuntimeMetricsProvider;
extern const FutureProviderFamily<QList<ProjectMemory>, QString> projectMemoryHistoryProvider;
extern const FutureProviderFamily<QList<RunPlanRevisionSummary>, QString> runPlanRevisionHistoryProvider;

class RunAutoApprovalNotifier final : public Notifier<bool>
{
public:
    explicit RunAutoApprovalNotifier(const QString &) {}
    bool build() override { return false; }
    void set(bool enabled) { setState(enabled); }
};

extern const NotifierProviderFamily<RunAutoApprovalNotifier, QString> runAutoApprovalProvider;

// Invalidates the run views, the run list first and the goals last.
void refreshRunWorkspace(ProviderContainer &container);

// Decides which stream events refresh the run views: the phases that wait
// for the user or end the run at once, other relevant events at most once
// per interval (dropped, not queued).
class RunWorkspaceRefreshPolicy final
{
public:
    explicit RunWorkspaceRefreshPolicy(Clock &clock,
                                       std::chrono::milliseconds minimumInterval = std::chrono::milliseconds(1200));

    // True when it refreshed.
    bool refreshForEvent(ProviderContainer &container, const StreamEvent &event);

    static bool needsImmediateRefresh(const StreamEvent &event);
    static bool isRelevant(const StreamEvent &event);

private:
    Clock &m_clock;
    std::chrono::milliseconds m_minimumInterval;
    std::optional<QDateTime> m_lastRefresh;
};

class RunApprovalResolutionGateway
{
public:
    virtual ~RunApprovalResolutionGateway();
    virtual QCoro::Task<> resolveRunApproval(QString approvalId, RunApprovalDecision decision, QString projectId,
                                             QString runId, QList<RunApprovalAnswerInput> answers = {}) = 0;
};

class RunSubAgentControlGateway
{
public:
    virtual ~RunSubAgentControlGateway();
    virtual QCoro::Task<> interruptRunSubAgent(QString requestId, QString runId, QString subAgentId) = 0;
    virtual QCoro::Task<> guideRunSubAgent(QString content, qint64 expectedRunVersion, QString requestId, QString runId,
                                           QString subAgentId) = 0;
};

extern const Provider<RunApprovalResolutionGateway *> runApprovalResolutionGatewayProvider;
extern const Provider<RunSubAgentControlGateway *> runSubAgentControlGatewayProvider;

QString runToolApprovalRiskReasonI18nKey(RunToolApprovalRiskReason reason);
