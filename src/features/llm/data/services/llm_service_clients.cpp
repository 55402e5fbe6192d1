#include "features/llm/data/services/llm_service_clients.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"

#include <type_traits>

namespace {

// Taking the channel throws in this edition; nothing past it is ever reached.
[[noreturn]] void takeChannel()
{
    nodeAgentChannel();
    throw StateError(kNodeAgentUnavailableText);
}

// The base form of every request: fails as taking the channel does.
template <typename T>
QCoro::Task<T> unavailable()
{
    takeChannel();
    if constexpr (std::is_void_v<T>)
        co_return;
    else
        co_return T{};
}

} // namespace

LlmProjectClient::~LlmProjectClient() = default;

QCoro::Task<llmpb::ApprovalReviewerCompatibilityStatus> LlmProjectClient::validateApprovalReviewer(
    llmpb::ValidateApprovalReviewerRequest)
{
    return unavailable<llmpb::ApprovalReviewerCompatibilityStatus>();
}

QCoro::Task<> LlmProjectClient::getProjectConceptGraph(llmpb::GetProjectConceptGraphRequest)
{
    return unavailable<void>();
}

QCoro::Task<> LlmProjectClient::importProjectMemories(llmpb::ImportProjectMemoriesRequest)
{
    return unavailable<void>();
}

QCoro::Task<ProjectMemoryIndexRebuildReport> LlmProjectClient::rebuildProjectMemoryIndex(
    llmpb::RebuildProjectMemoryIndexRequest)
{
    return unavailable<ProjectMemoryIndexRebuildReport>();
}

QCoro::Task<> LlmProjectClient::setProjectMemoryTrust(llmpb::SetProjectMemoryTrustRequest)
{
    return unavailable<void>();
}

QCoro::Task<> LlmProjectClient::forgetProjectMemory(llmpb::ForgetProjectMemoryRequest)
{
    return unavailable<void>();
}

QCoro::Task<llmpb::ListProjectsResponse> LlmProjectClient::listProjects(llmpb::ListProjectsRequest)
{
    return unavailable<llmpb::ListProjectsResponse>();
}

QCoro::Task<llmpb::GetProjectResponse> LlmProjectClient::getProject(llmpb::GetProjectRequest)
{
    return unavailable<llmpb::GetProjectResponse>();
}

QCoro::Task<llmpb::UpdateProjectResponse> LlmProjectClient::updateProject(llmpb::UpdateProjectRequest)
{
    return unavailable<llmpb::UpdateProjectResponse>();
}

QCoro::Task<llmpb::ProjectPurgeReport> LlmProjectClient::deleteProject(llmpb::DeleteProjectRequest)
{
    return unavailable<llmpb::ProjectPurgeReport>();
}

QCoro::Task<ProjectMemoryPage> LlmProjectClient::listProjectMemories(llmpb::ListProjectMemoriesRequest)
{
    return unavailable<ProjectMemoryPage>();
}

QCoro::Task<ProjectMemoryImportPlan> LlmProjectClient::previewProjectMemoryImport(
    llmpb::PreviewProjectMemoryImportRequest)
{
    return unavailable<ProjectMemoryImportPlan>();
}

QCoro::Task<> LlmProjectClient::correctProjectMemory(llmpb::CorrectProjectMemoryRequest)
{
    return unavailable<void>();
}

QCoro::Task<> LlmProjectClient::revokeProjectMemory(llmpb::RevokeProjectMemoryRequest)
{
    return unavailable<void>();
}

LlmRunClient::~LlmRunClient() = default;

QCoro::Task<> LlmRunClient::getRunWorkspace(llmpb::GetRunWorkspaceRequest)
{
    return unavailable<void>();
}

QCoro::Task<> LlmRunClient::getRunPlan(llmpb::GetRunPlanGraphRequest)
{
    return unavailable<void>();
}

QCoro::Task<QString> LlmRunClient::listRunPlanRevisions(llmpb::ListRunPlanRevisionsRequest)
{
    return unavailable<QString>();
}

QCoro::Task<> LlmRunClient::getRunCostSummary(llmpb::GetRunCostSummaryRequest)
{
    return unavailable<void>();
}

