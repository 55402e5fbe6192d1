#include "features/llm/presentation/screens/thread_dialog_rules.h"
#include "protocol/llm/wire_text.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

using namespace thread_dialogs;

Q_DECLARE_METATYPE(thread_dialogs::CheckpointAction)
Q_DECLARE_METATYPE(thread_dialogs::ActivityIcon)
Q_DECLARE_METATYPE(thread_dialogs::MemoryHistoryState)
Q_DECLARE_METATYPE(ProjectMemoryStatus)
Q_DECLARE_METATYPE(llmpb::AgentMessage)

namespace {

llmpb::AgentMessage message(llmpb::AgentMessageKind kind, llmpb::AgentMessageStatus status,
                            llmpb::AgentMessageExecutionStatus execution,
                            llmpb::AgentMessageReadStatus read = llmpb::AGENT_MESSAGE_READ_STATUS_READ,
                            bool attention = false)
{
    llmpb::AgentMessage m;
    m.set_message_id("m1");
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
    void checkpointTables()
    {
        QCOMPARE(checkpointStatusKey(llmpb::THREAD_CHECKPOINT_STATUS_STALE), QStringLiteral("llm.checkpoint.status.stale"));
        QCOMPARE(checkpointStatusKey(llmpb::ThreadCheckpointStatus(42)), QStringLiteral("llm.checkpoint.status.unspecified"));
        QCOMPARE(checkpointStatusKey(llmpb::THREAD_CHECKPOINT_STATUS_UNSPECIFIED),
                 QStringLiteral("llm.checkpoint.status.unspecified"));
        QCOMPARE(checkpointTriggerKey(llmpb::THREAD_CHECKPOINT_TRIGGER_RECOVERY),
                 QStringLiteral("llm.checkpoint.trigger.recovery"));
        QCOMPARE(checkpointTriggerKey(llmpb::ThreadCheckpointTrigger(9)), QStringLiteral("llm.checkpoint.trigger.unspecified"));
        QCOMPARE(checkpointBlockerKey(llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_SOURCE_HASH_MISMATCH),
                 QStringLiteral("llm.checkpoint.blocker.hash_mismatch"));
        QCOMPARE(checkpointBlockerKey(llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_CHECKPOINT_NOT_COMPLETED),
                 QStringLiteral("llm.checkpoint.blocker.not_completed"));
        QCOMPARE(checkpointBlockerKey(llmpb::ThreadCheckpointRestoreBlocker(77)),
                 QStringLiteral("llm.checkpoint.blocker.unspecified"));
    }

    void checkpointAction_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("active");
        QTest::addColumn<CheckpointAction>("action");
        QTest::newRow("failed") << int(llmpb::THREAD_CHECKPOINT_STATUS_FAILED) << false << CheckpointAction::retry;
        QTest::newRow("stale") << int(llmpb::THREAD_CHECKPOINT_STATUS_STALE) << false << CheckpointAction::retry;
        QTest::newRow("cancelled") << int(llmpb::THREAD_CHECKPOINT_STATUS_CANCELLED) << true << CheckpointAction::retry;
        QTest::newRow("completed") << int(llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED) << false << CheckpointAction::preview;
        QTest::newRow("completed active") << int(llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED) << true << CheckpointAction::none;
        QTest::newRow("running") << int(llmpb::THREAD_CHECKPOINT_STATUS_RUNNING) << false << CheckpointAction::none;
        QTest::newRow("unspecified") << int(llmpb::THREAD_CHECKPOINT_STATUS_UNSPECIFIED) << false << CheckpointAction::none;
        QTest::newRow("undefined") << 31 << false << CheckpointAction::none;
    }
    void checkpointAction()
    {
        QFETCH(int, status);
        QFETCH(bool, active);
        QFETCH(CheckpointAction, action);
        QCOMPARE(checkpointActionFor(llmpb::ThreadCheckpointStatus(status), active), action);
    }

    void permissionLabel()
    {
        llmpb::AgentPermissionProfileRef profile;
        QCOMPARE(permissionProfileLabel(profile), QStringLiteral("unspecified"));
        profile.set_built_in(llmpb::AgentBuiltInPermissionProfile(1));
        QCOMPARE(permissionProfileLabel(profile),
                 QString::fromStdString(llmpb::AgentBuiltInPermissionProfile_Name(llmpb::AgentBuiltInPermissionProfile(1))));
        QVERIFY(permissionProfileLabel(profile).startsWith(u"AGENT_BUILT_IN_PERMISSION_PROFILE_"));
        profile.set_configured_profile_id("team-safe");
        QCOMPARE(permissionProfileLabel(profile), QStringLiteral("team-safe"));
    }

