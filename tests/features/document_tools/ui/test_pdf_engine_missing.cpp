/*
 * Checks what the merge, split and extract pages report when an added file yields no pages. Two
 * data-driven tests run one row for each page and cause: the first reads the notice left in the
 * provider container, the second reads the mark on the file and the state of the start button.
 * Each row builds its own temporary folder, scripted service and container. The page is created
 * after those and destroyed before them, since it works through the container, which was handed
 * the service's address.
 */
#include "core/debug/keys/document_tools.h"
#include "features/document_tools/ui/pages/pdf_extract/pdf_extract_page.h"
#include "features/document_tools/ui/pages/pdf_merge/pdf_merge_page.h"
#include "features/document_tools/ui/pages/pdf_split/pdf_split_page.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "page_test_support.h"
#include "pdf_fixtures.h"
#include "pdf_page_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/wait_for_task.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <memory>

// A file that cannot be read stays at 0 pages, and every PDF page says why:
// the engine library itself, or what is wrong with the file.
class TestPdfEngineMissing final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first row, so the library path is in place before any page asks for the
    // engine.
    void initTestCase() { PdfEngineBindings::setSharedLibraryPath(QStringLiteral(PDF_ENGINE_PATH)); }
    void addedFileSaysEngineMissing_data();
    void addedFileSaysEngineMissing();
    void unreadableFileIsMarkedAndDoesNotStart_data();
    void unreadableFileIsMarkedAndDoesNotStart();

private:
    FakePlatform m_platform;
};

void TestPdfEngineMissing::addedFileSaysEngineMissing_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("engineMissing");
    // Three pages by two causes give six rows, and each row name carries both, so a failure names
    // the combination.
    for (const char *page : {"merge", "split", "extract"}) {
        QTest::addRow("%s, engine missing", page) << QString::fromLatin1(page) << true;
        QTest::addRow("%s, engine loaded", page) << QString::fromLatin1(page) << false;
    }
}

void TestPdfEngineMissing::addedFileSaysEngineMissing()
{
    QFETCH(QString, page);
    QFETCH(bool, engineMissing);
    QTemporaryDir dir;
    // The bytes are no PDF in either kind of row, so the page count is 0 both times and the
    // message alone tells the two causes apart.
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("report.pdf"), QByteArray("not a document"));
    ScriptedPdfOperations service;
    // Set before the page exists, so its first read already meets the wanted state.
    service.engineMissing = engineMissing;
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("zh_CN"), &service));
    // Each page is local to its branch and is gone before the notice is read below; the notice is
    // kept by the container, which outlives it.
    if (page == QLatin1String("merge")) {
        PdfMergePage merge(container);
        waitForTask(merge.addFilesFromPaths({source}));
        QCOMPARE(merge.files().size(), 1);
        QCOMPARE(merge.files().constFirst().pageCount, 0);
    } else if (page == QLatin1String("split")) {
        PdfSplitPage split(container);
        waitForTask(split.loadFile(source));
        // The split page is judged by its info card, whose first chip gives the page count. With
        // no chips, value(0) gives an empty string, so the comparison fails instead of reading out
        // of range.
        QCOMPARE(split.findChild<PdfFileInfoCard *>()->chipTexts().value(0), QStringLiteral("0 页"));
    } else {
        PdfExtractPage extract(container);
        waitForTask(extract.loadFile(source));
        QCOMPARE(extract.pageCount(), 0);
    }
    const std::optional<AppFeedbackEvent> event = PageTestSupport::notice(container);
    // Ends the test here if there is no notice, as the lines below dereference the optional.
    QVERIFY(event);
    QCOMPARE(event->severity, AppFeedbackSeverity::error);
    if (!engineMissing) {
        // With the engine there, the file itself is why it shows no pages.
        QCOMPARE(event->message, QStringLiteral("无法读取“report.pdf”：它不是有效的 PDF 文件，或已损坏"));
        return;
    }
    // Only the start of the message is fixed; what follows may vary, and the whole text is printed
    // on failure.
    QVERIFY2(event->message.startsWith(QStringLiteral("PDF 引擎未能加载，无法读取 PDF 文件。")),
             qPrintable(event->message));
}

void TestPdfEngineMissing::unreadableFileIsMarkedAndDoesNotStart_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("locked");
    for (const char *page : {"merge", "split", "extract"}) {
        QTest::addRow("%s, locked", page) << QString::fromLatin1(page) << true;
        QTest::addRow("%s, damaged", page) << QString::fromLatin1(page) << false;
    }
}

// A file added that cannot be read is marked with why as soon as it is
// there, as the merge list marks it, and the page does not offer to start.
void TestPdfEngineMissing::unreadableFileIsMarkedAndDoesNotStart()
{
    QFETCH(QString, page);
    QFETCH(bool, locked);
    QTemporaryDir dir;
    const QString source = PageTestSupport::writeFile(
        dir, QStringLiteral("report.pdf"), locked ? makeLockedPdf({200, 200}) : QByteArray("not a document"));
    // The one sentence expected in every place that gives the reason: the problem of the merge
    // entry and the tooltip of the mark.
    const QString why = locked ? QStringLiteral("“report.pdf”受密码保护，没有密码无法打开")
                               : QStringLiteral("无法读取“report.pdf”：它不是有效的 PDF 文件，或已损坏");
    ScriptedPdfOperations service;
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("zh_CN"), &service));
    // Keeps the page alive past its branch for the shared checks at the end. It is filled right
    // after each new, so a failing check, which returns early, still deletes the page.
    std::unique_ptr<QWidget> shown;
    // The split and extract pages share this key; the merge branch replaces it with its own.
    QString markKey = MCPDebugKeys::pdfFileUnreadable();
    QString startKey;
    if (page == QLatin1String("merge")) {
        auto *merge = new PdfMergePage(container);
        shown.reset(merge);
        waitForTask(merge->addFilesFromPaths({source}));
        QCOMPARE(merge->files().size(), 1);
        QCOMPARE(merge->files().constFirst().problem, std::optional<QString>(why));
        markKey = MCPDebugKeys::pdfMergeFileUnreadable();
        startKey = MCPDebugKeys::documentToolMergePdfActionStart();
    } else if (page == QLatin1String("split")) {
        auto *split = new PdfSplitPage(container);
        shown.reset(split);
        waitForTask(split->loadFile(source));
        QCOMPARE(split->findChild<PdfFileInfoCard *>()->chipTexts().value(0), QStringLiteral("0 页"));
        startKey = MCPDebugKeys::documentToolSplitPdfActionStart();
    } else {
        auto *extract = new PdfExtractPage(container);
        shown.reset(extract);
        waitForTask(extract->loadFile(source));
        QCOMPARE(extract->pageCount(), 0);
        startKey = MCPDebugKeys::documentToolExtractPdfPagesActionStart();
    }
    QLabel *mark = nullptr;
    // The assignment runs again on each try, so mark holds the label found by the last one, even
    // if it appears only after the load task ends.
    QTRY_VERIFY((mark = shown->findChild<QLabel *>(markKey)));
    QCOMPARE(mark->text(), QStringLiteral("无法读取"));
    QCOMPARE(mark->toolTip(), why);
    auto *start = shown->findChild<QPushButton *>(startKey);
    // The button has to be there but disabled; a missing button would not count as refusing to
    // start.
    QVERIFY(start);
    QVERIFY(!start->isEnabled());
}

APP_TEST(TestPdfEngineMissing)
#include "test_pdf_engine_missing.moc"
