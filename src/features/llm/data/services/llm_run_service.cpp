/*
 * Starts, regenerates, resumes and cancels runs, and settles starts whose outcome is unknown. A
 * new start goes through m_runStarts, which is also what pendingRunStart and
 * reconcilePendingRunStart consult; regeneration calls the client directly and leaves no pending
 * record. Both keep the skill secrets under a wipe guard until the reply is in. Starting,
 * regenerating and resuming all end in runEvents, which builds the event stream handed to the
 * caller.
 */
#include "features/llm/data/services/llm_grpc_service.h"

#include "base/errors.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/node_agent_connection.h"
#include "protocol/llm/wire_text.h"

// Run start, regeneration, resume, cancel and the start recovery.

namespace {

// Throws on an invalid binding before choosing a branch, so the voice fields are read only from a
// checked one. Any origin other than voice becomes a text context.
llmpb::RunInputContext mapRunInputContext(const RunInputBinding &binding)
{
    if (!binding.isValid())
        throw ArgumentError(QStringLiteral("Run 输入绑定不符合冻结协议"));
    if (binding.origin == RunInputOrigin::voice)
        return buildVoiceInputContext(binding.mediaSessionId, binding.mediaSessionGeneration, binding.inputTurnId);
    return buildTextInputContext();
}

llmpb::ChatRequest chatRequestOf(const RunStartInput &input)
{
    // Both tables are indexed by the enum's number, so their order has to match the declarations:
    // medium is 3 and picks the medium entry, execute is 0 and picks the default mode. A new
    // enumerator needs its entry at the same position, or the index picks a wrong value or runs
    // past the end.
    static constexpr llmpb::ReasoningEffort kEfforts[] = {llmpb::REASONING_EFFORT_UNSPECIFIED,
                                                          llmpb::REASONING_EFFORT_DISABLED, llmpb::REASONING_EFFORT_LOW,
                                                          llmpb::REASONING_EFFORT_MEDIUM, llmpb::REASONING_EFFORT_HIGH};
    static constexpr llmpb::CollaborationMode kModes[] = {
        llmpb::COLLABORATION_MODE_DEFAULT, llmpb::COLLABORATION_MODE_PLAN, llmpb::COLLABORATION_MODE_REVIEW};
    ChatRequestFields fields;
    fields.threadId = input.threadId;
    fields.userMessage = input.userMessage;
    // Absent attachments and an empty list give the same request.
    fields.attachments = input.attachments.value_or(QList<llmpb::Attachment>());
    fields.selectedToolIds = input.selectedToolIds;
    fields.selectedSkillIds = input.selectedSkillIds;
    fields.reasoningEffort = kEfforts[int(input.reasoningEffort)];
    fields.collaborationMode = kModes[int(input.collaborationMode)];
    fields.webSearchEnabled = input.webSearchEnabled;
    return buildChatRequest(fields);
}

} // namespace

// The two functions hold the client by shared pointer, so a stream keeps it alive for as long as
// it may replay or follow. With the flag set, the stored snapshot is replayed before following
// begins.
Stream<StreamEvent> LLMGrpcService::runEvents(const QString &runId, bool replaySnapshotFirst)
{
    const std::shared_ptr<LlmRunClient> client = m_clients.run;
    return watchRunEvents(
        replaySnapshotFirst, [client, runId](RunEventEmit emit) { return client->replayRunEvents(runId, emit); },
        [client, runId](qint64 after, RunEventEmit emit) { return client->followRunEvents(runId, after, emit); },
        m_timers);
}