    void collaborationKinds()
    {
        QCOMPARE(collaborationKindKey(llmpb::AGENT_MESSAGE_KIND_FOLLOW_UP), QStringLiteral("llm.collaboration.kind.follow_up"));
        QCOMPARE(collaborationKindKey(llmpb::AGENT_MESSAGE_KIND_CANCEL_REQUEST),
                 QStringLiteral("llm.collaboration.kind.cancel_request"));
        QCOMPARE(collaborationKindKey(llmpb::AGENT_MESSAGE_KIND_UNSPECIFIED),
                 QStringLiteral("llm.collaboration.kind.user_guidance"));
        QCOMPARE(collaborationKindKey(llmpb::AgentMessageKind(99)), QStringLiteral("llm.collaboration.kind.user_guidance"));
        QVERIFY(!activityKindKey(llmpb::AGENT_MESSAGE_KIND_UNSPECIFIED));
        QCOMPARE(executionStatusKey(llmpb::AgentMessageExecutionStatus(40)), QStringLiteral("llm.collaboration.execution.unknown"));
        QCOMPARE(deliveryStatusKey(llmpb::AGENT_MESSAGE_STATUS_REJECTED), QStringLiteral("llm.collaboration.status.rejected"));
        QCOMPARE(deliveryStatusKey(llmpb::AGENT_MESSAGE_STATUS_UNSPECIFIED), QStringLiteral("llm.collaboration.status.unknown"));
    }

    void activityTitles_data()
    {
        QTest::addColumn<llmpb::AgentMessage>("message");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<QString>("title");
        QTest::newRow("completed wins over delivery")
            << message(llmpb::AGENT_MESSAGE_KIND_RESULT, llmpb::AGENT_MESSAGE_STATUS_REJECTED,
                       llmpb::AGENT_MESSAGE_EXECUTION_STATUS_COMPLETED)
            << true
            << QStringLiteral("llm.collaboration.outgoing · llm.collaboration.kind.result · "
                              "llm.collaboration.execution.completed");
        QTest::newRow("no execution: delivery status")
            << message(llmpb::AGENT_MESSAGE_KIND_DELEGATION, llmpb::AGENT_MESSAGE_STATUS_DELIVERED,
                       llmpb::AGENT_MESSAGE_EXECUTION_STATUS_UNSPECIFIED)
            << true
            << QStringLiteral("llm.collaboration.outgoing · llm.collaboration.kind.delegation · "
                              "llm.collaboration.status.delivered");
        QTest::newRow("incoming read")
            << message(llmpb::AGENT_MESSAGE_KIND_PROGRESS, llmpb::AGENT_MESSAGE_STATUS_CONSUMED,
                       llmpb::AGENT_MESSAGE_EXECUTION_STATUS_RUNNING)
            << false
            << QStringLiteral("llm.collaboration.incoming · llm.collaboration.kind.progress · "
                              "llm.collaboration.execution.running · 已读");
        QTest::newRow("unspecified kind outgoing: two parts")
            << message(llmpb::AGENT_MESSAGE_KIND_UNSPECIFIED, llmpb::AGENT_MESSAGE_STATUS_PENDING,
                       llmpb::AGENT_MESSAGE_EXECUTION_STATUS_UNSPECIFIED)
            << true << QStringLiteral("llm.collaboration.outgoing · llm.collaboration.status.pending");
        QTest::newRow("unspecified kind incoming unread: three parts")
            << message(llmpb::AGENT_MESSAGE_KIND_UNSPECIFIED, llmpb::AGENT_MESSAGE_STATUS_PENDING,
                       llmpb::AGENT_MESSAGE_EXECUTION_STATUS_UNSPECIFIED, llmpb::AGENT_MESSAGE_READ_STATUS_UNREAD)
            << false << QStringLiteral("llm.collaboration.incoming · llm.collaboration.status.pending · 未读");
    }
    void activityTitles()
    {
        QFETCH(llmpb::AgentMessage, message);
        QFETCH(bool, outgoing);
        QFETCH(QString, title);
        QCOMPARE(activityTitle(I18nService(), message, outgoing), title);
    }

