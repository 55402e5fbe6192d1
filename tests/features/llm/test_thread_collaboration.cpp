/*
 * Drives the collaboration panel and dialog of a chat thread against scripted gateways and a
 * hand-advanced clock, and checks what they request, show and schedule. A test scripts the pages
 * and failures first, then opens the panel or dialog, acts on its widgets, and calls
 * settleDialogs() so that asynchronous work can finish before anything is asserted. The fakes
 * record each list, watch, mark and read request, so many checks count calls rather than look at
 * pixels. Widgets are found by object name, which makes those names part of what is tested.
 */
#include "thread_dialog_fakes.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/state/timer_factory_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/toggle_switch.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_collaboration_activity.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_collaboration_dialog.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"

#include <QtCore/QUuid>
#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Member order matters here. The container's overrides hold pointers to svc and threads, so both
// are declared before it and outlive it. The anchor comes last and is therefore destroyed first,
// taking its child panels with it while the container they were given still exists.
struct CollaborationHarness
{
    CollaborationHarness()
        : container([&] {
            // The zh_CN overrides are why the tests can compare literal Chinese texts. A different
            // locale here would break those comparisons without any change in behaviour.
            std::vector<Override> o = Screens::languageOverrides(QStringLiteral("zh_CN"));
            o.push_back(threadCollaborationGatewayProvider.overrideWithValue(&svc.service.threadCollaboration()));
            o.push_back(threadGatewayProvider.overrideWithValue(&threads));
            // With the timer factory replaced by the fake clock, polling moves only when a test
            // calls advance(), so intervals can be checked to the millisecond without real
            // waiting.
            o.push_back(timerFactoryProvider.overrideWithValue(&svc.clock));
            return o;
        }())
    {
        anchor.resize(1100, 860);
        anchor.show();
    }

    // Builds the panel alone, for project "p" and thread "t", without the surrounding dialog. The
    // anchor owns it through Qt parenting, so callers must not delete it. It is returned still
    // collapsed, and a test has to call setExpanded(true) before a list request goes out.
    ThreadCollaborationActivity *activity()
    {
        auto *panel = new ThreadCollaborationActivity(container, QStringLiteral("p"), QStringLiteral("t"), &anchor);
        panel->resize(600, 500);
        panel->show();
        settleDialogs();
        return panel;
    }

    // Opens the dialog without waiting for its result, since that would only arrive once the
    // dialog closes. The visible dialog is then looked up by its key, so the result is null if
    // none appeared, and callers check or rely on that. Script the thread list before calling
    // this, because the dialog reads it while opening.
    ResponsiveDialog *openDialog(const QString &threadId = QStringLiteral("t"))
    {
        ChatProject project;
        project.id = QStringLiteral("p");
        project.threadId = threadId;
        fireAndForget(ThreadCollaborationDialog::show(&anchor, container, project));
        settleDialogs();
        return visibleDialog(MCPDebugKeys::llmThreadCollaborationDialog());
    }

    // Scripts the answer for one page token. The empty token is the first page, and a non-empty
    // next tells the panel that more can be loaded. Scripting a token again replaces its earlier
    // page, which is how a test changes what the next poll or reload sees.
    void page(const QString &token, QList<llmpb::AgentMessage> messages, const QString &next = {})
    {
        svc.thread->pages.insert(token, ThreadCollaborationPage{std::move(messages), next, 0});
    }

    FakePlatform platform;
    CollaborationService svc;
    DialogThreadGateway threads;
    ProviderContainer container;
    QWidget anchor;
};

// The lookup matches both object name and widget type, so a label or push button needs T spelled
// out, because the default finds tool buttons only. A null root gives null, the same answer as a
// missing child, so a negated check also passes when the root itself is absent.
template <typename T = QToolButton>
T *collaborationChild(QWidget *root, const QString &name)
{
    return root ? root->findChild<T *>(name) : nullptr;
}

// Counts message rows through the object name they share. Unlike collaborationChild, this needs a
// non-null root.
int itemCount(QWidget *root)
{
    return int(root->findChildren<QWidget *>(MCPDebugKeys::llmThreadCollaborationItem()).size());
}

} // namespace

