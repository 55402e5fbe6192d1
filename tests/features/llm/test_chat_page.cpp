#include "chat_test_fakes.h"

#include "core/connection/connection_provider.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/widgets/cards/feature_guide_card.h"
#include "features/llm/presentation/providers/messages/conversation_recovery_provider.h"
#include "support/log_capture.h"
#include "features/llm/ui/pages/llm_chat_page.h"
#include "features/llm/ui/widgets/chat_project_files.h"
#include "support/app_test.h"
#include "support/screens.h"

#include <QtTest/QtTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

// The page in a top-level window of the given size, shown and laid out.
std::unique_ptr<QWidget> openPage(ProviderContainer &container, int width, int height, LLMChatPage **page)
{
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    *page = new LLMChatPage(container, QStringLiteral("hello"), window.get());
    layout->addWidget(*page);
    window->resize(width, height);
    window->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return window;
}

class ConnectionSwitch final : public ConnectionNotifier
{
public:
    NodeAgentConnectionState build() override { return {}; }
    void set(NodeAgentConnectionStatus status)
    {
        NodeAgentConnectionState next;
        next.status = status;
        setState(next);
    }
};

template <typename T>
T *find(QWidget *root, const char *name)
{
    return root->findChild<T *>(QString::fromLatin1(name));
}

}  // namespace

class TestChatPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void frameFollowsWidth()
    {
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        harness.show();
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 1280, 850, &page);
        QCOMPARE(page->initialPrompt(), std::optional<QString>(QStringLiteral("hello")));
        QWidget *sidebar = find<QWidget>(page, "llm_task_sidebar");
        QVERIFY(page->sidebarInline());
        QVERIFY(sidebar->isVisible());
        QCOMPARE(sidebar->width(), 320);
        QVERIFY(find<QWidget>(page, "llm_new_task")->isEnabled());
        QCOMPARE(find<QLabel>(page, "llm_session_title")->text(), harness.container.read(currentProjectProvider)
                                                                      .valueOrNull()->value().title);
        QVERIFY(!find<QWidget>(page, "llm_save_result")->isEnabled());
        // Toolbar full width 960 is wide.
        QVERIFY(page->isToolbarWide());
        auto *toggle = find<QToolButton>(page, "llm_task_sidebar_toggle");
        QCOMPARE(toggle->toolTip(), QStringLiteral("隐藏项目列表"));
        toggle->click();
        QVERIFY(!sidebar->isVisible());
        QCOMPARE(toggle->toolTip(), QStringLiteral("显示项目列表"));
        toggle->click();
        QVERIFY(sidebar->isVisible());
        auto *guide = find<FeatureGuideCard>(page, "llm_workspace_guide");
        QVERIFY(guide);
        QVERIFY(guide->isExpanded());

        window->resize(899, 850);
        QCoreApplication::processEvents();
        QVERIFY(!page->sidebarInline());
        QVERIFY(!sidebar->isVisible());
        QVERIFY(!page->isToolbarWide());
        QCOMPARE(find<QScrollArea>(page, "llm_toolbar_actions_viewport")->maximumWidth(), 260);
        // A narrow page offers no inline toggle.
        toggle->click();
        QVERIFY(!sidebar->isVisible());
    }

    void guideStartsCollapsedAndStaysClosed()
    {
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        harness.show();
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 759, 900, &page);
        auto *guide = find<FeatureGuideCard>(page, "llm_workspace_guide");
        QVERIFY(guide);
        QVERIFY(!guide->isExpanded());
        QVERIFY(page->guideShown());
        auto *close = guide->findChildren<QToolButton *>().last();
        close->click();
        QCoreApplication::processEvents();
        QVERIFY(!page->guideShown());
        window->hide();
        window->show();
        QCoreApplication::processEvents();
        QVERIFY(!page->guideShown());
    }

    void reconnectRecoversOnce()
    {
        LogCapture log;
        auto connection = std::make_shared<ConnectionSwitch>();
        int runs = 0;
        const ConversationRecovery failing = [&runs]() -> QCoro::Task<> {
            ++runs;
            throw StateError(QStringLiteral("recovery broke"));
            co_return;
        };
        ChatHarness harness({connectionNotifierProvider.overrideWith([connection] { return connection; }),
                             conversationRecoveryProvider.overrideWithValue(failing)});
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 1000, 700, &page);
        QCOMPARE(runs, 0);
        connection->set(NodeAgentConnectionStatus::connected);
        QCOMPARE(runs, 1);
        connection->set(NodeAgentConnectionStatus::connected);
        QCOMPARE(runs, 1);
        const QStringList lines = log.settledLinesWith(QStringLiteral("重连后恢复 AI 会话失败: recovery broke"));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(QStringLiteral("LLM-Recovery")));
    }

    void filesPanelFollowsTheList()
    {
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        harness.show();
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 1280, 850, &page);
        auto *button = find<ChatProjectFilesButton>(page, "llm_project_files_button");
        auto *panel = find<ChatProjectFilesPanel>(page, "llm_project_files_panel");
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->toolTip(), QStringLiteral("本次聊天暂无文件"));
        QVERIFY(!panel->isVisible());

        Running<MessageSendOutcome> send(harness.list().sendMessage(QStringLiteral("hello")));
        drainEvents();
        StreamEvent withArtifacts = streamEvent(StreamPhase::llmStreaming);
        ArtifactInfo report;
        report.id = QStringLiteral("a1");
        report.path = QStringLiteral("/w/report.JSON");
        report.sizeBytes = 5000;
        report.exists = true;
        ArtifactInfo noPath;
        noPath.id = QStringLiteral("a2");
        withArtifacts.artifacts = {report, noPath};
        harness.runs.emit(withArtifacts);
        QCoreApplication::processEvents();
        // A run's first artifacts open the panel, before the list shows them.
        QVERIFY(harness.container.read(chatProjectFilesVisibleProvider));
        harness.clock.advance(std::chrono::milliseconds(40));
        drainEvents();
        QVERIFY(harness.container.read(chatProjectFilesVisibleProvider));
        QVERIFY(panel->isVisible());
        button->click();
        QCoreApplication::processEvents();
        QVERIFY(!panel->isVisible());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->fileCount(), 1);
        QCOMPARE(button->toolTip(), QStringLiteral("显示文件"));
        button->click();
        QCoreApplication::processEvents();
        QVERIFY(harness.container.read(chatProjectFilesVisibleProvider));
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->tileCount(), 1);
        QVERIFY(!panel->isCompact());
        // Conversation area 960: beside, 0.28 × 960.
        QCOMPARE(panel->width(), 300);
        QVERIFY(Screens::shoot(window.get(), QStringLiteral("llm_chat_page_files_zh_CN.png")));

        window->resize(880, 600);
        QCoreApplication::processEvents();
        QVERIFY(panel->isCompact());
        QVERIFY(panel->height() <= 180);
        QVERIFY(Screens::shoot(window.get(), QStringLiteral("llm_chat_page_files_880_zh_CN.png")));

        // An emptied list closes the panel after the pass that saw no files.
        harness.runs.end();
        drainEvents();
        QVERIFY(send.done());
        harness.list().clearMessages();
        QTRY_VERIFY(!harness.container.read(chatProjectFilesVisibleProvider));
        QVERIFY(!panel->isVisible());
    }

    void newTaskChoosesAWorkspace()
    {
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        llmpb::Project work = projectRecord(QStringLiteral("Work.1"));
        work.mutable_workspace()->set_path("/home/u/work/");
        llmpb::Project blank = projectRecord(QStringLiteral("b"));
        blank.set_title("Blank");
        blank.mutable_workspace()->set_path("   ");
        harness.projects.pages = {projectPage({work, blank})};
        harness.show();
        harness.container.notifier(currentProjectProvider).clear();
        LLMChatPage *page = nullptr;
        auto window = openPage(harness.container, 1280, 850, &page);
        find<QToolButton>(page, "llm_new_task")->click();
        QCoreApplication::processEvents();
        auto *dialog = page->findChild<QDialog *>(QStringLiteral("llm_choose_workspace_dialog"));
        QVERIFY(dialog);
        auto *workRow = dialog->findChild<QToolButton *>(QStringLiteral("llm_new_task_workspace_work_1"));
        QVERIFY(workRow);
        QCOMPARE(workRow->text(), QStringLiteral("work"));
        QCOMPARE(dialog->findChild<QToolButton *>(QStringLiteral("llm_new_task_workspace_b"))->text(),
                 QStringLiteral("Blank"));
        harness.threads.createError = failure(QStringLiteral("no threads here"));
        workRow->click();
        drainEvents();
        QCOMPARE(harness.threads.creates.size(), 1);
        QCOMPARE(harness.threads.creates.first().title, QStringLiteral("新任务"));
        QVERIFY(harness.container.read(appFeedbackProvider));
        QVERIFY2(harness.container.read(appFeedbackProvider)->message.contains(QStringLiteral("新建任务失败")),
                 qPrintable(harness.container.read(appFeedbackProvider)->message));
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        ChatHarness harness(Screens::languageOverrides(language));
        harness.show();
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        for (const QSize size : {QSize(1280, 850), QSize(800, 600)}) {
            LLMChatPage *page = nullptr;
            auto window = openPage(harness.container, size.width(), size.height(), &page);
            QVERIFY(Screens::shoot(window.get(), QStringLiteral("llm_chat_page_%1x%2_%3.png")
                                                     .arg(size.width())
                                                     .arg(size.height())
                                                     .arg(suffix)));
        }
        Screens::applyLook(false);
    }
};

APP_TEST(TestChatPage)
#include "test_chat_page.moc"
