/*
 * Tests how a stored chat thread comes back: its pages are read and merged, its records mapped to
 * messages, and its runs then picked up, reloaded or regenerated. Most tests prepare pages, runs
 * or errors on a harness, call show to trigger the load, and check the list and the calls recorded
 * by the fake gateway. The preparation has to come before show, since the load reads it there;
 * what is set later affects the next user action. Live answers are played by emitting events or a
 * failure into the resumed run.
 */
#include "chat_test_fakes.h"
#include "llm_catalog_fakes.h"

#include "features/llm/presentation/providers/llm_goal_providers.h"
#include "features/llm/presentation/providers/llm_message_mapper.h"
#include "support/app_test.h"
#include "support/log_capture.h"

#include <QtTest/QtTest>

namespace {

// Reduces a list to its ids in order, so that one comparison covers the count, the order and the
// identity of the messages.
QStringList messageIds(const QList<ChatMessage> &messages)
{
    QStringList ids;
    for (const ChatMessage &message : messages)
        ids.append(message.id);
    return ids;
}

ChatMessage withId(const QString &id, MessageRole role = MessageRole::user)
{
    ChatMessage message;
    message.id = id;
    message.role = role;
    return message;
}

} // namespace

// Loading a thread page by page, the record mapping, identities, and the
// background runs, resume and regeneration built on the load.
class TestPersistedMessages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void duplicatesAcrossPages();
    void strictPagesFailTheLoad_data();
    void strictPagesFailTheLoad();
    void pendingStartAddsPlaceholders();
    void mapping();
    void stableIdentity();
    void registryKeepsOneRunPerThread();
    void finishedBackgroundRunReloadsThread();
    void resumedRunWithoutAnswerIdRecovers();
    void resumeReusesShownAnswer();
    void regenerationNeedsTerminalSource();
    void regenerationStartsNewBranch();
    void retryObservation();
};

// Message "a" appears on both pages with the same content and must be shown once, at its first
// place. Page tokens are trimmed: " next " is sent as "next", and one made of blanks means there
// is no further page.
void TestPersistedMessages::duplicatesAcrossPages()
{
    ChatHarness h;
    const llmpb::Message user = messageRecord(QStringLiteral("u"), llmpb::MESSAGE_ROLE_USER, QStringLiteral("q"));
    const llmpb::Message answer =
        messageRecord(QStringLiteral("a"), llmpb::MESSAGE_ROLE_ASSISTANT, QStringLiteral("x"));
    h.runs.pages = {messagePage({user, answer}, QStringLiteral(" next ")),
                    messagePage({answer}, QStringLiteral("   "))};
    h.show();
    QCOMPARE(messageIds(h.messages()), (QStringList{"u", "a"}));
    QCOMPARE(h.runs.listTokens, (QStringList{"<none>", "next"}));
}

void TestPersistedMessages::strictPagesFailTheLoad_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    // clang-format off
    QTest::newRow("conflict") << "conflict"
                              << "listMessages returned conflicting snapshots for one message";
    QTest::newRow("repeated token") << "token"
                                    << "listMessages returned a repeated page token";
    // An empty error text means that the wording is not checked for this row, just that the load
    // fails.
    QTest::newRow("no success") << "reply"
                                << "";
    // clang-format on
}

