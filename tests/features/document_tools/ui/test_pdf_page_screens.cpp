/*
 * Runs the PDF split, extract, merge and images-to-PDF pages as real widgets against a fake
 * platform, checking screenshots, small-window layout, Tab order, keyboard activation and
 * accessible names. One 14-page source PDF is written once before the first test, and the tests
 * that need a PDF load that same file. Every test builds its own provider container and pages,
 * while the fake platform is shared, so a picker answer has to be queued before the action that
 * asks for it. Loading, rendering and saving finish through the event loop, so the tests wait for
 * a signal, a changed notice id or a file count before they check results.
 */
#include "core/debug/keys/document_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/raster/image_fixtures.h"
#include "core/state/providers.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/document_tools/ui/pages/images_to_pdf/images_to_pdf_page.h"
#include "features/document_tools/ui/pages/pdf_extract/pdf_extract_options.h"
#include "features/document_tools/ui/pages/pdf_extract/pdf_extract_page.h"
#include "features/document_tools/ui/pages/pdf_merge/pdf_merge_page.h"
#include "features/document_tools/ui/pages/pdf_split/pdf_split_options.h"
#include "features/document_tools/ui/pages/pdf_split/pdf_split_page.h"
#include "features/document_tools/ui/widgets/document_cards.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/document_tool_panels.h"
#include "features/document_tools/ui/widgets/pdf_page_grid.h"
#include "features/document_tools/ui/widgets/pdf_preview_panel.h"
#include "features/document_tools/ui/widgets/reorderable_card_list.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "page_test_support.h"
#include "pdf_fixtures.h"
#include "pdf_page_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

// Both single-PDF pages at the window's start size, empty and after a run,
// in every shipped language and once dark.
class TestPdfPageScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test runs this before each data row as well as each test, so settings stored by one row
    // don't reach the next. It resets the preference values and nothing else of the fake platform.
    void init() { m_platform.preferences->values.clear(); }
    // Runs even when a QVERIFY has left the test early, so the dark row can't pass its look on to
    // the tests after it.
    void cleanup() { Screens::applyLook(false); }
    void pages_data();
    void pages();
    void compactSplit();
    void shortSplitKeepsItsBoxesWhole();
    void dropAreaPicksFromKeyboard_data();
    void dropAreaPicksFromKeyboard();
    void startComesAfterTheOptions_data();
    void startComesAfterTheOptions();
    void fieldsNamedByTheirLabels();

private:
    FakePlatform m_platform;
    // Lives as long as the test object, which keeps the file behind m_source on disk for all
    // tests.
    QTemporaryDir m_dir;
    QString m_source;
};

// Sets up what all the tests share. The engine path is set here because the page tests load real
// PDFs through that library.
void TestPdfPageScreens::initTestCase()
{
    PdfEngineBindings::setSharedLibraryPath(QStringLiteral(PDF_ENGINE_PATH));
    Screens::applyLook(false);
    QList<double> widths;
    // Gives 14 pages, of which those at index 2, 5, 8 and 11 are 420 wide and the other ten 210,
    // so the previews have to cope with mixed page shapes.
    for (int i = 0; i < 14; ++i)
        widths << (i % 3 == 2 ? 420 : 210);
    m_source = PageTestSupport::writeFile(m_dir, QStringLiteral("quarterly-report.pdf"), makePdf(widths));
}

// Yields one light row per language and one dark row for each of the two screens: with two
// languages that would be 2 × (2 + 1) = 6 rows.
void TestPdfPageScreens::pages_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    for (const char *screen : {"split", "extract"}) {
        for (const QString &language : Screens::languageTags())
            QTest::addRow("%s %s", screen, qPrintable(language)) << screen << language << false;
        // The dark look is shot in en_US alone. Its file tag becomes "en_US_dark", so it doesn't
        // overwrite the light en_US picture.
        QTest::addRow("%s dark", screen) << screen << QStringLiteral("en_US") << true;
    }
}

