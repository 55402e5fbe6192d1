/*
 * Checks how the thread branch controller selects, forks, creates, renames, archives and deletes
 * threads, with fake gateways in place of the server. A test builds a fresh Fixture, calls the
 * controller, waits for the returned task and then compares the result, the current project and
 * the calls the fakes recorded. Two rules run through the tests: a request id is kept while an
 * operation fails and replaced after it succeeds, and a refused operation ends with nullopt and
 * without a gateway call. Holds on the fake keep a call open so that the busy state can be seen.
 */
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_thread_branch_controller.h"
#include "llm_gateway_fakes.h"
#include "llm_provider_fakes.h"
#include "support/app_test.h"

#include <QtCore/QUuid>
#include <QtTest/QtTest>

// Lets the enum travel through QVariant, which the data table needs to store it as a column and
// QFETCH needs to read it back.
Q_DECLARE_METATYPE(ThreadSelectionResult)

namespace {

const QString p1 = QStringLiteral("p1");
const QString t1 = QStringLiteral("t1");
const QString t2 = QStringLiteral("t2");

// Project p1 is loaded and current with its thread t1; t2 is another task of it.
struct Fixture
{
    // The first thread of the list becomes the current one, so tests that pass their own list put
    // t1 in front.
    explicit Fixture(QList<llmpb::Thread> threads = {threadRecord(p1, t1), threadRecord(p1, t2)})
    {
        fakes.projects.pages = {projectPage({projectRecord(p1)})};
        fakes.threads.userThreads[p1] = threads;
        // Reading the list starts its load, so the pages and threads must be set before this line.
        // Draining the events lets the load finish, and the tests can then dereference current()
        // at once.
        fakes.container.read(projectListProvider);
        drainEvents();
    }

    ThreadBranchController &controller() { return fakes.container.notifier(threadBranchControllerProvider); }
    std::optional<ChatProject> current() { return currentProjectOf(fakes.container); }
    ThreadLifecyclePendingMap pending() { return fakes.container.read(threadLifecyclePendingReconciliationsProvider); }
    // The controller's own state is the busy flag: true from the start of an operation until it
    // ends, whether by success or by failure.
    bool busy() { return fakes.container.read(threadBranchControllerProvider); }

    FakeProviders fakes;
};

} // namespace

class TestThreadBranching final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectThread_data();
    void selectThread();
    void forkKeepsItsRequestIdUntilSuccess();
    void forkOvertakenByAnotherThread();
    void createRootThread();
    void archiveOfAnotherThreadNeedsNoReplacement();
    void deleteCurrentSelectsAnotherRootThread();
    void deleteLastThreadCreatesReplacement();
    void unselectableReplacementStaysPending();
    void archiveAfterUnarchiveIsSentAgain();
    void failedLifecycleCallKeepsRequestId();
    void busyRefusesWithoutCall();
};

// Supplies the rows for selectThread. Apart from the first, a row breaks one condition, so the
// expected result points to that condition.
void TestThreadBranching::selectThread_data()
{
    QTest::addColumn<QString>("projectId");
    QTest::addColumn<QString>("threadProject");
    QTest::addColumn<QString>("threadId");
    // Carried as an int and cast back in the test, so that the protobuf enum needs no metatype
    // declaration of its own.
    QTest::addColumn<int>("lifecycle");
    QTest::addColumn<ThreadSelectionResult>("result");

    const int active = llmpb::THREAD_LIFECYCLE_STATE_ACTIVE;
    // clang-format off
    QTest::newRow("selected") << p1 << p1 << t2 << active << ThreadSelectionResult::selected;
    // Both ids are empty, so they match each other. The refusal must come from the emptiness and
    // not from a mismatch as in the p2 row.
    QTest::newRow("empty project id") << "" << "" << t2 << active << ThreadSelectionResult::invalidIdentity;
    QTest::newRow("empty thread id") << p1 << p1 << "" << active << ThreadSelectionResult::invalidIdentity;
    QTest::newRow("thread of another project") << p1 << "p2" << t2 << active << ThreadSelectionResult::invalidIdentity;
    QTest::newRow("archived") << p1 << p1 << t2 << int(llmpb::THREAD_LIFECYCLE_STATE_ARCHIVED)
                              << ThreadSelectionResult::invalidIdentity;
    QTest::newRow("deleted") << p1 << p1 << t2 << int(llmpb::THREAD_LIFECYCLE_STATE_DELETED)
                             << ThreadSelectionResult::invalidIdentity;
    // The thread belongs to the requested project, so the identity check passes and the lookup in
    // the project list is what fails. That is why the result differs from the rows above.
    QTest::newRow("project not listed") << "p9" << "p9" << t2 << active << ThreadSelectionResult::projectUnavailable;
    // clang-format on
}

