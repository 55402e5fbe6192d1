/*
 * Drives the chat message list through ChatHarness, whose fake run service lets a test choose how
 * a start ends, emit stream events, end or fail the stream, or hold a call open. The usual path is
 * to show a thread, begin sendMessage as a Running task, drain the event loop so the start can
 * finish, feed events, then compare the send outcome with the messages shown. A send stays open
 * until a terminal event, the end of the stream, an error or a cancel settles it. Steps that
 * depend on time move the harness clock by hand, so the delayed text updates are checked without
 * real waiting.
 */
#include "chat_test_fakes.h"

#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/node_agent_connection.h"
#include "core/feedback/app_feedback_notifier.h"
#include "features/llm/presentation/providers/llm_goal_providers.h"
#include "features/llm/presentation/providers/llm_message_mapper.h"
#include "support/app_test.h"
#include "support/log_capture.h"

#include <QtTest/QtTest>

namespace {

// Wraps the failure in an exception_ptr so that the fake can raise it from its start call. The
// kind is notFound while the code is the general internal error, so a handler that looked at the
// code alone would not recognise this case.
std::exception_ptr notFound()
{
    CommonPublicFailure::Fields fields;
    fields.kind = CommonPublicFailureKind::notFound;
    fields.code = tessaramundelion::client::common::ERROR_CODE_INTERNAL_ERROR;
    return std::make_exception_ptr(CommonPublicFailure(fields));
}

// Sets the name and leaves the other protobuf fields at their defaults, since the attachment test
// checks names only.
llmpb::Attachment attachment(const QString &name)
{
    llmpb::Attachment a;
    a.set_name(toWire(name));
    return a;
}

} // namespace

// The send road: outcomes, the update scheduler, ownership.
class TestMessageList final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs each of these private slots as a test of its own. Each body builds a fresh
    // container or harness, so no test relies on what an earlier one left behind.
    void liteEditionWiring();
    void completedSendShowsAnswer();
    void startFailureRestoresList();
    void notFoundRefreshesProjectsOnce();
    void unconfirmedStartInterrupts();
    void pendingStartAwaitsConfirmationAndZeroesSecrets();
    void attachmentsDecorateOnlyTheShownText();
    void projectSwitchDuringStartSupersedes();
    void cancelWhileStreaming();
    void cancelBeforeStartSupersedes();
    void streamEndWithoutTerminalInterrupts();
    void firstTerminalEventWins();
    void watchErrorMarksConnectionInterrupted();
    void sendWhileGeneratingIsRefused();
    void deltaBurstIsOneUpdate();
    void toolCallAfterBurstAppliesAtOnce();
    void heartbeatChangesNothing();
    void firstArtifactsOpenPanelOnce();
    void userMessageTakesRunIds();
    void rateAndClear();
};

// Uses a bare ProviderContainer instead of the harness, so no fake services stand behind the
// providers. Without a project the list settles on an empty value; once a project is set, loading
// fails, the error is logged, and sending and rating fail in a controlled way too.
void TestMessageList::liteEditionWiring()
{
    LogCapture log;
    ProviderContainer container;
    // The subscription is kept in a local for the whole test, so the list provider has a listener
    // during all the reads below.
    auto keep = container.listen(messageListProvider, [](const auto *, const auto &) {});
    QTRY_VERIFY(!container.read(messageListProvider).isLoading());
    QVERIFY(container.read(messageListProvider).hasValue());
    QVERIFY(container.read(messageListProvider).value().isEmpty());

    // Choosing a project makes the list load again, and this time the load ends in an error
    // instead of an empty value.
    container.notifier(currentProjectProvider).setProject(chatProject(QStringLiteral("p"), QStringLiteral("t")));
    QTRY_VERIFY(container.read(messageListProvider).hasError());
    QVERIFY(log.contains(QStringLiteral("加载会话消息失败")));
    QByteArray secret("s3cret");
    // The input holds a pointer to the local buffer, so the send can wipe the caller's own bytes.
    // The buffer must therefore outlive the awaited send.
    const QList<SkillSecretInputFields> secrets{{QStringLiteral("skill"), QStringLiteral("dep"), {}, &secret}};
    const MessageSendOutcome outcome =
        waitForTask(container.notifier(messageListProvider).sendMessage(QStringLiteral("hi"), std::nullopt, secrets));
    QCOMPARE(outcome, MessageSendOutcome::notStarted);
    // Wiping keeps the length: the six bytes of "s3cret" become six zero bytes, not an empty
    // array. This must hold even though the send never started.
    QCOMPARE(secret, QByteArray(6, '\0'));

    waitForTask(container.notifier(messageListProvider).rateMessage(QStringLiteral("m"), 1));
    QVERIFY(log.contains(QStringLiteral("rateMessage 失败: ")));
    QCOMPARE(enumName(MessageSendOutcome::notStarted), QStringLiteral("MessageSendOutcome.notStarted"));
}

