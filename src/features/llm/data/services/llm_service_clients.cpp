/*
 * Gives the request methods of the assistant clients their base behaviour: they take a request and
 * fail with an exception instead of sending it. Apart from the two run event readers, the methods
 * that return a task are plain functions that drop their request and hand back a task made by one
 * shared coroutine template, so the failure is stored in the task and reaches the caller on
 * co_await. The two event readers are coroutines themselves, with the same effect, while the
 * collaboration watch throws straight from the call. Nothing is remembered between calls, so they
 * may come in any order.
 */
#include "features/llm/data/services/llm_service_clients.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"

#include <type_traits>

namespace {

// Taking the channel throws in this edition; nothing past it is ever reached.
[[noreturn]] void llmClientsTakeChannel()
{
    // Called for its exception alone; any result is dropped.
    nodeAgentChannel();
    // Backs the [[noreturn]] promise: if the call above did return, running off the end of a
    // function marked this way would be undefined behaviour. watchThreadCollaboration relies on
    // the mark, as it has no return statement after its call.
    throw StateError(kNodeAgentUnavailableText);
}

// The base form of every request: fails as taking the channel does.
template <typename T>
QCoro::Task<T> llmClientUnavailable()
{
    // Runs inside the coroutine body, so the task's promise catches the exception and co_await
    // rethrows it. QCoro starts tasks eagerly, so the failure has already happened when the caller
    // receives the task.
    llmClientsTakeChannel();
    // The co_return statements make this template a coroutine; without them the exception would
    // leave at the call and not at co_await. The branch is chosen at compile time because a void
    // task has no value to give. For T = int the other branch reads co_return 0, so each result
    // type must be default constructible even though the value is never produced.
    if constexpr (std::is_void_v<T>)
        co_return;
    else
        co_return T{};
}

} // namespace

// Defined outside the class body, which gives the class a non-inline virtual function; under the
// Itanium C++ ABI the vtable is then emitted with this source file only.
LlmProjectClient::~LlmProjectClient() = default;

QCoro::Task<llmpb::ApprovalReviewerCompatibilityStatus> LlmProjectClient::validateApprovalReviewer(
    llmpb::ValidateApprovalReviewerRequest)
{
    // There is no coroutine keyword here, so this is a plain function and the returned task
    // belongs to the helper's frame. The request is not passed on and does not live in that frame.
    return llmClientUnavailable<llmpb::ApprovalReviewerCompatibilityStatus>();
}

QCoro::Task<> LlmProjectClient::getProjectConceptGraph(llmpb::GetProjectConceptGraphRequest)
{
    // QCoro::Task<> is Task<void>, so void has to be spelled out here to match the return type and
    // pick the empty co_return.
    return llmClientUnavailable<void>();
}