void TestThreadBranching::selectThread()
{
    QFETCH(QString, projectId);
    QFETCH(QString, threadProject);
    QFETCH(QString, threadId);
    QFETCH(int, lifecycle);
    QFETCH(ThreadSelectionResult, result);

    Fixture f;
    // Kept for two uses: a refused selection must leave the current project equal to it, and an
    // accepted one must keep its lastMessageAt.
    const ChatProject before = *f.current();
    llmpb::Thread thread = threadRecord(threadProject, threadId);
    thread.set_lifecycle_state(static_cast<llmpb::ThreadLifecycleState>(lifecycle));
    thread.set_message_count(12);
    thread.set_total_tokens(1200);
    *thread.mutable_updated_at() = timestampFromMicros(9'000'000);

    // Selection gives its result directly rather than through a task, so nothing has to be awaited
    // before the state is compared.
    QCOMPARE(f.controller().selectThread(projectId, thread), result);
    if (result != ThreadSelectionResult::selected) {
        QCOMPARE(f.current(), before);
        return;
    }
    const ChatProject now = *f.current();
    QCOMPARE(now.threadId, t2);
    QCOMPARE(now.messageCount, 12);
    QCOMPARE(now.totalTokens, qint64(1200));
    // The record carries 9,000,000 microseconds, which is 9,000 milliseconds since the epoch.
    QCOMPARE(now.updatedAt, QDateTime::fromMSecsSinceEpoch(9000, Qt::UTC));
    QCOMPARE(now.lastMessageAt, before.lastMessageAt); // the thread has none: unchanged
    // The list entry must change together with the current project. Otherwise the two would show
    // different threads for p1.
    QCOMPARE(f.fakes.container.read(projectListProvider).value().first(), now);
}

// Repeats one fork through two failures and a success, then forks the same message once more. The
// recorded ids should read A, A, A, B.
void TestThreadBranching::forkKeepsItsRequestIdUntilSuccess()
{
    Fixture f;
    // A message id of blanks counts as empty after trimming and is refused before a request id
    // reaches the gateway.
    QCOMPARE(waitForTask(f.controller().forkCurrentThreadAtMessage(QStringLiteral("  "))), std::nullopt);
    QVERIFY(f.fakes.threads.forkRequestIds.isEmpty());

    // The fake uses up one error per call, so the first two forks fail and the third goes through.
    f.fakes.threads.forkErrors = {failure(QStringLiteral("unclear")), failure(QStringLiteral("unclear"))};
    // The padded and the plain form must count as the same message, because the retry below is
    // expected to reuse this request id.
    QCOMPARE(failureOf(f.controller().forkCurrentThreadAtMessage(QStringLiteral(" m1 "))), QStringLiteral("unclear"));
    QVERIFY(!f.busy());
    QCOMPARE(failureOf(f.controller().forkCurrentThreadAtMessage(QStringLiteral("m1"))), QStringLiteral("unclear"));
    f.fakes.threads.forkReply = threadRecord(p1, QStringLiteral("forked"));
    const std::optional<ChatProject> forked =
        waitForTask(f.controller().forkCurrentThreadAtMessage(QStringLiteral("m1")));
    QVERIFY(forked);
    QCOMPARE(forked->threadId, QStringLiteral("forked"));
    QCOMPARE(f.current(), forked);
    // Back on t1, the same message forks under a new request id.
    QCOMPARE(f.controller().selectThread(p1, threadRecord(p1, t1)), ThreadSelectionResult::selected);
    // The success above has ended the life of the first id. Reusing it here would present a
    // second, wanted fork as a repeat of the first.
    waitForTask(f.controller().forkCurrentThreadAtMessage(QStringLiteral("m1")));

    const QStringList ids = f.fakes.threads.forkRequestIds;
    // Two failures, one success and the second fork make four. The blank message at the start adds
    // none.
    QCOMPARE(ids.size(), 4);
    QCOMPARE(ids.at(1), ids.at(0));
    QCOMPARE(ids.at(2), ids.at(0));
    QVERIFY(ids.at(3) != ids.at(0));
    // QUuid::fromString gives a null id for malformed text, so this also proves that the id is a
    // well-formed UUID.
    QVERIFY(!QUuid::fromString(ids.at(0)).isNull());
    // The first call was given the padded id, yet m1 is recorded without blanks: trimming happens
    // before the gateway call.
    QCOMPARE(f.fakes.threads.forkSources.first(), QStringLiteral("t1@m1|P"));
    // The last fork starts from t1 again and not from the forked thread, since t1 was selected in
    // between.
    QCOMPARE(f.fakes.threads.forkSources.last(), QStringLiteral("t1@m1|P"));
}