// Follows the message count through a full send: one loaded message, then three once the user text
// and the streaming answer are added, and still three after completion, because the answer is
// updated in place.
void TestMessageList::completedSendShowsAnswer()
{
    ChatHarness h;
    h.runs.pages = {messagePage({messageRecord(QStringLiteral("u0"), llmpb::MESSAGE_ROLE_USER, QStringLiteral("q"))})};
    h.show();
    QCOMPARE(h.messages().size(), 1);
    Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("hello")));
    drainEvents();
    QVERIFY(h.generating());
    QCOMPARE(h.messages().size(), 3);
    QCOMPARE(h.messages().at(2).status, MessageStatus::streaming);
    QCOMPARE(h.container.read(activeExecutionRunIdProvider), std::optional<QString>(QStringLiteral("run-1")));

    // No delta is emitted before this event, so the text "answer" can come only from finalContent.
    StreamEvent done = streamEvent(StreamPhase::completed);
    done.finalContent = QStringLiteral("answer");
    h.runs.emit(done);
    drainEvents();
    QVERIFY(send.done());
    QCOMPARE(*send.outcome->value, MessageSendOutcome::completed);
    const QList<ChatMessage> shown = h.messages();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(1).content, QStringLiteral("hello"));
    QCOMPARE(shown.at(2).status, MessageStatus::completed);
    QCOMPARE(shown.at(2).content, QStringLiteral("answer"));
    QVERIFY(!h.generating());
    // Completion has to clear the run id both in the shared provider and in the list itself; a
    // leftover id would make a finished run look active.
    QCOMPARE(h.container.read(activeExecutionRunIdProvider), std::nullopt);
    QCOMPARE(h.list().activeRunId(), std::nullopt);
    // The project list entry follows the shown messages: one loaded plus two new gives 3.
    QCOMPARE(h.container.read(projectListProvider).value().first().messageCount, 3);
}

// A plain start error leaves the send as an exception, not as an outcome, and the messages added
// for the send are taken out again.
void TestMessageList::startFailureRestoresList()
{
    ChatHarness h;
    h.runs.pages = {messagePage({messageRecord(QStringLiteral("u0"), llmpb::MESSAGE_ROLE_USER, QStringLiteral("q"))})};
    h.show();
    const QList<ChatMessage> before = h.messages();
    h.runs.startError = std::make_exception_ptr(StateError(kNodeAgentUnavailableText));
    Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("hello")));
    drainEvents();
    QVERIFY(send.done());
    QCOMPARE(send.error(), kNodeAgentUnavailableText);
    // Compares the whole list with the copy taken before the send, so a changed field in an old
    // message would fail as well as a leftover new one.
    QCOMPARE(h.messages(), before);
    QVERIFY(!h.generating());
}

// Unlike a plain start error, a notFound failure is turned into the outcome notStarted and causes
// the project list to be fetched again.
void TestMessageList::notFoundRefreshesProjectsOnce()
{
    ChatHarness h;
    h.show();
    // The fake records a token for each page request. Taking the count after show() leaves out the
    // first load, so listed + 1 below means exactly one refresh.
    const qsizetype listed = h.projects.pageTokens.size();
    h.runs.startError = notFound();
    Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("hello")));
    h.settle();
    QVERIFY(send.done());
    QCOMPARE(*send.outcome->value, MessageSendOutcome::notStarted);
    QCOMPARE(h.projects.pageTokens.size(), listed + 1);
    QVERIFY(h.messages().isEmpty());
    QVERIFY(!h.generating());
}

