/*
 * Turns calls on the gateway into requests to the node agent, sent through the run and project
 * clients. The gateway's methods wait for ensureInitialized before they check an argument or build
 * a request, so a gateway that cannot initialise fails there first, even for a blank id. Several
 * of them drop the reply, and their caller learns only whether the call failed. Failures inside a
 * try block go through throwLogged under the operation's name; the others reach the caller as
 * thrown. Lists that span pages are gathered in loops that guard against paging without end.
 */
#include "features/llm/data/services/llm_grpc_service.h"

#include "base/errors.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "features/llm/data/services/attachment_upload.h"
#include "features/llm/data/services/run_mappers.h"
#include "protocol/llm/connector_requests.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/encoding.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

// Run lists, usage, approvals, project memory and attachment uploads.

namespace {

// Upper bound on the pages one listProjectMemories call reads. With the default page size of 50
// that is at most 100 * 50 = 5000 memories if pages keep to that size.
constexpr int kMemoryPageLimit = 100;

// Has no default label: verified leaves the switch and takes the return at the end, so every path
// returns a value.
llmpb::WorkspaceMemoryTrustLevel trustLevelOf(ProjectMemoryTrust trust)
{
    switch (trust) {
    case ProjectMemoryTrust::candidate:
        return llmpb::WORKSPACE_MEMORY_TRUST_LEVEL_CANDIDATE;
    case ProjectMemoryTrust::userAsserted:
        return llmpb::WORKSPACE_MEMORY_TRUST_LEVEL_USER_ASSERTED;
    case ProjectMemoryTrust::verified:
        break;
    }
    return llmpb::WORKSPACE_MEMORY_TRUST_LEVEL_VERIFIED;
}

// Knows two outcomes only: a status other than active goes out as revoked, so a new status would
// need its own case here.
llmpb::WorkspaceMemoryStatus memoryStatusOf(ProjectMemoryStatus status)
{
    return status == ProjectMemoryStatus::active ? llmpb::WORKSPACE_MEMORY_STATUS_ACTIVE
                                                 : llmpb::WORKSPACE_MEMORY_STATUS_REVOKED;
}

// Describes a memory as the caller last saw it, with its update time and target, for the requests
// that change one item. The values come from the caller's copy and are not read again, so an old
// copy sends old state.
ProjectMemoryItemState itemStateOf(const ProjectMemory &memory)
{
    return ProjectMemoryItemState{memory.id, trustLevelOf(memory.trust), memoryStatusOf(memory.status),
                                  memory.updatedAt, memory.target};
}

} // namespace

// Works in two passes: the raw runs of all pages are checked and collected first, and mapped only
// once the last page has passed. A failure on a late page therefore returns nothing, not a partial
// list. The service is held by reference and has to outlive the returned task, while the fetch
// function is kept by value.
QCoro::Task<QList<RunInfo>> collectCanonicalRunPages(CanonicalRunPageFetch fetch, const BaseGrpcService &service)
{
    QHash<std::string, QByteArray> seen;
    QList<llmpb::Run> accepted;
    // Starts with the empty token, the one the first request uses, and then holds each token
    // requested so far.
    QSet<QString> tokens{QString()};
    QString token;
    while (true) {
        auto call = fetch(token);
        const llmpb::ListRunsResponse page = co_await call;
        if (!page.success())
            throw service.handleCommonError(page.has_error() ? &page.error() : nullptr);
        for (const llmpb::Run &run : page.runs()) {
            const QString id = fromWire(run.run_id());
            // A padded id is refused, not trimmed: " r1" trims to "r1", which differs, so the read
            // fails. Otherwise the same run could pass under two spellings and escape the
            // duplicate check below.
            if (id.isEmpty() || id.trimmed() != id)
                throw StateError(QStringLiteral("listRuns returned an invalid canonical run_id"));
            // The deterministic encoding makes byte comparison meaningful: ordinary protobuf
            // output may order map entries differently for equal messages.
            const QByteArray bytes = encodeDeterministic(run);
            // A run can turn up again when the list shifts between two page requests. If r7
            // arrives on pages 1 and 2 with equal bytes, the second copy is skipped and the first
            // keeps its place; if one field differs, the whole read fails, since nothing tells
            // which copy is right.
            if (const auto it = seen.constFind(run.run_id()); it != seen.constEnd()) {
                if (*it != bytes)
                    throw StateError(QStringLiteral("listRuns returned conflicting snapshots for one run_id"));
                continue;
            }
            seen.insert(run.run_id(), bytes);
            accepted.append(run);
        }
        const QString next = fromWire(page.next_page_token());
        // An empty token marks the last page, so this test has to come before the checks on the
        // token, which would find the empty string already in the set.
        if (next.isEmpty())
            break;
        if (next.trimmed() != next)
            throw StateError(QStringLiteral("listRuns returned a non-normalized page token"));
        // Catches longer cycles as well as an immediate repeat: after "", "a" and "b", a further
        // "a" is already in the set and ends the read with an error instead of a loop.
        if (next == token || tokens.contains(next))
            throw StateError(QStringLiteral("listRuns returned a non-advancing page token"));
        tokens.insert(next);
        token = next;
    }
    // The order of arrival is kept; a repeated run counts once, at its first position.
    QList<RunInfo> runs;
    runs.reserve(accepted.size());
    for (const llmpb::Run &run : accepted)
        runs.append(mapRunInfo(run));
    co_return runs;
}

