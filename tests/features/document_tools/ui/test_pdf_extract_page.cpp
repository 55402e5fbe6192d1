/*
 * Drives the page that copies chosen pages of a PDF into a new file, from parsing the range text
 * to reading back what was written. Range texts and save names are checked as plain functions in
 * tables; the other tests load temporary PDFs into a real page. Most fixtures have widths that
 * rise by one per page, so the widths in the output tell which source pages it holds. Where timing
 * matters, a ScriptedPdfOperations in the container holds a step for one path while the test
 * changes the page, then releases it. Answers for the fake file picker are queued before the
 * action that asks for them.
 */
#include "core/debug/keys/document_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/state/providers.h"
#include "features/document_tools/domain/page_ranges.h"
#include "features/document_tools/pdf/pdf_service.h"
#include "features/document_tools/pdf/pdf_service_provider.h"
#include "features/document_tools/ui/pages/pdf_extract/pdf_extract_page.h"
#include "features/document_tools/ui/widgets/document_drop_zone.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/pdf_page_grid.h"
#include "features/document_tools/ui/widgets/pdf_preview_panel.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "page_test_support.h"
#include "pdf_fixtures.h"
#include "pdf_page_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/interface_language.h"
#include "support/screens.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

// Lets a std::set<int> be a column of test data. It stands outside the namespaces because the
// macro specialises a template of Qt's.
Q_DECLARE_METATYPE(std::set<int>)

namespace {

// The built-in texts, as the page shows them without a table entry.
QString extractFallbackText(const QString &, const QString &text, const TrArgs &args)
{
    // The first argument is ignored and the built-in text filled in, so parsing can be tested
    // without a container or a language.
    return fillPlaceholders(text, args);
}

QLineEdit *extractRangeField(QWidget *page)
{
    return page->findChild<QLineEdit *>(MCPDebugKeys::documentToolExtractPdfPagesFieldPageRange());
}

QPushButton *extractStartButton(QWidget *page)
{
    return page->findChild<QPushButton *>(MCPDebugKeys::documentToolExtractPdfPagesActionStart());
}

// Sends key events instead of calling setText, so the field reports an edit as it does for a user:
// QLineEdit emits textEdited only for those. Selecting all and deleting first makes the new text
// replace the old, and an empty text just clears the field.
void typeRange(QWidget *page, const QString &text)
{
    QLineEdit *field = extractRangeField(page);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Gives a null string while there is no result card, so a caller can poll for the title until the
// card appears.
QString extractResultTitle(QWidget *page)
{
    auto *label = page->findChild<QLabel *>(MCPDebugKeys::documentResultTitle());
    return label ? label->text() : QString();
}

QString extractResultMessage(QWidget *page)
{
    auto *label = page->findChild<QLabel *>(MCPDebugKeys::documentResultMessage());
    return label ? label->text() : QString();
}

} // namespace

class TestPdfExtractPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Runs before every test and every data row, so no stored preference carries over. The
    // requests the fake file picker has recorded are not cleared here, which is why tests compare
    // counts with one taken earlier or look at the last request.
    void init() { m_platform.preferences->values.clear(); }
    void parsing_data();
    void parsing();
    void rangeTexts_data();
    void rangeTexts();
    void saveNames_data();
    void saveNames();
    void tileClickRewritesField();
    void typedTextStaysAsTyped();
    void outOfRangeRefusesStart();
    void quickSelection();
    void noFileAsksForOne();
    void extractionWritesChosenPages();
    void secondExtractionWritesBeside();
    void lateAnswersOfEarlierLoadDropped();
    void reselectDuringRendering();
    void closedDuringExtraction();
    void refusesAPageTreeThatLoopsAsQtPdfReadsIt_data();
    void refusesAPageTreeThatLoopsAsQtPdfReadsIt();
    void stopsTheRenderingNobodyWaitsFor_data();
    void stopsTheRenderingNobodyWaitsFor();
    void showsAndExtractsThePagesEveryToolReads();
    void showsATallPageAsAStripInItsTile_data();
    void showsATallPageAsAStripInItsTile();

private:
    FakePlatform m_platform;
};

// Runs once before the first test, so the engine path and the look are set before any page is
// built.
void TestPdfExtractPage::initTestCase()
{
    PdfEngineBindings::setSharedLibraryPath(QStringLiteral(PDF_ENGINE_PATH));
    Screens::applyLook();
}