// An unconfirmed start does not roll the list back. The user message stays at index 0 and the
// answer at index 1, marked connectionInterrupted and carrying the failure of the exception
// itself.
void TestMessageList::unconfirmedStartInterrupts()
{
    ChatHarness h;
    h.show();
    h.runs.startError = std::make_exception_ptr(RunStartUnconfirmed());
    Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("hello")));
    drainEvents();
    QCOMPARE(*send.outcome->value, MessageSendOutcome::interrupted);
    QCOMPARE(h.messages().size(), 2);
    QCOMPARE(h.messages().at(1).status, MessageStatus::connectionInterrupted);
    QCOMPARE(h.messages().at(1).failure, RunStartUnconfirmed().failure());
}

// A start already pending for the shown thread blocks a new one: the send returns
// awaitingConfirmation, leaves the messages as they were and makes no start call.
void TestMessageList::pendingStartAwaitsConfirmationAndZeroesSecrets()
{
    ChatHarness h;
    h.show();
    // The entry is keyed by thread id "t", the thread that the harness shows, which is how the
    // send comes to find it.
    h.runs.pending.insert(QStringLiteral("t"),
                          PendingRunStart{QStringLiteral("r"), QStringLiteral("t"), QStringLiteral("x")});
    // Two buffers are used so that wiping only the first secret would fail the test. Both "alpha"
    // and "beta!" have five bytes, hence the two comparisons with five zeros.
    QByteArray first("alpha");
    QByteArray second("beta!");
    const QList<SkillSecretInputFields> secrets{{QStringLiteral("a"), QStringLiteral("d"), {}, &first},
                                                {QStringLiteral("b"), QStringLiteral("d"), {}, &second}};
    const QList<ChatMessage> before = h.messages();
    const MessageSendOutcome outcome = waitForTask(h.list().sendMessage(QStringLiteral("x"), std::nullopt, secrets));
    QCOMPARE(outcome, MessageSendOutcome::awaitingConfirmation);
    QCOMPARE(first, QByteArray(5, '\0'));
    QCOMPARE(second, QByteArray(5, '\0'));
    QCOMPARE(h.messages(), before);
    QVERIFY(h.runs.starts.isEmpty());
}

// The shown user message gets an extra line with the attachment names joined by a comma and a
// space, while the run receives the bare text. Mixing up the two would send the decoration to the
// model.
void TestMessageList::attachmentsDecorateOnlyTheShownText()
{
    ChatHarness h;
    h.show();
    Running<MessageSendOutcome> send(
        h.list().sendMessage(QStringLiteral("text"), QList<llmpb::Attachment>{attachment(QStringLiteral("a.png")),
                                                                              attachment(QStringLiteral("b.pdf"))}));
    drainEvents();
    QCOMPARE(h.messages().first().content, QStringLiteral("text\n📎 a.png, b.pdf"));
    QCOMPARE(h.messages().first().attachments, std::optional(QStringList{"a.png", "b.pdf"}));
    QCOMPARE(h.runs.starts.size(), 1);
    QCOMPARE(h.runs.starts.first().userMessage, QStringLiteral("text"));
    QCOMPARE(h.runs.starts.first().threadId, QStringLiteral("t"));
    // Ending the stream lets the open send finish before the harness is destroyed. Other tests
    // below close their sends in the same way.
    h.runs.end();
    drainEvents();
    QVERIFY(send.done());
}

// Leaving a thread while its start is still open must not lose the run. The send ends as
// superseded, and the run is recorded as a background run of the thread it was sent from.
void TestMessageList::projectSwitchDuringStartSupersedes()
{
    ChatHarness h;
    // The second thread is added before show(), so it is already in the fake's data when the
    // harness first loads.
    h.threads.userThreads[QStringLiteral("p")].append(threadRecord(QStringLiteral("p"), QStringLiteral("t2")));
    h.show();
    // The hold keeps the start call from returning, so the switch to "t2" falls between the
    // request and the arrival of the run id.
    h.runs.holds.hold(QStringLiteral("start"));
    Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("hello")));
    drainEvents();
    h.showThread(QStringLiteral("t2"));
    h.runs.holds.release(QStringLiteral("start"));
    h.settle();
    QVERIFY(send.done());
    QCOMPARE(*send.outcome->value, MessageSendOutcome::superseded);
    const QMap<QString, BackgroundRunBinding> registry = h.container.read(backgroundRunRegistryProvider);
    // The binding names thread "t", where the send began, although "t2" is on screen when the
    // start returns. The shown list of "t2" stays empty.
    QCOMPARE(registry.value(QStringLiteral("t")),
             (BackgroundRunBinding{QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("run-1")}));
    QVERIFY(!registry.contains(QStringLiteral("t2")));
    QVERIFY(h.messages().isEmpty());
}

