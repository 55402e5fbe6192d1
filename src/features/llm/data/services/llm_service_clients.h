/*
 * Declares the assistant clients as classes of virtual requests, together with the result structs
 * that some of those requests answer. Most requests take one message and return a QCoro task, so a
 * caller awaits the result and handles failure as an exception. Run events instead go to a
 * callback while the task runs, and two calls use a Stream, one for input and one for output.
 * Paged results carry their items along with what is needed to ask for the next part. The clients
 * declare no data members, so any state belongs to an override or to the caller, and one struct
 * gathers a shared pointer to each client.
 */
#pragma once

#include "core/async/stream.h"
#include "features/llm/data/services/run_event_watcher.h"
#include "features/llm/domain/models/runtime/runtime_models.h"
#include "protocol/llm/llm_messages.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

// The node agent's assistant services as the gateway calls them: one
// coroutine per request. The base forms are the channel-bound clients; in this
// edition taking the channel throws, so they never send. Tests override the
// requests they script.

struct ThreadPage
{
    QList<llmpb::Thread> threads;
    // Belongs to the list beside it: a caller that appends the threads should replace its stored
    // token in the same step, or the next request would start from an old position.
    QString nextPageToken;
};

struct ThreadCheckpointPage
{
    QList<llmpb::ThreadCheckpoint> checkpoints;
    QString nextPageToken;
};

struct ProjectInboxPage
{
    QList<llmpb::ProjectInboxItem> items;
    QString nextPageToken;
    // Not derived from items: a page built by hand reports 0 unread until this is set, even if
    // items is not empty.
    int unreadCount = 0;
};

// One page of a thread's collaboration messages; count travels with the page.
struct ThreadCollaborationPage
{
    QList<llmpb::AgentMessage> messages;
    QString nextPageToken;
    // Filled separately from messages, and nothing here ties it to messages.size(); code that
    // merges or builds pages has to set it.
    int count = 0;
};

// What the node agent plans for a memory bundle; planSha256 goes back with the import.
struct ProjectMemoryImportPlan
{
    // Not interchangeable with digest, although both are plain strings and the compiler would
    // accept a swap.
    QString planSha256;
    QString digest;
    // The counts are independent fields. A plan with 7 new and 3 duplicate entries does not get a
    // total of 10 by itself; whoever fills the struct sets all three.
    int totalCount = 0;
    int newCount = 0;
    int duplicateCount = 0;
    int retentionDays = 0;
};

struct ProjectMemoryPage
{
    QList<ProjectMemory> memories;
    // Paging here goes by a flag and a cursor, not by a token as in ThreadPage.
    bool hasMore = false;
    // Test it before dereferencing, even when hasMore is true, since the struct does not enforce
    // that the two agree.
    std::optional<llmpb::ProjectMemoryCursor> nextCursor;
};

// What a rebuild of the memory index looked at and mended.
struct ProjectMemoryIndexRebuildReport
{
    int scannedCount = 0;
    int repairedCount = 0;
};

struct ConfiguredPermissionProfilePage
{
    QList<llmpb::AgentConfiguredPermissionProfile> profiles;
    QString nextPageToken;
};

class LlmProjectClient
{
public:
    // Virtual, so that deleting an override through a pointer to this class also runs the
    // override's destructor.
    virtual ~LlmProjectClient();
    virtual QCoro::Task<llmpb::ListProjectsResponse> listProjects(llmpb::ListProjectsRequest request);
    virtual QCoro::Task<llmpb::GetProjectResponse> getProject(llmpb::GetProjectRequest request);
    virtual QCoro::Task<llmpb::UpdateProjectResponse> updateProject(llmpb::UpdateProjectRequest request);
    virtual QCoro::Task<llmpb::ProjectPurgeReport> deleteProject(llmpb::DeleteProjectRequest request);
    virtual QCoro::Task<llmpb::ApprovalReviewerCompatibilityStatus> validateApprovalReviewer(
        llmpb::ValidateApprovalReviewerRequest request);
    // An empty task carries no data: awaiting it tells only success or, by exception, failure.
    virtual QCoro::Task<> getProjectConceptGraph(llmpb::GetProjectConceptGraphRequest request);
    virtual QCoro::Task<ProjectMemoryPage> listProjectMemories(llmpb::ListProjectMemoriesRequest request);
    // First step of an import: the plan it answers supplies the planSha256 for
    // importProjectMemories, so it has to be awaited before that request is built.
    virtual QCoro::Task<ProjectMemoryImportPlan> previewProjectMemoryImport(
        llmpb::PreviewProjectMemoryImportRequest request);
    virtual QCoro::Task<> importProjectMemories(llmpb::ImportProjectMemoriesRequest request);
    virtual QCoro::Task<ProjectMemoryIndexRebuildReport> rebuildProjectMemoryIndex(
        llmpb::RebuildProjectMemoryIndexRequest request);
    virtual QCoro::Task<> setProjectMemoryTrust(llmpb::SetProjectMemoryTrustRequest request);
    virtual QCoro::Task<> correctProjectMemory(llmpb::CorrectProjectMemoryRequest request);
    virtual QCoro::Task<> revokeProjectMemory(llmpb::RevokeProjectMemoryRequest request);
    virtual QCoro::Task<> forgetProjectMemory(llmpb::ForgetProjectMemoryRequest request);
};

