/*
 * Checks how StreamEventHandler::handleEvent folds a stream of events into one ChatMessage. Small
 * builders make a placeholder assistant message, events, tool calls and a two-step plan. fold()
 * then feeds events through the handler in order, handing each returned message to the next call
 * along with a shared StreamSessionState. The tests compare the final message, and in places the
 * state's buffers or the captured log, with literal expectations. Event order matters throughout,
 * because the state carries text and tool calls from one event to the next.
 */
#include "features/llm/presentation/providers/stream/llm_stream_handler.h"
#include "support/app_test.h"
#include "support/log_capture.h"

#include "llm_test_metatypes.h"
#include "tessaramundelion/client/common/error.pb.h"

#include <QtTest/QtTest>

namespace common = tessaramundelion::client::common;

// QtTest stores data-table cells as QVariant, so custom column types have to be known to the
// meta-type system before addColumn and QFETCH use them. The macro has to stay at global scope,
// outside the anonymous namespace below.
Q_DECLARE_METATYPE(StreamEvent)
Q_DECLARE_METATYPE(StreamPhase)

namespace {

// Starting message for the folds: still streaming, in the init phase and with no content set. The
// fixed timestamp keeps it identical on each call, so nothing in a result depends on the clock.
ChatMessage placeholder()
{
    ChatMessage m;
    m.id = QStringLiteral("assistant-1");
    m.role = MessageRole::assistant;
    m.timestamp = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
    m.isStreaming = true;
    m.status = MessageStatus::streaming;
    m.currentPhase = StreamPhase::init;
    return m;
}

// Sets only phase and text. Tests add the other payloads afterwards, so any field they leave alone
// keeps its default, and several cases rely on the handler treating such defaults as "not
// supplied".
StreamEvent makeEvent(StreamPhase phase, QString delta = {})
{
    StreamEvent e;
    e.phase = phase;
    e.contentDelta = std::move(delta);
    return e;
}

// The state is taken by reference, so buffered text and tool calls survive the call and the test
// can inspect them or send further events with the same state. An empty event list returns the
// starting message unchanged.
ChatMessage fold(const QList<StreamEvent> &events, StreamSessionState &state, ChatMessage message = placeholder())
{
    for (const StreamEvent &e : events)
        message = StreamEventHandler::handleEvent(e, message, state);
    return message;
}

// Leaves arguments, result, outcome and the other fields at their defaults, so a call built here
// brings only an id and a name into a merge.
ToolCallInfo call(QString id, QString name)
{
    ToolCallInfo c;
    c.id = std::move(id);
    c.name = std::move(name);
    return c;
}

// Step numbers start at 1, so step 1 sits at list position 0. Only the first step's status varies;
// the second stays pending as a control that must not change.
AgentPlan twoStepPlan(AgentPlanStepStatus firstStatus)
{
    AgentPlan plan;
    plan.planId = QStringLiteral("plan");
    plan.steps = {
        AgentPlanStep{.stepNumber = 1, .title = QStringLiteral("one"), .status = firstStatus},
        AgentPlanStep{.stepNumber = 2, .title = QStringLiteral("two"), .status = AgentPlanStepStatus::pending}};
    return plan;
}

} // namespace

