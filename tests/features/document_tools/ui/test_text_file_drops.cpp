/*
 * Sends drops, clicks and key presses to the document pages and checks the text, the remembered
 * path and the focus that result. Two of the data tests carry a setup function per row: it builds
 * one page on the heap and names the widgets to act on and to read, and the test then takes
 * ownership of that page. What a drop loads may arrive later, so those results are awaited instead
 * of read at once. The platform fake is shared by the whole class and reset before each run, while
 * every test makes its own container, which has to outlive the page built from it.
 */
#include "../../image_tools/ui/drop_events.h"
#include "core/debug/keys/document_tools.h"
#include "core/navigation/navigator.h"
#include "core/state/providers.h"
#include "features/document_tools/ui/pages/document_stats/document_stats_page.h"
#include "features/document_tools/ui/pages/file_hash/file_hash_page.h"
#include "features/document_tools/ui/pages/file_hash/file_hash_widgets.h"
#include "features/document_tools/ui/pages/markdown_editor/markdown_editor_page.h"
#include "features/document_tools/ui/pages/text_diff/text_diff_page.h"
#include "features/document_tools/ui/pages/text_transform/text_transform_page.h"
#include "page_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <functional>

using PageTestSupport::notice;
using PageTestSupport::writeFile;

namespace {

// Builds a page and tells where a drop lands and which editor shows the file.
struct DropCase
{
    // Created with new and no parent. The running test wraps it in a unique_ptr, so a setup
    // function must neither delete it nor hand it to another owner.
    QWidget *page = nullptr;
    // A child of the page that gets the drop. It need not be the editor that shows the file: a row
    // may name a whole panel or a result list.
    QWidget *target = nullptr;
    // Besides having its text compared, this pointer tells the test which side of a diff page
    // should have taken the file.
    QPlainTextEdit *shows = nullptr;
};
using DropSetup = std::function<DropCase(ProviderContainer &)>;

// Builds a page and names its editor and, where one is meant, the control
// Tab reaches from it.
struct TabCase
{
    QWidget *page = nullptr;
    QPlainTextEdit *editor = nullptr;
    // Object name expected on the widget that has focus after Tab. When empty, the test only asks
    // that focus went to some other widget inside the page.
    QString next;
};
using TabSetup = std::function<TabCase(ProviderContainer &)>;

// A QPlainTextEdit is a scroll area, and drag and drop events reach its viewport, not the outer
// widget, so a drop aimed at the editor has to be sent here.
QWidget *viewportOf(QPlainTextEdit *editor)
{
    return editor->viewport();
}

} // namespace

class TestTextFileDrops final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Screens::applyLook(); }
    // Qt Test calls this before every test function and again before every data row, so nothing
    // set on the fake by one row is left for the next.
    void init() { PageTestSupport::resetPlatform(m_platform); }
    void droppedFileLoadsAsIfPicked_data();
    void droppedFileLoadsAsIfPicked();
    void droppedTextStaysText();
    void unreadableDropReportsAndKeeps();
    void fileHashTakesADrop();
    void typedInputAsksBeforeBack_data();
    void typedInputAsksBeforeBack();
    void tabLeavesPastedTextEditors_data();
    void tabLeavesPastedTextEditors();
    void markdownEditorTypesTabs();

private:
    FakePlatform m_platform;
};

// The diff rows aim at an editor, at a panel around an editor and at a result list, because a file
// may be let go over any of them. In each row the lambda captures nothing and builds its page only
// when the test calls it.
void TestTextFileDrops::droppedFileLoadsAsIfPicked_data()
{
    QTest::addColumn<DropSetup>("setup");
    QTest::addColumn<bool>("remembersPath");
    QTest::newRow("diff, left editor") << DropSetup([](ProviderContainer &c) {
        auto *page = new TextDiffPage(c);
        return DropCase{page, viewportOf(page->panel(DiffSide::left)->editor()), page->panel(DiffSide::left)->editor()};
    }) << true;
    QTest::newRow("diff, right panel") << DropSetup([](ProviderContainer &c) {
        auto *page = new TextDiffPage(c);
        return DropCase{page, page->panel(DiffSide::right), page->panel(DiffSide::right)->editor()};
    }) << true;
    // Both sides get text and the comparison is awaited first, so the drop lands on the left
    // panel's list after a finished compare. The file is still expected in the left editor.
    QTest::newRow("diff, result list") << DropSetup([](ProviderContainer &c) {
        auto *page = new TextDiffPage(c);
        page->panel(DiffSide::left)->editor()->setPlainText(QStringLiteral("a"));
        page->panel(DiffSide::right)->editor()->setPlainText(QStringLiteral("b"));
        waitForTask(page->compare());
        return DropCase{page, page->panel(DiffSide::left)->list()->viewport(), page->panel(DiffSide::left)->editor()};
    }) << true;
    QTest::newRow("markdown editor") << DropSetup([](ProviderContainer &c) {
        auto *page = new MarkdownEditorPage(c);
        return DropCase{page, viewportOf(page->editor()), page->editor()};
    }) << false;
    QTest::newRow("text transform") << DropSetup([](ProviderContainer &c) {
        auto *page = new TextTransformPage(c);
        auto *input = page->findChild<QPlainTextEdit *>(MCPDebugKeys::textTransformInput());
        return DropCase{page, viewportOf(input), input};
    }) << false;
    QTest::newRow("document statistics") << DropSetup([](ProviderContainer &c) {
        auto *page = new DocumentStatsPage(c);
        return DropCase{page, viewportOf(page->input()), page->input()};
    }) << false;
}