void TestPdfExtractPage::parsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pages");
    QTest::addColumn<std::set<int>>("selected");
    QTest::addColumn<QString>("error");
    // A null string, which differs from an empty one: parsing() reads it as no error at all.
    const QString none;
    // clang-format off
    QTest::newRow("runs and singles") << "1-3, 5, 7-8" << 10 << std::set<int>{1, 2, 3, 5, 7, 8} << none;
    // The result is a set, so the second 3 adds nothing and the typed order is lost.
    QTest::newRow("repeats and order") << "3, 1, 3" << 10 << std::set<int>{1, 3} << none;
    QTest::newRow("blank") << "  " << 10 << std::set<int>{} << none;
    // Chunks with nothing between the commas are skipped without an error.
    QTest::newRow("empty chunks") << ",, 2 ,," << 10 << std::set<int>{2} << none;
    QTest::newRow("zero") << "0" << 10 << std::set<int>{} << "Page number cannot be less than 1";
    QTest::newRow("letters") << "abc" << 10 << std::set<int>{} << "\"abc\" is not a valid number";
    QTest::newRow("reversed") << "5-3" << 10 << std::set<int>{} << "\"5-3\" starts after it ends";
    QTest::newRow("two dashes") << "1-2-3" << 10 << std::set<int>{} << "\"1-2-3\" is invalid";
    // A dash with nothing before it makes the chunk a malformed range, not a negative number, so
    // the message differs from the one for zero.
    QTest::newRow("leading minus") << "-3" << 10 << std::set<int>{} << "\"-3\" is invalid";
    // A range that runs past the end is cut, not dropped: 4-15 of 10 pages selects 4 to 10, and
    // the error names the end that was typed, 15.
    QTest::newRow("past the end") << "4-15" << 10 << std::set<int>{4, 5, 6, 7, 8, 9, 10}
                                  << "Page 15 is out of range (max 10)";
    QTest::newRow("single past the end") << "11, 2" << 10 << std::set<int>{2} << "Page 11 is out of range (max 10)";
    // The same cut at the low end: 0-2 keeps pages 1 and 2 and still reports the zero.
    QTest::newRow("range from zero") << "0-2" << 10 << std::set<int>{1, 2} << "Page number cannot be less than 1";
    // The faults are abc, 0 and 5-3, but the message joins only the first two, in typed order. The
    // valid 4 is selected all the same, as a fault does not stop the parsing.
    QTest::newRow("three faults show two") << "abc, 0, 5-3, 4" << 10 << std::set<int>{4}
                                           << "\"abc\" is not a valid number; Page number cannot be less than 1";
    // Equal messages are shown once, so a repeated fault does not use up the second place.
    QTest::newRow("one fault twice") << "abc, abc, 2" << 10 << std::set<int>{2} << "\"abc\" is not a valid number";
    // With 0 pages the missing file is reported instead of any range fault; blank text, in the
    // next row, is no error even then.
    QTest::newRow("no file") << "1-3" << 0 << std::set<int>{} << "Select a PDF file first";
    QTest::newRow("no file, blank") << " " << 0 << std::set<int>{} << none;
    // clang-format on
}

void TestPdfExtractPage::parsing()
{
    QFETCH(QString, text);
    QFETCH(int, pages);
    QFETCH(std::set<int>, selected);
    QFETCH(QString, error);
    const PageRangeSelection selection = parsePageRangeSelection(text, pages, extractFallbackText);
    QCOMPARE(selection.pages, selected);
    // The selection and the error are independent: both can be set at once, as in the rows that
    // cut a range.
    QCOMPARE(selection.error, error.isNull() ? std::nullopt : std::optional<QString>(error));
}

void TestPdfExtractPage::rangeTexts_data()
{
    QTest::addColumn<std::set<int>>("pages");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << std::set<int>{} << "";
    QTest::newRow("one") << std::set<int>{4} << "4";
    // Neighbouring pages join into one run and a gap starts the next: 5 is followed by 7, so the
    // text is 1-5, then 7-8.
    QTest::newRow("runs") << std::set<int>{1, 2, 3, 4, 5, 7, 8} << "1-5, 7-8";
    // A run of one page is written as its number alone, not as 1-1.
    QTest::newRow("gaps") << std::set<int>{1, 3, 5} << "1, 3, 5";
}

void TestPdfExtractPage::rangeTexts()
{
    QFETCH(std::set<int>, pages);
    QFETCH(QString, text);
    QCOMPARE(pageRangeTextFor(pages), text);
}

void TestPdfExtractPage::saveNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // clang-format off
    QTest::newRow("no extension") << "/tmp/out/report" << "/tmp/out/report.pdf";
    // A different extension is replaced, not added to, so the result is not report.txt.pdf.
    QTest::newRow("other extension") << "/tmp/out/report.txt" << "/tmp/out/report.pdf";
    // The extension is matched without regard to case and then left as typed.
    QTest::newRow("upper case kept") << "/tmp/out/report.PDF" << "/tmp/out/report.PDF";
    // A path that ends in a slash has no file name, so the default name is put into that folder.
    QTest::newRow("no name") << "/tmp/out/" << "/tmp/out/extracted_pages.pdf";
    // clang-format on
}

void TestPdfExtractPage::saveNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(PdfExtractPage::normalizePdfOutputPath(chosen), written);
    // Only the last extension is taken off before the suffix is added, so the inner dot of
    // scan.final stays.
    QCOMPARE(PdfExtractPage::proposedSaveName(QStringLiteral("scan.final.pdf")),
             QStringLiteral("scan.final_pages.pdf"));
    // Without a source name the proposal is the same default that a path without a name gets.
    QCOMPARE(PdfExtractPage::proposedSaveName(std::nullopt), QStringLiteral("extracted_pages.pdf"));
}

