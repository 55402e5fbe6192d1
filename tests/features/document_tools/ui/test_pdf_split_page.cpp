/*
 * Drives the PDF split page and its thumbnail grid through their real widgets and checks what ends
 * up on disk, on screen and in the notice. A typical test writes a PDF whose page widths count
 * upwards, loads it into a page built on its own provider container, sets a mode, runs the split
 * through start() and reads the parts back, so that the widths show which pages went where. Folder
 * and file choices are queued in a fake platform that the whole test class shares, and an answer
 * must be queued before the click that asks for it. Tests about timing put a scripted service
 * behind the container instead, which holds answers back until they are released.
 */
#include "core/debug/keys/document_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/state/providers.h"
#include "core/theme/theme_renderer.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/pdf/pdf_service_provider.h"
#include "features/document_tools/ui/pages/pdf_extract/pdf_extract_page.h"
#include "features/document_tools/ui/pages/pdf_merge/pdf_merge_page.h"
#include "features/document_tools/ui/pages/pdf_split/pdf_split_options.h"
#include "features/document_tools/ui/pages/pdf_split/pdf_split_page.h"
#include "features/document_tools/ui/widgets/document_drop_zone.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/pdf_page_grid.h"
#include "features/document_tools/ui/widgets/pdf_preview_panel.h"
#include "features/document_tools/ui/widgets/reorderable_card_list.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "page_test_support.h"
#include "pdf_fixtures.h"
#include "pdf_page_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/interface_language.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include "core/theme/app_theme.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

namespace {

// Gives an empty string both when the result label does not exist and when it is hidden.
// isVisibleTo(page) asks about the label relative to the page, so this also works in the tests
// that never show the page.
QString splitResultTitle(QWidget *page)
{
    auto *label = page->findChild<QLabel *>(MCPDebugKeys::documentResultTitle());
    return label && label->isVisibleTo(page) ? label->text() : QString();
}

// Same rule as for the title: an absent or hidden label reads as an empty string, so comparing
// with a text also proves that the label is showing.
QString splitResultMessage(QWidget *page)
{
    auto *label = page->findChild<QLabel *>(MCPDebugKeys::documentResultMessage());
    return label && label->isVisibleTo(page) ? label->text() : QString();
}

// The file card's page count chip, "7 页".
QString shownPageCount(QWidget *page)
{
    // The card has to exist, since the pointer is used unchecked, but it may have no chips:
    // value(0) then gives an empty string where first() would need at least one.
    return page->findChild<PdfFileInfoCard *>()->chipTexts().value(0);
}

// The thumbnails the grid shows, as PNG images it decodes.
int shownThumbnails(QWidget *page)
{
    const PdfPageGridModel *model = page->findChild<PdfPageGridView *>()->pageModel();
    int shown = 0;
    // The model numbers pages from 1 up to and including rowCount(). A page whose image is null
    // adds nothing, so a result equal to the page count means that no page lacks its picture.
    for (int n = 1; n <= model->rowCount(); ++n)
        shown += model->image(n).isNull() ? 0 : 1;
    return shown;
}

// A 150 x 200 thumbnail, dark cyan all over, as PNG.
QByteArray darkCyanThumbnail()
{
    // RGB32 carries no transparency and PNG loses nothing, so a decoded tile can be compared with
    // Qt::darkCyan exactly, as gridDecodesNewThumbnailsAfterItsPaint() does.
    QImage picture(150, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// The label holds the folder's own name and not its path: after a split into ".../out" it reads
// "out".
QString shownOutputFolder(QWidget *page)
{
    return page->findChild<OutputFolderSelector *>()->folderLabel();
}

// Sorted by name, not by number: "twelve_10-15.pdf" comes before "twelve_8-8.pdf". A folder that
// does not exist gives an empty list.
QStringList splitPdfsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}

// A shown split page of its own and a four-page file for it.
struct SplitPageOfFour
{
    // The body runs once all members are built. It shows the page but loads nothing, so each test
    // still has to pass source to loadAndRender().
    SplitPageOfFour()
    {
        page.resize(1280, 850);
        page.show();
    }

    // The order of these members matters. They are built from the top down, source needing dir and
    // page needing container, and destroyed from the bottom up, so the page goes before its
    // container and the folder goes last.
    QTemporaryDir dir;
    QString source = PageTestSupport::writeFile(dir, QStringLiteral("four.pdf"), makePdf(widthsFrom(100, 4)));
    ProviderContainer container{PdfPageTests::languageWith(QStringLiteral("zh_CN"), nullptr)};
    PdfSplitPage page{container};
};

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared, and pairs each with the
// _data slot of the same name. One object serves the whole run, so what m_platform records in one
// test is still there in the next.
class TestPdfSplitPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Runs before each test and before each row of a data-driven one. It clears the stored
    // preferences and nothing else: queued picker answers, recorded requests and opened folders
    // stay, which is why tests look at last(), use contains() or compare with a count taken
    // earlier.
    void init() { m_platform.preferences->values.clear(); }
    void fileSizes_data();
    void fileSizes();
    void splitByPageCount_data();
    void splitByPageCount();
    void splitEachPage();
    void notPdfShowsNothing();
    void fullDiskKeepsWrittenParts();
    void customPagesField();
    void optionsPanelSignalsWhatIsAsked();
    void emptyRangeFails_data();
    void emptyRangeFails();
    void rangePastEndWarns_data();
    void rangePastEndWarns();
    void warningsShowAtMostThree_data();
    void warningsShowAtMostThree();
    void unreadableRangeRefusedAsOnExtract_data();
    void unreadableRangeRefusedAsOnExtract();
    void takenNameGetsNext();
    void tilesArePreviewOnly();
    void controlsShowTheirFocus();
    void outputFolderFromTheKeyboard();
    void gridDecodesOnlyVisibleTiles();
    void gridDecodesNewThumbnailsAfterItsPaint();
    void gridShowsItsKeyboardTile_data();
    void gridShowsItsKeyboardTile();
    void lateAnswersOfEarlierLoadDropped();
    void reselectDuringRendering();
    void closedDuringSplit();
    void showsAndSplitsThePagesEveryToolReads_data();
    void showsAndSplitsThePagesEveryToolReads();

private:
    void start(ProviderContainer &container, PdfSplitPage &page, const QString &folder);

    FakePlatform m_platform;
};

// Runs once, before the first test, so the path of the engine library is set before a page opens a
// document.
void TestPdfSplitPage::initTestCase()
{
    PdfEngineBindings::setSharedLibraryPath(QStringLiteral(PDF_ENGINE_PATH));
    Screens::applyLook();
}

// Every split that runs ends with its notice.
void TestPdfSplitPage::start(ProviderContainer &container, PdfSplitPage &page, const QString &folder)
{
    // Queued ahead of the click because the page asks for its folder in the course of that click's
    // work. An empty folder queues nothing, for a split that is not expected to ask.
    if (!folder.isEmpty())
        m_platform.filePicker->answers.push_back({folder});
    // Returns once the notice is there or 30 seconds have passed, so callers can read the files
    // and the result panel straight away.
    PageTestSupport::clickAndAwaitNotice(
        container, page.findChild<QPushButton *>(MCPDebugKeys::documentToolSplitPdfActionStart()), 30000);
}

void TestPdfSplitPage::fileSizes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64(0) << "0 B";
    QTest::newRow("bytes") << qint64(500) << "500 B";
    // The unit changes at 1024, not at 1000: 1023 is still written in bytes, while 1536 / 1024
    // gives the 1.5 KB of the next row.
    QTest::newRow("just below a kilobyte") << qint64(1023) << "1023 B";
    QTest::newRow("one and a half KB") << qint64(1536) << "1.5 KB";
    // 150000 / 1024 is about 146.5. From 100 upwards the decimal is dropped, while smaller values
    // keep it even when it is zero, as in "5.0 MB".
    QTest::newRow("no decimal from 100") << qint64(150000) << "146 KB";
    QTest::newRow("5 MiB") << qint64(5 * 1024 * 1024) << "5.0 MB";
    // TB is the largest unit, so this stays 2048 TB. The first factor is already a qint64, which
    // makes the whole product 64 bits wide; as plain int it would overflow.
    QTest::newRow("terabytes stay terabytes") << qint64(2048) * 1024 * 1024 * 1024 * 1024 << "2048 TB";
}