// Takes one page from empty to finished, with a screenshot at both ends, then checks that the
// texts on screen fit the language.
void TestPdfPageScreens::pages()
{
    QFETCH(QString, screen);
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    ProviderContainer container(Screens::languageOverrides(language));
    const QString tag = language + (dark ? QStringLiteral("_dark") : QString());
    std::unique_ptr<QWidget> page;
    // The spy is made in each branch because its signal belongs to the concrete page class. It has
    // to exist before loadFile() is called, or an early thumbnailsFinished would go uncounted.
    QSignalSpy *rendered = nullptr;
    if (screen == QLatin1String("split")) {
        auto *split = new PdfSplitPage(container);
        page.reset(split);
        rendered = new QSignalSpy(split, &PdfSplitPage::thumbnailsFinished);
    } else {
        auto *extract = new PdfExtractPage(container);
        page.reset(extract);
        rendered = new QSignalSpy(extract, &PdfExtractPage::thumbnailsFinished);
    }
    // Owns the spy from here on, so the early return of a failed check doesn't leak it. Being
    // declared after the page, it is destroyed before the page it listens to.
    std::unique_ptr<QSignalSpy> ownRendered(rendered);
    page->resize(1280, 850);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QVERIFY(Screens::shoot(page.get(), QStringLiteral("document_pdf_%1_empty_%2.png").arg(screen, tag)));

    QTemporaryDir out;
    // Read before the click: the end of the run is recognised by the id differing from this value.
    const int noticeBefore = PageTestSupport::noticeId(container);
    if (auto *split = qobject_cast<PdfSplitPage *>(page.get())) {
        auto loading = split->loadFile(m_source);
        // The count starts at 0 and reaches 1 when the thumbnails are done. The wait keeps the
        // event loop running, for 20 seconds at most.
        QTRY_VERIFY_WITH_TIMEOUT(rendered->count() == 1, 20000);
        split->setPagesPerFile(5);
        // Splitting is answered with a folder, whereas the extract branch below is answered with
        // the path of a single file. Both are queued before the click that leads to the question.
        m_platform.filePicker->answers.push_back({out.path()});
        page->findChild<QPushButton *>(MCPDebugKeys::documentToolSplitPdfActionStart())->click();
    } else {
        auto *extract = qobject_cast<PdfExtractPage *>(page.get());
        auto loading = extract->loadFile(m_source);
        QTRY_VERIFY_WITH_TIMEOUT(rendered->count() == 1, 20000);
        QLineEdit *field = page->findChild<QLineEdit *>(MCPDebugKeys::documentToolExtractPdfPagesFieldPageRange());
        // Typed as key events so the field handles it like user input. The text mixes ranges,
        // single pages and spaces, and names pages 1, 2, 3, 6, 9 and 10, all within the 14 of the
        // source.
        QTest::keyClicks(field, QStringLiteral("1-3, 6, 9-10"));
        m_platform.filePicker->answers.push_back({out.filePath(QStringLiteral("picked.pdf"))});
        page->findChild<QPushButton *>(MCPDebugKeys::documentToolExtractPdfPagesActionStart())->click();
    }
    // Both runs end with their notice.
    QTRY_VERIFY_WITH_TIMEOUT(PageTestSupport::noticeId(container) != noticeBefore, 20000);
    // Lets layout and paint events still pending after the notice run before the picture is taken.
    QCoreApplication::processEvents();
    QVERIFY(Screens::shoot(page.get(), QStringLiteral("document_pdf_%1_done_%2.png").arg(screen, tag)));

    // The language check rests on Han characters: en_US, light or dark, must show none, and every
    // other language must show at least one. A new language written without Han characters would
    // fail in the else branch and need a case of its own.
    const QStringList texts = Screens::visibleTexts(page.get());
    QVERIFY(!texts.isEmpty());
    if (language == QLatin1String("en_US")) {
        // Collects all offending texts first, so a failure lists every one instead of stopping at
        // the first.
        QStringList foreign;
        for (const QString &text : texts) {
            if (Screens::hasHan(text))
                foreign << text;
        }
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QStringLiteral(" | "))));
    } else {
        QVERIFY(std::any_of(texts.cbegin(), texts.cend(), [](const QString &text) { return Screens::hasHan(text); }));
    }
}