QCoro::Task<RunStreamSession> LLMGrpcService::startRunStream(RunStartInput input)
{
    // Every way out, the failures before any request included, wipes the
    // caller's secrets and the request's copies. The request outlives the wipe.
    const auto request = std::make_shared<llmpb::StartRunRequest>();
    // Locals are destroyed in reverse order, so a guard declared after the request runs while the
    // request still exists. Swapping the two would leave it pointing at a destroyed object.
    SkillSecretWipe wipe(input.skillSecretInputs);
    auto init = ensureInitialized();
    co_await init;
    if (!input.inputBinding.isValid())
        throw ArgumentError(QStringLiteral("inputBinding"));
    std::optional<GoalBinding> goal;
    // Only the goal's id and version are sent; the rest of the goal stays on this side.
    if (input.goal)
        goal = GoalBinding{input.goal->id, input.goal->version};
    *request = buildStartRunRequest(chatRequestOf(input), input.requestId, mapRunInputContext(input.inputBinding),
                                    input.skillSecretInputs, goal);
    wipe.watch(request.get());
    const std::shared_ptr<LlmRunClient> client = m_clients.run;
    runClient();
    // Lets the recovery ask for a run by request id and thread, since no run id is known until a
    // start has been answered.
    auto lookup = [client](QString requestId, QString threadId) {
        return client->getRun(buildRunStartLookupRequest(requestId, threadId));
    };
    // Holds the guard by reference, which is valid because submit is awaited in this frame. A
    // coroutine lambda reads its captures from the closure object, so the closure has to live
    // until its task ends.
    auto start = [client, request, &wipe]() -> QCoro::Task<llmpb::StartRunResponse> {
        try {
            auto call = client->startRun(*request);
            co_return co_await call;
        } catch (...) {
            // Wipes before the exception returns to submit, so whatever the recovery does next no
            // longer has the secrets in memory.
            wipe.wipeNow();
            throw;
        }
    };
    auto submit = m_runStarts.submit(PendingRunStart{input.requestId, input.threadId, input.userMessage},
                                     std::move(lookup), std::move(start));
    const llmpb::StartRunResponse reply = co_await submit;
    // Comes before the reply is examined, so a refused start and a successful one are treated
    // alike.
    wipe.wipeNow();
    if (!isSuccessfulStart(reply))
        throw handleCommonError(reply.has_error() ? &reply.error() : nullptr);
    const QString runId = fromWire(reply.run().run_id());
    // A fresh run is followed directly, without a snapshot replay; resumeRunStream asks for one.
    co_return RunStreamSession{runId, runEvents(runId, false)};
}

QCoro::Task<RunStreamSession> LLMGrpcService::regenerateRunStream(QString requestId,
                                                                  QList<SkillSecretInputFields> secrets,
                                                                  QString sourceRunId)
{
    llmpb::RegenerateRunRequest request; // outlives the wipe
    SkillSecretWipe wipe(secrets);
    auto init = ensureInitialized();
    co_await init;
    if (isBlank(sourceRunId))
        throw ArgumentError(QStringLiteral("sourceRunId"));
    if (isBlank(requestId))
        throw ArgumentError(QStringLiteral("requestId"));
    request = buildRegenerateRunRequest(sourceRunId, requestId, secrets);
    wipe.watch(&request);
    // Passed without a move, so the filled fields stay in the object the guard watches.
    auto call = runClient().regenerateRun(request);
    const llmpb::StartRunResponse reply = co_await call;
    wipe.wipeNow();
    if (!isSuccessfulStart(reply))
        throw handleCommonError(reply.has_error() ? &reply.error() : nullptr);
    const QString runId = fromWire(reply.run().run_id());
    co_return RunStreamSession{runId, runEvents(runId, false)};
}

// Not a coroutine, so it cannot wait for initialisation and requires it to have happened. Its
// errors are thrown at the call itself, not when a task is awaited.
RunStreamSession LLMGrpcService::resumeRunStream(const QString &runId)
{
    if (!m_initialized)
        throw StateError(kNodeAgentUnavailableText);
    if (isBlank(runId))
        throw ArgumentError(QStringLiteral("runId"));
    runClient();
    return RunStreamSession{runId, runEvents(runId, true)};
}

// Asks the node agent to cancel the run; a stream the caller still holds and the pending start
// records are not touched here.
QCoro::Task<> LLMGrpcService::cancelRun(QString runId)
{
    auto init = ensureInitialized();
    co_await init;
    llmpb::CancelRunRequest request;
    request.set_run_id(toWire(runId));
    auto call = runClient().cancelRun(std::move(request));
    co_await call;
}

std::optional<PendingRunStart> LLMGrpcService::pendingRunStart(const QString &threadId) const
{
    return m_runStarts.pending(threadId);
}

QCoro::Task<bool> LLMGrpcService::reconcilePendingRunStart(QString threadId)
{
    // Checked before initialisation, so a thread with nothing pending gets false even when the
    // node agent cannot be reached.
    if (!m_runStarts.pending(threadId))
        co_return false;
    auto init = ensureInitialized();
    co_await init;
    const std::shared_ptr<LlmRunClient> client = m_clients.run;
    runClient();
    // The recovery supplies both ids from its own record, so the question concerns the recorded
    // start; its answer becomes this method's result.
    auto resolve = m_runStarts.resolve(threadId, [client](QString requestId, QString thread) {
        llmpb::ResolveRunStartRequest request;
        request.set_request_id(toWire(requestId));
        request.set_thread_id(toWire(thread));
        return client->resolveRunStart(std::move(request));
    });
    co_return co_await resolve;
}
