/*
 * Takes the Markdown editor page through new, open, save and back, with a fake file picker
 * standing in for the system dialogs. A picker with no queued answer behaves as if the user
 * cancelled, and several tests depend on that. Every action that would lose a modified text first
 * opens a question, which `pressDialogButton` answers; the action then goes on in the event loop,
 * so tests wait on the page's state before they compare. Files are real ones in a temporary
 * folder, which lets the tests check what was written and how. The fake platform is reset before
 * each row, and container and page are new in each test.
 */
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/document_tools.h"
#include "core/navigation/navigator.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/document_tools/ui/pages/markdown_editor/markdown_editor_page.h"
#include "features/document_tools/ui/pages/markdown_editor/markdown_editor_panes.h"
#include "page_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <sys/stat.h>

#include <stdexcept>

namespace {

// Gives the number by which the file system knows the file, or 0 when the path cannot be read. Two
// different numbers for one path mean that the file was replaced, not rewritten.
ino_t inodeOf(const QString &path)
{
    // The word `struct` is needed because `stat` is also the name of the function called below.
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The modified mark is a label whose whole text is `*`. The first such label decides, and a page
// without one counts as showing no mark; `isVisibleTo` makes this work on a page that was never
// shown.
bool starShown(MarkdownEditorPage &page)
{
    for (QLabel *label : page.findChildren<QLabel *>()) {
        if (label->text() == QLatin1String("*"))
            return label->isVisibleTo(&page);
    }
    return false;
}

// Button texts in the order the dialog holds them, so a comparison covers the order too.
QStringList dialogButtons(ResponsiveDialog *dialog)
{
    QStringList texts;
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        texts << button->text();
    return texts;
}

// Needs an open question. A failed check is recorded but leaves only this helper, not the test
// that called it.
void pressDialogButton(MarkdownEditorPage &page, const QString &text)
{
    ResponsiveDialog *dialog = page.openDialog();
    QVERIFY(dialog);
    QPushButton *button = PageTestSupport::buttonWithText<QPushButton>(dialog, text);
    QVERIFY2(button, qPrintable(text));
    button->click();
}

// Replaces the text and makes sure that the page noticed, since the questions and marks tested
// afterwards depend on it.
void modify(MarkdownEditorPage &page, const QString &text)
{
    page.editor()->setPlainText(text);
    QVERIFY(page.isModified());
}

} // namespace

class TestMarkdownEditorPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Screens::applyLook(); }
    // Runs before every row, so tests can count picker requests from zero and rely on no answer
    // being left over.
    void init() { PageTestSupport::resetPlatform(m_platform); }
    void freshPage();
    void lineCountFollowsText_data();
    void lineCountFollowsText();
    void caretClickMarksModified();
    void saveNewWithDialogCancelled();
    void newOnModifiedDocument();
    void saveAsNames_data();
    void saveAsNames();
    void saveAfterOpenWritesBack();
    void openNotUtf8KeepsText();
    void openAndBackAskFirst();
    void saveReplacesByRename();
    void failedSaveKeepsPathAndMark();
    void narrowStacksPanes();
    void previewLoadsNothing();
    void screens();

private:
    // Supplies the file picker whose answers the tests queue and whose open and save requests they
    // read back.
    FakePlatform m_platform;
};

void TestMarkdownEditorPage::freshPage()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    MarkdownEditorPage page(container);
    QCOMPARE(page.titleText(), QStringLiteral("New Document"));
    // Filling in the welcome text must not count as an edit, or a page just opened would ask
    // before closing.
    QVERIFY(!page.isModified());
    QVERIFY(!starShown(page));
    QVERIFY(!page.currentPath());
    QCOMPARE(page.lineCountText(), QStringLiteral("41 lines"));
    QVERIFY(page.text().startsWith(QStringLiteral("# Markdown Editor\n\nWelcome")));
}