// A compact window stacks the options below the preview; the custom pages
// field takes its card's whole row.
void TestPdfPageScreens::compactSplit()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    PdfSplitPage page(container);
    page.resize(520, 1400);
    page.show();
    QVERIFY(PdfPageTests::loadAndRender(page, m_source));
    QCoreApplication::processEvents();
    // Confirms the stacked layout first, since the width checks below would mean little with the
    // panels side by side.
    QVERIFY(!page.findChild<AdaptiveSidePanelLayout *>()->isSideBySide());
    QLineEdit *custom = page.findChild<QLineEdit *>(MCPDebugKeys::documentToolSplitPdfFieldPagesPerFile());
    // Retried because the field gets its final width only once the layout has settled.
    QTRY_VERIFY(custom->width() > 200);
    auto *options = page.findChild<PdfSplitOptionsPanel *>();
    // Content wider than its panel would be cut off or need sideways scrolling.
    QVERIFY(options->findChild<QWidget *>(MCPDebugKeys::pdfOptionsContent())->width() <= options->width());
    QVERIFY(Screens::shoot(&page, QStringLiteral("document_pdf_split_compact_zh_CN.png")));
}

// In a window of 1024 × 700 the options go below the preview side, which is
// left little height: with the result card its boxes keep their height and
// the side scrolls instead of squeezing them.
void TestPdfPageScreens::shortSplitKeepsItsBoxesWhole()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    PdfSplitPage page(container);
    // The page is shown here without a surrounding window, so it gets its own, smaller size
    // directly.
    page.resize(770, 560);
    page.show();
    QVERIFY(PdfPageTests::loadAndRender(page, m_source));
    QTemporaryDir out;
    page.setPagesPerFile(5);
    m_platform.filePicker->answers.push_back({out.path()});
    const int noticeBefore = PageTestSupport::noticeId(container);
    page.findChild<QPushButton *>(MCPDebugKeys::documentToolSplitPdfActionStart())->click();
    QTRY_VERIFY_WITH_TIMEOUT(PageTestSupport::noticeId(container) != noticeBefore, 20000);
    // The card is waited for separately, so the test doesn't depend on it appearing together with
    // the notice.
    QTRY_VERIFY(page.findChild<document_tools::ProcessResultCard *>());
    QCoreApplication::processEvents();
    QVERIFY(!page.findChild<AdaptiveSidePanelLayout *>()->isSideBySide());
    QVERIFY(Screens::shoot(&page, QStringLiteral("document_pdf_split_short_done_zh_CN.png")));
    // A lookup that finds nothing puts a null into the list; the loop checks for that before using
    // the box.
    const QList<QWidget *> boxes{page.findChild<PdfFileInfoCard *>(), page.findChild<PdfPagePreviewBox *>(),
                                 page.findChild<document_tools::ProcessResultCard *>()};
    for (QWidget *box : boxes) {
        QVERIFY(box && box->isVisible());
        // A squeezed box ends up below its own minimum hint: 80 high with a hint of 96 fails, and
        // the message gives the class and both numbers.
        QVERIFY2(box->height() >= box->minimumSizeHint().height(),
                 qPrintable(QStringLiteral("%1: %2 < %3")
                                .arg(QString::fromLatin1(box->metaObject()->className()))
                                .arg(box->height())
                                .arg(box->minimumSizeHint().height())));
    }
    // At least one whole row of tiles shows in the grid.
    auto *grid = page.findChild<PdfPageGridView *>();
    QVERIFY2(grid->viewport()->height() >= grid->tileSize().height(),
             qPrintable(QStringLiteral("%1 < %2").arg(grid->viewport()->height()).arg(grid->tileSize().height())));
    // The first row holds as many tiles as its cells fit.
    const int columns = grid->viewport()->width() / grid->gridSize().width();
    // Tiles count from 1, so tile number "columns" is the last of the first row. A viewport 700
    // wide with cells of 160 gives 700 / 160 = 4, and tile 4 must then share its top with tile 1.
    QCOMPARE(grid->tileRect(columns).top(), grid->tileRect(1).top());
}

// Four screens times two keys, eight rows. The key travels as an int and is cast back to Qt::Key
// when pressed.
void TestPdfPageScreens::dropAreaPicksFromKeyboard_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("key");
    for (const char *screen : {"split", "extract", "merge", "images"}) {
        QTest::addRow("%s enter", screen) << screen << int(Qt::Key_Return);
        QTest::addRow("%s space", screen) << screen << int(Qt::Key_Space);
    }
}