// Qt Test runs each private slot as its own test. Each one starts with a fresh harness, so
// scripted pages, recorded calls, clock time and the cursor never carry over from one to the next.
class TestThreadCollaboration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void collapsedUntilExpandedThenPollsWhileRunning()
    {
        CollaborationHarness h;
        h.page({}, {agentMessage(QStringLiteral("m1"), QStringLiteral("t"), QStringLiteral("b"), 5,
                                 llmpb::AGENT_MESSAGE_EXECUTION_STATUS_RUNNING)});
        ThreadCollaborationActivity *panel = h.activity();
        // Nothing may be requested while the panel is collapsed. The first list request belongs to
        // the expansion below.
        QVERIFY(h.svc.thread->lists.isEmpty());
        panel->setExpanded(true);
        settleDialogs();
        QCOMPARE(h.svc.thread->lists.size(), 1);
        QCOMPARE(h.svc.thread->lists[0].page_size(), 20);
        QCOMPARE(int(h.svc.thread->lists[0].direction()), int(llmpb::AGENT_MESSAGE_DIRECTION_ALL));
        QCOMPARE(h.svc.thread->watches.size(), 1);
        // The watch resumes from the highest activity sequence that the first page delivered, here
        // 5, so it has to be opened after that page has loaded.
        QCOMPARE(h.svc.thread->watches[0].after_activity_sequence(), 5);
        QCOMPARE(h.svc.clock.pendingTimerCount(), 1);
        // The poll interval is bracketed: at 1999 ms there is still one list call, and one more
        // millisecond makes it two. A message is still running after that load, so exactly one new
        // timer is armed.
        h.svc.clock.advance(1999ms);
        settleDialogs();
        QCOMPARE(h.svc.thread->lists.size(), 1);
        h.svc.clock.advance(1ms);
        settleDialogs();
        QCOMPARE(h.svc.thread->lists.size(), 2);
        QCOMPARE(h.svc.clock.pendingTimerCount(), 1);
        // All completed: the next load arms nothing.
        h.page({}, {agentMessage(QStringLiteral("m1"), QStringLiteral("t"), QStringLiteral("b"), 5)});
        h.svc.clock.advance(2000ms);
        settleDialogs();
        QCOMPARE(h.svc.thread->lists.size(), 3);
        QCOMPARE(h.svc.clock.pendingTimerCount(), 0);
        // The three loads share a single watch. Polling must not reopen it.
        QCOMPARE(h.svc.thread->watches.size(), 1);
    }

    void collapsingStopsPollAndWatchAndExpandingOnlyWatches()
    {
        CollaborationHarness h;
        h.page({}, {agentMessage(QStringLiteral("m1"), QStringLiteral("t"), QStringLiteral("b"), 3,
                                 llmpb::AGENT_MESSAGE_EXECUTION_STATUS_PENDING)});
        ThreadCollaborationActivity *panel = h.activity();
        panel->setExpanded(true);
        settleDialogs();
        QVERIFY(panel->hasPollPending());
        QVERIFY(panel->isWatching());
        panel->setExpanded(false);
        settleDialogs();
        QVERIFY(!panel->hasPollPending());
        QVERIFY(!panel->isWatching());
        // 5000 ms would cover two poll intervals, so a timer that survived the collapse would show
        // up as an extra list call.
        h.svc.clock.advance(5000ms);
        settleDialogs();
        QCOMPARE(h.svc.thread->lists.size(), 1);
        panel->setExpanded(true);
        settleDialogs();
        // Expanding again keeps the page already loaded and opens only a second watch. The poll
        // stays unarmed although the message is still pending, because it is a finished load that
        // arms it and no load happens here.
        QCOMPARE(h.svc.thread->lists.size(), 1);
        QCOMPARE(h.svc.thread->watches.size(), 2);
        QVERIFY(!panel->hasPollPending());
    }

    void theCursorOnlyRises()
    {
        CollaborationHarness h;
        h.page({}, {agentMessage(QStringLiteral("m1"), QStringLiteral("t"), QStringLiteral("b"), 5)});
        ThreadCollaborationActivity *panel = h.activity();
        panel->setExpanded(true);
        settleDialogs();
        QCOMPARE(panel->activityCursor(), 5);
        // The cursor stands at 5, so an event at 5 is a repeat and one at 2 is stale. Neither may
        // cause a reload. The later event at 9 is above the cursor, so it triggers the second list
        // call and lifts the cursor to 9.
        h.svc.thread->watch->add(agentMessage(QStringLiteral("m0"), QStringLiteral("t"), QStringLiteral("b"), 5));
        h.svc.thread->watch->add(agentMessage(QStringLiteral("m0"), QStringLiteral("t"), QStringLiteral("b"), 2));
        settleDialogs();
        QCOMPARE(h.svc.thread->lists.size(), 1);
        h.svc.thread->watch->add(agentMessage(QStringLiteral("m2"), QStringLiteral("t"), QStringLiteral("b"), 9));
        settleDialogs();
        QCOMPARE(h.svc.thread->lists.size(), 2);
        QCOMPARE(panel->activityCursor(), 9);
        // A filter change reloads, and a first page with older messages keeps the cursor.
        collaborationChild<QWidget>(panel, QStringLiteral("llm_thread_collaboration_unread"))->metaObject();
        // The scripted first page still ends at sequence 5. If the reload took its cursor from
        // that page it would fall from 9 back to 5, and events already seen would count as new
        // again.
        qobject_cast<QAbstractButton *>(
            collaborationChild<QWidget>(panel, QStringLiteral("llm_thread_collaboration_unread")))
            ->click();
        settleDialogs();
        QCOMPARE(h.svc.thread->lists.size(), 3);
        QVERIFY(h.svc.thread->lists[2].unread_only());
        QCOMPARE(panel->activityCursor(), 9);
        // A watch that ends is forgotten.
        h.svc.thread->watch->close();
        settleDialogs();
        QVERIFY(!panel->isWatching());
    }

    void loadMoreAppendsAndRefreshShowsTheFirstPage()
    {
        CollaborationHarness h;
        h.page({}, {agentMessage(QStringLiteral("m1"), QStringLiteral("t"), QStringLiteral("b"), 1)},
               QStringLiteral("n2"));
        // This page names no next token, so it is the last one, and the load-more button has to
        // disappear once it has been appended.
        h.page(QStringLiteral("n2"), {agentMessage(QStringLiteral("m2"), QStringLiteral("t"), QStringLiteral("b"), 2)});
        ThreadCollaborationActivity *panel = h.activity();
        panel->setExpanded(true);
        settleDialogs();
        QCOMPARE(itemCount(panel), 1);
        collaborationChild(panel, QStringLiteral("llm_thread_collaboration_load_more"))->click();
        settleDialogs();
        QCOMPARE(itemCount(panel), 2);
        QCOMPARE(h.svc.thread->lists.last().page_token(), "n2");
        QVERIFY(!collaborationChild(panel, QStringLiteral("llm_thread_collaboration_load_more")));
        collaborationChild(panel, QStringLiteral("llm_thread_collaboration_refresh"))->click();
        settleDialogs();
        // Refresh replaces the list instead of adding to it, so two rows shrink to the one on the
        // first page.
        QCOMPARE(itemCount(panel), 1);
        // A load-more overtaken by a refresh appends nothing.
        h.svc.thread->holds.hold(QStringLiteral("list"));
        collaborationChild(panel, QStringLiteral("llm_thread_collaboration_load_more"))->click();
        settleDialogs();
        collaborationChild(panel, QStringLiteral("llm_thread_collaboration_refresh"))->click();
        settleDialogs();
        h.svc.thread->holds.releaseLast(QStringLiteral("list"));
        settleDialogs();
        h.svc.thread->holds.release(QStringLiteral("list"));
        settleDialogs();
        QCOMPARE(itemCount(panel), 1);
    }

    // An empty page is not proof of an empty list when it carries a next token. Showing the empty
    // text here would claim there are no messages while later pages may still hold some.
    void anEmptyPageWithATokenShowsOnlyLoadMore()
    {
        CollaborationHarness h;
        h.page({}, {}, QStringLiteral("n2"));
        ThreadCollaborationActivity *panel = h.activity();
        panel->setExpanded(true);
        settleDialogs();
        QCOMPARE(itemCount(panel), 0);
        QVERIFY(!collaborationChild<QLabel>(panel, MCPDebugKeys::llmThreadCollaborationEmpty()));
        QVERIFY(collaborationChild(panel, QStringLiteral("llm_thread_collaboration_load_more")));
    }

    void markingTwiceSendsOneCall()
    {
        CollaborationHarness h;
        // The message goes from "x" to "t", the panel's own thread, and is unread. Both are needed
        // for a mark-read button to appear.
        llmpb::AgentMessage incoming = agentMessage(QStringLiteral("m1"), QStringLiteral("x"), QStringLiteral("t"), 1);
        incoming.set_read_status(llmpb::AGENT_MESSAGE_READ_STATUS_UNREAD);
        h.page({}, {incoming});
        ThreadCollaborationActivity *panel = h.activity();
        panel->setExpanded(true);
        settleDialogs();
        // Holding the answer keeps the first mark in flight, so the second click arrives while the
        // message is still being marked and must be dropped.
        h.svc.thread->holds.hold(QStringLiteral("mark"));
        QToolButton *mark =
            collaborationChild(panel, MCPDebugKeys::llmThreadCollaborationMarkRead(QStringLiteral("m1")));
        QVERIFY(mark);
        mark->click();
        mark->click();
        settleDialogs();
        QCOMPARE(h.svc.thread->marks.size(), 1);
        QVERIFY(!collaborationChild(panel, MCPDebugKeys::llmThreadCollaborationMarkRead(QStringLiteral("m1")))
                     ->isEnabled());
        // The failure is queued after the click but before the release, so it decides how the held
        // call ends. Once it has failed, the button must be enabled again or the user could not
        // retry.
        h.svc.thread->failures << QStringLiteral("mark");
        h.svc.thread->holds.release(QStringLiteral("mark"));
        settleDialogs();
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("无法更新消息已读状态"));
        QVERIFY(
            collaborationChild(panel, MCPDebugKeys::llmThreadCollaborationMarkRead(QStringLiteral("m1")))->isEnabled());
    }

    // A failed first load shows the failure label and starts nothing in the background: no watch,
    // since no cursor was obtained, and no poll timer.
    void thisEditionShowsTheFailureOnceExpanded()
    {
        CollaborationHarness h;
        h.svc.thread->failures << QStringLiteral("list");
        ThreadCollaborationActivity *panel = h.activity();
        panel->setExpanded(true);
        settleDialogs();
        QVERIFY(collaborationChild<QLabel>(panel, MCPDebugKeys::llmThreadCollaborationFailed()));
        QVERIFY(h.svc.thread->watches.isEmpty());
        QCOMPARE(h.svc.clock.pendingTimerCount(), 0);
    }

    void rows()
    {
        CollaborationHarness h;
        // The two ids after the message id are sender and receiver. The panel belongs to "t", so
        // this row is outgoing and the next three are incoming. The last one has an empty sender.
        llmpb::AgentMessage outgoing = agentMessage(QStringLiteral("out"), QStringLiteral("t"), QStringLiteral("b"), 1);
        llmpb::AgentMessage readIncoming =
            agentMessage(QStringLiteral("in"), QStringLiteral("c"), QStringLiteral("t"), 2);
        llmpb::AgentMessage attention =
            agentMessage(QStringLiteral("att"), QStringLiteral("d"), QStringLiteral("t"), 3);
        attention.set_needs_attention(true);
        attention.set_read_status(llmpb::AGENT_MESSAGE_READ_STATUS_UNREAD);
        llmpb::AgentMessage orphan = agentMessage(QStringLiteral("orphan"), QString(), QStringLiteral("t"), 4);
        h.page({}, {outgoing, readIncoming, attention, orphan});
        ThreadCollaborationActivity *panel = h.activity();
        panel->setExpanded(true);
        settleDialogs();
        const QList<QWidget *> items = panel->findChildren<QWidget *>(MCPDebugKeys::llmThreadCollaborationItem());
        QCOMPARE(items.size(), 4);
        const auto title = [&](int i) {
            return collaborationChild<QLabel>(items[i], MCPDebugKeys::llmThreadCollaborationTitle())->text();
        };
        // Read state is a matter for the receiver, so an outgoing row shows neither the read nor
        // the unread word and offers no mark-read button.
        QVERIFY2(!title(0).contains(u"已读") && !title(0).contains(u"未读"), qPrintable(title(0)));
        QVERIFY(!collaborationChild(items[0], MCPDebugKeys::llmThreadCollaborationMarkRead(QStringLiteral("out"))));
        // The open button is keyed by the other side of the conversation: the receiver "b" for an
        // outgoing message, the sender for an incoming one.
        QVERIFY(
            collaborationChild(items[0], MCPDebugKeys::llmThreadCollaborationOpen(QStringLiteral("b")))->isEnabled());
        QVERIFY2(title(1).endsWith(u"已读"), qPrintable(title(1)));
        QVERIFY(!collaborationChild(items[1], MCPDebugKeys::llmThreadCollaborationMarkRead(QStringLiteral("in"))));
        QLabel *icon = collaborationChild<QLabel>(items[2], MCPDebugKeys::llmThreadCollaborationIcon());
        QCOMPARE(icon->property("iconName").toString(), QStringLiteral("warning"));
        QCOMPARE(icon->property("iconColor").value<QColor>(), ThemeContextX::of(panel).colorScheme.error);
        QVERIFY(collaborationChild(items[2], MCPDebugKeys::llmThreadCollaborationMarkRead(QStringLiteral("att"))));
        // With no sender there is no thread to open. The button still exists, under an empty id,
        // but is disabled.
        QVERIFY(!collaborationChild(items[3], MCPDebugKeys::llmThreadCollaborationOpen(QString()))->isEnabled());
    }

    void openingAThreadSelectsItOrDoesNothing()
    {
        CollaborationHarness h;
        // Thread "gone" is left out of the project on purpose, although the second message names
        // it.
        h.threads.projectThreads = {dialogThread(QStringLiteral("t")), dialogThread(QStringLiteral("b"))};
        h.page({}, {agentMessage(QStringLiteral("m1"), QStringLiteral("t"), QStringLiteral("b"), 1),
                    agentMessage(QStringLiteral("m2"), QStringLiteral("t"), QStringLiteral("gone"), 2)});
        ResponsiveDialog *dialog = h.openDialog();
        QVERIFY(dialog);
        auto *panel = dialog->findChild<ThreadCollaborationActivity *>();
        QVERIFY(panel);
        QVERIFY(!panel->isExpanded());
        panel->setExpanded(true);
        settleDialogs();
        collaborationChild(panel, MCPDebugKeys::llmThreadCollaborationOpen(QStringLiteral("gone")))->click();
        settleDialogs();
        // The first listing came from opening the dialog and the second from the click, so the
        // thread is looked up again at that moment. The unspecified lifecycle filter is part of
        // the expected request. As "gone" is not in the answer, the dialog stays open, whereas "b"
        // is found and closes it.
        QCOMPARE(h.threads.callsNamed(QStringLiteral("listProjectThreads")).size(), 2);
        QCOMPARE(int(h.threads.callsNamed(QStringLiteral("listProjectThreads")).last().filter),
                 int(llmpb::THREAD_LIFECYCLE_FILTER_UNSPECIFIED));
        QVERIFY(visibleDialog(MCPDebugKeys::llmThreadCollaborationDialog()));
        collaborationChild(panel, MCPDebugKeys::llmThreadCollaborationOpen(QStringLiteral("b")))->click();
        settleDialogs();
        QVERIFY(!visibleDialog(MCPDebugKeys::llmThreadCollaborationDialog()));
    }

    void theDialogStartsOnUserGuidanceWithWakeOn()
    {
        CollaborationHarness h;
        // Three threads give two targets, because the dialog's own thread "t" is left out. The
        // blank title of "a" falls back to its id, and "b" is labelled as an agent thread and as a
        // child, its parent being "t".
        h.threads.projectThreads = {dialogThread(QStringLiteral("t"), QStringLiteral("当前")),
                                    dialogThread(QStringLiteral("a"), QStringLiteral("  ")),
                                    dialogThread(QStringLiteral("b"), QStringLiteral("检查"), 1,
                                                 llmpb::THREAD_KIND_AGENT, QStringLiteral("t"))};
        ResponsiveDialog *dialog = h.openDialog();
        QVERIFY(dialog);
        auto *kind = collaborationChild<QComboBox>(dialog, MCPDebugKeys::llmThreadMessageKind());
        QCOMPARE(kind->currentData().toInt(), int(llmpb::AGENT_MESSAGE_KIND_USER_GUIDANCE));
        QCOMPARE(kind->count(), 7);
        QCOMPARE(kind->itemData(0, Qt::UserRole + 1).toString(),
                 QStringLiteral("llm_thread_message_kind_agent_message_kind_delegation"));
        QVERIFY(collaborationChild<ToggleSwitch>(dialog, MCPDebugKeys::llmThreadTriggerTurn())->isChecked());
        QCOMPARE(collaborationChild<QPushButton>(dialog, MCPDebugKeys::llmThreadSend())->text(),
                 QStringLiteral("发送并继续目标会话"));
        auto *target = collaborationChild<QComboBox>(dialog, MCPDebugKeys::llmThreadTarget());
        QCOMPARE(target->count(), 2);
        QCOMPARE(target->itemText(0), QStringLiteral("a · 会话"));
        QCOMPARE(target->itemData(0, Qt::UserRole + 1).toString(), QStringLiteral("llm_thread_target_a"));
        QCOMPARE(target->itemText(1), QStringLiteral("检查 · 子 Agent · 子会话"));
        // No target is preselected, so a message cannot go to a thread that the user did not pick.
        QCOMPARE(target->currentIndex(), -1);
        // Wake off: the button and the notice say "delivered only".
        collaborationChild<ToggleSwitch>(dialog, MCPDebugKeys::llmThreadTriggerTurn())->click();
        QCOMPARE(collaborationChild<QPushButton>(dialog, MCPDebugKeys::llmThreadSend())->text(),
                 QStringLiteral("仅投递消息"));
        // The form listens for activated, which Qt emits for a user's choice and not for
        // setCurrentIndex(), so the test emits it directly. Index 0 is thread "a", which the read
        // request below confirms.
        Q_EMIT target->activated(0);
        collaborationChild<QPlainTextEdit>(dialog, MCPDebugKeys::llmThreadMessage())
            ->setPlainText(QStringLiteral("请同步进度"));
        collaborationChild<QPushButton>(dialog, MCPDebugKeys::llmThreadSend())->click();
        settleDialogs();
        // The target is read, but this edition has no send request: the form
        // reports the failure and stays, never "消息已发送".
        QVERIFY2(lastNoticeText(h.container).startsWith(u"发送失败："), qPrintable(lastNoticeText(h.container)));
        QVERIFY(visibleDialog(MCPDebugKeys::llmThreadCollaborationDialog()));
        QCOMPARE(h.svc.thread->reads.size(), 1);
        QCOMPARE(h.svc.thread->reads[0].thread_id(), "a");
        dialog->reject();
        settleDialogs();
    }

    void validationStopsASend()
    {
        CollaborationHarness h;
        // The only thread in the project is the dialog's own, so the target list is empty and the
        // target check is bound to fail.
        h.threads.projectThreads = {dialogThread(QStringLiteral("t"))};
        ResponsiveDialog *dialog = h.openDialog();
        QVERIFY(dialog);
        QCOMPARE(collaborationChild<QComboBox>(dialog, MCPDebugKeys::llmThreadTarget())->count(), 0);
        // Three spaces count as no message, so the text is judged without its surrounding blanks.
        collaborationChild<QPlainTextEdit>(dialog, MCPDebugKeys::llmThreadMessage())
            ->setPlainText(QStringLiteral("   "));
        collaborationChild<QPushButton>(dialog, MCPDebugKeys::llmThreadSend())->click();
        settleDialogs();
        QLabel *targetError = collaborationChild<QLabel>(dialog, QStringLiteral("llm_thread_target_error"));
        // Both errors appear after one click, so the first failed check does not hide the second.
        // The empty read list further down shows that validation ends the send before the target
        // is read.
        QVERIFY(!targetError->isHidden());
        QCOMPARE(targetError->text(), QStringLiteral("请选择目标任务"));
        QLabel *messageError = collaborationChild<QLabel>(dialog, QStringLiteral("llm_thread_message_error"));
        QVERIFY(!messageError->isHidden());
        QCOMPARE(messageError->text(), QStringLiteral("请输入消息内容"));
        QVERIFY(h.svc.thread->reads.isEmpty());
        dialog->reject();
        settleDialogs();
    }

    // A request id lets a resend be recognised as the same message. It therefore has to survive a
    // failed send, and has to be dropped as soon as the content changes, or a different message
    // would go out under the old id.
    void anUnchangedResendKeepsItsRequestId()
    {
        CollaborationHarness h;
        h.threads.projectThreads = {dialogThread(QStringLiteral("t")), dialogThread(QStringLiteral("a"))};
        ResponsiveDialog *dialog = h.openDialog();
        QVERIFY(dialog);
        QWidget *form = collaborationChild<QWidget>(dialog, MCPDebugKeys::llmThreadCollaborationForm());
        Q_EMIT collaborationChild<QComboBox>(dialog, MCPDebugKeys::llmThreadTarget())->activated(0);
        collaborationChild<QPlainTextEdit>(dialog, MCPDebugKeys::llmThreadMessage())
            ->setPlainText(QStringLiteral("继续"));
        auto *send = collaborationChild<QPushButton>(dialog, MCPDebugKeys::llmThreadSend());
        h.svc.thread->failures << QStringLiteral("send") << QStringLiteral("send") << QStringLiteral("send");
        send->click();
        settleDialogs();
        QVERIFY2(lastNoticeText(h.container).startsWith(u"发送失败："), qPrintable(lastNoticeText(h.container)));
        const QString first = form->property("pendingRequestId").toString();
        // An empty or malformed string gives a null QUuid with an unknown version, so this also
        // proves that an id was really stored.
        QCOMPARE(QUuid(first).version(), QUuid::Random);
        QVERIFY(send->isEnabled());
        send->click();
        settleDialogs();
        QCOMPARE(form->property("pendingRequestId").toString(), first);
        auto *kind = collaborationChild<QComboBox>(dialog, MCPDebugKeys::llmThreadMessageKind());
        // Index 0 is the delegation kind while the form starts on user guidance, so this is a real
        // edit. The id is cleared at once, and the next send creates a new one.
        Q_EMIT kind->activated(0);
        QVERIFY(form->property("pendingRequestId").toString().isEmpty());
        send->click();
        settleDialogs();
        const QString second = form->property("pendingRequestId").toString();
        QVERIFY(!second.isEmpty() && second != first);
        // Three sends give three reads: the target is read again for each attempt, including the
        // unchanged resend.
        QCOMPARE(h.svc.thread->reads.size(), 3);
        dialog->reject();
        settleDialogs();
    }

    void aBlankThreadDisablesCopyAndAFailedListIsShown()
    {
        CollaborationHarness h;
        h.threads.failNext(QStringLiteral("listProjectThreads"));
        // An id made only of blanks counts as no thread: there is nothing to copy, no thread to
        // send from, and no activity panel is built.
        ResponsiveDialog *dialog = h.openDialog(QStringLiteral("  "));
        QVERIFY(dialog);
        QVERIFY(!collaborationChild(dialog, QStringLiteral("llm_thread_copy_id"))->isEnabled());
        QVERIFY(!collaborationChild<QPushButton>(dialog, MCPDebugKeys::llmThreadSend())->isEnabled());
        QVERIFY(!dialog->findChild<ThreadCollaborationActivity *>());
        // The failed listing uses the same label as the missing-target check, so the text has to
        // be compared to tell the two apart.
        QLabel *error = collaborationChild<QLabel>(dialog, QStringLiteral("llm_thread_target_error"));
        QCOMPARE(error->text(), QStringLiteral("无法加载项目会话"));
        dialog->reject();
        settleDialogs();
        // Copy puts the id on the clipboard.
        ResponsiveDialog *second = h.openDialog();
        collaborationChild(second, QStringLiteral("llm_thread_copy_id"))->click();
        QCOMPARE(h.platform.clipboard->currentText, QStringLiteral("t"));
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("任务 ID 已复制"));
        second->reject();
        settleDialogs();
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output has to be included below,
// after the class definition. Without that include the test would not link.
APP_TEST(TestThreadCollaboration)
#include "test_thread_collaboration.moc"
