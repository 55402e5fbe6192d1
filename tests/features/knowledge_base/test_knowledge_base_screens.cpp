#include "core/state/timer_factory_provider.h"
#include "features/knowledge_base/presentation/providers/ingest_progress_providers.h"
#include "features/knowledge_base/presentation/directory_sync/directory_sync_dialog.h"
#include "features/knowledge_base/presentation/import/kb_import_dialog.h"
#include "features/knowledge_base/presentation/widgets/ingest_timeline_banner.h"
#include "features/knowledge_base/presentation/widgets/ingest_timeline_card.h"
#include "features/knowledge_base/presentation/widgets/kb_file_records_widget.h"
#include "file_pool_test_support.h"
#include "import_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/wait_for_task.h"
#include "support/fake_clock.h"
#include "support/screens.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

using namespace Screens;

namespace {

FileListResult samplePage()
{
    const QStringList names{
        QStringLiteral("2024年度财务报告.pdf"), QStringLiteral("产品需求说明书 v3.docx"),
        QStringLiteral("meeting-notes-2024-05-12.md"), QStringLiteral("客户合同扫描件.png"),
        QStringLiteral("quarterly_sales_overview_with_a_rather_long_name_for_layout.xlsx"),
        QStringLiteral("员工手册.pdf"), QStringLiteral("architecture.pptx"), QStringLiteral("README.txt"),
        QStringLiteral("研发周报-第18周.docx"), QStringLiteral("invoice-0042.pdf")};
    FileListResult page;
    for (int i = 0; i < names.size(); ++i)
        page.files << KBFile{QStringLiteral("rec-%1").arg(i), names.at(i), qint64(1536) << (i % 7), i % 3};
    page.nextPageToken = QStringLiteral("page-2");
    page.total = 128;
    return page;
}

IngestBatchProgress busyBatch()
{
    return IngestBatchProgress{
        .pendingCount = 2,
        .processingCount = 2,
        .completedCount = 1,
        .overallProgress = 46.4,
        .files = {
            IngestFileProgress{.fileName = QStringLiteral("2024年度财务报告.pdf"), .status = IngestStatus::completed,
                               .progress = 100},
            IngestFileProgress{.fileName = QStringLiteral("产品需求说明书 v3.docx"), .status = IngestStatus::embedding,
                               .progress = 62},
            IngestFileProgress{.fileName = QStringLiteral("meeting-notes-2024-05-12.md"),
                               .status = IngestStatus::parsing, .progress = 25},
            IngestFileProgress{.fileName = QStringLiteral("客户合同扫描件.png"), .status = IngestStatus::pending},
            IngestFileProgress{.fileName = QStringLiteral("architecture.pptx"), .status = IngestStatus::pending},
        }};
}

IngestBatchProgress failedBatch()
{
    return IngestBatchProgress{
        .completedCount = 3,
        .failedCount = 2,
        .overallProgress = 100,
        .files = {
            IngestFileProgress{.fileName = QStringLiteral("员工手册.pdf"), .status = IngestStatus::completed,
                               .progress = 100},
            IngestFileProgress{.fileName = QStringLiteral("加密的报价单.pdf"), .status = IngestStatus::failed,
                               .errorMessage = QStringLiteral("PDF requires a password"),
                               .failureReason = DocumentFailureReason::encryptedFile},
            IngestFileProgress{.fileName = QStringLiteral("empty.txt"), .status = IngestStatus::failed,
                               .failureReason = DocumentFailureReason::emptyFile},
        }};
}

} // namespace

class TestKnowledgeBaseScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filePool_data();
    void filePool();
    void ingestCard_data();
    void ingestCard();
    void importDialog_data();
    void importDialog();
};

void TestKnowledgeBaseScreens::filePool_data()
{
    addLanguageAndThemeRows();
}

void TestKnowledgeBaseScreens::filePool()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    applyLook(dark);
    const QString suffix = dark ? QStringLiteral("dark") : language;
    FakeClock clock;
    {
        // This edition: the first load fails.
        std::vector<Override> overrides = languageOverrides(language);
        overrides.push_back(timerFactoryProvider.overrideWithValue(&clock));
        ProviderContainer container(std::move(overrides));
        KBFileRecordsWidget pool(container);
        pool.resize(1280, 720);
        pool.show();
        QVERIFY(shoot(&pool, QStringLiteral("kb_file_pool_error_%1.png").arg(suffix)));
        if (language == QLatin1String("en_US")) {
            // The public failure text is the system's own fixed Chinese text.
            QStringList texts = visibleTexts(&pool);
            texts.removeAll(pool.findChild<QLabel *>(QStringLiteral("knowledge_file_pool_error_message"))->text());
            QVERIFY2(!hasHan(texts.join(QString())), qPrintable(texts.join('|')));
        }
    }
    {
        FakeFileLoader loader;
        loader.answers = {{samplePage()}, {samplePage()}};
        std::vector<Override> overrides = languageOverrides(language);
        overrides.push_back(timerFactoryProvider.overrideWithValue(&clock));
        overrides.push_back(kbFileRecordsLoaderProvider.overrideWithValue(loader.function()));
        ProviderContainer container(std::move(overrides));
        KBFileRecordsWidget pool(container);
        pool.toggleRecord(QStringLiteral("rec-1"));
        pool.toggleRecord(QStringLiteral("rec-4"));
        for (int width : {1280, 700}) {
            pool.resize(width, 720);
            pool.show();
            QVERIFY(shoot(&pool, QStringLiteral("kb_file_pool_%1_%2.png").arg(width).arg(suffix)));
            if (language == QLatin1String("en_US"))
                QVERIFY2(!hasHan(visibleTexts(&pool).join(QString())), qPrintable(visibleTexts(&pool).join('|')));
        }
    }
    if (dark)
        applyLook(false);
}