// Tab from the page's first focus reaches the drop area, which shows its
// ring; Enter or Space there opens the file picker.
void TestPdfPageScreens::dropAreaPicksFromKeyboard()
{
    QFETCH(QString, screen);
    QFETCH(int, key);
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    std::unique_ptr<QWidget> page;
    if (screen == QLatin1String("split"))
        page = std::make_unique<PdfSplitPage>(container);
    else if (screen == QLatin1String("extract"))
        page = std::make_unique<PdfExtractPage>(container);
    else if (screen == QLatin1String("merge"))
        page = std::make_unique<PdfMergePage>(container);
    else
        page = std::make_unique<ImagesToPdfPage>(container);
    page->resize(1280, 800);
    page->show();
    // QApplication::focusWidget() is null while no window of the application is active, so the Tab
    // walk below needs this window activated first.
    QApplication::setActiveWindow(page.get());
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    auto *zone = page->findChild<QWidget *>(MCPDebugKeys::documentDropZone());
    QVERIFY(zone && zone->isVisible());
    page->setFocus(Qt::OtherFocusReason);
    QStringList visited;
    // Stops at the drop area or after 40 presses, so a Tab order that misses it fails instead of
    // looping forever. The visited widgets go into the failure message.
    for (int i = 0; i < 40 && QApplication::focusWidget() != zone; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page.get(), Qt::Key_Tab);
        if (QWidget *focus = QApplication::focusWidget())
            visited << QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName();
    }
    QVERIFY2(QApplication::focusWidget() == zone, qPrintable(visited.join(QStringLiteral(", "))));
    QVERIFY(Screens::shoot(page.get(), QStringLiteral("document_pdf_%1_drop_focus.png").arg(screen)));
    // Requests add up across rows on the shared picker, so the check is for one more than before,
    // not for a fixed number.
    const qsizetype asked = m_platform.filePicker->fileRequests.size();
    QTest::keyClick(zone, Qt::Key(key));
    QTRY_COMPARE(m_platform.filePicker->fileRequests.size(), asked + 1);
    // The picker answered as cancelled: the page stays empty and the focus
    // stays on the drop area.
    QTRY_COMPARE(QApplication::focusWidget(), zone);
}

void TestPdfPageScreens::startComesAfterTheOptions_data()
{
    QTest::addColumn<QString>("screen");
    for (const char *screen : {"split", "extract", "merge", "images"})
        QTest::newRow(screen) << screen;
}