QCoro::Task<> LlmProjectClient::importProjectMemories(llmpb::ImportProjectMemoriesRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<ProjectMemoryIndexRebuildReport> LlmProjectClient::rebuildProjectMemoryIndex(
    llmpb::RebuildProjectMemoryIndexRequest)
{
    // A default report would hold 0 scanned and 0 repaired. The throw comes first, so a failed
    // call cannot be taken for a rebuild that found nothing.
    return llmClientUnavailable<ProjectMemoryIndexRebuildReport>();
}

QCoro::Task<> LlmProjectClient::setProjectMemoryTrust(llmpb::SetProjectMemoryTrustRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<> LlmProjectClient::forgetProjectMemory(llmpb::ForgetProjectMemoryRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<llmpb::ListProjectsResponse> LlmProjectClient::listProjects(llmpb::ListProjectsRequest)
{
    return llmClientUnavailable<llmpb::ListProjectsResponse>();
}

QCoro::Task<llmpb::GetProjectResponse> LlmProjectClient::getProject(llmpb::GetProjectRequest)
{
    return llmClientUnavailable<llmpb::GetProjectResponse>();
}

QCoro::Task<llmpb::UpdateProjectResponse> LlmProjectClient::updateProject(llmpb::UpdateProjectRequest)
{
    return llmClientUnavailable<llmpb::UpdateProjectResponse>();
}

QCoro::Task<llmpb::ProjectPurgeReport> LlmProjectClient::deleteProject(llmpb::DeleteProjectRequest)
{
    // No report comes back on failure, so steps that depend on the purge belong after the
    // co_await, where the exception skips them.
    return llmClientUnavailable<llmpb::ProjectPurgeReport>();
}

QCoro::Task<ProjectMemoryPage> LlmProjectClient::listProjectMemories(llmpb::ListProjectMemoriesRequest)
{
    // A default page has no memories and hasMore false, which would read as a finished list; the
    // exception keeps failure and an empty result apart.
    return llmClientUnavailable<ProjectMemoryPage>();
}

QCoro::Task<ProjectMemoryImportPlan> LlmProjectClient::previewProjectMemoryImport(
    llmpb::PreviewProjectMemoryImportRequest)
{
    return llmClientUnavailable<ProjectMemoryImportPlan>();
}

QCoro::Task<> LlmProjectClient::correctProjectMemory(llmpb::CorrectProjectMemoryRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<> LlmProjectClient::revokeProjectMemory(llmpb::RevokeProjectMemoryRequest)
{
    return llmClientUnavailable<void>();
}

LlmRunClient::~LlmRunClient() = default;

QCoro::Task<> LlmRunClient::getRunWorkspace(llmpb::GetRunWorkspaceRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<> LlmRunClient::getRunPlan(llmpb::GetRunPlanGraphRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<QString> LlmRunClient::listRunPlanRevisions(llmpb::ListRunPlanRevisionsRequest)
{
    return llmClientUnavailable<QString>();
}

QCoro::Task<> LlmRunClient::getRunCostSummary(llmpb::GetRunCostSummaryRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<> LlmRunClient::getRunRuntimeMetricsSummary(llmpb::GetRunRuntimeMetricsSummaryRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<> LlmRunClient::getRunSkillSecretRequirements(llmpb::GetRunSkillSecretRequirementsRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<QString> LlmRunClient::resolveRunArtifactAccess(llmpb::ResolveRunArtifactAccessRequest)
{
    return llmClientUnavailable<QString>();
}

QCoro::Task<> LlmRunClient::listPendingRunApprovals(llmpb::ListPendingRunApprovalsRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<> LlmRunClient::interruptRunSubAgent(llmpb::InterruptRunSubAgentRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<> LlmRunClient::guideRunSubAgent(llmpb::GuideRunSubAgentRequest)
{
    return llmClientUnavailable<void>();
}

// The reference is not handed to the helper, so no copy of the request lands in a coroutine frame.
QCoro::Task<llmpb::StartRunResponse> LlmRunClient::startRun(const llmpb::StartRunRequest &)
{
    return llmClientUnavailable<llmpb::StartRunResponse>();
}

QCoro::Task<llmpb::StartRunResponse> LlmRunClient::regenerateRun(const llmpb::RegenerateRunRequest &)
{
    return llmClientUnavailable<llmpb::StartRunResponse>();
}

QCoro::Task<> LlmRunClient::replayRunEvents(QString runId, RunEventEmit emit)
{
    Q_UNUSED(runId);
    Q_UNUSED(emit);
    // Throws before emit is called, so a listener sees no partial replay.
    llmClientsTakeChannel();
    // Never reached, yet needed: it is the only coroutine keyword in the body, and without it the
    // exception would leave at the call.
    co_return;
}

// The parameters are taken by value and so live in the coroutine frame. An override that suspends
// can go on using runId and emit after the caller's own variables are gone.
QCoro::Task<> LlmRunClient::followRunEvents(QString runId, qint64 afterSequence, RunEventEmit emit)
{
    Q_UNUSED(runId);
    Q_UNUSED(afterSequence);
    Q_UNUSED(emit);
    llmClientsTakeChannel();
    co_return;
}

QCoro::Task<llmpb::GetRunResponse> LlmRunClient::getRun(llmpb::GetRunRequest)
{
    return llmClientUnavailable<llmpb::GetRunResponse>();
}

QCoro::Task<llmpb::ResolveRunStartResponse> LlmRunClient::resolveRunStart(llmpb::ResolveRunStartRequest)
{
    return llmClientUnavailable<llmpb::ResolveRunStartResponse>();
}

QCoro::Task<> LlmRunClient::cancelRun(llmpb::CancelRunRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<llmpb::ListRunsResponse> LlmRunClient::listRuns(llmpb::ListRunsRequest)
{
    return llmClientUnavailable<llmpb::ListRunsResponse>();
}

QCoro::Task<> LlmRunClient::getUsageAnalytics(llmpb::GetUsageAnalyticsRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<> LlmRunClient::resolveRunApproval(llmpb::ResolveRunApprovalRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<> LlmRunClient::listRunGuidance(llmpb::ListRunGuidanceRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<llmpb::Attachment> LlmRunClient::uploadRunAttachment(Stream<llmpb::UploadRunAttachmentRequest>)
{
    // No frame is read: the stream is not passed on to the helper.
    return llmClientUnavailable<llmpb::Attachment>();
}

LlmThreadClient::~LlmThreadClient() = default;

QCoro::Task<QList<llmpb::Thread>> LlmThreadClient::listThreadTree(llmpb::ListThreadTreeRequest)
{
    // The template argument has to equal the task's result type, here the whole list and not its
    // element.
    return llmClientUnavailable<QList<llmpb::Thread>>();
}

QCoro::Task<QList<llmpb::Thread>> LlmThreadClient::getThreadAncestry(llmpb::GetThreadAncestryRequest)
{
    return llmClientUnavailable<QList<llmpb::Thread>>();
}

QCoro::Task<llmpb::ThreadPurgeResult> LlmThreadClient::purgeThread(llmpb::PurgeThreadRequest)
{
    return llmClientUnavailable<llmpb::ThreadPurgeResult>();
}

QCoro::Task<llmpb::ClearThreadMessagesResult> LlmThreadClient::clearThreadMessages(llmpb::ClearThreadMessagesRequest)
{
    return llmClientUnavailable<llmpb::ClearThreadMessagesResult>();
}

QCoro::Task<> LlmThreadClient::rateMessage(llmpb::RateThreadMessageRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<ThreadPage> LlmThreadClient::listThreads(llmpb::ListThreadsRequest)
{
    return llmClientUnavailable<ThreadPage>();
}

QCoro::Task<llmpb::Thread> LlmThreadClient::getThread(llmpb::GetThreadRequest)
{
    return llmClientUnavailable<llmpb::Thread>();
}

QCoro::Task<llmpb::Thread> LlmThreadClient::createThread(llmpb::CreateThreadRequest)
{
    return llmClientUnavailable<llmpb::Thread>();
}

QCoro::Task<llmpb::Thread> LlmThreadClient::forkThread(llmpb::ForkThreadRequest)
{
    return llmClientUnavailable<llmpb::Thread>();
}

QCoro::Task<llmpb::Thread> LlmThreadClient::updateThread(llmpb::UpdateThreadRequest)
{
    return llmClientUnavailable<llmpb::Thread>();
}

QCoro::Task<llmpb::Thread> LlmThreadClient::mutateThreadLifecycle(llmpb::MutateThreadLifecycleRequest)
{
    return llmClientUnavailable<llmpb::Thread>();
}

QCoro::Task<llmpb::ThreadCheckpoint> LlmThreadClient::compactThread(llmpb::CompactThreadRequest)
{
    return llmClientUnavailable<llmpb::ThreadCheckpoint>();
}

QCoro::Task<ThreadCheckpointPage> LlmThreadClient::listThreadCheckpoints(llmpb::ListThreadCheckpointsRequest)
{
    return llmClientUnavailable<ThreadCheckpointPage>();
}

QCoro::Task<llmpb::ThreadCheckpointRestorePreview> LlmThreadClient::previewThreadCheckpointRestore(
    llmpb::PreviewThreadCheckpointRestoreRequest)
{
    return llmClientUnavailable<llmpb::ThreadCheckpointRestorePreview>();
}

QCoro::Task<> LlmThreadClient::restoreThreadCheckpoint(llmpb::RestoreThreadCheckpointRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<llmpb::ThreadCheckpoint> LlmThreadClient::retryThreadCheckpoint(llmpb::RetryThreadCheckpointRequest)
{
    return llmClientUnavailable<llmpb::ThreadCheckpoint>();
}

QCoro::Task<llmpb::ListThreadMessagesResponse> LlmThreadClient::listMessages(llmpb::ListThreadMessagesRequest)
{
    return llmClientUnavailable<llmpb::ListThreadMessagesResponse>();
}

QCoro::Task<ThreadCollaborationPage> LlmThreadClient::listThreadCollaboration(llmpb::ListThreadCollaborationRequest)
{
    return llmClientUnavailable<ThreadCollaborationPage>();
}

QCoro::Task<int> LlmThreadClient::markAgentMessagesRead(llmpb::MarkAgentMessagesReadRequest)
{
    // A default int is 0, which a caller could take for a real answer; the exception rules that
    // out.
    return llmClientUnavailable<int>();
}

Stream<llmpb::AgentMessage> LlmThreadClient::watchThreadCollaboration(llmpb::WatchThreadCollaborationRequest request)
{
    Q_UNUSED(request);
    // Not a coroutine, unlike the task methods: the exception leaves the call itself and no Stream
    // is ever returned. No return statement is needed because the helper is [[noreturn]].
    llmClientsTakeChannel();
}

LlmGoalClient::~LlmGoalClient() = default;

QCoro::Task<QString> LlmGoalClient::listGoals(llmpb::ListGoalsRequest)
{
    return llmClientUnavailable<QString>();
}

QCoro::Task<> LlmGoalClient::createGoal(llmpb::CreateGoalRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<> LlmGoalClient::updateGoal(llmpb::UpdateGoalRequest)
{
    return llmClientUnavailable<void>();
}

QCoro::Task<> LlmGoalClient::setGoalStatus(llmpb::SetGoalStatusRequest)
{
    // With no result to inspect, a normal return from co_await is the sole sign that the status
    // was accepted.
    return llmClientUnavailable<void>();
}

LlmProjectInboxClient::~LlmProjectInboxClient() = default;

QCoro::Task<ProjectInboxPage> LlmProjectInboxClient::listProjectInbox(llmpb::ListProjectInboxRequest)
{
    // Fails before a page exists, so the default unreadCount of 0 never reaches a caller from
    // here.
    return llmClientUnavailable<ProjectInboxPage>();
}

QCoro::Task<int> LlmProjectInboxClient::markProjectInboxItemsRead(llmpb::MarkProjectInboxItemsReadRequest)
{
    return llmClientUnavailable<int>();
}

LlmPermissionProfileClient::~LlmPermissionProfileClient() = default;

QCoro::Task<ConfiguredPermissionProfilePage> LlmPermissionProfileClient::listConfiguredPermissionProfiles(
    llmpb::ListConfiguredPermissionProfilesRequest)
{
    return llmClientUnavailable<ConfiguredPermissionProfilePage>();
}