// Supplies the page fetch and leaves checks and merging to collectCanonicalRunPages. The page size
// applies to each request and does not limit the total, as all pages are read.
QCoro::Task<QList<RunInfo>> LLMGrpcService::listRuns(int pageSize, QString threadId)
{
    auto init = ensureInitialized();
    co_await init;
    // The shared pointer is copied into the fetch function, so the client stays alive across all
    // page requests.
    const std::shared_ptr<LlmRunClient> client = m_clients.run;
    runClient();
    try {
        auto collect = collectCanonicalRunPages(
            [client, pageSize, threadId](const QString &token) {
                return client->listRuns(buildListRunsRequest(threadId, pageSize, token));
            },
            *this);
        // Awaited inside the try block so that a failure on any page is caught here; handing back
        // the unawaited task would let it pass the catch.
        co_return co_await collect;
    } catch (...) {
        throwLogged(QStringLiteral("listRuns"));
    }
}

QCoro::Task<RunInfo> LLMGrpcService::getRunInfo(QString runId)
{
    auto init = ensureInitialized();
    co_await init;
    // Sits outside the try block, so a blank id reaches the caller as a plain ArgumentError and is
    // not reported as a failed getRun.
    if (isBlank(runId))
        throw ArgumentError(QStringLiteral("runId"));
    try {
        auto call = runClient().getRun(buildGetRunRequest(runId));
        const llmpb::GetRunResponse reply = co_await call;
        // A reply can arrive and still report failure. It is turned into an exception inside the
        // try block, so it takes the same path through throwLogged as a failed call.
        if (!reply.success())
            throw handleCommonError(reply.has_error() ? &reply.error() : nullptr);
        co_return mapRunInfo(reply.run());
    } catch (...) {
        throwLogged(QStringLiteral("getRun"));
    }
}

// The id is sent as given, without a blank check here. The reply is awaited for its failures
// alone.
QCoro::Task<> LLMGrpcService::getRunWorkspace(QString runId)
{
    auto init = ensureInitialized();
    co_await init;
    llmpb::GetRunWorkspaceRequest request;
    request.set_run_id(toWire(runId));
    try {
        auto call = runClient().getRunWorkspace(std::move(request));
        co_await call;
    } catch (...) {
        throwLogged(QStringLiteral("getRunWorkspace"));
    }
}

QCoro::Task<> LLMGrpcService::getRunPlan(QString runId)
{
    auto init = ensureInitialized();
    co_await init;
    auto call = runClient().getRunPlan(buildRunPlanGraphRequest(runId));
    co_await call;
}