void TestPdfExtractPage::tileClickRewritesField()
{
    QTemporaryDir dir;
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("ten.pdf"), makePdf(widthsFrom(100, 10)));
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("en_US"), nullptr));
    PdfExtractPage page(container);
    // Given a size and shown, because the clicks below need tiles that have been laid out.
    page.resize(1280, 850);
    page.show();
    QVERIFY(PdfPageTests::loadAndRender(page, source));
    typeRange(&page, QStringLiteral("1-3, 5, 7-8"));
    QCOMPARE(page.selectedPages(), (std::set<int>{1, 2, 3, 5, 7, 8}));
    QCOMPARE(PdfPageTests::labelText(&page, QStringLiteral("pdf_extract_summary_text")),
             QStringLiteral("Extract 6 pages to a new PDF file"));
    QCOMPARE(page.findChild<PdfFileInfoCard *>()->chipTexts(), (QStringList{"10 page(s)", "6 pages selected"}));
    auto *grid = page.findChild<PdfPageGridView *>();
    // The layout may come after the load has finished, so wait for a real rectangle before
    // clicking in it.
    QTRY_VERIFY(grid->tileRect(4).isValid());
    QVERIFY(!grid->pageModel()->isSelected(4));
    // Adding 4 closes the gap in 1-3, 5, 7-8, so the field is rewritten with the merged run 1-5.
    // The next click takes 1 out again and the run starts at 2.
    PdfPageTests::clickTile(grid, 4);
    QCOMPARE(extractRangeField(&page)->text(), QStringLiteral("1-5, 7-8"));
    QVERIFY(grid->pageModel()->isSelected(4));
    PdfPageTests::clickTile(grid, 1);
    QCOMPARE(extractRangeField(&page)->text(), QStringLiteral("2-5, 7-8"));
    QVERIFY(!page.rangeError());
}

void TestPdfExtractPage::typedTextStaysAsTyped()
{
    QTemporaryDir dir;
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("ten.pdf"), makePdf(widthsFrom(100, 10)));
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("en_US"), nullptr));
    PdfExtractPage page(container);
    QVERIFY(PdfPageTests::loadAndRender(page, source));
    // Typing updates the selection but must not rewrite the field: the normal form would be "1,
    // 3", and putting it in would change the text under the user's cursor.
    typeRange(&page, QStringLiteral("3, 1, 3"));
    QCOMPARE(page.selectedPages(), (std::set<int>{1, 3}));
    QCOMPARE(extractRangeField(&page)->text(), QStringLiteral("3, 1, 3"));
    // While the text has no fault, the line under the field gives the valid range, with the page
    // count as its end.
    QCOMPARE(PdfPageTests::labelText(&page, MCPDebugKeys::pdfExtractRangeLine()),
             QStringLiteral("Valid range: 1-10, comma separated"));
}

void TestPdfExtractPage::outOfRangeRefusesStart()
{
    QTemporaryDir dir;
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("ten.pdf"), makePdf(widthsFrom(100, 10)));
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("en_US"), nullptr));
    PdfExtractPage page(container);
    QVERIFY(PdfPageTests::loadAndRender(page, source));
    typeRange(&page, QStringLiteral("4-15"));
    QCOMPARE(page.rangeError(), std::optional<QString>(QStringLiteral("Page 15 is out of range (max 10)")));
    QCOMPARE(PdfPageTests::labelText(&page, MCPDebugKeys::pdfExtractRangeLine()),
             QStringLiteral("Page 15 is out of range (max 10)"));
    QCOMPARE(page.selectedPages(), (std::set<int>{4, 5, 6, 7, 8, 9, 10}));
    // A faulty range leaves the button enabled, so that a click can explain the refusal in the
    // result card.
    QVERIFY(extractStartButton(&page)->isEnabled());
    // Counted before the click, to show further down that a refused range never gets as far as
    // asking where to save.
    const int asked = int(m_platform.filePicker->saveRequests.size());
    extractStartButton(&page)->click();
    // A refused range ends in the result card, without a notice.
    QTRY_COMPARE(extractResultTitle(&page), QStringLiteral("Page range is invalid"));
    QCOMPARE(int(m_platform.filePicker->saveRequests.size()), asked);
    QCOMPARE(extractResultMessage(&page), QStringLiteral("Page 15 is out of range (max 10)"));
    QVERIFY(!page.result()->success);
    QVERIFY(!PageTestSupport::notice(container));
    // A failed result has no file to open, so its card must not offer the button.
    QVERIFY(!page.findChild<QPushButton *>(MCPDebugKeys::documentResultOpenFile()));
}