// A fork that finishes after the user has moved to another thread must not pull the user back to
// the forked one.
void TestThreadBranching::forkOvertakenByAnotherThread()
{
    Fixture f;
    f.fakes.threads.forkReply = threadRecord(p1, QStringLiteral("forked"));
    // The hold must be set before the call starts, or the fork would finish without leaving time
    // for the selection below.
    f.fakes.threads.holds.hold(QStringLiteral("forkThread"));
    Running<std::optional<ChatProject>> fork(f.controller().forkCurrentThreadAtMessage(QStringLiteral("m1")));
    QVERIFY(f.busy());
    // Selecting a thread is allowed while a fork is running, unlike the operations that
    // busyRefusesWithoutCall tries.
    QCOMPARE(f.controller().selectThread(p1, threadRecord(p1, t2)), ThreadSelectionResult::selected);
    const ChatProject moved = *f.current();
    f.fakes.threads.holds.release(QStringLiteral("forkThread"));
    QVERIFY(fork.done());
    // The outer optional says that the task ended with a value and not with an exception. The
    // inner one is empty because the fork was not applied.
    QVERIFY(fork.outcome->value.has_value() && !fork.outcome->value->has_value());
    QCOMPARE(f.current(), moved);
    QVERIFY(!f.busy());
}

// Creating a thread follows the same rule as forking: the failed attempt and its repeat share one
// request id.
void TestThreadBranching::createRootThread()
{
    Fixture f;
    const ChatProject project = *f.current();
    f.fakes.threads.createError = failure(QStringLiteral("unclear"));
    QCOMPARE(failureOf(f.controller().createRootThread(project, QStringLiteral(" New "))), QStringLiteral("unclear"));
    // This error is a single value that stays in force until it is cleared, unlike the queued
    // lists used for forks and lifecycle calls.
    f.fakes.threads.createError = nullptr;
    f.fakes.threads.createReply = threadRecord(p1, QStringLiteral("root"));
    const std::optional<ChatProject> created =
        waitForTask(f.controller().createRootThread(project, QStringLiteral("New")));
    QVERIFY(created);
    QCOMPARE(created->threadId, QStringLiteral("root"));
    QCOMPARE(f.current(), created);
    QCOMPARE(f.fakes.threads.creates.size(), 2);
    QCOMPARE(f.fakes.threads.creates.at(0).title, QStringLiteral("New"));
    // The titles differ in blanks alone and are equal once trimmed, so the second call counts as a
    // retry of the first.
    QCOMPARE(f.fakes.threads.creates.at(1).requestId, f.fakes.threads.creates.at(0).requestId);
    // A project without ids is refused, and the count of creates stays at two.
    QCOMPARE(waitForTask(f.controller().createRootThread(ChatProject{}, QStringLiteral("New"))), std::nullopt);
    QCOMPARE(f.fakes.threads.creates.size(), 2);
}