    void activityIcons_data()
    {
        QTest::addColumn<int>("read");
        QTest::addColumn<bool>("attention");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<ActivityIcon>("icon");
        QTest::newRow("attention wins over unread") << int(llmpb::AGENT_MESSAGE_READ_STATUS_UNREAD) << true << false
                                                    << ActivityIcon::attention;
        QTest::newRow("incoming unread") << int(llmpb::AGENT_MESSAGE_READ_STATUS_UNREAD) << false << false
                                         << ActivityIcon::unread;
        QTest::newRow("outgoing unread") << int(llmpb::AGENT_MESSAGE_READ_STATUS_UNREAD) << false << true
                                         << ActivityIcon::outgoing;
        QTest::newRow("incoming read") << int(llmpb::AGENT_MESSAGE_READ_STATUS_READ) << false << false
                                       << ActivityIcon::incoming;
    }
    void activityIcons()
    {
        QFETCH(int, read);
        QFETCH(bool, attention);
        QFETCH(bool, outgoing);
        QFETCH(ActivityIcon, icon);
        const llmpb::AgentMessage m = message(llmpb::AGENT_MESSAGE_KIND_RESULT, llmpb::AGENT_MESSAGE_STATUS_DELIVERED,
                                              llmpb::AGENT_MESSAGE_EXECUTION_STATUS_UNSPECIFIED,
                                              llmpb::AgentMessageReadStatus(read), attention);
        QCOMPARE(activityIconFor(m, outgoing), icon);
    }

    void counterpartAndCursor()
    {
        llmpb::AgentMessage m = message(llmpb::AGENT_MESSAGE_KIND_RESULT, llmpb::AGENT_MESSAGE_STATUS_DELIVERED,
                                        llmpb::AGENT_MESSAGE_EXECUTION_STATUS_COMPLETED);
        QCOMPARE(counterpartThreadId(m, true), QStringLiteral("b"));
        QCOMPARE(counterpartThreadId(m, false), QStringLiteral("a"));
        m.set_activity_sequence(7);
        llmpb::AgentMessage n = m;
        n.set_activity_sequence(3);
        QCOMPARE(raisedActivityCursor(0, {m, n}), 7);
        QCOMPARE(raisedActivityCursor(9, {m, n}), 9);
        QCOMPARE(raisedActivityCursor(4, {}), 4);
        QVERIFY(!hasActiveExecution({m, n}));
        n.set_execution_status(llmpb::AGENT_MESSAGE_EXECUTION_STATUS_PENDING);
        QVERIFY(hasActiveExecution({m, n}));
        n.set_execution_status(llmpb::AGENT_MESSAGE_EXECUTION_STATUS_RUNNING);
        QVERIFY(hasActiveExecution({n}));
        n.set_execution_status(llmpb::AGENT_MESSAGE_EXECUTION_STATUS_WAITING_USER);
        QVERIFY(!hasActiveExecution({n}));
    }