void TestMarkdownEditorPage::lineCountFollowsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("empty") << ""
                           << "1 line";
    // The word follows the number: `1 line`, but `2 lines`.
    QTest::newRow("one line") << "abc"
                              << "1 line";
    // The count is the number of line feeds plus one, so a final line feed opens one more, empty
    // line.
    QTest::newRow("final line feed") << "abc\n"
                                     << "2 lines";
    // Three line feeds give four lines. Counting carriage returns as well would give seven.
    QTest::newRow("carriage returns stay in their line") << "a\r\nb\r\n\r\nc"
                                                         << "4 lines";
    // clang-format on
}

void TestMarkdownEditorPage::lineCountFollowsText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    MarkdownEditorPage page(container);
    page.editor()->setPlainText(text);
    QCOMPARE(page.lineCountText(), shown);
    // Takes the number out of the shown text, 4 from `4 lines`, so the static count and the label
    // are held to the same value.
    QCOMPARE(MarkdownEditorPage::lineCount(text), shown.section(QLatin1Char(' '), 0, 0).toInt());
}

void TestMarkdownEditorPage::caretClickMarksModified()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    MarkdownEditorPage page(container);
    page.resize(1200, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(!page.isModified());
    // Kept to show that the mark appears without any change to the text.
    const QString before = page.text();
    QTest::mouseClick(page.editor()->viewport(), Qt::LeftButton, {}, QPoint(60, 60));
    // Clicking into the text is enough to count as modified, so an untouched document asks before
    // it is replaced once the user has clicked into it.
    QVERIFY(page.isModified());
    QVERIFY(starShown(page));
    QCOMPARE(page.text(), before);
}

void TestMarkdownEditorPage::saveNewWithDialogCancelled()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    MarkdownEditorPage page(container);
    modify(page, QStringLiteral("draft"));
    // No answer is queued, so the save dialog is cancelled.
    waitForTask(page.saveFile());
    // A document without a path has to ask for one, and must ask just once.
    QCOMPARE(m_platform.filePicker->saveRequests.size(), 1);
    const SavePathRequest request = m_platform.filePicker->saveRequests.constFirst();
    QCOMPARE(request.suggestedName, QStringLiteral("untitled.md"));
    QCOMPARE(request.extensions, QStringList{QStringLiteral("md")});
    QCOMPARE(request.title, QStringLiteral("Save Markdown File"));
    QVERIFY(page.isModified());
    QVERIFY(!page.currentPath());
    // Giving up has to end the saving state as well; otherwise the save button could not be used
    // again.
    QVERIFY(!page.isSaving());
    QVERIFY(page.saveButton()->isEnabled());
    // Cancelling is the user's choice and not a failure, so nothing is reported.
    QVERIFY(!PageTestSupport::notice(container));
}