void TestPdfExtractPage::quickSelection()
{
    QTemporaryDir dir;
    const QString three = PageTestSupport::writeFile(dir, QStringLiteral("three.pdf"), makePdf(widthsFrom(100, 3)));
    const QString one = PageTestSupport::writeFile(dir, QStringLiteral("one.pdf"), makePdf(widthsFrom(100, 1)));
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("en_US"), nullptr));
    PdfExtractPage page(container);
    // Before a file is loaded there is nothing to pick from, so both the quick choices and the
    // start are off.
    QVERIFY(!page.findChild<QPushButton *>(MCPDebugKeys::pdfExtractQuickOdd())->isEnabled());
    QVERIFY(!extractStartButton(&page)->isEnabled());
    QVERIFY(PdfPageTests::loadAndRender(page, three));
    // The last five of three pages would begin at 3 - 5 + 1 = -1; the choice is cut to the pages
    // there are, giving 1-3. The first five are cut in the same way further down.
    page.findChild<QPushButton *>(MCPDebugKeys::pdfExtractQuickLast5())->click();
    QCOMPARE(page.selectedPages(), (std::set<int>{1, 2, 3}));
    QCOMPARE(extractRangeField(&page)->text(), QStringLiteral("1-3"));
    // The pointer is used across the clicks below, so the page has to change the text of this
    // button and not build a new one.
    QPushButton *toggle = page.findChild<QPushButton *>(MCPDebugKeys::pdfPageSelectToggle());
    QCOMPARE(toggle->text(), QStringLiteral("Deselect all"));
    toggle->click();
    QVERIFY(page.selectedPages().empty());
    QCOMPARE(toggle->text(), QStringLiteral("Select all"));
    QCOMPARE(extractRangeField(&page)->text(), QString());
    toggle->click();
    QCOMPARE(page.selectedPages(), (std::set<int>{1, 2, 3}));
    page.findChild<QPushButton *>(MCPDebugKeys::pdfExtractQuickFirst5())->click();
    QCOMPARE(extractRangeField(&page)->text(), QStringLiteral("1-3"));

    // Opening another file drops the selection and the text made for the last one; page 3 would
    // not even exist here.
    QVERIFY(PdfPageTests::loadAndRender(page, one));
    QVERIFY(page.selectedPages().empty());
    QCOMPARE(extractRangeField(&page)->text(), QString());
    page.findChild<QPushButton *>(MCPDebugKeys::pdfExtractQuickOdd())->click();
    QCOMPARE(page.selectedPages(), (std::set<int>{1}));
    QVERIFY(PdfPageTests::isShown(&page, QStringLiteral("pdf_extract_summary")));
    // A single page has no even pages, so the choice comes out empty: it replaces the odd
    // selection, clears the field, hides the summary and turns the start off.
    page.findChild<QPushButton *>(MCPDebugKeys::pdfExtractQuickEven())->click();
    QVERIFY(page.selectedPages().empty());
    QCOMPARE(extractRangeField(&page)->text(), QString());
    QVERIFY(!PdfPageTests::isShown(&page, QStringLiteral("pdf_extract_summary")));
    QVERIFY(!extractStartButton(&page)->isEnabled());
}

void TestPdfExtractPage::noFileAsksForOne()
{
    QTemporaryDir dir;
    const QString broken = PageTestSupport::writeFile(dir, QStringLiteral("broken.pdf"), QByteArray("not a document"));
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("en_US"), nullptr));
    PdfExtractPage page(container);
    // The field takes text before there is a file; the fault is then the missing file, whatever
    // range was typed.
    typeRange(&page, QStringLiteral("1-2"));
    QCOMPARE(page.rangeError(), std::optional<QString>(QStringLiteral("Select a PDF file first")));
    QVERIFY(page.selectedPages().empty());
    // Clearing the text clears the fault too, and the line falls back to a hint without numbers,
    // as there is no page count to give.
    typeRange(&page, QString());
    QVERIFY(!page.rangeError());
    QCOMPARE(PdfPageTests::labelText(&page, MCPDebugKeys::pdfExtractRangeLine()),
             QStringLiteral("Separate ranges with commas"));

    // An unreadable file shows with 0 pages and asks for a PDF the same way.
    QVERIFY(PdfPageTests::loadAndRender(page, broken));
    QCOMPARE(page.pageCount(), 0);
    typeRange(&page, QStringLiteral("1"));
    QCOMPARE(page.rangeError(), std::optional<QString>(QStringLiteral("Select a PDF file first")));
    // Unlike a range past the end, having no pages at all turns the start off.
    QVERIFY(!extractStartButton(&page)->isEnabled());
}