void TestPdfSplitPage::fileSizes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatBytes(bytes, PdfSplitPage::fileSizeStyle), text);
}

// partSizes lists the pages expected in each file, in order. Ten pages at three per file leave one
// for a fourth file, and a number larger than the document gives a single file with all its pages.
void TestPdfSplitPage::splitByPageCount_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("partSizes");
    QTest::newRow("10 at 3") << 10 << "3" << QList<int>{3, 3, 3, 1};
    QTest::newRow("more per file than pages") << 4 << "12" << QList<int>{4};
}

void TestPdfSplitPage::splitByPageCount()
{
    QFETCH(int, pages);
    QFETCH(QString, typed);
    QFETCH(QList<int>, partSizes);
    QTemporaryDir dir;
    const QString source =
        PageTestSupport::writeFile(dir, QStringLiteral("report.pdf"), makePdf(widthsFrom(100, pages)));
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("zh_CN"), nullptr));
    PdfSplitPage page(container);
    QVERIFY(PdfPageTests::loadAndRender(page, source));
    QCOMPARE(shownPageCount(&page), QStringLiteral("%1 页").arg(pages));
    // The number is typed key by key, as a user would, so the path from the field to the page is
    // tested too, which calling setPagesPerFile() would skip.
    QTest::keyClicks(page.findChild<QLineEdit *>(MCPDebugKeys::documentToolSplitPdfFieldPagesPerFile()), typed);
    // The page takes the typed number: its estimate counts files of that many pages.
    QCOMPARE(PdfPageTests::labelText(&page, QStringLiteral("pdf_split_estimate_text")),
             QStringLiteral("预计生成 %1 个文件").arg((pages + typed.toInt() - 1) / typed.toInt()));
    // The same label is held against the row's own list, so that the rounded-up division and the
    // expected files cannot drift apart: for 10 pages at 3, (10 + 3 - 1) / 3 is 4, and the list
    // has four entries.
    QCOMPARE(PdfPageTests::labelText(&page, QStringLiteral("pdf_split_estimate_text")),
             QStringLiteral("预计生成 %1 个文件").arg(partSizes.size()));
    start(container, page, out);
    QStringList expected;
    for (int k = 1; k <= partSizes.size(); ++k)
        expected << QStringLiteral("report_part_%1.pdf").arg(k);
    // Parts are numbered from 1. Appending them in number order matches the sorted listing as long
    // as there are fewer than ten; a row with more parts would have to sort expected first.
    QCOMPARE(splitPdfsIn(out), expected);
    // Page n of the source is 99 + n wide, so first is the width of the next part's first page.
    // With parts of 3, 3, 3 and 1 it runs 100, 103, 106, 109, and a page lost, doubled or swapped
    // shows up as a wrong width.
    int first = 100;
    for (int k = 0; k < partSizes.size(); ++k) {
        QCOMPARE(pageWidths(PageTestSupport::readFile(QDir(out).filePath(expected[k]))),
                 widthsFrom(first, partSizes[k]));
        first += partSizes[k];
    }
    QCOMPARE(shownOutputFolder(&page), QStringLiteral("out"));
}

// Follows one file the whole way: empty page, file picked by tapping the drop zone, thumbnails,
// mode, split, result panel, and the panel closed again. The page is shown because isVisible() is
// false for children of a window that is not.
void TestPdfSplitPage::splitEachPage()
{
    QTemporaryDir dir;
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("seven.pdf"), makePdf(widthsFrom(200, 7)));
    const QString out = dir.filePath(QStringLiteral("pages"));
    QDir().mkpath(out);
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("zh_CN"), nullptr));
    PdfSplitPage page(container);
    page.resize(1280, 850);
    page.show();
    QVERIFY(page.findChild<DocumentDropZone *>()->isVisible());
    QVERIFY(!page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitReselect())->isVisible());
    QVERIFY(!page.findChild<QPushButton *>(MCPDebugKeys::documentToolSplitPdfActionStart())->isEnabled());

    // Both the answer and the spy have to be in place before the tap, which sets off the picker
    // and then the loading; a spy made afterwards could miss the signal.
    m_platform.filePicker->answers.push_back({source});
    QSignalSpy rendered(&page, &PdfSplitPage::thumbnailsFinished);
    Screens::tap(page.findChild<DocumentDropZone *>());
    QTRY_VERIFY_WITH_TIMEOUT(rendered.count() == 1, 20000);
    QCOMPARE(m_platform.filePicker->fileRequests.last().extensions, QStringList{"pdf"});
    QCOMPARE(m_platform.filePicker->fileRequests.last().title, QStringLiteral("选择要拆分的 PDF 文件"));
    QCOMPARE(page.findChild<PdfFileInfoCard *>()->name(), QStringLiteral("seven.pdf"));
    QCOMPARE(page.findChild<PdfFileInfoCard *>()->chipTexts().first(), QStringLiteral("7 页"));
    QCOMPARE(page.findChild<PdfPageGridView *>()->model()->rowCount(), 7);
    // The row count alone would also be right for tiles that are still blank, so the pictures are
    // counted separately.
    QCOMPARE(shownThumbnails(&page), 7);

    page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitModeEachPage())->click();
    QVERIFY(page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitModeEachPage())->property("current").toBool());
    QCOMPARE(PdfPageTests::labelText(&page, QStringLiteral("pdf_split_estimate_text")),
             QStringLiteral("预计生成 7 个文件"));
    start(container, page, out);
    QCOMPARE(m_platform.filePicker->folderRequests.last().title, QStringLiteral("选择输出文件夹"));
    QStringList expected;
    for (int n = 1; n <= 7; ++n)
        expected << QStringLiteral("seven_page_%1.pdf").arg(n);
    QStringList written = splitPdfsIn(out);
    // The folder listing is sorted by name, so the expected names are put in the same order. This
    // keeps the comparison right for ten pages or more, where "_10" sorts before "_2".
    std::sort(expected.begin(), expected.end());
    QCOMPARE(written, expected);
    // One file is opened to prove that its number is the page's number: page 3 of widths starting
    // at 200 is 202 wide, and the file holds that page alone.
    QCOMPARE(pageWidths(PageTestSupport::readFile(QDir(out).filePath(QStringLiteral("seven_page_3.pdf")))),
             (QList<double>{202}));
    QCOMPARE(splitResultTitle(&page), QStringLiteral("拆分完成"));
    QCOMPARE(splitResultMessage(&page), QStringLiteral("已生成 7 个文件到 pages"));
    QCOMPARE(PageTestSupport::notice(container)->severity, AppFeedbackSeverity::success);
    QCOMPARE(PageTestSupport::notice(container)->message, QStringLiteral("拆分完成"));

    page.findChild<QPushButton *>(MCPDebugKeys::documentResultOpenFolder())->click();
    QTRY_VERIFY(m_platform.opener->openedDirectories.contains(out));
    // This result offers its folder but no single file to open; findChild() giving null means that
    // the button does not exist at all, which is more than being hidden.
    QVERIFY(!page.findChild<QPushButton *>(MCPDebugKeys::documentResultOpenFile()));
    page.findChild<QAbstractButton *>(MCPDebugKeys::documentResultClose())->click();
    // Waits for the label to leave the object tree, so a panel that was merely hidden would not
    // pass.
    QTRY_VERIFY(!page.findChild<QLabel *>(MCPDebugKeys::documentResultTitle()));
}