// QtTest runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. The class has no fields and each test
// creates its own StreamSessionState, so the tests and rows do not influence one another.
class TestStreamEventHandler final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows rank the possible sources of the final text: a non-empty finalContent first, then the
    // text buffered from deltas, then the completed event's own delta. Only when all three are
    // empty is the result empty and a warning expected.
    void completion_data()
    {
        QTest::addColumn<QStringList>("deltas");
        QTest::addColumn<QString>("finalContent");
        QTest::addColumn<QString>("completedDelta");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("warned");
        // clang-format off
        QTest::newRow("buffered text kept") << QStringList{"Hel", "lo"} << "" << "" << "Hello" << false;
        // The final text replaces the buffer instead of extending it: "Hel" followed by
        // finalContent "Hi there" gives "Hi there".
        QTest::newRow("final content wins") << QStringList{"Hel"} << "Hi there" << "" << "Hi there" << false;
        QTest::newRow("own delta only when nothing else") << QStringList{} << "" << "tail" << "tail" << false;
        // With "Hello" already buffered, the closing event's "XX" is dropped; appending it would
        // give "HelloXX".
        QTest::newRow("own delta not appended") << QStringList{"Hel", "lo"} << "" << "XX" << "Hello" << false;
        QTest::newRow("nothing at all") << QStringList{} << "" << "" << "" << true;
        // clang-format on
    }

    void completion()
    {
        QFETCH(QStringList, deltas);
        QFETCH(QString, finalContent);
        QFETCH(QString, completedDelta);
        QFETCH(QString, content);
        QFETCH(bool, warned);
        // Created before the fold so that it is in place when the handler writes its warning.
        LogCapture log;
        StreamSessionState state;
        QList<StreamEvent> events;
        for (const QString &delta : deltas)
            events.append(makeEvent(StreamPhase::llmDelta, delta));
        StreamEvent done = makeEvent(StreamPhase::completed, completedDelta);
        done.finalContent = finalContent;
        // The first two numbers have to come out as promptTokens 3 and completionTokens 4 on the
        // finished message.
        done.usage = UsageInfo{3, 4, 7};
        events.append(done);
        const ChatMessage result = fold(events, state);
        QCOMPARE(result.content, content);
        QCOMPARE(result.status, MessageStatus::completed);
        QCOMPARE(result.isStreaming, false);
        // QCOMPARE needs both sides to have the same type, so the expected value is wrapped in
        // std::optional. An unset phase would then fail the comparison instead of being
        // dereferenced.
        QCOMPARE(result.currentPhase, std::optional<StreamPhase>(StreamPhase::completed));
        QCOMPARE(result.promptTokens, std::optional<int>(3));
        QCOMPARE(result.completionTokens, std::optional<int>(4));
        // The buffer holds only what the llmDelta events brought. Neither finalContent nor the
        // closing event's own delta is written back to it, so "tail" becomes the content while the
        // buffer stays empty.
        QCOMPARE(state.contentBuffer(), deltas.join(QString()));
        // The whole line is matched, including the zero lengths, and the comparison works both
        // ways: rows with any text must not log it.
        QCOMPARE(log.contains(QStringLiteral("completed 阶段 finalContent 为空（bufContent=0 delta=0）")), warned);
    }

    void deltasShowSanitizedText()
    {
        StreamSessionState state;
        // The tool-call block and the space before it both have to vanish from the visible
        // content, leaving "Answer". Thinking text travels in its own field and lands in
        // thinkingContent.
        StreamEvent thinking = makeEvent(StreamPhase::llmDelta, QStringLiteral("Answer <tool_calls>x</tool_calls>"));
        thinking.thinkingDelta = QStringLiteral("hmm");
        const ChatMessage result = fold({thinking}, state);
        QCOMPARE(result.content, QStringLiteral("Answer"));
        QCOMPARE(result.thinkingContent, QStringLiteral("hmm"));
        QCOMPARE(result.currentPhase, std::optional<StreamPhase>(StreamPhase::llmDelta));
    }

    // A reset has to clear the message and the session state together. If the state kept its
    // buffer or tool calls, the next event could bring the old text back. Identity survives: the
    // id is unchanged and the message goes on streaming from the init phase.
    void resetEmptiesEverything()
    {
        StreamSessionState state;
        StreamEvent tool = makeEvent(StreamPhase::toolCalling, QStringLiteral("partial"));
        tool.toolCall = call(QStringLiteral("c1"), QStringLiteral("search"));
        ChatMessage message = fold({tool, makeEvent(StreamPhase::planReady)}, state);
        // Fills in an error and usage by hand so that the reset has something to remove in those
        // fields.
        message = message.copyWith({.errorMessage = QStringLiteral("x"), .usage = UsageInfo{1, 1, 2}});
        // The event carrying the reset also has text, and that text is discarded too: "lost"
        // reaches neither the content nor the buffer.
        StreamEvent reset = makeEvent(StreamPhase::llmDelta, QStringLiteral("lost"));
        reset.reset = true;
        const ChatMessage result = StreamEventHandler::handleEvent(reset, message, state);
        QVERIFY(result.content.isEmpty());
        QVERIFY(result.toolCalls.isEmpty());
        QVERIFY(!result.errorMessage && !result.usage && !result.agentPlan);
        QCOMPARE(result.currentPhase, std::optional<StreamPhase>(StreamPhase::init));
        QCOMPARE(result.status, MessageStatus::streaming);
        QVERIFY(state.contentBuffer().isEmpty());
        QVERIFY(state.toolCalls.isEmpty());
        QCOMPARE(result.id, message.id);
    }

    // Each row gives events and the ids expected in the final list, in order. Together they cover
    // how calls are matched, by id, by name while the id is missing, or by position for deltas,
    // and that ask_user stays out of the list.
    void toolCalls_data()
    {
        QTest::addColumn<QList<StreamEvent>>("events");
        QTest::addColumn<QStringList>("ids");
        StreamEvent askUser = makeEvent(StreamPhase::toolCalling);
        askUser.toolCall = call(QStringLiteral("q"), QStringLiteral("ask_user"));
        StreamEvent listed = makeEvent(StreamPhase::toolCalling);
        listed.toolCalls = QList<ToolCallInfo>{call(QStringLiteral("a"), QStringLiteral("search")),
                                               call(QStringLiteral("q2"), QStringLiteral("ask_user"))};
        // The listed event alone yields "a", as the next row shows. Following it with a single
        // ask_user call leaves the list empty, so "a" is gone as well.
        QTest::newRow("ask_user never enters") << QList<StreamEvent>{listed, askUser} << QStringList{};
        QTest::newRow("ask_user dropped from lists") << QList<StreamEvent>{listed} << QStringList{"a"};

        // The first event names "search" without an id and the second brings "c1" for the same
        // name. They must end up as one entry, not an anonymous one plus "c1".
        StreamEvent withoutId = makeEvent(StreamPhase::toolCalling);
        withoutId.toolCall = call(QString(), QStringLiteral("search"));
        StreamEvent withId = makeEvent(StreamPhase::toolResult);
        withId.toolCall = call(QStringLiteral("c1"), QStringLiteral("search"));
        QTest::newRow("id arrives later") << QList<StreamEvent>{withoutId, withId} << QStringList{"c1"};
        StreamEvent other = makeEvent(StreamPhase::toolCalling);
        other.toolCall = call(QStringLiteral("c2"), QStringLiteral("read"));
        // The repeated c1 updates its existing entry, so the list keeps two items in the order of
        // first arrival.
        QTest::newRow("two calls") << QList<StreamEvent>{withId, other, withId} << QStringList{"c1", "c2"};

        StreamEvent delta = makeEvent(StreamPhase::llmDelta);
        // A named delta for position 2 on an empty list creates two blank entries before it, so
        // the ids read "", "", "d". This keeps later deltas addressable by position.
        delta.toolCallDelta = ToolCallDelta{2, QStringLiteral("d"), QStringLiteral("write")};
        // Carries no call of its own, so whatever ids the rows ending with it show come from the
        // events before it.
        StreamEvent afterDelta = makeEvent(StreamPhase::toolCalling);
        QTest::newRow("delta pads the list") << QList<StreamEvent>{delta, afterDelta} << QStringList{"", "", "d"};
        StreamEvent askDelta = makeEvent(StreamPhase::llmDelta);
        // A rejected ask_user delta leaves no blank entry behind either; the expected list is
        // empty.
        askDelta.toolCallDelta = ToolCallDelta{0, QStringLiteral("x"), QStringLiteral("ask_user")};
        QTest::newRow("ask_user delta ignored") << QList<StreamEvent>{askDelta, afterDelta} << QStringList{};
        StreamEvent namelessDelta = makeEvent(StreamPhase::llmDelta);
        // Without a name the delta can still complete an entry that exists: position 0 holds
        // "search" with no id and receives "late".
        namelessDelta.toolCallDelta = ToolCallDelta{0, QStringLiteral("late"), QString()};
        QTest::newRow("nameless delta fills the id")
            << QList<StreamEvent>{withoutId, namelessDelta, afterDelta} << QStringList{"late"};
        StreamEvent outside = makeEvent(StreamPhase::llmDelta);
        // Position 5 lies beyond the single entry, and with no name there is nothing to create.
        // Unlike the named delta above, it neither pads the list nor changes c1.
        outside.toolCallDelta = ToolCallDelta{5, QStringLiteral("late"), QString()};
        QTest::newRow("nameless delta outside ignored")
            << QList<StreamEvent>{withId, outside, afterDelta} << QStringList{"c1"};
    }

    void toolCalls()
    {
        QFETCH(QList<StreamEvent>, events);
        QFETCH(QStringList, ids);
        StreamSessionState state;
        const ChatMessage result = fold(events, state);
        QStringList actual;
        for (const ToolCallInfo &c : result.toolCalls)
            actual.append(c.id);
        QCOMPARE(actual, ids);
    }

    // Two events describe one call, each with fields the other lacks. The later event adds its id,
    // result, completion and outcome, while fields it leaves at their defaults must not wipe what
    // the first one set.
    void toolCallMerge()
    {
        StreamSessionState state;
        ToolCallInfo first = call(QString(), QStringLiteral("search"));
        first.arguments = QStringLiteral("{\"q\":1}");
        first.durationMs = 40;
        first.source = ToolCallSource::coordinator;
        first.requiresApproval = true;
        ToolCallInfo second = call(QStringLiteral("c1"), QStringLiteral("search"));
        second.result = QStringLiteral("ok");
        second.isComplete = true;
        second.outcome = ToolCallOutcome::completed;
        StreamEvent a = makeEvent(StreamPhase::toolCalling);
        a.toolCall = first;
        StreamEvent b = makeEvent(StreamPhase::toolResult);
        b.toolCall = second;
        const ChatMessage result = fold({a, b}, state);
        QCOMPARE(result.toolCalls.size(), 1);
        const ToolCallInfo &merged = result.toolCalls.front();
        QCOMPARE(merged.id, QStringLiteral("c1"));
        QCOMPARE(merged.arguments, first.arguments);
        QCOMPARE(merged.result, QStringLiteral("ok"));
        // The second call brings no duration, so the 40 from the first has to survive. The cast
        // gives both sides of QCOMPARE the same type.
        QCOMPARE(merged.durationMs, qint64(40));
        QCOMPARE(merged.source, ToolCallSource::coordinator);
        QCOMPARE(merged.outcome, ToolCallOutcome::completed);
        QVERIFY(merged.requiresApproval && merged.isComplete);
    }

    // Traces are sorted by order, with 0 treated as "no position" and placed last. Arrivals 2, 0,
    // 1 therefore become s1, s2, s0.
    void subAgentOrder()
    {
        StreamSessionState state;
        QList<StreamEvent> events;
        for (int order : {2, 0, 1}) {
            StreamEvent e = makeEvent(StreamPhase::subAgentProgress);
            e.subAgentInfo = SubAgentInfo{.id = QStringLiteral("s%1").arg(order), .order = order};
            events.append(e);
        }
        StreamEvent empty = makeEvent(StreamPhase::subAgentProgress);
        // An entry without an id cannot be matched to later updates and is dropped, which is why
        // the expected list has three ids and none for order 5.
        empty.subAgentInfo = SubAgentInfo{.order = 5};
        events.append(empty);
        StreamEvent update = makeEvent(StreamPhase::subAgentCompleted);
        // Matches s1 by id and leaves the order out, so the merge has to keep order 1; otherwise
        // s1 would move away from the front.
        update.subAgentInfo =
            SubAgentInfo{.id = QStringLiteral("s1"), .summary = QStringLiteral("done"), .success = true};
        StreamEvent later = makeEvent(StreamPhase::subAgentProgress);
        // A later progress event without summary or success must not undo the completion recorded
        // just before it.
        later.subAgentInfo = SubAgentInfo{.id = QStringLiteral("s1"), .status = QStringLiteral("x")};
        events << update << later;
        const ChatMessage result = fold(events, state);
        QStringList ids;
        for (const SubAgentInfo &trace : result.subAgentTraces)
            ids.append(trace.id);
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        QCOMPARE(ids, (QStringList{"s1", "s2", "s0"}));
        const SubAgentInfo &merged = result.subAgentTraces.front();
        QCOMPARE(merged.order, 1);
        QCOMPARE(merged.summary, QStringLiteral("done"));
        QVERIFY(merged.success);
        QCOMPARE(result.subAgentInfo->id, QStringLiteral("s1"));
    }

    void planSteps_data()
    {
        QTest::addColumn<StreamPhase>("phase");
        QTest::addColumn<AgentPlanStepStatus>("before");
        QTest::addColumn<AgentPlanStepStatus>("after");
        QTest::addColumn<bool>("samePlan");
        QTest::newRow("start") << StreamPhase::stepStart << AgentPlanStepStatus::pending << AgentPlanStepStatus::running
                               << false;
        QTest::newRow("done") << StreamPhase::stepDone << AgentPlanStepStatus::running << AgentPlanStepStatus::completed
                              << false;
        // The step is already in the requested state, so the handler should hand back the plan
        // without rebuilding its step list.
        QTest::newRow("start when running")
            << StreamPhase::stepStart << AgentPlanStepStatus::running << AgentPlanStepStatus::running << true;
        // Waiting for approval counts as being under way, so a pending step moves to running just
        // as stepStart does.
        QTest::newRow("approval") << StreamPhase::awaitingApproval << AgentPlanStepStatus::pending
                                  << AgentPlanStepStatus::running << false;
    }

    void planSteps()
    {
        QFETCH(StreamPhase, phase);
        QFETCH(AgentPlanStepStatus, before);
        QFETCH(AgentPlanStepStatus, after);
        QFETCH(bool, samePlan);
        StreamSessionState state;
        const ChatMessage message = placeholder().copyWith({.agentPlan = twoStepPlan(before)});
        StreamEvent e = makeEvent(phase);
        // Index 1 refers to the plan step numbered 1, the one at list position 0. Reading it as a
        // zero-based position would change step "two" instead.
        e.step = AgentStepInfo{.index = 1, .title = QStringLiteral("one")};
        const ChatMessage result = StreamEventHandler::handleEvent(e, message, state);
        QCOMPARE(result.agentPlan->steps.at(0).status, after);
        QCOMPARE(result.agentPlan->steps.at(1).status, AgentPlanStepStatus::pending);
        // Unchanged means the very same plan: its step list is still shared.
        QCOMPARE(result.agentPlan->steps.constData() == message.agentPlan->steps.constData(), samePlan);
        QCOMPARE(result.currentStep->index, 1);
        // Only step events record steps; an approval just points at one.
        QCOMPARE(result.agentSteps.size(), phase == StreamPhase::awaitingApproval ? 0 : 1);
        if (phase == StreamPhase::awaitingApproval) {
            QCOMPARE(result.status, MessageStatus::awaitingApproval);
            // Waiting for approval is a pause, not an end: the status changes but the message
            // still counts as streaming.
            QVERIFY(result.isStreaming);
        }
    }

    void agentStepsSortAndMerge()
    {
        StreamSessionState state;
        QList<StreamEvent> events;
        // Steps arrive out of order and one has index 0. That one is not recorded, and the rest
        // are sorted to 1, 2, 3.
        for (int index : {3, 1, 0, 2}) {
            StreamEvent e = makeEvent(StreamPhase::stepStart);
            e.step = AgentStepInfo{.index = index, .totalSteps = 3, .title = QStringLiteral("t%1").arg(index)};
            events.append(e);
        }
        StreamEvent done = makeEvent(StreamPhase::stepDone);
        // Has no title or total, so merging into step 1 must keep "t1" and 3 while taking over the
        // new status.
        done.step = AgentStepInfo{.index = 1, .status = QStringLiteral("done")};
        events.append(done);
        const ChatMessage result = fold(events, state);
        QList<int> order;
        for (const AgentStepInfo &step : result.agentSteps)
            order.append(step.index);
        QCOMPARE(order, (QList<int>{1, 2, 3}));
        QCOMPARE(result.agentSteps.front().title, QStringLiteral("t1"));
        QCOMPARE(result.agentSteps.front().totalSteps, 3);
        QCOMPARE(result.agentSteps.front().status, QStringLiteral("done"));
    }

    // Rows map each ending to a status and a complete failure record, including the defaults
    // filled in when the event gives no details. A lost connection is the exception among them: it
    // records a failure but the message keeps streaming, since the stream may resume.
    void terminalFailures_data()
    {
        QTest::addColumn<StreamEvent>("incoming");
        QTest::addColumn<MessageStatus>("status");
        QTest::addColumn<AgentFailureInfo>("failure");
        StreamEvent regenerable = makeEvent(StreamPhase::interrupted);
        // The flag decides the recovery advice. When true, the failure offers retryRun; the next
        // row has no interruption details and falls back to contactSupport.
        regenerable.interruption = RunInterruption{true};
        QTest::newRow("interrupted, can regenerate")
            << regenerable << MessageStatus::error
            << AgentFailureInfo{common::ERROR_CODE_SERVICE_UNAVAILABLE, AgentFailureOrigin::orchestration,
                                AgentRecoveryAction::retryRun, true};
        QTest::newRow("interrupted, no details")
            << makeEvent(StreamPhase::interrupted) << MessageStatus::error
            << AgentFailureInfo{common::ERROR_CODE_SERVICE_UNAVAILABLE, AgentFailureOrigin::orchestration,
                                AgentRecoveryAction::contactSupport, false};
        QTest::newRow("error, no details")
            << makeEvent(StreamPhase::error) << MessageStatus::error
            << AgentFailureInfo{common::ERROR_CODE_INTERNAL_ERROR, AgentFailureOrigin::orchestration,
                                AgentRecoveryAction::contactSupport, false};
        StreamEvent withFailure = makeEvent(StreamPhase::error);
        withFailure.failure = AgentFailureInfo{common::ERROR_CODE_CONNECTION_FAILED, AgentFailureOrigin::network,
                                               AgentRecoveryAction::checkNetwork, false};
        // The expected value is the event's own failure, so the handler has to pass it through
        // without replacing any part with defaults.
        QTest::newRow("error with failure") << withFailure << MessageStatus::error << *withFailure.failure;
        QTest::newRow("connection lost") << makeEvent(StreamPhase::connectionInterrupted) << MessageStatus::streaming
                                         << AgentFailureInfo{common::ERROR_CODE_CONNECTION_FAILED,
                                                             AgentFailureOrigin::network, AgentRecoveryAction::retryRun,
                                                             true};
    }

    void terminalFailures()
    {
        QFETCH(StreamEvent, incoming);
        QFETCH(MessageStatus, status);
        QFETCH(AgentFailureInfo, failure);
        LogCapture log;
        StreamSessionState state;
        // Puts partial text in place first, so each row also proves that a failure does not erase
        // what the user has already received.
        const ChatMessage message = fold({makeEvent(StreamPhase::llmDelta, QStringLiteral("so far"))}, state);
        const ChatMessage result = StreamEventHandler::handleEvent(incoming, message, state);
        QCOMPARE(result.status, status);
        QCOMPARE(result.failure, std::optional<AgentFailureInfo>(failure));
        QCOMPARE(result.content, QStringLiteral("so far"));
        QCOMPARE(result.isStreaming, status == MessageStatus::streaming);
        if (incoming.phase == StreamPhase::error) {
            // Only the error phase is checked for a log line. The choice covers just the two codes
            // used by the error rows, so a new error row with another code needs its own expected
            // text here.
            const QString code =
                failure.code == common::ERROR_CODE_INTERNAL_ERROR
                    ? QStringLiteral("流式对话失败: code=ERROR_CODE_INTERNAL_ERROR diagnostic=QX-2000")
                    : QStringLiteral("流式对话失败: code=ERROR_CODE_CONNECTION_FAILED diagnostic=QX-4001");
            QVERIFY(log.contains(code));
        }
    }

    // A failure from a dropped connection is provisional. The next text delta shows the stream is
    // alive again, so both the failure and its error message must disappear.
    void reconnectClearsFailure()
    {
        StreamSessionState state;
        const ChatMessage lost = fold({makeEvent(StreamPhase::connectionInterrupted)}, state);
        QVERIFY(lost.failure.has_value());
        const ChatMessage back =
            StreamEventHandler::handleEvent(makeEvent(StreamPhase::llmDelta, QStringLiteral("x")), lost, state);
        QVERIFY(!back.failure.has_value());
        QVERIFY(!back.errorMessage.has_value());
    }

    // Cancelling ends the stream but keeps the partial text and records the reason carried by the
    // event.
    void cancellation()
    {
        StreamSessionState state;
        StreamEvent cancelled = makeEvent(StreamPhase::cancelled);
        cancelled.cancellation = RunCancellation{RunCancellationReason::userRequested};
        const ChatMessage result = fold({makeEvent(StreamPhase::llmDelta, QStringLiteral("part")), cancelled}, state);
        QCOMPARE(result.status, MessageStatus::cancelled);
        QCOMPARE(result.content, QStringLiteral("part"));
        QCOMPARE(result.cancellation->reason, RunCancellationReason::userRequested);
        QVERIFY(!result.isStreaming);
    }

    // For this phase the event's delta serves as the error message, not as answer text. An empty
    // delta selects the built-in text.
    void ragUnavailable_data()
    {
        QTest::addColumn<QString>("delta");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("default text") << "" << "RAG 不可用：请配置 Embedding 模型";
        QTest::newRow("own text") << "no index" << "no index";
        // clang-format on
    }

    void ragUnavailable()
    {
        QFETCH(QString, delta);
        QFETCH(QString, error);
        StreamSessionState state;
        const ChatMessage result = fold({makeEvent(StreamPhase::ragUnavailable, delta)}, state);
        QCOMPARE(result.errorMessage, std::optional<QString>(error));
        QCOMPARE(result.currentPhase, std::optional<StreamPhase>(StreamPhase::ragUnavailable));
    }

    // A heartbeat may carry text, which goes into the session buffers but leaves the message
    // untouched. The next ordinary event publishes it, even one with no text of its own. Route
    // invalidation affects neither the message nor the buffers.
    void heartbeatAndRouteInvalidation()
    {
        StreamSessionState state;
        StreamEvent first = makeEvent(StreamPhase::llmDelta, QStringLiteral("Hi"));
        first.thinkingDelta = QStringLiteral("think");
        const ChatMessage before = fold({first}, state);
        StreamEvent heartbeat = makeEvent(StreamPhase::heartbeat, QStringLiteral(" there"));
        heartbeat.thinkingDelta = QStringLiteral(" more");
        // Moved in, as the chat does: the kept texts must still come out unchanged.
        ChatMessage moved = before;
        const ChatMessage beat = StreamEventHandler::handleEvent(heartbeat, std::move(moved), state);
        // Compares whole messages, so the phase must also stay at llmDelta instead of switching to
        // heartbeat.
        QCOMPARE(beat, before);
        QCOMPARE(state.contentBuffer(), QStringLiteral("Hi there"));
        QCOMPARE(state.thinkingBuffer(), QStringLiteral("think more"));
        // Has no text itself, so "Hi there" can only come from the buffer that the heartbeat
        // extended.
        const ChatMessage next = StreamEventHandler::handleEvent(makeEvent(StreamPhase::toolCollecting), beat, state);
        QCOMPARE(next.content, QStringLiteral("Hi there"));
        QCOMPARE(next.thinkingContent, QStringLiteral("think more"));

        StreamEvent route = makeEvent(StreamPhase::routeInvalidation, QStringLiteral("ignored"));
        // Combines a reset flag with text to show that the phase is considered first: acting on
        // the reset would clear "Hi there", and acting on the delta would append "ignored".
        route.reset = true;
        QCOMPARE(StreamEventHandler::handleEvent(route, next, state), next);
        QCOMPARE(state.contentBuffer(), QStringLiteral("Hi there"));
    }

    // Payloads from earlier events must still be on the message after later ones that lack them:
    // the search result arrives first and is read after three more events.
    void userInputAndPayloads()
    {
        StreamSessionState state;
        StreamEvent ask = makeEvent(StreamPhase::awaitingUserInput);
        ask.userQuestion = UserQuestion{.id = QStringLiteral("q"), .question = QStringLiteral("Which?")};
        StreamEvent search = makeEvent(StreamPhase::webSearchCompleted);
        search.webSearchResult = WebSearchResult{.query = QStringLiteral("qt")};
        StreamEvent artifact = makeEvent(StreamPhase::fileChangesetUpdated);
        // The artifact without an id is dropped. The next event reuses "a1", which replaces the
        // earlier entry, so one artifact named "second" remains.
        artifact.artifacts = {ArtifactInfo{.id = QStringLiteral("a1"), .name = QStringLiteral("first")},
                              ArtifactInfo{.name = QStringLiteral("no id")}};
        artifact.fileChangeset = FileChangeset{.id = QStringLiteral("cs")};
        StreamEvent artifactAgain = makeEvent(StreamPhase::fileChangesetUpdated);
        artifactAgain.artifacts = {ArtifactInfo{.id = QStringLiteral("a1"), .name = QStringLiteral("second")}};
        artifactAgain.fileChangeset = artifact.fileChangeset;
        const ChatMessage result = fold({search, artifact, artifactAgain, ask}, state);
        QCOMPARE(result.status, MessageStatus::awaitingUserInput);
        QCOMPARE(result.userQuestion->question, QStringLiteral("Which?"));
        QCOMPARE(result.webSearchResult->query, QStringLiteral("qt"));
        QCOMPARE(result.artifacts.size(), 1);
        QCOMPARE(result.artifacts.front().name, QStringLiteral("second"));
        QCOMPARE(result.fileChangeset->id, QStringLiteral("cs"));
    }
};

// The .moc include after this has to stay in this source file, because the Q_OBJECT class is
// defined here and not in a header. It brings in the generated meta-object code through which
// QtTest finds the slots.
APP_TEST(TestStreamEventHandler)
#include "test_stream_event_handler.moc"