void TestKnowledgeBaseScreens::ingestCard_data()
{
    addLanguageAndThemeRows();
}

void TestKnowledgeBaseScreens::ingestCard()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    applyLook(dark);
    const QString suffix = dark ? QStringLiteral("dark") : language;
    FakeClock clock;
    std::shared_ptr<StreamController<IngestBatchProgress>> stream;
    std::vector<Override> overrides = languageOverrides(language);
    overrides.push_back(timerFactoryProvider.overrideWithValue(&clock));
    overrides.push_back(kbIngestProgressWatcherProvider.overrideWithValue(
        [&stream](const QString &, const std::optional<QString> &) {
            stream = std::make_shared<StreamController<IngestBatchProgress>>(StreamKind::single);
            return stream->stream();
        }));
    ProviderContainer container(std::move(overrides));
    container.notifier(activeIngestBatchIdProvider(QStringLiteral("kb-1"))).set(QStringLiteral("batch-1"));
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
        auto *banner = new IngestTimelineBanner(container, QStringLiteral("kb-1"), &window);
        column->addWidget(banner);
        column->addStretch();
        window.resize(760, 620);
        window.show();
        stream->add(busyBatch());
        QVERIFY(banner->card());
        banner->card()->findChild<QToolButton *>(QStringLiteral("knowledge-ingest-expand"))->click();
        QTest::qWait(300); // the timeline's fade-in
        QVERIFY(shoot(&window, QStringLiteral("kb_ingest_busy_%1.png").arg(suffix)));
        if (language == QLatin1String("en_US"))
            QVERIFY2(!hasHan(visibleTexts(&window).join(QString())), qPrintable(visibleTexts(&window).join('|')));
        stream->add(failedBatch());
        QTest::qWait(50);
        QVERIFY(shoot(&window, QStringLiteral("kb_ingest_failed_%1.png").arg(suffix)));
    }
    if (dark)
        applyLook(false);
}

void TestKnowledgeBaseScreens::importDialog_data()
{
    addLanguageAndThemeRows();
}

void TestKnowledgeBaseScreens::importDialog()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    applyLook(dark);
    const QString suffix = dark ? QStringLiteral("dark") : language;
    FakePlatform platform;
    QTemporaryDir dir;
    QStringList paths;
    const QList<std::pair<QString, int>> files{{QStringLiteral("2024年度财务报告.pdf"), 2400000},
                                               {QStringLiteral("产品需求说明书 v3.docx"), 182000},
                                               {QStringLiteral("meeting-notes-2024-05-12.md"), 5400},
                                               {QStringLiteral("quarterly_sales_overview_with_a_rather_long_name.xlsx"),
                                                96000}};
    for (const auto &[name, size] : files) {
        paths << dir.filePath(name);
        QVERIFY(writeFile(paths.constLast(), QByteArray(size, 'x')));
    }
    QWidget window;
    window.resize(1280, 800);
    window.show();
    ProviderContainer container(languageOverrides(language));
    {
        KBImportDialog *dialog = KBImportDialog::open(&window, container, QStringLiteral("kb-1"),
                                                      QStringLiteral("产品资料库"));
        QTRY_VERIFY(dialog->findChild<QWidget *>(QStringLiteral("kb-import-capacity-unavailable"))->isVisible());
        QVERIFY(shoot(dialog->frame(), QStringLiteral("kb_import_dialog_empty_%1.png").arg(suffix)));
        waitForTask(dialog->scanPathsToList(paths));
        dialog->toggle(1);
        QVERIFY(shoot(dialog->frame(), QStringLiteral("kb_import_dialog_files_%1.png").arg(suffix)));
        if (language == QLatin1String("en_US")) {
            QStringList texts = visibleTexts(dialog->frame());
            for (const auto &[name, size] : files)
                texts.removeAll(name);
            QVERIFY2(!hasHan(texts.join(QString()).remove(QStringLiteral("产品资料库"))), qPrintable(texts.join('|')));
        }
        dialog->frame()->reject();
    }
    {
        DirectorySyncDialog *dialog = DirectorySyncDialog::open(&window, container, QStringLiteral("kb-1"));
        QTRY_VERIFY(!dialog->isBusy());
        QVERIFY(shoot(dialog->frame(), QStringLiteral("kb_directory_sync_error_%1.png").arg(suffix)));
        dialog->frame()->reject();
    }
    if (dark)
        applyLook(false);
}

APP_TEST(TestKnowledgeBaseScreens)

#include "test_knowledge_base_screens.moc"
