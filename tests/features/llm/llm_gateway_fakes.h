/*
 * Puts scripted clients beneath the real LLM service so that its retries, paging and request
 * building can be tested on fake time. The last struct creates one clock and six clients and hands
 * them to the service; tests keep the same client pointers to script replies and read requests.
 * Most methods only record the request and return an empty reply, while the run, project and
 * permission clients also model delays, failures and page tokens. Helpers turn a task's failure
 * into text, or keep a task running while the test advances the clock.
 */
#pragma once

#include "base/errors.h"
#include "core/async/async_result.h"
#include "core/async/clock.h"
#include "core/connection/grpc_transport_error.h"
#include "features/llm/data/services/llm_grpc_service.h"
#include "support/fake_clock.h"
#include "support/wait_for_task.h"

#include <QtCore/QEventLoop>

#include <chrono>
#include <exception>
#include <memory>

// Pages of projects are rows of several data tables.
Q_DECLARE_METATYPE(QList<llmpb::ListProjectsResponse>)

// The text of an AppException, empty for anything else.
inline QString errorText(const std::exception_ptr &error)
{
    // A null pointer skips the rethrow and falls through to the empty result. Exceptions of other
    // types are swallowed and give empty text too.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (...) {
    }
    return {};
}

// The text the task fails with; empty when it succeeds.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    // Waits for the task to end, so it suits tasks that need no clock movement from the test. An
    // empty result means success or an exception that is not an AppException.
    try {
        waitForTask(std::move(task));
    } catch (...) {
        return errorText(std::current_exception());
    }
    return {};
}

// A task left running on fake time; its outcome once it ends.
template <typename T>
struct Running
{
    // Starts collecting at once and returns to the test. The order matters: the collector is given
    // references to the loop and the outcome, so both must exist before it.
    explicit Running(QCoro::Task<T> task)
        : loop(std::make_unique<QEventLoop>())
        , outcome(std::make_unique<TaskOutcome<T>>())
        , collector(collectTaskOutcome(std::move(task), *outcome, *loop))
    {
    }
    bool done() const { return outcome->done; }
    // Empty while the task is still running as well as after success, so check done() first.
    QString error() const { return errorText(outcome->error); }

    // Both objects live on the heap so that their addresses stay the same if this struct is moved
    // while the collector still refers to them.
    std::unique_ptr<QEventLoop> loop;
    std::unique_ptr<TaskOutcome<T>> outcome;
    QCoro::Task<> collector;
};

// Scripted run client: a start answers after the clock's startDelay with a
// status or a reply; lookups answer from a list.
class FakeRunClient final : public LlmRunClient
{
public:
    ~FakeRunClient() override;
    explicit FakeRunClient(FakeClock &clock)
        : m_clock(clock)
    {
    }

