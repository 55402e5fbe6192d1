#pragma once

#include "core/async/clock.h"
#include "core/connection/base_grpc_service.h"
#include "features/llm/data/services/approval_resolution.h"
#include "features/llm/data/services/llm_gateways.h"
#include "features/llm/data/services/llm_service_clients.h"
#include "features/llm/data/services/run_start_recovery.h"
#include "features/llm/domain/models/goal/goal_models.h"
#include "features/llm/domain/models/runtime/run_info.h"
#include "features/llm/domain/models/runtime/runtime_models.h"
#include "features/llm/domain/models/runtime/stream_event.h"
#include "protocol/llm/goal_requests.h"
#include "protocol/llm/project_requests.h"
#include "protocol/llm/run_requests.h"
#include "protocol/llm/thread_requests.h"

#include <QCoro/QCoroTask>

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimeZone>

#include <functional>
#include <memory>
#include <optional>

class TaggedLogger;
class ThreadCollaborationGateway;

// A started, regenerated or resumed run: its id and its events. The caller
// owns the stream and cancels it to stop watching.
struct RunStreamSession
{
    QString runId;
    Stream<StreamEvent> events;
};

enum class RunReasoningEffortChoice { automatic, disabled, low, medium, high };
enum class RunCollaborationModeChoice { execute, plan, review };

enum class GoalRuntimeStatus { unspecified, active, paused, completed, cancelled };

// The goal a run works towards, as the start sends it.
struct GoalRuntime
{
    QString id;
    qint64 version = 0;
    std::optional<QDateTime> deadline;
    GoalRuntimeStatus status = GoalRuntimeStatus::unspecified;
    QString objective;
    // The run working on the goal now; empty when none.
    QString activeRunId;
    // The outcome summary written so far (the completion dialog starts from it).
    QString summary;
    QList<GoalRuntimeCriterion> criteria;
    std::optional<GoalBudgetValues> budget;
    bool unattendedContinuationEnabled = false;
    llmpb::GoalPriority priority = llmpb::GOAL_PRIORITY_UNSPECIFIED;
    QList<GoalRuntimeConstraint> constraints;
    GoalPermissionProfile permissionProfile;

    bool operator==(const GoalRuntime &) const = default;
};

// A checked memory file and the plan the node agent made for it; importing
// sends the bundle parsed again from the bytes and the plan's digest.
struct ProjectMemoryImportPreview
{
    QByteArray bundleBytes;
    ProjectMemoryImportPlan plan;
};

struct RunStartInput
{
    std::optional<QList<llmpb::Attachment>> attachments;
    RunCollaborationModeChoice collaborationMode = RunCollaborationModeChoice::execute;
    std::optional<GoalRuntime> goal;
    RunInputBinding inputBinding;
    RunReasoningEffortChoice reasoningEffort = RunReasoningEffortChoice::automatic;
    QString requestId;
    QStringList selectedSkillIds;
    QStringList selectedToolIds;
    QList<SkillSecretInputFields> skillSecretInputs;
    QString threadId;
    QString userMessage;
    bool webSearchEnabled = false;
};

// The run operations the message list uses; LLMGrpcService implements them,
// tests override llmRunServiceProvider with a fake.
class LLMRunService
{
public:
    virtual ~LLMRunService();
    virtual QCoro::Task<llmpb::ListThreadMessagesResponse> listMessages(std::optional<QString> pageToken,
                                                                        QString threadId) = 0;
    virtual QCoro::Task<> rateMessage(QString messageId, int rating, QString threadId) = 0;
    virtual QCoro::Task<RunStreamSession> startRunStream(RunStartInput input) = 0;
    virtual QCoro::Task<RunStreamSession> regenerateRunStream(QString requestId, QList<SkillSecretInputFields> secrets,
                                                              QString sourceRunId) = 0;
    virtual RunStreamSession resumeRunStream(const QString &runId) = 0;
    virtual QCoro::Task<> cancelRun(QString runId) = 0;
    virtual std::optional<PendingRunStart> pendingRunStart(const QString &threadId) const = 0;
    virtual QCoro::Task<bool> reconcilePendingRunStart(QString threadId) = 0;
    virtual QCoro::Task<QList<RunInfo>> listRuns(int pageSize, QString threadId) = 0;
    virtual QCoro::Task<RunInfo> getRunInfo(QString runId) = 0;
    virtual QCoro::Task<QList<SkillSecretInputRequirement>> getRunSkillSecretRequirements(QString sourceRunId) = 0;
    // A local path for a run's output file, or for the folder that holds it.
    virtual QCoro::Task<QString> resolveRunArtifactAccess(QString artifactId, bool containingDirectory) = 0;
};