// A file that is no PDF still counts as loaded: loadAndRender() succeeds and the card keeps the
// file's name and its size, 26 bytes of text, while pages, tiles and estimate are all zero.
void TestPdfSplitPage::notPdfShowsNothing()
{
    QTemporaryDir dir;
    const QString source =
        PageTestSupport::writeFile(dir, QStringLiteral("fake.pdf"), QByteArray("plain text, not a document"));
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("zh_CN"), nullptr));
    PdfSplitPage page(container);
    QVERIFY(PdfPageTests::loadAndRender(page, source));
    QCOMPARE(page.findChild<PdfFileInfoCard *>()->name(), QStringLiteral("fake.pdf"));
    QCOMPARE(page.findChild<PdfPageGridView *>()->model()->rowCount(), 0);
    QCOMPARE(PdfPageTests::labelText(&page, QStringLiteral("pdf_split_estimate_text")),
             QStringLiteral("预计生成 0 个文件"));
    QCOMPARE(page.findChild<PdfFileInfoCard *>()->chipTexts(), (QStringList{"0 页", "26 B"}));
}

// A split that runs out of disk fails with the cause and says which parts
// it wrote; they stay, and their folder opens from the result.
void TestPdfSplitPage::fullDiskKeepsWrittenParts()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("small"));
    // Declared after dir so that it is destroyed first, before the temporary folder that contains
    // its mount point is removed.
    const PdfScratchMount disk(out, "size=2m", false);
    // Mounting needs rights that the machine running the tests may not give, so the test is
    // skipped there and not failed.
    if (!disk.mounted())
        QSKIP("cannot mount a small file system here");
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("book.pdf"), makeBookPdf(40, 1, 3, 256));
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("zh_CN"), nullptr));
    PdfSplitPage page(container);
    QVERIFY(PdfPageTests::loadAndRender(page, source));
    page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitModeEachPage())->click();
    start(container, page, out);
    // Counted on disk and then looked for in the message, which ties what the user is told to what
    // is really there. The bounds prove that some parts fitted and that the split stopped before
    // all 40.
    const int written = int(splitPdfsIn(out).size());
    QVERIFY(written > 0 && written < 40);
    QCOMPARE(splitResultTitle(&page), QStringLiteral("拆分失败"));
    const QString message = splitResultMessage(&page);
    // Which page meets the full disk depends on how many parts fit, so the start and the end of
    // the message are compared and the page number between them is left open.
    QVERIFY2(message.startsWith(QStringLiteral("磁盘已满，“book_page_")), qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("。已写入的 %1 个文件保留在 small").arg(written)), qPrintable(message));
    page.findChild<QPushButton *>(MCPDebugKeys::documentResultOpenFolder())->click();
    QTRY_VERIFY(m_platform.opener->openedDirectories.contains(out));
    QCOMPARE(PageTestSupport::notice(container)->severity, AppFeedbackSeverity::error);
}

void TestPdfSplitPage::customPagesField()
{
    // Sixty pages: the estimate (files of that many pages each) tells every
    // number of pages per file used here apart.
    QTemporaryDir dir;
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("sixty.pdf"), makePdf(widthsFrom(100, 60)));
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("zh_CN"), nullptr));
    PdfSplitPage page(container);
    QVERIFY(PdfPageTests::loadAndRender(page, source));
    // Works out the pages per file from the estimate by trying each value from 1 and returning the
    // first that fits, or 0 if none does. That first fit is the exact one for divisors of 60: an
    // estimate of 5 files gives 12, since 11 per file would already need 6.
    const auto pagesPerFile = [&page] {
        const QString shown = PdfPageTests::labelText(&page, QStringLiteral("pdf_split_estimate_text"));
        for (int perFile = 1; perFile <= 60; ++perFile) {
            if (shown == QStringLiteral("预计生成 %1 个文件").arg((60 + perFile - 1) / perFile))
                return perFile;
        }
        return 0;
    };
    auto *field = page.findChild<QLineEdit *>(MCPDebugKeys::documentToolSplitPdfFieldPagesPerFile());
    page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitPages5())->click();
    QCOMPARE(pagesPerFile(), 5);
    QVERIFY(page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitPages5())->property("chosen").toBool());
    // Each of these has to leave the last good value, 5, in force. For "-3" this also shows that
    // the digit is not taken without its sign: 3 pages per file would make the estimate 20.
    for (const QString &refused : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("ab")}) {
        field->clear();
        QTest::keyClicks(field, refused);
        QCOMPARE(pagesPerFile(), 5);
    }
    field->clear();
    // A value counts from the keystroke that makes it, with no Enter or change of focus: "1" gives
    // 60 files at once, and the "2" after it makes 12 and so 5 files.
    QList<int> seen;
    QTest::keyClick(field, Qt::Key_1);
    seen << pagesPerFile();
    QTest::keyClick(field, Qt::Key_2);
    seen << pagesPerFile();
    QCOMPARE(seen, (QList<int>{1, 12}));
    // 12 matches no preset button used here, so the 5 that was marked before must lose its mark.
    QVERIFY(!page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitPages5())->property("chosen").toBool());
    // Emptied through the keyboard this time. An empty field is not a zero: the page keeps the
    // last number it accepted, 12, until a new one is typed or a preset is clicked.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(field->text(), QString());
    QCOMPARE(pagesPerFile(), 12);
    page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitPages10())->click();
    QCOMPARE(pagesPerFile(), 10);
}