void TestThreadBranching::archiveOfAnotherThreadNeedsNoReplacement()
{
    Fixture f;
    // Loading the fixture has already listed threads, so the test compares against this count and
    // not against zero.
    const qsizetype listings = f.fakes.threads.userThreadCalls.size();
    // The current thread t1 is untouched, so neither a listing nor a new thread is needed and the
    // given title goes unused.
    const auto result = waitForTask(f.controller().mutateLifecycle(
        threadRecord(p1, t2, 4), llmpb::THREAD_LIFECYCLE_ACTION_ARCHIVE, QStringLiteral("x")));
    QCOMPARE(result, ThreadLifecycleMutationResult{ThreadLifecycleReconciliation::reconciled});
    QCOMPARE(f.fakes.threads.mutations.size(), 1);
    // The version of the passed record, here 4, goes out with the call.
    QCOMPARE(f.fakes.threads.mutations.first().version, qint64(4));
    QCOMPARE(f.fakes.threads.mutations.first().threadId, t2);
    QCOMPARE(f.fakes.threads.userThreadCalls.size(), listings);
    QVERIFY(f.fakes.threads.creates.isEmpty());
    QCOMPARE(f.current()->threadId, t1);
}

// The unsuitable threads stand before t2 on purpose: taking simply the next thread of the list
// would pick the agent thread and fail the test.
void TestThreadBranching::deleteCurrentSelectsAnotherRootThread()
{
    llmpb::Thread agent = threadRecord(p1, QStringLiteral("agent"));
    agent.set_kind(llmpb::THREAD_KIND_AGENT);
    llmpb::Thread child = threadRecord(p1, QStringLiteral("child"));
    child.set_parent_thread_id("t1");
    llmpb::Thread archived = threadRecord(p1, QStringLiteral("archived"));
    archived.set_lifecycle_state(llmpb::THREAD_LIFECYCLE_STATE_ARCHIVED);
    Fixture f({threadRecord(p1, t1), agent, child, archived, threadRecord(p1, t2)});
    QCOMPARE(f.current()->threadId, t1);

    // The agent is of the wrong kind, the child has a parent and the third is archived. That
    // leaves t2, so no thread has to be created.
    const auto result = waitForTask(f.controller().mutateLifecycle(
        threadRecord(p1, t1), llmpb::THREAD_LIFECYCLE_ACTION_DELETE, QStringLiteral("x")));
    QCOMPARE(result, ThreadLifecycleMutationResult{ThreadLifecycleReconciliation::reconciled});
    QCOMPARE(f.current()->threadId, t2);
    QVERIFY(f.fakes.threads.creates.isEmpty());
    QVERIFY(f.pending().isEmpty());
}

// With no other thread to select, the controller creates one under the title passed to
// mutateLifecycle.
void TestThreadBranching::deleteLastThreadCreatesReplacement()
{
    Fixture f({threadRecord(p1, t1)});
    const auto result = waitForTask(f.controller().mutateLifecycle(
        threadRecord(p1, t1), llmpb::THREAD_LIFECYCLE_ACTION_DELETE, QStringLiteral("Fresh start")));
    QCOMPARE(result, ThreadLifecycleMutationResult{ThreadLifecycleReconciliation::reconciled});
    QCOMPARE(f.fakes.threads.creates.size(), 1);
    QCOMPARE(f.fakes.threads.creates.first().title, QStringLiteral("Fresh start"));
    QCOMPARE(f.fakes.threads.creates.first().projectId, p1);
    // The fake numbers the threads it creates, so this is the first one.
    QCOMPARE(f.current()->threadId, QStringLiteral("created-1"));
}