// Once a run id is known, cancelling reaches the run service as well as the list: the fake records
// "run-1", the send ends as cancelled, and the answer changes both its status and its phase.
void TestMessageList::cancelWhileStreaming()
{
    ChatHarness h;
    h.show();
    Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("hello")));
    drainEvents();
    h.runs.emit(streamEvent(StreamPhase::toolCalling));
    waitForTask(h.list().cancelGeneration());
    drainEvents();
    QVERIFY(send.done());
    QCOMPARE(*send.outcome->value, MessageSendOutcome::cancelled);
    QCOMPARE(h.runs.cancelled, QStringList{QStringLiteral("run-1")});
    const ChatMessage answer = h.messages().last();
    QCOMPARE(answer.status, MessageStatus::cancelled);
    QCOMPARE(answer.currentPhase, std::optional(StreamPhase::cancelled));
    QVERIFY(!answer.isStreaming);
    QVERIFY(!h.generating());
    // A late event of the cancelled run changes nothing.
    const QList<ChatMessage> after = h.messages();
    // A delta normally waits for the update timer, so the clock is moved 100 ms afterwards; a late
    // event that had been queued would have reached the list by then.
    h.runs.emit(streamEvent(StreamPhase::llmDelta, QStringLiteral("late")));
    h.clock.advance(std::chrono::milliseconds(100));
    QCOMPARE(h.messages(), after);
}

// While the start is held there is no run to cancel, so generation stops locally and the fake
// records no cancellation. When the start returns later, its run goes to the background registry
// and the send ends as superseded, not cancelled.
void TestMessageList::cancelBeforeStartSupersedes()
{
    ChatHarness h;
    h.show();
    h.runs.holds.hold(QStringLiteral("start"));
    Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("hello")));
    drainEvents();
    waitForTask(h.list().cancelGeneration());
    QVERIFY(h.runs.cancelled.isEmpty());
    QVERIFY(!h.generating());
    h.runs.holds.release(QStringLiteral("start"));
    h.settle();
    QVERIFY(send.done());
    QCOMPARE(*send.outcome->value, MessageSendOutcome::superseded);
    QCOMPARE(h.container.read(backgroundRunRegistryProvider).value(QStringLiteral("t")).runId, QStringLiteral("run-1"));
}

void TestMessageList::streamEndWithoutTerminalInterrupts()
{
    ChatHarness h;
    h.show();
    Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("hello")));
    drainEvents();
    // The clock is not moved after this delta, so its text is still waiting when the stream ends.
    // Dropping it there would lose the last words of an interrupted answer.
    h.runs.emit(streamEvent(StreamPhase::llmDelta, QStringLiteral("part")));
    h.runs.end();
    drainEvents();
    QCOMPARE(*send.outcome->value, MessageSendOutcome::interrupted);
    // The end applies the coalesced text.
    QCOMPARE(h.messages().last().content, QStringLiteral("part"));
}

void TestMessageList::firstTerminalEventWins()
{
    ChatHarness h;
    h.show();
    Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("hello")));
    drainEvents();
    // Both events are emitted before the loop is drained, so the send has not yet resumed when the
    // second arrives. The error came first and must decide the outcome.
    h.runs.emit(streamEvent(StreamPhase::error, QStringLiteral("boom")));
    h.runs.emit(streamEvent(StreamPhase::completed));
    drainEvents();
    QCOMPARE(*send.outcome->value, MessageSendOutcome::failed);
}

