/*
 * Drives the real chat page against fake gateways and checks what a user sees: layout at several
 * widths, toolbar and provider states, the files panel, failures and notices. A test first queues
 * replies or errors on the harness, then opens the page in a window, clicks widgets found by
 * object name, and reads the outcome from widgets, from providers in the container or from calls
 * the fakes recorded. Loads are asynchronous, so results are polled or the event queue is drained
 * before checking. Replies have to be set before the action that uses them, and a window must go
 * away before the container its page reads from.
 */
#include "chat_test_fakes.h"
#include "llm_catalog_fakes.h"

#include "core/connection/connection_provider.h"
#include "core/connection/node_agent_connection.h"
#include "core/debug/keys/core.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/access/permission_blocked_view.h"
#include "core/widgets/cards/feature_guide_card.h"
#include "core/widgets/controls/eliding_combo_box.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/llm/presentation/providers/messages/conversation_recovery_provider.h"
#include "features/llm/ui/pages/llm_chat_page.h"
#include "features/llm/ui/widgets/chat/composer/chat_input.h"
#include "features/llm/ui/widgets/chat_project_files.h"
#include "features/llm/ui/widgets/workspace_settings_button.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/feedback_frame.h"
#include "support/log_capture.h"
#include "support/screens.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QKeyEvent>
#include <QtGui/QStandardItemModel>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

// The page in a top-level window of the given size, shown and laid out.
std::unique_ptr<QWidget> openPage(ProviderContainer &container, int width, int height, LLMChatPage **page)
{
    // The window owns the page through Qt's parent link, so the pointer handed back in page is
    // valid only while the returned window lives.
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    // Without margins the page is exactly as wide as the window, which the width checks in the
    // tests count on.
    layout->setContentsMargins(0, 0, 0, 0);
    *page = new LLMChatPage(container, QStringLiteral("hello"), window.get());
    layout->addWidget(*page);
    window->resize(width, height);
    window->show();
    // Several passes, because handling the show and layout events can post further events that a
    // single pass may leave behind.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return window;
}

// A connection notifier whose state the test changes by hand. It begins in the default state, and
// set() publishes a new one through setState, so the page reacts as it would to a real change.
class ConnectionSwitch final : public ConnectionNotifier
{
public:
    NodeAgentConnectionState build() override { return {}; }
    void set(NodeAgentConnectionStatus status)
    {
        // Starts from a default state instead of the current one, so only the status is carried.
        NodeAgentConnectionState next;
        next.status = status;
        setState(next);
    }
};

// Derives the other fields from the id, so a row can be recognised by it: "p1" gets the name "P1"
// and the model "model-p1".
ProviderDetail providerDetail(const QString &id)
{
    ProviderDetail provider;
    provider.id = id;
    provider.name = id.toUpper();
    provider.model = QStringLiteral("model-") + id;
    provider.enabled = true;
    return provider;
}

// Replaces the provider list with a fixed one, so what the selector shows depends on the test
// alone.
Override providers(QList<ProviderDetail> list)
{
    return llmProviderListProvider.overrideWithValue(std::move(list));
}

Override failingProviders()
{
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is then stored in the task and surfaces when it is awaited, like a failed load;
    // without it the call itself would throw.
    return llmProviderListProvider.overrideWith([](Ref &) -> QCoro::Task<QList<ProviderDetail>> {
        throw StateError(QStringLiteral("gRPC service unavailable"));
        co_return QList<ProviderDetail>{};
    });
}

// Puts the language first and the test's own overrides after it. The default is zh_CN because many
// checks compare with Chinese text.
std::vector<Override> chatPageOverrides(std::vector<Override> extra, const QString &language = QStringLiteral("zh_CN"))
{
    std::vector<Override> all = Screens::languageOverrides(language);
    for (Override &override : extra)
        all.push_back(std::move(override));
    return all;
}

// The page as the root of a navigator (so it can go elsewhere) in a window of the given size.
struct NavigatedPage
{
    // The page is made without a parent and handed to the navigator as its root. Declare the
    // object after the harness, so that it is destroyed before the container the page reads from.
    NavigatedPage(ProviderContainer &container, QSize size)
    {
        page = new LLMChatPage(container, std::nullopt);
        navigator.setRoot(page);
        navigator.resize(size);
        navigator.show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    Navigator navigator;
    // Only a shortcut for the tests; it must not be used once the navigator is gone.
    LLMChatPage *page = nullptr;
};

// Types text into the composer and presses Return. Qt Test only clicks ASCII
// keys: each character comes as a key press of its own text.
void typeAndSend(QWidget *field, const QString &text)
{
    // The events go straight to the field. sendEvent returns after the field has handled each one,
    // so the characters arrive in order and before the Return.
    field->setFocus();
    for (const QChar ch : text) {
        // Key_unknown with the character as its text makes the field insert the text without
        // reading the key as a shortcut. The loop goes by UTF-16 unit, so the text should stay
        // within the basic plane.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &typed);
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &press);
}

// Whether a shown text is the whole text, or a head of it that ends where a
// line may break, followed by "…".
bool endsAtLineBreak(const QString &shown, const QString &whole)
{
    if (shown == whole)
        return true;
    const QString mark = QStringLiteral("…");
    if (!shown.endsWith(mark))
        return false;
    const QString head = shown.chopped(mark.size());
    // A lone "…" is refused, and so is a text that differs from the whole before the cut.
    if (head.isEmpty() || !whole.startsWith(head))
        return false;
    const QChar last = head.back();
    const QChar next = whole.at(head.size());
    // Goes by script, so only ideographs count; Chinese punctuation belongs to the common script
    // and does not.
    const auto han = [](QChar c) { return c.script() == QChar::Script_Han; };
    // "Write a…" for "Write a report" passes, since the next character is a space, while "Writ…"
    // fails because "e" follows. "整理…" for "整理报告" passes, as 理 and 报 are both Han and a line may
    // break between them.
    return next.isSpace() || (han(last) && han(next));
}

// Searches all descendants and returns null when no widget has both that name and type T. A wrong
// T therefore looks the same as a missing widget.
template <typename T>
T *findPageChild(QWidget *root, const char *name)
{
    return root->findChild<T *>(QString::fromLatin1(name));
}

} // namespace

