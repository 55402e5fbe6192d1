/*
 * Opens the checkpoint history dialog over a fake thread gateway, presses its buttons and compares
 * the notices, the widgets and the recorded gateway calls. A load first lists the user threads,
 * looks for the project's thread and then lists its checkpoints; compacting, retrying, previewing
 * and restoring build on that result. Widgets are found by object name, and settleDialogs follows
 * a press so that its task and repaint are done before a check. Holds keep chosen calls open,
 * which lets the tests fix the order in which replies arrive. The expected texts are Chinese
 * because the harness defaults to that language.
 */
#include "thread_dialog_fakes.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/state/timer_factory_provider.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_checkpoint_dialog.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/screens.h"

#include <QtCore/QUuid>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

// The thread id t must match the one the harness puts into the gateway. Without a match the load
// fails, as aBranchOrMissingThreadFailsTheLoad shows.
ChatProject checkpointProject()
{
    ChatProject project;
    project.id = QStringLiteral("p");
    project.threadId = QStringLiteral("t");
    return project;
}

// The dialog over a fake thread gateway (or this edition's service without one).
struct CheckpointHarness
{
    // With fake set to false the gateway override is left out and the container's regular service
    // answers. The clock is replaced in both cases.
    explicit CheckpointHarness(bool fake = true, const QString &language = QStringLiteral("zh_CN"))
        : container([&] {
            std::vector<Override> o = Screens::languageOverrides(language);
            if (fake)
                o.push_back(threadGatewayProvider.overrideWithValue(&gateway));
            o.push_back(timerFactoryProvider.overrideWithValue(&clock));
            return o;
        }())
    {
        // Version 4 is the number that the retry test later expects in its gateway call.
        gateway.userThreads = {dialogThread(QStringLiteral("t"), QStringLiteral("主任务"), 4)};
        anchor.resize(1100, 800);
        anchor.show();
    }

    // Returns null if the dialog did not become visible, so callers verify the result before they
    // go on.
    ResponsiveDialog *open()
    {
        // The task is not awaited, since the test has to go on working while the dialog is open.
        fireAndForget(ThreadCheckpointDialog::show(&anchor, container, checkpointProject()));
        settleDialogs();
        return visibleDialog(MCPDebugKeys::llmCheckpointHistory());
    }

    // Gives null both when the dialog is closed and when it has no such control, so a test can
    // check for absence. The type counts too: findChild skips an object of the right name but
    // another class. The default fits the dialog's icon buttons.
    template <typename T = QToolButton>
    T *control(const QString &name)
    {
        ResponsiveDialog *dialog = visibleDialog(MCPDebugKeys::llmCheckpointHistory());
        return dialog ? dialog->findChild<T *>(name) : nullptr;
    }

    // The container holds pointers to the gateway and the clock. Members are built in this order
    // and destroyed in reverse, so both must stay declared before it.
    DialogThreadGateway gateway;
    FakeClock clock;
    ProviderContainer container;
    QWidget anchor;
};

} // namespace

class TestThreadCheckpointDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs without the fake, where the service cannot deliver checkpoints. The dialog must then
    // report the failure and show its empty state rather than stay in loading.
    void thisEditionReportsOnceAndShowsEmpty()
    {
        CheckpointHarness h(false);
        ResponsiveDialog *dialog = h.open();
        QVERIFY(dialog);
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("检查点加载失败"));
        // Notice ids count upwards, so comparing with this one later proves that exactly one
        // further notice was posted.
        const int first = lastNoticeId(h.container);
        QVERIFY(h.control<QLabel>(QStringLiteral("llm_checkpoint_empty")));
        // Compacting needs a loaded thread and is off after a failed load, while refresh stays on
        // so that the user can try again.
        QVERIFY(!h.control(QStringLiteral("llm_checkpoint_compact"))->isEnabled());
        QToolButton *refresh = h.control(QStringLiteral("llm_checkpoint_refresh"));
        QVERIFY(refresh->isEnabled());
        refresh->click();
        settleDialogs();
        // One refresh adds one notice. A higher id would mean that a single failure was reported
        // twice.
        QCOMPARE(lastNoticeId(h.container), first + 1);
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("检查点加载失败"));
        QVERIFY(h.control<QLabel>(QStringLiteral("llm_checkpoint_empty")));
        // Closes the dialog and lets its task end while the harness, with its container and
        // anchor, still exists. The other tests end in the same way.
        dialog->reject();
        settleDialogs();
    }

    void loadStartsAtOnceAndShowsLoading()
    {
        CheckpointHarness h;
        // The hold has to be in place before opening, because the load starts with the dialog and
        // not with a press.
        h.gateway.holds.hold(QStringLiteral("listUserThreads"));
        QVERIFY(h.open());
        QCOMPARE(h.gateway.callsNamed(QStringLiteral("listUserThreads")).size(), 1);
        QVERIFY(h.control<QWidget>(QStringLiteral("llm_checkpoint_loading")));
        h.gateway.holds.release(QStringLiteral("listUserThreads"));
        settleDialogs();
        // After the release the empty label takes the place of the loading view. Compacting is
        // available although there are no checkpoints, because the thread itself was found.
        QVERIFY(!h.control<QWidget>(QStringLiteral("llm_checkpoint_loading")));
        QVERIFY(h.control<QLabel>(QStringLiteral("llm_checkpoint_empty")));
        QVERIFY(h.control(QStringLiteral("llm_checkpoint_compact"))->isEnabled());
        visibleDialog(MCPDebugKeys::llmCheckpointHistory())->reject();
        settleDialogs();
    }

    void aBranchOrMissingThreadFailsTheLoad()
    {
        CheckpointHarness h;
        // The gateway answers properly but does not list thread t, so the failure comes from the
        // dialog's own search.
        h.gateway.userThreads = {dialogThread(QStringLiteral("other"))};
        QVERIFY(h.open());
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("检查点加载失败"));
        // The search for the thread comes before the listing of checkpoints, so a missing thread
        // ends the load without this second call.
        QVERIFY(h.gateway.callsNamed(QStringLiteral("listThreadCheckpoints")).isEmpty());
        QVERIFY(!h.control(QStringLiteral("llm_checkpoint_compact"))->isEnabled());
        visibleDialog(MCPDebugKeys::llmCheckpointHistory())->reject();
        settleDialogs();
    }

    // Which button a card offers depends on the checkpoint's status and on whether it is the
    // active one. Six checkpoints cover the cases.
    void cardsOfferTheirAction()
    {
        CheckpointHarness h;
        // The thread names its active checkpoint. The cards done and active share the status
        // completed, so this id alone tells them apart.
        h.gateway.userThreads[0].set_active_checkpoint_id("active");
        h.gateway.checkpoints = {
            dialogCheckpoint(QStringLiteral("failed"), llmpb::THREAD_CHECKPOINT_STATUS_FAILED),
            dialogCheckpoint(QStringLiteral("stale"), llmpb::THREAD_CHECKPOINT_STATUS_STALE),
            dialogCheckpoint(QStringLiteral("cancelled"), llmpb::THREAD_CHECKPOINT_STATUS_CANCELLED),
            dialogCheckpoint(QStringLiteral("done"), llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED),
            dialogCheckpoint(QStringLiteral("active"), llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED),
            dialogCheckpoint(QStringLiteral("running"), llmpb::THREAD_CHECKPOINT_STATUS_RUNNING)};
        QVERIFY(h.open());
        // Checkpoints that ended without a usable result can be generated again, but there is
        // nothing to preview.
        for (const QString &id : {QStringLiteral("failed"), QStringLiteral("stale"), QStringLiteral("cancelled")}) {
            QVERIFY2(h.control(MCPDebugKeys::llmCheckpointRetry(id)), qPrintable(id));
            QVERIFY(!h.control(MCPDebugKeys::llmCheckpointPreview(id)));
        }
        QVERIFY(h.control(MCPDebugKeys::llmCheckpointPreview(QStringLiteral("done"))));
        QVERIFY(!h.control(MCPDebugKeys::llmCheckpointRetry(QStringLiteral("done"))));
        // One is already in use and the other is not finished, so neither card offers an action.
        for (const QString &id : {QStringLiteral("active"), QStringLiteral("running")}) {
            QVERIFY(!h.control(MCPDebugKeys::llmCheckpointPreview(id)));
            QVERIFY(!h.control(MCPDebugKeys::llmCheckpointRetry(id)));
        }
        QWidget *active = h.control<QWidget>(MCPDebugKeys::llmCheckpointItem(QStringLiteral("active")));
        // The search starts at the card and not at the dialog, so a chip on another card would not
        // satisfy it.
        QVERIFY(active->findChild<QWidget *>(MCPDebugKeys::llmCheckpointActiveChip()));
        QWidget *done = h.control<QWidget>(MCPDebugKeys::llmCheckpointItem(QStringLiteral("done")));
        QVERIFY(!done->findChild<QWidget *>(MCPDebugKeys::llmCheckpointActiveChip()));
        visibleDialog(MCPDebugKeys::llmCheckpointHistory())->reject();
        settleDialogs();
    }

    // Presses retry and then compact three times each: fail, succeed, succeed. In both series the
    // ids should read A, A, B.
    void mutationsKeepTheirRequestIdUntilSuccess()
    {
        CheckpointHarness h;
        h.gateway.checkpoints = {dialogCheckpoint(QStringLiteral("c1"), llmpb::THREAD_CHECKPOINT_STATUS_FAILED)};
        QVERIFY(h.open());
        // Finds the button anew for each press, because a reload after a success may have replaced
        // the card it sat on.
        const auto press = [&](const QString &name) {
            QToolButton *button = h.control(name);
            QVERIFY2(button && button->isEnabled(), qPrintable(name));
            button->click();
            settleDialogs();
        };
        const QString retryKey = MCPDebugKeys::llmCheckpointRetry(QStringLiteral("c1"));
        // Affects the next retry alone, so the second press succeeds with no further setup.
        h.gateway.failNext(QStringLiteral("retry"));
        press(retryKey);
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("重试检查点失败"));
        press(retryKey);
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("已重新生成检查点"));
        press(retryKey);
        QList<DialogThreadGateway::Call> retries = h.gateway.callsNamed(QStringLiteral("retry"));
        QCOMPARE(retries.size(), 3);
        QCOMPARE(retries[0].requestId, retries[1].requestId);
        // The second press succeeded and so used up the id; the third is a new request even though
        // it names the same checkpoint.
        QVERIFY(retries[2].requestId != retries[1].requestId);
        // QUuid::Random is the version 4 layout, so the id must be a random UUID and not merely
        // some unique text.
        QCOMPARE(QUuid(retries[0].requestId).version(), QUuid::Random);
        // Retrying sends the thread's version along, the 4 set in the harness constructor.
        QCOMPARE(retries[0].version, 4);
        QCOMPARE(retries[0].threadId, QStringLiteral("t"));

        // Compacting is a separate operation with its own id, and it goes through the same failure
        // and renewal.
        h.gateway.failNext(QStringLiteral("compact"));
        press(QStringLiteral("llm_checkpoint_compact"));
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("压缩历史失败"));
        press(QStringLiteral("llm_checkpoint_compact"));
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("已开始压缩历史"));
        press(QStringLiteral("llm_checkpoint_compact"));
        const QList<DialogThreadGateway::Call> compacts = h.gateway.callsNamed(QStringLiteral("compact"));
        QCOMPARE(compacts.size(), 3);
        QCOMPARE(compacts[0].requestId, compacts[1].requestId);
        QVERIFY(compacts[2].requestId != compacts[1].requestId);
        QCOMPARE(QUuid(compacts[2].requestId).version(), QUuid::Random);
        visibleDialog(MCPDebugKeys::llmCheckpointHistory())->reject();
        settleDialogs();
    }

    // Follows a restore from the card through the preview: a failure that leaves the preview open,
    // a success that closes it and reloads the list, and a later restore that counts as a new
    // request.
    void restoreRunsFromThePreview()
    {
        CheckpointHarness h;
        h.gateway.checkpoints = {dialogCheckpoint(QStringLiteral("c1"), llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED)};
        h.gateway.previewReply.mutable_checkpoint()->CopyFrom(h.gateway.checkpoints[0]);
        h.gateway.previewReply.set_eligibility(llmpb::THREAD_CHECKPOINT_RESTORE_ELIGIBILITY_ELIGIBLE);
        // A blocker is added to an eligible reply on purpose, to show that the eligibility decides
        // and not the length of the blocker list.
        h.gateway.previewReply.add_blockers(llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_ACTIVE_RUN);
        h.gateway.previewReply.set_thread_version(4);
        // The number 9 is set nowhere but in this reply, so finding it in the restore call proves
        // that it was taken from the preview.
        h.gateway.previewReply.set_history_revision(9);
        QVERIFY(h.open());
        h.control(MCPDebugKeys::llmCheckpointPreview(QStringLiteral("c1")))->click();
        settleDialogs();
        ResponsiveDialog *preview = visibleDialog(MCPDebugKeys::llmCheckpointPreviewDialog());
        QVERIFY(preview);
        // Eligible: no blocker lines although the list has one, and restore offered.
        QVERIFY(preview->findChildren<QLabel *>(MCPDebugKeys::llmCheckpointBlocker()).isEmpty());
        // The reply names no permission profile, and the label falls back to the word unspecified.
        QCOMPARE(preview->findChild<QLabel *>(MCPDebugKeys::llmCheckpointPreviewPermission())->text(),
                 QStringLiteral("保留当前权限配置：unspecified"));
        // The preview holds the busy marker: other actions wait.
        QVERIFY(!h.control(QStringLiteral("llm_checkpoint_compact"))->isEnabled());
        const QString restoreKey = MCPDebugKeys::llmCheckpointRestore(QStringLiteral("c1"));
        h.gateway.failNext(QStringLiteral("restore"));
        preview->findChild<QPushButton *>(restoreKey)->click();
        settleDialogs();
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("恢复检查点失败"));
        // The preview survives a failed restore, so the same button can be pressed again and the
        // second call reuses the request id.
        QVERIFY(preview->isVisible());
        preview->findChild<QPushButton *>(restoreKey)->click();
        settleDialogs();
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("已恢复到检查点"));
        // Success closes the preview without a press on cancel, while the history dialog below it
        // stays open.
        QVERIFY(!visibleDialog(MCPDebugKeys::llmCheckpointPreviewDialog()));
        const QList<DialogThreadGateway::Call> restores = h.gateway.callsNamed(QStringLiteral("restore"));
        QCOMPARE(restores.size(), 2);
        QCOMPARE(restores[0].requestId, restores[1].requestId);
        QCOMPARE(restores[1].version, 4);
        QCOMPARE(restores[1].revision, 9);
        QCOMPARE(restores[1].checkpointId, QStringLiteral("c1"));
        // Reloaded after the success; the next restore gets a new id.
        QCOMPARE(h.gateway.callsNamed(QStringLiteral("listThreadCheckpoints")).size(), 2);
        QVERIFY(h.control(QStringLiteral("llm_checkpoint_compact"))->isEnabled());
        // Previews and restores the same checkpoint again, to show that the id ended with the
        // success and is not tied to the checkpoint.
        h.control(MCPDebugKeys::llmCheckpointPreview(QStringLiteral("c1")))->click();
        settleDialogs();
        visibleDialog(MCPDebugKeys::llmCheckpointPreviewDialog())->findChild<QPushButton *>(restoreKey)->click();
        settleDialogs();
        QCOMPARE(h.gateway.callsNamed(QStringLiteral("restore")).size(), 3);
        QVERIFY(h.gateway.callsNamed(QStringLiteral("restore"))[2].requestId != restores[1].requestId);
        visibleDialog(MCPDebugKeys::llmCheckpointHistory())->reject();
        settleDialogs();
    }

    // The counterpart to the eligible preview: the reasons are listed and the restore button is
    // missing altogether, not just disabled.
    void anIneligiblePreviewListsBlockersWithoutRestore()
    {
        CheckpointHarness h;
        h.gateway.checkpoints = {dialogCheckpoint(QStringLiteral("c1"), llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED)};
        h.gateway.previewReply.mutable_checkpoint()->CopyFrom(h.gateway.checkpoints[0]);
        // The eligibility is left at its protobuf default, which does not count as eligible, so
        // these two blockers are shown.
        h.gateway.previewReply.add_blockers(llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_ACTIVE_RUN);
        h.gateway.previewReply.add_blockers(llmpb::THREAD_CHECKPOINT_RESTORE_BLOCKER_SOURCE_HASH_MISMATCH);
        h.gateway.previewReply.mutable_current_permission_profile()->set_configured_profile_id("team");
        QVERIFY(h.open());
        h.control(MCPDebugKeys::llmCheckpointPreview(QStringLiteral("c1")))->click();
        settleDialogs();
        ResponsiveDialog *preview = visibleDialog(MCPDebugKeys::llmCheckpointPreviewDialog());
        QVERIFY(preview);
        const QList<QLabel *> blockers = preview->findChildren<QLabel *>(MCPDebugKeys::llmCheckpointBlocker());
        QCOMPARE(blockers.size(), 2);
        // The lines keep the order of the reply, so the checks can go by position.
        QCOMPARE(blockers[0]->text(), QStringLiteral("• 任务正在运行"));
        QCOMPARE(blockers[1]->text(), QStringLiteral("• 消息内容与检查点不一致"));
        QVERIFY(!preview->findChild<QPushButton *>(MCPDebugKeys::llmCheckpointRestore(QStringLiteral("c1"))));
        // Only the end of the text is compared: the configured profile id stands where the other
        // test found unspecified.
        QVERIFY(preview->findChild<QLabel *>(MCPDebugKeys::llmCheckpointPreviewPermission())->text().endsWith(u"team"));
        preview->findChild<QPushButton *>(MCPDebugKeys::llmCheckpointPreviewCancel())->click();
        settleDialogs();
        // Cancelling must release the busy marker that the open preview held, or the history
        // dialog would stay blocked.
        QVERIFY(h.control(QStringLiteral("llm_checkpoint_compact"))->isEnabled());
        visibleDialog(MCPDebugKeys::llmCheckpointHistory())->reject();
        settleDialogs();
    }

    // A running compaction blocks refresh and both kinds of card action until it ends.
    void theManualMarkerBlocksEveryCard()
    {
        CheckpointHarness h;
        // The failed checkpoint gives a card with retry and the completed one a card with preview,
        // so both handlers are tried.
        h.gateway.checkpoints = {dialogCheckpoint(QStringLiteral("f"), llmpb::THREAD_CHECKPOINT_STATUS_FAILED),
                                 dialogCheckpoint(QStringLiteral("d"), llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED)};
        QVERIFY(h.open());
        h.gateway.holds.hold(QStringLiteral("compact"));
        h.control(QStringLiteral("llm_checkpoint_compact"))->click();
        settleDialogs();
        QVERIFY(!h.control(QStringLiteral("llm_checkpoint_refresh"))->isEnabled());
        // The card buttons still look enabled, but presses are ignored.
        h.control(MCPDebugKeys::llmCheckpointRetry(QStringLiteral("f")))->click();
        h.control(MCPDebugKeys::llmCheckpointPreview(QStringLiteral("d")))->click();
        settleDialogs();
        // The presses reach live buttons, so the empty call lists show that the handlers
        // themselves check the marker.
        QVERIFY(h.gateway.callsNamed(QStringLiteral("retry")).isEmpty());
        QVERIFY(h.gateway.callsNamed(QStringLiteral("preview")).isEmpty());
        h.gateway.holds.release(QStringLiteral("compact"));
        settleDialogs();
        QVERIFY(h.control(QStringLiteral("llm_checkpoint_refresh"))->isEnabled());
        visibleDialog(MCPDebugKeys::llmCheckpointHistory())->reject();
        settleDialogs();
    }

    // The user closes the history while a preview is still being fetched. The late reply must not
    // open a dialog over a view that is gone.
    void aPreviewAfterTheDialogClosedIsNotShown()
    {
        CheckpointHarness h;
        h.gateway.checkpoints = {dialogCheckpoint(QStringLiteral("c1"), llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED)};
        QVERIFY(h.open());
        // Holds the reply back until the history dialog has been closed, which fixes the order the
        // test depends on.
        h.gateway.holds.hold(QStringLiteral("preview"));
        h.control(MCPDebugKeys::llmCheckpointPreview(QStringLiteral("c1")))->click();
        settleDialogs();
        visibleDialog(MCPDebugKeys::llmCheckpointHistory())->reject();
        settleDialogs();
        // The reply arrives now, with no dialog left to belong to.
        h.gateway.holds.release(QStringLiteral("preview"));
        settleDialogs();
        QVERIFY(!visibleDialog(MCPDebugKeys::llmCheckpointPreviewDialog()));
        QVERIFY(!visibleDialog(MCPDebugKeys::llmCheckpointHistory()));
    }

    // Two loads overlap and finish in reverse order. The later one started must win, whichever
    // reply comes last.
    void onlyTheNewestLoadApplies()
    {
        CheckpointHarness h;
        h.gateway.holds.hold(QStringLiteral("listThreadCheckpoints"));
        QVERIFY(h.open());
        // Refresh stays usable during a load, so this press starts a second load beside the one
        // from opening; both then wait at the hold.
        h.control(QStringLiteral("llm_checkpoint_refresh"))->click();
        settleDialogs();
        QCOMPARE(h.gateway.holds.waiting(QStringLiteral("listThreadCheckpoints")), 2);
        // The checkpoints are set after both calls have started, because the fake reads them when
        // a call is released and not when it begins.
        h.gateway.checkpoints = {dialogCheckpoint(QStringLiteral("new"), llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED)};
        // Lets the second load finish first while the first one is still waiting.
        h.gateway.holds.releaseLast(QStringLiteral("listThreadCheckpoints"));
        settleDialogs();
        QVERIFY(h.control<QWidget>(MCPDebugKeys::llmCheckpointItem(QStringLiteral("new"))));
        // The older load ends last, with other data and then a failure: neither applies.
        h.gateway.checkpoints = {dialogCheckpoint(QStringLiteral("old"), llmpb::THREAD_CHECKPOINT_STATUS_COMPLETED)};
        h.gateway.holds.release(QStringLiteral("listThreadCheckpoints"));
        settleDialogs();
        // The card from the newer load must still be there, and the outdated reply must add
        // nothing beside it.
        QVERIFY(h.control<QWidget>(MCPDebugKeys::llmCheckpointItem(QStringLiteral("new"))));
        QVERIFY(!h.control<QWidget>(MCPDebugKeys::llmCheckpointItem(QStringLiteral("old"))));
        // Dropping an outdated load is silent: no notice at all has been posted in this container.
        QVERIFY(!h.container.read(appFeedbackProvider));
        visibleDialog(MCPDebugKeys::llmCheckpointHistory())->reject();
        settleDialogs();
    }
};

APP_TEST(TestThreadCheckpointDialog)
#include "test_thread_checkpoint_dialog.moc"
