/*
 * Drives the project inbox dialog and the project memory history dialog as live widgets, with
 * gateways, timers and the file picker replaced by fakes. A harness builds a provider container
 * from overrides, shows an anchor widget and opens the dialog on it; a test then finds children by
 * object name, clicks, lets the dialogs settle, and checks both the widgets and the calls the
 * fakes recorded. Page and list contents go into the fakes before the dialog opens, because
 * opening already runs the first load. Holds stop a call midway so that a test can look at the
 * state in between.
 */
#include "llm_gateway_fakes.h"
#include "thread_dialog_fakes.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/core.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/state/timer_factory_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/project_inbox_dialog.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/project_memory_history_dialog.h"
#include "features/llm/ui/widgets/chat/workspace/project_memory_review_section.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

// A null root gives null, so lookups can be chained. The type is part of the search: without a
// template argument only a QToolButton matches, so a check that something is absent has to name
// the widget type the dialog would use for it.
template <typename T = QToolButton>
T *inboxChild(QWidget *root, const QString &name)
{
    return root ? root->findChild<T *>(name) : nullptr;
}

struct InboxHarness
{
    // With fake set to false the inbox gateway keeps its default provider, while threads and
    // timers are still faked.
    explicit InboxHarness(bool fake = true)
        : container([&] {
            // Notices are compared as Chinese text, so the language is pinned instead of following
            // the machine's locale.
            std::vector<Override> o = Screens::languageOverrides(QStringLiteral("zh_CN"));
            if (fake)
                o.push_back(projectInboxGatewayProvider.overrideWithValue(&inbox));
            o.push_back(threadGatewayProvider.overrideWithValue(&threads));
            o.push_back(timerFactoryProvider.overrideWithValue(&clock));
            return o;
        }())
    {
        anchor.resize(1100, 800);
        anchor.show();
    }

    // The task returned by show() is not awaited; settling lets the dialog appear and its first
    // load finish, unless a call is held. It can be called again on the same harness once the
    // earlier dialog has closed.
    ResponsiveDialog *open()
    {
        ChatProject project;
        // These two ids come back in the checks: marks are recorded as "a@p", and an item whose
        // source thread is "t" counts as coming from the current thread.
        project.id = QStringLiteral("p");
        project.threadId = QStringLiteral("t");
        fireAndForget(ProjectInboxDialog::show(&anchor, container, project));
        settleDialogs();
        return visibleDialog(MCPDebugKeys::llmProjectInbox());
    }

    // Declaration order matters. The container holds pointers to the three fakes, so it is built
    // after them and destroyed before them, and the anchor goes first of all on teardown, while
    // the container still exists.
    FakeInboxGateway inbox;
    DialogThreadGateway threads;
    FakeClock clock;
    ProviderContainer container;
    QWidget anchor;
};

// Tiles share one object name, so the number of matches is the number of tiles, at whatever depth
// they sit.
int tileCount(QWidget *root)
{
    return int(root->findChildren<QWidget *>(MCPDebugKeys::llmProjectInboxItem()).size());
}

} // namespace

class TestProjectInboxDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without the fake gateway the load fails. The dialog must still open, with a notice, the
    // empty state and a refresh button that can be pressed.
    void thisEditionReportsAndShowsEmpty()
    {
        InboxHarness h(false);
        ResponsiveDialog *dialog = h.open();
        QVERIFY(dialog);
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("收件箱加载失败"));
        QVERIFY(inboxChild<QLabel>(dialog, QStringLiteral("llm_project_inbox_empty")));
        QVERIFY(inboxChild(dialog, QStringLiteral("llm_project_inbox_refresh"))->isEnabled());
        // isHidden() reads the label's own state, so the result does not depend on whether a
        // parent is visible.
        QVERIFY(inboxChild<QLabel>(dialog, MCPDebugKeys::llmProjectInboxUnreadCount())->isHidden());
        dialog->reject();
        settleDialogs();
    }

    // Five loads in order, matching the indexes used below: 0 is the opening, 1 and 2 the two
    // clicks on the goal chip, 3 the unread chip and 4 the "all" chip.
    void startsUnfilteredAndReloadsOnEveryChip()
    {
        InboxHarness h;
        ResponsiveDialog *dialog = h.open();
        QVERIFY(dialog);
        QCOMPARE(h.inbox.lists.size(), 1);
        QVERIFY(h.inbox.lists[0].kinds.isEmpty());
        QVERIFY(h.inbox.lists[0].pageToken.isEmpty());
        QVERIFY(!h.inbox.lists[0].unreadOnly);
        QVERIFY(inboxChild<QAbstractButton>(dialog, QStringLiteral("llm_project_inbox_filter_all"))->isChecked());
        QVERIFY(!inboxChild<QAbstractButton>(dialog, MCPDebugKeys::llmProjectInboxUnread())->isChecked());
        auto *goal = inboxChild<QAbstractButton>(dialog, QStringLiteral("llm_project_inbox_filter_goal"));
        goal->click();
        settleDialogs();
        // Found again after the reload, so the check does not rely on the old button having
        // outlived a rebuild of the chips.
        goal = inboxChild<QAbstractButton>(dialog, QStringLiteral("llm_project_inbox_filter_goal"));
        QVERIFY(goal->isChecked());
        goal->click();
        settleDialogs();
        QCOMPARE(h.inbox.lists.size(), 3);
        // The second click on a chip that is already checked loads again with the same kind; it
        // does not switch the filter off.
        QCOMPARE(h.inbox.lists[2].kinds, QList<llmpb::ProjectInboxItemKind>{llmpb::PROJECT_INBOX_ITEM_KIND_GOAL});
        inboxChild<QAbstractButton>(dialog, MCPDebugKeys::llmProjectInboxUnread())->click();
        settleDialogs();
        QVERIFY(h.inbox.lists[3].unreadOnly);
        inboxChild<QAbstractButton>(dialog, QStringLiteral("llm_project_inbox_filter_all"))->click();
        settleDialogs();
        QVERIFY(h.inbox.lists[4].kinds.isEmpty());
        dialog->reject();
        settleDialogs();
    }

    // Mark-read is offered only for the unread item and open only for the item that has a thread:
    // "read" has a thread but is already read, "bare" is unread but has no thread.
    void tilesOfferWhatTheItemAllows()
    {
        InboxHarness h;
        llmpb::ProjectInboxItem read = inboxItem(QStringLiteral("read"), llmpb::PROJECT_INBOX_ITEM_KIND_GOAL,
                                                 QStringLiteral("t"), llmpb::PROJECT_INBOX_READ_STATUS_READ);
        llmpb::ProjectInboxItem bare = inboxItem(QStringLiteral("bare"), llmpb::PROJECT_INBOX_ITEM_KIND_SUB_AGENT, {});
        // Pages are keyed by the token that requests them. The empty key answers the first load
        // and names "n2" as the next token; the last value is the unread count, here 0, which
        // keeps the badge hidden.
        h.inbox.pages.insert({}, ProjectInboxPage{{read, bare}, QStringLiteral("n2"), 0});
        h.inbox.pages.insert(
            QStringLiteral("n2"),
            ProjectInboxPage{
                {inboxItem(QStringLiteral("third"), llmpb::PROJECT_INBOX_ITEM_KIND_COLLABORATION, QStringLiteral("t"))},
                {},
                3});
        ResponsiveDialog *dialog = h.open();
        QVERIFY(!inboxChild(dialog, MCPDebugKeys::llmProjectInboxMarkRead(QStringLiteral("read"))));
        QVERIFY(inboxChild(dialog, MCPDebugKeys::llmProjectInboxOpen(QStringLiteral("read"))));
        QVERIFY(inboxChild(dialog, MCPDebugKeys::llmProjectInboxMarkRead(QStringLiteral("bare"))));
        QVERIFY(!inboxChild(dialog, MCPDebugKeys::llmProjectInboxOpen(QStringLiteral("bare"))));
        QVERIFY(inboxChild<QLabel>(dialog, MCPDebugKeys::llmProjectInboxUnreadCount())->isHidden());
        QCOMPARE(tileCount(dialog), 2);
        inboxChild<QPushButton>(dialog, MCPDebugKeys::llmProjectInboxLoadMore())->click();
        settleDialogs();
        // Loading more appends: two tiles from the first page plus one from "n2" make three.
        QCOMPARE(tileCount(dialog), 3);
        QCOMPARE(h.inbox.lists.last().pageToken, QStringLiteral("n2"));
        // The second page carries no next token, so the button goes away.
        QVERIFY(!inboxChild<QPushButton>(dialog, MCPDebugKeys::llmProjectInboxLoadMore()));
        QLabel *badge = inboxChild<QLabel>(dialog, MCPDebugKeys::llmProjectInboxUnreadCount());
        QVERIFY(!badge->isHidden());
        // The badge follows the page loaded last, from 0 (hidden) to 3.
        QCOMPARE(badge->text(), QStringLiteral("3"));
        dialog->reject();
        settleDialogs();
    }

    // Follows the badge through one mark: the page says 2, the mark answers 1, and the reload
    // brings back 2. The page is left unchanged on purpose, so the two sources of the count can be
    // told apart.
    void markingStoresTheCountAndReloads()
    {
        InboxHarness h;
        h.inbox.pages.insert({},
                             ProjectInboxPage{{inboxItem(QStringLiteral("a"), llmpb::PROJECT_INBOX_ITEM_KIND_GOAL, {}),
                                               inboxItem(QStringLiteral("b"), llmpb::PROJECT_INBOX_ITEM_KIND_GOAL, {})},
                                              {},
                                              2});
        ResponsiveDialog *dialog = h.open();
        h.inbox.markAnswer = 1;
        // Has to be set before the click, or the mark would finish within the next settle and the
        // disabled button could not be seen.
        h.inbox.holds.hold(QStringLiteral("mark"));
        inboxChild(dialog, MCPDebugKeys::llmProjectInboxMarkRead(QStringLiteral("a")))->click();
        settleDialogs();
        QVERIFY(!inboxChild(dialog, MCPDebugKeys::llmProjectInboxMarkRead(QStringLiteral("a")))->isEnabled());
        // Other items wait while one is marked.
        inboxChild(dialog, MCPDebugKeys::llmProjectInboxMarkRead(QStringLiteral("b")))->click();
        settleDialogs();
        // A single entry proves that the click on "b" sent nothing.
        QCOMPARE(h.inbox.marks, QStringList{QStringLiteral("a@p")});
        // The answered count shows while the reload runs.
        h.inbox.holds.hold(QStringLiteral("list"));
        // The list hold is already in place at this point. Without it the reload would finish in
        // the same settle and the answered 1 would be overwritten by 2 before it could be checked.
        h.inbox.holds.release(QStringLiteral("mark"));
        settleDialogs();
        QCOMPARE(inboxChild<QLabel>(dialog, MCPDebugKeys::llmProjectInboxUnreadCount())->text(), QStringLiteral("1"));
        // The reload is recorded although it is still held: one list from opening, one after the
        // mark.
        QCOMPARE(h.inbox.lists.size(), 2);
        h.inbox.holds.release(QStringLiteral("list"));
        settleDialogs();
        QCOMPARE(inboxChild<QLabel>(dialog, MCPDebugKeys::llmProjectInboxUnreadCount())->text(), QStringLiteral("2"));
        // When marking fails, the user gets a notice and the button is enabled again, so the mark
        // can be retried.
        h.inbox.failures << QStringLiteral("mark");
        inboxChild(dialog, MCPDebugKeys::llmProjectInboxMarkRead(QStringLiteral("b")))->click();
        settleDialogs();
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("标为已读失败"));
        QVERIFY(inboxChild(dialog, MCPDebugKeys::llmProjectInboxMarkRead(QStringLiteral("b")))->isEnabled());
        dialog->reject();
        settleDialogs();
    }

    // An item sent by the current thread opens the item's own thread, and one sent by another
    // thread opens that source. Here "own" has source "t", the project's thread, and leads to
    // "own-thread"; "other" leads to "source-thread". The dialog closes only if the target is
    // among the active threads listed for the project.
    void openingPicksTheRightThread()
    {
        InboxHarness h;
        llmpb::ProjectInboxItem fromCurrent = inboxItem(
            QStringLiteral("own"), llmpb::PROJECT_INBOX_ITEM_KIND_COLLABORATION, QStringLiteral("own-thread"));
        fromCurrent.mutable_collaboration()->set_source_thread_id("t");
        llmpb::ProjectInboxItem fromOther = inboxItem(
            QStringLiteral("other"), llmpb::PROJECT_INBOX_ITEM_KIND_COLLABORATION, QStringLiteral("own-thread"));
        fromOther.mutable_collaboration()->set_source_thread_id("source-thread");
        h.inbox.pages.insert({}, ProjectInboxPage{{fromCurrent, fromOther}, {}, 2});
        // Only "own-thread" is listed at first, so the same click on "other" can be tried without
        // its target and, further down, with it.
        h.threads.projectThreads = {dialogThread(QStringLiteral("own-thread"))};
        ResponsiveDialog *dialog = h.open();
        // From another thread: its source, which is not active here, so nothing happens.
        inboxChild(dialog, MCPDebugKeys::llmProjectInboxOpen(QStringLiteral("other")))->click();
        settleDialogs();
        QVERIFY(visibleDialog(MCPDebugKeys::llmProjectInbox()));
        QCOMPARE(int(h.threads.callsNamed(QStringLiteral("listProjectThreads"))[0].filter),
                 int(llmpb::THREAD_LIFECYCLE_FILTER_ACTIVE));
        // A target that is not listed is no error: the dialog stays and no notice appears.
        QVERIFY(!h.container.read(appFeedbackProvider));
        // Fails one call only. The dialog has to stay open after the notice, because the next
        // click uses the same button and succeeds.
        h.threads.failNext(QStringLiteral("listProjectThreads"));
        inboxChild(dialog, MCPDebugKeys::llmProjectInboxOpen(QStringLiteral("own")))->click();
        settleDialogs();
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("打开失败"));
        // From the current thread: the item's own thread, which is active.
        inboxChild(dialog, MCPDebugKeys::llmProjectInboxOpen(QStringLiteral("own")))->click();
        settleDialogs();
        QVERIFY(!visibleDialog(MCPDebugKeys::llmProjectInbox()));
        // Now the source thread is listed, so the click on "other" that did nothing before closes
        // the dialog.
        h.threads.projectThreads = {dialogThread(QStringLiteral("source-thread"))};
        dialog = h.open();
        inboxChild(dialog, MCPDebugKeys::llmProjectInboxOpen(QStringLiteral("other")))->click();
        settleDialogs();
        QVERIFY(!visibleDialog(MCPDebugKeys::llmProjectInbox()));
    }

    // Three list calls overlap and finish out of order. Only the newest may fill the dialog;
    // results that arrive later for an older filter must be dropped.
    void aFilterChangeDuringALoadShowsOnlyTheNewestFilter()
    {
        InboxHarness h;
        h.inbox.pages.insert(
            {}, ProjectInboxPage{{inboxItem(QStringLiteral("all"), llmpb::PROJECT_INBOX_ITEM_KIND_GOAL, {})},
                                 QStringLiteral("n2"),
                                 0});
        // A filtered first page is keyed by "#" and the number of its kind, so it stays apart from
        // the unfiltered page under the empty key.
        h.inbox.pages.insert(
            QStringLiteral("#%1").arg(int(llmpb::PROJECT_INBOX_ITEM_KIND_SUB_AGENT)),
            ProjectInboxPage{
                {inboxItem(QStringLiteral("agent"), llmpb::PROJECT_INBOX_ITEM_KIND_SUB_AGENT, {})}, {}, 0});
        ResponsiveDialog *dialog = h.open();
        // Held only after opening, since the first page and its load-more button must already be
        // there.
        h.inbox.holds.hold(QStringLiteral("list"));
        // A load-more and an unfiltered reload, then the sub-agent filter; the newest finishes first.
        inboxChild<QPushButton>(dialog, MCPDebugKeys::llmProjectInboxLoadMore())->click();
        settleDialogs();
        inboxChild<QAbstractButton>(dialog, QStringLiteral("llm_project_inbox_filter_all"))->click();
        settleDialogs();
        inboxChild<QAbstractButton>(dialog, QStringLiteral("llm_project_inbox_filter_sub_agent"))->click();
        settleDialogs();
        h.inbox.holds.releaseLast(QStringLiteral("list"));
        settleDialogs();
        // The loading indicator follows the newest call: it is gone although the two older ones
        // are still pending.
        QVERIFY(inboxChild<QWidget>(dialog, QStringLiteral("llm_project_inbox_loading")) == nullptr);
        h.inbox.holds.release(QStringLiteral("list"));
        settleDialogs();
        // The older calls have now finished too. Had one been applied, it would have replaced the
        // "agent" tile or changed the list around it.
        QCOMPARE(tileCount(dialog), 1);
        QVERIFY(inboxChild(dialog, MCPDebugKeys::llmProjectInboxMarkRead(QStringLiteral("agent"))));
        dialog->reject();
        settleDialogs();
    }
};

