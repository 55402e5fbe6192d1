/*
 * Folds the events of one streamed answer into the chat message that shows it. For each event,
 * handleEvent first updates the session state, which holds the growing texts, tool calls,
 * artifacts, sub-agent traces and steps, and then applyTreatment derives the next message from
 * event, old message and state according to the phase. Order matters: the treatments read what was
 * just collected. Text is shared between state and message where possible, so a message's copy is
 * released before the buffer behind it grows.
 */
#include "features/llm/presentation/providers/stream/llm_stream_handler.h"

#include "core/connection/diagnostics/error_diagnostic_id.h"
#include "core/log/log.h"
#include "features/llm/domain/message_sanitizer.h"

#include "tessaramundelion/client/common/error.pb.h"

#include <algorithm>

namespace common = tessaramundelion::client::common;

QString StreamSessionState::visibleContent(QString &previous)
{
    // Lets go of the caller's copy when it is the text m_visible holds, so update need not work
    // around a second owner. The caller's text may be empty afterwards and has to be replaced with
    // the result.
    if (m_visible.holds(previous))
        previous = QString();
    return m_visible.update(m_contentBuffer);
}

void StreamSessionState::dispose()
{
    // The object stays usable: a reset event clears it here, and the following events fill it
    // again.
    m_contentBuffer.clear();
    m_thinkingBuffer.clear();
    m_visible.reset();
    toolCalls.clear();
    artifacts.clear();
    subAgentTraces.clear();
    agentSteps.clear();
}

