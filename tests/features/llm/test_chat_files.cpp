/*
 * Tests how a chat's files are previewed, opened and reported on, with the platform and the run
 * service replaced by fakes. Preview tests write a real temporary file, wrap its path in an
 * artifact, let PreviewWindow show it and wait for the page to go from reading to read or failed.
 * Panel tests go through FilesPage, which streams artifacts into a chat page; a tap or menu action
 * then asks the fake run service for a local path, and the test checks what reached the fake
 * opener and clipboard. Run service replies are scripted after FilesPage is built, since it owns
 * the harness, and before the first tap.
 */
#include "chat_test_fakes.h"

#include "core/debug/keys/llm.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/navigation/navigator.h"
#include "features/llm/presentation/screens/chat_screen_rules.h"
#include "features/llm/ui/pages/document_artifact_preview_page.h"
#include "features/llm/ui/pages/llm_chat_page.h"
#include "features/llm/ui/widgets/chat_project_files.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QtTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

// Stops the whole test program on failure, so callers need no check of their own. The file is
// closed when the local QFile goes out of scope, so its bytes are on disk before the path is used.
QString writeChatFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // write() returns the byte count or -1, so a short write and an error both differ from the
    // size. Empty content passes, as 0 equals 0.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Describes a file without touching the disk: exists is set to true even for a path that is not
// there, which lets tests reach the failed read. With no name given, the page and the tiles fall
// back to the file name in the path.
ArtifactInfo artifactAt(const QString &path, const QString &id = QStringLiteral("a"), const QString &name = {})
{
    ArtifactInfo artifact;
    artifact.id = id;
    artifact.name = name;
    artifact.path = path;
    artifact.exists = true;
    return artifact;
}

// Shows one preview page as the root of its own navigator. The page gets a reference to the
// container, so the harness must be declared before the window and thus outlive it.
struct PreviewWindow
{
    PreviewWindow(ProviderContainer &container, const ArtifactInfo &artifact, QSize size = QSize(900, 600))
    {
        page = new DocumentArtifactPreviewPage(container, artifact);
        navigator.setRoot(page);
        navigator.resize(size);
        navigator.show();
    }
    Navigator navigator;
    DocumentArtifactPreviewPage *page = nullptr;
};

// The chat page at the root of a navigator, showing run artifacts in its files panel.
struct FilesPage
{
    // Sends a message first, because the artifacts arrive on the event stream of a running answer.
    // The fake clock is then moved by hand so that the update reaches the page without real
    // waiting, and the panel is looked up last, once it has had the chance to be built.
    explicit FilesPage(const QList<ArtifactInfo> &artifacts)
        : harness(Screens::languageOverrides(QStringLiteral("zh_CN")))
    {
        harness.show();
        page = new LLMChatPage(harness.container, std::nullopt);
        navigator.setRoot(page);
        navigator.resize(1280, 850);
        navigator.show();
        // Kept in a member, since the send is still running when the constructor returns.
        send.emplace(harness.list().sendMessage(QStringLiteral("hello")));
        drainEvents();
        StreamEvent event = streamEvent(StreamPhase::llmStreaming);
        event.artifacts = artifacts;
        harness.runs.emit(event);
        harness.clock.advance(std::chrono::milliseconds(40));
        drainEvents();
        panel = page->findChild<ChatProjectFilesPanel *>(MCPDebugKeys::llmProjectFilesPanel());
    }
    // Ends the run and lets its last events through while the page, harness and platform are still
    // alive; the members are destroyed after this body.
    ~FilesPage()
    {
        harness.runs.end();
        drainEvents();
    }
    // Finds a tile by the text of one of its labels and gives null when none matches. For the
    // unnamed artifacts used here the title is the last part of the path, so /remote/run.sh is
    // found as run.sh.
    QWidget *tile(const QString &title) const
    {
        for (QWidget *tile : panel->findChildren<QWidget *>(MCPDebugKeys::llmSessionFileTile())) {
            for (QLabel *label : tile->findChildren<QLabel *>()) {
                if (label->text() == title)
                    return tile;
            }
        }
        return nullptr;
    }
    // Gives the menu's actions in order: open or preview, open folder, reveal, copy path. A
    // missing tile, button or menu gives an empty list, so tests that check the size first fail
    // there instead of reading past the end.
    QList<QAction *> actionsOf(const QString &title) const
    {
        QWidget *found = tile(title);
        auto *button = found ? found->findChild<QToolButton *>(MCPDebugKeys::llmSessionFileActions()) : nullptr;
        return button && button->menu() ? button->menu()->actions() : QList<QAction *>{};
    }
    // Empty as long as no notice has been given, which lets tests check that an action stayed
    // quiet.
    std::optional<AppFeedbackEvent> feedback() { return harness.container.read(appFeedbackProvider); }