void TestTextFileDrops::droppedFileLoadsAsIfPicked()
{
    QFETCH(DropSetup, setup);
    QFETCH(bool, remembersPath);
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("left.txt"), "dropped\nline two");
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    const DropCase drop = setup(container);
    // Declared after the container, so it is destroyed before it. Swapping the two would leave the
    // page with a reference to a container that is already gone.
    std::unique_ptr<QWidget> page(drop.page);
    page->resize(1000, 700);
    page->show();
    dropPaths(drop.target, {path});
    // The file's text, never its address.
    QTRY_COMPARE(drop.shows->toPlainText(), QStringLiteral("dropped\nline two"));
    QVERIFY(!drop.shows->toPlainText().contains(QStringLiteral("file:")));
    if (auto *diff = qobject_cast<TextDiffPage *>(page.get())) {
        // Matters most for the result list row, the one that ran compare() before the drop: a
        // result made from the old text must not stay beside the new text.
        QVERIFY(!diff->result());
        QVERIFY(remembersPath);
        // The row does not state its side, so it is worked out from the editor: if it is the left
        // panel's editor the side is left, otherwise right.
        const DiffSide side = diff->panel(DiffSide::left)->editor() == drop.shows ? DiffSide::left : DiffSide::right;
        QCOMPARE(diff->filePath(side), std::optional<QString>(path));
        QCOMPARE(PageTestSupport::diffFileName(diff->panel(side)), QStringLiteral("left.txt"));
    }
    if (auto *markdown = qobject_cast<MarkdownEditorPage *>(page.get())) {
        QCOMPARE(markdown->currentPath(), std::optional<QString>(path));
        // Text that came from a file counts as unmodified, even though the editor's content has
        // just changed.
        QVERIFY(!markdown->isModified());
    }
}

// Sends the enter, move and drop events by hand, with mime data that has text but no URLs. The
// editor has to insert the words itself, and the page must not record a file path for them.
void TestTextFileDrops::droppedTextStaysText()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextDiffPage page(container);
    page.resize(1000, 700);
    page.show();
    QPlainTextEdit *editor = page.panel(DiffSide::left)->editor();
    // The three events only point at this object, so it has to live until the last one is
    // delivered. sendEvent delivers at once, which makes a local variable enough.
    QMimeData mime;
    mime.setText(QStringLiteral("plain words"));
    const QPoint centre = editor->viewport()->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor->viewport(), &enter);
    QDragMoveEvent move(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor->viewport(), &move);
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor->viewport(), &drop);
    QCOMPARE(editor->toPlainText(), QStringLiteral("plain words"));
    QCOMPARE(page.filePath(DiffSide::left), std::nullopt);
}

void TestTextFileDrops::unreadableDropReportsAndKeeps()
{
    QTemporaryDir dir;
    // The byte 0xFF can't occur anywhere in UTF-8, so reading this file as text has to fail.
    const QString path = writeFile(dir, QStringLiteral("bad.txt"), "\xFF\xFE\x00x");
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextDiffPage page(container);
    page.panel(DiffSide::left)->editor()->setPlainText(QStringLiteral("kept"));
    dropPaths(page.panel(DiffSide::left)->editor()->viewport(), {path});
    // The notice is the sign that the load has ended. Checking the editor before it appears would
    // pass even if the failed load cleared the text a moment later.
    QTRY_VERIFY(notice(container));
    QVERIFY(notice(container)->message.startsWith(QStringLiteral("Open file failed: ")));
    QCOMPARE(page.panel(DiffSide::left)->editor()->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(page.filePath(DiffSide::left), std::nullopt);
}

void TestTextFileDrops::fileHashTakesADrop()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("digits.txt"), "123456789");
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    FileHashPage page(container);
    page.resize(1000, 800);
    page.show();
    // A folder is not a file to hash.
    dropPaths(page.findChild<FileHashSelector *>(), {dir.path()});
    // Gives a wrongly accepted folder the chance to show up before the path is checked.
    QCoreApplication::processEvents();
    QCOMPARE(page.selectedPath(), std::nullopt);
    dropPaths(page.findChild<FileHashSelector *>(), {path});
    QTRY_VERIFY(page.result());
    QCOMPARE(page.selectedPath(), std::optional<QString>(path));
    // CBF43926 is the well-known CRC-32 check value for the nine ASCII digits 123456789, so the
    // expected hash doesn't come from the code under test.
    QCOMPARE(page.result()->crc32, QStringLiteral("CBF43926"));
}