// The kind picks the pages to serve. Whatever the cause, the list ends in an error, one line is
// logged and sending is refused, instead of showing part of a thread as if it were complete.
void TestPersistedMessages::strictPagesFailTheLoad()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    LogCapture log;
    ChatHarness h;
    const llmpb::Message first = messageRecord(QStringLiteral("a"), llmpb::MESSAGE_ROLE_ASSISTANT, QStringLiteral("x"));
    if (kind == QStringLiteral("conflict")) {
        const llmpb::Message changed =
            messageRecord(QStringLiteral("a"), llmpb::MESSAGE_ROLE_ASSISTANT, QStringLiteral("changed"));
        // The same id with different content on two pages. An identical repeat is merged, but here
        // neither snapshot can be preferred, so the load fails.
        h.runs.pages = {messagePage({first}, QStringLiteral("n")), messagePage({changed})};
    } else if (kind == QStringLiteral("token")) {
        // Token "n" fetches the second page, which names "n" again as the next one. Following it
        // could go round for ever, so the repeat ends the load.
        h.runs.pages = {messagePage({first}, QStringLiteral("n")), messagePage({}, QStringLiteral("n")),
                        messagePage({})};
    } else {
        llmpb::ListThreadMessagesResponse refused;
        refused.set_success(false);
        h.runs.pages = {refused};
    }
    h.show();
    const AsyncValue<QList<ChatMessage>> list = h.container.read(messageListProvider);
    QVERIFY(list.hasError());
    if (!error.isEmpty())
        QCOMPARE(errorText(list.error()), error);
    QCOMPARE(log.lines().filter(QStringLiteral("加载会话消息失败")).size(), 1);
    // A failed load refuses sends.
    QCOMPARE(waitForTask(h.list().sendMessage(QStringLiteral("x"))), MessageSendOutcome::notStarted);
}

// A start whose outcome is unknown survives in the pending store. Its question and an interrupted
// answer are shown as placeholders even though the listing fails, so the typed text is not lost.
void TestPersistedMessages::pendingStartAddsPlaceholders()
{
    ChatHarness h;
    h.runs.pending.insert(QStringLiteral("t"),
                          PendingRunStart{QStringLiteral("req"), QStringLiteral("t"), QStringLiteral("unsent")});
    h.runs.listError = std::make_exception_ptr(StateError(QStringLiteral("down")));
    h.show();
    const QList<ChatMessage> shown = h.messages();
    // Both ids are made from the request id, which ties the two placeholders to the same
    // unconfirmed start.
    QCOMPARE(messageIds(shown), (QStringList{"pending-user:req", "pending-assistant:req"}));
    QCOMPARE(shown.at(0).content, QStringLiteral("unsent"));
    QCOMPARE(shown.at(1).status, MessageStatus::connectionInterrupted);
    QCOMPARE(shown.at(1).currentPhase, std::optional(StreamPhase::connectionInterrupted));
    // The failure equals the one an unconfirmed start raises when sending, so both paths show the
    // user the same thing.
    QCOMPARE(shown.at(1).failure, RunStartUnconfirmed().failure());
    // No resume while the start is pending.
    QVERIFY(h.runs.runListSizes.isEmpty());
}