// Reads through all revision pages without keeping them. Unlike the run list, where a repeated
// page token is an error, followPageTokens simply stops at one.
QCoro::Task<> LLMGrpcService::listRunPlanRevisions(QString runId)
{
    auto init = ensureInitialized();
    co_await init;
    if (isBlank(runId))
        throw ArgumentError(QStringLiteral("runId"));
    // The function captures this and a copy of the id; both stay valid because the paging task is
    // awaited before this method ends.
    auto pages = followPageTokens([this, runId](const QString &token) {
        return runClient().listRunPlanRevisions(buildListRunPlanRevisionsRequest(runId, token));
    });
    co_await pages;
}

QCoro::Task<> LLMGrpcService::getRunCostSummary(QString runId)
{
    auto init = ensureInitialized();
    co_await init;
    llmpb::GetRunCostSummaryRequest request;
    request.set_run_id(toWire(runId));
    auto call = runClient().getRunCostSummary(std::move(request));
    co_await call;
}

QCoro::Task<> LLMGrpcService::getRunRuntimeMetricsSummary(QString threadId)
{
    auto init = ensureInitialized();
    co_await init;
    // Only the thread id is checked here; this method takes no run count and passes none to the
    // request builder.
    requireArgument(!threadId.isEmpty(), "threadId and maxRuns within 1..200 are required");
    auto call = runClient().getRunRuntimeMetricsSummary(buildRuntimeMetricsSummaryRequest(threadId));
    co_await call;
}

QCoro::Task<QList<SkillSecretInputRequirement>> LLMGrpcService::getRunSkillSecretRequirements(QString sourceRunId)
{
    auto init = ensureInitialized();
    co_await init;
    if (isBlank(sourceRunId))
        throw ArgumentError(QStringLiteral("sourceRunId"));
    llmpb::GetRunSkillSecretRequirementsRequest request;
    request.set_source_run_id(toWire(sourceRunId));
    auto call = runClient().getRunSkillSecretRequirements(std::move(request));
    // Awaited so that a failed call still throws.
    co_await call;
    co_return QList<SkillSecretInputRequirement>{};
}

QCoro::Task<QString> LLMGrpcService::resolveRunArtifactAccess(QString artifactId, bool containingDirectory)
{
    auto init = ensureInitialized();
    co_await init;
    if (isBlank(artifactId))
        throw ArgumentError(QStringLiteral("artifactId"));
    auto call = runClient().resolveRunArtifactAccess(buildArtifactAccessRequest(artifactId, containingDirectory));
    co_return co_await call;
}

QCoro::Task<> LLMGrpcService::listPendingRunApprovals(QString projectId)
{
    auto init = ensureInitialized();
    co_await init;
    llmpb::ListPendingRunApprovalsRequest request;
    request.set_project_id(toWire(projectId));
    try {
        auto call = runClient().listPendingRunApprovals(std::move(request));
        co_await call;
    } catch (...) {
        throwLogged(QStringLiteral("listPendingRunApprovals"));
    }
}

QCoro::Task<> LLMGrpcService::interruptRunSubAgent(QString requestId, QString runId, QString subAgentId)
{
    auto init = ensureInitialized();
    co_await init;
    llmpb::InterruptRunSubAgentRequest request;
    request.set_request_id(toWire(requestId));
    request.set_run_id(toWire(runId));
    request.set_sub_agent_id(toWire(subAgentId));
    auto call = runClient().interruptRunSubAgent(std::move(request));
    co_await call;
}

// The run version the caller last saw travels with the guidance; no comparison with the current
// version is made on this side.
QCoro::Task<> LLMGrpcService::guideRunSubAgent(QString content, qint64 expectedRunVersion, QString requestId,
                                               QString runId, QString subAgentId)
{
    auto init = ensureInitialized();
    co_await init;
    llmpb::GuideRunSubAgentRequest request;
    request.set_request_id(toWire(requestId));
    request.set_run_id(toWire(runId));
    request.set_sub_agent_id(toWire(subAgentId));
    request.set_expected_run_version(expectedRunVersion);
    request.set_content(toWire(content));
    auto call = runClient().guideRunSubAgent(std::move(request));
    co_await call;
}

