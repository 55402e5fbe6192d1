/*
 * Checks how a finished send is judged as a first visible answer, how a message's state maps to a
 * run lifecycle, and how conversation recovery behaves with and without an identity. The two
 * table-driven tests call plain functions on hand-built values. The others each build their own
 * ChatHarness, call show() on it, then read the sender, snapshot or recovery from its container,
 * so no state passes between tests. Sends and recoveries are asynchronous: a test starts the task,
 * drains events so it gets under way, lets the fake backend answer, settles, and only then
 * asserts.
 */
#include "chat_test_fakes.h"

#include "features/identity/presentation/profile_identity_providers.h"
#include "features/llm/domain/models/runtime/llm_ui_state.h"
#include "features/llm/presentation/providers/messages/conversation_recovery_provider.h"
#include "features/llm/presentation/providers/messages/current_message_snapshot_provider.h"
#include "features/llm/presentation/providers/messages/first_visible_ai_answer_sender.h"
#include "llm_test_metatypes.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

// Qt Test carries table columns as QVariant, so custom column types need a metatype. The macro
// specialises a Qt template and has to stay at global scope, outside the anonymous namespace
// below.
Q_DECLARE_METATYPE(MessageRole)
Q_DECLARE_METATYPE(std::optional<StreamPhase>)
Q_DECLARE_METATYPE(LLMRunLifecycle)
Q_DECLARE_METATYPE(MessageSendOutcome)
Q_DECLARE_METATYPE(FirstVisibleAiAnswerDecision)

namespace {

// Builds an assistant message with just the fields the decision tests need; the other fields keep
// their defaults.
ChatMessage answer(const QString &id, const QString &content, MessageStatus status = MessageStatus::completed)
{
    ChatMessage message;
    message.id = id;
    message.role = MessageRole::assistant;
    message.content = content;
    message.status = status;
    return message;
}

} // namespace

// The composer's sender, the message snapshot, recovery and the lifecycle.
class TestFirstVisibleAnswer final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs it once per row, so
    // both names must change together.
    void decisions_data();
    void decisions();
    void lifecycle_data();
    void lifecycle();
    void senderMarksFirstAnswer();
    void senderRefusesOtherProject();
    void senderOutlivesItsScope();
    void recoveryIsSharedPerAuthority();
    void recoveryNeedsAuthority();
};

// Every row after the first changes one input of the eligible row, so a different decision can be
// traced to that input. The attempt in decisions() is always for project "p", which is why "q"
// counts as not owned.
void TestFirstVisibleAnswer::decisions_data()
{
    QTest::addColumn<MessageSendOutcome>("outcome");
    QTest::addColumn<QString>("snapshotProject");
    QTest::addColumn<QString>("newAnswer");
    QTest::addColumn<FirstVisibleAiAnswerDecision>("decision");
    // clang-format off
    QTest::newRow("eligible") << MessageSendOutcome::completed << "p"
                              << "done" << FirstVisibleAiAnswerDecision::eligible;
    QTest::newRow("not completed") << MessageSendOutcome::cancelled << "p"
                                   << "done" << FirstVisibleAiAnswerDecision::sendNotCompleted;
    QTest::newRow("other project") << MessageSendOutcome::completed << "q"
                                   << "done" << FirstVisibleAiAnswerDecision::sessionNotOwned;
    QTest::newRow("no snapshot") << MessageSendOutcome::completed << ""
                                 << "done" << FirstVisibleAiAnswerDecision::sessionNotOwned;
    // The text is not empty, only whitespace, so this row fails if the decision tests for
    // emptiness without trimming.
    QTest::newRow("blank answer") << MessageSendOutcome::completed << "p"
                                  << "  \n"
                                  << FirstVisibleAiAnswerDecision::finalAnswerNotSaveable;
    // clang-format on
}