// One record maps to a list that holds one message or none, so callers must check for empty before
// taking the first. Tool records and assistant records without content are dropped.
void TestPersistedMessages::mapping()
{
    QVERIFY(
        mapProjectMessage(messageRecord(QStringLiteral("t"), llmpb::MESSAGE_ROLE_TOOL, QStringLiteral("x"))).isEmpty());
    QVERIFY(mapProjectMessage(messageRecord(QStringLiteral("a"), llmpb::MESSAGE_ROLE_ASSISTANT, QString())).isEmpty());

    // No content here either, but the unspecified status keeps the record: it becomes an error
    // message with an internal code and advice to contact support, rather than vanishing from the
    // thread.
    llmpb::Message failed = messageRecord(QStringLiteral("e"), llmpb::MESSAGE_ROLE_ASSISTANT, QString(),
                                          llmpb::CHAT_MESSAGE_STATUS_UNSPECIFIED);
    const QList<ChatMessage> errors = mapProjectMessage(failed);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().status, MessageStatus::error);
    QCOMPARE(errors.first().failure->code, tessaramundelion::client::common::ERROR_CODE_INTERNAL_ERROR);
    QCOMPARE(errors.first().failure->recoveryAction, AgentRecoveryAction::contactSupport);

    // 99 is outside the known roles. The record is kept and shown as a user message instead of
    // being dropped.
    llmpb::Message record = messageRecord(QStringLiteral("m"), llmpb::MessageRole(99), QStringLiteral("hi"));
    record.set_rating(1);
    record.set_prompt_tokens(5);
    record.set_completion_tokens(7);
    record.add_attachments()->set_name("a.png");
    record.set_reasoning_content("why");
    auto *artifact = record.add_artifacts();
    artifact->set_artifact_id("art");
    artifact->set_name("out.txt");
    artifact->set_size_bytes(12);
    artifact->set_storage_kind(llmpb::ARTIFACT_STORAGE_KIND_WORKSPACE_FILE);
    auto *reference = record.add_references();
    reference->set_reference_id("r1");
    reference->set_score(0.5);
    reference->mutable_file()->set_file_name("doc.pdf");
    const ChatMessage mapped = mapProjectMessage(record).first();
    QCOMPARE(mapped.role, MessageRole::user);
    QCOMPARE(mapped.rating, std::optional(1));
    QCOMPARE(mapped.feedback, std::nullopt);
    // The prompt and completion counts 5 and 7 are set, but without a total there is no usage. The
    // total is not worked out from the parts.
    QCOMPARE(mapped.usage, std::nullopt);
    QCOMPARE(mapped.attachments, std::optional(QStringList{"a.png"}));
    QCOMPARE(mapped.thinkingContent, QStringLiteral("why"));
    QCOMPARE(mapped.artifacts.first().storageKind, ArtifactStorageKind::workspaceFile);
    QCOMPARE(mapped.artifacts.first().sizeBytes, qint64(12));
    QCOMPARE(mapped.ragResult->references.first().file->fileName, QStringLiteral("doc.pdf"));
    QCOMPARE(mapped.currentPhase, std::nullopt);
    QVERIFY(!mapped.isStreaming);
    record.set_total_tokens(12);
    // Setting the total is what makes usage appear, now with all three numbers.
    QCOMPARE(mapProjectMessage(record).first().usage, std::optional(UsageInfo{5, 7, 12}));
}

void TestPersistedMessages::stableIdentity()
{
    const QList<ChatMessage> list{withId(QStringLiteral("stable")), withId(QStringLiteral("x")),
                                  withId(QStringLiteral("local"))};
    // The local message takes over the stable id, and the older holder of that id is removed so
    // that the id stays unique. The result sits where "local" was: stable, x, local becomes x,
    // stable.
    QCOMPARE(messageIds(adoptStableMessageIdentity(list, QStringLiteral("stable"), QStringLiteral("local"))),
             (QStringList{"x", "stable"}));
    // If the local id isn't in the list, nothing changes; an empty stable id below is ignored as
    // well, so a message can't end up without an id.
    QCOMPARE(adoptStableMessageIdentity(list, QStringLiteral("s"), QStringLiteral("missing")), list);
    QCOMPARE(adoptStableMessageIdentity(list, QString(), QStringLiteral("local")), list);
}