// The request carries the offset in minutes: 19800 seconds become 330, and -12630 seconds, which
// is -210.5 minutes, become -210.
QCoro::Task<> LLMGrpcService::getUsageAnalytics(int days, int utcOffsetSeconds)
{
    auto init = ensureInitialized();
    co_await init;
    auto call = runClient().getUsageAnalytics(buildUsageAnalyticsRequest(days, utcOffsetMinutes(utcOffsetSeconds)));
    co_await call;
}

QCoro::Task<> LLMGrpcService::resolveRunApproval(QString approvalId, RunApprovalDecision decision, QString projectId,
                                                 QString runId, QList<RunApprovalAnswerInput> answers)
{
    auto init = ensureInitialized();
    co_await init;
    // The request id is looked up by approval, decision and answers, so a changed decision or
    // answer asks under a different key; project and run are not part of it. This has to stay
    // ahead of the call below, which moves the answers away.
    const QString requestId = m_approvalRequestIds.idFor(canonicalApprovalResolution(approvalId, decision, answers));
    try {
        auto call = runClient().resolveRunApproval(
            buildApprovalResolution(approvalId, projectId, runId, decision, std::move(answers), requestId));
        co_await call;
    } catch (...) {
        throwLogged(QStringLiteral("resolveRunApproval"));
    }
}

// Fetches a single page and leaves the cursor to the caller; no cursor means the start of the
// list. Empty filter lists are passed on as empty lists.
QCoro::Task<ProjectMemoryPage> LLMGrpcService::listProjectMemoriesPage(std::optional<llmpb::ProjectMemoryCursor> cursor,
                                                                       bool includeExpired, int pageSize,
                                                                       QString projectId,
                                                                       QList<ProjectMemoryStatus> statuses,
                                                                       QList<ProjectMemoryTrust> trustLevels)
{
    auto init = ensureInitialized();
    co_await init;
    QList<llmpb::WorkspaceMemoryTrustLevel> trust;
    for (ProjectMemoryTrust level : trustLevels)
        trust.append(trustLevelOf(level));
    QList<llmpb::WorkspaceMemoryStatus> wireStatuses;
    for (ProjectMemoryStatus status : statuses)
        wireStatuses.append(memoryStatusOf(status));
    auto call = projectClient().listProjectMemories(
        buildListProjectMemoriesRequest(projectId, trust, wireStatuses, pageSize, includeExpired, cursor));
    co_return co_await call;
}

// Follows the cursor from page to page and returns only a complete list. Initialisation is left to
// listProjectMemoriesPage, which awaits it on each page.
QCoro::Task<QList<ProjectMemory>> LLMGrpcService::listProjectMemories(QString projectId, bool includeExpired,
                                                                      int pageSize, QList<ProjectMemoryStatus> statuses,
                                                                      QList<ProjectMemoryTrust> trustLevels)
{
    QList<ProjectMemory> memories;
    std::optional<llmpb::ProjectMemoryCursor> cursor;
    for (int page = 0; page < kMemoryPageLimit; ++page) {
        auto call = listProjectMemoriesPage(cursor, includeExpired, pageSize, projectId, statuses, trustLevels);
        const ProjectMemoryPage result = co_await call;
        memories.append(result.memories);
        if (!result.hasMore)
            co_return memories;
        // Cursors are not compared with earlier ones, so the page limit is what ends a listing
        // whose cursor never advances.
        cursor = result.nextCursor;
    }
    // Reached when the hundredth page still reports more. The memories gathered so far are
    // dropped, so a caller never takes a cut list for a whole one.
    throw StateError(QStringLiteral("Project memory pagination exceeded safety limit"));
}

QCoro::Task<> LLMGrpcService::getProjectConceptGraph(QString projectId)
{
    auto init = ensureInitialized();
    co_await init;
    try {
        auto call = projectClient().getProjectConceptGraph(buildProjectConceptGraphRequest(projectId));
        co_await call;
    } catch (...) {
        throwLogged(QStringLiteral("getProjectConceptGraph"));
    }
}