void TestMarkdownEditorPage::newOnModifiedDocument()
{
    QTemporaryDir dir;
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    MarkdownEditorPage page(container);
    page.show();
    modify(page, QStringLiteral("draft"));

    // Cancel keeps everything.
    page.newFile();
    // The question is already open when `newFile` returns. That call does not wait for the answer.
    QVERIFY(page.openDialog());
    QCOMPARE(dialogButtons(page.openDialog()),
             (QStringList{QStringLiteral("Cancel"), QStringLiteral("Discard Changes"), QStringLiteral("Save")}));
    pressDialogButton(page, QStringLiteral("Cancel"));
    // The dialog goes away in the event loop, and the next `newFile` needs it gone.
    QTRY_VERIFY(!page.openDialog());
    QCOMPARE(page.text(), QStringLiteral("draft"));
    QVERIFY(page.isModified());

    // Save with the save dialog cancelled keeps the document.
    page.newFile();
    // The number of save requests so far. Later steps are measured from it, so they do not depend
    // on what came before.
    const qsizetype asked = m_platform.filePicker->saveRequests.size();
    pressDialogButton(page, QStringLiteral("Save"));
    // The save asks for a place and is over once the page is no longer saving.
    QTRY_COMPARE(m_platform.filePicker->saveRequests.size(), asked + 1);
    // The order of the two waits matters: `isSaving` is false before the save begins too, so the
    // new request has to be seen first.
    QTRY_VERIFY(!page.isSaving());
    QCOMPARE(page.text(), QStringLiteral("draft"));
    QVERIFY(page.isModified());
    QVERIFY(!page.currentPath());

    // Save that writes resets afterwards.
    const QString target = dir.filePath(QStringLiteral("kept.md"));
    // Queued before the save starts, so this time the same steps end in a written file.
    m_platform.filePicker->answers.push_back({target});
    page.newFile();
    pressDialogButton(page, QStringLiteral("Save"));
    QTRY_COMPARE(m_platform.filePicker->saveRequests.size(), asked + 2);
    QTRY_VERIFY(!page.isSaving());
    // The text is replaced only after a save that worked, unlike the cancelled one above, which
    // kept the draft.
    QTRY_COMPARE(page.text(), MarkdownEditorPage::defaultContent(container));
    QCOMPARE(PageTestSupport::readFile(target), QByteArray("draft"));
    QVERIFY(!page.isModified());
    // The saved path belongs to the old document. If the new one kept it, its first save would
    // overwrite `kept.md`.
    QVERIFY(!page.currentPath());

    // Discard resets at once.
    modify(page, QStringLiteral("second"));
    page.newFile();
    pressDialogButton(page, QStringLiteral("Discard Changes"));
    // No waiting here: discarding has nothing to write, so the text is replaced within the click.
    QCOMPARE(page.text(), MarkdownEditorPage::defaultContent(container));
    QVERIFY(!page.isModified());
    QCOMPARE(page.titleText(), QStringLiteral("New Document"));

    // A clean document is replaced without a question.
    QTRY_VERIFY(!page.openDialog());
    // The last question must be gone by now, or the check below would find that one instead of a
    // new one.
    page.newFile();
    QVERIFY(!page.openDialog());
}

void TestMarkdownEditorPage::saveAsNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // clang-format off
    QTest::newRow("existing name gets a counter") << "a.md"
                                                  << "a_1.md";
    // `.markdown` counts as a Markdown ending in any case, so nothing is added and the spelling is
    // kept.
    QTest::newRow("markdown in any case") << "Notes.MARKDOWN"
                                          << "Notes.MARKDOWN";
    QTest::newRow("no extension") << "notes"
                                  << "notes.md";
    // The ending is added and does not replace the old one, so `notes.txt` becomes `notes.txt.md`
    // and keeps the name the user typed.
    QTest::newRow("other extension") << "notes.txt"
                                     << "notes.txt.md";
    // clang-format on
}

void TestMarkdownEditorPage::saveAsNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QTemporaryDir dir;
    // This file is there in every row. It makes the chosen `a.md` collide, and its content is
    // checked afterwards to show that Save As never wrote over it.
    PageTestSupport::writeFile(dir.filePath(QStringLiteral("a.md")), "old");
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    MarkdownEditorPage page(container);
    modify(page, QStringLiteral("body"));
    m_platform.filePicker->answers.push_back({dir.filePath(chosen)});
    waitForTask(page.saveAs());
    QCOMPARE(m_platform.filePicker->saveRequests.constLast().suggestedName, QStringLiteral("untitled.md"));
    // The page has to remember the name really written, `a_1.md`, and not the chosen `a.md`;
    // otherwise the next save would hit the old file.
    QCOMPARE(page.currentPath(), std::optional(dir.filePath(written)));
    QCOMPARE(page.titleText(), written);
    QCOMPARE(PageTestSupport::readFile(dir.filePath(written)), QByteArray("body"));
    QCOMPARE(PageTestSupport::readFile(dir.filePath(QStringLiteral("a.md"))), QByteArray("old"));
    QVERIFY(!page.isModified());
    const std::optional<AppFeedbackEvent> event = PageTestSupport::notice(container);
    QVERIFY(event);
    QCOMPARE(event->message, QStringLiteral("Saved to: ") + written);
    // A second Save As proposes the current name.
    waitForTask(page.saveAs());
    // No answer was queued for this second call, so it is cancelled. Only the name it proposes
    // matters.
    QCOMPARE(m_platform.filePicker->saveRequests.constLast().suggestedName, written);
}