void TestPdfExtractPage::extractionWritesChosenPages()
{
    QTemporaryDir dir;
    const QString source =
        PageTestSupport::writeFile(dir, QStringLiteral("scan.final.pdf"), makePdf(widthsFrom(100, 6)));
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("en_US"), nullptr));
    PdfExtractPage page(container);
    page.resize(1280, 850);
    page.show();
    m_platform.filePicker->answers.push_back({source});
    // Set up before the tap, so that the signal of a quick rendering cannot be missed.
    QSignalSpy rendered(&page, &PdfExtractPage::thumbnailsFinished);
    Screens::tap(page.findChild<DocumentDropZone *>());
    QTRY_VERIFY_WITH_TIMEOUT(rendered.count() == 1, 20000);
    QCOMPARE(m_platform.filePicker->fileRequests.last().title,
             QStringLiteral("Select a PDF file to extract pages from"));
    // The order typed does not matter to the output: pages 2 and 4 are written in document order,
    // with widths 101 and 103.
    typeRange(&page, QStringLiteral("4, 2"));
    // The picker answers with a .txt name, and the page must write to picked.pdf instead.
    m_platform.filePicker->answers.push_back({dir.filePath(QStringLiteral("picked.txt"))});
    PageTestSupport::clickAndAwaitNotice(container, extractStartButton(&page));
    const SavePathRequest asked = m_platform.filePicker->saveRequests.last();
    QCOMPARE(asked.suggestedName, QStringLiteral("scan.final_pages.pdf"));
    QCOMPARE(asked.extensions, QStringList{"pdf"});
    QCOMPARE(asked.title, QStringLiteral("Save extracted PDF"));
    // The save dialog starts in the folder of the source file.
    QCOMPARE(asked.initialDirectory, QFileInfo(source).absolutePath());
    const QString written = dir.filePath(QStringLiteral("picked.pdf"));
    QCOMPARE(page.outputPath(), std::optional<QString>(written));
    QCOMPARE(pageWidths(PageTestSupport::readFile(written)), (QList<double>{101, 103}));
    QCOMPARE(extractResultTitle(&page), QStringLiteral("Extraction complete"));
    QCOMPARE(extractResultMessage(&page), QStringLiteral("Extracted 2 pages to picked.pdf"));
    QCOMPARE(PageTestSupport::notice(container)->severity, AppFeedbackSeverity::success);
    QCOMPARE(PageTestSupport::notice(container)->message, QStringLiteral("Extraction complete"));
    page.findChild<QPushButton *>(MCPDebugKeys::documentResultOpenFile())->click();
    page.findChild<QPushButton *>(MCPDebugKeys::documentResultOpenFolder())->click();
    // The opener is reached some time after the click, so both checks wait. They look for the path
    // in the lists instead of comparing whole lists, as the fake is shared between tests.
    QTRY_VERIFY(m_platform.opener->openedFiles.contains(written));
    QTRY_VERIFY(m_platform.opener->revealedPaths.contains(written));
}

void TestPdfExtractPage::secondExtractionWritesBeside()
{
    QTemporaryDir dir;
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("book.pdf"), makePdf(widthsFrom(100, 4)));
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("en_US"), nullptr));
    PdfExtractPage page(container);
    QVERIFY(PdfPageTests::loadAndRender(page, source));
    // Exactly one more save request is expected in the end: the one for choosing the path in
    // advance. Neither extraction asks again.
    const int asked = int(m_platform.filePicker->saveRequests.size());
    m_platform.filePicker->answers.push_back({dir.filePath(QStringLiteral("out.pdf"))});
    Screens::tap(
        page.findChild<OutputFolderSelector *>(MCPDebugKeys::documentToolExtractPdfPagesActionPickOutputPath()));
    // Choosing is asynchronous; starting before the path has arrived would make the extraction ask
    // for one itself.
    QTRY_VERIFY(page.outputPath());
    QCOMPARE(page.findChild<OutputFolderSelector *>()->folderLabel(), QStringLiteral("out.pdf"));
    typeRange(&page, QStringLiteral("1-2"));
    PageTestSupport::clickAndAwaitNotice(container, extractStartButton(&page));
    typeRange(&page, QStringLiteral("3"));
    // The chosen path already holds the first result, so this one goes to out_1.pdf and out.pdf
    // keeps pages 1 and 2.
    PageTestSupport::clickAndAwaitNotice(container, extractStartButton(&page));
    QCOMPARE(int(m_platform.filePicker->saveRequests.size()), asked + 1);
    QCOMPARE(pageWidths(PageTestSupport::readFile(dir.filePath(QStringLiteral("out.pdf")))), (QList<double>{100, 101}));
    QCOMPARE(pageWidths(PageTestSupport::readFile(dir.filePath(QStringLiteral("out_1.pdf")))), (QList<double>{102}));
    QCOMPARE(extractResultMessage(&page), QStringLiteral("Extracted 1 page to out_1.pdf"));
    QCOMPARE(page.result()->outputPath, std::optional<QString>(dir.filePath(QStringLiteral("out_1.pdf"))));
}