void TestTextFileDrops::typedInputAsksBeforeBack_data()
{
    QTest::addColumn<bool>("diff");
    QTest::newRow("text diff") << true;
    QTest::newRow("text transform") << false;
}

void TestTextFileDrops::typedInputAsksBeforeBack()
{
    QFETCH(bool, diff);
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    Navigator navigator;
    // With zero-length transitions, push and back don't keep the test waiting for an animation.
    navigator.setTransitionDurations({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    navigator.setRoot(new QWidget);
    QWidget *page = diff ? static_cast<QWidget *>(new TextDiffPage(container))
                         : static_cast<QWidget *>(new TextTransformPage(container));
    navigator.push(page);
    navigator.resize(1000, 700);
    navigator.show();
    auto *field = diff ? static_cast<TextDiffPage *>(page)->panel(DiffSide::left)->editor()
                       : page->findChild<QPlainTextEdit *>(MCPDebugKeys::textTransformInput());
    // Real key presses are used, so the page sees the text as typed by the user and not as set by
    // code.
    QTest::keyClicks(field, QStringLiteral("typed"));
    auto *back = page->findChild<QWidget *>(MCPDebugKeys::documentToolBack());
    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_VERIFY(navigator.findChild<QPushButton *>(MCPDebugKeys::unsavedChangesCancel()));
    navigator.findChild<QPushButton *>(MCPDebugKeys::unsavedChangesCancel())->click();
    QTRY_VERIFY(!navigator.findChild<QPushButton *>(MCPDebugKeys::unsavedChangesCancel()));
    // Depth counts the root and the pushed page, so 2 means that Cancel kept the page open.
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(field->toPlainText(), QStringLiteral("typed"));
    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_VERIFY(navigator.findChild<QPushButton *>(MCPDebugKeys::unsavedChangesDiscard()));
    navigator.findChild<QPushButton *>(MCPDebugKeys::unsavedChangesDiscard())->click();
    // Once Discard has taken effect only the navigator is read. The page and field pointers must
    // not be used past this point, since the page has left the stack.
    QTRY_COMPARE(navigator.depth(), 1);
}

void TestTextFileDrops::tabLeavesPastedTextEditors_data()
{
    QTest::addColumn<TabSetup>("setup");
    QTest::newRow("diff, left editor") << TabSetup([](ProviderContainer &c) {
        auto *page = new TextDiffPage(c);
        // The left editor is the row that names its successor: the button that opens a file on the
        // right side.
        return TabCase{page, page->panel(DiffSide::left)->editor(), MCPDebugKeys::textDiffRightOpen()};
    });
    QTest::newRow("diff, right editor") << TabSetup([](ProviderContainer &c) {
        auto *page = new TextDiffPage(c);
        return TabCase{page, page->panel(DiffSide::right)->editor(), {}};
    });
    QTest::newRow("text transform") << TabSetup([](ProviderContainer &c) {
        auto *page = new TextTransformPage(c);
        return TabCase{page, page->findChild<QPlainTextEdit *>(MCPDebugKeys::textTransformInput()), {}};
    });
    QTest::newRow("document statistics") << TabSetup([](ProviderContainer &c) {
        auto *page = new DocumentStatsPage(c);
        return TabCase{page, page->input(), {}};
    });
}

// The editors that take pasted text pass Tab on to the next control and
// keep their text as it was.
void TestTextFileDrops::tabLeavesPastedTextEditors()
{
    QFETCH(TabSetup, setup);
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    const TabCase tab = setup(container);
    std::unique_ptr<QWidget> page(tab.page);
    page->resize(1200, 800);
    page->show();
    QApplication::setActiveWindow(page.get());
    // Keyboard focus is only given to a widget in the active window, so the focus checks below
    // depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    tab.editor->setPlainText(QStringLiteral("pasted"));
    tab.editor->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), tab.editor);
    QTest::keyClick(tab.editor, Qt::Key_Tab);
    QCOMPARE(tab.editor->toPlainText(), QStringLiteral("pasted"));
    QWidget *focus = QApplication::focusWidget();
    // Three things are asked: something has focus, it is not the editor, and it belongs to this
    // page.
    QVERIFY(focus && focus != tab.editor && page->isAncestorOf(focus));
    if (!tab.next.isEmpty())
        QCOMPARE(focus->objectName(), tab.next);
}

// The Markdown editor is for writing: Tab types a tab there, Shift+Tab
// leaves it.
void TestTextFileDrops::markdownEditorTypesTabs()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    MarkdownEditorPage page(container);
    page.resize(1200, 800);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    QPlainTextEdit *editor = page.editor();
    editor->setPlainText(QStringLiteral("x"));
    editor->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    QTest::keyClick(editor, Qt::Key_Tab);
    // Checked together with the tab character below, since an editor could insert a tab and still
    // lose focus.
    QCOMPARE(QApplication::focusWidget(), editor);
    QVERIFY(editor->toPlainText().contains(QLatin1Char('\t')));
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so sending Key_Tab with Shift
    // would not be the same key press.
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(QApplication::focusWidget() != editor);
}

#include "test_text_file_drops.moc"

APP_TEST(TestTextFileDrops)