void TestMarkdownEditorPage::saveAfterOpenWritesBack()
{
    QTemporaryDir dir;
    // The file ends in `.txt` on purpose: saving an opened file writes to that very path and adds
    // no `.md`, as Save As would.
    const QString path = PageTestSupport::writeFile(dir.filePath(QStringLiteral("plain.txt")), "# 标题\n");
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    MarkdownEditorPage page(container);
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.openFile());
    // The title names the file once it is read.
    QTRY_COMPARE(page.titleText(), QStringLiteral("plain.txt"));
    QCOMPARE(m_platform.filePicker->fileRequests.constLast().extensions,
             (QStringList{QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("txt")}));
    QCOMPARE(page.text(), QStringLiteral("# 标题\n"));
    QCOMPARE(page.titleText(), QStringLiteral("plain.txt"));
    QVERIFY(!page.isModified());
    modify(page, QStringLiteral("# 标题\n正文\n"));
    waitForTask(page.saveFile());
    // The path is known from opening, so saving must not ask for a place.
    QVERIFY(m_platform.filePicker->saveRequests.isEmpty());
    QCOMPARE(QString::fromUtf8(PageTestSupport::readFile(path)), QStringLiteral("# 标题\n正文\n"));
    QCOMPARE(page.currentPath(), std::optional(path));
    QVERIFY(!page.isModified());
    QCOMPARE(PageTestSupport::notice(container)->message, QStringLiteral("Saved to: plain.txt"));
}

void TestMarkdownEditorPage::openNotUtf8KeepsText()
{
    QTemporaryDir dir;
    // The byte `\xe9` is é in Latin-1. In UTF-8 it starts a sequence of three bytes, and the line
    // feed after it cannot continue one, so the file is not valid UTF-8.
    const QString path = PageTestSupport::writeFile(dir.filePath(QStringLiteral("latin1.md")), QByteArray("caf\xe9\n"));
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    MarkdownEditorPage page(container);
    modify(page, QStringLiteral("mine"));
    // Discard is needed first: the document is modified.
    waitForTask(page.openFile());
    // `openFile` has returned with its question still open and the picker not yet asked, so
    // queuing the answer now is early enough.
    m_platform.filePicker->answers.push_back({path});
    pressDialogButton(page, QStringLiteral("Discard Changes"));
    // The refusal is the open's last step.
    QTRY_VERIFY(PageTestSupport::notice(container));
    // Discarding only allows the text to be replaced. The replacement waits until the file has
    // been read and accepted, so a refused file costs the user nothing.
    QCOMPARE(page.text(), QStringLiteral("mine"));
    QVERIFY(page.isModified());
    QVERIFY(!page.currentPath());
    const std::optional<AppFeedbackEvent> event = PageTestSupport::notice(container);
    QVERIFY(event);
    QCOMPARE(event->severity, AppFeedbackSeverity::error);
    QCOMPARE(event->message, QStringLiteral("Open file failed: \"latin1.md\" is not UTF-8 text and cannot be opened"));
}