QCoro::Task<> LlmRunClient::getRunRuntimeMetricsSummary(llmpb::GetRunRuntimeMetricsSummaryRequest)
{
    return unavailable<void>();
}

QCoro::Task<> LlmRunClient::getRunSkillSecretRequirements(llmpb::GetRunSkillSecretRequirementsRequest)
{
    return unavailable<void>();
}

QCoro::Task<QString> LlmRunClient::resolveRunArtifactAccess(llmpb::ResolveRunArtifactAccessRequest)
{
    return unavailable<QString>();
}

QCoro::Task<> LlmRunClient::listPendingRunApprovals(llmpb::ListPendingRunApprovalsRequest)
{
    return unavailable<void>();
}

QCoro::Task<> LlmRunClient::interruptRunSubAgent(llmpb::InterruptRunSubAgentRequest)
{
    return unavailable<void>();
}

QCoro::Task<> LlmRunClient::guideRunSubAgent(llmpb::GuideRunSubAgentRequest)
{
    return unavailable<void>();
}

QCoro::Task<llmpb::StartRunResponse> LlmRunClient::startRun(const llmpb::StartRunRequest &)
{
    return unavailable<llmpb::StartRunResponse>();
}

QCoro::Task<llmpb::StartRunResponse> LlmRunClient::regenerateRun(const llmpb::RegenerateRunRequest &)
{
    return unavailable<llmpb::StartRunResponse>();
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

QCoro::Task<llmpb::GetRunResponse> LlmRunClient::getRun(llmpb::GetRunRequest)
{
    return unavailable<llmpb::GetRunResponse>();
}

QCoro::Task<llmpb::ResolveRunStartResponse> LlmRunClient::resolveRunStart(llmpb::ResolveRunStartRequest)
{
    return unavailable<llmpb::ResolveRunStartResponse>();
}

QCoro::Task<> LlmRunClient::cancelRun(llmpb::CancelRunRequest)
{
    return unavailable<void>();
}

QCoro::Task<llmpb::ListRunsResponse> LlmRunClient::listRuns(llmpb::ListRunsRequest)
{
    return unavailable<llmpb::ListRunsResponse>();
}

QCoro::Task<> LlmRunClient::getUsageAnalytics(llmpb::GetUsageAnalyticsRequest)
{
    return unavailable<void>();
}

QCoro::Task<> LlmRunClient::resolveRunApproval(llmpb::ResolveRunApprovalRequest)
{
    return unavailable<void>();
}

QCoro::Task<> LlmRunClient::listRunGuidance(llmpb::ListRunGuidanceRequest)
{
    return unavailable<void>();
}

QCoro::Task<llmpb::Attachment> LlmRunClient::uploadRunAttachment(Stream<llmpb::UploadRunAttachmentRequest>)
{
    return unavailable<llmpb::Attachment>();
}

LlmThreadClient::~LlmThreadClient() = default;

QCoro::Task<QList<llmpb::Thread>> LlmThreadClient::listThreadTree(llmpb::ListThreadTreeRequest)
{
    return unavailable<QList<llmpb::Thread>>();
}

QCoro::Task<QList<llmpb::Thread>> LlmThreadClient::getThreadAncestry(llmpb::GetThreadAncestryRequest)
{
    return unavailable<QList<llmpb::Thread>>();
}

QCoro::Task<llmpb::ThreadPurgeResult> LlmThreadClient::purgeThread(llmpb::PurgeThreadRequest)
{
    return unavailable<llmpb::ThreadPurgeResult>();
}

QCoro::Task<llmpb::ClearThreadMessagesResult> LlmThreadClient::clearThreadMessages(llmpb::ClearThreadMessagesRequest)
{
    return unavailable<llmpb::ClearThreadMessagesResult>();
}

QCoro::Task<> LlmThreadClient::rateMessage(llmpb::RateThreadMessageRequest)
{
    return unavailable<void>();
}

QCoro::Task<ThreadPage> LlmThreadClient::listThreads(llmpb::ListThreadsRequest)
{
    return unavailable<ThreadPage>();
}


QCoro::Task<llmpb::Thread> LlmThreadClient::getThread(llmpb::GetThreadRequest)
{
    return unavailable<llmpb::Thread>();
}

QCoro::Task<llmpb::Thread> LlmThreadClient::createThread(llmpb::CreateThreadRequest)
{
    return unavailable<llmpb::Thread>();
}

QCoro::Task<llmpb::Thread> LlmThreadClient::forkThread(llmpb::ForkThreadRequest)
{
    return unavailable<llmpb::Thread>();
}

QCoro::Task<llmpb::Thread> LlmThreadClient::updateThread(llmpb::UpdateThreadRequest)
{
    return unavailable<llmpb::Thread>();
}

QCoro::Task<llmpb::Thread> LlmThreadClient::mutateThreadLifecycle(llmpb::MutateThreadLifecycleRequest)
{
    return unavailable<llmpb::Thread>();
}

QCoro::Task<llmpb::ThreadCheckpoint> LlmThreadClient::compactThread(llmpb::CompactThreadRequest)
{
    return unavailable<llmpb::ThreadCheckpoint>();
}

QCoro::Task<ThreadCheckpointPage> LlmThreadClient::listThreadCheckpoints(llmpb::ListThreadCheckpointsRequest)
{
    return unavailable<ThreadCheckpointPage>();
}

QCoro::Task<llmpb::ThreadCheckpointRestorePreview> LlmThreadClient::previewThreadCheckpointRestore(llmpb::PreviewThreadCheckpointRestoreRequest)
{
    return unavailable<llmpb::ThreadCheckpointRestorePreview>();
}

QCoro::Task<> LlmThreadClient::restoreThreadCheckpoint(llmpb::RestoreThreadCheckpointRequest)
{
    return unavailable<void>();
}

QCoro::Task<llmpb::ThreadCheckpoint> LlmThreadClient::retryThreadCheckpoint(llmpb::RetryThreadCheckpointRequest)
{
    return unavailable<llmpb::ThreadCheckpoint>();
}

QCoro::Task<llmpb::ListThreadMessagesResponse> LlmThreadClient::listMessages(llmpb::ListThreadMessagesRequest)
{
    return unavailable<llmpb::ListThreadMessagesResponse>();
}

QCoro::Task<ThreadCollaborationPage> LlmThreadClient::listThreadCollaboration(
    llmpb::ListThreadCollaborationRequest)
{
    return unavailable<ThreadCollaborationPage>();
}

QCoro::Task<int> LlmThreadClient::markAgentMessagesRead(llmpb::MarkAgentMessagesReadRequest)
{
    return unavailable<int>();
}

Stream<llmpb::AgentMessage> LlmThreadClient::watchThreadCollaboration(llmpb::WatchThreadCollaborationRequest request)
{
    Q_UNUSED(request);
    takeChannel();
}

LlmGoalClient::~LlmGoalClient() = default;

QCoro::Task<QString> LlmGoalClient::listGoals(llmpb::ListGoalsRequest)
{
    return unavailable<QString>();
}

QCoro::Task<> LlmGoalClient::createGoal(llmpb::CreateGoalRequest)
{
    return unavailable<void>();
}

QCoro::Task<> LlmGoalClient::updateGoal(llmpb::UpdateGoalRequest)
{
    return unavailable<void>();
}

QCoro::Task<> LlmGoalClient::setGoalStatus(llmpb::SetGoalStatusRequest)
{
    return unavailable<void>();
}

LlmProjectInboxClient::~LlmProjectInboxClient() = default;

QCoro::Task<ProjectInboxPage> LlmProjectInboxClient::listProjectInbox(llmpb::ListProjectInboxRequest)
{
    return unavailable<ProjectInboxPage>();
}

QCoro::Task<int> LlmProjectInboxClient::markProjectInboxItemsRead(llmpb::MarkProjectInboxItemsReadRequest)
{
    return unavailable<int>();
}

LlmPermissionProfileClient::~LlmPermissionProfileClient() = default;

QCoro::Task<ConfiguredPermissionProfilePage> LlmPermissionProfileClient::listConfiguredPermissionProfiles(
    llmpb::ListConfiguredPermissionProfilesRequest)
{
    return unavailable<ConfiguredPermissionProfilePage>();
}