void TestPersistedMessages::registryKeepsOneRunPerThread()
{
    ProviderContainer container;
    BackgroundRunRegistry &registry = container.notifier(backgroundRunRegistryProvider);
    registry.track({QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("r1")});
    registry.track({QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("r2")});
    // A run without a thread id has no key to be stored under and is ignored. The second run of
    // thread t replaced the first, so one entry is left.
    registry.track({QStringLiteral("p"), QString(), QStringLiteral("r3")});
    QCOMPARE(container.read(backgroundRunRegistryProvider).size(), 1);
    QCOMPARE(container.read(backgroundRunRegistryProvider).value(QStringLiteral("t")).runId, QStringLiteral("r2"));
    // Removing needs the current run id. A late end of r1 must not remove r2, which has taken its
    // place on the same thread.
    registry.remove(QStringLiteral("t"), QStringLiteral("r1"));
    QCOMPARE(container.read(backgroundRunRegistryProvider).size(), 1);
    registry.remove(QStringLiteral("t"), QStringLiteral("r2"));
    QVERIFY(container.read(backgroundRunRegistryProvider).isEmpty());

    // The watcher signals at once, then follows the run's watch to its end.
    FakeRunWorkspaceGateway workspace;
    // The container is given the address of the fake, so the fake is declared first and outlives
    // it.
    ProviderContainer watched({runWorkspaceGatewayProvider.overrideWithValue(&workspace)});
    const BackgroundRunBinding binding{QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("r9")};
    QList<RunWatchSignal> signals_;
    // The returned handle is kept in a variable for as long as signals are wanted, up to the last
    // check.
    auto keep = watched.listen(
        backgroundRunWatcherProvider(binding),
        [&signals_](const auto *, const AsyncValue<RunWatchSignal> &next) {
            if (next.valueOrNull())
                signals_.append(*next.valueOrNull());
        },
        true);
    drainEvents();
    QCOMPARE(workspace.calls, QStringList{QStringLiteral("watch:r9")});
    QVERIFY(!signals_.isEmpty());
    QCOMPARE(signals_.first(), (RunWatchSignal{QStringLiteral("r9"), false}));
}

// A tracked run that turns out to be completed needs no resuming: it leaves the registry and the
// thread is loaded a second time, so that the final answer is the stored one.
void TestPersistedMessages::finishedBackgroundRunReloadsThread()
{
    ChatHarness h;
    h.container.notifier(backgroundRunRegistryProvider)
        .track({QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("r1")});
    h.runs.runs = {runInfo(QStringLiteral("r1"), QStringLiteral("completed"), QStringLiteral("a"))};
    h.runs.pages = {
        messagePage({messageRecord(QStringLiteral("a"), llmpb::MESSAGE_ROLE_ASSISTANT, QStringLiteral("done"))})};
    h.show();
    h.settle();
    QVERIFY(h.container.read(backgroundRunRegistryProvider).isEmpty());
    QVERIFY(h.runs.listThreads.size() >= 2); // the load and the reload
    QCOMPARE(messageIds(h.messages()), QStringList{QStringLiteral("a")});
    QVERIFY(h.runs.resumed.isEmpty());
    QVERIFY(!h.generating());
}

// The running run has no answer id yet, so its bubble gets an id made from the run id. The first
// event that brings the real id renames that bubble instead of adding a second one.
void TestPersistedMessages::resumedRunWithoutAnswerIdRecovers()
{
    ChatHarness h;
    h.runs.runs = {runInfo(QStringLiteral("r2"), QStringLiteral("running"))};
    h.show();
    QCOMPARE(h.runs.runListSizes, QList<int>{20});
    QCOMPARE(h.runs.resumed, QStringList{QStringLiteral("r2")});
    QCOMPARE(messageIds(h.messages()), QStringList{QStringLiteral("recovering:r2")});
    QVERIFY(h.messages().first().isStreaming);
    QVERIFY(h.generating());
    QCOMPARE(h.container.read(activeExecutionRunIdProvider), std::optional<QString>(QStringLiteral("r2")));

    h.runs.emit(streamEvent(StreamPhase::llmDelta, QStringLiteral("hi"), QStringLiteral("a-real")));
    QCOMPARE(messageIds(h.messages()), QStringList{QStringLiteral("a-real")});
    QCOMPARE(h.messages().first().content, QStringLiteral("hi"));
    // The closing event carries no message id and still lands on the same answer; it also ends
    // generating and clears the active run.
    StreamEvent done = streamEvent(StreamPhase::completed);
    done.finalContent = QStringLiteral("hi there");
    h.runs.emit(done);
    QVERIFY(!h.generating());
    QCOMPARE(h.messages().first().status, MessageStatus::completed);
    QCOMPARE(h.list().activeRunId(), std::nullopt);
}