// Parses the file before the request is built, then returns the original bytes with the plan so
// that importProjectMemories can work from the same content.
QCoro::Task<ProjectMemoryImportPreview> LLMGrpcService::previewProjectMemoryImport(QByteArray bytes, QString projectId)
{
    auto init = ensureInitialized();
    co_await init;
    const llmpb::ProjectMemoryImportBundle bundle = readProjectMemoryFile(bytes);
    auto call = projectClient().previewProjectMemoryImport(buildPreviewProjectMemoryImportRequest(projectId, bundle));
    const ProjectMemoryImportPlan plan = co_await call;
    co_return ProjectMemoryImportPreview{bytes, plan};
}

QCoro::Task<> LLMGrpcService::importProjectMemories(ProjectMemoryImportPreview preview, QString projectId)
{
    auto init = ensureInitialized();
    co_await init;
    // Parsing the previewed bytes, and not the file on disk, ties the import to what the plan was
    // made for, even if the file has changed since. The digest is passed along without being
    // recomputed here.
    const llmpb::ProjectMemoryImportBundle bundle = readProjectMemoryFile(preview.bundleBytes);
    auto call = projectClient().importProjectMemories(
        buildImportProjectMemoriesRequest(projectId, bundle, preview.plan.planSha256));
    co_await call;
}

QCoro::Task<ProjectMemoryIndexRebuildReport> LLMGrpcService::rebuildProjectMemoryIndex(QString projectId)
{
    auto init = ensureInitialized();
    co_await init;
    auto call = projectClient().rebuildProjectMemoryIndex(buildRebuildProjectMemoryIndexRequest(projectId));
    co_return co_await call;
}

// Takes no target trust level: the memory's present level goes out as part of its item state, in a
// confirm request.
QCoro::Task<> LLMGrpcService::setProjectMemoryTrust(ProjectMemory memory, QString projectId)
{
    auto init = ensureInitialized();
    co_await init;
    auto call = projectClient().setProjectMemoryTrust(buildConfirmProjectMemoryRequest(projectId, itemStateOf(memory)));
    co_await call;
}

QCoro::Task<> LLMGrpcService::forgetProjectMemory(ProjectMemory memory, QString projectId)
{
    auto init = ensureInitialized();
    co_await init;
    auto call = projectClient().forgetProjectMemory(buildForgetProjectMemoryRequest(projectId, itemStateOf(memory)));
    co_await call;
}

QCoro::Task<> LLMGrpcService::revokeProjectMemory(ProjectMemory memory, QString projectId)
{
    auto init = ensureInitialized();
    co_await init;
    auto call = projectClient().revokeProjectMemory(buildRevokeProjectMemoryRequest(projectId, itemStateOf(memory)));
    co_await call;
}

// The new text travels beside the item state, which still describes the memory before the
// correction.
QCoro::Task<> LLMGrpcService::correctProjectMemory(QString correctedText, ProjectMemory memory, QString projectId)
{
    auto init = ensureInitialized();
    co_await init;
    auto call = projectClient().correctProjectMemory(
        buildCorrectProjectMemoryRequest(projectId, itemStateOf(memory), correctedText));
    co_await call;
}

QCoro::Task<llmpb::Attachment> LLMGrpcService::uploadRunAttachment(llmpb::AttachmentKind kind, QString mimeType,
                                                                   QString name, QString path, QString projectId,
                                                                   qint64 size)
{
    auto init = ensureInitialized();
    co_await init;
    if (isBlank(projectId))
        throw ArgumentError(QStringLiteral("projectId"));
    // A size of zero is refused, so an empty file cannot be uploaded. The size is the caller's
    // figure; it is not measured here.
    requireArgument(!isBlank(path) && !isBlank(name) && size > 0,
                    "Attachment path, name and positive size are required");
    // The same size goes into the metadata frame and to the frame source, so what is announced and
    // what the frames are built for agree.
    auto frames = attachmentUploadFrames(buildUploadMetadataFrame(projectId, name, kind, mimeType, size), size,
                                         fileBlockReader(path));
    auto call = runClient().uploadRunAttachment(std::move(frames));
    co_return co_await call;
}