void TestMarkdownEditorPage::openAndBackAskFirst()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    Navigator navigator;
    // With transitions of no length, pushing and popping pages does not keep the test waiting.
    navigator.setTransitionDurations({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    navigator.setRoot(new QWidget);
    // Made with `new` because the navigator takes the page over; the check on `alive` below shows
    // that it is deleted after the pop.
    auto *page = new MarkdownEditorPage(container);
    navigator.push(page);
    navigator.resize(1000, 700);
    navigator.show();
    modify(*page, QStringLiteral("work"));

    waitForTask(page->openFile());
    QVERIFY(page->openDialog());
    // The question comes before the picker, and cancelling it means that the picker is never
    // asked.
    QVERIFY(m_platform.filePicker->fileRequests.isEmpty());
    pressDialogButton(*page, QStringLiteral("Cancel"));
    QTRY_VERIFY(!page->openDialog());
    QVERIFY(m_platform.filePicker->fileRequests.isEmpty());
    QCOMPARE(page->text(), QStringLiteral("work"));

    auto *back = page->findChild<QToolButton *>(MCPDebugKeys::documentToolBack());
    back->click();
    QVERIFY(page->openDialog());
    // The page stays in place while its question is open: root and editor make a depth of two.
    QCOMPARE(navigator.depth(), 2);
    pressDialogButton(*page, QStringLiteral("Cancel"));
    QTRY_VERIFY(!page->openDialog());
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(page->text(), QStringLiteral("work"));

    // A `QPointer` turns null when its object is deleted, so the end of the page can be watched
    // without touching it.
    QPointer<MarkdownEditorPage> alive(page);
    back->click();
    pressDialogButton(*page, QStringLiteral("Discard Changes"));
    QTRY_COMPARE(navigator.depth(), 1);
    // Leaving the stack is not enough. The page is removed from memory as well, maybe a little
    // later, hence the wait.
    QTRY_VERIFY(!alive);

    // A page that goes while its question is open takes the question along.
    auto *second = new MarkdownEditorPage(container);
    navigator.push(second);
    modify(*second, QStringLiteral("more"));
    second->newFile();
    // Watches the dialog itself, since the page that could be asked about it is about to go.
    QPointer<ResponsiveDialog> question(second->openDialog());
    QVERIFY(question);
    // Popped through the navigator, so the page goes without its question having been answered.
    navigator.pop();
    QTRY_VERIFY(!question);
}

void TestMarkdownEditorPage::saveReplacesByRename()
{
    QTemporaryDir dir;
    const QString path = PageTestSupport::writeFile(dir.filePath(QStringLiteral("doc.md")), "first");
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    MarkdownEditorPage page(container);
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.openFile());
    QTRY_COMPARE(page.titleText(), QStringLiteral("doc.md"));
    const ino_t before = inodeOf(path);
    // 0 means that the file could not be read. Ruling it out keeps the later comparison from
    // passing for that reason.
    QVERIFY(before != 0);
    modify(page, QStringLiteral("second"));
    waitForTask(page.saveFile());
    QCOMPARE(PageTestSupport::readFile(path), QByteArray("second"));
    // Writing into the old file would keep its number. A new one shows that a finished file was
    // moved over the old one, so a save that breaks off leaves the old text whole.
    QVERIFY(inodeOf(path) != before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("doc.md")});
}

void TestMarkdownEditorPage::failedSaveKeepsPathAndMark()
{
    QTemporaryDir dir;
    // The document gets a folder of its own, so that this can be deleted while the temporary
    // folder around it stays.
    const QString folder = dir.filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = PageTestSupport::writeFile(folder + QStringLiteral("/doc.md"), "first");
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    MarkdownEditorPage page(container);
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.openFile());
    QTRY_COMPARE(page.titleText(), QStringLiteral("doc.md"));
    modify(page, QStringLiteral("second"));
    // The folder goes away, so no temporary file can be made beside the target.
    QVERIFY(QDir(folder).removeRecursively());
    waitForTask(page.saveFile());
    // After a failure the page still knows its path and still counts as modified, so the user can
    // save again and is asked before the text is lost.
    QCOMPARE(page.currentPath(), std::optional(path));
    QVERIFY(page.isModified());
    QVERIFY(starShown(page));
    QVERIFY(!page.isSaving());
    const std::optional<AppFeedbackEvent> event = PageTestSupport::notice(container);
    QVERIFY(event);
    QCOMPARE(event->severity, AppFeedbackSeverity::error);
    // The failure names the file and why.
    QCOMPARE(event->message,
             QStringLiteral("Save failed: \"doc.md\" could not be written: the folder \"%1\" no longer exists")
                 .arg(QDir::toNativeSeparators(folder)));
}