class LlmRunClient
{
public:
    virtual ~LlmRunClient();
    // By reference: the caller's copy is the only one, so its wipe reaches every secret.
    virtual QCoro::Task<llmpb::StartRunResponse> startRun(const llmpb::StartRunRequest &request);
    // A coroutine frame stores a reference parameter as a reference, so the request has to outlive
    // the task. Awaiting in the scope that owns the request is enough; keeping the task after
    // leaving that scope would dangle. The same holds for startRun, and a wipe of the request has
    // to wait until the await is over.
    virtual QCoro::Task<llmpb::StartRunResponse> regenerateRun(const llmpb::RegenerateRunRequest &request);
    // The run's snapshot as events, then its live events after a sequence.
    virtual QCoro::Task<> replayRunEvents(QString runId, RunEventEmit emit);
    // Takes up where a replay stopped: if the last event seen had sequence 41, passing 41 asks for
    // later events only. The caller therefore needs the replay's last sequence before it starts to
    // follow. Events arrive through emit, and the task itself answers nothing.
    virtual QCoro::Task<> followRunEvents(QString runId, qint64 afterSequence, RunEventEmit emit);
    virtual QCoro::Task<llmpb::GetRunResponse> getRun(llmpb::GetRunRequest request);
    virtual QCoro::Task<llmpb::ResolveRunStartResponse> resolveRunStart(llmpb::ResolveRunStartRequest request);
    virtual QCoro::Task<> cancelRun(llmpb::CancelRunRequest request);
    virtual QCoro::Task<llmpb::ListRunsResponse> listRuns(llmpb::ListRunsRequest request);
    virtual QCoro::Task<> getUsageAnalytics(llmpb::GetUsageAnalyticsRequest request);
    virtual QCoro::Task<> resolveRunApproval(llmpb::ResolveRunApprovalRequest request);
    virtual QCoro::Task<> listRunGuidance(llmpb::ListRunGuidanceRequest request);
    virtual QCoro::Task<> getRunWorkspace(llmpb::GetRunWorkspaceRequest request);
    virtual QCoro::Task<> getRunPlan(llmpb::GetRunPlanGraphRequest request);
    // Replies whose items this edition does not read answer their next page token.
    virtual QCoro::Task<QString> listRunPlanRevisions(llmpb::ListRunPlanRevisionsRequest request);
    virtual QCoro::Task<> getRunCostSummary(llmpb::GetRunCostSummaryRequest request);
    virtual QCoro::Task<> getRunRuntimeMetricsSummary(llmpb::GetRunRuntimeMetricsSummaryRequest request);
    virtual QCoro::Task<> getRunSkillSecretRequirements(llmpb::GetRunSkillSecretRequirementsRequest request);
    // The local path of the artifact or of its folder.
    virtual QCoro::Task<QString> resolveRunArtifactAccess(llmpb::ResolveRunArtifactAccessRequest request);
    virtual QCoro::Task<> listPendingRunApprovals(llmpb::ListPendingRunApprovalsRequest request);
    virtual QCoro::Task<> interruptRunSubAgent(llmpb::InterruptRunSubAgentRequest request);
    virtual QCoro::Task<> guideRunSubAgent(llmpb::GuideRunSubAgentRequest request);
    // Client streaming: the call listens to the frames and answers once.
    virtual QCoro::Task<llmpb::Attachment> uploadRunAttachment(Stream<llmpb::UploadRunAttachmentRequest> frames);
};