// The deletion itself succeeds but its follow-up, moving to a replacement thread, cannot. The
// follow-up must then be remembered and be repeatable without deleting again.
void TestThreadBranching::unselectableReplacementStaysPending()
{
    Fixture f({threadRecord(p1, t1)});
    // The current project is not listed, so no replacement can be selected.
    ChatProject unlisted = *f.current();
    unlisted.id = QStringLiteral("p9");
    unlisted.threadId = QStringLiteral("t9");
    // Sets the current project directly and leaves the list alone, which produces a current
    // project that the list does not know.
    f.fakes.container.notifier(currentProjectProvider).setProject(unlisted);
    const llmpb::Thread t9 = threadRecord(QStringLiteral("p9"), QStringLiteral("t9"), 3);
    f.fakes.threads.userThreads[QStringLiteral("p9")] = {t9};

    auto result =
        waitForTask(f.controller().mutateLifecycle(t9, llmpb::THREAD_LIFECYCLE_ACTION_DELETE, QStringLiteral("Again")));
    QCOMPARE(result, ThreadLifecycleMutationResult{ThreadLifecycleReconciliation::pending});
    QVERIFY(!f.busy());
    QCOMPARE(f.pending().size(), 1);
    const ThreadLifecyclePendingReconciliation entry = f.pending().first();
    QCOMPARE(entry.identity(), QStringLiteral("t9") + QChar(u'\0') + QStringLiteral("5"));
    QCOMPARE(entry.replacementTitle, QStringLiteral("Again"));
    QCOMPARE(entry.thread.version(), qint64(4)); // the record the node agent returned

    // The retry repeats the follow-up alone: the mutation count stays at one while a second create
    // goes out under the first one's request id.
    result = *waitForTask(f.controller().retryLifecycleReconciliation(entry));
    QCOMPARE(result, ThreadLifecycleMutationResult{ThreadLifecycleReconciliation::pending});
    QCOMPARE(f.fakes.threads.mutations.size(), 1);
    QCOMPARE(f.fakes.threads.creates.size(), 2);
    QCOMPARE(f.fakes.threads.creates.at(1).requestId, f.fakes.threads.creates.at(0).requestId);

    // Once p9 is listed the replacement can be selected, so the same entry now reconciles and
    // leaves the pending map.
    f.fakes.container.notifier(projectListProvider).upsertProject(unlisted);
    result = *waitForTask(f.controller().retryLifecycleReconciliation(entry));
    QCOMPARE(result, ThreadLifecycleMutationResult{ThreadLifecycleReconciliation::reconciled});
    QCOMPARE(f.fakes.threads.mutations.size(), 1);
    QVERIFY(f.pending().isEmpty());
    // The number 3 matches the third create: one from the deletion and one from each of the two
    // retries.
    QCOMPARE(f.current()->threadId, QStringLiteral("created-3"));

    // Nothing is registered any more: the retry does nothing.
    QCOMPARE(waitForTask(f.controller().retryLifecycleReconciliation(entry)), std::nullopt);
    QCOMPARE(f.fakes.threads.mutations.size(), 1);
    QCOMPARE(f.fakes.threads.creates.size(), 3);
}

// Archives, unarchives and archives the same thread again, with versions 1, 2 and 3. The second
// archive must reach the gateway as a new request.
void TestThreadBranching::archiveAfterUnarchiveIsSentAgain()
{
    Fixture f({threadRecord(p1, t1)});
    // Every replacement listing fails, so an archive of the current thread stays pending.
    f.fakes.threads.failingProjects = {p1};
    auto result = waitForTask(
        f.controller().mutateLifecycle(threadRecord(p1, t1, 1), llmpb::THREAD_LIFECYCLE_ACTION_ARCHIVE, {}));
    QCOMPARE(result, ThreadLifecycleMutationResult{ThreadLifecycleReconciliation::pending});
    // Copied before the unarchive removes the entry from the map, so that the test can try a retry
    // with the outdated entry.
    const ThreadLifecyclePendingReconciliation archived = f.pending().first();

    // Listings still fail here, yet the result is reconciled, because unarchiving needs no
    // replacement thread.
    result = waitForTask(
        f.controller().mutateLifecycle(threadRecord(p1, t1, 2), llmpb::THREAD_LIFECYCLE_ACTION_UNARCHIVE, {}));
    QCOMPARE(result, ThreadLifecycleMutationResult{ThreadLifecycleReconciliation::reconciled});
    // The archive's follow-up no longer fits the thread.
    QVERIFY(f.pending().isEmpty());
    QCOMPARE(waitForTask(f.controller().retryLifecycleReconciliation(archived)), std::nullopt);

    // Lets the listing succeed again, so the last archive can complete its follow-up instead of
    // staying pending.
    f.fakes.threads.failingProjects.clear();
    result = waitForTask(
        f.controller().mutateLifecycle(threadRecord(p1, t1, 3), llmpb::THREAD_LIFECYCLE_ACTION_ARCHIVE, {}));
    const QList<LifecycleCall> calls = f.fakes.threads.mutations;
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(2).action, llmpb::THREAD_LIFECYCLE_ACTION_ARCHIVE);
    QCOMPARE(calls.at(2).version, qint64(3));
    // With the first archive's id, this call would look like a repeat of a request that was
    // already carried out.
    QVERIFY(calls.at(2).requestId != calls.at(0).requestId);
    QCOMPARE(result, ThreadLifecycleMutationResult{ThreadLifecycleReconciliation::reconciled});
}

