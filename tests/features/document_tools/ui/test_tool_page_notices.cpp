/*
 * Shows the PDF tool pages in a FeedbackFrame, brings up a notice and checks from the widgets'
 * geometry that its bar leaves the controls in use uncovered. initTestCase writes one PDF and one
 * picture, and the tests load their pages from those. The split page gets its notice from a real
 * run that is refused, while the other pages have one posted straight to the feedback provider.
 * Both tests wait for the bar and let the layout settle before they measure, since earlier
 * positions may still change. Each ends with a screenshot of the window.
 */
#include "../../image_tools/ui/drop_events.h"
#include "core/debug/keys/document_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/raster/image_fixtures.h"
#include "core/state/providers.h"
#include "features/document_tools/ui/pages/images_to_pdf/images_to_pdf_page.h"
#include "features/document_tools/ui/pages/pdf_extract/pdf_extract_page.h"
#include "features/document_tools/ui/pages/pdf_merge/pdf_merge_page.h"
#include "features/document_tools/ui/pages/pdf_split/pdf_split_page.h"
#include "features/document_tools/ui/widgets/document_drop_zone.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "page_test_support.h"
#include "pdf_fixtures.h"
#include "pdf_page_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/feedback_frame.h"
#include "support/screens.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Right of the open sidebar, below the menu and the top bar.
QWidget *placedAsTheShellShowsIt(QWidget *page)
{
    // The wrapper is returned without a parent, and adding the page to its layout makes the page
    // its child, so whoever takes the wrapper takes the page too.
    auto *shown = new QWidget;
    auto *place = new QVBoxLayout(shown);
    // These margins come off the left and top alone: a wrapper of 1280 by 800 leaves the page 1024
    // by 720, and one of 1024 by 700 leaves it 768 by 620.
    place->setContentsMargins(256, 80, 0, 0);
    place->addWidget(page);
    return shown;
}

} // namespace

// A notice on a PDF page sits clear of the page's run button and of the
// result a run ended with, at the window's start size.
class TestToolPageNotices final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Runs after each data row, so a dark row cannot leak its look into the next one. The scrolled
    // range test relies on this, as it sets no look itself.
    void cleanup() { Screens::applyLook(false); }
    void noticeKeepsClearOfTheRun_data();
    void noticeKeepsClearOfTheRun();
    void noticeMakesRoomForTheRangeScrolledIn_data();
    void noticeMakesRoomForTheRangeScrolledIn();

private:
    FakePlatform m_platform;
    // Holds the fixtures and is also the folder answered to the file picker. It is removed with
    // the test object.
    QTemporaryDir m_dir;
    QString m_pdf;
    QString m_picture;
};

void TestToolPageNotices::initTestCase()
{
    PdfEngineBindings::setSharedLibraryPath(QStringLiteral(PDF_ENGINE_PATH));
    // A failure here in initTestCase makes Qt Test skip the test functions, so none of them runs
    // without its fixtures.
    QVERIFY(m_dir.isValid());
    m_pdf = PageTestSupport::writeFile(m_dir, QStringLiteral("five.pdf"), makePdf(widthsFrom(100, 5)));
    m_picture =
        PageTestSupport::writeFile(m_dir, QStringLiteral("photo.png"), Fixtures::viaQt(Fixtures::photo(64, 48), "png"));
}

void TestToolPageNotices::noticeKeepsClearOfTheRun_data()
{
    // These names choose the page in the test and end up in the screenshot names. The test's last
    // branch takes whatever is not merge, split or extract as the images page, so a new name needs
    // a branch of its own.
    Screens::addScreenLanguageAndThemeRows(
        {QStringLiteral("merge"), QStringLiteral("split"), QStringLiteral("extract"), QStringLiteral("images")});
}