// With a file in, Tab goes through the input side, then every control of
// the options, and only then to the start button below them.
void TestPdfPageScreens::startComesAfterTheOptions()
{
    QFETCH(QString, screen);
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    QTemporaryDir dir;
    std::unique_ptr<QWidget> page;
    QWidget *options = nullptr;
    if (screen == QLatin1String("split")) {
        auto *split = new PdfSplitPage(container);
        page.reset(split);
        QVERIFY(PdfPageTests::loadAndRender(*split, m_source));
        options = split->findChild<PdfSplitOptionsPanel *>();
    } else if (screen == QLatin1String("extract")) {
        auto *extract = new PdfExtractPage(container);
        page.reset(extract);
        QVERIFY(PdfPageTests::loadAndRender(*extract, m_source));
        options = extract->findChild<PdfExtractOptionsPanel *>();
        // Extract is given a page range as well as a file, because the start button must be
        // enabled further down: Qt leaves disabled widgets out of the Tab order.
        QTest::keyClicks(options->findChild<QLineEdit *>(MCPDebugKeys::documentToolExtractPdfPagesFieldPageRange()),
                         QStringLiteral("1-2"));
    } else if (screen == QLatin1String("merge")) {
        auto *merge = new PdfMergePage(container);
        page.reset(merge);
        auto adding = merge->addFilesFromPaths({m_source});
        QTRY_COMPARE(merge->files().size(), 1);
        options = merge->findChild<DocumentOutputSettingsPanel *>();
    } else {
        auto *images = new ImagesToPdfPage(container);
        page.reset(images);
        // The answer has to be waiting before selectFiles() asks for it.
        m_platform.filePicker->answers.push_back(
            {PageTestSupport::writeFile(dir, QStringLiteral("a.png"), Fixtures::png(Fixtures::photo(40, 30)))});
        auto picking = images->selectFiles();
        QTRY_COMPARE(images->images().size(), 1);
        options = images->findChild<DocumentOutputSettingsPanel *>();
    }
    QVERIFY(options);
    // The input side is one of two widget types, so a page without a preview side is searched for
    // its file list instead.
    QWidget *input = page->findChild<PdfPreviewSide *>();
    if (!input)
        input = page->findChild<DocumentFileListPanel *>();
    QVERIFY(input);
    page->resize(1280, 800);
    page->show();
    QApplication::setActiveWindow(page.get());
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    auto *start = options->findChild<DocumentStartButton *>();
    QVERIFY(start && start->isEnabled());
    // Starts the walk at the back button, which lies outside both input and options and so adds no
    // entry to the parts below.
    page->findChild<QWidget *>(MCPDebugKeys::documentToolBack())->setFocus(Qt::TabFocusReason);
    QList<QWidget *> stops;
    QStringList names;
    // Tab order is a ring: the walk ends when focus returns to a widget already listed, with 60
    // stops as the upper limit.
    while (stops.size() < 60 && !stops.contains(QApplication::focusWidget())) {
        QWidget *focus = QApplication::focusWidget();
        stops << focus;
        names << QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // Each stop's part of the screen: 0 input, 1 options, 2 start.
    QList<int> parts;
    // The start button is itself a descendant of the options panel, so it must be tested first or
    // it would count as 1. Stops in none of the three parts are left out.
    for (QWidget *stop : std::as_const(stops)) {
        if (stop == start)
            parts << 2;
        else if (options->isAncestorOf(stop))
            parts << 1;
        else if (input->isAncestorOf(stop))
            parts << 0;
    }
    // An empty or partial list could pass as sorted, so all three parts must be present, the start
    // button exactly once.
    QVERIFY2(parts.contains(0) && parts.contains(1) && parts.count(2) == 1,
             qPrintable(names.join(QStringLiteral(" | "))));
    // 0, 0, 1, 1, 2 passes; 0, 1, 2, 1 fails, because an option would come after the start button.
    QVERIFY2(std::is_sorted(parts.cbegin(), parts.cend()), qPrintable(names.join(QStringLiteral(" | "))));
    // Shift+Tab walks the same way back.
    start->setFocus(Qt::TabFocusReason);
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier. The index used below can't go
    // negative, since the sorted parts have shown that other stops come before the start button.
    QTest::keyClick(start, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY2(QApplication::focusWidget() == stops.at(stops.indexOf(start) - 1),
             qPrintable(names.join(QStringLiteral(" | ")) + QStringLiteral(" <- ")
                        + QApplication::focusWidget()->objectName()));
}

// The range and name fields carry their cards' labels as their names, not
// just a placeholder.
void TestPdfPageScreens::fieldsNamedByTheirLabels()
{
    // The expected names are the zh_CN texts, so the language is fixed. The pages are never shown:
    // accessible names can be read without a visible window.
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    PdfSplitPage split(container);
    QCOMPARE(split.findChild<QLineEdit *>(MCPDebugKeys::documentToolSplitPdfFieldPageRange())->accessibleName(),
             QStringLiteral("页面范围"));
    // The page grids are Tab stops: named by their box's title.
    QCOMPARE(split.findChild<PdfPageGridView *>()->accessibleName(), QStringLiteral("页面预览"));
    PdfExtractPage extract(container);
    QCOMPARE(extract.findChild<PdfPageGridView *>()->accessibleName(), QStringLiteral("选择要提取的页面"));
    PdfMergePage merge(container);
    QCOMPARE(merge
                 .findChild<QLineEdit *>(
                     MCPDebugKeys::documentToolField(QStringLiteral("merge_pdf"), QStringLiteral("output_name")))
                 ->accessibleName(),
             QStringLiteral("输出文件名"));
    // The range dialog belongs to a file in the list, so one has to be added before it can be
    // opened.
    auto adding = merge.addFilesFromPaths({m_source});
    QTRY_COMPARE(merge.files().size(), 1);
    auto *dialog = PdfPageTests::openFirstRangeDialog(merge);
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLineEdit *>(MCPDebugKeys::pdfMergeRangeField())->accessibleName(),
             QStringLiteral("页面范围"));
    // Closes the dialog while the merge page and its container still exist; both go out of scope
    // right after.
    dialog->reject();
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included here,
// after the class; without it the meta-object code would be missing at link time.
APP_TEST(TestPdfPageScreens)
#include "test_pdf_page_screens.moc"
