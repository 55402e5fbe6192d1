/*
 * Takes pictures of the checkpoint, collaboration, inbox and memory history dialogs, in each
 * language and theme row, first empty or failed and then filled from fake gateways. A test applies
 * the look, builds a ScreenHarness over its fakes, opens the dialog without waiting for its
 * result, lets it settle, finds it by its debug key, shoots it and closes it. The harness receives
 * pointers to the fakes, so they are declared before it and outlive it. The light look is put back
 * at the end of a test.
 */
#include "thread_dialog_fakes.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/state/timer_factory_provider.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/project_inbox_dialog.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/project_memory_history_dialog.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_checkpoint_dialog.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_collaboration_activity.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_collaboration_dialog.h"
#include "features/llm/ui/widgets/chat/workspace/project_memory_review_section.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"

#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace {

// The thread id is the one the fixtures below use, so their checkpoints and messages belong to the
// thread the dialog is opened for.
ChatProject screenProject()
{
    ChatProject project;
    project.id = QStringLiteral("p");
    project.threadId = QStringLiteral("thread-7f3a");
    return project;
}

// One container per picture, over the fakes given (none: this edition's services).
struct ScreenHarness
{
    // The lambda runs inside the initialiser list because the container needs the complete list of
    // overrides when it is constructed. The language overrides come first, then those of the test.
    ScreenHarness(const QString &language, std::vector<Override> extra)
        : container([&] {
            std::vector<Override> o = Screens::languageOverrides(language);
            o.insert(o.end(), extra.begin(), extra.end());
            return o;
        }())
    {
        // The anchor is the widget the dialogs are opened from, so it gets a real size and is
        // shown before any of them.
        anchor.resize(1100, 820);
        anchor.show();
    }
    // Members are destroyed in reverse order, so the anchor and any widgets it owns go before the
    // container whose providers they may use. Keep this order.
    ProviderContainer container;
    QWidget anchor;
};

// Waits for the dialog with this key, shoots it and closes it. It returns false both when no such
// dialog is visible and when the shot fails, so a QVERIFY around it covers both.
bool shootDialog(const QString &name, const QString &file)
{
    settleDialogs();
    ResponsiveDialog *dialog = visibleDialog(name);
    if (!dialog)
        return false;
    const bool shot = Screens::shoot(dialog, file);
    // The picture is taken already; the dialog is closed and settled here so that it is gone
    // before the caller's harness is destroyed.
    dialog->reject();
    settleDialogs();
    return shot;
}

// Keeps the files of the rows apart: language "en" gives "en" in the light theme and "en_dark" in
// the dark one.
QString suffixOf(const QString &language, bool dark)
{
    return language + (dark ? QStringLiteral("_dark") : QString());
}

} // namespace

class TestThreadDialogScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkpoints_data() { Screens::addLanguageAndThemeRows(); }
    // Takes three pictures: an empty history, a filled history, and the restore preview opened
    // from it.
    void checkpoints()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        const QString suffix = suffixOf(language, dark);
        {
            // Only the timers are replaced here, so the dialog runs on the default services and
            // its history is empty. The block closes this harness before the filled one is built.
            FakeClock clock;
            ScreenHarness h(language, {timerFactoryProvider.overrideWithValue(&clock)});
            // The result of show is dropped on purpose: the test itself has to shoot and close the
            // dialog while it is open.
            fireAndForget(ThreadCheckpointDialog::show(&h.anchor, h.container, screenProject()));
            QVERIFY(shootDialog(MCPDebugKeys::llmCheckpointHistory(),
                                QStringLiteral("llm_checkpoint_dialog_empty_%1.png").arg(suffix)));
        }
        DialogThreadGateway gateway;
        gateway.userThreads = {dialogThread(QStringLiteral("thread-7f3a"), QStringLiteral("发布准备"), 6)};
        // Makes cp-3 the active checkpoint. By the rule for completed checkpoints it then offers
        // no preview, which leaves cp-2 as the one that does.
        gateway.userThreads[0].set_active_checkpoint_id("cp-3");
        // A failed checkpoint brings the retry action into the picture, together with an error
        // code and a parent.
        llmpb::ThreadCheckpoint failed = dialogCheckpoint(
            QStringLiteral("cp-4"), llmpb::THREAD_CHECKPOINT_STATUS_FAILED, QStringLiteral("thread-7f3a"));
        failed.mutable_failure()->set_code(tessaramundelion::client::common::ErrorCode(2001));
        failed.set_parent_checkpoint_id("cp-3");
        llmpb::ThreadCheckpoint active = dialogCheckpoint(
            QStringLiteral("cp-3"), llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED, QStringLiteral("thread-7f3a"));
        active.set_trigger(llmpb::THREAD_CHECKPOINT_TRIGGER_MANUAL);
        llmpb::ThreadCheckpoint older = dialogCheckpoint(
            QStringLiteral("cp-2"), llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED, QStringLiteral("thread-7f3a"));
        llmpb::ThreadCheckpoint running = dialogCheckpoint(
            QStringLiteral("cp-5"), llmpb::THREAD_CHECKPOINT_STATUS_RUNNING, QStringLiteral("thread-7f3a"));
        // Four checkpoints cover the different row types: running, failed, active and completed
        // but not active.
        gateway.checkpoints = {running, failed, active, older};
        // The reply describes cp-2, the same checkpoint whose preview button is clicked below, so
        // the list and the preview agree.
        gateway.previewReply.mutable_checkpoint()->CopyFrom(older);
        // 8 of the 20 messages come after the checkpoint.
        gateway.previewReply.set_messages_after_checkpoint(8);
        gateway.previewReply.set_total_message_count(20);
        gateway.previewReply.set_context_window_tokens(128000);
        gateway.previewReply.set_prepared_context_tokens(5400);
        gateway.previewReply.set_recent_context_tokens(2100);
        gateway.previewReply.set_current_provider_id("local");
        gateway.previewReply.set_current_model_name("qwen-14b");
        gateway.previewReply.set_model_changed(true);
        // Two blockers are added so that the preview shows a list of reasons rather than a single
        // one.
        gateway.previewReply.add_blockers(llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_ACTIVE_RUN);
        gateway.previewReply.add_blockers(llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_HISTORY_REVISION_CHANGED);
        FakeClock clock;
        ScreenHarness h(language, {threadGatewayProvider.overrideWithValue(&gateway),
                                   timerFactoryProvider.overrideWithValue(&clock)});
        fireAndForget(ThreadCheckpointDialog::show(&h.anchor, h.container, screenProject()));
        settleDialogs();
        // Screens::shoot is called directly because shootDialog would close the history, which
        // must stay open for the click on its preview button.
        QVERIFY(Screens::shoot(visibleDialog(MCPDebugKeys::llmCheckpointHistory()),
                               QStringLiteral("llm_checkpoint_dialog_%1.png").arg(suffix)));
        visibleDialog(MCPDebugKeys::llmCheckpointHistory())
            ->findChild<QToolButton *>(MCPDebugKeys::llmCheckpointPreview(QStringLiteral("cp-2")))
            ->click();
        // The settling at the start of shootDialog gives the clicked preview time to open. Only
        // the preview is closed afterwards.
        QVERIFY(shootDialog(MCPDebugKeys::llmCheckpointPreviewDialog(),
                            QStringLiteral("llm_checkpoint_preview_%1.png").arg(suffix)));
        // The history is still open underneath and has to be closed before the harness leaves
        // scope.
        visibleDialog(MCPDebugKeys::llmCheckpointHistory())->reject();
        settleDialogs();
        Screens::applyLook(false);
    }

    void collaboration_data() { Screens::addLanguageAndThemeRows(); }
    // Shows the collaboration dialog twice, first with both of its lists failing, then with
    // messages, targets and a typed draft.
    void collaboration()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        const QString suffix = suffixOf(language, dark);
        FakePlatform platform;
        {
            CollaborationService svc;
            // The activity list and, two lines below, the project's thread list are both made to
            // fail, so one picture shows both errors.
            svc.thread->failures << QStringLiteral("list");
            DialogThreadGateway threads;
            threads.failNext(QStringLiteral("listProjectThreads"));
            ScreenHarness h(language,
                            {threadCollaborationGatewayProvider.overrideWithValue(&svc.service.threadCollaboration()),
                             threadGatewayProvider.overrideWithValue(&threads),
                             timerFactoryProvider.overrideWithValue(&svc.clock)});
            fireAndForget(ThreadCollaborationDialog::show(&h.anchor, h.container, screenProject()));
            settleDialogs();
            ResponsiveDialog *dialog = visibleDialog(MCPDebugKeys::llmThreadCollaborationDialog());
            QVERIFY(dialog);
            // The activity section is opened so that its contents are part of the picture.
            dialog->findChild<ThreadCollaborationActivity *>()->setExpanded(true);
            // Send is pressed with no target chosen and no text entered by the test, so the
            // picture also shows how the form responds to that.
            dialog->findChild<QPushButton *>(MCPDebugKeys::llmThreadSend())->click();
            QVERIFY(shootDialog(MCPDebugKeys::llmThreadCollaborationDialog(),
                                QStringLiteral("llm_collaboration_dialog_failed_%1.png").arg(suffix)));
        }
        CollaborationService svc;
        // The direction follows from the ids: this message starts at the project's thread, while
        // the next one ends there.
        llmpb::AgentMessage outgoing = agentMessage(QStringLiteral("m1"), QStringLiteral("thread-7f3a"),
                                                    QStringLiteral("thread-review"), 4,
                                                    llmpb::AGENT_MESSAGE_EXECUTION_STATUS_RUNNING);
        llmpb::AgentMessage incoming =
            agentMessage(QStringLiteral("m2"), QStringLiteral("thread-docs"), QStringLiteral("thread-7f3a"), 5);
        incoming.set_read_status(llmpb::AGENT_MESSAGE_READ_STATUS_UNREAD);
        incoming.set_kind(llmpb::AGENT_MESSAGE_KIND_BLOCKED);
        // The incoming message is unread as well, but attention takes precedence, so this is the
        // case for the attention icon.
        incoming.set_needs_attention(true);
        incoming.set_content(toWire(QStringLiteral("缺少签名证书，无法继续打包。")));
        svc.thread->pages.insert({}, ThreadCollaborationPage{{outgoing, incoming}, QStringLiteral("n2"), 2});
        DialogThreadGateway threads;
        // The current thread is in the list too, so the dialog has to leave it out of the targets.
        // The third is an agent thread under the current one, which gives a label with the child
        // marks.
        threads.projectThreads = {dialogThread(QStringLiteral("thread-7f3a"), QStringLiteral("发布准备")),
                                  dialogThread(QStringLiteral("thread-review"), QStringLiteral("代码审查")),
                                  dialogThread(QStringLiteral("thread-docs"), QStringLiteral("文档"), 1,
                                               llmpb::THREAD_KIND_AGENT, QStringLiteral("thread-7f3a"))};
        ScreenHarness h(language,
                        {threadCollaborationGatewayProvider.overrideWithValue(&svc.service.threadCollaboration()),
                         threadGatewayProvider.overrideWithValue(&threads),
                         timerFactoryProvider.overrideWithValue(&svc.clock)});
        fireAndForget(ThreadCollaborationDialog::show(&h.anchor, h.container, screenProject()));
        settleDialogs();
        ResponsiveDialog *dialog = visibleDialog(MCPDebugKeys::llmThreadCollaborationDialog());
        QVERIFY(dialog);
        dialog->findChild<ThreadCollaborationActivity *>()->setExpanded(true);
        auto *target = dialog->findChild<QComboBox *>(MCPDebugKeys::llmThreadTarget());
        target->setCurrentIndex(0);
        // Setting the index from code does not emit activated, which QComboBox reserves for a
        // choice by the user. It is emitted by hand so that the dialog reacts as if the target had
        // been picked.
        Q_EMIT target->activated(0);
        dialog->findChild<QPlainTextEdit *>(MCPDebugKeys::llmThreadMessage())
            ->setPlainText(QStringLiteral("请在审查后把结论发回这里。"));
        QVERIFY(shootDialog(MCPDebugKeys::llmThreadCollaborationDialog(),
                            QStringLiteral("llm_collaboration_dialog_%1.png").arg(suffix)));
        Screens::applyLook(false);
    }

    void inbox_data() { Screens::addLanguageAndThemeRows(); }
    // Shows the inbox empty and then with three items that differ in kind, read status and text.
    // Both harnesses share one clock.
    void inbox()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        const QString suffix = suffixOf(language, dark);
        FakeClock clock;
        {
            // No inbox gateway is given, and the default services lead to the empty inbox.
            ScreenHarness h(language, {timerFactoryProvider.overrideWithValue(&clock)});
            fireAndForget(ProjectInboxDialog::show(&h.anchor, h.container, screenProject()));
            QVERIFY(shootDialog(MCPDebugKeys::llmProjectInbox(),
                                QStringLiteral("llm_project_inbox_empty_%1.png").arg(suffix)));
        }
        FakeInboxGateway inbox;
        llmpb::ProjectInboxItem goal =
            inboxItem(QStringLiteral("i1"), llmpb::PROJECT_INBOX_ITEM_KIND_GOAL, QStringLiteral("t1"));
        // This item is already read, so it is the one that should not offer to be marked read.
        llmpb::ProjectInboxItem agent = inboxItem(QStringLiteral("i2"), llmpb::PROJECT_INBOX_ITEM_KIND_SUB_AGENT,
                                                  QStringLiteral("t2"), llmpb::PROJECT_INBOX_READ_STATUS_READ);
        agent.set_attention_kind(llmpb::PROJECT_INBOX_ATTENTION_KIND_COMPLETED);
        agent.set_display_text(toWire(QStringLiteral("依赖升级已完成，测试全部通过")));
        llmpb::ProjectInboxItem message =
            inboxItem(QStringLiteral("i3"), llmpb::PROJECT_INBOX_ITEM_KIND_COLLABORATION, {});
        // An unspecified attention kind maps to the unread message key. With the display text
        // cleared as well, this item shows what the dialog falls back to.
        message.set_attention_kind(llmpb::PROJECT_INBOX_ATTENTION_KIND_UNSPECIFIED);
        message.set_display_text({});
        inbox.pages.insert({}, ProjectInboxPage{{goal, agent, message}, QStringLiteral("n2"), 2});
        ScreenHarness h(language, {projectInboxGatewayProvider.overrideWithValue(&inbox),
                                   timerFactoryProvider.overrideWithValue(&clock)});
        fireAndForget(ProjectInboxDialog::show(&h.anchor, h.container, screenProject()));
        QVERIFY(shootDialog(MCPDebugKeys::llmProjectInbox(), QStringLiteral("llm_project_inbox_%1.png").arg(suffix)));
        Screens::applyLook(false);
    }

    void memoryHistory_data() { Screens::addLanguageAndThemeRows(); }
    // Shows the memory history failing to load and then with one memory in each state.
    void memoryHistory()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        const QString suffix = suffixOf(language, dark);
        FakeClock clock;
        {
            // Without a workspace gateway the history can't be loaded, so the same setup that
            // gives an empty picture for the inbox gives a failed one here.
            ScreenHarness h(language, {timerFactoryProvider.overrideWithValue(&clock)});
            fireAndForget(ProjectMemoryHistoryDialog::show(&h.anchor, h.container, QStringLiteral("p")));
            QVERIFY(shootDialog(MCPDebugKeys::llmProjectMemoryHistoryDialog(),
                                QStringLiteral("llm_memory_history_failed_%1.png").arg(suffix)));
        }
        MemoryListGateway memories;
        // The three memories are active, expired and revoked, in that order. Designated
        // initialisers must follow the order in which the struct declares its fields, so a new
        // field can't be added at just any position. The last memory has both a predecessor and a
        // successor; the replacement line then names the successor, m4.
        memories.memories = {ProjectMemory{.id = QStringLiteral("m1"),
                                           .content = QStringLiteral("回复时使用简体中文，代码注释保持英文。"),
                                           .trust = ProjectMemoryTrust::verified},
                             ProjectMemory{.id = QStringLiteral("m2"),
                                           .content = QStringLiteral("本周发布冻结，只合并修复。"),
                                           .expiresAt = QDateTime::currentSecsSinceEpoch() - 3600},
                             ProjectMemory{.id = QStringLiteral("m3"),
                                           .content = QStringLiteral("构建使用 Make。"),
                                           .trust = ProjectMemoryTrust::userAsserted,
                                           .status = ProjectMemoryStatus::revoked,
                                           .supersedesId = QStringLiteral("m0"),
                                           .replacedById = QStringLiteral("m4")}};
        // The memory list takes the place of the whole workspace gateway, because the dialog reads
        // memories through that provider.
        ScreenHarness h(language, {runWorkspaceGatewayProvider.overrideWithValue(&memories),
                                   timerFactoryProvider.overrideWithValue(&clock)});
        fireAndForget(ProjectMemoryHistoryDialog::show(&h.anchor, h.container, QStringLiteral("p")));
        QVERIFY(shootDialog(MCPDebugKeys::llmProjectMemoryHistoryDialog(),
                            QStringLiteral("llm_memory_history_%1.png").arg(suffix)));
        Screens::applyLook(false);
    }
};

// Like the rules test, this class is defined in a source file and depends on the moc include below
// for its slots.
APP_TEST(TestThreadDialogScreens)
#include "test_thread_dialog_screens.moc"