    QCoro::Task<llmpb::StartRunResponse> startRun(const llmpb::StartRunRequest &request) override
    {
        ++startCalls;
        // The secrets are copied before the first suspension, because request is only a reference
        // and its owner need not wait for the delay.
        for (const auto &secret : request.skill_secret_inputs())
            sentSecrets.append(QByteArray::fromStdString(secret.value()));
        // With no delay the call does not touch the clock and can finish at once; otherwise the
        // test has to advance the clock by startDelay.
        if (startDelay.count() > 0)
            co_await delay(m_clock, startDelay);
        // Checked after the delay, so a test may still change the outcome while the start is
        // waiting. Zero is the gRPC status for success.
        if (startStatus != 0)
            throw GrpcTransportError(startStatus);
        // Copies the reply so that repeated starts get the same answer.
        co_return llmpb::StartRunResponse(startReply);
    }
    // Uses the same status, reply and secret list as a start, but does not apply startDelay. The
    // separate counter tells the two calls apart.
    QCoro::Task<llmpb::StartRunResponse> regenerateRun(const llmpb::RegenerateRunRequest &request) override
    {
        ++regenerateCalls;
        for (const auto &secret : request.skill_secret_inputs())
            sentSecrets.append(QByteArray::fromStdString(secret.value()));
        if (startStatus != 0)
            throw GrpcTransportError(startStatus);
        co_return llmpb::StartRunResponse(startReply);
    }
    // Replay and follow both finish at once without calling the emitter, so a run produces no
    // events through this client.
    QCoro::Task<> replayRunEvents(QString, RunEventEmit) override { co_return; }
    QCoro::Task<> followRunEvents(QString, qint64, RunEventEmit) override { co_return; }
    QCoro::Task<llmpb::GetRunResponse> getRun(llmpb::GetRunRequest request) override
    {
        // Notes the fake time of each lookup, including failing ones, which lets a test check the
        // spacing of retries.
        lookupTimes.append(m_clock.elapsed().count());
        lastLookup = request;
        // Lookups fail with 14, UNAVAILABLE, once the list is used up. With one reply scripted,
        // the first call answers and the second throws; with none, the first throws already.
        if (lookupReplies.isEmpty())
            throw GrpcTransportError(14);
        co_return lookupReplies.takeFirst();
    }
    QCoro::Task<llmpb::ResolveRunStartResponse> resolveRunStart(llmpb::ResolveRunStartRequest request) override
    {
        ++resolveCalls;
        Q_UNUSED(request);
        co_return llmpb::ResolveRunStartResponse(resolveReply); // a copy: the reply is reused
    }
    QCoro::Task<llmpb::ListRunsResponse> listRuns(llmpb::ListRunsRequest request) override
    {
        runPageTokens.append(QString::fromStdString(request.page_token()));
        // Pages are used once each, and an empty response follows the last, unlike the reused
        // start reply.
        if (runPages.isEmpty())
            co_return llmpb::ListRunsResponse{};
        co_return runPages.takeFirst();
    }
    QCoro::Task<> getUsageAnalytics(llmpb::GetUsageAnalyticsRequest request) override
    {
        lastUsage = request;
        co_return;
    }
    QCoro::Task<> resolveRunApproval(llmpb::ResolveRunApprovalRequest request) override
    {
        approvals.append(request);
        co_return;
    }
    QCoro::Task<llmpb::Attachment> uploadRunAttachment(Stream<llmpb::UploadRunAttachmentRequest> stream) override
    {
        // Keeps the stream without reading it. The upload reports success at once, and a test that
        // wants the frames must consume them itself.
        frames = stream;
        co_return llmpb::Attachment{};
    }
    QCoro::Task<QString> listRunPlanRevisions(llmpb::ListRunPlanRevisionsRequest request) override
    {
        revisionTokens.append(QString::fromStdString(request.page_token()));
        // Returns the token of the following page, or an empty one at the end. With "a" and "b"
        // scripted, three calls give "a", "b" and an empty string.
        co_return nextTokens.isEmpty() ? QString() : nextTokens.takeFirst();
    }
    QCoro::Task<> getRunRuntimeMetricsSummary(llmpb::GetRunRuntimeMetricsSummaryRequest request) override
    {
        metrics.append(request);
        co_return;
    }
    QCoro::Task<> getRunSkillSecretRequirements(llmpb::GetRunSkillSecretRequirementsRequest request) override
    {
        secretRequirements.append(request);
        co_return;
    }
    QCoro::Task<QString> resolveRunArtifactAccess(llmpb::ResolveRunArtifactAccessRequest request) override
    {
        artifacts.append(request);
        // A fixed path, whatever is asked for; the test checks the recorded request instead.
        co_return QStringLiteral("/local/artifact");
    }
    QCoro::Task<> listPendingRunApprovals(llmpb::ListPendingRunApprovalsRequest) override
    {
        // Only this method of the run client looks at transportStatus; starts have startStatus and
        // lookups run out of replies.
        if (transportStatus != 0)
            throw GrpcTransportError(transportStatus);
        co_return;
    }

    int startCalls = 0;
    int regenerateCalls = 0;
    int resolveCalls = 0;
    std::chrono::milliseconds startDelay{0};
    int startStatus = 0;
    llmpb::StartRunResponse startReply;
    QList<QByteArray> sentSecrets;
    QList<llmpb::GetRunResponse> lookupReplies;
    // Elapsed clock counts, one per lookup and in call order.
    QList<qint64> lookupTimes;
    llmpb::GetRunRequest lastLookup;
    llmpb::ResolveRunStartResponse resolveReply;
    QList<llmpb::ListRunsResponse> runPages;
    QStringList runPageTokens;
    llmpb::GetUsageAnalyticsRequest lastUsage;
    QList<llmpb::ResolveRunApprovalRequest> approvals;
    Stream<llmpb::UploadRunAttachmentRequest> frames;
    QStringList nextTokens;
    QStringList revisionTokens;
    QList<llmpb::GetRunRuntimeMetricsSummaryRequest> metrics;
    QList<llmpb::GetRunSkillSecretRequirementsRequest> secretRequirements;
    QList<llmpb::ResolveRunArtifactAccessRequest> artifacts;
    int transportStatus = 0;

private:
    // Held by reference, so the clock must outlive this client.
    FakeClock &m_clock;
};