// The panel only says what the user asked; nothing changes until the page
// pushes new values in.
void TestPdfSplitPage::optionsPanelSignalsWhatIsAsked()
{
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("zh_CN"), nullptr));
    PdfSplitOptionsPanel panel(container, toolKitTheme(container));
    // The test plays the part of the page: it pushes values in once and never answers the panel's
    // signals. canStart has to be true for the start button to be clickable at the end.
    panel.setValues({.mode = PdfSplitMode::byRange, .estimate = 2, .canStart = true});
    // The spies are attached after setValues(), so what they count comes from the clicks and keys
    // below.
    QSignalSpy modes(&panel, &PdfSplitOptionsPanel::modeChanged);
    QSignalSpy pages(&panel, &PdfSplitOptionsPanel::pagesPerFileChanged);
    QSignalSpy ranges(&panel, &PdfSplitOptionsPanel::rangeTextChanged);
    QSignalSpy starts(&panel, &PdfSplitOptionsPanel::startRequested);
    panel.findChild<QPushButton *>(MCPDebugKeys::pdfSplitModeEachPage())->click();
    QCOMPARE(modes.count(), 1);
    QCOMPARE(modes.at(0).at(0).value<PdfSplitMode>(), PdfSplitMode::everyPage);
    // The panel has just reported everyPage, yet the tile for byRange is still the current one,
    // because no new values were pushed in.
    QVERIFY(panel.findChild<QPushButton *>(MCPDebugKeys::pdfSplitModeByRange())->property("current").toBool());
    panel.findChild<QPushButton *>(MCPDebugKeys::pdfSplitPages10())->click();
    QCOMPARE(pages.count(), 1);
    QCOMPARE(pages.at(0).at(0).toInt(), 10);
    QTest::keyClicks(panel.findChild<QLineEdit *>(MCPDebugKeys::documentToolSplitPdfFieldPageRange()),
                     QStringLiteral("1-2"));
    // One signal for each of the three keys, each with the text so far, so a listener can work out
    // a new estimate while the user types.
    QCOMPARE(ranges.count(), 3);
    QCOMPARE(ranges.last().at(0).toString(), QStringLiteral("1-2"));
    panel.findChild<QPushButton *>(MCPDebugKeys::documentToolSplitPdfActionStart())->click();
    QCOMPARE(starts.count(), 1);
}

void TestPdfSplitPage::emptyRangeFails_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("estimate");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("zh_CN") << "zh_CN" << QStringLiteral("预计生成 0 个文件")
                           << QStringLiteral("拆分失败：未指定页面范围") << QStringLiteral("拆分失败")
                           << QStringLiteral("未指定页面范围");
    QTest::newRow("en_US") << "en_US" << QStringLiteral("About 0 files will be created")
                           << QStringLiteral("Split failed: No page range given") << QStringLiteral("Split failed")
                           << QStringLiteral("No page range given");
}

// Choosing the range mode and typing nothing is an error, reported after the click: the estimate
// already says 0 files, but the start button stays enabled so that the user can find out why.
void TestPdfSplitPage::emptyRangeFails()
{
    QFETCH(QString, language);
    QFETCH(QString, estimate);
    QFETCH(QString, notice);
    QFETCH(QString, title);
    QFETCH(QString, message);
    // Held in a local for the length of the test, so the language applies while the page is built
    // and while its texts are compared.
    const InterfaceLanguage inLanguage(language);
    QTemporaryDir dir;
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("five.pdf"), makePdf(widthsFrom(100, 5)));
    ProviderContainer container(PdfPageTests::languageWith(language, nullptr));
    PdfSplitPage page(container);
    QVERIFY(PdfPageTests::loadAndRender(page, source));
    page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitModeByRange())->click();
    QCOMPARE(PdfPageTests::labelText(&page, QStringLiteral("pdf_split_estimate_text")), estimate);
    start(container, page, dir.path());
    QCOMPARE(PageTestSupport::notice(container)->severity, AppFeedbackSeverity::error);
    QCOMPARE(PageTestSupport::notice(container)->message, notice);
    QCOMPARE(splitResultTitle(&page), title);
    QCOMPARE(splitResultMessage(&page), message);
    // Nothing was written, so there is no folder to offer; a failure that did leave files behind
    // has this button, as fullDiskKeepsWrittenParts() shows.
    QVERIFY(!page.findChild<QPushButton *>(MCPDebugKeys::documentResultOpenFolder()));
    QVERIFY(page.findChild<QPushButton *>(MCPDebugKeys::documentToolSplitPdfActionStart())->isEnabled());
}

// The document has 12 pages and the text asks for "1-5, 8, 10-15". Three files can be written, and
// the one failure counted is the range that lost pages 13, 14 and 15, not a file.
void TestPdfSplitPage::rangePastEndWarns_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("estimate");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("zh_CN") << "zh_CN" << QStringLiteral("预计生成 3 个文件") << QStringLiteral("部分拆分完成")
                           << QStringLiteral("已生成 3 个文件，1 项失败：范围 10-15 跳过无效页面：13, 14, 15");
    QTest::newRow("en_US") << "en_US" << QStringLiteral("About 3 files will be created")
                           << QStringLiteral("Split partly complete")
                           << QStringLiteral(
                                  "3 files written, 1 failed: Range 10-15: invalid pages skipped: 13, 14, 15");
}

void TestPdfSplitPage::rangePastEndWarns()
{
    QFETCH(QString, language);
    QFETCH(QString, estimate);
    QFETCH(QString, title);
    QFETCH(QString, message);
    const InterfaceLanguage inLanguage(language);
    QTemporaryDir dir;
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("twelve.pdf"), makePdf(widthsFrom(100, 12)));
    // This folder is not created here. The files found in it later show that the split makes its
    // output folder when it does not exist yet.
    const QString out = dir.filePath(QStringLiteral("ranges"));
    ProviderContainer container(PdfPageTests::languageWith(language, nullptr));
    PdfSplitPage page(container);
    QVERIFY(PdfPageTests::loadAndRender(page, source));
    page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitModeByRange())->click();
    QTest::keyClicks(page.findChild<QLineEdit *>(MCPDebugKeys::documentToolSplitPdfFieldPageRange()),
                     QStringLiteral("1-5, 8, 10-15"));
    // Commas and spaces have to survive typing; a validator that swallowed them would turn "5, 8"
    // into "58" and change the pages asked for.
    QCOMPARE(page.findChild<QLineEdit *>(MCPDebugKeys::documentToolSplitPdfFieldPageRange())->text(),
             QStringLiteral("1-5, 8, 10-15"));
    QCOMPARE(PdfPageTests::labelText(&page, QStringLiteral("pdf_split_estimate_text")), estimate);
    start(container, page, out);
    // A file is named after the range as it was asked, not as it was cut: the last one is called
    // 10-15 although it holds three pages. A single page is written as a range of itself, 8-8.
    QCOMPARE(splitPdfsIn(out), (QStringList{"twelve_1-5.pdf", "twelve_10-15.pdf", "twelve_8-8.pdf"}));
    // Page 10 is 109 wide, so 109, 110 and 111 are pages 10 to 12, the part of the range that
    // exists.
    QCOMPARE(pageWidths(PageTestSupport::readFile(QDir(out).filePath(QStringLiteral("twelve_10-15.pdf")))),
             widthsFrom(109, 3));
    QCOMPARE(PageTestSupport::notice(container)->severity, AppFeedbackSeverity::warning);
    QCOMPARE(PageTestSupport::notice(container)->message, title);
    QCOMPARE(splitResultTitle(&page), title);
    QCOMPARE(splitResultMessage(&page), message);
    page.findChild<QPushButton *>(MCPDebugKeys::documentResultOpenFolder())->click();
    QTRY_VERIFY(m_platform.opener->openedDirectories.contains(out));
}

// Of "7, 8, 9, 10, 1" in a two-page file, the page 1 alone can be written. The message counts all
// four failures but spells out the first three, so page 10 is in the number and not in the list.
void TestPdfSplitPage::warningsShowAtMostThree_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("message");
    QTest::newRow("zh_CN") << "zh_CN"
                           << QStringLiteral("已生成 1 个文件，4 项失败：范围 7-7 没有有效页面；范围 8-8 没有有效页面；"
                                             "范围 9-9 没有有效页面");
    QTest::newRow("en_US") << "en_US"
                           << QStringLiteral("1 file written, 4 failed: Range 7-7: no valid page; "
                                             "Range 8-8: no valid page; Range 9-9: no valid page");
}