// Each slot builds its own harness, window and fakes, so the tests share nothing but
// application-wide state such as the theme, which the slots that change it set back.
class TestChatPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Follows one page from 1280 down to 899 and checks that the sidebar goes from inline to
    // drawer and the toolbar from wide to compact.
    void frameFollowsWidth()
    {
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        harness.show();
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 1280, 850, &page);
        QCOMPARE(page->initialPrompt(), std::optional<QString>(QStringLiteral("hello")));
        QWidget *sidebar = findPageChild<QWidget>(page, MCPDebugKeys::text::llmTaskSidebar);
        QVERIFY(page->sidebarInline());
        QVERIFY(sidebar->isVisible());
        // The width is a share of the window within bounds: at the 0.26 used in the drawer test,
        // 1280 would give 332.8, so 320 is the upper bound.
        QCOMPARE(sidebar->width(), 320);
        QVERIFY(findPageChild<QWidget>(page, MCPDebugKeys::text::llmNewTask)->isEnabled());
        // Compares with the project the container holds, not with fixed text, so the fake
        // project's title can change freely.
        QCOMPARE(findPageChild<QLabel>(page, MCPDebugKeys::text::llmSessionTitle)->text(),
                 harness.container.read(currentProjectProvider).valueOrNull()->value().title);
        QVERIFY(!findPageChild<QWidget>(page, MCPDebugKeys::text::llmSaveResult)->isEnabled());
        // Toolbar full width 960 is wide.
        QVERIFY(page->isToolbarWide());
        auto *toggle = findPageChild<QToolButton>(page, MCPDebugKeys::text::llmTaskSidebarToggle);
        // The tooltip names what the next click will do, so it flips together with the sidebar.
        QCOMPARE(toggle->toolTip(), QStringLiteral("隐藏项目列表"));
        toggle->click();
        QVERIFY(!sidebar->isVisible());
        QCOMPARE(toggle->toolTip(), QStringLiteral("显示项目列表"));
        // Opens the sidebar again before the resize, so that its disappearance at 899 is due to
        // the width and not to this toggle.
        toggle->click();
        QVERIFY(sidebar->isVisible());
        auto *guide = findPageChild<FeatureGuideCard>(page, MCPDebugKeys::text::llmWorkspaceGuide);
        QVERIFY(guide);
        QVERIFY(guide->isExpanded());

        // One pixel below the 900 limit, so a comparison that is off by one would show here.
        window->resize(899, 850);
        QCoreApplication::processEvents();
        QVERIFY(!page->sidebarInline());
        QVERIFY(!sidebar->isVisible());
        QVERIFY(!page->isToolbarWide());
        QCOMPARE(findPageChild<QScrollArea>(page, MCPDebugKeys::text::llmToolbarActionsViewport)->maximumWidth(), 260);
        // A window narrower than 900 has the drawer instead.
        toggle->click();
        QVERIFY(page->sidebarDrawerOpen());
        QVERIFY(!page->sidebarInline());
    }

    // An answer that is still streaming must not be saved. The same conversation is loaded twice,
    // first with a streaming answer and then with a finished one, and only the second enables the
    // button.
    void saveNeedsACompletedAnswer()
    {
        // Made before the page opens, so that the click on save reaches the fake file picker and
        // not a real dialog.
        FakePlatform platform;
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        harness.runs.pages = {
            messagePage({messageRecord(QStringLiteral("u1"), llmpb::MESSAGE_ROLE_USER, QStringLiteral("hi")),
                         messageRecord(QStringLiteral("a1"), llmpb::MESSAGE_ROLE_ASSISTANT, QStringLiteral("hello"),
                                       llmpb::CHAT_MESSAGE_STATUS_STREAMING)})};
        harness.show();
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 1280, 850, &page);
        auto *save = findPageChild<QToolButton>(page, MCPDebugKeys::text::llmSaveResult);
        QVERIFY(!save->isEnabled());
        // The answer has no status argument now; the default of messageRecord is what the page
        // accepts as completed.
        harness.runs.pages = {
            messagePage({messageRecord(QStringLiteral("u1"), llmpb::MESSAGE_ROLE_USER, QStringLiteral("hi")),
                         messageRecord(QStringLiteral("a1"), llmpb::MESSAGE_ROLE_ASSISTANT, QStringLiteral("hello"))})};
        // Changing the fake's pages does not reach the list by itself. Invalidating the provider
        // makes it load again.
        harness.container.invalidate(messageListProvider);
        harness.settle();
        QTRY_VERIFY(save->isEnabled());
        // Wide: the label beside the icon.
        QCOMPARE(save->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QCOMPARE(save->text(), QStringLiteral("保存结果"));
        save->click();
        // Only the request for a save location is checked; no answer is queued and nothing is
        // expected to be written.
        QTRY_COMPARE(platform.filePicker->saveRequests.size(), 1);
    }

    // Counts loads at three moments: page built but hidden, first shown, and shown again. The
    // entry loads belong to the first show of a page and must not repeat on later ones.
    void entryLoadsRunOncePerPage()
    {
        // The container gets plain pointers to these fakes, so they are declared before the
        // harness and outlive it.
        FakeToolGateway tools;
        FakeSkillGateway skills;
        FakeFeatureGateway features;
        int providerLoads = 0;
        ChatHarness harness(
            {toolGatewayProvider.overrideWithValue(&tools), skillGatewayProvider.overrideWithValue(&skills),
             mcpFeatureGatewayProvider.overrideWithValue(&features),
             llmProviderListProvider.overrideWith([&providerLoads](Ref &) -> QCoro::Task<QList<ProviderDetail>> {
                 // Counts how often the provider is built. Both the page's watch and a forced
                 // reload go through here.
                 ++providerLoads;
                 co_return QList<ProviderDetail>{};
             })});
        harness.show();
        // Not openPage, because that shows the window at once and the hidden state could not be
        // checked.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new LLMChatPage(harness.container, std::nullopt, &window));
        window.resize(1000, 700);
        drainEvents();
        // Watching builds the list once; nothing else runs before the page is shown.
        QCOMPARE(providerLoads, 1);
        QCOMPARE(tools.calls, 0);
        window.show();
        drainEvents();
        // One build came from watching and one from the reload at the first show, hence 2. The
        // three gateways were not touched before and so stand at 1.
        QCOMPARE(providerLoads, 2);
        QCOMPARE(tools.calls, 1);
        QCOMPARE(skills.listCalls, 1);
        QCOMPARE(features.loads, 1);
        // Sends a second show event to the same page; the counts below must stay as they were.
        window.hide();
        window.show();
        drainEvents();
        QCOMPARE(providerLoads, 2);
        QCOMPARE(tools.calls, 1);
        QCOMPARE(skills.listCalls, 1);
        QCOMPARE(features.loads, 1);
    }

    // At 759 wide the guide begins collapsed, whereas the 1280 window of the first test has it
    // expanded. Once closed, it must not return when the page is shown again.
    void guideStartsCollapsedAndStaysClosed()
    {
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        harness.show();
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 759, 900, &page);
        auto *guide = findPageChild<FeatureGuideCard>(page, MCPDebugKeys::text::llmWorkspaceGuide);
        QVERIFY(guide);
        QVERIFY(!guide->isExpanded());
        QVERIFY(page->guideShown());
        // Takes the last tool button of the card as the close button. Adding another button after
        // it would make this click hit the wrong one.
        auto *close = guide->findChildren<QToolButton *>().last();
        close->click();
        QCoreApplication::processEvents();
        QVERIFY(!page->guideShown());
        window->hide();
        window->show();
        QCoreApplication::processEvents();
        QVERIFY(!page->guideShown());
    }

    // Recovery belongs to the change into the connected state. A repeated "connected" must not
    // start it again, even though the first attempt failed, and the failure has to end up in the
    // log.
    void reconnectRecoversOnce()
    {
        LogCapture log;
        // Shared, so that the notifier the container uses and the one the test switches are the
        // same object.
        auto connection = std::make_shared<ConnectionSwitch>();
        int runs = 0;
        // Counts the call before throwing, so a failed attempt is seen too. The unreachable
        // co_return keeps the lambda a coroutine, which puts the error into the awaited task.
        const ConversationRecovery failing = [&runs]() -> QCoro::Task<> {
            ++runs;
            throw StateError(QStringLiteral("recovery broke"));
            co_return;
        };
        ChatHarness harness({connectionNotifierProvider.overrideWith([connection] { return connection; }),
                             conversationRecoveryProvider.overrideWithValue(failing)});
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 1000, 700, &page);
        // Opening the page while not connected starts no recovery.
        QCOMPARE(runs, 0);
        connection->set(NodeAgentConnectionStatus::connected);
        // Checked without running the event loop: the recovery has already started when set()
        // returns.
        QCOMPARE(runs, 1);
        // The status is the same as before, so this is not a reconnect.
        connection->set(NodeAgentConnectionStatus::connected);
        QCOMPARE(runs, 1);
        const QStringList lines = log.settledLinesWith(QStringLiteral("重连后恢复 AI 会话失败: recovery broke"));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(QStringLiteral("LLM-Recovery")));
    }

    // Follows the panel through its life: disabled without files, opened by a run's first
    // artifacts, toggled by the button, moved at a smaller width and closed when the list is
    // emptied.
    void filesPanelFollowsTheList()
    {
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        harness.show();
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 1280, 850, &page);
        auto *button = findPageChild<ChatProjectFilesButton>(page, MCPDebugKeys::text::llmProjectFilesButton);
        auto *panel = findPageChild<ChatProjectFilesPanel>(page, MCPDebugKeys::text::llmProjectFilesPanel);
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->toolTip(), QStringLiteral("本次聊天暂无文件"));
        QVERIFY(!panel->isVisible());

        // Keeps the send going in the background, because the stream has to stay open while the
        // test feeds events into it. Its completion is checked near the end.
        Running<MessageSendOutcome> send(harness.list().sendMessage(QStringLiteral("hello")));
        drainEvents();
        StreamEvent withArtifacts = streamEvent(StreamPhase::llmStreaming);
        ArtifactInfo report;
        report.id = QStringLiteral("a1");
        report.path = QStringLiteral("/w/report.JSON");
        report.sizeBytes = 5000;
        report.exists = true;
        // An artifact without a path travels in the same event but is not a session file, which is
        // why the count further down is 1 and not 2.
        ArtifactInfo noPath;
        noPath.id = QStringLiteral("a2");
        withArtifacts.artifacts = {report, noPath};
        harness.runs.emit(withArtifacts);
        QCoreApplication::processEvents();
        // A run's first artifacts open the panel, before the list shows them.
        QVERIFY(harness.container.read(chatProjectFilesVisibleProvider));
        // Moves the fake clock on, so the held update of the message list is delivered without a
        // real wait.
        harness.clock.advance(std::chrono::milliseconds(40));
        drainEvents();
        QVERIFY(harness.container.read(chatProjectFilesVisibleProvider));
        QVERIFY(panel->isVisible());
        button->click();
        QCoreApplication::processEvents();
        QVERIFY(!panel->isVisible());
        // Hiding the panel leaves the button enabled, since files still exist and the panel must
        // be reachable again.
        QVERIFY(button->isEnabled());
        QCOMPARE(button->fileCount(), 1);
        QCOMPARE(button->toolTip(), QStringLiteral("显示文件"));
        button->click();
        QCoreApplication::processEvents();
        QVERIFY(harness.container.read(chatProjectFilesVisibleProvider));
        QVERIFY(panel->isVisible());
        QCOMPARE(sessionFileTileCount(panel), 1);
        // The 320 sidebar leaves 960 of the 1280. The share of 0.28 is only 268.8, below the 300
        // checked next, so a lower bound sets the width here.
        QVERIFY(!panel->isCompact());
        // Conversation area 960: beside, 0.28 × 960.
        QCOMPARE(panel->width(), 300);
        QVERIFY(Screens::shoot(window.get(), QStringLiteral("llm_chat_page_files_zh_CN.png")));

        // Below 900 the layout has less room, so the panel changes to its compact form, whose
        // height is limited to 180.
        window->resize(880, 600);
        QCoreApplication::processEvents();
        QVERIFY(panel->isCompact());
        QVERIFY(panel->height() <= 180);
        QVERIFY(Screens::shoot(window.get(), QStringLiteral("llm_chat_page_files_880_zh_CN.png")));

        // An emptied list closes the panel after the pass that saw no files.
        harness.runs.end();
        drainEvents();
        QVERIFY(send.done());
        // Runs only after the stream has ended and the send is done, so no late event can put
        // files back into the emptied list.
        harness.list().clearMessages();
        QTRY_VERIFY(!harness.container.read(chatProjectFilesVisibleProvider));
        QVERIFY(!panel->isVisible());
    }

    // Starts a new task with no current project, so the page has to ask which workspace to use.
    // The thread creation then fails on purpose, to show that the request was made and the error
    // is reported.
    void newTaskChoosesAWorkspace()
    {
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        // The capital and the dot in the id are deliberate: the row is looked up under a debug key
        // that ends in plain Work1.
        llmpb::Project work = projectRecord(QStringLiteral("Work.1"));
        // The trailing slash must not lead to an empty label; the row shows the last folder name,
        // "work".
        work.mutable_workspace()->set_path("/home/u/work/");
        llmpb::Project blank = projectRecord(QStringLiteral("b"));
        blank.set_title("Blank");
        // A path of blanks counts as no path, so the row falls back to the project's title.
        blank.mutable_workspace()->set_path("   ");
        harness.projects.pages = {projectPage({work, blank})};
        harness.show();
        harness.container.notifier(currentProjectProvider).clear();
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 1280, 850, &page);
        findPageChild<QToolButton>(page, MCPDebugKeys::text::llmNewTask)->click();
        QCoreApplication::processEvents();
        auto *dialog = page->findChild<QDialog *>(MCPDebugKeys::llmChooseWorkspaceDialog());
        QVERIFY(dialog);
        auto *workRow = dialog->findChild<QToolButton *>(MCPDebugKeys::llmNewTaskWorkspaceWork1());
        QVERIFY(workRow);
        QCOMPARE(workRow->text(), QStringLiteral("work"));
        QCOMPARE(dialog->findChild<QToolButton *>(MCPDebugKeys::llmNewTaskWorkspaceB())->text(),
                 QStringLiteral("Blank"));
        // Has to be set before the click, which starts the creation.
        harness.threads.createError = failure(QStringLiteral("no threads here"));
        workRow->click();
        drainEvents();
        QCOMPARE(harness.threads.creates.size(), 1);
        QCOMPARE(harness.threads.creates.first().title, QStringLiteral("新任务"));
        // Ends the test if there is no notice, so the lines after it can read its message. The
        // QVERIFY2 below prints the real text when it does not match.
        QVERIFY(harness.container.read(appFeedbackProvider));
        QVERIFY2(harness.container.read(appFeedbackProvider)->message.contains(QStringLiteral("新建任务失败")),
                 qPrintable(harness.container.read(appFeedbackProvider)->message));
    }

    // The project names provider p9, which the list lacks. The selector must show a placeholder
    // instead of silently choosing p1, and drop it once a listed provider is in use.
    void providerSelectorWithoutAMatch()
    {
        ChatHarness harness(chatPageOverrides(
            {providers({providerDetail(QStringLiteral("p1")), providerDetail(QStringLiteral("p2"))})}));
        llmpb::Project onP9 = projectRecord(QStringLiteral("p"));
        onP9.set_provider_id("p9");
        harness.projects.pages = {projectPage({onP9})};
        harness.show();
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 1280, 850, &page);
        auto *selector = findPageChild<ElidingComboBox>(page, MCPDebugKeys::text::llmProviderSelector);
        QTRY_VERIFY(selector->isVisible());
        // One placeholder plus p1 and p2. The indices are therefore 0 for the placeholder, 1 for
        // p1 and 2 for p2.
        QCOMPARE(selector->count(), 3);
        QCOMPARE(selector->currentIndex(), 0);
        QCOMPARE(selector->currentText(), QStringLiteral("尚未配置模型服务"));
        QCOMPARE(selector->itemData(0).toString(), QString());
        // Disabled, so it can be shown but not chosen as if it were a provider.
        QVERIFY(!qobject_cast<QStandardItemModel *>(selector->model())->item(0)->isEnabled());
        QVERIFY(selector->property("noProvider").toBool());
        QVERIFY(selector->styleSheet().contains(QStringLiteral("rgba(")));
        QCOMPARE(selector->itemData(2).toString(), QStringLiteral("p2"));
        // Wide: 180 to 320.
        QCOMPARE(selector->minimumWidth(), 180);
        QCOMPARE(selector->maximumWidth(), 320);
        QVERIFY(!findPageChild<QWidget>(page, MCPDebugKeys::text::llmNoProviderButton)->isVisible());

        // A failed switch shows the controller's text as a notice.
        harness.projects.updateError = failure(QStringLiteral("switch refused"));
        // Setting the index in code does not emit activated, which Qt keeps for choices by the
        // user, so the test emits it to start the switch.
        selector->setCurrentIndex(2);
        Q_EMIT selector->activated(2);
        QTRY_VERIFY(harness.container.read(appFeedbackProvider));
        QCOMPARE(harness.container.read(appFeedbackProvider)->severity, AppFeedbackSeverity::error);
        QVERIFY2(harness.container.read(appFeedbackProvider)->message.startsWith(QStringLiteral("切换模型服务失败：")),
                 qPrintable(harness.container.read(appFeedbackProvider)->message));
        // A successful switch updates the project and says nothing.
        const int notices = harness.container.read(appFeedbackProvider)->id;
        // From here the update succeeds. The reply prepared below holds the project with p2, which
        // is what the page gets when it reads the project back.
        harness.projects.updateError = nullptr;
        llmpb::Project onP2 = projectRecord(QStringLiteral("p"));
        onP2.set_provider_id("p2");
        harness.projects.getReply.set_success(true);
        *harness.projects.getReply.mutable_project() = onP2;
        Q_EMIT selector->activated(2);
        QTRY_COMPARE(harness.projects.updatedIds, QStringList{QStringLiteral("p")});
        // p2 is in the list, so the placeholder is gone and only the two providers remain.
        QTRY_COMPARE(selector->count(), 2);
        QCOMPARE(selector->currentText(), providerDetail(QStringLiteral("p2")).displayLabel());
        QVERIFY(!selector->property("noProvider").toBool());
        // The notice still has the id taken before the switch, so no newer one has replaced it.
        QCOMPARE(harness.container.read(appFeedbackProvider)->id, notices);
    }

    // An empty list and a failed load must look different: the first offers a button to the
    // settings, the second shows an error label. Each block has its own harness, torn down before
    // the next begins.
    void providerSummaryStates()
    {
        {
            ChatHarness harness(chatPageOverrides({providers({})}));
            harness.show();
            NavigatedPage shown(harness.container, QSize(1280, 850));
            // Records requests to go elsewhere, so the target can be checked without a settings
            // page behind it.
            QSignalSpy locations(&shown.navigator, &Navigator::locationRequested);
            QWidget *button = findPageChild<QWidget>(shown.page, MCPDebugKeys::text::llmNoProviderButton);
            QTRY_VERIFY(button->isVisible());
            QVERIFY(!findPageChild<QWidget>(shown.page, MCPDebugKeys::text::llmProviderSelector)->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(locations.size(), 1);
            QCOMPARE(locations.first().first().toString(), QStringLiteral("/settings"));
        }
        {
            ChatHarness harness(chatPageOverrides({failingProviders()}));
            harness.show();
            LLMChatPage *page = nullptr;
            auto window = openPage(harness.container, 1280, 850, &page);
            auto *failed = findPageChild<QLabel>(page, MCPDebugKeys::text::llmProviderFailed);
            QTRY_VERIFY(failed->isVisible());
            QCOMPARE(failed->toolTip(), QStringLiteral("模型服务列表加载失败"));
            QVERIFY(!findPageChild<QWidget>(page, MCPDebugKeys::text::llmProviderSelector)->isVisible());
            // A failed load is not proof that no provider exists, so the button must stay hidden.
            QVERIFY(!findPageChild<QWidget>(page, MCPDebugKeys::text::llmNoProviderButton)->isVisible());
        }
    }

    // At 1280 the sidebar takes 320 and leaves 960, which is wide. At 1000 it takes 260 and leaves
    // 740, which is compact, and only then does the settings button appear.
    void workspaceSettingsOnlyWhenCompact()
    {
        ChatHarness harness(chatPageOverrides({providers({providerDetail(QStringLiteral("p1"))})}));
        harness.show();
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 1280, 850, &page);
        auto *settings = page->findChild<WorkspaceSettingsButton *>();
        QVERIFY(settings);
        QVERIFY(!settings->isVisible());
        window->resize(1000, 700);
        QCoreApplication::processEvents();
        // Toolbar full width 1000 - 260 is compact.
        QVERIFY(!page->isToolbarWide());
        QVERIFY(settings->isVisible());
        // The selector shrinks with the toolbar: at most 170 here, against 320 when wide.
        QCOMPARE(findPageChild<ElidingComboBox>(page, MCPDebugKeys::text::llmProviderSelector)->maximumWidth(), 170);
    }

    void addWorkspaceWithAProvider()
    {
        FakePlatform platform;
        ChatHarness harness(chatPageOverrides({providers({providerDetail(QStringLiteral("p1"))})}));
        harness.show();
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 1280, 850, &page);
        QTRY_VERIFY(findPageChild<QWidget>(page, MCPDebugKeys::text::llmProviderSelector)->isVisible());
        // The answer is queued before the click, because the fake picker needs it when the page
        // asks for a folder.
        platform.filePicker->answers.push_back({QStringLiteral("   ")});
        findPageChild<QToolButton>(page, MCPDebugKeys::text::llmAddWorkspace)->click();
        QTRY_COMPARE(platform.filePicker->folderRequests.size(), 1);
        QCOMPARE(platform.filePicker->folderRequests.first().title, QStringLiteral("选择工作目录"));
        // Lets everything that could follow the pick run first; otherwise the missing notice might
        // only mean it had not come yet.
        drainEvents();
        // A blank pick does nothing.
        QVERIFY(!harness.container.read(appFeedbackProvider));
        platform.filePicker->answers.push_back({QStringLiteral("/home/u/new-project/")});
        findPageChild<QToolButton>(page, MCPDebugKeys::text::llmAddWorkspace)->click();
        // This edition creates no project: the controller reports it.
        QTRY_VERIFY(harness.container.read(appFeedbackProvider));
        QVERIFY2(harness.container.read(appFeedbackProvider)->message.startsWith(QStringLiteral("创建项目失败：")),
                 qPrintable(harness.container.read(appFeedbackProvider)->message));
        QVERIFY(!page->findChild<QDialog *>());
    }

    // Without a provider, adding a workspace first opens a dialog about it. Both ways in are
    // tried, New task and the add button, and both ways out, cancel and go to settings.
    void addWorkspaceWithoutProviders()
    {
        FakePlatform platform;
        ChatHarness harness(chatPageOverrides({providers({})}));
        harness.projects.pages = {projectPage({})};
        harness.show();
        NavigatedPage shown(harness.container, QSize(1280, 850));
        QSignalSpy locations(&shown.navigator, &Navigator::locationRequested);
        QTRY_VERIFY(findPageChild<QWidget>(shown.page, MCPDebugKeys::text::llmNoProviderButton)->isVisible());
        // New task with an empty list goes straight to adding a workspace.
        auto *newTask = findPageChild<QToolButton>(shown.page, MCPDebugKeys::text::llmNewTask);
        // The button is enabled only once the project list has loaded, so an earlier click would
        // do nothing.
        QTRY_VERIFY(newTask->isEnabled());
        newTask->click();
        QTRY_VERIFY(shown.page->findChild<QPushButton *>(MCPDebugKeys::llmNoProviderCancel()));
        shown.page->findChild<QPushButton *>(MCPDebugKeys::llmNoProviderCancel())->click();
        QCoreApplication::processEvents();
        // Cancel must have no side effects: no navigation and no folder dialog.
        QCOMPARE(locations.size(), 0);
        QVERIFY(platform.filePicker->folderRequests.isEmpty());
        findPageChild<QToolButton>(shown.page, MCPDebugKeys::text::llmAddWorkspace)->click();
        QTRY_VERIFY(shown.page->findChild<QPushButton *>(MCPDebugKeys::llmNoProviderGoSettings()));
        shown.page->findChild<QPushButton *>(MCPDebugKeys::llmNoProviderGoSettings())->click();
        QTRY_COMPARE(locations.size(), 1);
        QCOMPARE(locations.first().first().toString(), QStringLiteral("/settings"));
    }

    // At 800 wide the sidebar lives in a drawer over the page. The test opens it, closes it by a
    // press beside it, then widens the window with the drawer open to see the sidebar return
    // inline.
    void narrowWindowUsesADrawer()
    {
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        harness.show();
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 800, 600, &page);
        QWidget *sidebar = findPageChild<QWidget>(page, MCPDebugKeys::text::llmTaskSidebar);
        QWidget *drawer = findPageChild<QWidget>(page, MCPDebugKeys::text::llmTaskSidebarDrawer);
        QVERIFY(page->hasSidebarDrawer());
        QVERIFY(!sidebar->isVisible());
        auto *toggle = findPageChild<QToolButton>(page, MCPDebugKeys::text::llmTaskSidebarToggle);
        QCOMPARE(toggle->toolTip(), QStringLiteral("显示项目列表"));
        toggle->click();
        QVERIFY(page->sidebarDrawerOpen());
        QVERIFY(drawer->isVisible());
        QVERIFY(sidebar->isVisible());
        // The same sidebar widget is moved into the drawer rather than a second one being made;
        // after widening it has to be out again.
        QVERIFY(drawer->isAncestorOf(sidebar));
        // 0.26 × 800 = 208, raised to 240.
        QCOMPARE(sidebar->width(), 240);
        // The sidebar covers x from 0 to 239, so the press at x = 600 below lands on the scrim.
        QCOMPARE(sidebar->mapTo(page, QPoint(0, 0)), QPoint(0, 0));
        // A press on the scrim closes it and gives the focus back to the toggle.
        QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(600, 300));
        QVERIFY(!page->sidebarDrawerOpen());
        QVERIFY(!drawer->isVisible());
        QVERIFY(!sidebar->isVisible());
        QVERIFY(toggle->hasFocus());
        // Widening the window past 900 takes the drawer away.
        toggle->click();
        QVERIFY(page->sidebarDrawerOpen());
        window->resize(1280, 850);
        QCoreApplication::processEvents();
        QVERIFY(!page->sidebarDrawerOpen());
        QVERIFY(!page->hasSidebarDrawer());
        QVERIFY(sidebar->isVisible());
        QVERIFY(!drawer->isAncestorOf(sidebar));
    }

    // Separates the window's width from the page's. The window is 1000 and so too wide for a
    // drawer, while the 200 filler leaves the page 800, too narrow for an inline sidebar.
    void wideWindowWithANarrowBodyHasNoSidebar()
    {
        ChatHarness harness;
        harness.show();
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        auto *filler = new QWidget(&window);
        filler->setFixedWidth(200);
        row->addWidget(filler);
        auto *page = new LLMChatPage(harness.container, std::nullopt, &window);
        row->addWidget(page, 1);
        window.resize(1000, 700);
        window.show();
        QCoreApplication::processEvents();
        QVERIFY(page->width() < 900);
        QVERIFY(!page->hasSidebarDrawer());
        // With neither form available the toggle has nothing to open, and the sidebar stays
        // hidden.
        findPageChild<QToolButton>(page, MCPDebugKeys::text::llmTaskSidebarToggle)->click();
        QVERIFY(!page->sidebarDrawerOpen());
        QVERIFY(!findPageChild<QWidget>(page, MCPDebugKeys::text::llmTaskSidebar)->isVisible());
    }

    // An error recognised as an access problem replaces the whole page with the blocked view,
    // toolbar included. Retry has to load the list again and, on success, restore the page.
    void blockedProjectListShowsTheBlockedView()
    {
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        harness.projects.listError = failure(QStringLiteral("UNAUTHENTICATED: token expired"));
        harness.show();
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 1280, 850, &page);
        QTRY_VERIFY(page->blockedView());
        QVERIFY(page->blockedView()->isVisible());
        QVERIFY(!findPageChild<QWidget>(page, MCPDebugKeys::text::llmChatToolbar)->isVisible());
        // Its retry loads the list again; a success brings the page back.
        harness.projects.listError = nullptr;
        const int loads = int(harness.projects.pageTokens.size());
        page->blockedView()->findChild<QPushButton *>(MCPDebugKeys::permissionBlockedRetry())->click();
        QTRY_VERIFY(!page->blockedView());
        QVERIFY(int(harness.projects.pageTokens.size()) > loads);
        QTRY_VERIFY(findPageChild<QWidget>(page, MCPDebugKeys::text::llmChatToolbar)->isVisible());
    }

    // An error that fits no known kind leaves the page in place, with New task disabled because
    // there is no project list to work from.
    void unclassifiedFailureKeepsThePage()
    {
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        // The wording matters. The shorter text used for the blocked screenshot does bring up the
        // blocked view, while this one must not.
        harness.projects.listError = failure(QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版"));
        harness.show();
        // Makes sure the load did fail, so that the missing blocked view means something.
        QVERIFY(harness.container.read(projectListProvider).hasError());
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 1280, 850, &page);
        QVERIFY(!page->blockedView());
        QVERIFY(findPageChild<QWidget>(page, MCPDebugKeys::text::llmChatToolbar)->isVisible());
        QVERIFY(!findPageChild<QWidget>(page, MCPDebugKeys::text::llmNewTask)->isEnabled());
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        // Becomes part of each file name, for example "zh_CN_dark", so the rows do not overwrite
        // each other's pictures.
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        {
            ChatHarness harness(chatPageOverrides(
                {providers({providerDetail(QStringLiteral("p1")), providerDetail(QStringLiteral("p2"))})}, language));
            // Filled with a provider, a workspace, a branch and changed files, so that the toolbar
            // has something to show in each of its parts.
            llmpb::Project project = projectRecord(QStringLiteral("p"), QStringLiteral("季度报告整理"));
            project.set_provider_id("p1");
            project.mutable_workspace()->set_path("/home/u/reports");
            project.mutable_workspace()->set_git_enabled(true);
            project.mutable_workspace()->set_git_state(llmpb::WORKSPACE_GIT_STATE_DIRTY);
            project.mutable_workspace()->set_branch("dev");
            project.mutable_workspace()->set_changed_file_count(3);
            harness.projects.pages = {projectPage({project})};
            harness.show();
            // One size with the sidebar inline and one with the drawer, which is photographed both
            // closed and open.
            for (const QSize size : {QSize(1280, 850), QSize(800, 600)}) {
                LLMChatPage *page = nullptr;
                auto window = openPage(harness.container, size.width(), size.height(), &page);
                QTRY_VERIFY(findPageChild<QWidget>(page, MCPDebugKeys::text::llmProviderSelector)->isVisible());
                QVERIFY(Screens::shoot(
                    window.get(),
                    QStringLiteral("llm_chat_page_%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(suffix)));
                if (page->hasSidebarDrawer()) {
                    findPageChild<QToolButton>(page, MCPDebugKeys::text::llmTaskSidebarToggle)->click();
                    QVERIFY(page->sidebarDrawerOpen());
                    QVERIFY(Screens::shoot(window.get(), QStringLiteral("llm_chat_page_%1x%2_drawer_%3.png")
                                                             .arg(size.width())
                                                             .arg(size.height())
                                                             .arg(suffix)));
                }
            }
        }
        {
            ChatHarness harness(Screens::languageOverrides(language));
            harness.projects.listError = failure(QStringLiteral("本地服务不可用"));
            harness.show();
            LLMChatPage *page = nullptr;
            auto window = openPage(harness.container, 1280, 850, &page);
            QTRY_VERIFY(page->blockedView());
            QVERIFY(Screens::shoot(window.get(), QStringLiteral("llm_chat_page_blocked_%1.png").arg(suffix)));
        }
        // The look applies to the whole application, so the light one is put back for the tests
        // that follow.
        Screens::applyLook(false);
    }

    // This edition, with nothing faked: the project list and the send fail
    // because the local service is missing, and the page says so.
    void liteFailuresSayWhatIsTrue()
    {
        LogCapture log;
        // Only the language is overridden. The gateways are the real ones, so the failures come
        // from the program itself and not from a fake.
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        NavigatedPage shown(container, QSize(1280, 850));
        QTRY_VERIFY(findPageChild<QWidget>(shown.page, MCPDebugKeys::text::llmProjectListFailure));
        auto *reason = findPageChild<QLabel>(shown.page, MCPDebugKeys::text::llmProjectListFailureReason);
        QVERIFY(reason && reason->isVisible());
        QCOMPARE(reason->text(), kNodeAgentUnavailableText);
        auto *retry = findPageChild<QPushButton>(shown.page, MCPDebugKeys::text::llmProjectListRetry);
        QVERIFY(retry && retry->isVisible());
        const QString failed = QStringLiteral("加载 Project 列表失败: ") + kNodeAgentUnavailableText;
        // Exactly one line for the first load; the second one after the retry shows that the click
        // loaded again and failed again.
        QTRY_COMPARE(log.lines().filter(failed).size(), 1);
        retry->click();
        QTRY_COMPARE(log.lines().filter(failed).size(), 2);
        QTRY_VERIFY(findPageChild<QWidget>(shown.page, MCPDebugKeys::text::llmProjectListRetry));

        // A typed message stays in the composer with the edition's text, not "still loading".
        auto *field = shown.page->findChild<ChatInputField *>();
        QVERIFY(field);
        typeAndSend(field, QStringLiteral("整理一下报告"));
        QTRY_VERIFY(container.read(appFeedbackProvider));
        // Takes a copy, so the checks below all look at the same notice even if another one
        // follows.
        const AppFeedbackEvent notice = *container.read(appFeedbackProvider);
        QCOMPARE(notice.severity, AppFeedbackSeverity::warning);
        QCOMPARE(notice.message, kNodeAgentUnavailableText);
        QVERIFY(!notice.message.contains(QStringLiteral("仍在加载")));
        // A send that failed must not cost the user the text.
        QCOMPARE(field->toPlainText(), QStringLiteral("整理一下报告"));
    }

    void failureNoticeLeavesTheComposerReadable_data() { Screens::addLanguageAndThemeRows(); }
    // The notice of a failed send sits above the composer, not over the typed text.
    void failureNoticeLeavesTheComposerReadable()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        // Runs however the slot is left. A failing QVERIFY returns at once, so a plain call at the
        // end would be skipped and later tests would run with the wrong theme.
        const auto restoreLook = qScopeGuard([] { Screens::applyLook(false); });
        LogCapture log;
        ProviderContainer container(Screens::languageOverrides(language));
        auto *navigator = new Navigator;
        auto *page = new LLMChatPage(container, std::nullopt);
        navigator->setRoot(page);
        FeedbackFrame frame(container, navigator, QSize(1280, 800));
        QTRY_VERIFY(findPageChild<QWidget>(page, MCPDebugKeys::text::llmProjectListFailure));
        auto *field = page->findChild<ChatInputField *>();
        QVERIFY(field);
        typeAndSend(field, QStringLiteral("整理一下报告"));
        QTRY_VERIFY(frame.barShown());
        // One more pass, so that the bar is at its final place before it is measured.
        QCoreApplication::processEvents();
        // Both rectangles are mapped to the frame's window, as they can only be compared in the
        // same coordinates.
        const QRect fieldArea(field->mapTo(&frame.window, QPoint()), field->size());
        const QRect barArea(frame.bar()->mapTo(&frame.window, QPoint()), frame.bar()->size());
        QVERIFY2(!barArea.intersects(fieldArea), qPrintable(QStringLiteral("bar %1,%2 %3x%4 over field %5,%6 %7x%8")
                                                                .arg(barArea.x())
                                                                .arg(barArea.y())
                                                                .arg(barArea.width())
                                                                .arg(barArea.height())
                                                                .arg(fieldArea.x())
                                                                .arg(fieldArea.y())
                                                                .arg(fieldArea.width())
                                                                .arg(fieldArea.height())));
        QVERIFY(Screens::shoot(
            &frame.window,
            QStringLiteral("llm_chat_failure_notice_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
    }

    void startChipsAndToolbarFit_data() { Screens::addEveryLanguageInBothThemesRows(); }
    // In the page as the window shows it at 1280 (the shell's sidebar left of
    // it): each suggestion chip shows its whole text, or a head that ends at a
    // word, in a chip as wide as it; the toolbar's actions, wider than their
    // strip in English, scroll under a bar drawn in the theme's colours.
    void startChipsAndToolbarFit()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        const auto restoreLook = qScopeGuard([] { Screens::applyLook(false); });
        ChatHarness harness(chatPageOverrides({providers({})}, language));
        harness.show();
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 1022, 689, &page);
        QWidget *start = findPageChild<QWidget>(page, MCPDebugKeys::text::llmMessagesStart);
        QTRY_VERIFY(start && start->isVisible());
        QTRY_VERIFY(findPageChild<QWidget>(page, MCPDebugKeys::text::llmNoProviderButton)->isVisible());
        QVERIFY(Screens::shoot(
            window.get(), QStringLiteral("llm_chat_start_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
        // Takes every tool button in the start area as a chip, so another button placed there
        // would change the count.
        const QList<QToolButton *> chips = start->findChildren<QToolButton *>();
        QCOMPARE(chips.size(), 3);
        for (QToolButton *chip : chips) {
            QVERIFY(chip->isVisible());
            // The tooltip keeps the whole text, which makes it the reference for a label that may
            // have been shortened.
            const QString whole = chip->toolTip();
            QVERIFY2(endsAtLineBreak(chip->text(), whole), qPrintable(chip->text() + QStringLiteral(" of ") + whole));
            // The size hint covers the label as it is now. A narrower chip would clip letters even
            // where the text was cut at a proper place.
            QVERIFY2(
                chip->width() >= chip->sizeHint().width(),
                qPrintable(QStringLiteral("%1: %2 < %3").arg(whole).arg(chip->width()).arg(chip->sizeHint().width())));
            QVERIFY(start->rect().contains(QRect(chip->mapTo(start, QPoint()), chip->size())));
        }

        auto *actions = findPageChild<QScrollArea>(page, MCPDebugKeys::text::llmToolbarActionsViewport);
        QScrollBar *bar = actions->horizontalScrollBar();
        // Where the actions fit their strip there is no bar, and the drawing checks are skipped.
        if (bar->isVisible()) {
            const ScrollbarSettings &look = ThemeContextX::of().scrollbar;
            QVERIFY2(bar->height() <= look.thickness, qPrintable(QString::number(bar->height())));
            // Nothing but the thumb over the toolbar: every pixel lies between
            // the toolbar's colour just below the bar and the thumb over it.
            const QImage shown = window->grab().toImage();
            const QRect area(bar->mapTo(window.get(), QPoint()), bar->size());
            // Every third column is enough to find a stray line or background and saves time; the
            // rows are all checked, as the bar is thin.
            for (int x = area.left(); x <= area.right(); x += 3) {
                const QColor behind = shown.pixelColor(x, area.bottom() + 1);
                const QColor thumb = look.thumb;
                const double a = thumb.alphaF();
                // Works out how light the thumb looks over the toolbar. A thumb of lightness 200
                // at alpha 0.5 over 100 gives 150, so the allowed range is 84 to 166 with the
                // margin of 16.
                const int thumbLightness = qRound(thumb.lightness() * a + behind.lightness() * (1 - a));
                const int low = std::min(behind.lightness(), thumbLightness) - 16;
                const int high = std::max(behind.lightness(), thumbLightness) + 16;
                for (int y = area.top(); y <= area.bottom(); ++y) {
                    const int lightness = shown.pixelColor(x, y).lightness();
                    QVERIFY2(lightness >= low && lightness <= high,
                             qPrintable(QStringLiteral("%1 at %2,%3 outside %4..%5")
                                            .arg(lightness)
                                            .arg(x)
                                            .arg(y)
                                            .arg(low)
                                            .arg(high)));
                }
            }
        }
    }

    // The button leads to the settings and also leaves an informational notice, so the user learns
    // why the list of models is empty.
    void noProviderSaysModelsNeedTheLocalService()
    {
        ChatHarness harness(chatPageOverrides({providers({})}));
        harness.show();
        NavigatedPage shown(harness.container, QSize(1280, 850));
        QSignalSpy locations(&shown.navigator, &Navigator::locationRequested);
        QWidget *button = findPageChild<QWidget>(shown.page, MCPDebugKeys::text::llmNoProviderButton);
        QTRY_VERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(locations.size(), 1);
        QCOMPARE(locations.first().first().toString(), QStringLiteral("/settings"));
        QVERIFY(harness.container.read(appFeedbackProvider));
        QCOMPARE(harness.container.read(appFeedbackProvider)->severity, AppFeedbackSeverity::info);
        // Compared through the translation key, so rewording the text does not break this line;
        // the next check asks only that the local service is named.
        QCOMPARE(harness.container.read(appFeedbackProvider)->message,
                 i18n::tr(&harness.container, QStringLiteral("llm.no_provider.needs_local_service")));
        QVERIFY(harness.container.read(appFeedbackProvider)->message.contains(QStringLiteral("本地处理服务")));
    }
};

APP_TEST(TestChatPage)
#include "test_chat_page.moc"