class LlmThreadClient
{
public:
    virtual ~LlmThreadClient();
    virtual QCoro::Task<ThreadPage> listThreads(llmpb::ListThreadsRequest request);
    virtual QCoro::Task<QList<llmpb::Thread>> listThreadTree(llmpb::ListThreadTreeRequest request);
    virtual QCoro::Task<QList<llmpb::Thread>> getThreadAncestry(llmpb::GetThreadAncestryRequest request);
    virtual QCoro::Task<llmpb::Thread> getThread(llmpb::GetThreadRequest request);
    virtual QCoro::Task<llmpb::Thread> createThread(llmpb::CreateThreadRequest request);
    virtual QCoro::Task<llmpb::Thread> forkThread(llmpb::ForkThreadRequest request);
    virtual QCoro::Task<llmpb::Thread> updateThread(llmpb::UpdateThreadRequest request);
    virtual QCoro::Task<llmpb::Thread> mutateThreadLifecycle(llmpb::MutateThreadLifecycleRequest request);
    virtual QCoro::Task<llmpb::ThreadPurgeResult> purgeThread(llmpb::PurgeThreadRequest request);
    virtual QCoro::Task<llmpb::ClearThreadMessagesResult> clearThreadMessages(
        llmpb::ClearThreadMessagesRequest request);
    virtual QCoro::Task<llmpb::ThreadCheckpoint> compactThread(llmpb::CompactThreadRequest request);
    virtual QCoro::Task<ThreadCheckpointPage> listThreadCheckpoints(llmpb::ListThreadCheckpointsRequest request);
    // Answers a preview only; the restore is a separate call with its own request type, and these
    // signatures do not force the preview to come first.
    virtual QCoro::Task<llmpb::ThreadCheckpointRestorePreview> previewThreadCheckpointRestore(
        llmpb::PreviewThreadCheckpointRestoreRequest request);
    virtual QCoro::Task<> restoreThreadCheckpoint(llmpb::RestoreThreadCheckpointRequest request);
    virtual QCoro::Task<llmpb::ThreadCheckpoint> retryThreadCheckpoint(llmpb::RetryThreadCheckpointRequest request);
    virtual QCoro::Task<llmpb::ListThreadMessagesResponse> listMessages(llmpb::ListThreadMessagesRequest request);
    virtual QCoro::Task<> rateMessage(llmpb::RateThreadMessageRequest request);
    virtual QCoro::Task<ThreadCollaborationPage> listThreadCollaboration(llmpb::ListThreadCollaborationRequest request);
    virtual QCoro::Task<int> markAgentMessagesRead(llmpb::MarkAgentMessagesReadRequest request);
    // Returns a Stream and no Task, so there is nothing to await at the call. The base form throws
    // right there, so a try block has to cover the call as well as the listening.
    virtual Stream<llmpb::AgentMessage> watchThreadCollaboration(llmpb::WatchThreadCollaborationRequest request);
};

class LlmGoalClient
{
public:
    virtual ~LlmGoalClient();
    // The next page token; the goals themselves are not read in this edition.
    virtual QCoro::Task<QString> listGoals(llmpb::ListGoalsRequest request);
    virtual QCoro::Task<> createGoal(llmpb::CreateGoalRequest request);
    virtual QCoro::Task<> updateGoal(llmpb::UpdateGoalRequest request);
    virtual QCoro::Task<> setGoalStatus(llmpb::SetGoalStatusRequest request);
};

class LlmProjectInboxClient
{
public:
    virtual ~LlmProjectInboxClient();
    virtual QCoro::Task<ProjectInboxPage> listProjectInbox(llmpb::ListProjectInboxRequest request);
    // Does not answer a new page, so a caller holding a ProjectInboxPage has to refresh or adjust
    // its unreadCount itself.
    virtual QCoro::Task<int> markProjectInboxItemsRead(llmpb::MarkProjectInboxItemsReadRequest request);
};

class LlmPermissionProfileClient
{
public:
    virtual ~LlmPermissionProfileClient();
    virtual QCoro::Task<ConfiguredPermissionProfilePage> listConfiguredPermissionProfiles(
        llmpb::ListConfiguredPermissionProfilesRequest request);
};

// The six clients the gateway binds once it is initialised.
struct LlmServiceClients
{
    // These pointers start out null, so the set has to be filled before a request is made through
    // it. Ownership is shared: a holder that copied a pointer keeps its client alive even after
    // this set is replaced.
    std::shared_ptr<LlmProjectClient> project;
    std::shared_ptr<LlmRunClient> run;
    std::shared_ptr<LlmThreadClient> thread;
    std::shared_ptr<LlmGoalClient> goal;
    std::shared_ptr<LlmProjectInboxClient> projectInbox;
    std::shared_ptr<LlmPermissionProfileClient> permissionProfile;
};