void TestToolPageNotices::noticeKeepsClearOfTheRun()
{
    QFETCH(QString, screen);
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    // Declared before the frame, so it is destroyed after the frame that was built with it.
    ProviderContainer container(PdfPageTests::languageWith(language, nullptr));
    QWidget *page = nullptr;
    QString start;
    if (screen == QLatin1String("merge")) {
        auto *merge = new PdfMergePage(container);
        page = merge;
        start = MCPDebugKeys::documentToolMergePdfActionStart();
    } else if (screen == QLatin1String("split")) {
        page = new PdfSplitPage(container);
        start = MCPDebugKeys::documentToolSplitPdfActionStart();
    } else if (screen == QLatin1String("extract")) {
        page = new PdfExtractPage(container);
        start = MCPDebugKeys::documentToolExtractPdfPagesActionStart();
    } else {
        page = new ImagesToPdfPage(container);
        start = MCPDebugKeys::documentToolAction(QStringLiteral("images_to_pdf"), QStringLiteral("start"));
    }
    // The split page stands where the shell shows it at the window's start size.
    QWidget *shown = screen == QLatin1String("split") ? placedAsTheShellShowsIt(page) : page;
    FeedbackFrame frame(container, shown, QSize(1280, 800));
    // Bars centre right of the open sidebar, as the shell places them at this width.
    frame.listener->setContentLeftInset(256);
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));

    // Each page with its input, then the notice a run of it ends with.
    if (auto *merge = qobject_cast<PdfMergePage *>(page)) {
        // The same path dropped twice has to give two entries, so the merge list must keep
        // duplicates. The wait allows for files that are added after the drop returns.
        dropPaths(merge->findChild<DocumentDropZone *>(), {m_pdf, m_pdf});
        QTRY_COMPARE(merge->files().size(), 2);
    } else if (auto *split = qobject_cast<PdfSplitPage *>(page)) {
        QVERIFY(PdfPageTests::loadAndRender(*split, m_pdf));
    } else if (auto *extract = qobject_cast<PdfExtractPage *>(page)) {
        QVERIFY(PdfPageTests::loadAndRender(*extract, m_pdf));
    } else {
        qobject_cast<ImagesToPdfPage *>(page)->addFiles({m_picture});
    }
    // Found by object name, which is the debug key chosen together with the page above.
    auto *run = page->findChild<QPushButton *>(start);
    QVERIFY(run);
    if (screen == QLatin1String("split")) {
        // A range split with no range fails: its result card and its notice.
        page->findChild<QPushButton *>(MCPDebugKeys::pdfSplitModeByRange())->click();
        // Queued before the click, so that an answer is ready if the run asks for a folder.
        m_platform.filePicker->answers.push_back({m_dir.path()});
        PageTestSupport::clickAndAwaitNotice(container, run, 30000);
    } else {
        // No run happens for these pages. The file named in the text is not one of the loaded
        // fixtures; it only fills the message.
        container.notifier(appFeedbackProvider)
            .localFailure(i18n::tr(&container, QStringLiteral("document_tools.merge_unreadable_files"), QString(),
                                   {{QStringLiteral("files"), QStringLiteral("“quarterly-report-final-version.pdf”")},
                                    {QStringLiteral("count"), 1}}));
    }
    QTRY_VERIFY(frame.barShown());
    PageTestSupport::settle();

    // Being clear of a hidden button would prove nothing, so visibility is checked first.
    QVERIFY(run->isVisible());
    QVERIFY2(frame.barClearOf(run), qPrintable(run->objectName()));
    if (screen == QLatin1String("split")) {
        auto *message = page->findChild<QLabel *>(MCPDebugKeys::documentResultMessage());
        QVERIFY(message && message->isVisible());
        QVERIFY(frame.barClearOf(message));
        auto *card = page->findChild<QWidget *>(MCPDebugKeys::documentResultCard());
        QVERIFY(frame.barClearOf(card));
        // Nor the range to correct.
        auto *range = page->findChild<QLineEdit *>(MCPDebugKeys::documentToolSplitPdfFieldPageRange());
        QVERIFY(range && range->isVisible());
        QVERIFY(frame.barClearOf(range));
    }
    // The bar stays in the window, whole.
    QVERIFY(frame.window.rect().contains(frame.areaOf(frame.bar())));
    // Dark rows drop the language from the name, as in document_notice_clear_split_dark.png, so a
    // page can have only one dark row if the pictures are not to overwrite each other.
    const QString suffix = dark ? QStringLiteral("dark") : language;
    QVERIFY(Screens::shoot(&frame.window, QStringLiteral("document_notice_clear_%1_%2.png").arg(screen, suffix)));
}

void TestToolPageNotices::noticeMakesRoomForTheRangeScrolledIn_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    QTest::newRow("en_US") << QStringLiteral("en_US");
}

// In a window too small for the options beside the preview, they scroll below
// it: the range to correct is out of view when the refusal's notice comes,
// and Tab scrolls it in where the notice is. The notice makes room for it.
void TestToolPageNotices::noticeMakesRoomForTheRangeScrolledIn()
{
    QFETCH(QString, language);
    ProviderContainer container(PdfPageTests::languageWith(language, nullptr));
    auto *page = new PdfSplitPage(container);
    FeedbackFrame frame(container, placedAsTheShellShowsIt(page), QSize(1024, 700));
    frame.listener->setContentLeftInset(256);
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    QVERIFY(PdfPageTests::loadAndRender(*page, m_pdf));
    auto *byRange = page->findChild<QPushButton *>(MCPDebugKeys::pdfSplitModeByRange());
    // Range mode is chosen and the field is left empty, which is what gets the run below refused.
    byRange->click();
    auto *range = page->findChild<QLineEdit *>(MCPDebugKeys::documentToolSplitPdfFieldPageRange());
    QVERIFY(range);
    m_platform.filePicker->answers.push_back({m_dir.path()});
    PageTestSupport::clickAndAwaitNotice(
        container, page->findChild<QPushButton *>(MCPDebugKeys::documentToolSplitPdfActionStart()), 30000);
    QTRY_VERIFY(frame.barShown());
    PageTestSupport::settle();

    // Focus starts on the last mode button because the range field has to be the very next Tab
    // stop. A focusable widget placed between the two would fail the focus check below.
    auto *lastMode = page->findChild<QPushButton *>(MCPDebugKeys::pdfSplitModeEachPage());
    QVERIFY(lastMode);
    lastMode->setFocus(Qt::TabFocusReason);
    QTest::keyClick(lastMode, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), range);
    // Both the scrolling and the bar's answer to it have to finish before the positions are
    // compared.
    PageTestSupport::settle();
    // The bar must make room by moving, not by going away, so it has to be still up here.
    QVERIFY(frame.barShown());
    // On failure this prints the position and size of both the bar and the field, which shows how
    // far they overlap.
    QVERIFY2(frame.barClearOf(range), qPrintable(QStringLiteral("bar %1,%2 %3x%4, range %5,%6 %7x%8")
                                                     .arg(frame.areaOf(frame.bar()).x())
                                                     .arg(frame.areaOf(frame.bar()).y())
                                                     .arg(frame.bar()->width())
                                                     .arg(frame.bar()->height())
                                                     .arg(frame.areaOf(range).x())
                                                     .arg(frame.areaOf(range).y())
                                                     .arg(range->width())
                                                     .arg(range->height())));
    QVERIFY(Screens::shoot(&frame.window, QStringLiteral("document_notice_scrolled_range_%1.png").arg(language)));
}

#include "test_tool_page_notices.moc"

APP_TEST(TestToolPageNotices)