void TestFirstVisibleAnswer::decisions()
{
    QFETCH(MessageSendOutcome, outcome);
    QFETCH(QString, snapshotProject);
    QFETCH(QString, newAnswer);
    QFETCH(FirstVisibleAiAnswerDecision, decision);
    // The attempt names the project and the answer ids that were there before the send. With "old"
    // listed, its text "earlier" cannot make the blank row eligible; only "new" counts.
    const FirstVisibleAiAnswerAttempt attempt{QStringLiteral("p"), {QStringLiteral("old")}};
    // Stays nullopt when the project column is empty, which covers a decision made with no
    // snapshot at all.
    std::optional<CurrentMessageSnapshot> snapshot;
    if (!snapshotProject.isEmpty()) {
        // The thread already had an answer; the newest new one decides.
        snapshot = CurrentMessageSnapshot{
            snapshotProject,
            QStringLiteral("t"),
            {answer(QStringLiteral("old"), QStringLiteral("earlier")), answer(QStringLiteral("new"), newAnswer)}};
    }
    QCOMPARE(decideFirstVisibleAiAnswer(attempt, snapshot, outcome), decision);
}

// The first four columns are inputs and the last three are expected results. The rows also fix
// precedence: role first, then a decisive status, then the phase.
void TestFirstVisibleAnswer::lifecycle_data()
{
    QTest::addColumn<MessageRole>("role");
    QTest::addColumn<MessageStatus>("status");
    QTest::addColumn<std::optional<StreamPhase>>("phase");
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<LLMRunLifecycle>("lifecycle");
    QTest::addColumn<bool>("live");
    QTest::addColumn<bool>("actions");
    using P = std::optional<StreamPhase>;
    QTest::newRow("user") << MessageRole::user << MessageStatus::streaming << P() << true
                          << LLMRunLifecycle::userSubmitted << false << true;
    // A cancelled status wins although the phase is still llmDelta and the streaming flag is set.
    // The "completed" row does the same against toolCalling.
    QTest::newRow("cancelled") << MessageRole::assistant << MessageStatus::cancelled << P(StreamPhase::llmDelta) << true
                               << LLMRunLifecycle::cancelled << false << true;
    // Waiting for the user is both live and open to actions, so the two flags are not opposites of
    // each other.
    QTest::newRow("approval") << MessageRole::assistant << MessageStatus::awaitingApproval << P() << false
                              << LLMRunLifecycle::waitingUserApproval << true << true;
    QTest::newRow("input") << MessageRole::assistant << MessageStatus::awaitingUserInput << P() << false
                           << LLMRunLifecycle::waitingUserInput << true << true;
    // The one row where both flags are false: the run is no longer live, yet assistant actions
    // stay hidden.
    QTest::newRow("interrupted") << MessageRole::assistant << MessageStatus::connectionInterrupted << P() << false
                                 << LLMRunLifecycle::connectionInterrupted << false << false;
    QTest::newRow("error") << MessageRole::assistant << MessageStatus::error << P() << false << LLMRunLifecycle::failed
                           << false << true;
    QTest::newRow("completed") << MessageRole::assistant << MessageStatus::completed << P(StreamPhase::toolCalling)
                               << false << LLMRunLifecycle::completed << false << true;
    // From here on the status is streaming or pending, which settles nothing by itself, so the
    // phase picks the lifecycle.
    QTest::newRow("planning") << MessageRole::assistant << MessageStatus::streaming << P(StreamPhase::planReady) << true
                              << LLMRunLifecycle::agentPlanning << true << false;
    QTest::newRow("tool") << MessageRole::assistant << MessageStatus::streaming << P(StreamPhase::toolCalling) << true
                          << LLMRunLifecycle::toolRunning << true << false;
    QTest::newRow("sub-agent") << MessageRole::assistant << MessageStatus::streaming << P(StreamPhase::subAgentProgress)
                               << true << LLMRunLifecycle::subAgentRunning << true << false;
    // Summarizing maps to finalizing, not to subAgentRunning as the progress phase above does.
    QTest::newRow("summarizing") << MessageRole::assistant << MessageStatus::streaming
                                 << P(StreamPhase::subAgentSummarizing) << true << LLMRunLifecycle::finalizing << true
                                 << false;
    QTest::newRow("phase approval") << MessageRole::assistant << MessageStatus::pending
                                    << P(StreamPhase::awaitingApproval) << false << LLMRunLifecycle::waitingUserApproval
                                    << true << true;
    QTest::newRow("phase input") << MessageRole::assistant << MessageStatus::streaming
                                 << P(StreamPhase::awaitingUserInput) << true << LLMRunLifecycle::waitingUserInput
                                 << true << true;
    // A completed phase ends the run even while the status and the flag still say streaming.
    QTest::newRow("phase completed") << MessageRole::assistant << MessageStatus::streaming << P(StreamPhase::completed)
                                     << true << LLMRunLifecycle::completed << false << true;
    QTest::newRow("phase error") << MessageRole::assistant << MessageStatus::streaming << P(StreamPhase::error) << true
                                 << LLMRunLifecycle::failed << false << true;
    QTest::newRow("streaming") << MessageRole::assistant << MessageStatus::streaming << P(StreamPhase::llmDelta) << true
                               << LLMRunLifecycle::assistantStreaming << true << false;
    // With the flag off and a phase of init, a pending message resolves to completed and is not
    // treated as live.
    QTest::newRow("pending init") << MessageRole::assistant << MessageStatus::pending << P(StreamPhase::init) << false
                                  << LLMRunLifecycle::completed << false << true;
}