void TestPdfExtractPage::lateAnswersOfEarlierLoadDropped()
{
    QTemporaryDir dir;
    const QString a = PageTestSupport::writeFile(dir, QStringLiteral("a.pdf"), makePdf(widthsFrom(100, 5)));
    const QString b = PageTestSupport::writeFile(dir, QStringLiteral("b.pdf"), makePdf(widthsFrom(300, 3)));
    ScriptedPdfOperations service;
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("en_US"), &service));
    PdfExtractPage page(container);
    // Holds back the first reading of a, so that b can be opened and finished while it is still
    // under way.
    service.holdInfo.insert(a);
    auto first = page.loadFile(a);
    QVERIFY(PdfPageTests::loadAndRender(page, b));
    service.release(a);
    // Both readings have to be over before the checks below mean anything: until then the late
    // answer for a might still arrive.
    QTRY_COMPARE(service.infosFinished, 2);
    QCOMPARE(page.fileName(), std::optional<QString>(QStringLiteral("b.pdf")));
    QCOMPARE(page.pageCount(), 3);

    service.holdRender.insert(a);
    auto second = page.loadFile(a);
    // Its pages are held back: the loading row shows once the file is open.
    QTRY_VERIFY(PdfPageTests::isShown(&page, MCPDebugKeys::pdfPagePreviewLoadingRow()));
    QTRY_VERIFY(service.renderProgress.contains(a));
    // Copied out while a is still current, so the test can report progress for it after b has
    // taken over.
    const PdfDocumentOperations::Progress lateProgress = service.renderProgress.value(a);
    QVERIFY(PdfPageTests::loadAndRender(page, b));
    // One of five pages would put the bar at 0.2; a report from a replaced load must leave it at
    // the 1.0 that b reached.
    lateProgress(1, 5);
    QCOMPARE(page.previewProgress(), 1.0);
    service.release(a);
    // The three are b twice and the second load of a. The first load of a was dropped after its
    // reading and never got to rendering.
    QTRY_COMPARE_WITH_TIMEOUT(service.rendersFinished, 3, 20000);
    QCOMPARE(page.pageCount(), 3);
    // Three thumbnails belong to b; the late rendering of a would have brought five.
    QCOMPARE(page.thumbnails().size(), 3);
    QVERIFY(!page.isPreviewLoading());
}

void TestPdfExtractPage::reselectDuringRendering()
{
    QTemporaryDir dir;
    const QString a = PageTestSupport::writeFile(dir, QStringLiteral("a.pdf"), makePdf(widthsFrom(100, 5)));
    ScriptedPdfOperations service;
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("en_US"), &service));
    PdfExtractPage page(container);
    page.resize(1280, 850);
    page.show();
    service.holdRender.insert(a);
    auto loading = page.loadFile(a);
    // Its pages are held back: the loading row shows once the file is open.
    QTRY_VERIFY(PdfPageTests::isShown(&page, MCPDebugKeys::pdfPagePreviewLoadingRow()));
    // An output path is picked while the pages are still coming, to show that reselecting clears
    // it together with the input.
    m_platform.filePicker->answers.push_back({dir.filePath(QStringLiteral("x.pdf"))});
    auto choosing = page.selectOutputPath();
    QTRY_VERIFY(page.outputPath());
    page.findChild<QToolButton *>(MCPDebugKeys::pdfExtractReselect())->click();
    // Checked without waiting: the reset has to be complete when the click returns.
    QVERIFY(!page.outputPath());
    QVERIFY(page.findChild<DocumentDropZone *>()->isVisible());
    // Let go only after the reset, so the rendering ends on a page that no longer has a file.
    // Everything below must still be empty then.
    service.release(a);
    QTRY_COMPARE_WITH_TIMEOUT(service.rendersFinished, 1, 20000);
    QVERIFY(!page.inputPath());
    QVERIFY(!page.isPreviewLoading());
    QVERIFY(page.thumbnails().isEmpty());
    QVERIFY(!PdfPageTests::isShown(&page, MCPDebugKeys::pdfPagePreviewLoadingRow()));
    // The spinner of the grid is separate from the loading row, and must stop as well.
    QVERIFY(!page.findChild<PdfPageGridView *>()->isSpinning());
    QVERIFY(page.findChild<DocumentDropZone *>()->isVisible());
}

void TestPdfExtractPage::closedDuringExtraction()
{
    QTemporaryDir dir;
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("closing.pdf"), makePdf(widthsFrom(100, 3)));
    ScriptedPdfOperations service;
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("en_US"), &service));
    // Made with new because the test deletes it in the middle of the work; the container and the
    // service on the stack outlive it.
    auto *page = new PdfExtractPage(container);
    QVERIFY(PdfPageTests::loadAndRender(*page, source));
    typeRange(page, QStringLiteral("2-3"));
    // Set before the click, so that the extraction is surely still running when the page goes.
    service.holdWork = true;
    QSignalSpy started(&service, &ScriptedPdfOperations::workStarted);
    m_platform.filePicker->answers.push_back({dir.filePath(QStringLiteral("kept.pdf"))});
    extractStartButton(page)->click();
    QTRY_COMPARE(started.count(), 1);
    QVERIFY(page->isExtracting());
    delete page;
    // The order matters: released before the delete, the work could finish while the page was
    // still there to hear of it.
    service.releaseWork();
    QTRY_COMPARE_WITH_TIMEOUT(service.worksFinished, 1, 20000);
    // Closing the page does not cancel the writing: pages 2 and 3 are in the file. There is just
    // nobody left to post a notice.
    QCOMPARE(pageWidths(PageTestSupport::readFile(dir.filePath(QStringLiteral("kept.pdf")))),
             (QList<double>{101, 102}));
    QVERIFY(!PageTestSupport::notice(container));
}