// The one gateway of the assistant to the node agent. In this edition it never
// becomes initialised: every operation fails first with the connector's text.
// A gateway built with clients is bound at once (the tests' seam).
class LLMGrpcService final : public BaseGrpcService,
                             public ProjectGateway,
                             public ThreadGateway,
                             public ProjectInboxGateway,
                             public ApprovalReviewerCompatibilityGateway,
                             public PermissionProfileGateway,
                             public LLMRunService
{
    Q_DISABLE_COPY_MOVE(LLMGrpcService)

public:
    static LLMGrpcService &instance();
    LLMGrpcService(LlmServiceClients clients, TimerFactory &timers);
    ~LLMGrpcService() override;

    QCoro::Task<> initialize();
    bool isInitialized() const noexcept { return m_initialized; }

    // Projects
    QCoro::Task<llmpb::ListProjectsResponse> listProjects(QString pageToken) override;
    QCoro::Task<llmpb::GetProjectResponse> getProject(QString projectId) override;
    QCoro::Task<llmpb::UpdateProjectResponse> updateProject(QString projectId, ProjectUpdate update) override;
    QCoro::Task<llmpb::ProjectPurgeReport> deleteProject(QString projectId, QString requestId,
                                                         llmpb::ProjectWorkspaceDisposition disposition) override;
    QCoro::Task<llmpb::ApprovalReviewerCompatibilityStatus> validateApprovalReviewer(QString providerId) override;

    // Threads
    QCoro::Task<QList<llmpb::Thread>> listProjectThreads(
        QString projectId, llmpb::ThreadLifecycleFilter filter = llmpb::THREAD_LIFECYCLE_FILTER_UNSPECIFIED) override;
    QCoro::Task<QList<llmpb::Thread>> listUserThreads(QString projectId) override;
    QCoro::Task<QList<llmpb::Thread>> listThreadTree(QString projectId) override;
    QCoro::Task<QList<llmpb::Thread>> getThreadAncestry(QString threadId) override;
    QCoro::Task<llmpb::Thread> createUserThread(QString projectId, QString requestId, QString title) override;
    QCoro::Task<llmpb::Thread> forkThread(QString requestId, QString sourceThreadId, QString throughMessageId,
                                          QString title) override;
    QCoro::Task<llmpb::Thread> renameThread(qint64 expectedVersion, QString threadId, QString title) override;
    // Exactly one of a built-in profile and a configured profile id.
    QCoro::Task<llmpb::Thread> setThreadPermissionProfile(qint64 expectedVersion, ThreadPermissionProfileChoice profile,
                                                          QString threadId) override;
    QCoro::Task<llmpb::Thread> setThreadToolApprovalPolicy(qint64 expectedVersion,
                                                           llmpb::ThreadToolApprovalPolicy policy,
                                                           QString threadId) override;
    QCoro::Task<llmpb::Thread> setThreadMemoryMode(qint64 expectedVersion, llmpb::ThreadMemoryMode mode,
                                                   QString threadId) override;
    QCoro::Task<llmpb::Thread> mutateThreadLifecycle(llmpb::ThreadLifecycleAction action, qint64 expectedVersion,
                                                     QString requestId, QString threadId) override;
    QCoro::Task<llmpb::ThreadPurgeResult> purgeThread(qint64 expectedVersion, QString requestId,
                                                      llmpb::ThreadPurgeScope scope, QString threadId) override;
    QCoro::Task<llmpb::ClearThreadMessagesResult> clearThreadMessages(qint64 expectedVersion, QString requestId,
                                                                      QString threadId) override;
    QCoro::Task<llmpb::ThreadCheckpoint> compactThread(qint64 expectedThreadVersion, QString threadId,
                                                       QString requestId = {}) override;
    QCoro::Task<QList<llmpb::ThreadCheckpoint>> listThreadCheckpoints(QString threadId) override;
    QCoro::Task<llmpb::ThreadCheckpointRestorePreview> previewThreadCheckpointRestore(QString checkpointId,
                                                                                      QString threadId) override;
    QCoro::Task<> restoreThreadCheckpoint(QString checkpointId, qint64 expectedHistoryRevision,
                                          qint64 expectedThreadVersion, QString requestId, QString threadId) override;
    QCoro::Task<llmpb::ThreadCheckpoint> retryThreadCheckpoint(qint64 expectedThreadVersion, QString failedCheckpointId,
                                                               QString requestId, QString threadId) override;
    QCoro::Task<llmpb::ListThreadMessagesResponse> listMessages(std::optional<QString> pageToken,
                                                                QString threadId) override;
    QCoro::Task<> rateMessage(QString messageId, int rating, QString threadId) override;
    QCoro::Task<QList<llmpb::AgentConfiguredPermissionProfile>> listConfiguredPermissionProfiles() override;

    // Project inbox
    QCoro::Task<ProjectInboxPage> listProjectInbox(QList<llmpb::ProjectInboxItemKind> kinds, QString pageToken,
                                                   QString projectId, bool unreadOnly) override;
    QCoro::Task<int> markProjectInboxItemsRead(QStringList itemIds, QString projectId) override;

    // Run start and recovery
    QCoro::Task<RunStreamSession> startRunStream(RunStartInput input) override;
    QCoro::Task<RunStreamSession> regenerateRunStream(QString requestId, QList<SkillSecretInputFields> secrets,
                                                      QString sourceRunId) override;
    RunStreamSession resumeRunStream(const QString &runId) override;
    QCoro::Task<> cancelRun(QString runId) override;
    std::optional<PendingRunStart> pendingRunStart(const QString &threadId) const override;
    QCoro::Task<bool> reconcilePendingRunStart(QString threadId) override;

    // Run queries and approvals
    QCoro::Task<QList<RunInfo>> listRuns(int pageSize, QString threadId) override;
    QCoro::Task<RunInfo> getRunInfo(QString runId) override;
    QCoro::Task<> getRunWorkspace(QString runId);
    QCoro::Task<> getRunPlan(QString runId);
    QCoro::Task<> listRunPlanRevisions(QString runId);
    QCoro::Task<> getRunCostSummary(QString runId);
    QCoro::Task<> getRunRuntimeMetricsSummary(QString threadId);
    QCoro::Task<> getUsageAnalytics(int days, int utcOffsetSeconds);
    // The reply's records are not read in this edition: empty once it returned.
    QCoro::Task<QList<SkillSecretInputRequirement>> getRunSkillSecretRequirements(QString sourceRunId) override;
    QCoro::Task<QString> resolveRunArtifactAccess(QString artifactId, bool containingDirectory) override;
    QCoro::Task<> listPendingRunApprovals(QString projectId);
    QCoro::Task<> resolveRunApproval(QString approvalId, RunApprovalDecision decision, QString projectId, QString runId,
                                     QList<RunApprovalAnswerInput> answers = {});
    int approvalRequestIdCount() const { return m_approvalRequestIds.size(); }
    QCoro::Task<> interruptRunSubAgent(QString requestId, QString runId, QString subAgentId);
    QCoro::Task<> guideRunSubAgent(QString content, qint64 expectedRunVersion, QString requestId, QString runId,
                                   QString subAgentId);

    // Project memory
    QCoro::Task<QList<ProjectMemory>> listProjectMemories(
        QString projectId, bool includeExpired = false, int pageSize = 50,
        QList<ProjectMemoryStatus> statuses = {ProjectMemoryStatus::active},
        QList<ProjectMemoryTrust> trustLevels = {});
    QCoro::Task<ProjectMemoryPage> listProjectMemoriesPage(std::optional<llmpb::ProjectMemoryCursor> cursor,
                                                           bool includeExpired, int pageSize, QString projectId,
                                                           QList<ProjectMemoryStatus> statuses,
                                                           QList<ProjectMemoryTrust> trustLevels);
    QCoro::Task<> getProjectConceptGraph(QString projectId);
    QCoro::Task<ProjectMemoryImportPreview> previewProjectMemoryImport(QByteArray bytes, QString projectId);
    QCoro::Task<> importProjectMemories(ProjectMemoryImportPreview preview, QString projectId);
    QCoro::Task<ProjectMemoryIndexRebuildReport> rebuildProjectMemoryIndex(QString projectId);
    QCoro::Task<> setProjectMemoryTrust(ProjectMemory memory, QString projectId);
    QCoro::Task<> revokeProjectMemory(ProjectMemory memory, QString projectId);
    QCoro::Task<> correctProjectMemory(QString correctedText, ProjectMemory memory, QString projectId);
    QCoro::Task<> forgetProjectMemory(ProjectMemory memory, QString projectId);

    // Attachments
    QCoro::Task<llmpb::Attachment> uploadRunAttachment(llmpb::AttachmentKind kind, QString mimeType, QString name,
                                                       QString path, QString projectId, qint64 size);

    // Goals and guidance
    QCoro::Task<> listGoals(QString projectId);
    QCoro::Task<> createGoal(QString projectId, GoalDefinition goal);
    QCoro::Task<> updateGoal(GoalRuntime goal, GoalDefinition definition, bool unattendedContinuationEnabled);
    QCoro::Task<> setGoalStatus(std::optional<GoalCompletion> completion, GoalRuntime goal, GoalRuntimeStatus status);
    QCoro::Task<> listRunGuidance(QString runId);
    // Reads the run first; the guidance request itself is not sent in this edition.
    QCoro::Task<> guideRun(QList<llmpb::Attachment> attachments, QString content, QString mode, QString runId);

    ThreadCollaborationGateway &threadCollaboration();

    // For the collaboration gateway: binds on first use, then the thread client.
    QCoro::Task<> ensureInitialized();
    LlmThreadClient &threadClient() const;

private:
    LLMGrpcService();

    LlmProjectClient &projectClient() const;
    LlmRunClient &runClient() const;
    LlmGoalClient &goalClient() const;
    LlmProjectInboxClient &projectInboxClient() const;
    LlmPermissionProfileClient &permissionProfileClient() const;
    [[noreturn]] void throwLogged(const QString &operation) const;
    Stream<StreamEvent> runEvents(const QString &runId, bool replaySnapshotFirst);
    QCoro::Task<llmpb::Thread> updateThread(qint64 expectedVersion, QString threadId, ThreadChange change, bool valid,
                                            const char *message);

    static const TaggedLogger &logger();

    bool m_initialized = false;
    LlmServiceClients m_clients;
    TimerFactory &m_timers;
    RunStartRecovery m_runStarts;
    ApprovalRequestIds m_approvalRequestIds;
    std::unique_ptr<ThreadCollaborationGateway> m_collaboration;
};

// Pages of a thread's runs under strict checks: ids canonical, a repeated run
// byte-identical to its first copy, page tokens normalised and advancing.
// Breaches fail the whole read with a StateError.
using CanonicalRunPageFetch = std::function<QCoro::Task<llmpb::ListRunsResponse>(const QString &pageToken)>;
QCoro::Task<QList<RunInfo>> collectCanonicalRunPages(CanonicalRunPageFetch fetch, const BaseGrpcService &service);

// Gathers the pages of a list: `page` fetches the page of a token and returns
// the next one; it starts from the empty token and stops at an empty token or
// one already seen, which would loop forever.
using PageTokenFetch = std::function<QCoro::Task<QString>(const QString &pageToken)>;
QCoro::Task<> followPageTokens(PageTokenFetch page);

// The whole minutes of an offset from UTC, truncated toward zero.
int utcOffsetMinutes(int utcOffsetSeconds);