    void threadLabels_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("label");
        QTest::newRow("titled user") << QStringLiteral("发布计划") << int(llmpb::THREAD_KIND_USER) << QString()
                                     << QStringLiteral("发布计划 · 会话");
        QTest::newRow("blank title reads the id") << QStringLiteral("   ") << int(llmpb::THREAD_KIND_USER) << QString()
                                                  << QStringLiteral("t-2 · 会话");
        QTest::newRow("agent branch") << QStringLiteral("Review") << int(llmpb::THREAD_KIND_AGENT) << QStringLiteral("t")
                                      << QStringLiteral("Review · 子 Agent · 子会话");
        QTest::newRow("title kept as stored") << QStringLiteral(" a ") << int(llmpb::THREAD_KIND_UNSPECIFIED) << QString()
                                              << QStringLiteral(" a  · 会话");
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
        thread.set_parent_thread_id(toWire(parent));
        QCOMPARE(threadLabel(I18nService(), thread), label);
    }

    void targetsLeaveOutTheCurrentThread()
    {
        llmpb::Thread a, b, c;
        a.set_thread_id("a");
        b.set_thread_id("b");
        c.set_thread_id("c");
        const QList<llmpb::Thread> targets = collaborationTargets({a, b, c}, QStringLiteral("b"));
        QCOMPARE(targets.size(), 2);
        QCOMPARE(fromWire(targets[0].thread_id()), QStringLiteral("a"));
        QCOMPARE(fromWire(targets[1].thread_id()), QStringLiteral("c"));
        QVERIFY(collaborationTargets({b}, QStringLiteral("b")).isEmpty());
    }

    void inboxRules()
    {
        QCOMPARE(inboxAttentionKey(llmpb::PROJECT_INBOX_ATTENTION_KIND_BUDGET_LIMITED),
                 QStringLiteral("llm.project_inbox.attention.budget_limited"));
        QCOMPARE(inboxAttentionKey(llmpb::PROJECT_INBOX_ATTENTION_KIND_UNSPECIFIED),
                 QStringLiteral("llm.project_inbox.attention.unread_message"));
        QCOMPARE(inboxAttentionKey(llmpb::ProjectInboxAttentionKind(55)),
                 QStringLiteral("llm.project_inbox.attention.unread_message"));
        llmpb::ProjectInboxItem item;
        QVERIFY(inboxOffersMarkRead(item));
        QVERIFY(!inboxOffersOpen(item));
        QVERIFY(inboxOpenTarget(item, QStringLiteral("t")).isEmpty());
        item.set_read_status(llmpb::PROJECT_INBOX_READ_STATUS_READ);
        QVERIFY(!inboxOffersMarkRead(item));
        item.set_thread_id("own");
        QVERIFY(inboxOffersOpen(item));
        QCOMPARE(inboxOpenTarget(item, QStringLiteral("t")), QStringLiteral("own"));
        // From the current thread: the item's own thread.
        item.mutable_collaboration()->set_source_thread_id("t");
        QCOMPARE(inboxOpenTarget(item, QStringLiteral("t")), QStringLiteral("own"));
        // From another thread: that source thread.
        item.mutable_collaboration()->set_source_thread_id("other");
        QCOMPARE(inboxOpenTarget(item, QStringLiteral("t")), QStringLiteral("other"));
        llmpb::ProjectInboxItem bare;
        bare.mutable_collaboration();
        QVERIFY(inboxOffersOpen(bare));
    }

    void memoryStates_data()
    {
        QTest::addColumn<ProjectMemoryStatus>("status");
        QTest::addColumn<qint64>("expiresAt");
        QTest::addColumn<MemoryHistoryState>("state");
        const qint64 now = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
        QTest::newRow("active") << ProjectMemoryStatus::active << qint64(0) << MemoryHistoryState::active;
        QTest::newRow("not yet expired") << ProjectMemoryStatus::active << now + 1 << MemoryHistoryState::active;
        QTest::newRow("expired at the second") << ProjectMemoryStatus::active << now << MemoryHistoryState::expired;
        QTest::newRow("revoked wins") << ProjectMemoryStatus::revoked << now - 5 << MemoryHistoryState::revoked;
    }
    void memoryStates()
    {
        QFETCH(ProjectMemoryStatus, status);
        QFETCH(qint64, expiresAt);
        QFETCH(MemoryHistoryState, state);
        ProjectMemory memory;
        memory.status = status;
        memory.expiresAt = expiresAt;
        QCOMPARE(memoryHistoryState(memory, QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC)), state);
    }

    void memoryKeysAndLines()
    {
        QCOMPARE(memoryHistoryStateKey(MemoryHistoryState::expired), QStringLiteral("llm.memory_history.status.expired"));
        QCOMPARE(memoryTrustKey(ProjectMemoryTrust::userAsserted), QStringLiteral("llm.memory_history.trust.userAsserted"));
        QCOMPARE(memoryOriginKey(QString()), QStringLiteral("llm.memory_history.origin.unspecified"));
        QCOMPARE(memoryReasonKey(QStringLiteral("user_request")), QStringLiteral("llm.memory_history.reason.user_request"));
        ProjectMemory memory;
        QVERIFY(memoryReplacementLine(I18nService(), memory).isEmpty());
        memory.supersedesId = QStringLiteral("old");
        QCOMPARE(memoryReplacementLine(I18nService(), memory), QStringLiteral("llm.memory_history.replaces"));
        I18nService zh({{QStringLiteral("llm.memory_history.replaces"), QStringLiteral("取代 {id}")},
                        {QStringLiteral("llm.memory_history.replaced_by"), QStringLiteral("已被 {id} 取代")}},
                       tessaramundelion::common::LANGUAGE_ZH_CN);
        QCOMPARE(memoryReplacementLine(zh, memory), QStringLiteral("取代 old"));
        memory.replacedById = QStringLiteral("new");
        QCOMPARE(memoryReplacementLine(zh, memory), QStringLiteral("已被 new 取代"));
    }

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
        QCOMPARE(memoryBundleSizeAccepted(size), accepted);
    }
};

APP_TEST(TestThreadDialogRules)
#include "test_thread_dialog_rules.moc"