namespace {

// Scripted bundle bytes and an import gateway that records.
class ScriptedFileSource final : public ProjectMemoryImportFileSource
{
public:
    // The answer is read after the hold, so a test may still change it while the pick is pending.
    // Left unset, it yields nullopt instead of bytes.
    QCoro::Task<std::optional<QByteArray>> pickBundleBytes() override
    {
        ++picks;
        co_await holds.pass(QStringLiteral("pick"));
        co_return std::optional<QByteArray>(answer);
    }
    std::optional<QByteArray> answer;
    int picks = 0;
    CallHolds holds;
};

// Returns the same plan whatever the bytes are, so the dialog's handling is tested apart from any
// parsing. The import entry joins the plan's hash and the project id, which shows that the
// previewed plan is the one handed back.
class RecordingImportGateway final : public ProjectMemoryImportGateway
{
public:
    QCoro::Task<ProjectMemoryImportPreview> preview(QByteArray bytes, QString projectId) override
    {
        previews.append(projectId);
        ProjectMemoryImportPreview result{bytes, plan};
        co_return result;
    }
    QCoro::Task<> import(ProjectMemoryImportPreview preview, QString projectId) override
    {
        imports.append(preview.plan.planSha256 + QLatin1Char('@') + projectId);
        co_return;
    }
    // The confirmation message is expected to show the label and the four numbers; the hash comes
    // back in the import record as "sha@p".
    ProjectMemoryImportPlan plan{QStringLiteral("sha"), QStringLiteral("3 条偏好"), 5, 3, 2, 30};
    QStringList previews;
    QStringList imports;
};

struct MemoryHarness
{
    MemoryHarness()
        : container([&] {
            std::vector<Override> o = Screens::languageOverrides(QStringLiteral("zh_CN"));
            o.push_back(runWorkspaceGatewayProvider.overrideWithValue(&memories));
            // The review service and the clock both belong to the one gateway object, so its
            // recorded calls and its timers belong to the same fake.
            o.push_back(projectMemoryReviewServiceProvider.overrideWithValue(&gateway.service));
            o.push_back(timerFactoryProvider.overrideWithValue(&gateway.clock));
            return o;
        }())
    {
        anchor.resize(1100, 800);
        anchor.show();
    }

