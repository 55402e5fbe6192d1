/*
 * Checks the free functions in chat_screens that decide what a chat screen shows: panel widths,
 * toolbar limits, workspace and Git texts, file lists, file icons and text previews. Qt Test calls
 * the private slots, and a slot with a partner ending in _data runs once for each row that partner
 * adds. Inputs are plain structs built in memory, so no widget is created; just the preview test
 * touches the disk, inside a temporary directory. Expected Chinese texts rely on one shared
 * I18nService without tables, while a single test builds its own English one.
 */
#include "base/errors.h"
#include "core/i18n/i18n_service.h"
#include "features/llm/presentation/providers/execution_route_controller.h"
#include "features/llm/presentation/screens/chat_screen_rules.h"
#include "support/app_test.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

namespace {

// No tables: every text is its built-in (zh_CN) fallback.
const I18nService kChatScreenFallbacks;

// Leaves name and fallbackPath at their defaults, so titles and display paths come from the path
// unless a test sets those fields itself. The file need not be on disk: exists is merely a flag
// here.
ArtifactInfo sessionArtifact(const QString &id, const QString &path, qint64 size = 0, bool exists = true)
{
    ArtifactInfo a;
    a.id = id;
    a.path = path;
    a.sizeBytes = size;
    a.exists = exists;
    return a;
}

ChatMessage withArtifacts(QList<ArtifactInfo> artifacts)
{
    ChatMessage m;
    m.artifacts = std::move(artifacts);
    return m;
}

} // namespace