// A run waiting for the user is resumed just like a running one. Its answer id is already in the
// loaded list, so the shown message continues and no recovery bubble is added.
void TestPersistedMessages::resumeReusesShownAnswer()
{
    ChatHarness h;
    h.runs.pages = {messagePage({messageRecord(QStringLiteral("u"), llmpb::MESSAGE_ROLE_USER, QStringLiteral("q")),
                                 messageRecord(QStringLiteral("a"), llmpb::MESSAGE_ROLE_ASSISTANT, QStringLiteral("so"),
                                               llmpb::CHAT_MESSAGE_STATUS_STREAMING)})};
    h.runs.runs = {runInfo(QStringLiteral("r"), QStringLiteral("waiting_user"), QStringLiteral("a"))};
    h.show();
    QCOMPARE(messageIds(h.messages()), (QStringList{"u", "a"}));
    QCOMPARE(h.runs.resumed, QStringList{QStringLiteral("r")});
    // Losing the watch marks the answer as interrupted and ends generating, so the user isn't left
    // with a chat that looks busy.
    h.runs.fail(std::make_exception_ptr(RunWatchException::fromStatus(14)));
    QCOMPARE(h.messages().last().status, MessageStatus::connectionInterrupted);
    QVERIFY(!h.generating());
}

void TestPersistedMessages::regenerationNeedsTerminalSource()
{
    LogCapture log;
    ChatHarness h;
    h.runs.pages = {
        messagePage({messageRecord(QStringLiteral("u"), llmpb::MESSAGE_ROLE_USER, QStringLiteral("q")),
                     messageRecord(QStringLiteral("a"), llmpb::MESSAGE_ROLE_ASSISTANT, QStringLiteral("x"))})};
    h.show();
    // Set after the load, so the run isn't resumed; regenerating lists the runs again and finds
    // one that belongs to the answer but is still running. That can't be a source, so a line is
    // logged and nothing starts.
    h.runs.runs = {runInfo(QStringLiteral("r"), QStringLiteral("running"), QStringLiteral("a"))};
    waitForTask(h.list().regenerateMessage(QStringLiteral("a"), {}));
    QVERIFY(log.contains(QStringLiteral("regenerateMessage: 未找到所选回答对应的终态源 Run")));
    QCOMPARE(h.runs.runListSizes.last(), 100);
    QVERIFY(h.runs.regenerations.isEmpty());

    // A prompt that declines abandons the branch without a line.
    h.runs.runs = {runInfo(QStringLiteral("r"), QStringLiteral("completed"), QStringLiteral("a"))};
    // A required input makes regenerating ask the prompt first. The source run is now valid, so
    // declining is the sole reason that nothing starts.
    h.runs.requirements = {SkillSecretInputRequirement{QStringLiteral("s"), QStringLiteral("key")}};
    RegenerationSecretPrompt decline =
        [](QList<SkillSecretInputRequirement>) -> QCoro::Task<std::optional<QList<SkillSecretInputFields>>> {
        co_return std::nullopt;
    };
    waitForTask(h.list().regenerateMessage(QStringLiteral("a"), decline));
    QVERIFY(h.runs.regenerations.isEmpty());
    // The one line comes from the first attempt above; declining is a choice and adds none.
    QCOMPARE(log.lines().filter(QStringLiteral("regenerateMessage")).size(), 1);

    // While an answer is generating, nothing is asked.
    const qsizetype listings = h.runs.runListSizes.size();
    // The flag is checked before the runs are listed, which is why the number of listings must
    // stay the same.
    h.container.notifier(isGeneratingProvider).set(true);
    waitForTask(h.list().regenerateMessage(QStringLiteral("a"), decline));
    QCOMPARE(h.runs.runListSizes.size(), listings);
    QCOMPARE(messageIds(h.messages()), (QStringList{"u", "a"}));
}