class FakeThreadClient final : public LlmThreadClient
{
public:
    ~FakeThreadClient() override;
    // Records the request and returns a default thread, so the result does not reflect the update;
    // tests check the recorded request.
    QCoro::Task<llmpb::Thread> updateThread(llmpb::UpdateThreadRequest request) override
    {
        updates.append(request);
        co_return llmpb::Thread{};
    }
    QCoro::Task<llmpb::ThreadCheckpoint> compactThread(llmpb::CompactThreadRequest request) override
    {
        compacts.append(request);
        co_return llmpb::ThreadCheckpoint{};
    }
    QCoro::Task<> restoreThreadCheckpoint(llmpb::RestoreThreadCheckpointRequest request) override
    {
        restores.append(request);
        co_return;
    }
    QCoro::Task<llmpb::Thread> getThread(llmpb::GetThreadRequest request) override
    {
        reads.append(request);
        co_return llmpb::Thread{};
    }
    // The one thread call that can be made to fail. The request is stored first, so a refused
    // purge can still be examined.
    QCoro::Task<llmpb::ThreadPurgeResult> purgeThread(llmpb::PurgeThreadRequest request) override
    {
        purges.append(request);
        if (transportStatus != 0)
            throw GrpcTransportError(transportStatus);
        co_return llmpb::ThreadPurgeResult{};
    }
    QCoro::Task<llmpb::ClearThreadMessagesResult> clearThreadMessages(
        llmpb::ClearThreadMessagesRequest request) override
    {
        clears.append(request);
        co_return llmpb::ClearThreadMessagesResult{};
    }

    QList<llmpb::UpdateThreadRequest> updates;
    QList<llmpb::CompactThreadRequest> compacts;
    QList<llmpb::RestoreThreadCheckpointRequest> restores;
    QList<llmpb::GetThreadRequest> reads;
    QList<llmpb::PurgeThreadRequest> purges;
    QList<llmpb::ClearThreadMessagesRequest> clears;
    int transportStatus = 0;
};

class FakeInboxClient final : public LlmProjectInboxClient
{
public:
    ~FakeInboxClient() override;
    QCoro::Task<int> markProjectInboxItemsRead(llmpb::MarkProjectInboxItemsReadRequest request) override
    {
        marks.append(request);
        // Reports each id in the request as marked, so three ids give 3, without checking for
        // duplicates.
        co_return request.item_ids_size();
    }
    QList<llmpb::MarkProjectInboxItemsReadRequest> marks;
};

// Every memory page says there is more unless told otherwise.
class FakeProjectClient final : public LlmProjectClient
{
public:
    ~FakeProjectClient() override;
    QCoro::Task<ProjectMemoryPage> listProjectMemories(llmpb::ListProjectMemoriesRequest request) override
    {
        memoryRequests.append(request);
        ProjectMemoryPage page;
        // The request has already been appended when this is evaluated. With pagesUntilEnd at 3,
        // the first and second pages say there is more and the third does not.
        page.hasMore = memoryRequests.size() < pagesUntilEnd;
        // Each page carries one memory, so the number of memories collected equals the number of
        // pages read.
        page.memories.append(ProjectMemory{});
        co_return page;
    }
    QCoro::Task<ProjectMemoryImportPlan> previewProjectMemoryImport(llmpb::PreviewProjectMemoryImportRequest) override
    {
        ++previews;
        // The fixed hash lets a test check that the plan from the preview is the one sent with the
        // import.
        co_return ProjectMemoryImportPlan{.planSha256 = QStringLiteral("plan-sha")};
    }
    QCoro::Task<> importProjectMemories(llmpb::ImportProjectMemoriesRequest request) override
    {
        imports.append(request);
        co_return;
    }
    QCoro::Task<> setProjectMemoryTrust(llmpb::SetProjectMemoryTrustRequest request) override
    {
        trusts.append(request);
        // The request is visible in trusts before the wait, so a test can see how many
        // confirmations are under way at once.
        if (trustGate) {
            // Waits on a local copy, so clearing or replacing trustGate in the meantime does not
            // destroy the object being awaited.
            AsyncResult<bool> gate = *trustGate;
            co_await gate;
        }
    }
    QCoro::Task<llmpb::ApprovalReviewerCompatibilityStatus> validateApprovalReviewer(
        llmpb::ValidateApprovalReviewerRequest request) override
    {
        reviewers.append(request);
        // Each reviewer is reported as compatible; an incompatible one cannot be scripted here.
        co_return llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_COMPATIBLE;
    }
    QCoro::Task<> correctProjectMemory(llmpb::CorrectProjectMemoryRequest request) override
    {
        corrections.append(request);
        co_return;
    }