    // By default the dialog gets the recording gateway and the scripted source. With defaults set
    // to true neither is passed, so the dialog uses its own, which reach the fake file picker and
    // the fake service.
    ResponsiveDialog *open(bool defaults = false)
    {
        if (defaults)
            fireAndForget(ProjectMemoryHistoryDialog::show(&anchor, container, QStringLiteral("p")));
        else
            fireAndForget(
                ProjectMemoryHistoryDialog::show(&anchor, container, QStringLiteral("p"), importGateway, source));
        settleDialogs();
        return visibleDialog(MCPDebugKeys::llmProjectMemoryHistoryDialog());
    }

    // Nothing hands the platform to the dialog; it takes effect by existing. Being first, it is
    // built before the other members and outlives them. The container again follows the fakes it
    // points to.
    FakePlatform platform;
    MemoryService gateway;
    MemoryListGateway memories;
    // Shared with the dialog, so the records can still be read after the dialog has closed.
    std::shared_ptr<RecordingImportGateway> importGateway = std::make_shared<RecordingImportGateway>();
    std::shared_ptr<ScriptedFileSource> source = std::make_shared<ScriptedFileSource>();
    ProviderContainer container;
    QWidget anchor;
};

// Finds the question asked on top of the history dialog by exclusion: a visible dialog with a
// different object name. Closed dialogs that are not yet deleted are skipped by the visibility
// test. findChildren() does not return the top-level widget itself, so this relies on dialogs
// living inside a window. Returns null if no question is open.
ResponsiveDialog *confirmation()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        for (auto *dialog : widget->findChildren<ResponsiveDialog *>())
            if (dialog->isVisible() && dialog->objectName() != MCPDebugKeys::llmProjectMemoryHistoryDialog())
                return dialog;
    return nullptr;
}