// A broken watch ends the send with an outcome, not an exception. The text received so far is
// kept, and the answer carries the failure built from the same status as the raised error.
void TestMessageList::watchErrorMarksConnectionInterrupted()
{
    ChatHarness h;
    h.show();
    Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("hello")));
    drainEvents();
    h.runs.emit(streamEvent(StreamPhase::llmDelta, QStringLiteral("so far")));
    h.runs.fail(std::make_exception_ptr(RunWatchException::fromStatus(14)));
    drainEvents();
    QCOMPARE(*send.outcome->value, MessageSendOutcome::interrupted);
    const ChatMessage answer = h.messages().last();
    QCOMPARE(answer.status, MessageStatus::connectionInterrupted);
    QCOMPARE(answer.content, QStringLiteral("so far"));
    QCOMPARE(answer.failure, RunWatchException::fromStatus(14).failure());
    // The dropped timer applies nothing later.
    h.clock.advance(std::chrono::milliseconds(100));
    QCOMPARE(h.messages().last().status, MessageStatus::connectionInterrupted);
}

// A second send during generation returns notStarted without touching the running one. The list
// keeps the two messages of the first send, and that send still completes normally.
void TestMessageList::sendWhileGeneratingIsRefused()
{
    ChatHarness h;
    h.show();
    Running<MessageSendOutcome> first(h.list().sendMessage(QStringLiteral("one")));
    drainEvents();
    QByteArray secret("k");
    const MessageSendOutcome second = waitForTask(h.list().sendMessage(
        QStringLiteral("two"), std::nullopt, {{QStringLiteral("s"), QStringLiteral("d"), {}, &secret}}));
    QCOMPARE(second, MessageSendOutcome::notStarted);
    // A refused send has to wipe its secrets too; the caller cannot count on a later step doing
    // so.
    QCOMPARE(secret, QByteArray(1, '\0'));
    QCOMPARE(h.messages().size(), 2);
    h.runs.emit(streamEvent(StreamPhase::completed));
    drainEvents();
    QCOMPARE(*first.outcome->value, MessageSendOutcome::completed);
}

// Deltas are gathered and shown together after a short delay. Fifty of them emitted without a
// clock step cause no update at 30 ms and a single one by 33 ms.
void TestMessageList::deltaBurstIsOneUpdate()
{
    ChatHarness h;
    h.show();
    Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("hello")));
    drainEvents();
    const int before = h.listUpdates;
    // Builds the digits 0 to 9 five times over, so a lost, doubled or reordered delta among the 50
    // changes the final text.
    QString expected;
    for (int i = 0; i < 50; ++i) {
        h.runs.emit(streamEvent(StreamPhase::llmDelta, QString::number(i % 10)));
        expected += QString::number(i % 10);
    }
    h.clock.advance(std::chrono::milliseconds(30));
    QCOMPARE(h.listUpdates, before);
    h.clock.advance(std::chrono::milliseconds(3));
    QCOMPARE(h.listUpdates, before + 1);
    QCOMPARE(h.messages().last().content, expected);
    h.runs.end();
    drainEvents();
}

// An event that is not a delta does not wait for the timer, and text already gathered must be
// applied with it, or the phase would run ahead of the words.
void TestMessageList::toolCallAfterBurstAppliesAtOnce()
{
    ChatHarness h;
    h.show();
    Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("hello")));
    drainEvents();
    const int before = h.listUpdates;
    h.runs.emit(streamEvent(StreamPhase::llmDelta, QStringLiteral("ab")));
    h.runs.emit(streamEvent(StreamPhase::llmDelta, QStringLiteral("cd")));
    h.runs.emit(streamEvent(StreamPhase::toolCalling));
    // The text "abcd" and the new phase arrive in one update, not two, and with no clock step.
    QCOMPARE(h.listUpdates, before + 1);
    QCOMPARE(h.messages().last().content, QStringLiteral("abcd"));
    QCOMPARE(h.messages().last().currentPhase, std::optional(StreamPhase::toolCalling));
    h.clock.advance(std::chrono::milliseconds(100));
    // Still one update after 100 ms: the timer set by the first delta must not fire again for text
    // already applied.
    QCOMPARE(h.listUpdates, before + 1);
    h.runs.end();
    drainEvents();
}

// A heartbeat neither updates the list, at once or after the delay, nor ends the send. Only the
// end of the stream lets the send finish.
void TestMessageList::heartbeatChangesNothing()
{
    ChatHarness h;
    h.show();
    Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("hello")));
    drainEvents();
    const int before = h.listUpdates;
    h.runs.emit(streamEvent(StreamPhase::heartbeat));
    h.clock.advance(std::chrono::milliseconds(100));
    drainEvents();
    QCOMPARE(h.listUpdates, before);
    QVERIFY(!send.done());
    h.runs.end();
    drainEvents();
    QVERIFY(send.done());
}