    // Large enough that paging does not end by itself in a test, which shows whether the service
    // applies a limit of its own.
    int pagesUntilEnd = 1'000'000;
    int previews = 0;
    // When set, confirmations wait until it resolves.
    std::optional<AsyncResult<bool>> trustGate;
    QList<llmpb::ListProjectMemoriesRequest> memoryRequests;
    QList<llmpb::CorrectProjectMemoryRequest> corrections;
    QList<llmpb::ImportProjectMemoriesRequest> imports;
    QList<llmpb::SetProjectMemoryTrustRequest> trusts;
    QList<llmpb::ValidateApprovalReviewerRequest> reviewers;
};

// Answers pages of profiles, one per listed next token, the last with none.
class FakePermissionClient final : public LlmPermissionProfileClient
{
public:
    ~FakePermissionClient() override;
    QCoro::Task<ConfiguredPermissionProfilePage> listConfiguredPermissionProfiles(
        llmpb::ListConfiguredPermissionProfilesRequest request) override
    {
        // Stored first, because the profile number below is taken from the length of this list.
        tokens.append(QString::fromStdString(request.page_token()));
        ConfiguredPermissionProfilePage page;
        page.profiles.append(llmpb::AgentConfiguredPermissionProfile{});
        // The number is that of the call. With "a" and "b" as next tokens, the calls give
        // profile-1 with "a", profile-2 with "b" and profile-3 with no token.
        page.profiles.back().set_profile_id("profile-" + std::to_string(tokens.size()));
        page.nextPageToken = nextTokens.isEmpty() ? QString() : nextTokens.takeFirst();
        co_return page;
    }
    QStringList nextTokens;
    QStringList tokens;
};

class FakeGoalClient final : public LlmGoalClient
{
public:
    ~FakeGoalClient() override;
    // This client cannot fail. Goal tests look at the requests the service built, which are kept
    // in one list per operation.
    QCoro::Task<> createGoal(llmpb::CreateGoalRequest request) override
    {
        creates.append(request);
        co_return;
    }
    QCoro::Task<> updateGoal(llmpb::UpdateGoalRequest request) override
    {
        updates.append(request);
        co_return;
    }
    QCoro::Task<> setGoalStatus(llmpb::SetGoalStatusRequest request) override
    {
        statuses.append(request);
        co_return;
    }
    QList<llmpb::CreateGoalRequest> creates;
    QList<llmpb::UpdateGoalRequest> updates;
    QList<llmpb::SetGoalStatusRequest> statuses;
};

// A gateway bound to fakes on fake time.
struct FakeGateway
{
    // The clock comes first because both the run client and the service are constructed from it;
    // moving it below them would hand out an object not yet built.
    FakeClock clock;
    std::shared_ptr<FakeRunClient> run = std::make_shared<FakeRunClient>(clock);
    std::shared_ptr<FakeThreadClient> thread = std::make_shared<FakeThreadClient>();
    std::shared_ptr<FakeInboxClient> inbox = std::make_shared<FakeInboxClient>();
    std::shared_ptr<FakeProjectClient> project = std::make_shared<FakeProjectClient>();
    std::shared_ptr<FakeGoalClient> goal = std::make_shared<FakeGoalClient>();
    std::shared_ptr<FakePermissionClient> permission = std::make_shared<FakePermissionClient>();
    // Declared last, since it receives the six clients and the clock. The clients are shared, so
    // scripting one through its member also affects a service that is already in use.
    LLMGrpcService service{LlmServiceClients{project, run, thread, goal, inbox, permission}, clock};
};
