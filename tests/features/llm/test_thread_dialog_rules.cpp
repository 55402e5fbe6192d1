/*
 * Checks the pure rules behind the thread dialogs: which translation key, icon, action, label or
 * target thread a given message, checkpoint, inbox item or memory leads to. No widget is built;
 * each check hands plain values to a function in thread_dialogs and compares the result. Where a
 * slot has a twin ending in _data, Qt Test runs the twin first to fill a table, then runs the slot
 * once per row, and QFETCH reads the columns by name and type. The remaining slots walk through a
 * few values by hand, often changing one object step by step, so the order of their lines matters.
 */
#include "features/llm/presentation/screens/thread_dialog_rules.h"
#include "protocol/llm/wire_text.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

// QTest::addColumn and QFETCH pass values through the Qt meta-type system, so the types used as
// table columns below are declared here. A new column type may need the same treatment.
Q_DECLARE_METATYPE(thread_dialogs::CheckpointAction)
Q_DECLARE_METATYPE(thread_dialogs::ActivityIcon)
Q_DECLARE_METATYPE(thread_dialogs::MemoryHistoryState)
Q_DECLARE_METATYPE(ProjectMemoryStatus)
Q_DECLARE_METATYPE(llmpb::AgentMessage)

namespace {

// Builds a message from thread "a" to thread "b". The defaults, read and without attention, keep
// those two traits out of the way for rows that test something else.
llmpb::AgentMessage dialogRuleMessage(llmpb::AgentMessageKind kind, llmpb::AgentMessageStatus status,
                                      llmpb::AgentMessageExecutionStatus execution,
                                      llmpb::AgentMessageReadStatus read = llmpb::AGENT_MESSAGE_READ_STATUS_READ,
                                      bool attention = false)
{
    llmpb::AgentMessage m;
    m.set_message_id("m1");
    // counterpartAndCursor expects exactly these two ids back, so changing them here breaks that
    // test.
    m.set_source_thread_id("a");
    m.set_target_thread_id("b");
    m.set_kind(kind);
    m.set_status(status);
    m.set_execution_status(execution);
    m.set_read_status(read);
    m.set_needs_attention(attention);
    return m;
}

} // namespace

class TestThreadDialogRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Named statuses, triggers and blockers have their own key, while a number outside the table
    // falls back to the "unspecified" key of its group. Casting 42, 9 and 77 to the enum types
    // produces such numbers, so the dialogs still have a label when a value is not recognised.
    void checkpointTables()
    {
        QCOMPARE(thread_dialogs::checkpointStatusKey(llmpb::THREAD_CHECKPOINT_STATUS_STALE),
                 QStringLiteral("llm.checkpoint.status.stale"));
        QCOMPARE(thread_dialogs::checkpointStatusKey(llmpb::ThreadCheckpointStatus(42)),
                 QStringLiteral("llm.checkpoint.status.unspecified"));
        QCOMPARE(thread_dialogs::checkpointStatusKey(llmpb::THREAD_CHECKPOINT_STATUS_UNSPECIFIED),
                 QStringLiteral("llm.checkpoint.status.unspecified"));
        QCOMPARE(thread_dialogs::checkpointTriggerKey(llmpb::THREAD_CHECKPOINT_TRIGGER_RECOVERY),
                 QStringLiteral("llm.checkpoint.trigger.recovery"));
        QCOMPARE(thread_dialogs::checkpointTriggerKey(llmpb::ThreadCheckpointTrigger(9)),
                 QStringLiteral("llm.checkpoint.trigger.unspecified"));
        // The blocker keys are shorter than the enum names: SOURCE_HASH_MISMATCH becomes
        // hash_mismatch, and CHECKPOINT_NOT_COMPLETED becomes not_completed. They can't be
        // produced by lowercasing the name.
        QCOMPARE(thread_dialogs::checkpointBlockerKey(llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_SOURCE_HASH_MISMATCH),
                 QStringLiteral("llm.checkpoint.blocker.hash_mismatch"));
        QCOMPARE(
            thread_dialogs::checkpointBlockerKey(llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_CHECKPOINT_NOT_COMPLETED),
            QStringLiteral("llm.checkpoint.blocker.not_completed"));
        QCOMPARE(thread_dialogs::checkpointBlockerKey(llmpb::ThreadCheckpointRestoreBlocker(77)),
                 QStringLiteral("llm.checkpoint.blocker.unspecified"));
    }

    // The status travels as an int so that the last row can hold a number without a named status.
    // Retry belongs to the failed, stale and cancelled statuses, preview to a completed checkpoint
    // that is not active, and the other rows expect no action.
    void checkpointAction_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("active");
        QTest::addColumn<thread_dialogs::CheckpointAction>("action");
        QTest::newRow("failed") << int(llmpb::THREAD_CHECKPOINT_STATUS_FAILED) << false
                                << thread_dialogs::CheckpointAction::retry;
        QTest::newRow("stale") << int(llmpb::THREAD_CHECKPOINT_STATUS_STALE) << false
                               << thread_dialogs::CheckpointAction::retry;
        // This row sets active to true and still expects retry, which shows that the flag does not
        // suppress a retry.
        QTest::newRow("cancelled") << int(llmpb::THREAD_CHECKPOINT_STATUS_CANCELLED) << true
                                   << thread_dialogs::CheckpointAction::retry;
        QTest::newRow("completed") << int(llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED) << false
                                   << thread_dialogs::CheckpointAction::preview;
        // Here the flag decides: the same completed status gives preview when inactive and none
        // when active.
        QTest::newRow("completed active")
            << int(llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED) << true << thread_dialogs::CheckpointAction::none;
        QTest::newRow("running") << int(llmpb::THREAD_CHECKPOINT_STATUS_RUNNING) << false
                                 << thread_dialogs::CheckpointAction::none;
        QTest::newRow("unspecified") << int(llmpb::THREAD_CHECKPOINT_STATUS_UNSPECIFIED) << false
                                     << thread_dialogs::CheckpointAction::none;
        // 31 must lead to no action rather than to a default button.
        QTest::newRow("undefined") << 31 << false << thread_dialogs::CheckpointAction::none;
    }
    void checkpointAction()
    {
        QFETCH(int, status);
        QFETCH(bool, active);
        QFETCH(thread_dialogs::CheckpointAction, action);
        QCOMPARE(thread_dialogs::checkpointActionFor(llmpb::ThreadCheckpointStatus(status), active), action);
    }

    // One profile is filled in stages: empty gives the plain word "unspecified", a built-in value
    // gives its protobuf enum name, and a configured id is shown exactly as written. The id is set
    // last and must win over the built-in value set before it.
    void permissionLabel()
    {
        llmpb::AgentPermissionProfileRef profile;
        QCOMPARE(thread_dialogs::permissionProfileLabel(profile), QStringLiteral("unspecified"));
        profile.set_built_in(llmpb::AgentBuiltInPermissionProfile(1));
        // The expected text comes from the generated _Name function, so a renamed enum value does
        // not break the comparison.
        QCOMPARE(
            thread_dialogs::permissionProfileLabel(profile),
            QString::fromStdString(llmpb::AgentBuiltInPermissionProfile_Name(llmpb::AgentBuiltInPermissionProfile(1))));
        // _Name returns an empty string for a number without a name, and two empty strings would
        // compare equal above. The prefix check rules that out.
        QVERIFY(thread_dialogs::permissionProfileLabel(profile).startsWith(u"AGENT_BUILT_IN_PERMISSION_PROFILE_"));
        profile.set_configured_profile_id("team-safe");
        QCOMPARE(thread_dialogs::permissionProfileLabel(profile), QStringLiteral("team-safe"));
    }

    // The groups fall back differently: a message kind without its own key reads as user_guidance,
    // while execution and delivery states read as "unknown", not as the "unspecified" used for
    // checkpoints.
    void collaborationKinds()
    {
        QCOMPARE(thread_dialogs::collaborationKindKey(llmpb::AGENT_MESSAGE_KIND_FOLLOW_UP),
                 QStringLiteral("llm.collaboration.kind.follow_up"));
        QCOMPARE(thread_dialogs::collaborationKindKey(llmpb::AGENT_MESSAGE_KIND_CANCEL_REQUEST),
                 QStringLiteral("llm.collaboration.kind.cancel_request"));
        QCOMPARE(thread_dialogs::collaborationKindKey(llmpb::AGENT_MESSAGE_KIND_UNSPECIFIED),
                 QStringLiteral("llm.collaboration.kind.user_guidance"));
        QCOMPARE(thread_dialogs::collaborationKindKey(llmpb::AgentMessageKind(99)),
                 QStringLiteral("llm.collaboration.kind.user_guidance"));
        // Unlike collaborationKindKey, this function gives a result that tests false for the
        // unspecified kind. The activity title relies on that difference to leave the kind out
        // instead of calling it user guidance.
        QVERIFY(!thread_dialogs::activityKindKey(llmpb::AGENT_MESSAGE_KIND_UNSPECIFIED));
        QCOMPARE(thread_dialogs::executionStatusKey(llmpb::AgentMessageExecutionStatus(40)),
                 QStringLiteral("llm.collaboration.execution.unknown"));
        QCOMPARE(thread_dialogs::deliveryStatusKey(llmpb::AGENT_MESSAGE_STATUS_REJECTED),
                 QStringLiteral("llm.collaboration.status.rejected"));
        QCOMPARE(thread_dialogs::deliveryStatusKey(llmpb::AGENT_MESSAGE_STATUS_UNSPECIFIED),
                 QStringLiteral("llm.collaboration.status.unknown"));
    }

    // A title joins its parts with " · " in a fixed order: direction, kind, state, then a read
    // mark for incoming messages. The first row has a rejected delivery and a completed execution
    // and expects only the completed state, so execution takes precedence over delivery.
    void activityTitles_data()
    {
        QTest::addColumn<llmpb::AgentMessage>("message");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<QString>("title");
        // clang-format off
        QTest::newRow("completed wins over delivery")
            << dialogRuleMessage(llmpb::AGENT_MESSAGE_KIND_RESULT, llmpb::AGENT_MESSAGE_STATUS_REJECTED,
                   llmpb::AGENT_MESSAGE_EXECUTION_STATUS_COMPLETED)
            << true
            << QStringLiteral("llm.collaboration.outgoing · llm.collaboration.kind.result · "
                              "llm.collaboration.execution.completed");
        // With the execution status unspecified there is nothing to take precedence, so the
        // delivery status fills the state part.
        QTest::newRow("no execution: delivery status")
            << dialogRuleMessage(llmpb::AGENT_MESSAGE_KIND_DELEGATION, llmpb::AGENT_MESSAGE_STATUS_DELIVERED,
                   llmpb::AGENT_MESSAGE_EXECUTION_STATUS_UNSPECIFIED)
            << true
            << QStringLiteral("llm.collaboration.outgoing · llm.collaboration.kind.delegation · "
                              "llm.collaboration.status.delivered");
        // An incoming message gets the fourth part, 已读 for read. It appears as finished text,
        // while the other parts appear as keys.
        QTest::newRow("incoming read") << dialogRuleMessage(llmpb::AGENT_MESSAGE_KIND_PROGRESS,
            llmpb::AGENT_MESSAGE_STATUS_CONSUMED, llmpb::AGENT_MESSAGE_EXECUTION_STATUS_RUNNING)
                                       << false
                                       << QStringLiteral(
                                              "llm.collaboration.incoming · llm.collaboration.kind.progress · "
                                              "llm.collaboration.execution.running · 已读");
        // The kind part disappears completely, with no empty gap or doubled separator, which
        // leaves direction and state.
        QTest::newRow("unspecified kind outgoing: two parts")
            << dialogRuleMessage(llmpb::AGENT_MESSAGE_KIND_UNSPECIFIED, llmpb::AGENT_MESSAGE_STATUS_PENDING,
                   llmpb::AGENT_MESSAGE_EXECUTION_STATUS_UNSPECIFIED)
            << true << QStringLiteral("llm.collaboration.outgoing · llm.collaboration.status.pending");
        // The same message seen as incoming and unread gains the mark 未读, so two parts become
        // three.
        QTest::newRow("unspecified kind incoming unread: three parts")
            << dialogRuleMessage(llmpb::AGENT_MESSAGE_KIND_UNSPECIFIED, llmpb::AGENT_MESSAGE_STATUS_PENDING,
                   llmpb::AGENT_MESSAGE_EXECUTION_STATUS_UNSPECIFIED, llmpb::AGENT_MESSAGE_READ_STATUS_UNREAD)
            << false << QStringLiteral("llm.collaboration.incoming · llm.collaboration.status.pending · 未读");
        // clang-format on
    }
    void activityTitles()
    {
        QFETCH(llmpb::AgentMessage, message);
        QFETCH(bool, outgoing);
        QFETCH(QString, title);
        // A default-constructed I18nService has no texts and hands back the key itself, which is
        // why the expected titles are spelled with keys.
        QCOMPARE(thread_dialogs::activityTitle(I18nService(), message, outgoing), title);
    }

    // The rows fix the precedence: attention first, then unread for incoming messages, then the
    // plain direction icon.
    void activityIcons_data()
    {
        QTest::addColumn<int>("read");
        QTest::addColumn<bool>("attention");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<thread_dialogs::ActivityIcon>("icon");
        // The message is both unread and in need of attention, so this row fails if the two checks
        // are swapped.
        QTest::newRow("attention wins over unread")
            << int(llmpb::AGENT_MESSAGE_READ_STATUS_UNREAD) << true << false << thread_dialogs::ActivityIcon::attention;
        QTest::newRow("incoming unread") << int(llmpb::AGENT_MESSAGE_READ_STATUS_UNREAD) << false << false
                                         << thread_dialogs::ActivityIcon::unread;
        // An unread outgoing message keeps the outgoing icon, because the unread icon is meant for
        // incoming messages only.
        QTest::newRow("outgoing unread") << int(llmpb::AGENT_MESSAGE_READ_STATUS_UNREAD) << false << true
                                         << thread_dialogs::ActivityIcon::outgoing;
        QTest::newRow("incoming read") << int(llmpb::AGENT_MESSAGE_READ_STATUS_READ) << false << false
                                       << thread_dialogs::ActivityIcon::incoming;
    }
    void activityIcons()
    {
        QFETCH(int, read);
        QFETCH(bool, attention);
        QFETCH(bool, outgoing);
        QFETCH(thread_dialogs::ActivityIcon, icon);
        // Kind, delivery and execution stay the same in every row, so a different icon can come
        // only from the read status, the attention flag or the direction.
        const llmpb::AgentMessage m = dialogRuleMessage(
            llmpb::AGENT_MESSAGE_KIND_RESULT, llmpb::AGENT_MESSAGE_STATUS_DELIVERED,
            llmpb::AGENT_MESSAGE_EXECUTION_STATUS_UNSPECIFIED, llmpb::AgentMessageReadStatus(read), attention);
        QCOMPARE(thread_dialogs::activityIconFor(m, outgoing), icon);
    }

    // The counterpart is the far end of a message: the target "b" when it is outgoing, the source
    // "a" when it is incoming.
    void counterpartAndCursor()
    {
        llmpb::AgentMessage m = dialogRuleMessage(llmpb::AGENT_MESSAGE_KIND_RESULT,
                                                  llmpb::AGENT_MESSAGE_STATUS_DELIVERED,
                                                  llmpb::AGENT_MESSAGE_EXECUTION_STATUS_COMPLETED);
        QCOMPARE(thread_dialogs::counterpartThreadId(m, true), QStringLiteral("b"));
        QCOMPARE(thread_dialogs::counterpartThreadId(m, false), QStringLiteral("a"));
        m.set_activity_sequence(7);
        // The copy differs from the original only in its sequence, 3 against 7, so the cursor
        // checks depend on nothing else.
        llmpb::AgentMessage n = m;
        n.set_activity_sequence(3);
        // The cursor moves to the highest sequence seen and never backwards: from 0 it rises to 7,
        // from 9 it stays at 9, and an empty list leaves 4 untouched.
        QCOMPARE(thread_dialogs::raisedActivityCursor(0, {m, n}), 7);
        QCOMPARE(thread_dialogs::raisedActivityCursor(9, {m, n}), 9);
        QCOMPARE(thread_dialogs::raisedActivityCursor(4, {}), 4);
        // Both messages are completed here. The first stays so until the end, so from now on the
        // result depends on the second alone.
        QVERIFY(!thread_dialogs::hasActiveExecution({m, n}));
        n.set_execution_status(llmpb::AGENT_MESSAGE_EXECUTION_STATUS_PENDING);
        // One pending message is enough to make the whole list active.
        QVERIFY(thread_dialogs::hasActiveExecution({m, n}));
        n.set_execution_status(llmpb::AGENT_MESSAGE_EXECUTION_STATUS_RUNNING);
        QVERIFY(thread_dialogs::hasActiveExecution({n}));
        n.set_execution_status(llmpb::AGENT_MESSAGE_EXECUTION_STATUS_WAITING_USER);
        // Waiting for the user does not count as active, although the work is not finished;
        // pending and running do.
        QVERIFY(!thread_dialogs::hasActiveExecution({n}));
    }

    // A label is the title, the thread kind and, for a child thread, a branch mark, joined by " ·
    // ". The kind is stored as an int and cast back in the test.
    void threadLabels_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("label");
        // clang-format off
        QTest::newRow("titled user") << QStringLiteral("发布计划") << int(llmpb::THREAD_KIND_USER) << QString()
                                     << QStringLiteral("发布计划 · 会话");
        // A title of nothing but spaces counts as missing, so the thread id "t-2" takes its place.
        QTest::newRow("blank title reads the id") << QStringLiteral("   ") << int(llmpb::THREAD_KIND_USER) << QString()
                                                  << QStringLiteral("t-2 · 会话");
        // An agent thread with a parent gets two marks, 子 Agent for its kind and 子会话 for its place
        // under the parent.
        QTest::newRow("agent branch") << QStringLiteral("Review") << int(llmpb::THREAD_KIND_AGENT) << QStringLiteral("t")
                                      << QStringLiteral("Review · 子 Agent · 子会话");
        // Trimming serves only the blank test. The stored " a " keeps its outer spaces, hence the
        // two spaces before the dot, and an unspecified kind reads as 会话, just like a user thread.
        QTest::newRow("title kept as stored") << QStringLiteral(" a ") << int(llmpb::THREAD_KIND_UNSPECIFIED) << QString()
                                              << QStringLiteral(" a  · 会话");
        // clang-format on
    }
    void threadLabels()
    {
        QFETCH(QString, title);
        QFETCH(int, kind);
        QFETCH(QString, parent);
        QFETCH(QString, label);
        llmpb::Thread thread;
        thread.set_thread_id("t-2");
        thread.set_title(toWire(title));
        thread.set_kind(llmpb::ThreadKind(kind));
        // The empty parent is written as well, and the rows with it expect no branch mark, so an
        // empty id has to count as no parent.
        thread.set_parent_thread_id(toWire(parent));
        QCOMPARE(thread_dialogs::threadLabel(I18nService(), thread), label);
    }

    // The current thread can't be a target for its own messages. The others keep their order: {a,
    // b, c} seen from "b" gives a, then c.
    void targetsLeaveOutTheCurrentThread()
    {
        llmpb::Thread a, b, c;
        a.set_thread_id("a");
        b.set_thread_id("b");
        c.set_thread_id("c");
        const QList<llmpb::Thread> targets = thread_dialogs::collaborationTargets({a, b, c}, QStringLiteral("b"));
        // QCOMPARE leaves the function on failure, so the two index accesses below run only when
        // the list really holds two threads.
        QCOMPARE(targets.size(), 2);
        QCOMPARE(fromWire(targets[0].thread_id()), QStringLiteral("a"));
        QCOMPARE(fromWire(targets[1].thread_id()), QStringLiteral("c"));
        // A project whose single thread is the current one gives an empty list.
        QVERIFY(thread_dialogs::collaborationTargets({b}, QStringLiteral("b")).isEmpty());
    }

    // Attention kinds without their own key read as unread_message. After that, one item is filled
    // step by step to show when the inbox offers to mark it read or open it, and which thread it
    // opens.
    void inboxRules()
    {
        QCOMPARE(thread_dialogs::inboxAttentionKey(llmpb::PROJECT_INBOX_ATTENTION_KIND_BUDGET_LIMITED),
                 QStringLiteral("llm.project_inbox.attention.budget_limited"));
        QCOMPARE(thread_dialogs::inboxAttentionKey(llmpb::PROJECT_INBOX_ATTENTION_KIND_UNSPECIFIED),
                 QStringLiteral("llm.project_inbox.attention.unread_message"));
        QCOMPARE(thread_dialogs::inboxAttentionKey(llmpb::ProjectInboxAttentionKind(55)),
                 QStringLiteral("llm.project_inbox.attention.unread_message"));
        // A fresh item has no read status and still offers to be marked read; only an explicit
        // READ takes the offer away. Without a thread id or a collaboration there is nothing to
        // open, so the target is empty.
        llmpb::ProjectInboxItem item;
        QVERIFY(thread_dialogs::inboxOffersMarkRead(item));
        QVERIFY(!thread_dialogs::inboxOffersOpen(item));
        QVERIFY(thread_dialogs::inboxOpenTarget(item, QStringLiteral("t")).isEmpty());
        item.set_read_status(llmpb::PROJECT_INBOX_READ_STATUS_READ);
        QVERIFY(!thread_dialogs::inboxOffersMarkRead(item));
        item.set_thread_id("own");
        QVERIFY(thread_dialogs::inboxOffersOpen(item));
        // Without a collaboration, the item's own thread is the target, whatever the current
        // thread is.
        QCOMPARE(thread_dialogs::inboxOpenTarget(item, QStringLiteral("t")), QStringLiteral("own"));
        // From the current thread: the item's own thread.
        item.mutable_collaboration()->set_source_thread_id("t");
        QCOMPARE(thread_dialogs::inboxOpenTarget(item, QStringLiteral("t")), QStringLiteral("own"));
        // From another thread: that source thread.
        item.mutable_collaboration()->set_source_thread_id("other");
        QCOMPARE(thread_dialogs::inboxOpenTarget(item, QStringLiteral("t")), QStringLiteral("other"));
        llmpb::ProjectInboxItem bare;
        // Calling the mutable accessor is enough to make the submessage present, even with no
        // field set. That presence alone must offer opening, although this item has no thread id.
        bare.mutable_collaboration();
        QVERIFY(thread_dialogs::inboxOffersOpen(bare));
    }

    // Expiry is given in seconds since the epoch, and 0 means the memory does not expire.
    // Revocation is tested before expiry, and expiry before the active state.
    void memoryStates_data()
    {
        QTest::addColumn<ProjectMemoryStatus>("status");
        QTest::addColumn<qint64>("expiresAt");
        QTest::addColumn<thread_dialogs::MemoryHistoryState>("state");
        // This must be the same instant that memoryStates passes as the current time, or the rows
        // one second apart lose their meaning.
        const qint64 now = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
        QTest::newRow("active") << ProjectMemoryStatus::active << qint64(0)
                                << thread_dialogs::MemoryHistoryState::active;
        QTest::newRow("not yet expired") << ProjectMemoryStatus::active << now + 1
                                         << thread_dialogs::MemoryHistoryState::active;
        // The boundary belongs to expired: an expiry equal to the current second is already over,
        // while one second later is still active.
        QTest::newRow("expired at the second")
            << ProjectMemoryStatus::active << now << thread_dialogs::MemoryHistoryState::expired;
        // This memory is also five seconds past its expiry, so the row fails if expiry is looked
        // at first.
        QTest::newRow("revoked wins") << ProjectMemoryStatus::revoked << now - 5
                                      << thread_dialogs::MemoryHistoryState::revoked;
    }
    void memoryStates()
    {
        QFETCH(ProjectMemoryStatus, status);
        QFETCH(qint64, expiresAt);
        QFETCH(thread_dialogs::MemoryHistoryState, state);
        ProjectMemory memory;
        memory.status = status;
        memory.expiresAt = expiresAt;
        // The current time is an argument, so the result does not depend on when the test runs.
        QCOMPARE(thread_dialogs::memoryHistoryState(memory, QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC)),
                 state);
    }

    // Covers the keys of the memory history and the line that links a memory to its predecessor or
    // successor.
    void memoryKeysAndLines()
    {
        QCOMPARE(thread_dialogs::memoryHistoryStateKey(thread_dialogs::MemoryHistoryState::expired),
                 QStringLiteral("llm.memory_history.status.expired"));
        // The key keeps the camel case userAsserted, whereas the reason key below uses the stored
        // user_request as it is.
        QCOMPARE(thread_dialogs::memoryTrustKey(ProjectMemoryTrust::userAsserted),
                 QStringLiteral("llm.memory_history.trust.userAsserted"));
        QCOMPARE(thread_dialogs::memoryOriginKey(QString()), QStringLiteral("llm.memory_history.origin.unspecified"));
        QCOMPARE(thread_dialogs::memoryReasonKey(QStringLiteral("user_request")),
                 QStringLiteral("llm.memory_history.reason.user_request"));
        ProjectMemory memory;
        // With neither a predecessor nor a successor there is no line at all.
        QVERIFY(thread_dialogs::memoryReplacementLine(I18nService(), memory).isEmpty());
        memory.supersedesId = QStringLiteral("old");
        // Without texts the key itself comes back, and it has no {id} to replace.
        QCOMPARE(thread_dialogs::memoryReplacementLine(I18nService(), memory),
                 QStringLiteral("llm.memory_history.replaces"));
        // Real templates are needed to see the id filled in, so this service gets one for each
        // direction.
        I18nService zh({{QStringLiteral("llm.memory_history.replaces"), QStringLiteral("取代 {id}")},
                        {QStringLiteral("llm.memory_history.replaced_by"), QStringLiteral("已被 {id} 取代")}},
                       tessaramundelion::common::LANGUAGE_ZH_CN);
        QCOMPARE(thread_dialogs::memoryReplacementLine(zh, memory), QStringLiteral("取代 old"));
        memory.replacedById = QStringLiteral("new");
        // The memory still supersedes "old", but once it has been replaced itself the successor
        // wins and the line names "new".
        QCOMPARE(thread_dialogs::memoryReplacementLine(zh, memory), QStringLiteral("已被 new 取代"));
    }

    // Accepts 1 to 524288 bytes, which is 512 × 1024, with both ends included. The rows sit on
    // each side of both limits, and a negative size is refused like an empty one.
    void bundleSizes_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << qint64(0) << false;
        QTest::newRow("one byte") << qint64(1) << true;
        QTest::newRow("limit") << qint64(524288) << true;
        QTest::newRow("above") << qint64(524289) << false;
        QTest::newRow("negative") << qint64(-1) << false;
    }
    void bundleSizes()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        QCOMPARE(thread_dialogs::memoryBundleSizeAccepted(size), accepted);
    }
};

// The test slots are found through the meta-object, and as the class is defined in a source file,
// the moc include below has to bring that code in.
APP_TEST(TestThreadDialogRules)
#include "test_thread_dialog_rules.moc"