// The file panel opens for the first artifacts of a run only. After it has been closed, further
// artifacts must not force it open again.
void TestMessageList::firstArtifactsOpenPanelOnce()
{
    ChatHarness h;
    h.show();
    Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("hello")));
    drainEvents();
    StreamEvent withArtifact = streamEvent(StreamPhase::llmStreaming);
    ArtifactInfo artifact;
    artifact.id = QStringLiteral("a1");
    artifact.name = QStringLiteral("out.txt");
    withArtifact.artifacts = {artifact};
    h.runs.emit(withArtifact);
    QVERIFY(h.container.read(chatProjectFilesVisibleProvider));
    // Stands in for the user closing the panel; the next event brings a different artifact, "a2",
    // so its staying closed is not due to a repeated id.
    h.container.notifier(chatProjectFilesVisibleProvider).set(false);
    ArtifactInfo more = artifact;
    more.id = QStringLiteral("a2");
    withArtifact.artifacts = {more};
    h.runs.emit(withArtifact);
    QVERIFY(!h.container.read(chatProjectFilesVisibleProvider));
    h.runs.end();
    drainEvents();
}

// The messages take over the ids of the run: the user message gets its id from the run info, and
// the answer ends up as "a-stable", the id given by both the run info and the event. The size
// stays 2, so ids are replaced without adding copies.
void TestMessageList::userMessageTakesRunIds()
{
    ChatHarness h;
    h.show();
    RunInfo run = runInfo(QStringLiteral("run-1"), QStringLiteral("running"), QStringLiteral("a-stable"));
    run.userMessageId = QStringLiteral("u-stable");
    h.runs.runInfo = run;
    Running<MessageSendOutcome> send(h.list().sendMessage(QStringLiteral("hello")));
    drainEvents();
    h.runs.emit(streamEvent(StreamPhase::llmStreaming, QStringLiteral("x"), QStringLiteral("a-stable")));
    drainEvents();
    // One call in the record shows that the run info is fetched once for this run.
    QCOMPARE(h.runs.runInfoCalls, QStringList{QStringLiteral("run-1")});
    QCOMPARE(h.messages().size(), 2);
    QCOMPARE(h.messages().at(0).id, QStringLiteral("u-stable"));
    QCOMPARE(h.messages().at(1).id, QStringLiteral("a-stable"));
    h.runs.emit(streamEvent(StreamPhase::completed));
    drainEvents();
    QCOMPARE(*send.outcome->value, MessageSendOutcome::completed);
    QCOMPARE(h.messages().at(1).status, MessageStatus::completed);
}

void TestMessageList::rateAndClear()
{
    ChatHarness h;
    h.runs.pages = {
        messagePage({messageRecord(QStringLiteral("a"), llmpb::MESSAGE_ROLE_ASSISTANT, QStringLiteral("x"))})};
    h.show();
    waitForTask(h.list().rateMessage(QStringLiteral("a"), 1));
    // The fake writes a rating as message, value and thread: "a=1@t" is message "a" rated 1 in
    // thread "t".
    QCOMPARE(h.runs.rated, QStringList{QStringLiteral("a=1@t")});
    QCOMPARE(h.messages().first().rating, std::optional(1));

    // Capture begins after the successful rating, so what it holds comes from the failing one.
    LogCapture log;
    h.runs.rateError = std::make_exception_ptr(StateError(QStringLiteral("nope")));
    waitForTask(h.list().rateMessage(QStringLiteral("a"), -1));
    QVERIFY(log.contains(QStringLiteral("rateMessage 失败: nope")));
    // The failed rating of -1 must leave the earlier 1 in place. The error goes to the log and to
    // the app feedback.
    QCOMPARE(h.messages().first().rating, std::optional(1));
    QVERIFY(h.container.read(appFeedbackProvider).has_value());

    // Clearing takes effect without draining the loop, and the message count in the project list
    // drops to 0 with it.
    h.list().clearMessages();
    QVERIFY(h.messages().isEmpty());
    QCOMPARE(h.container.read(projectListProvider).value().first().messageCount, 0);
}

// Q_OBJECT is used in a .cpp file, so the moc output has to be included here, below the class it
// describes.
APP_TEST(TestMessageList)
#include "test_message_list.moc"