namespace {

const TaggedLogger &streamHandlerLogger()
{
    static const TaggedLogger instance(QStringLiteral("LLM-StreamHandler"));
    return instance;
}

// Calls to this tool are kept out of the collected tool calls, because the question is shown
// through its own phase and field.
const QString kAskUser = QStringLiteral("ask_user");

QString textOr(const QString &incoming, const QString &stored)
{
    // Empty means that the update did not carry the text, so an update cannot erase a stored one.
    return incoming.isEmpty() ? stored : incoming;
}

template <typename T>
T countOr(T incoming, T stored)
{
    // Values below 1 count as not given: incoming 0 over stored 5 stays 5, while incoming 3 over
    // stored 5 becomes 3.
    return incoming < 1 ? stored : incoming;
}

template <typename T>
std::optional<T> valueOr(const std::optional<T> &incoming, const std::optional<T> &stored)
{
    return incoming ? incoming : stored;
}

// Looks for the same id first, then for a stored call of the same name that has no id yet, and
// appends when neither exists. With a stored call "search" without id, an incoming "search" with
// id c1 merges into it and gives it that id; a later one with id c2 no longer matches and becomes
// a second entry.
void upsertToolCall(QList<ToolCallInfo> &calls, const ToolCallInfo &incoming)
{
    qsizetype found = -1;
    if (!incoming.id.isEmpty()) {
        for (qsizetype i = 0; i < calls.size() && found < 0; ++i) {
            if (calls.at(i).id == incoming.id)
                found = i;
        }
    }
    // Only entries without an id may match by name; otherwise two separate calls of one tool would
    // melt into one.
    if (found < 0 && !incoming.name.isEmpty()) {
        for (qsizetype i = 0; i < calls.size() && found < 0; ++i) {
            if (calls.at(i).id.isEmpty() && calls.at(i).name == incoming.name)
                found = i;
        }
    }
    if (found < 0) {
        calls.append(incoming);
        return;
    }
    // Refers into the list, so the merged call is completed before the slot is overwritten below.
    const ToolCallInfo &stored = calls.at(found);
    ToolCallInfo merged;
    merged.id = textOr(incoming.id, stored.id);
    merged.name = textOr(incoming.name, stored.name);
    merged.arguments = textOr(incoming.arguments, stored.arguments);
    merged.result = textOr(incoming.result, stored.result);
    // These flags only move from false to true, so a late or repeated start event cannot reopen a
    // finished call.
    merged.isComplete = incoming.isComplete || stored.isComplete;
    merged.isError = incoming.isError || stored.isError;
    merged.durationMs = countOr(incoming.durationMs, stored.durationMs);
    merged.attempt = countOr(incoming.attempt, stored.attempt);
    merged.startedAt = valueOr(incoming.startedAt, stored.startedAt);
    // An unspecified source or outcome counts as not given, as an empty text does.
    merged.source = incoming.source == ToolCallSource::unspecified ? stored.source : incoming.source;
    merged.outcome = incoming.outcome == ToolCallOutcome::unspecified ? stored.outcome : incoming.outcome;
    merged.requiresApproval = incoming.requiresApproval || stored.requiresApproval;
    merged.isReplayed = incoming.isReplayed || stored.isReplayed;
    merged.approvalId = valueOr(incoming.approvalId, stored.approvalId);
    merged.finishedAt = valueOr(incoming.finishedAt, stored.finishedAt);
    calls[found] = merged;
}

// A delta with a name opens the slot at its index; one without a name can only add to a slot that
// exists.
void applyToolCallDelta(QList<ToolCallInfo> &calls, const std::optional<ToolCallDelta> &delta)
{
    if (!delta || delta->name == kAskUser)
        return;
    if (!delta->name.isEmpty()) {
        if (delta->index < 0)
            return;
        // Indexes may arrive with gaps. An index of 2 on an empty list appends three blank calls,
        // the last of which is filled right after; the other two wait for their own deltas.
        while (calls.size() <= delta->index)
            calls.append(ToolCallInfo{});
        ToolCallInfo call;
        call.id = delta->id;
        call.name = delta->name;
        calls[delta->index] = call;
        return;
    }
    // The upper bound matters here because no padding takes place: a nameless delta for an unknown
    // slot is dropped.
    if (delta->index < 0 || delta->index >= calls.size())
        return;
    const ToolCallInfo &stored = calls.at(delta->index);
    ToolCallInfo call;
    // The first id stays; a later delta can only supply one that is still empty.
    call.id = stored.id.isEmpty() ? delta->id : stored.id;
    call.name = stored.name;
    call.arguments = stored.arguments;
    calls[delta->index] = call;
}

void upsertAgentStep(QList<AgentStepInfo> &steps, const std::optional<AgentStepInfo> &step)
{
    // Steps count from 1, so an index of 0 or less marks a step without a usable position.
    if (!step || step->index < 1)
        return;
    for (AgentStepInfo &stored : steps) {
        if (stored.index != step->index)
            continue;
        AgentStepInfo merged;
        // Merging leaves the index alone, so the list remains sorted without another sort.
        merged.index = stored.index;
        merged.totalSteps = countOr(step->totalSteps, stored.totalSteps);
        merged.title = textOr(step->title, stored.title);
        merged.description = textOr(step->description, stored.description);
        merged.status = textOr(step->status, stored.status);
        merged.toolCallCount = countOr(step->toolCallCount, stored.toolCallCount);
        stored = merged;
        return;
    }
    // Steps may arrive out of order: with 1 and 3 stored, a new 2 is appended and sorted in
    // between.
    steps.append(*step);
    std::stable_sort(steps.begin(), steps.end(),
                     [](const AgentStepInfo &a, const AgentStepInfo &b) { return a.index < b.index; });
}

// Gives the sort key only and leaves the stored order unchanged: traces with orders 0, 2 and 1 are
// listed as 1, 2, 0.
int traceOrder(const SubAgentInfo &info)
{
    // Unordered traces go last.
    return info.order == 0 ? 1073741824 : info.order;
}

void upsertSubAgent(QList<SubAgentInfo> &traces, const std::optional<SubAgentInfo> &info)
{
    // A trace needs an id, a task or a summary; a status or a count alone gives nothing to show.
    if (!info || (info->id.isEmpty() && info->task.isEmpty() && info->summary.isEmpty()))
        return;
    // Without an id there is nothing to match by, so such a trace is appended each time.
    if (!info->id.isEmpty()) {
        for (SubAgentInfo &stored : traces) {
            if (stored.id != info->id)
                continue;
            SubAgentInfo merged;
            merged.id = stored.id;
            merged.order = countOr(info->order, stored.order);
            merged.stepCount = countOr(info->stepCount, stored.stepCount);
            merged.task = textOr(info->task, stored.task);
            merged.toolCallCount = countOr(info->toolCallCount, stored.toolCallCount);
            merged.tokenCount = countOr(info->tokenCount, stored.tokenCount);
            merged.status = textOr(info->status, stored.status);
            merged.summary = textOr(info->summary, stored.summary);
            // Success once reported stays, even when a later update arrives without it.
            merged.success = stored.success || info->success;
            stored = merged;
            return;
        }
    }
    traces.append(*info);
    // The stable sort keeps traces of equal order, such as several unordered ones, in the order
    // they arrived.
    std::stable_sort(traces.begin(), traces.end(),
                     [](const SubAgentInfo &a, const SubAgentInfo &b) { return traceOrder(a) < traceOrder(b); });
}

// The plan with the event step's status moved on; the very same plan (shared
// data included) when nothing changes.
std::optional<AgentPlan> updatePlanStepStatus(const std::optional<AgentPlan> &plan,
                                              const std::optional<AgentStepInfo> &step, StreamPhase phase)
{
    if (!plan || !step || step->index < 1)
        return plan;
    AgentPlanStepStatus target;
    // A step that waits for approval has begun but not ended, so it is shown as running.
    if (phase == StreamPhase::stepStart || phase == StreamPhase::awaitingApproval)
        target = AgentPlanStepStatus::running;
    else if (phase == StreamPhase::stepDone)
        target = AgentPlanStepStatus::completed;
    else
        return plan;
    bool changed = false;
    QList<AgentPlanStep> steps;
    steps.reserve(plan->steps.size());
    for (const AgentPlanStep &planStep : plan->steps) {
        // A step already in the target status does not count as a change, so a repeated stepStart
        // leaves the plan as it is.
        if (planStep.stepNumber == step->index && planStep.status != target) {
            AgentPlanStep updated = planStep;
            updated.status = target;
            steps.append(updated);
            changed = true;
        } else {
            steps.append(planStep);
        }
    }
    // Returns the argument and not the rebuilt list, which would be equal but no longer share its
    // data.
    if (!changed)
        return plan;
    AgentPlan updated = *plan;
    updated.steps = steps;
    return updated;
}

// Stands in when an error event brings no failure of its own: not retryable, with support as the
// way forward.
AgentFailureInfo defaultErrorFailure()
{
    return {common::ERROR_CODE_INTERNAL_ERROR, AgentFailureOrigin::orchestration, AgentRecoveryAction::contactSupport,
            false};
}

// Unlike the default for errors, a lost connection is marked retryable.
AgentFailureInfo defaultConnectionFailure()
{
    return {common::ERROR_CODE_CONNECTION_FAILED, AgentFailureOrigin::network, AgentRecoveryAction::retryRun, true};
}

QString errorCodeName(LlmErrorCode code)
{
    // Protobuf returns an empty name for a value its enum does not define; the number then keeps
    // the log entry useful.
    const std::string &name = common::ErrorCode_Name(code);
    return name.empty() ? QString::number(int(code)) : QString::fromStdString(name);
}

// Phases whose treatment shows the thinking buffer rather than the message's text.
bool takesThinkingFromBuffer(StreamPhase phase)
{
    // Has to agree with applyTreatment: the phases listed are those whose treatment does not set
    // thinkingContent. If such a phase were missing here, handleEvent would release the shown
    // thinking and nothing would put it back.
    switch (phase) {
    case StreamPhase::intentRouted:
    case StreamPhase::ragRetrieved:
    case StreamPhase::planReady:
    case StreamPhase::stepStart:
    case StreamPhase::stepDone:
    case StreamPhase::webSearchStarted:
    case StreamPhase::webSearchCompleted:
    case StreamPhase::fileChangesetUpdated:
    case StreamPhase::ragUnavailable:
    case StreamPhase::error:
    case StreamPhase::connectionInterrupted:
    case StreamPhase::heartbeat:
    case StreamPhase::routeInvalidation:
        return false;
    default:
        return true;
    }
}

// The helpers the treatments share, over one event.
class Fold final
{
public:
    // Stores references only, so a Fold must not outlive the event, message and state it was built
    // from. The one in handleEvent is a temporary that lasts until applyTreatment has returned.
    Fold(const StreamEvent &event, ChatMessage &message, StreamSessionState &state)
        : event(event)
        , message(message)
        , state(state)
    {
    }