void TestPdfExtractPage::refusesAPageTreeThatLoopsAsQtPdfReadsIt_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN")
                           << QStringLiteral("无法读取“loop_self_gen.pdf”：它不是有效的 PDF 文件，或已损坏");
    QTest::newRow("en_US") << QStringLiteral("en_US")
                           << QStringLiteral("\"loop_self_gen.pdf\" cannot be read: it is not a valid PDF file, or it "
                                             "is damaged");
}

// The engine reads the root's kid `2 1 R` as nothing and finds pages; Qt
// Pdf reads object 2, the root, and would walk it without end: the file is
// refused as damaged, in the window's language, and the next file renders.
void TestPdfExtractPage::refusesAPageTreeThatLoopsAsQtPdfReadsIt()
{
    QFETCH(QString, language);
    QFETCH(QString, sentence);
    QTemporaryDir dir;
    // The strings become objects 1, 2 and 3 in that order, as the references among them expect.
    // The first kid names object 2, the page tree itself, under generation 1 where the catalog
    // uses 0.
    const QString loop = PageTestSupport::writeFile(
        dir, QStringLiteral("loop_self_gen.pdf"),
        rawPdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 1 R 3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"}));
    const QString sound = PageTestSupport::writeFile(dir, QStringLiteral("sound.pdf"), makePdf(widthsFrom(100, 2)));
    ProviderContainer container(PdfPageTests::languageWith(language, nullptr));
    PdfExtractPage page(container);
    page.resize(1280, 850);
    page.show();
    // A reader inside the loop keeps Qt Pdf's one lock: nothing after could render.
    if (!PdfPageTests::loadAndRender(page, loop))
        qFatal("the thumbnails of loop_self_gen.pdf did not come: Qt Pdf's lock stays taken");
    // The engine's reading has pages: the refusal is the one before Qt Pdf.
    QVERIFY(page.pageCount() > 0);
    // Pages are counted but none is drawn, which sets this refusal apart from an unreadable file
    // with 0 pages.
    QVERIFY(page.thumbnails().isEmpty());
    const std::optional<AppFeedbackEvent> notice = PageTestSupport::notice(container);
    QVERIFY(notice);
    QCOMPARE(notice->message, sentence);
    const auto *mark = page.findChild<QLabel *>(MCPDebugKeys::pdfFileUnreadable());
    QVERIFY(mark);
    QCOMPARE(mark->toolTip(), sentence);

    // The same page object goes on to a sound file, which shows that Qt Pdf can still render and
    // that the mark of the refused file is taken away.
    QVERIFY(PdfPageTests::loadAndRender(page, sound));
    QCOMPARE(page.thumbnails().size(), 2);
    // An entry can be empty when its page has no picture, so the size alone would not prove that
    // both were drawn.
    QVERIFY(page.thumbnails()[0] && page.thumbnails()[1]);
    QVERIFY(!page.findChild<QLabel *>(MCPDebugKeys::pdfFileUnreadable()));
}

void TestPdfExtractPage::stopsTheRenderingNobodyWaitsFor_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("page closed") << QStringLiteral("close");
    QTest::newRow("file reselected") << QStringLiteral("reselect");
    QTest::newRow("another file opened") << QStringLiteral("other");
}

// A rendering whose page or file is gone stops at its next page (here its
// first, held back until then), leaving Qt Pdf to the file shown.
void TestPdfExtractPage::stopsTheRenderingNobodyWaitsFor()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString a = PageTestSupport::writeFile(dir, QStringLiteral("a.pdf"), makePdf(widthsFrom(100, 5)));
    const QString b = PageTestSupport::writeFile(dir, QStringLiteral("b.pdf"), makePdf(widthsFrom(300, 3)));
    ScriptedPdfOperations service;
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("en_US"), &service));
    // Made with new because one row deletes it halfway; the other rows delete it at the end.
    auto *page = new PdfExtractPage(container);
    page->resize(1280, 850);
    page->show();
    service.holdRender.insert(a);
    auto loading = page->loadFile(a);
    // Wait until the rendering has begun and is held. Leaving earlier would test a load dropped
    // before its first page, not one stopped while rendering.
    QTRY_VERIFY(service.renderProgress.contains(a));
    if (how == QLatin1String("close")) {
        delete page;
        // Makes the delete at the end of the test do nothing in this row.
        page = nullptr;
    } else if (how == QLatin1String("reselect")) {
        page->findChild<QToolButton *>(MCPDebugKeys::pdfExtractReselect())->click();
    } else {
        QVERIFY(PdfPageTests::loadAndRender(*page, b));
        QCOMPARE(page->thumbnails().size(), 3);
    }
    service.release(a);
    // The entry has to exist first: value() also gives 0 for a path that is not in the map, so the
    // next check alone would pass too early.
    QTRY_VERIFY_WITH_TIMEOUT(service.renderedPages.contains(a), 20000);
    QCOMPARE(service.renderedPages.value(a), 0);
    delete page;
}