// A small bundle with one memory, used both as the scripted answer and as the file content that
// must pass the checks.
QByteArray bundleBytes()
{
    llmpb::ProjectMemoryImportBundle bundle;
    bundle.set_schema_version(1);
    bundle.set_export_id("e1");
    llmpb::ExternalProjectMemory *memory = bundle.add_memories();
    memory->set_external_id("x1");
    memory->set_text("偏好简体中文");
    // The length is passed on explicitly, because serialized bytes may contain zeros that would
    // cut off a C string.
    const std::string bytes = bundle.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

class TestProjectMemoryHistoryDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The dot colour tells the state: success for active, outline for expired, warning for
    // revoked. Expected colours are read from the dialog's own theme, so a changed palette does
    // not break the test.
    void itemsShowTheirState()
    {
        MemoryHarness h;
        // One minute ago. The expired item sets no status of its own, so the past expiry time
        // alone must change its dot.
        const qint64 past = QDateTime::currentSecsSinceEpoch() - 60;
        h.memories.memories = {
            ProjectMemory{.id = QStringLiteral("active"),
                          .content = QStringLiteral("偏好简体中文"),
                          .trust = ProjectMemoryTrust::verified,
                          .origin = QStringLiteral("user")},
            ProjectMemory{.id = QStringLiteral("expired"), .content = QStringLiteral("临时约定"), .expiresAt = past},
            ProjectMemory{.id = QStringLiteral("revoked"),
                          .content = QStringLiteral("旧规则"),
                          .status = ProjectMemoryStatus::revoked,
                          .revocationReason = QStringLiteral("user_request"),
                          .supersedesId = QStringLiteral("older"),
                          .replacedById = QStringLiteral("newer")}};
        ResponsiveDialog *dialog = h.open();
        QVERIFY(dialog);
        const StatusVisualTheme status = ThemeContextX::statusVisual(dialog);
        // Searches inside the item's card, because the dots share one name and a search from the
        // dialog would return the first match for each id.
        const auto dotOf = [&](const QString &id) {
            QWidget *card = inboxChild<QWidget>(dialog, MCPDebugKeys::llmProjectMemoryHistoryItem(id));
            return inboxChild<QLabel>(card, MCPDebugKeys::threadDialogChipDot())->property("dotColor").value<QColor>();
        };
        QCOMPARE(dotOf(QStringLiteral("active")), status.success);
        QCOMPARE(dotOf(QStringLiteral("expired")), ThemeContextX::of(dialog).colorScheme.outline);
        QCOMPARE(dotOf(QStringLiteral("revoked")), status.warning);
        QWidget *revoked =
            inboxChild<QWidget>(dialog, MCPDebugKeys::llmProjectMemoryHistoryItem(QStringLiteral("revoked")));
        QVERIFY(inboxChild<QLabel>(revoked, MCPDebugKeys::llmProjectMemoryHistoryReason()));
        QCOMPARE(inboxChild<QLabel>(revoked, MCPDebugKeys::llmProjectMemoryHistoryReplacement())->text(),
                 QStringLiteral("已被 newer 取代"));
        QVERIFY(!inboxChild<QLabel>(
            inboxChild<QWidget>(dialog, MCPDebugKeys::llmProjectMemoryHistoryItem(QStringLiteral("active"))),
            MCPDebugKeys::llmProjectMemoryHistoryReason()));
        // Forgetting is offered in all three states, expired and revoked included.
        for (const QString &id : {QStringLiteral("active"), QStringLiteral("expired"), QStringLiteral("revoked")})
            QVERIFY(inboxChild(dialog, MCPDebugKeys::llmProjectMemoryForget(id)));
        dialog->reject();
        settleDialogs();
    }

    // A failed load leaves the dialog open and puts the error text inside it.
    void aFailedListShowsThePublicText()
    {
        MemoryHarness h;
        h.memories.fails = true;
        ResponsiveDialog *dialog = h.open();
        QLabel *error = inboxChild<QLabel>(dialog, MCPDebugKeys::llmProjectMemoryHistoryError());
        QVERIFY(error);
        QVERIFY2(error->text().contains(u"QX-2000"), qPrintable(error->text()));
        dialog->reject();
        settleDialogs();
    }

    void forgetAsksADangerConfirmation()
    {
        MemoryHarness h;
        h.memories.memories = {ProjectMemory{
            .id = QStringLiteral("m1"), .content = QStringLiteral("偏好"), .status = ProjectMemoryStatus::revoked}};
        ResponsiveDialog *dialog = h.open();
        inboxChild(dialog, MCPDebugKeys::llmProjectMemoryForget(QStringLiteral("m1")))->click();
        settleDialogs();
        ResponsiveDialog *ask = confirmation();
        QVERIFY(ask);
        QVERIFY(!ask->barrierDismissible());
        QPushButton *confirm = ask->findChild<QPushButton *>(MCPDebugKeys::llmProjectMemoryForgetConfirm());
        QVERIFY(confirm);
        QCOMPARE(confirm->property("variant").toString(), QStringLiteral("danger"));
        // Taken before confirming, so growth afterwards proves that the list was loaded again,
        // without fixing how many loads opening needs.
        const int listedBefore = int(h.memories.listed.size());
        confirm->click();
        settleDialogs();
        // Success is silent: the item is forgotten and the list reloaded without a notice.
        QVERIFY(!h.container.read(appFeedbackProvider));
        QCOMPARE(h.gateway.project->forgets.size(), 1);
        QCOMPARE(h.gateway.project->forgets[0].item_id(), "m1");
        QVERIFY(h.memories.listed.size() > listedBefore);
        dialog->reject();
        settleDialogs();
    }

    // Runs the whole import: pick, preview, confirmation, import. Nothing is imported until the
    // plan has been confirmed.
    void importConfirmsThePlan()
    {
        MemoryHarness h;
        h.source->answer = bundleBytes();
        ResponsiveDialog *dialog = h.open();
        inboxChild(dialog, QStringLiteral("llm_project_memory_import"))->click();
        settleDialogs();
        ResponsiveDialog *ask = confirmation();
        QVERIFY(ask);
        const QString message = ask->findChild<QLabel *>(MCPDebugKeys::dialogMessage())->text();
        for (const QString &part : {QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("2"),
                                    QStringLiteral("3 条偏好"), QStringLiteral("30")})
            QVERIFY2(message.contains(part), qPrintable(message));
        QCOMPARE(h.importGateway->previews, QStringList{QStringLiteral("p")});
        ask->findChild<QPushButton *>(MCPDebugKeys::llmProjectMemoryImportConfirm())->click();
        settleDialogs();
        QCOMPARE(h.importGateway->imports, QStringList{QStringLiteral("sha@p")});
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("记忆已导入"));
        dialog->reject();
        settleDialogs();
    }

    // The pick finishes only after the dialog has closed. What resumes then must stop there: no
    // preview, no notice and no confirmation.
    void closingDuringThePickEndsSilently()
    {
        MemoryHarness h;
        h.source->answer = bundleBytes();
        // Held before the click, so that the pick is still pending when the dialog is rejected.
        h.source->holds.hold(QStringLiteral("pick"));
        ResponsiveDialog *dialog = h.open();
        inboxChild(dialog, QStringLiteral("llm_project_memory_import"))->click();
        settleDialogs();
        dialog->reject();
        settleDialogs();
        h.source->holds.release(QStringLiteral("pick"));
        settleDialogs();
        QVERIFY(h.importGateway->previews.isEmpty());
        QVERIFY(!h.container.read(appFeedbackProvider));
        QVERIFY(!confirmation());
    }

    // Rows for the slot of the same name: three contents that must be refused and one that must
    // pass.
    void bundleFilesAreCheckedBeforeAnyCall_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("passes");
        QTest::newRow("empty") << QByteArray() << false;
        // The limit is 512 * 1024 = 524,288 bytes, so this is the smallest size that is too large.
        QTest::newRow("one past the limit") << QByteArray(524289, '\x08') << false;
        QTest::newRow("not a bundle") << QByteArray("\x0f\x01garbage", 9) << false;
        QTest::newRow("a bundle") << bundleBytes() << true;
    }
    // Runs with the dialog's own file source and gateway, so a file on disk passes through the
    // picker, the checks and the service. Bad content must end in a notice, good content in a
    // confirmation.
    void bundleFilesAreCheckedBeforeAnyCall()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, passes);
        MemoryHarness h;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("memories.qxmemory"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closed before the dialog opens, so that the content is written out when the worker reads
        // it.
        file.close();
        h.platform.filePicker->answers.push_back({path});
        ResponsiveDialog *dialog = h.open(true);
        inboxChild(dialog, QStringLiteral("llm_project_memory_import"))->click();
        // The file is read on a worker: wait for the outcome it leads to.
        QTRY_VERIFY_WITH_TIMEOUT(h.container.read(appFeedbackProvider) || confirmation(), 10000);
        QCOMPARE(h.platform.filePicker->fileRequests.size(), 1);
        QCOMPARE(h.platform.filePicker->fileRequests[0].extensions,
                 (QStringList{QStringLiteral("qxmemory"), QStringLiteral("pb")}));
        // Counts calls to the service: a refused file must never get that far.
        QCOMPARE(h.gateway.project->previews, passes ? 1 : 0);
        if (passes) {
            QVERIFY(confirmation());
            // Turned down, as the test ends at the question; the import itself is covered by
            // importConfirmsThePlan.
            confirmation()->reject();
            settleDialogs();
        } else {
            QVERIFY2(lastNoticeText(h.container).contains(u"QX-2000"), qPrintable(lastNoticeText(h.container)));
        }
        dialog->reject();
        settleDialogs();
    }

    void theLimitItselfPassesTheSizeCheck()
    {
        // 524,288 bytes reach the bundle check (and fail there, as they are no bundle).
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("limit.pb"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(524288, '\x08'));
        file.close();
        FakePlatform platform;
        platform.filePicker->answers.push_back({path});
        FilePickerProjectMemoryImportSource source;
        // Calls the source directly, without a dialog, so the size check is seen on its own:
        // getting bytes back means they passed it.
        const std::optional<QByteArray> bytes = waitForTask(source.pickBundleBytes());
        QVERIFY(bytes);
        QCOMPARE(bytes->size(), 524288);
        // A picked file that cannot be read makes the task fail, which differs from returning no
        // bytes.
        platform.filePicker->answers.push_back({dir.filePath(QStringLiteral("missing.pb"))});
        QVERIFY(!failureOf(source.pickBundleBytes()).isEmpty());
    }

    // The counts 12 and 2 are not set in this test but come from the shared fakes, so a change
    // there has to be followed in the expected text.
    void rebuildReportsItsCounts()
    {
        MemoryHarness h;
        ResponsiveDialog *dialog = h.open();
        inboxChild(dialog, QStringLiteral("llm_project_memory_rebuild"))->click();
        settleDialogs();
        ResponsiveDialog *ask = confirmation();
        QVERIFY(ask);
        ask->findChild<QPushButton *>(MCPDebugKeys::llmProjectMemoryRebuildConfirm())->click();
        settleDialogs();
        QCOMPARE(lastNoticeText(h.container), QStringLiteral("已扫描 12 条，修复 2 条"));
        dialog->reject();
        settleDialogs();
    }
};

// The test classes use Q_OBJECT inside a .cpp file, so the moc output has to be included after
// their definitions. Its name follows that of the source file, and renaming one means changing the
// other.
APP_TEST(TestProjectInboxDialog)
APP_TEST(TestProjectMemoryHistoryDialog)
#include "test_project_inbox_dialog.moc"