void TestMarkdownEditorPage::narrowStacksPanes()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    MarkdownEditorPage page(container);
    // One pixel below the limit: the panes lie side by side from a page width of 900.
    page.resize(899, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(!page.panes()->isSideBySide());
    // Editor and preview sit in different parents, so both are mapped to the page before they are
    // compared.
    QVERIFY(page.editor()->mapTo(&page, QPoint()).y() < page.panes()->preview()->mapTo(&page, QPoint()).y());
    page.resize(900, 700);
    // The panes change places only when the resize has been handled, so both checks wait.
    QTRY_VERIFY(page.panes()->isSideBySide());
    QTRY_VERIFY(page.editor()->mapTo(&page, QPoint()).x() < page.panes()->preview()->mapTo(&page, QPoint()).x());
}

void TestMarkdownEditorPage::previewLoadsNothing()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    MarkdownEditorPage page(container);
    MarkdownPreview *preview = page.panes()->preview();
    // A link in a document must not take the preview elsewhere or open anything outside it.
    QVERIFY(!preview->openLinks());
    QVERIFY(!preview->openExternalLinks());
    QVERIFY(preview->isReadOnly());
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("p.png"));
    // A real picture on disk, so that getting nothing back below means a refusal and not a missing
    // file.
    QImage(4, 4, QImage::Format_RGB32).save(image);
    // An invalid value means that the image was not loaded, although it is a local file that can
    // be read.
    QVERIFY(!preview->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(image)).isValid());
    page.editor()->setPlainText(
        QStringLiteral("# Title\n\n[link](https://example.com) ![pic](%1)\n\n| a | b |\n|---|---|\n| 1 | 2 |\n")
            .arg(QUrl::fromLocalFile(image).toString()));
    // The preview follows on the next turn of the event loop.
    QTRY_VERIFY(preview->toPlainText().contains(QStringLiteral("Title")));
    QVERIFY(preview->toPlainText().contains(QStringLiteral("link")));
    // The preview gets its content directly and not by going to an address, so its source stays
    // empty even with links and an image in the text.
    QCOMPARE(preview->source(), QUrl());
}

void TestMarkdownEditorPage::screens()
{
    for (const QString &tag : Screens::languageTags()) {
        for (const bool dark : {false, true}) {
            if (dark && tag != QLatin1String("zh_CN"))
                continue;
            Screens::applyLook(dark);
            ProviderContainer container(Screens::languageOverrides(tag));
            MarkdownEditorPage page(container);
            page.resize(1280, 850);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            // Clicking into the text sets the modified mark, as `caretClickMarksModified` shows,
            // so the pictures include the star.
            QTest::mouseClick(page.editor()->viewport(), Qt::LeftButton, {}, QPoint(60, 60));
            QTRY_VERIFY(!page.panes()->preview()->toPlainText().isEmpty());
            if (tag == QLatin1String("en_US")) {
                const QStringList texts = Screens::visibleTexts(&page);
                QVERIFY2(!Screens::hasHan(texts.join(QLatin1Char(' '))), qPrintable(texts.join(QLatin1Char('|'))));
                // The welcome text is translated as well. It is checked apart from the labels
                // because it is the document and not part of the page's own wording.
                QVERIFY(!Screens::hasHan(page.text()));
            }
            QVERIFY(PageTestSupport::shootSettled(
                &page,
                QStringLiteral("markdown_editor_%1%2.png").arg(tag, dark ? QStringLiteral("_dark") : QString())));
            if (tag == QLatin1String("zh_CN") && !dark) {
                // 860 is below the limit of 900, so this picture shows the panes stacked.
                page.resize(860, 850);
                QTRY_VERIFY(!page.panes()->isSideBySide());
                QVERIFY(PageTestSupport::shootSettled(&page, QStringLiteral("markdown_editor_narrow.png")));
            }
        }
    }
    // Goes back to the light look after the loop, which may have ended on the dark one.
    Screens::applyLook(false);
}

APP_TEST(TestMarkdownEditorPage)
#include "test_markdown_editor_page.moc"
