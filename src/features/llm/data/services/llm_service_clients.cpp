#include "features/llm/data/services/llm_service_clients.h"

#include "core/connection/node_agent_connection.h"
#include "core/utils/errors.h"

namespace {

// Taking the channel throws in this edition; nothing past it is ever reached.
[[noreturn]] void takeChannel()
{
    nodeAgentChannel();
    throw StateError(kNodeAgentUnavailableText);
}

} // namespace

LlmProjectClient::~LlmProjectClient() = default;

QCoro::Task<> LlmProjectClient::validateApprovalReviewer(llmpb::ValidateApprovalReviewerRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmProjectClient::getProjectConceptGraph(llmpb::GetProjectConceptGraphRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmProjectClient::importProjectMemories(llmpb::ImportProjectMemoriesRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmProjectClient::rebuildProjectMemoryIndex(llmpb::RebuildProjectMemoryIndexRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmProjectClient::setProjectMemoryTrust(llmpb::SetProjectMemoryTrustRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmProjectClient::forgetProjectMemory(llmpb::ForgetProjectMemoryRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<llmpb::ListProjectsResponse> LlmProjectClient::listProjects(llmpb::ListProjectsRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::ListProjectsResponse{};
}

QCoro::Task<llmpb::GetProjectResponse> LlmProjectClient::getProject(llmpb::GetProjectRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::GetProjectResponse{};
}

QCoro::Task<llmpb::UpdateProjectResponse> LlmProjectClient::updateProject(llmpb::UpdateProjectRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::UpdateProjectResponse{};
}

QCoro::Task<llmpb::ProjectPurgeReport> LlmProjectClient::deleteProject(llmpb::DeleteProjectRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::ProjectPurgeReport{};
}

QCoro::Task<ProjectMemoryPage> LlmProjectClient::listProjectMemories(llmpb::ListProjectMemoriesRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return ProjectMemoryPage{};
}

QCoro::Task<QString> LlmProjectClient::previewProjectMemoryImport(llmpb::PreviewProjectMemoryImportRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return QString();
}

QCoro::Task<> LlmProjectClient::correctProjectMemory(llmpb::CorrectProjectMemoryRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmProjectClient::revokeProjectMemory(llmpb::RevokeProjectMemoryRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

LlmRunClient::~LlmRunClient() = default;

QCoro::Task<> LlmRunClient::getRunWorkspace(llmpb::GetRunWorkspaceRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmRunClient::getRunPlan(llmpb::GetRunPlanGraphRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<QString> LlmRunClient::listRunPlanRevisions(llmpb::ListRunPlanRevisionsRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return QString();
}

QCoro::Task<> LlmRunClient::getRunCostSummary(llmpb::GetRunCostSummaryRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmRunClient::getRunRuntimeMetricsSummary(llmpb::GetRunRuntimeMetricsSummaryRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmRunClient::getRunSkillSecretRequirements(llmpb::GetRunSkillSecretRequirementsRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<QString> LlmRunClient::resolveRunArtifactAccess(llmpb::ResolveRunArtifactAccessRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return QString();
}

QCoro::Task<> LlmRunClient::listPendingRunApprovals(llmpb::ListPendingRunApprovalsRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmRunClient::interruptRunSubAgent(llmpb::InterruptRunSubAgentRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmRunClient::guideRunSubAgent(llmpb::GuideRunSubAgentRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<llmpb::StartRunResponse> LlmRunClient::startRun(const llmpb::StartRunRequest &request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::StartRunResponse{};
}

QCoro::Task<llmpb::StartRunResponse> LlmRunClient::regenerateRun(const llmpb::RegenerateRunRequest &request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::StartRunResponse{};
}

QCoro::Task<> LlmRunClient::replayRunEvents(QString runId, RunEventEmit emit)
{
    Q_UNUSED(runId);
    Q_UNUSED(emit);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmRunClient::followRunEvents(QString runId, qint64 afterSequence, RunEventEmit emit)
{
    Q_UNUSED(runId);
    Q_UNUSED(afterSequence);
    Q_UNUSED(emit);
    takeChannel();
    co_return;
}

QCoro::Task<llmpb::GetRunResponse> LlmRunClient::getRun(llmpb::GetRunRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::GetRunResponse{};
}

QCoro::Task<llmpb::ResolveRunStartResponse> LlmRunClient::resolveRunStart(llmpb::ResolveRunStartRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::ResolveRunStartResponse{};
}

QCoro::Task<> LlmRunClient::cancelRun(llmpb::CancelRunRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<llmpb::ListRunsResponse> LlmRunClient::listRuns(llmpb::ListRunsRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::ListRunsResponse{};
}

QCoro::Task<> LlmRunClient::getUsageAnalytics(llmpb::GetUsageAnalyticsRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmRunClient::resolveRunApproval(llmpb::ResolveRunApprovalRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmRunClient::listRunGuidance(llmpb::ListRunGuidanceRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<llmpb::Attachment> LlmRunClient::uploadRunAttachment(Stream<llmpb::UploadRunAttachmentRequest> frames)
{
    Q_UNUSED(frames);
    takeChannel();
    co_return llmpb::Attachment{};
}

LlmThreadClient::~LlmThreadClient() = default;

QCoro::Task<QList<llmpb::Thread>> LlmThreadClient::listThreadTree(llmpb::ListThreadTreeRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return QList<llmpb::Thread>{};
}

QCoro::Task<QList<llmpb::Thread>> LlmThreadClient::getThreadAncestry(llmpb::GetThreadAncestryRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return QList<llmpb::Thread>{};
}

QCoro::Task<llmpb::ThreadPurgeResult> LlmThreadClient::purgeThread(llmpb::PurgeThreadRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::ThreadPurgeResult{};
}

QCoro::Task<llmpb::ClearThreadMessagesResult> LlmThreadClient::clearThreadMessages(llmpb::ClearThreadMessagesRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::ClearThreadMessagesResult{};
}

QCoro::Task<> LlmThreadClient::rateMessage(llmpb::RateThreadMessageRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<ThreadPage> LlmThreadClient::listThreads(llmpb::ListThreadsRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return ThreadPage{};
}


QCoro::Task<llmpb::Thread> LlmThreadClient::getThread(llmpb::GetThreadRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::Thread{};
}

QCoro::Task<llmpb::Thread> LlmThreadClient::createThread(llmpb::CreateThreadRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::Thread{};
}

QCoro::Task<llmpb::Thread> LlmThreadClient::forkThread(llmpb::ForkThreadRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::Thread{};
}

QCoro::Task<llmpb::Thread> LlmThreadClient::updateThread(llmpb::UpdateThreadRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::Thread{};
}

QCoro::Task<llmpb::Thread> LlmThreadClient::mutateThreadLifecycle(llmpb::MutateThreadLifecycleRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::Thread{};
}

QCoro::Task<llmpb::ThreadCheckpoint> LlmThreadClient::compactThread(llmpb::CompactThreadRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::ThreadCheckpoint{};
}

QCoro::Task<ThreadCheckpointPage> LlmThreadClient::listThreadCheckpoints(llmpb::ListThreadCheckpointsRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return ThreadCheckpointPage{};
}

QCoro::Task<llmpb::ThreadCheckpointRestorePreview> LlmThreadClient::previewThreadCheckpointRestore(llmpb::PreviewThreadCheckpointRestoreRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::ThreadCheckpointRestorePreview{};
}

QCoro::Task<> LlmThreadClient::restoreThreadCheckpoint(llmpb::RestoreThreadCheckpointRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<llmpb::ThreadCheckpoint> LlmThreadClient::retryThreadCheckpoint(llmpb::RetryThreadCheckpointRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::ThreadCheckpoint{};
}

QCoro::Task<llmpb::ListThreadMessagesResponse> LlmThreadClient::listMessages(llmpb::ListThreadMessagesRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return llmpb::ListThreadMessagesResponse{};
}

QCoro::Task<> LlmThreadClient::listThreadCollaboration(llmpb::ListThreadCollaborationRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<int> LlmThreadClient::markAgentMessagesRead(llmpb::MarkAgentMessagesReadRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return int{};
}

Stream<llmpb::AgentMessage> LlmThreadClient::watchThreadCollaboration(llmpb::WatchThreadCollaborationRequest request)
{
    Q_UNUSED(request);
    takeChannel();
}

LlmGoalClient::~LlmGoalClient() = default;

QCoro::Task<QString> LlmGoalClient::listGoals(llmpb::ListGoalsRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return QString();
}

QCoro::Task<> LlmGoalClient::createGoal(llmpb::CreateGoalRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmGoalClient::updateGoal(llmpb::UpdateGoalRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

QCoro::Task<> LlmGoalClient::setGoalStatus(llmpb::SetGoalStatusRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return;
}

LlmProjectInboxClient::~LlmProjectInboxClient() = default;

QCoro::Task<ProjectInboxPage> LlmProjectInboxClient::listProjectInbox(llmpb::ListProjectInboxRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return ProjectInboxPage{};
}

QCoro::Task<int> LlmProjectInboxClient::markProjectInboxItemsRead(llmpb::MarkProjectInboxItemsReadRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return int{};
}

LlmPermissionProfileClient::~LlmPermissionProfileClient() = default;

QCoro::Task<ConfiguredPermissionProfilePage> LlmPermissionProfileClient::listConfiguredPermissionProfiles(
    llmpb::ListConfiguredPermissionProfilesRequest request)
{
    Q_UNUSED(request);
    takeChannel();
    co_return ConfiguredPermissionProfilePage{};
}