// Sends version 7 twice, the first time failing, and then version 8. The ids should read A, A, B.
void TestThreadBranching::failedLifecycleCallKeepsRequestId()
{
    Fixture f;
    f.fakes.threads.mutationErrors = {failure(QStringLiteral("unclear"))};
    const llmpb::Thread thread = threadRecord(p1, t2, 7);
    QCOMPARE(failureOf(f.controller().mutateLifecycle(thread, llmpb::THREAD_LIFECYCLE_ACTION_PIN, {})),
             QStringLiteral("unclear"));
    QVERIFY(!f.busy());
    waitForTask(f.controller().mutateLifecycle(thread, llmpb::THREAD_LIFECYCLE_ACTION_PIN, {}));
    waitForTask(f.controller().mutateLifecycle(threadRecord(p1, t2, 8), llmpb::THREAD_LIFECYCLE_ACTION_PIN, {}));
    const QList<LifecycleCall> calls = f.fakes.threads.mutations;
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(1).requestId, calls.at(0).requestId);
    QVERIFY(calls.at(2).requestId != calls.at(0).requestId);

    // An unspecified action and an empty thread record are both refused, so the count of mutations
    // stays at three.
    QCOMPARE(waitForTask(f.controller().mutateLifecycle(thread, llmpb::THREAD_LIFECYCLE_ACTION_UNSPECIFIED, {})),
             std::nullopt);
    QCOMPARE(waitForTask(f.controller().mutateLifecycle(llmpb::Thread{}, llmpb::THREAD_LIFECYCLE_ACTION_PIN, {})),
             std::nullopt);
    QCOMPARE(f.fakes.threads.mutations.size(), 3);
}

// While one operation runs, others are turned away at once rather than queued, and they leave no
// trace at the gateway.
void TestThreadBranching::busyRefusesWithoutCall()
{
    Fixture f;
    QCOMPARE(waitForTask(f.controller().renameThread(threadRecord(p1, t1), QStringLiteral("  "))), std::nullopt);
    // The name is valid here; version 0 is what makes the controller refuse.
    QCOMPARE(waitForTask(f.controller().renameThread(threadRecord(p1, t1, 0), QStringLiteral("Name"))), std::nullopt);
    QVERIFY(f.fakes.threads.renames.isEmpty());

    f.fakes.threads.holds.hold(QStringLiteral("renameThread"));
    Running<std::optional<llmpb::Thread>> first(
        f.controller().renameThread(threadRecord(p1, t1, 5), QStringLiteral(" Name ")));
    // The held rename keeps the busy flag set for the three refusals that follow.
    QVERIFY(f.busy());
    QCOMPARE(waitForTask(f.controller().renameThread(threadRecord(p1, t2), QStringLiteral("Other"))), std::nullopt);
    QCOMPARE(waitForTask(f.controller().mutateLifecycle(threadRecord(p1, t2), llmpb::THREAD_LIFECYCLE_ACTION_PIN, {})),
             std::nullopt);
    QCOMPARE(waitForTask(f.controller().forkCurrentThreadAtMessage(QStringLiteral("m"))), std::nullopt);
    QCOMPARE(f.fakes.threads.renames.size(), 1);
    QVERIFY(f.fakes.threads.mutations.isEmpty());
    QVERIFY(f.fakes.threads.forkRequestIds.isEmpty());

    f.fakes.threads.holds.release(QStringLiteral("renameThread"));
    QVERIFY(first.done());
    // The padded name comes back trimmed. The two dereferences pass through the task's outcome and
    // the optional thread.
    QCOMPARE(fromWire((*first.outcome->value)->title()), QStringLiteral("Name"));
    QCOMPARE(f.fakes.threads.renames.first().version, qint64(5));
    QVERIFY(!f.busy());
}

// The Q_OBJECT class is defined in a .cpp, so the moc output is included below it, where the full
// class is visible.
APP_TEST(TestThreadBranching)
#include "test_thread_branching.moc"