    // Declared first, so the fake platform is in place before the harness and page are built and
    // goes away after them.
    FakePlatform platform;
    ChatHarness harness;
    Navigator navigator;
    LLMChatPage *page = nullptr;
    ChatProjectFilesPanel *panel = nullptr;
    // Optional because the send can start only in the constructor body, after the page is shown.
    std::optional<Running<MessageSendOutcome>> send;
};

} // namespace

class TestChatFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The upper-case names check that the kind is chosen without regard to letter case, and the
    // empty row that a file of no bytes counts as read and not as failed.
    void previewShowsTextOrMarkdown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("markdown");
        QTest::newRow("upper-case yaml") << QStringLiteral("notes.YML") << QByteArray("a: 1\nb: [2, 3]\n") << false;
        QTest::newRow("upper-case markdown")
            << QStringLiteral("README.MD") << QByteArray("# Title\n\n- item\n") << true;
        QTest::newRow("log") << QStringLiteral("run.log") << QByteArray("line 1\nline 2\n") << false;
        QTest::newRow("empty") << QStringLiteral("empty.txt") << QByteArray() << false;
    }
    void previewShowsTextOrMarkdown()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, markdown);
        QTemporaryDir dir;
        const QString path = writeChatFile(dir, name, content);
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        // The rule that decides on previews has to agree with the page: what is opened below must
        // also be offered.
        QVERIFY(chat_screens::canPreviewArtifact(artifactAt(path)));
        PreviewWindow window(harness.container, artifactAt(path));
        // This looks once, right after the page is built, and expects the read to be pending. The
        // next check runs the event loop until the result is in.
        QCOMPARE(window.page->state(), DocumentArtifactPreviewPage::State::reading);
        QTRY_COMPARE(window.page->state(), DocumentArtifactPreviewPage::State::read);
        QCOMPARE(window.page->shownText(), QString::fromUtf8(content));
        // Which view exists tells the two modes apart, so a plain text file must have no markdown
        // view at all.
        QCOMPARE(window.page->findChild<QTextBrowser *>(MCPDebugKeys::llmDocumentPreviewMarkdown()) != nullptr,
                 markdown);
        QVERIFY(!window.page->truncated());
        // No title: the file name of the open path.
        QCOMPARE(window.page->title(), name);
        if (markdown) {
            auto *view = window.page->findChild<QTextBrowser *>(MCPDebugKeys::llmDocumentPreviewMarkdown());
            QVERIFY(view);
            // The text starts with the heading's words and not with its # mark, so the markdown
            // was rendered and not just shown.
            QVERIFY(view->toPlainText().startsWith(QStringLiteral("Title")));
        } else {
            auto *view = window.page->findChild<QPlainTextEdit *>(MCPDebugKeys::llmDocumentPreviewText());
            QVERIFY(view);
            QVERIFY(view->isReadOnly());
            // What the reader sees: narrow and wide letters and digits take one width.
            const QFontMetricsF metrics(view->font());
            QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
            QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('0')));
            QCOMPARE(view->toPlainText(), QString::fromUtf8(content));
        }
        auto *folder = window.page->findChild<QToolButton *>(MCPDebugKeys::llmDocumentPreviewOpenDirectory());
        // The path lies in a temporary directory, so there is a folder to open, unlike the bare
        // name in previewButtonsAndFailure.
        QVERIFY(folder->isEnabled());
    }

    // These paths need not exist, as the answer depends on the extension: none at all counts as
    // not previewable, and a.Json passes in mixed case.
    void previewIsOnlyForTextKinds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("previewable");
        QTest::newRow("pdf") << QStringLiteral("/x/a.pdf") << false;
        QTest::newRow("no extension") << QStringLiteral("/x/Makefile") << false;
        QTest::newRow("json") << QStringLiteral("/x/a.Json") << true;
        QTest::newRow("mermaid") << QStringLiteral("/x/a.mermaid") << true;
    }
    void previewIsOnlyForTextKinds()
    {
        QFETCH(QString, path);
        QFETCH(bool, previewable);
        QCOMPARE(chat_screens::canPreviewArtifact(artifactAt(path)), previewable);
    }

    // After a failed read the page must stay useful: it shows the error in place of the text, and
    // copying the path or opening the system app still work.
    void previewButtonsAndFailure()
    {
        FakePlatform platform;
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        // A bare name: no folder to open.
        ArtifactInfo artifact =
            artifactAt(QStringLiteral("missing-notes.txt"), QStringLiteral("m"), QStringLiteral("我的笔记"));
        PreviewWindow window(harness.container, artifact);
        QTRY_COMPARE(window.page->state(), DocumentArtifactPreviewPage::State::failed);
        // Only the opening words are fixed; what follows depends on the error. A mismatch prints
        // the full message.
        QVERIFY2(window.page->shownText().startsWith(QStringLiteral("无法读取文件：")),
                 qPrintable(window.page->shownText()));
        // The artifact has a name here, and it wins over the file name.
        QCOMPARE(window.page->title(), QStringLiteral("我的笔记"));
        auto *folder = window.page->findChild<QToolButton *>(MCPDebugKeys::llmDocumentPreviewOpenDirectory());
        QVERIFY(!folder->isEnabled());
        window.page->findChild<QToolButton *>(MCPDebugKeys::llmDocumentPreviewCopyPath())->click();
        QCOMPARE(platform.clipboard->currentText, QStringLiteral("missing-notes.txt"));
        window.page->findChild<QToolButton *>(MCPDebugKeys::llmDocumentPreviewOpenSystemApp())->click();
        QTRY_COMPARE(platform.opener->openedFiles, QStringList{QStringLiteral("missing-notes.txt")});
    }

    // The bytes FF and FE do not occur in valid UTF-8, so the read has to fail instead of showing
    // replacement characters. The space after \xfe also ends the escape; a b right behind it would
    // be taken as a further hex digit.
    void invalidUtf8FailsTheRead()
    {
        QTemporaryDir dir;
        const QString path = writeChatFile(dir, QStringLiteral("bad.txt"), QByteArray("ok \xff\xfe bytes"));
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        PreviewWindow window(harness.container, artifactAt(path));
        QTRY_COMPARE(window.page->state(), DocumentArtifactPreviewPage::State::failed);
    }

    void largeLogIsCutAtFourMiB()
    {
        QTemporaryDir dir;
        // Three-byte characters, so the 4 MiB mark falls inside one; the rest of the
        // 200 MB is a hole the reader never reaches.
        QByteArray line = QStringLiteral("日志行 %1\n").arg(QStringLiteral("x")).toUtf8();
        // A line is 12 bytes: three characters of three bytes, a space, an x and a newline. 4 MiB
        // is 4194304 = 349525 * 12 + 4, so the mark falls one byte into the second character of a
        // line.
        QByteArray head;
        // 5 MiB of real lines reach past the cut, so the text shown can be compared with head
        // alone.
        while (head.size() < 5 * 1024 * 1024)
            head += line;
        const QString path = writeChatFile(dir, QStringLiteral("huge.log"), head);
        QFile::resize(path, 200ll * 1024 * 1024);
        ChatHarness harness(Screens::languageOverrides(QStringLiteral("zh_CN")));
        PreviewWindow window(harness.container, artifactAt(path));
        QList<DocumentArtifactPreviewPage::State> seen;
        QTimer ticker;
        ticker.setInterval(0);
        // With an interval of 0 the timer fires on each turn of the event loop and notes the state
        // it finds. A read that blocked this thread would leave no reading state in the list.
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { seen << window.page->state(); });
        ticker.start();
        QTRY_COMPARE(window.page->state(), DocumentArtifactPreviewPage::State::read);
        ticker.stop();
        // The UI thread kept running its timers while the worker read.
        QVERIFY(seen.contains(DocumentArtifactPreviewPage::State::reading));
        QVERIFY(window.page->truncated());
        const QByteArray shown = window.page->shownText().toUtf8();
        QVERIFY(shown.size() <= chat_screens::kPreviewMaxBytes);
        // A cut character gives up at most three bytes, since UTF-8 uses four at most. Here one
        // byte is dropped: 4194303 is still above the limit less 4.
        QVERIFY(shown.size() > chat_screens::kPreviewMaxBytes - 4);
        // A plain prefix: nothing was replaced or added where the text was cut.
        QVERIFY(head.startsWith(shown));
        auto *note = window.page->findChild<QLabel *>(MCPDebugKeys::llmDocumentPreviewTruncated());
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("文件较大，仅显示前 4.0 MB"));
        QVERIFY(Screens::shoot(&window.navigator, QStringLiteral("llm_document_preview_truncated_zh_CN.png")));
    }

    // The artifacts carry /remote paths while the run service answers with local ones. A local
    // path in the opener or clipboard therefore proves that the action resolved the artifact
    // first.
    void fileActionsResolveFirst()
    {
        QTemporaryDir dir;
        const QString notes = writeChatFile(dir, QStringLiteral("notes.YML"), "a: 1\n");
        const QString script = writeChatFile(dir, QStringLiteral("run.sh"), "#!/bin/sh\necho hi\n");
        const QString report = writeChatFile(dir, QStringLiteral("report.pdf"), "%PDF-1.4\n");
        const QString launcher = writeChatFile(dir, QStringLiteral("tool.desktop"), "[Desktop Entry]\n");
        FilesPage files({artifactAt(QStringLiteral("/remote/notes.YML"), QStringLiteral("n")),
                         artifactAt(QStringLiteral("/remote/run.sh"), QStringLiteral("r")),
                         artifactAt(QStringLiteral("/remote/report.pdf"), QStringLiteral("p")),
                         artifactAt(QStringLiteral("/remote/tool.desktop"), QStringLiteral("d"))});
        FakeRunService &runs = files.harness.runs;
        runs.artifactPaths = {{QStringLiteral("n"), notes},
                              {QStringLiteral("r"), script},
                              {QStringLiteral("p"), report},
                              {QStringLiteral("d"), launcher}};
        // The folder is looked up apart from the file; only the report needs one, as its folder
        // action is the only one triggered.
        runs.artifactDirectories = {{QStringLiteral("p"), dir.path()}};
        QVERIFY(files.panel->isVisible());
        QCOMPARE(sessionFileTileCount(files.panel), 4);

        // A tap on a text kind opens the preview of the resolved copy.
        QTest::mouseClick(files.tile(QStringLiteral("notes.YML")), Qt::LeftButton);
        QTRY_COMPARE(files.navigator.depth(), 2);
        // One access for one tap: the id, then what was asked for.
        QCOMPARE(runs.artifactAccess, QStringList{QStringLiteral("n:file")});
        auto *preview = qobject_cast<DocumentArtifactPreviewPage *>(files.navigator.top());
        QVERIFY(preview);
        QTRY_COMPARE(preview->shownText(), QStringLiteral("a: 1\n"));
        files.navigator.pop();
        // The chat page must be on top again before its tiles are clicked further down.
        QTRY_COMPARE(files.navigator.depth(), 1);

        QList<QAction *> reportActions = files.actionsOf(QStringLiteral("report.pdf"));
        QCOMPARE(reportActions.size(), 4);
        QCOMPARE(reportActions.at(0)->text(), QStringLiteral("打开"));
        QCOMPARE(files.actionsOf(QStringLiteral("notes.YML")).at(0)->text(), QStringLiteral("预览"));
        // Actions finish asynchronously, so each is waited for before the next starts.
        reportActions.at(0)->trigger();
        QTRY_COMPARE(files.platform.opener->openedFiles, QStringList{report});
        reportActions.at(1)->trigger();
        QTRY_COMPARE(files.platform.opener->openedDirectories, QStringList{dir.path()});
        reportActions.at(2)->trigger();
        QTRY_COMPARE(files.platform.opener->revealedPaths, QStringList{report});
        reportActions.at(3)->trigger();
        QTRY_COMPARE(files.platform.clipboard->currentText, report);

        // Scripts and launchers are shown in the file manager, never run.
        files.actionsOf(QStringLiteral("run.sh")).at(0)->trigger();
        // The report's reveal is already in the list, so the script makes it two and the launcher
        // three.
        QTRY_COMPARE(files.platform.opener->revealedPaths.size(), 2);
        QCOMPARE(files.platform.opener->revealedPaths.last(), script);
        QTest::mouseClick(files.tile(QStringLiteral("tool.desktop")), Qt::LeftButton);
        QTRY_COMPARE(files.platform.opener->revealedPaths.size(), 3);
        QCOMPARE(files.platform.opener->revealedPaths.last(), launcher);
        // Still just the report: neither the script nor the launcher was opened.
        QCOMPARE(files.platform.opener->openedFiles, QStringList{report});
        QVERIFY(files.platform.opener->openedUrls.isEmpty());

        // No id (the stream drops such artifacts; a stored message may hold one): inert.
        const int asked = int(runs.artifactAccess.size());
        // The path is a real, readable file, so the missing id is the sole reason for nothing to
        // happen.
        ArtifactInfo noId = artifactAt(notes, QString());
        for (SessionFileAction action : {SessionFileAction::open, SessionFileAction::openFolder,
                                         SessionFileAction::reveal, SessionFileAction::copyPath}) {
            auto run = runSessionFileAction(QPointer<QWidget>(files.panel), files.harness.container, noId, action);
            Running<void> running(std::move(run));
            // Done with no event loop turn in between, so the task ended without waiting for
            // anything.
            QVERIFY(running.done());
        }
        QCOMPARE(int(runs.artifactAccess.size()), asked);
        QVERIFY(!files.feedback());
    }

    // An error while resolving must reach the user as a notice, and the opener must not be called
    // with the unresolved path.
    void failedResolveShowsANotice()
    {
        FilesPage files({artifactAt(QStringLiteral("/remote/report.pdf"), QStringLiteral("p"))});
        // Set once the page is up, so that just the action's own lookup fails.
        files.harness.runs.artifactAccessError = failure(QStringLiteral("no access"));
        QList<QAction *> actions = files.actionsOf(QStringLiteral("report.pdf"));
        QCOMPARE(actions.size(), 4);
        actions.at(2)->trigger();
        QTRY_VERIFY(files.feedback());
        QCOMPARE(files.feedback()->severity, AppFeedbackSeverity::error);
        QVERIFY2(files.feedback()->message.startsWith(QStringLiteral("文件操作失败：")),
                 qPrintable(files.feedback()->message));
        QVERIFY(files.platform.opener->revealedPaths.isEmpty());
    }
};

// The test class is defined in this source file, so its moc output has to be included after it.
APP_TEST(TestChatFiles)
#include "test_chat_files.moc"
