#include "features/document_tools/ui/pages/pdf_extract/pdf_extract_page.h"
#include "features/document_tools/ui/pages/pdf_merge/pdf_merge_page.h"
#include "features/document_tools/ui/pages/pdf_split/pdf_split_page.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "page_test_support.h"
#include "pdf_page_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/wait_for_task.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// A file that cannot be read stays at 0 pages, and every PDF page says why:
// the engine library itself, or what is wrong with the file.
class TestPdfEngineMissing final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { PdfEngineBindings::setSharedLibraryPath(QStringLiteral(PDF_ENGINE_PATH)); }
    void addedFileSaysEngineMissing_data();
    void addedFileSaysEngineMissing();

private:
    FakePlatform m_platform;
};

void TestPdfEngineMissing::addedFileSaysEngineMissing_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("engineMissing");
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
    const QString source = PageTestSupport::writeFile(dir, QStringLiteral("report.pdf"), QByteArray("not a document"));
    ScriptedPdfOperations service;
    service.engineMissing = engineMissing;
    ProviderContainer container(PdfPageTests::languageWith(QStringLiteral("zh_CN"), &service));
    if (page == QLatin1String("merge")) {
        PdfMergePage merge(container);
        waitForTask(merge.addFilesFromPaths({source}));
        QCOMPARE(merge.files().size(), 1);
        QCOMPARE(merge.files().constFirst().pageCount, 0);
    } else if (page == QLatin1String("split")) {
        PdfSplitPage split(container);
        waitForTask(split.loadFile(source));
        QCOMPARE(split.pageCount(), 0);
    } else {
        PdfExtractPage extract(container);
        waitForTask(extract.loadFile(source));
        QCOMPARE(extract.pageCount(), 0);
    }
    const std::optional<AppFeedbackEvent> event = PageTestSupport::notice(container);
    QVERIFY(event);
    QCOMPARE(event->severity, AppFeedbackSeverity::error);
    if (!engineMissing) {
        // With the engine there, the file itself is why it shows no pages.
        QCOMPARE(event->message, QStringLiteral("无法读取“report.pdf”：它不是有效的 PDF 文件，或已损坏"));
        return;
    }
    QVERIFY2(event->message.startsWith(QStringLiteral("PDF 引擎未能加载，无法读取 PDF 文件。")),
             qPrintable(event->message));
}

APP_TEST(TestPdfEngineMissing)
#include "test_pdf_engine_missing.moc"