void TestFirstVisibleAnswer::lifecycle()
{
    QFETCH(MessageRole, role);
    QFETCH(MessageStatus, status);
    QFETCH(std::optional<StreamPhase>, phase);
    QFETCH(bool, streaming);
    QFETCH(LLMRunLifecycle, lifecycle);
    QFETCH(bool, live);
    QFETCH(bool, actions);
    ChatMessage message;
    message.role = role;
    message.status = status;
    message.currentPhase = phase;
    message.isStreaming = streaming;
    // The two checks that follow take the expected lifecycle, not the resolved one, so they test
    // the flag functions independently of resolveLifecycle.
    QCOMPARE(resolveLifecycle(message), lifecycle);
    QCOMPARE(isLiveLifecycle(lifecycle), live);
    QCOMPARE(canShowAssistantActions(lifecycle), actions);
}

void TestFirstVisibleAnswer::senderMarksFirstAnswer()
{
    ChatHarness h;
    // The history is set before show() so that the snapshot read afterwards already holds a
    // question and a completed answer, the two exportable messages checked below.
    h.runs.pages = {
        messagePage({messageRecord(QStringLiteral("u"), llmpb::MESSAGE_ROLE_USER, QStringLiteral("q")),
                     messageRecord(QStringLiteral("a"), llmpb::MESSAGE_ROLE_ASSISTANT, QStringLiteral("x"))})};
    h.show();
    const std::optional<CurrentMessageSnapshot> snapshot = h.container.read(currentMessageSnapshotProvider);
    QVERIFY(snapshot);
    QVERIFY(snapshot->hasCompletedAssistantAnswer());
    QCOMPARE(snapshot->exportableMessages().size(), 2);

    const std::shared_ptr<FirstVisibleAiAnswerSender> sender = h.container.read(firstVisibleAiAnswerSenderProvider);
    // The task cannot be awaited here, since it finishes only after the test emits the completed
    // event. Draining first lets the send start its run before that event arrives.
    Running<MessageSendOutcome> send(sender->send(QStringLiteral("again"), QStringLiteral("p")));
    drainEvents();
    StreamEvent done = streamEvent(StreamPhase::completed);
    done.finalContent = QStringLiteral("second answer");
    h.runs.emit(done);
    h.settle();
    QVERIFY(send.done());
    QCOMPARE(*send.outcome->value, MessageSendOutcome::completed);
    // The count is 1 although the thread already held answer "a": the mark depends on the answer
    // this send produced, not on the thread being empty.
    QCOMPARE(h.preferences->aiAnswers, 1);

    // A blank answer is not saveable: no mark.
    Running<MessageSendOutcome> blank(sender->send(QStringLiteral("more"), QStringLiteral("p")));
    drainEvents();
    StreamEvent empty = streamEvent(StreamPhase::completed);
    empty.finalContent = QStringLiteral("   ");
    h.runs.emit(empty);
    h.settle();
    // A blank answer leaves the outcome at completed; only the mark is withheld, so the count
    // stays at 1.
    QCOMPARE(*blank.outcome->value, MessageSendOutcome::completed);
    QCOMPARE(h.preferences->aiAnswers, 1);
}