    const QList<ArtifactInfo> &currentArtifacts() const
    {
        // The session's list wins as soon as it has an entry; before that, what the message
        // already shows is kept and not blanked.
        return state.artifacts.isEmpty() ? message.artifacts : state.artifacts;
    }
    const QList<SubAgentInfo> &currentTraces() const
    {
        return state.subAgentTraces.isEmpty() ? message.subAgentTraces : state.subAgentTraces;
    }
    // Only for a result whose content is this text: the message's own copy is let go.
    QString visibleBuffered() const { return state.visibleContent(message.content); }
    // An empty buffer means that no text has arrived in this session, so the message keeps its
    // text. Otherwise visibleBuffered may empty the message's content, which is why the result
    // must be written back as content.
    QString contentOrKept() const { return state.contentBuffer().isEmpty() ? message.content : visibleBuffered(); }
    QString thinkingOrKept() const
    {
        return state.thinkingBuffer().isEmpty() ? message.thinkingContent : state.thinkingBuffer();
    }
    QList<AgentStepInfo> stepsOrKept() const
    {
        return state.agentSteps.isEmpty() ? message.agentSteps : state.agentSteps;
    }

    const StreamEvent &event;
    // Constness of a Fold does not extend to what its references name: treatments taking a const
    // Fold still release this message's text and update the state's lists.
    ChatMessage &message;
    StreamSessionState &state;
};

ChatMessage resetMessage(const ChatMessage &message)
{
    // Collected results and failures are cleared along with the text, so nothing of the abandoned
    // attempt shows beside the new one. Fields not named here, such as providerId, are carried
    // over.
    return message.copyWith({
        .content = QString(),
        .isStreaming = true,
        .status = MessageStatus::streaming,
        .errorMessage = std::nullopt,
        .failure = std::nullopt,
        .currentPhase = StreamPhase::init,
        .intentRouteResult = std::nullopt,
        .ragResult = std::nullopt,
        .toolCalls = QList<ToolCallInfo>(),
        .artifacts = QList<ArtifactInfo>(),
        .subAgentTraces = QList<SubAgentInfo>(),
        .agentPlan = std::nullopt,
        .currentStep = std::nullopt,
        .agentSteps = QList<AgentStepInfo>(),
        .webSearchResult = std::nullopt,
        .fileChangeset = std::nullopt,
        .subAgentInfo = std::nullopt,
        .userQuestion = std::nullopt,
        .operationalNotice = std::nullopt,
        .toolSourceReadiness = std::nullopt,
        .cancellation = std::nullopt,
        .usage = std::nullopt,
        .thinkingContent = QString(),
    });
}

ChatMessage completion(const Fold &f)
{
    const StreamEvent &e = f.event;
    // The final text wins over the buffer, and the buffer over the event's delta. With no final
    // text and "Hel" buffered, the result is "Hel"; the delta counts only when both are empty.
    const QString finalText = !e.finalContent.isEmpty()            ? e.finalContent
                              : !f.state.contentBuffer().isEmpty() ? f.state.contentBuffer()
                                                                   : e.contentDelta;
    // The buffered text is already sanitised as it grew; only another text is done afresh.
    const bool buffered = !f.state.contentBuffer().isEmpty() && finalText == f.state.contentBuffer();
    const QString content = buffered ? f.visibleBuffered() : MessageSanitizer::visibleContent(finalText);
    // An empty answer is only logged; the message is still completed below.
    if (content.isEmpty()) {
        streamHandlerLogger().w(QStringLiteral("completed 阶段 finalContent 为空（bufContent=%1 delta=%2）")
                                    .arg(f.state.contentBuffer().size())
                                    .arg(e.contentDelta.size()));
    }
    // Same precedence as for the text, except that the last resort is the thinking already on the
    // message.
    const QString thinking = !e.finalThinkingContent.isEmpty()     ? e.finalThinkingContent
                             : !f.state.thinkingBuffer().isEmpty() ? f.state.thinkingBuffer()
                                                                   : f.message.thinkingContent;
    const std::optional<UsageInfo> usage = valueOr(e.usage, f.message.usage);
    Clearable<int> promptTokens;
    Clearable<int> completionTokens;
    // The token counts are taken only from usage that came with this event, while the usage above
    // may stem from an earlier one.
    if (e.usage) {
        promptTokens = int(e.usage->promptTokens);
        completionTokens = int(e.usage->completionTokens);
    }
    // The plan is the one value here that prefers the message's copy over the event's, because the
    // message's copy carries the step statuses moved on during the run. Live tool calls and the
    // current step are dropped, while artifacts, traces and steps remain.
    return f.message.copyWith({
        .content = content,
        .providerId = textOr(e.providerId, f.message.providerId),
        .promptTokens = promptTokens,
        .completionTokens = completionTokens,
        .isStreaming = false,
        .status = MessageStatus::completed,
        .errorMessage = std::nullopt,
        .failure = std::nullopt,
        .currentPhase = StreamPhase::completed,
        .intentRouteResult = valueOr(e.intentRouteResult, f.message.intentRouteResult),
        .ragResult = valueOr(e.ragResult, f.message.ragResult),
        .toolCalls = QList<ToolCallInfo>(),
        .artifacts = f.currentArtifacts(),
        .subAgentTraces = f.currentTraces(),
        .agentPlan = f.message.agentPlan ? f.message.agentPlan : e.agentPlan,
        .currentStep = std::nullopt,
        .agentSteps = f.stepsOrKept(),
        .webSearchResult = valueOr(e.webSearchResult, f.message.webSearchResult),
        .fileChangeset = valueOr(e.fileChangeset, f.message.fileChangeset),
        .subAgentInfo = std::nullopt,
        .userQuestion = std::nullopt,
        .usage = usage,
        .thinkingContent = thinking,
    });
}

ChatMessage toolTreatment(const Fold &f)
{
    const StreamEvent &e = f.event;
    // The event may still have changed the list: handleEvent has merged its toolCalls before this
    // runs, so the state's list is shown.
    if (!e.toolCall) {
        return f.message.copyWith({.content = f.contentOrKept(),
                                   .currentPhase = e.phase,
                                   .toolCalls = f.state.toolCalls,
                                   .subAgentTraces = f.currentTraces(),
                                   .thinkingContent = f.thinkingOrKept()});
    }
    // The message shows no tool calls while the question is on its way; the state's list is left
    // as it is.
    if (e.toolCall->name == kAskUser) {
        // The question itself arrives with awaitingUserInput.
        return f.message.copyWith({.content = f.contentOrKept(),
                                   .status = MessageStatus::streaming,
                                   .currentPhase = e.phase,
                                   .toolCalls = QList<ToolCallInfo>(),
                                   .artifacts = f.state.artifacts,
                                   .subAgentTraces = f.currentTraces(),
                                   .thinkingContent = f.thinkingOrKept()});
    }
    // The single toolCall is merged only here, whereas the event's toolCalls list was merged in
    // handleEvent.
    upsertToolCall(f.state.toolCalls, *e.toolCall);
    return f.message.copyWith({.content = f.contentOrKept(),
                               .currentPhase = e.phase,
                               .toolCalls = f.state.toolCalls,
                               .artifacts = f.state.artifacts,
                               .subAgentTraces = f.currentTraces(),
                               .thinkingContent = f.thinkingOrKept()});
}

ChatMessage applyTreatment(const Fold &f)
{
    const StreamEvent &e = f.event;
    const ChatMessage &m = f.message;
    // There is no default label, so a compiler with switch warnings can point out a phase that was
    // added to the enum but not here.
    switch (e.phase) {
    case StreamPhase::init:
    case StreamPhase::intentRouting:
    case StreamPhase::ragRetrieving:
    case StreamPhase::toolCollecting:
    case StreamPhase::planning:
    case StreamPhase::reflecting:
    case StreamPhase::subAgentDispatching:
    case StreamPhase::subAgentProgress:
    case StreamPhase::subAgentSummarizing:
    case StreamPhase::contextWindowUpdated:
        return m.copyWith({.content = f.contentOrKept(),
                           .currentPhase = e.phase,
                           .subAgentTraces = f.currentTraces(),
                           .subAgentInfo = valueOr(e.subAgentInfo, m.subAgentInfo),
                           .usage = valueOr(e.usage, m.usage),
                           .thinkingContent = f.thinkingOrKept()});
    case StreamPhase::intentRouted:
        // Takes the event's result as it is, even when absent, whereas completion falls back to
        // the message's result.
        return m.copyWith({.currentPhase = e.phase, .intentRouteResult = e.intentRouteResult});
    case StreamPhase::ragRetrieved:
        return m.copyWith({.currentPhase = e.phase, .ragResult = e.ragResult});
    case StreamPhase::llmStreaming:
    case StreamPhase::llmDelta:
        // The delta changes only the state: the message gets no tool calls here and shows them
        // with the next toolCalling or toolResult event.
        applyToolCallDelta(f.state.toolCalls, e.toolCallDelta);
        // Both texts come straight from the buffers with no fallback, so during streaming the
        // message mirrors the session even when a buffer is empty.
        return m.copyWith({.content = f.visibleBuffered(),
                           .currentPhase = e.phase,
                           .artifacts = f.state.artifacts,
                           .subAgentTraces = f.currentTraces(),
                           .thinkingContent = f.state.thinkingBuffer()});
    case StreamPhase::toolCalling:
    case StreamPhase::toolResult:
        return toolTreatment(f);
    case StreamPhase::completed:
        return completion(f);
    case StreamPhase::cancelled:
        // Text and thinking received so far stay readable after a cancellation; only the live
        // items, the step, sub-agent and question, are removed.
        return m.copyWith({.content = f.contentOrKept(),
                           .isStreaming = false,
                           .status = MessageStatus::cancelled,
                           .errorMessage = std::nullopt,
                           .failure = std::nullopt,
                           .currentPhase = StreamPhase::cancelled,
                           .artifacts = f.currentArtifacts(),
                           .subAgentTraces = f.currentTraces(),
                           .currentStep = std::nullopt,
                           .subAgentInfo = std::nullopt,
                           .userQuestion = std::nullopt,
                           .cancellation = valueOr(e.cancellation, m.cancellation),
                           .thinkingContent = f.thinkingOrKept()});
    case StreamPhase::interrupted: {
        // Without interruption details the run counts as not retryable, and the failure then
        // points to support instead of a new run.
        const bool retryable = e.interruption && e.interruption->canRegenerate;
        const AgentFailureInfo failure{common::ERROR_CODE_SERVICE_UNAVAILABLE, AgentFailureOrigin::orchestration,
                                       retryable ? AgentRecoveryAction::retryRun : AgentRecoveryAction::contactSupport,
                                       retryable};
        return m.copyWith({.content = f.contentOrKept(),
                           .isStreaming = false,
                           .status = MessageStatus::error,
                           .errorMessage = std::nullopt,
                           .failure = failure,
                           .currentPhase = StreamPhase::interrupted,
                           .artifacts = f.currentArtifacts(),
                           .subAgentTraces = f.currentTraces(),
                           .currentStep = std::nullopt,
                           .subAgentInfo = std::nullopt,
                           .userQuestion = std::nullopt,
                           .thinkingContent = f.thinkingOrKept()});
    }
    case StreamPhase::error: {
        // The event's own failure takes precedence, and the same value is used for the log and the
        // message.
        const AgentFailureInfo failure = e.failure.value_or(defaultErrorFailure());
        streamHandlerLogger().e(QStringLiteral("流式对话失败: code=%1 diagnostic=%2")
                                    .arg(errorCodeName(failure.code), stableDiagnosticId(int(failure.code))));
        // Content and thinking are not named, so whatever was shown before the failure stays on
        // the message.
        return m.copyWith({.isStreaming = false,
                           .status = MessageStatus::error,
                           .errorMessage = std::nullopt,
                           .failure = failure,
                           .currentPhase = StreamPhase::error,
                           .currentStep = std::nullopt,
                           .subAgentInfo = std::nullopt,
                           .userQuestion = std::nullopt});
    }
    case StreamPhase::connectionInterrupted:
        // Not an end state: the message goes on streaming, and handleEvent removes this failure
        // when an event of another phase arrives.
        return m.copyWith({.isStreaming = true,
                           .status = MessageStatus::streaming,
                           .errorMessage = std::nullopt,
                           .failure = e.failure.value_or(defaultConnectionFailure()),
                           .currentPhase = StreamPhase::connectionInterrupted});
    case StreamPhase::planReady:
        return m.copyWith({.currentPhase = e.phase, .agentPlan = e.agentPlan});
    case StreamPhase::stepStart:
    case StreamPhase::stepDone:
        // Has to run before the copy is built, because stepsOrKept reads the list that this call
        // updates. An ignored step leaves the list unchanged, but currentStep still takes the
        // event's value.
        upsertAgentStep(f.state.agentSteps, e.step);
        return m.copyWith({.currentPhase = e.phase,
                           .artifacts = f.currentArtifacts(),
                           .subAgentTraces = f.currentTraces(),
                           .agentPlan = updatePlanStepStatus(m.agentPlan, e.step, e.phase),
                           .currentStep = e.step,
                           .agentSteps = f.stepsOrKept(),
                           .usage = valueOr(e.usage, m.usage)});
    case StreamPhase::awaitingApproval:
        // The run is paused, not ended, so isStreaming stays true. An event without a step keeps
        // the current one, unlike stepStart and stepDone, which replace it.
        return m.copyWith({.content = f.contentOrKept(),
                           .isStreaming = true,
                           .status = MessageStatus::awaitingApproval,
                           .currentPhase = e.phase,
                           .toolCalls = QList<ToolCallInfo>(),
                           .artifacts = f.currentArtifacts(),
                           .subAgentTraces = f.currentTraces(),
                           .agentPlan = updatePlanStepStatus(m.agentPlan, e.step, e.phase),
                           .currentStep = valueOr(e.step, m.currentStep),
                           .agentSteps = f.stepsOrKept(),
                           .thinkingContent = f.thinkingOrKept()});
    case StreamPhase::webSearchStarted:
    case StreamPhase::webSearchCompleted:
        return m.copyWith({.currentPhase = e.phase, .webSearchResult = e.webSearchResult});
    case StreamPhase::fileChangesetUpdated:
        return m.copyWith({.currentPhase = e.phase,
                           .artifacts = f.currentArtifacts(),
                           .subAgentTraces = f.currentTraces(),
                           .fileChangeset = e.fileChangeset});
    case StreamPhase::ragUnavailable:
        // The event's text serves as the notice when there is one, otherwise the fixed hint;
        // status and isStreaming are not touched.
        return m.copyWith({.errorMessage = e.contentDelta.isEmpty()
                                               ? QStringLiteral("RAG 不可用：请配置 Embedding 模型")
                                               : e.contentDelta,
                           .currentPhase = e.phase});
    case StreamPhase::subAgentCompleted:
        return m.copyWith({.content = f.contentOrKept(),
                           .currentPhase = e.phase,
                           .artifacts = f.currentArtifacts(),
                           .subAgentTraces = f.currentTraces(),
                           .subAgentInfo = valueOr(e.subAgentInfo, m.subAgentInfo),
                           .thinkingContent = f.thinkingOrKept()});
    case StreamPhase::awaitingUserInput:
        // Also a pause with isStreaming left true. A repeated event without a question keeps the
        // one already shown.
        return m.copyWith({.content = f.contentOrKept(),
                           .isStreaming = true,
                           .status = MessageStatus::awaitingUserInput,
                           .currentPhase = e.phase,
                           .subAgentTraces = f.currentTraces(),
                           .userQuestion = valueOr(e.userQuestion, m.userQuestion),
                           .thinkingContent = f.thinkingOrKept()});
    case StreamPhase::operationalNoticeRaised:
        // A notice does not alter the status, so it can appear in the middle of a running answer.
        return m.copyWith({.content = f.contentOrKept(),
                           .currentPhase = e.phase,
                           .operationalNotice = valueOr(e.operationalNotice, m.operationalNotice),
                           .thinkingContent = f.thinkingOrKept()});
    case StreamPhase::toolSourceReadinessChanged:
        return m.copyWith({.content = f.contentOrKept(),
                           .currentPhase = e.phase,
                           .toolSourceReadiness = valueOr(e.toolSourceReadiness, m.toolSourceReadiness),
                           .thinkingContent = f.thinkingOrKept()});
    case StreamPhase::heartbeat:
    // A heartbeat changes no field of its own, though deltas it carries are already in the state.
    // Route invalidations are returned by handleEvent before they get here.
    case StreamPhase::routeInvalidation:
        break;
    }
    return m;
}

} // namespace