// Of a page tree that also lists a font and a missing object, the grid
// shows the one page the extraction writes, and the result names what was
// left out.
void TestPdfExtractPage::showsAndExtractsThePagesEveryToolReads()
{
    const InterfaceLanguage inLanguage(QStringLiteral("en_US"));
    QTemporaryDir dir;
    // Three kids are listed and one is a page, so the page count is 1 and the message speaks of
    // the other two.
    const QString source =
        PageTestSupport::writeFile(dir, QStringLiteral("mixed.pdf"), makePageTreePdf("8 0 R 3 0 R 99 0 R", 3));
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("en_US"), nullptr));
    PdfExtractPage page(container);
    page.resize(1280, 850);
    page.show();
    QVERIFY(PdfPageTests::loadAndRender(page, source));
    QCOMPARE(page.pageCount(), 1);
    QCOMPARE(page.thumbnails().size(), 1);
    QVERIFY(page.thumbnails()[0]);
    typeRange(&page, QStringLiteral("1"));
    m_platform.filePicker->answers.push_back({dir.filePath(QStringLiteral("picked.pdf"))});
    PageTestSupport::clickAndAwaitNotice(container, extractStartButton(&page));
    // The width proves that the real page was written, and as the only one: nothing blank stands
    // in for the entries left out.
    QCOMPARE(pageWidths(PageTestSupport::readFile(dir.filePath(QStringLiteral("picked.pdf")))), (QList<double>{203}));
    QCOMPARE(extractResultTitle(&page), QStringLiteral("Partial extraction complete"));
    QCOMPARE(extractResultMessage(&page),
             QStringLiteral("Extracted 1 page to picked.pdf. Note: The page tree of \"mixed.pdf\" lists 2 entries "
                            "that are not pages; they were left out"));
    // The file was written, but entries were left out, so the notice is a warning and not a
    // success.
    QCOMPARE(PageTestSupport::notice(container)->severity, AppFeedbackSeverity::warning);
}

void TestPdfExtractPage::showsATallPageAsAStripInItsTile_data()
{
    QTest::addColumn<QByteArray>("mediaBox");
    // The width is 1/5000 of the height, so in a box less than 5,000 pixels tall it comes to under
    // one pixel. It has to be raised to one, or the thumbnail would have no width.
    QTest::newRow("4 by 20,000 pt") << QByteArray("0 0 4 20000");
    // A PDF rectangle may name any two opposite corners. From 5 to 1 is still 4 pt, so this page
    // must look like the one above; taken as it stands, the width would be -4.
    QTest::newRow("corners swapped") << QByteArray("5 0 1 20000");
}

// A page 4 pt wide and 20,000 pt tall: its thumbnail fits the thumbnail box,
// a strip one pixel wide and as tall as the box, and its tile shows it,
// blue as the page is.
void TestPdfExtractPage::showsATallPageAsAStripInItsTile()
{
    QFETCH(QByteArray, mediaBox);
    QTemporaryDir dir;
    const QString tall = PageTestSupport::writeFile(dir, QStringLiteral("tall_page.pdf"), makeFilledPagePdf(mediaBox));
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("en_US"), nullptr));
    PdfExtractPage page(container);
    page.resize(1280, 850);
    page.show();
    QVERIFY(PdfPageTests::loadAndRender(page, tall));
    QCOMPARE(page.thumbnails().size(), 1);
    QVERIFY(page.thumbnails()[0]);
    // The thumbnail is kept as PNG data, so its size is read from the decoded picture.
    QCOMPARE(QImage::fromData(*page.thumbnails()[0], "PNG").size(), QSize(1, kPdfThumbnailBox.height()));
    auto *grid = page.findChild<PdfPageGridView *>();
    // The grid decodes separately from the loading, so wait for its one picture before looking at
    // pixels.
    QTRY_COMPARE(grid->pageModel()->decodedCount(), 1);
    // The strip is centred in its tile, so the middle of the tile is where its single column of
    // pixels should be.
    const QPoint middle = grid->tileRect(1).center();
    // The viewport is grabbed, not the whole grid, because the tile rectangle is in viewport
    // coordinates. Painting may lag behind the decoding, hence the retries.
    QTRY_COMPARE(grid->viewport()->grab().toImage().pixelColor(middle), QColor(Qt::blue));
}

APP_TEST(TestPdfExtractPage)
#include "test_pdf_extract_page.moc"