void TestFirstVisibleAnswer::senderRefusesOtherProject()
{
    ChatHarness h;
    h.show();
    const std::shared_ptr<FirstVisibleAiAnswerSender> sender = h.container.read(firstVisibleAiAnswerSenderProvider);
    // The refusal is an ordinary outcome rather than an error, and it comes before any run is
    // started.
    QCOMPARE(waitForTask(sender->send(QStringLiteral("x"), QStringLiteral("other"))), MessageSendOutcome::notStarted);
    QVERIFY(h.runs.starts.isEmpty());
    // The project is "p" this time, the one the other tests send to, so the error does not come
    // from a project mismatch.
    QVERIFY_THROWS_EXCEPTION(
        ArgumentError, waitForTask(sender->sendVoice(QStringLiteral("x"), RunInputBinding{}, QStringLiteral("p"))));
}

// A send still running when its chat scope closes ends without touching
// the scope's states.
void TestFirstVisibleAnswer::senderOutlivesItsScope()
{
    // Held by pointer so the whole harness can be destroyed in mid-test while the sender and its
    // task live on.
    auto h = std::make_unique<ChatHarness>();
    h->show();
    const std::shared_ptr<FirstVisibleAiAnswerSender> sender = h->container.read(firstVisibleAiAnswerSenderProvider);
    Running<MessageSendOutcome> send(sender->send(QStringLiteral("again"), QStringLiteral("p")));
    drainEvents();
    // Proves the run is in flight before the harness goes; otherwise the test could pass without
    // covering a send that is cut off.
    QCOMPARE(h->runs.starts.size(), 1);
    h.reset();
    drainEvents();
    QVERIFY(send.done());
}

void TestFirstVisibleAnswer::recoveryIsSharedPerAuthority()
{
    // These overrides supply the identity, space and revision that recovery needs;
    // recoveryNeedsAuthority() leaves them out.
    ChatHarness h({profileIdentityScopeProvider.overrideWithValue(ProfileIdentityScope(QStringLiteral("u1"), 1)),
                   activeSpaceIdProvider.overrideWithValue(QStringLiteral("s1")),
                   activeSpaceRevisionProvider.overrideWithValue(qint64(3))});
    h.show();
    // Baselines are taken after show(), so calls made while opening the chat do not count towards
    // the recovery.
    const qsizetype listed = h.projects.pageTokens.size();
    const qsizetype loads = h.runs.listThreads.size();
    const ConversationRecovery recover = h.container.read(conversationRecoveryProvider);
    // Holding the project listing keeps the first recovery unfinished while the second begins.
    // Without the hold the first might end early, and there would be nothing to share.
    h.projects.holds.hold(QStringLiteral("listProjects"));
    Running<void> first(recover());
    Running<void> second(recover());
    drainEvents();
    h.projects.holds.release(QStringLiteral("listProjects"));
    h.settle();
    QVERIFY(first.done() && second.done());
    QCOMPARE(first.error(), QString());
    // Two overlapping calls add one listing, not two, which shows that the second joined the
    // first.
    QCOMPARE(h.projects.pageTokens.size(), listed + 1);
    QVERIFY(h.runs.listThreads.size() > loads);
}

void TestFirstVisibleAnswer::recoveryNeedsAuthority()
{
    ChatHarness h;
    h.show();
    const qsizetype listed = h.projects.pageTokens.size();
    // The task still completes without an identity, but it must not request the project list, so
    // the count stays at its baseline.
    waitForTask(h.container.read(conversationRecoveryProvider)());
    QCOMPARE(h.projects.pageTokens.size(), listed);
}

// The moc include after this line is needed because the Q_OBJECT class is defined in this source
// file; without it the class's meta-object code would not be built in.
APP_TEST(TestFirstVisibleAnswer)
#include "test_first_visible_answer.moc"