ChatMessage StreamEventHandler::handleEvent(const StreamEvent &event, ChatMessage message, StreamSessionState &state)
{
    // Checked before the reset flag, so an event of this phase never clears the session or alters
    // the message.
    if (event.phase == StreamPhase::routeInvalidation)
        return message;
    // A reset ends the handling: nothing else the event carries is folded in, and the next event
    // starts on empty buffers.
    if (event.reset) {
        state.dispose();
        return resetMessage(message);
    }
    // The connection came back: the interruption shown on the message goes.
    if (message.currentPhase == StreamPhase::connectionInterrupted
        && event.phase != StreamPhase::connectionInterrupted) {
        message.errorMessage.reset();
        message.failure.reset();
    }

    // The delta of a completed event stays out of the buffer, since completion weighs it
    // separately as the last choice for the final text.
    if (!event.contentDelta.isEmpty() && event.phase != StreamPhase::completed)
        state.appendContent(event.contentDelta);
    if (!event.thinkingDelta.isEmpty()) {
        // The shown thinking usually is the buffer itself: let go of it so the
        // buffer grows in place, and give a treatment that keeps the old text
        // its own copy.
        const qsizetype shownLength = message.thinkingContent.size();
        // Example: "ab" is shown and shared, and the delta is "c". Once the message lets go, the
        // buffer can grow to "abc" without first being copied because of a second owner.
        const bool shared = message.thinkingContent.isSharedWith(state.thinkingBuffer());
        if (shared)
            message.thinkingContent = QString();
        state.appendThinking(event.thinkingDelta);
        // In the example an error event keeps the old text, so the message gets back the first two
        // characters, "ab". Other phases take the whole buffer in their treatment.
        if (shared && !takesThinkingFromBuffer(event.phase))
            message.thinkingContent = state.thinkingBuffer().left(shownLength);
    }
    if (event.toolCalls) {
        for (const ToolCallInfo &call : *event.toolCalls) {
            if (call.name != kAskUser)
                upsertToolCall(state.toolCalls, call);
        }
    }
    for (const ArtifactInfo &artifact : event.artifacts) {
        // An artifact without an id could not be recognised when it comes again, so it is skipped.
        if (artifact.id.isEmpty())
            continue;
        auto it = std::find_if(state.artifacts.begin(), state.artifacts.end(),
                               [&](const ArtifactInfo &stored) { return stored.id == artifact.id; });
        // A known artifact is replaced as a whole, unlike tool calls, whose fields are merged; its
        // place in the list stays the same.
        if (it != state.artifacts.end())
            *it = artifact;
        else
            state.artifacts.append(artifact);
    }
    // Runs whatever the phase, so a trace that comes with an unrelated event is stored and shows
    // up at the next treatment that uses currentTraces.
    upsertSubAgent(state.subAgentTraces, event.subAgentInfo);

    // Comes last because the treatments read the buffers and lists filled above.
    return applyTreatment(Fold(event, message, state));
}