void TestPdfSplitPage::warningsShowAtMostThree()
{
    QFETCH(QString, language);
    QFETCH(QString, message);
    const InterfaceLanguage inLanguage(language);
    QTemporaryDir dir;
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("two.pdf"), makePdf(widthsFrom(100, 2)));
    ProviderContainer container(PdfPageTests::languageWith(language, nullptr));
    PdfSplitPage page(container);
    QVERIFY(PdfPageTests::loadAndRender(page, source));
    // Set through the page's own methods, since typing into the field is tested elsewhere and this
    // test is about the message.
    page.setMode(PdfSplitMode::byRange);
    page.setRangeText(QStringLiteral("7, 8, 9, 10, 1"));
    start(container, page, dir.path());
    QCOMPARE(splitResultMessage(&page), message);
}

// Each text has a valid page beside the bad item, and the message names the bad item alone. The
// valid part must not be split on its own.
void TestPdfSplitPage::unreadableRangeRefusedAsOnExtract_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("word beside a page") << "1-2, abc" << "Invalid page number: abc";
    // A range without an end is an error; it is not read as "from page 2 to the last".
    QTest::newRow("open range") << "2-, 4" << "Invalid page range: 2-";
    QTest::newRow("three bounds") << "1, 1-2-3" << "Invalid page range: 1-2-3";
    // clang-format on
}

// Gives the same text and the same file to extract, split and merge in turn and expects the same
// words from each, so a change to how one tool reads ranges shows up here.
void TestPdfSplitPage::unreadableRangeRefusedAsOnExtract()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("five.pdf"), makePdf(widthsFrom(100, 5)));
    // The picker is shared by the whole class and remembers earlier tests, so the number of folder
    // requests so far is the baseline to compare with at the end.
    const int asked = int(m_platform.filePicker->folderRequests.size());

    // Each tool gets a container of its own; with a shared one, a notice left by the tool before
    // could be taken for the answer of the next.
    ProviderContainer extractContainer(PdfPageTests::languageWith(QStringLiteral("en_US"), nullptr));
    PdfExtractPage extract(extractContainer);
    QVERIFY(PdfPageTests::loadAndRender(extract, source));
    auto *field = extract.findChild<QLineEdit *>(MCPDebugKeys::documentToolExtractPdfPagesFieldPageRange());
    QTest::keyClicks(field, text);
    // Extract reports the error while the text is being typed and needs no click. Split and merge,
    // below, report it when they are started.
    QCOMPARE(extract.rangeError(), std::optional<QString>(message));

    ProviderContainer splitContainer(PdfPageTests::languageWith(QStringLiteral("en_US"), nullptr));
    PdfSplitPage split(splitContainer);
    QVERIFY(PdfPageTests::loadAndRender(split, source));
    split.setMode(PdfSplitMode::byRange);
    split.setRangeText(text);
    // Clicked directly and not through start(), since no folder answer may be queued: the refusal
    // has to come before the page asks where to write.
    PageTestSupport::clickAndAwaitNotice(
        splitContainer, split.findChild<QPushButton *>(MCPDebugKeys::documentToolSplitPdfActionStart()));
    QCOMPARE(splitResultMessage(&split), message);
    QCOMPARE(PageTestSupport::notice(splitContainer)->severity, AppFeedbackSeverity::error);
    // The notice puts a heading of its own before the reason, so its end is compared, while the
    // result panel has the reason alone.
    QVERIFY2(PageTestSupport::notice(splitContainer)->message.endsWith(message),
             qPrintable(PageTestSupport::notice(splitContainer)->message));

    ProviderContainer mergeContainer(PdfPageTests::languageWith(QStringLiteral("en_US"), nullptr));
    PdfMergePage merge(mergeContainer);
    // Adding files finishes later on the event loop, so the returned value is kept and the test
    // waits until the file is listed before opening its range dialog.
    auto adding = merge.addFilesFromPaths({source});
    QTRY_COMPARE(merge.files().size(), 1);
    auto *dialog = PdfPageTests::openFirstRangeDialog(merge);
    QVERIFY(dialog);
    dialog->findChild<QLineEdit *>(MCPDebugKeys::pdfMergeRangeField())->setText(text);
    dialog->findChild<QPushButton *>(MCPDebugKeys::pdfMergeRangeOk())->click();
    // The dialog accepts the text as it is, and the refusal comes from starting the merge. Merge
    // handles several files, so its notice also names the one at fault.
    merge.findChild<QPushButton *>(MCPDebugKeys::documentToolMergePdfActionStart())->click();
    QTRY_VERIFY(PageTestSupport::notice(mergeContainer));
    QCOMPARE(PageTestSupport::notice(mergeContainer)->severity, AppFeedbackSeverity::error);
    QCOMPARE(PageTestSupport::notice(mergeContainer)->message, QStringLiteral("Merge failed: five.pdf: ") + message);
    QVERIFY(!merge.isProcessing());

    // Neither asked for a folder nor wrote anything.
    QCOMPARE(int(m_platform.filePicker->folderRequests.size()), asked);
    // The source is the one file in the folder, so none of the three tools left a partial output
    // behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"five.pdf"});
}

// An existing file is never overwritten here: two pages at five per file make one part, its name
// doc_part_1.pdf is taken, and so the part becomes doc_part_1_1.pdf while the older file keeps its
// bytes.
void TestPdfSplitPage::takenNameGetsNext()
{
    QTemporaryDir dir;
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("doc.pdf"), makePdf(widthsFrom(100, 2)));
    const QByteArray kept("an earlier file");
    PageTestSupport::writeFile(dir, QStringLiteral("doc_part_1.pdf"), kept);
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("zh_CN"), nullptr));
    PdfSplitPage page(container);
    QVERIFY(PdfPageTests::loadAndRender(page, source));
    page.setPagesPerFile(5);
    start(container, page, dir.path());
    QCOMPARE(PageTestSupport::readFile(dir.filePath(QStringLiteral("doc_part_1.pdf"))), kept);
    QCOMPARE(pageWidths(PageTestSupport::readFile(dir.filePath(QStringLiteral("doc_part_1_1.pdf")))),
             widthsFrom(100, 2));
    QCOMPARE(splitResultMessage(&page), QStringLiteral("已生成 1 个文件到 %1").arg(QFileInfo(dir.path()).fileName()));
}

void TestPdfSplitPage::tilesArePreviewOnly()
{
    SplitPageOfFour split;
    PdfSplitPage &page = split.page;
    QVERIFY(PdfPageTests::loadAndRender(page, split.source));
    auto *grid = page.findChild<PdfPageGridView *>();
    // A tile has no place until the grid has laid itself out, and clicking before that would miss
    // it.
    QTRY_VERIFY(grid->tileRect(2).isValid());
    PdfPageTests::clickTile(grid, 2);
    // All four pages are still selected after the click on page 2. On this page a click does not
    // toggle a tile, since a split takes its pages from the mode and not from a selection.
    for (int n = 1; n <= 4; ++n)
        QVERIFY(grid->pageModel()->isSelected(n));
    QVERIFY(!page.findChild<QLabel *>(MCPDebugKeys::pdfPagePreviewNote()));
    // Tiles are as wide as allowed, 3 : 4, and only tiles in view are decoded.
    QVERIFY(grid->tileSize().width() <= PdfPageGridView::kMaxTileWidth);
    // Dividing the width by 0.75 gives the height of a 3 : 4 tile, rounded to whole pixels: a
    // width of 120 makes 160.
    QCOMPARE(grid->tileSize().height(), qRound(grid->tileSize().width() / 0.75));
    QTRY_VERIFY(grid->pageModel()->decodedCount() > 0);
}