// Rows reach a test through QFETCH, which copies a column into a local variable, and QTEST, which
// compares a value with the named column. Both look columns up by string at run time, and the
// fetched type must equal the one given to addColumn.
class TestChatScreenRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageWidths_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("inline_");
        QTest::addColumn<bool>("drawer");
        QTest::addColumn<double>("sidebar");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<double>("sidePanel");
        // 899 and 900 pin the breakpoint: at 900 the sidebar is inline and the side panel sits
        // beside the chat, one pixel less gives the drawer. The widths fit a share of the page
        // held between bounds: at 1200, 26% gives 312 and 28% gives 336; at 900 those shares would
        // be 234 and 252, so the minimums 240 and 300 apply; at 2000 the maximums 320 and 420 do.
        QTest::newRow("900") << 900.0 << true << false << 240.0 << true << 300.0;
        QTest::newRow("899") << 899.0 << false << true << 240.0 << false << 300.0;
        QTest::newRow("1200") << 1200.0 << true << false << 312.0 << true << 336.0;
        QTest::newRow("2000") << 2000.0 << true << false << 320.0 << true << 420.0;
    }
    void pageWidths()
    {
        QFETCH(double, width);
        QTEST(chat_screens::sidebarInline(true, width), "inline_");
        // With false as first argument the sidebar must not be inline at any tested width, even
        // where the row expects inline for true.
        QVERIFY(!chat_screens::sidebarInline(false, width));
        QTEST(chat_screens::hasSidebarDrawer(width), "drawer");
        QTEST(chat_screens::sidebarWidth(width), "sidebar");
        QTEST(chat_screens::sidePanelBeside(width), "beside");
        QTEST(chat_screens::sidePanelWidth(width), "sidePanel");
    }

    void guideAndToolbar_data()
    {
        QTest::addColumn<double>("fullWidth");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<double>("limit");
        // The limits fit an available width A of fullWidth minus 24, as the last two row names
        // show. For wide toolbars it is 48% of A: 1000 gives 976 and then 468.48, while A=1200
        // would give 576 and is capped at 520. Below the 900 breakpoint 260 is the ceiling, and a
        // narrow A=300 leaves 152.
        QTest::newRow("1000") << 1000.0 << true << 468.48;
        QTest::newRow("900") << 900.0 << true << 420.48;
        QTest::newRow("899") << 899.0 << false << 260.0;
        QTest::newRow("700") << 700.0 << false << 260.0;
        QTest::newRow("A=300") << 324.0 << false << 152.0;
        QTest::newRow("A=1200") << 1224.0 << true << 520.0;
    }
    void guideAndToolbar()
    {
        QFETCH(double, fullWidth);
        QTEST(chat_screens::toolbarWide(fullWidth), "wide");
        QFETCH(double, limit);
        // The products are not exact in binary floating point, hence the fuzzy comparison; the
        // message prints the actual limit on failure, which QVERIFY alone would not.
        QVERIFY2(qFuzzyCompare(chat_screens::toolbarActionsViewportLimit(fullWidth), limit),
                 qPrintable(QString::number(chat_screens::toolbarActionsViewportLimit(fullWidth))));
        // Both dimensions must be large enough: 760 by 760 passes, a width of 759 fails despite
        // the height of 900, and a height of 700 fails despite the width of 1200. These checks use
        // no row data and simply repeat for each row.
        QVERIFY(chat_screens::guideStartsExpanded(760, 760));
        QVERIFY(!chat_screens::guideStartsExpanded(759, 900));
        QVERIFY(!chat_screens::guideStartsExpanded(1200, 700));
    }

    void executionRouteActivity()
    {
        QVERIFY(!chat_screens::hasExecutionRouteWorkspaceActivity(nullptr));
        ExecutionRouteViewState state;
        // The receipt list is still empty here, so the phase alone has to count as activity.
        for (ExecutionRoutePhase phase :
             {ExecutionRoutePhase::loading, ExecutionRoutePhase::reconciling, ExecutionRoutePhase::failed}) {
            state.phase = phase;
            QVERIFY(chat_screens::hasExecutionRouteWorkspaceActivity(&state));
        }
        state.phase = ExecutionRoutePhase::ready;
        QVERIFY(!chat_screens::hasExecutionRouteWorkspaceActivity(&state));
        // The phase stays ready, so this shows that one receipt is enough to turn the result from
        // false to true.
        state.receipts.append(ExecutionRouteReceiptView{});
        QVERIFY(chat_screens::hasExecutionRouteWorkspaceActivity(&state));
    }

    void workspaceName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // clang-format off
        QTest::newRow("trailing slash") << "/home/u/work/" << "work";
        QTest::newRow("windows") << "C:\\Users\\u\\proj" << "proj";
        // A blank path and a bare root have no last folder name to show, so both fall back to the
        // project title set in the test.
        QTest::newRow("blank") << "   " << "标题";
        QTest::newRow("root") << "/" << "标题";
        // clang-format on
    }
    void workspaceName()
    {
        QFETCH(QString, path);
        ChatProject project;
        project.title = QStringLiteral("标题");
        project.workspace.path = path;
        QTEST(chat_screens::workspaceDisplayName(project), "name");
    }

    void gitLine_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("head");
        QTest::addColumn<int>("failure"); // -1: none
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("dirty") << int(WorkspaceGitState::dirty) << "dev" << "" << -1 << "dev · 3 changed";
        // The head is shortened to seven characters, so 0123456789 becomes 0123456. An empty head
        // drops the separator too, as the next row shows.
        QTest::newRow("ready long head") << int(WorkspaceGitState::ready) << "main" << "0123456789" << -1
                                         << "main · 0123456";
        QTest::newRow("ready no head") << int(WorkspaceGitState::ready) << "main" << "" << -1 << "main";
        QTest::newRow("unknown, no branch") << int(WorkspaceGitState::unknown) << "" << "abc" << -1 << "git";
        QTest::newRow("error 1005") << int(WorkspaceGitState::error) << "dev" << "" << 1005
                                    << "无法读取工作区 Git 仓库，请检查工作区设置（诊断编号：QX-1005）";
        QTest::newRow("error 3006") << int(WorkspaceGitState::error) << "dev" << "" << 3006
                                    << "无法访问工作区，请检查文件夹权限（诊断编号：QX-3006）";
        // Without a failure code, and with code 1 in the next row, the general text appears with
        // QX-2000; the 1 itself is not printed.
        QTest::newRow("error none") << int(WorkspaceGitState::error) << "dev" << "" << -1
                                    << "暂时无法读取工作区 Git 状态，请稍后重试（诊断编号：QX-2000）";
        QTest::newRow("error success") << int(WorkspaceGitState::error) << "dev" << "" << 1
                                       << "暂时无法读取工作区 Git 状态，请稍后重试（诊断编号：QX-2000）";
        // clang-format on
    }
    void gitLine()
    {
        QFETCH(int, state);
        QFETCH(int, failure);
        WorkspaceInfo workspace;
        workspace.gitState = WorkspaceGitState(state);
        QFETCH(QString, branch);
        QFETCH(QString, head);
        workspace.branch = branch;
        workspace.head = head;
        // Set for every row, yet the count appears in the expected text of the dirty row alone, so
        // the other states must ignore it.
        workspace.changedFileCount = 3;
        // For -1 the failureCode keeps its default, which is how a row expresses that no failure
        // was recorded.
        if (failure >= 0)
            workspace.failureCode = static_cast<LlmErrorCode>(failure);
        QTEST(chat_screens::workspaceGitLine(kChatScreenFallbacks, workspace), "text");
    }

    void translatedFailureFillsCode()
    {
        // Supplies just the wrapper and the internal message, so code 42 must resolve to the
        // latter. The code is padded to four digits, giving QX-0042, and both placeholders of the
        // translated pattern are filled.
        const I18nService english({{QStringLiteral("llm.workspace.failure.with_diagnostic"),
                                    QStringLiteral("{message} (diagnostic ID: {code})")},
                                   {QStringLiteral("llm.workspace.failure.internal"), QStringLiteral("Later")}},
                                  tessaramundelion::common::LANGUAGE_EN_US);
        QCOMPARE(chat_screens::localizedWorkspaceFailureMessage(english, 42),
                 QStringLiteral("Later (diagnostic ID: QX-0042)"));
    }

    void sessionFiles()
    {
        // Shares its path with artifact 1 but arrives in a later message, so it must replace that
        // one. Its name would sort after b.md, yet it is expected before it: the order follows the
        // file name in the path, not the name field.
        ArtifactInfo later = sessionArtifact(QStringLiteral("2"), QStringLiteral("/x/a.md"), 10);
        later.name = QStringLiteral("later");
        const QList<ChatMessage> messages = {
            withArtifacts({sessionArtifact(QStringLiteral("1"), QStringLiteral("/x/a.md")),
                           sessionArtifact(QStringLiteral("3"), QStringLiteral("C:\\out\\b.md")),
                           sessionArtifact(QStringLiteral("4"), QString())}),
            withArtifacts({later, sessionArtifact(QStringLiteral("5"), QStringLiteral("/y/B.txt"))}),
        };
        const QList<ArtifactInfo> files = chat_screens::collectSessionFiles(messages);
        QStringList order;
        for (const ArtifactInfo &file : files)
            order << file.id;
        // Upper case sorts first; the same path keeps the later artifact; no path is not listed.
        QCOMPARE(order, (QStringList{QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("3")}));
        // The index is valid because a failed QCOMPARE above returns from the test first.
        QCOMPARE(files[1].name, QStringLiteral("later"));
        QVERIFY(chat_screens::collectSessionFiles({withArtifacts({})}).isEmpty());
    }

    void metaLine_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("meta");
        // Sizes are divided by 1024 and shown with one decimal: 5000 / 1024 is 4.88, hence 4.9 KB.
        // The type label is the upper-case extension and is left out when there is none; a size of
        // zero is left out as well.
        QTest::newRow("json") << "report.JSON" << qint64(5000) << true << "JSON · 4.9 KB";
        QTest::newRow("mb") << "/a/movie" << qint64(3500000) << true << "3.3 MB";
        QTest::newRow("unconfirmed pdf") << "x.pdf" << qint64(2048) << false << "PDF · 2.0 KB · 未确认";
        QTest::newRow("zero") << "x.txt" << qint64(0) << true << "TXT";
        QTest::newRow("1023") << "x" << qint64(1023) << true << "1023 B";
        QTest::newRow("1024") << "x" << qint64(1024) << true << "1.0 KB";
        // The unit is picked from the byte count before rounding, so one byte below a megabyte
        // still reads 1024.0 KB rather than 1.0 MB.
        QTest::newRow("1048575") << "x" << qint64(1048575) << true << "1024.0 KB";
        QTest::newRow("1048576") << "x" << qint64(1048576) << true << "1.0 MB";
    }
    void metaLine()
    {
        QFETCH(QString, path);
        QFETCH(qint64, size);
        QFETCH(bool, exists);
        QTEST(chat_screens::sessionFileMetaText(kChatScreenFallbacks,
                                                sessionArtifact(QStringLiteral("1"), path, size, exists)),
              "meta");
    }

    void titles()
    {
        ArtifactInfo a = sessionArtifact(QStringLiteral("1"), QStringLiteral("D:\\r\\out.md"));
        QCOMPARE(chat_screens::sessionFileTitle(kChatScreenFallbacks, a), QStringLiteral("out.md"));
        // An explicit name wins over the file name taken from the path; with neither, the
        // placeholder text is used.
        a.name = QStringLiteral("Report");
        QCOMPARE(chat_screens::sessionFileTitle(kChatScreenFallbacks, a), QStringLiteral("Report"));
        QCOMPARE(chat_screens::sessionFileTitle(kChatScreenFallbacks, ArtifactInfo{}), QStringLiteral("未命名文件"));
        ArtifactInfo alternative;
        alternative.fallbackPath = QStringLiteral("/alt/x");
        QCOMPARE(chat_screens::sessionFileDisplayPath(alternative), QStringLiteral("/alt/x"));
    }

    void icons_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<bool>("systemOpens");
        QTest::newRow("pdf") << "a.pdf" << int(chat_screens::SessionFileKind::pdf) << false << false << true;
        // Upper-case extensions here and in the next row check that matching ignores case. Of the
        // previewable types, just this one is rendered as Markdown.
        QTest::newRow("notes.MD") << "notes.MD" << int(chat_screens::SessionFileKind::article) << true << true << true;
        QTest::newRow("notes.YML") << "notes.YML" << int(chat_screens::SessionFileKind::data) << true << false << true;
        QTest::newRow("docx") << "a.docx" << int(chat_screens::SessionFileKind::document) << false << false << true;
        QTest::newRow("csv") << "a.csv" << int(chat_screens::SessionFileKind::table) << false << false << true;
        QTest::newRow("pptx") << "a.pptx" << int(chat_screens::SessionFileKind::slides) << false << false << true;
        QTest::newRow("mermaid") << "a.mermaid" << int(chat_screens::SessionFileKind::diagram) << true << false << true;
        QTest::newRow("svg") << "a.svg" << int(chat_screens::SessionFileKind::image) << false << false << true;
        QTest::newRow("7z") << "a.7z" << int(chat_screens::SessionFileKind::archive) << false << false << true;
        // Preview and system opening are independent: a log can be previewed but is not handed to
        // the system, while a pdf is the reverse. Scripts, desktop entries and files without an
        // extension get neither.
        QTest::newRow("log") << "/v/run.log" << int(chat_screens::SessionFileKind::generic) << true << false << false;
        QTest::newRow("run.sh") << "run.sh" << int(chat_screens::SessionFileKind::generic) << false << false << false;
        QTest::newRow("desktop") << "x.desktop" << int(chat_screens::SessionFileKind::generic) << false << false
                                 << false;
        QTest::newRow("none") << "/bin/tool" << int(chat_screens::SessionFileKind::generic) << false << false << false;
    }
    void icons()
    {
        QFETCH(QString, path);
        const ArtifactInfo a = sessionArtifact(QStringLiteral("1"), path);
        QTEST(int(chat_screens::sessionFileIcon(a).kind), "kind");
        QTEST(chat_screens::canPreviewArtifact(a), "preview");
        QTEST(chat_screens::previewsAsMarkdown(a.openPath()), "markdown");
        QTEST(chat_screens::systemMayOpenArtifact(a), "systemOpens");
    }

    void previewRead()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("a.log"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // "ab" then a three-byte character that the limit of 4 cuts in half.
        file.write(QByteArray("ab") + QStringLiteral("中").toUtf8() + QByteArray("z"));
        // Closing flushes the buffered bytes, so the reads below see the whole file.
        file.close();
        const chat_screens::PreviewText whole = chat_screens::readPreviewText(path, 100);
        QCOMPARE(whole.text, QStringLiteral("ab中z"));
        QVERIFY(!whole.truncated);
        const chat_screens::PreviewText cut = chat_screens::readPreviewText(path, 4);
        QCOMPARE(cut.text, QStringLiteral("ab"));
        QVERIFY(cut.truncated);
        // Five bytes end exactly after the three-byte character, so it is kept, but the sixth
        // byte, z, is still unread and the text counts as truncated.
        const chat_screens::PreviewText exact = chat_screens::readPreviewText(path, 5);
        QCOMPARE(exact.text, QStringLiteral("ab中"));
        QVERIFY(exact.truncated);
        QVERIFY_THROWS_EXCEPTION(FileSystemError,
                                 chat_screens::readPreviewText(dir.filePath(QStringLiteral("missing"))));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 0xff and 0xfe never occur in UTF-8, so reading must throw, unlike the cut character
        // above, which is quietly dropped. The space ends the hex escape; without it the letters
        // of bad, all hex digits, would be taken into it.
        file.write("\xff\xfe bad");
        file.close();
        QVERIFY_THROWS_EXCEPTION(FileSystemError, chat_screens::readPreviewText(path));
    }
};

// The .moc include below is needed because a Q_OBJECT class is defined in this source file, and it
// must follow the class definition.
APP_TEST(TestChatScreenRules)
#include "test_chat_screen_rules.moc"