// Regenerating adds a new branch below the old one instead of replacing the answer. The whole path
// is played: source run found, prompt asked once, regeneration started, answer completed.
void TestPersistedMessages::regenerationStartsNewBranch()
{
    ChatHarness h;
    h.runs.pages = {
        messagePage({messageRecord(QStringLiteral("u"), llmpb::MESSAGE_ROLE_USER, QStringLiteral("q")),
                     messageRecord(QStringLiteral("a"), llmpb::MESSAGE_ROLE_ASSISTANT, QStringLiteral("x"))})};
    h.show();
    h.runs.runs = {runInfo(QStringLiteral("src"), QStringLiteral("completed"), QStringLiteral("a"))};
    h.runs.requirements = {SkillSecretInputRequirement{QStringLiteral("s"), QStringLiteral("key")}};
    auto secret = std::make_shared<QByteArray>("topsecret");
    int prompts = 0;
    // A coroutine lambda reads its captures through the closure object, so the closure must stay
    // alive while the task runs; the named variable does that.
    RegenerationSecretPrompt prompt = [&prompts, secret](QList<SkillSecretInputRequirement> requirements)
        -> QCoro::Task<std::optional<QList<SkillSecretInputFields>>> {
        ++prompts;
        Q_UNUSED(requirements);
        // The field gets a raw pointer and doesn't own the bytes. The shared pointer in the test
        // keeps them alive until they are compared at the end.
        co_return QList<SkillSecretInputFields>{{QStringLiteral("s"), QStringLiteral("key"), {}, secret.get()}};
    };
    // Held as a running task because it can't finish yet: it ends after the completed event that
    // is emitted further down.
    Running<void> regenerate(h.list().regenerateMessage(QStringLiteral("a"), prompt));
    drainEvents();
    QCOMPARE(prompts, 1);
    QCOMPARE(h.runs.regenerations, QStringList{QStringLiteral("src")});
    const QList<ChatMessage> shown = h.messages();
    // The old question and answer stay in place, followed by a copy of the question and the new
    // answer: 2 + 2 = 4 messages.
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown.at(0).id, QStringLiteral("u"));
    QCOMPARE(shown.at(1).id, QStringLiteral("a"));
    QCOMPARE(shown.at(2).content, QStringLiteral("q"));
    h.runs.emit(streamEvent(StreamPhase::completed));
    drainEvents();
    QVERIFY(regenerate.done());
    // The caller's buffer is overwritten in place. It keeps its nine bytes, now zero, so the
    // entered value doesn't stay in memory with its owner.
    QCOMPARE(*secret, QByteArray(9, '\0'));
}

void TestPersistedMessages::retryObservation()
{
    ChatHarness h;
    h.runs.pages = {messagePage({messageRecord(QStringLiteral("u"), llmpb::MESSAGE_ROLE_USER, QStringLiteral("q"))})};
    h.show();
    // The last message is a plain question with no interrupted run behind it, so there is nothing
    // to observe: the call says false without asking the gateway.
    QCOMPARE(waitForTask(h.list().retryRunObservation()), false);
    QVERIFY(h.runs.reconciled.isEmpty());

    // The start fails without the app knowing whether the run exists. The send is reported as
    // interrupted, not as never started, and that leaves something to retry.
    h.runs.startError = std::make_exception_ptr(RunStartUnconfirmed());
    QCOMPARE(waitForTask(h.list().sendMessage(QStringLiteral("x"))), MessageSendOutcome::interrupted);
    h.runs.reconcileReply = true;
    // Once the gateway has reconciled the start, the interrupted answer becomes cancelled and its
    // failure is cleared, so no error text remains beside it.
    QCOMPARE(waitForTask(h.list().retryRunObservation()), true);
    QCOMPARE(h.messages().last().status, MessageStatus::cancelled);
    QCOMPARE(h.messages().last().failure, std::nullopt);
}

APP_TEST(TestPersistedMessages)
#include "test_persisted_messages.moc"