// The mode tiles and the start button paint sheets of their own, which take
// the application's focus ring away: each draws its ring itself, the start
// button the ring of every filled button.
void TestPdfSplitPage::controlsShowTheirFocus()
{
    SplitPageOfFour split;
    PdfSplitPage &page = split.page;
    // Keyboard focus exists in the active window alone, so without this step setFocus() would
    // change nothing that could be seen.
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    QVERIFY(PdfPageTests::loadAndRender(page, split.source));
    const ColorScheme &scheme = toolKitTheme(split.container).colorScheme;
    // An opaque pixel of about that colour (a chosen tile's tint is a faint one).
    const auto near = [](const QColor &a, const QColor &b) {
        return a.alpha() > 200 && std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
               && std::abs(a.blue() - b.blue()) < 40;
    };
    // The colour at the middle of the left edge, `inset` pixels in.
    const auto edge = [](QPushButton *button, int inset) {
        const QImage image = button->grab().toImage();
        return image.pixelColor(inset, image.height() / 2);
    };
    // Serves as a place to park the focus, so each control can be looked at without its ring
    // first.
    auto *back = page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitReselect());
    QVERIFY(back);
    auto *start = page.findChild<QPushButton *>(MCPDebugKeys::documentToolSplitPdfActionStart());
    // A disabled button cannot take the focus, so the file has to be loaded before this point.
    QVERIFY(start && start->isEnabled());
    // A chosen tile and one not chosen; on the tiles the ring is wider than
    // the chosen one's border.
    page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitModeByRange())->click();
    // One case to check: the button, the colour its ring should have, and how far in from the left
    // edge to look.
    struct Ring
    {
        QPushButton *button;
        QColor colour;
        int inset;
    };
    QList<Ring> rings;
    // The range tile is the chosen one and the other is not. Looking 2 pixels in gets past the
    // chosen tile's own border, which would pass for a ring if the edge itself were sampled.
    for (const QString &key : {MCPDebugKeys::pdfSplitModeByRange(), MCPDebugKeys::pdfSplitModeEachPage()})
        rings.append({page.findChild<QPushButton *>(key), scheme.primary, 2});
    for (const Ring &ring : std::as_const(rings)) {
        QVERIFY(ring.button);
        back->setFocus(Qt::TabFocusReason);
        // The check without focus matters as much as the one after it: it proves that the colour
        // comes from the ring and not from the tile's normal look.
        QVERIFY2(!near(edge(ring.button, ring.inset), ring.colour), qPrintable(ring.button->objectName()));
        ring.button->setFocus(Qt::TabFocusReason);
        QVERIFY2(near(edge(ring.button, ring.inset), ring.colour), qPrintable(ring.button->objectName()));
    }
    // The start button's ring, in the ring colour, stands out from a fill of
    // the same colour and from the panel.
    back->setFocus(Qt::TabFocusReason);
    // A colour test is not enough for this button, because fill and ring can have the same colour.
    // The bands crossed at the left edge are counted without focus first, and the ring has to add
    // to them.
    const int plain = Screens::bandsAcrossLeftEdge(&page, start);
    start->setFocus(Qt::TabFocusReason);
    QVERIFY(near(edge(start, 1), ThemeRenderer::focusRingColor(toolKitTheme(split.container))));
    QVERIFY2(Screens::bandsAcrossLeftEdge(&page, start) > plain, qPrintable(QString::number(plain)));
}

// Tab comes to the output folder after the range, shows its ring there, and
// Space asks for the folder.
void TestPdfSplitPage::outputFolderFromTheKeyboard()
{
    SplitPageOfFour split;
    PdfSplitPage &page = split.page;
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    QVERIFY(PdfPageTests::loadAndRender(page, split.source));
    // The range field is the one that comes before the folder in the tab order, so its mode is
    // chosen first.
    page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitModeByRange())->click();
    auto *range = page.findChild<QLineEdit *>(MCPDebugKeys::documentToolSplitPdfFieldPageRange());
    range->setFocus(Qt::TabFocusReason);
    QTest::keyClick(range, Qt::Key_Tab);
    auto *folder = page.findChild<OutputFolderSelector *>();
    QCOMPARE(QApplication::focusWidget(), folder);
    const QImage ring = folder->grab().toImage();
    // Exact equality, not closeness, one pixel in from the left edge. Only red, green, blue and
    // alpha as packed by rgb() are compared, which leaves the colour's other properties out.
    QCOMPARE(ring.pixelColor(1, ring.height() / 2).rgb(), toolKitTheme(split.container).colorScheme.primary.rgb());
    // Space opens the picker straight away, so the answer is queued first; the label is then
    // waited for, because the folder arrives later.
    m_platform.filePicker->answers.push_back({split.dir.path()});
    QTest::keyClick(folder, Qt::Key_Space);
    QTRY_COMPARE(shownOutputFolder(&page), QFileInfo(split.dir.path()).fileName());
}

void TestPdfSplitPage::gridDecodesOnlyVisibleTiles()
{
    const QByteArray png = darkCyanThumbnail();
    QVERIFY(!png.isEmpty());
    QList<std::optional<QByteArray>> thumbnails(1000, png);
    // The list counts from 0 and the model from 1, so this takes away the thumbnail of page 2,
    // which is the page checked for a null image further down.
    thumbnails[1] = std::nullopt;
    PdfPageGridView grid(AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor()), Qt::blue);
    // Compared again once the grid is up, to show that a thousand tiles add no child widgets and
    // are painted by the view itself.
    const int widgetsBefore = int(grid.findChildren<QWidget *>().size());
    grid.pageModel()->setPageCount(1000);
    grid.pageModel()->setThumbnails(thumbnails);
    grid.resize(800, 600);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTRY_VERIFY(grid.pageModel()->decodedCount() > 0);
    // Rows of 120 px tiles: a few rows of six are in view, not a thousand.
    QVERIFY2(grid.pageModel()->decodedCount() <= 30, qPrintable(QString::number(grid.pageModel()->decodedCount())));
    QCOMPARE(int(grid.findChildren<QWidget *>().size()), widgetsBefore);
    QVERIFY(grid.pageModel()->image(2).isNull());
    QCOMPARE(grid.pageModel()->image(1).size(), QSize(150, 200));
    // Scrolling to the end decodes a second screenful. The total then passes the 30 allowed for
    // one screen, so the first pages are still counted, and 60 is the bound for two screens; the
    // pages scrolled past stay undecoded.
    grid.scrollToBottom();
    QTRY_VERIFY(!grid.tileRect(1000).isEmpty() && grid.viewport()->rect().intersects(grid.tileRect(1000)));
    QTRY_VERIFY(grid.pageModel()->decodedCount() > 30);
    QVERIFY(grid.pageModel()->decodedCount() <= 60);
}

// A paint decodes nothing: a screen of new thumbnails is drawn as still
// coming, then decoded in steps on the event loop and drawn as they are.
void TestPdfSplitPage::gridDecodesNewThumbnailsAfterItsPaint()
{
    const QByteArray png = darkCyanThumbnail();
    QVERIFY(!png.isEmpty());
    PdfPageGridView grid(AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor()), Qt::blue);
    PdfPageGridModel *model = grid.pageModel();
    model->setPageCount(200);
    grid.resize(800, 600);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    model->setThumbnails(QList<std::optional<QByteArray>>(200, png));
    // repaint() paints before it returns, without going through the event loop. The two checks
    // after it must stay ahead of the first QTRY macro, which runs the loop and lets decoding
    // begin.
    grid.viewport()->repaint();
    QCOMPARE(model->decodedCount(), 0);
    QVERIFY(model->isWaiting(1));
    QTRY_VERIFY(!model->isWaiting(1));
    // More than one row of six: decoding carries on through the tiles in view and does not stop at
    // the first.
    QTRY_VERIFY(model->decodedCount() > 6);
    // The thumbnail is one colour all over, so the middle of the tile is exactly dark cyan once
    // the picture is drawn, and something else while the tile is still waiting.
    const QPoint middle = grid.tileRect(1).center();
    QTRY_COMPARE(grid.viewport()->grab().toImage().pixelColor(middle), QColor(Qt::darkCyan));
    // Pages out of view wait for nothing.
    QVERIFY(!model->isWaiting(200));
    QVERIFY(model->decodedCount() <= 30);
}

// The theme family decides where the ring colour comes from, so both sources are covered. The enum
// travels as an int, which a data column takes without registering a type.
void TestPdfSplitPage::gridShowsItsKeyboardTile_data()
{
    QTest::addColumn<int>("family");
    QTest::newRow("minimal") << int(AppThemeFamily::minimal);
    QTest::newRow("ai core") << int(AppThemeFamily::aiCore);
}

// While the grid has the focus its current tile has a ring in the gap
// around it, which follows the arrow keys; Space reports that tile.
void TestPdfSplitPage::gridShowsItsKeyboardTile()
{
    QFETCH(int, family);
    const ThemeData theme = AppTheme::lightThemeFor(AppThemeFamily(family), defaultThemeSeedColor());
    // A theme with desktop interaction colours supplies its own ring colour; one without them
    // falls back to the primary colour.
    const QColor ring = theme.desktopInteraction ? theme.desktopInteraction->focusRing : theme.colorScheme.primary;
    PdfPageGridView grid(theme, Qt::darkGreen);
    grid.pageModel()->setPageCount(6);
    grid.resize(800, 600);
    grid.show();
    QApplication::setActiveWindow(&grid);
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    // The pixel just left of a tile's middle, in the gap between tiles.
    const auto gapLeftOf = [&grid](int page) {
        // The left edge is moved in by half the spacing to where the tile is drawn, and 3 pixels
        // back from there lies in the gap. A change to kSpacing or to the ring's width can move
        // this sample off the ring.
        const QRect tile = grid.tileRect(page).adjusted(PdfPageGridView::kSpacing / 2, 0, 0, 0);
        return grid.viewport()->grab().toImage().pixelColor(tile.left() - 3, tile.center().y());
    };
    QTRY_VERIFY(grid.tileRect(2).isValid());
    grid.setFocus(Qt::TabFocusReason);
    // With the focus newly arrived and no key pressed, page 1 is the current tile. The neighbour
    // is checked as well, so that a ring around all tiles would fail.
    QTRY_COMPARE(gapLeftOf(1), ring);
    QVERIFY(gapLeftOf(2) != ring);
    QTest::keyClick(&grid, Qt::Key_Right);
    QTRY_COMPARE(gapLeftOf(2), ring);
    QVERIFY(gapLeftOf(1) != ring);
    QSignalSpy clicked(&grid, &PdfPageGridView::pageClicked);
    QTest::keyClick(&grid, Qt::Key_Space);
    QCOMPARE(clicked.count(), 1);
    // Space reports the tile that the arrow key moved to, numbered from 1 like the pages.
    QCOMPARE(clicked.takeFirst().at(0).toInt(), 2);
    grid.clearFocus();
    QTRY_VERIFY(gapLeftOf(2) != ring);
}

void TestPdfSplitPage::lateAnswersOfEarlierLoadDropped()
{
    QTemporaryDir dir;
    const QString a = PageTestSupport::writeFile(dir, QStringLiteral("a.pdf"), makePdf(widthsFrom(100, 5)));
    const QString b = PageTestSupport::writeFile(dir, QStringLiteral("b.pdf"), makePdf(widthsFrom(300, 3)));
    // Declared before the container and the page, which use it by pointer, so that it is destroyed
    // after both.
    ScriptedPdfOperations service;
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("zh_CN"), &service));
    PdfSplitPage page(container);

    // A's page count answers after B was loaded.
    service.holdInfo.insert(a);
    // The returned value is kept while a whole second load runs, so this first load is still
    // pending when B is complete.
    auto first = page.loadFile(a);
    QVERIFY(PdfPageTests::loadAndRender(page, b));
    service.release(a);
    // Two finished requests mean that A's answer has come in as well. Checking earlier would pass
    // without testing anything, since the late answer could still be on its way.
    QTRY_COMPARE(service.infosFinished, 2);
    // The single render is B's: a page count that arrives too late must not start rendering its
    // file.
    QCOMPARE(service.rendersStarted, 1);
    QCOMPARE(page.findChild<PdfFileInfoCard *>()->name(), QStringLiteral("b.pdf"));
    QCOMPARE(shownPageCount(&page), QStringLiteral("3 页"));
    QCOMPARE(page.findChild<PdfPageGridView *>()->model()->rowCount(), 3);

    // A's thumbnails and progress arrive while B is loaded.
    service.holdRender.insert(a);
    auto second = page.loadFile(a);
    // Its pages are held back: the loading row shows once the file is open.
    QTRY_VERIFY(PdfPageTests::isShown(&page, MCPDebugKeys::pdfPagePreviewLoadingRow()));
    QTRY_VERIFY(service.renderProgress.contains(a));
    // Copied out because it is called after B has replaced A, as a slow render thread might do.
    const PdfDocumentOperations::Progress lateProgress = service.renderProgress.value(a);
    QVERIFY(PdfPageTests::loadAndRender(page, b));
    // Four pages of five would pull the bar back from its full value of 1000, so a bar still at
    // 1000 shows that the report was ignored.
    lateProgress(4, 5);
    QCOMPARE(page.findChild<QProgressBar *>(MCPDebugKeys::pdfPagePreviewProgress())->value(), 1000);
    // Attached after B has finished, so a signal seen here could come from A alone.
    QSignalSpy rendered(&page, &PdfSplitPage::thumbnailsFinished);
    service.release(a);
    // Three renders in all: B in the first half, B again in the second, and now A's, released
    // late. Its pictures have been delivered by then and must have changed nothing.
    QTRY_COMPARE_WITH_TIMEOUT(service.rendersFinished, 3, 20000);
    QCOMPARE(rendered.count(), 0);
    QCOMPARE(shownPageCount(&page), QStringLiteral("3 页"));
    QCOMPARE(page.findChild<PdfPageGridView *>()->model()->rowCount(), 3);
}

// Goes back to the drop zone while thumbnails are still being made, then lets the old load report
// progress and finish. The page has to stay empty, with no spinner, no loading row and no tiles
// coming back.
void TestPdfSplitPage::reselectDuringRendering()
{
    QTemporaryDir dir;
    const QString a = PageTestSupport::writeFile(dir, QStringLiteral("a.pdf"), makePdf(widthsFrom(100, 5)));
    ScriptedPdfOperations service;
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("zh_CN"), &service));
    PdfSplitPage page(container);
    page.resize(1280, 850);
    page.show();
    service.holdRender.insert(a);
    auto loading = page.loadFile(a);
    // Its pages are held back: the loading row shows once the file is open.
    QTRY_VERIFY(PdfPageTests::isShown(&page, MCPDebugKeys::pdfPagePreviewLoadingRow()));
    QVERIFY(page.findChild<PdfPageGridView *>()->pageModel()->isLoading());
    QVERIFY(PdfPageTests::isShown(&page, MCPDebugKeys::pdfPagePreviewLoadingRow()));
    QVERIFY(page.findChild<PdfPageGridView *>()->isSpinning());
    page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitReselect())->click();
    QVERIFY(page.findChild<DocumentDropZone *>()->isVisible());
    // Called after the page was emptied. Were it taken, two pages of five would move the progress
    // bar, which is expected to read 0 below.
    service.renderProgress.value(a)(2, 5);
    service.release(a);
    QTRY_COMPARE_WITH_TIMEOUT(service.rendersFinished, 1, 20000);
    QVERIFY(!page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitReselect())->isVisibleTo(&page));
    QVERIFY(!page.findChild<PdfPageGridView *>()->pageModel()->isLoading());
    QCOMPARE(page.findChild<PdfPageGridView *>()->model()->rowCount(), 0);
    QCOMPARE(page.findChild<QProgressBar *>(MCPDebugKeys::pdfPagePreviewProgress())->value(), 0);
    QVERIFY(!PdfPageTests::isShown(&page, MCPDebugKeys::pdfPagePreviewLoadingRow()));
    QVERIFY(!page.findChild<PdfPageGridView *>()->pageModel()->isLoading());
    QVERIFY(!page.findChild<PdfPageGridView *>()->isSpinning());
    QVERIFY(page.findChild<DocumentDropZone *>()->isVisible());
}

// Closing the page while a split runs must not stop the split: the held work is released after the
// page is gone, the first part is still written, and no notice follows.
void TestPdfSplitPage::closedDuringSplit()
{
    QTemporaryDir dir;
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("closing.pdf"), makePdf(widthsFrom(100, 3)));
    ScriptedPdfOperations service;
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("zh_CN"), &service));
    // Made with new so that it can be deleted in the middle of the test, while the service and the
    // container live on.
    auto *page = new PdfSplitPage(container);
    QVERIFY(PdfPageTests::loadAndRender(*page, source));
    // Set before the click, so the work is certain to be under way and unfinished when the page is
    // deleted.
    service.holdWork = true;
    QSignalSpy started(&service, &ScriptedPdfOperations::workStarted);
    m_platform.filePicker->answers.push_back({dir.path()});
    page->findChild<QPushButton *>(MCPDebugKeys::documentToolSplitPdfActionStart())->click();
    QTRY_COMPARE(started.count(), 1);
    // The button is off while a split runs, so a second one cannot be started over the first.
    QVERIFY(!page->findChild<QPushButton *>(MCPDebugKeys::documentToolSplitPdfActionStart())->isEnabled());
    delete page;
    service.releaseWork();
    QTRY_COMPARE_WITH_TIMEOUT(service.worksFinished, 1, 20000);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("closing_part_1.pdf"))));
    // Looked at after the work has finished. The container outlives the page, so a notice sent by
    // the closed page would be seen here.
    QVERIFY(!PageTestSupport::notice(container));
}

void TestPdfSplitPage::showsAndSplitsThePagesEveryToolReads_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("pdf");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("message");
    // A page, a font and a reference to an object the file lacks.
    const QByteArray mixed = makePageTreePdf("4 0 R 3 0 R 99 0 R", 3);
    QTest::newRow("kids that are no pages, zh_CN")
        << "zh_CN" << mixed << 1
        << QStringLiteral("已生成 1 个文件，1 项失败：“tree.pdf”的页面树中有 2 项不是页面，已略过");
    QTest::newRow("kids that are no pages, en_US")
        << "en_US" << mixed << 1
        << QStringLiteral("1 file written, 1 failed: The page tree of \"tree.pdf\" lists 2 entries that are not pages; "
                          "they were left out");
    // The catalog points at object 3, the page itself, and not at the tree node in object 2. It
    // still counts as a document of one page, and nothing is reported as left out.
    QTest::newRow("the catalog's /Pages names the page")
        << "zh_CN"
        << rawPdfOf({"<< /Type /Catalog /Pages 3 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>"})
        << 1 << QStringLiteral("已生成 1 个文件到 out");
    QTest::newRow("the owner password is empty")
        << "zh_CN" << makeLockedPdf(widthsFrom(100, 2), "") << 2 << QStringLiteral("已生成 2 个文件到 out");
    // Its kids a font and a missing object: no page, as every tool says.
    QTest::newRow("no kid is a page") << "en_US" << makePageTreePdf("3 0 R 99 0 R", 1) << 0
                                      << QStringLiteral("No page of \"tree.pdf\" can be read");
}

// The grid shows the pages the split writes, of a page tree that is not
// what it should be too, and the result says what was left out; a tree
// without a page is refused as such.
void TestPdfSplitPage::showsAndSplitsThePagesEveryToolReads()
{
    QFETCH(QString, language);
    QFETCH(QByteArray, pdf);
    QFETCH(int, pages);
    QFETCH(QString, message);
    const InterfaceLanguage inLanguage(language);
    QTemporaryDir dir;
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("tree.pdf"), pdf);
    const QString out = dir.filePath(QStringLiteral("out"));
    ProviderContainer container(PdfPageTests::languageWith(language, nullptr));
    PdfSplitPage page(container);
    page.resize(1280, 850);
    page.show();
    QVERIFY(PdfPageTests::loadAndRender(page, source));
    // With no page at all the refusal comes at loading, as a notice and as the tooltip of the
    // unreadable label, so there is nothing to split and the test ends here.
    if (pages == 0) {
        QCOMPARE(PageTestSupport::notice(container)->message, message);
        QCOMPARE(page.findChild<QLabel *>(MCPDebugKeys::pdfFileUnreadable())->toolTip(), message);
        QCOMPARE(shownThumbnails(&page), 0);
        return;
    }
    // Entries that are not pages raise no notice while the file loads; they are reported with the
    // result of the split, in the message compared at the end.
    QVERIFY(!PageTestSupport::notice(container));
    QVERIFY(!page.findChild<QLabel *>(MCPDebugKeys::pdfFileUnreadable()));
    QCOMPARE(page.findChild<PdfPageGridView *>()->model()->rowCount(), pages);
    QCOMPARE(shownThumbnails(&page), pages);
    page.findChild<QPushButton *>(MCPDebugKeys::pdfSplitModeEachPage())->click();
    start(container, page, out);
    // The grid's rows, its pictures and the files written are all held against the same number, so
    // the preview and the split have to agree on what counts as a page.
    QCOMPARE(splitPdfsIn(out).size(), pages);
    QCOMPARE(splitResultMessage(&page), message);
}

// The class has Q_OBJECT and is declared in a .cpp, so the moc output has to be included after it
// for its slots and signals to be built.
APP_TEST(TestPdfSplitPage)
#include "test_pdf_split_page.moc"
