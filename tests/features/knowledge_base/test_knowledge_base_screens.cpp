/*
 * Renders the knowledge base screens with sample data and saves a picture of each state: file
 * pool, ingest card, import and sync dialogs, form, index page, detail view and quick setup. The
 * tests run once per language and theme row: they apply the look, build a container with that
 * row's language, bring the widgets to a state, let the layout settle and take the picture. States
 * that need data come from fakes put in as overrides, while the error states come from leaving the
 * services as they are. In English rows many states are also searched for Chinese characters,
 * which would show an untranslated text. Dark rows switch the look back at the end, because it
 * outlasts the test.
 */
#include "core/async/async_result.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/state/timer_factory_provider.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/controls/toggle_switch.h"
#include "features/knowledge_base/presentation/providers/ingest_progress_providers.h"
#include "features/knowledge_base/presentation/providers/kb_file_providers.h"
#include "features/knowledge_base/ui/directory_sync/directory_sync_dialog.h"
#include "features/knowledge_base/ui/import/kb_import_dialog.h"
#include "features/knowledge_base/ui/widgets/ingest_timeline_banner.h"
#include "features/knowledge_base/ui/widgets/ingest_timeline_card.h"
#include "features/knowledge_base/ui/widgets/kb_file_records_widget.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_chunk_config_tab.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_detail_widget.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form/form_widgets.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_list_widget.h"
#include "features/knowledge_base/ui/widgets/knowledge_quick_setup_dialog.h"
#include "file_pool_test_support.h"
#include "import_test_support.h"
#include "index_page_test_support.h"
#include "knowledge_base_form_test_support.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

// One page of ten records out of a claimed 128, with a token for the next page, so the screens
// show a list that goes on. The names mix scripts, lengths and file types to try the column
// layout.
FileListResult samplePage()
{
    const QStringList names{QStringLiteral("2024年度财务报告.pdf"),
                            QStringLiteral("产品需求说明书 v3.docx"),
                            QStringLiteral("meeting-notes-2024-05-12.md"),
                            QStringLiteral("客户合同扫描件.png"),
                            QStringLiteral("quarterly_sales_overview_with_a_rather_long_name_for_layout.xlsx"),
                            QStringLiteral("员工手册.pdf"),
                            QStringLiteral("architecture.pptx"),
                            QStringLiteral("README.txt"),
                            QStringLiteral("研发周报-第18周.docx"),
                            QStringLiteral("invoice-0042.pdf")};
    FileListResult page;
    // Ids run from rec-0 to rec-9, and tests select records by them. Sizes double from 1536 up to
    // 98304 at index 6 and start again at 1536 for index 7.
    for (int i = 0; i < names.size(); ++i)
        page.files << KBFile{QStringLiteral("rec-%1").arg(i), names.at(i), qint64(1536) << (i % 7), i % 3};
    page.nextPageToken = QStringLiteral("page-2");
    page.total = 128;
    return page;
}

// The counts agree with the listed files: two pending, two in work (embedding and parsing) and one
// completed. With work still open the batch counts as busy.
IngestBatchProgress busyScreenBatch()
{
    return IngestBatchProgress{
        .pendingCount = 2,
        .processingCount = 2,
        .completedCount = 1,
        .overallProgress = 46.4,
        .files = {
            IngestFileProgress{
                .fileName = QStringLiteral("2024年度财务报告.pdf"), .status = IngestStatus::completed, .progress = 100},
            IngestFileProgress{.fileName = QStringLiteral("产品需求说明书 v3.docx"),
                               .status = IngestStatus::embedding,
                               .progress = 62},
            IngestFileProgress{.fileName = QStringLiteral("meeting-notes-2024-05-12.md"),
                               .status = IngestStatus::parsing,
                               .progress = 25},
            IngestFileProgress{.fileName = QStringLiteral("客户合同扫描件.png"), .status = IngestStatus::pending},
            IngestFileProgress{.fileName = QStringLiteral("architecture.pptx"), .status = IngestStatus::pending},
        }};
}

// A finished batch: nothing is pending or processing. Three files are counted as completed but one
// of them is listed, so the counts and the list need not match. One failure has its own message
// and a reason, the other a reason alone.
IngestBatchProgress failedBatch()
{
    return IngestBatchProgress{.completedCount = 3,
                               .failedCount = 2,
                               .overallProgress = 100,
                               .files = {
                                   IngestFileProgress{.fileName = QStringLiteral("员工手册.pdf"),
                                                      .status = IngestStatus::completed,
                                                      .progress = 100},
                                   IngestFileProgress{.fileName = QStringLiteral("加密的报价单.pdf"),
                                                      .status = IngestStatus::failed,
                                                      .errorMessage = QStringLiteral("PDF requires a password"),
                                                      .failureReason = DocumentFailureReason::encryptedFile},
                                   IngestFileProgress{.fileName = QStringLiteral("empty.txt"),
                                                      .status = IngestStatus::failed,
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
    void knowledgeBaseForm_data();
    void knowledgeBaseForm();
    void indexPage_data();
    void indexPage();
    void detailView_data();
    void detailView();
    void quickSetup_data();
    void quickSetup();
};

void TestKnowledgeBaseScreens::filePool_data()
{
    Screens::addLanguageAndThemeRows();
}

void TestKnowledgeBaseScreens::filePool()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    // The look is set before any widget is made, so the widgets are built with it from the start.
    Screens::applyLook(dark);
    // Dark rows are named by theme and the others by language, which keeps their pictures apart.
    const QString suffix = dark ? QStringLiteral("dark") : language;
    FakeClock clock;
    {
        // This edition: the first load fails.
        std::vector<Override> overrides = Screens::languageOverrides(language);
        // Timers made through the provider run on the fake clock. This test does not advance it,
        // so no timer can change the screen between two pictures.
        overrides.push_back(timerFactoryProvider.overrideWithValue(&clock));
        ProviderContainer container(std::move(overrides));
        KBFileRecordsWidget pool(container);
        pool.resize(1280, 720);
        pool.show();
        QVERIFY(Screens::shoot(&pool, QStringLiteral("kb_file_pool_error_%1.png").arg(suffix)));
        // Just the English row can be checked this way; in a Chinese row such characters are
        // expected.
        if (language == QLatin1String("en_US")) {
            // The public failure text is the system's own fixed Chinese text.
            QStringList texts = Screens::visibleTexts(&pool);
            texts.removeAll(pool.findChild<QLabel *>(MCPDebugKeys::knowledgeFilePoolErrorMessage())->text());
            QVERIFY2(!Screens::hasHan(texts.join(QString())), qPrintable(texts.join('|')));
        }
    }
    {
        // Declared before the container, so it is destroyed after the container and the widget
        // that load through it.
        FakeFileLoader loader;
        loader.answers = {{samplePage()}, {samplePage()}};
        std::vector<Override> overrides = Screens::languageOverrides(language);
        overrides.push_back(timerFactoryProvider.overrideWithValue(&clock));
        overrides.push_back(kbFileRecordsLoaderProvider.overrideWithValue(loader.function()));
        ProviderContainer container(std::move(overrides));
        KBFileRecordsWidget pool(container);
        // Selected before the first show, so the pictures at both widths have the same two records
        // marked.
        pool.toggleRecord(QStringLiteral("rec-1"));
        pool.toggleRecord(QStringLiteral("rec-4"));
        for (int width : {1280, 700}) {
            pool.resize(width, 720);
            pool.show();
            QVERIFY(Screens::shoot(&pool, QStringLiteral("kb_file_pool_%1_%2.png").arg(width).arg(suffix)));
            if (language == QLatin1String("en_US"))
                QVERIFY2(!Screens::hasHan(Screens::visibleTexts(&pool).join(QString())),
                         qPrintable(Screens::visibleTexts(&pool).join('|')));
        }
    }
    // The look belongs to the application and not to the widgets, so a dark row has to put the
    // light one back for the tests that follow.
    if (dark)
        Screens::applyLook(false);
}

void TestKnowledgeBaseScreens::ingestCard_data()
{
    Screens::addLanguageAndThemeRows();
}

void TestKnowledgeBaseScreens::ingestCard()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    const QString suffix = dark ? QStringLiteral("dark") : language;
    FakeClock clock;
    // Filled by the watcher below when the banner starts to listen. The lambda holds it by
    // reference, so it is declared before the container that keeps the lambda.
    std::shared_ptr<StreamController<IngestBatchProgress>> stream;
    std::vector<Override> overrides = Screens::languageOverrides(language);
    overrides.push_back(timerFactoryProvider.overrideWithValue(&clock));
    overrides.push_back(
        kbIngestProgressWatcherProvider.overrideWithValue([&stream](const QString &, const std::optional<QString> &) {
            // Every call makes a fresh controller and keeps the latest one, which is the one the
            // test feeds.
            stream = std::make_shared<StreamController<IngestBatchProgress>>(StreamKind::single);
            return stream->stream();
        }));
    ProviderContainer container(std::move(overrides));
    // The active batch is set before the banner exists. The banner then asks the watcher for this
    // batch and so fills the stream variable; without that, the first add below would go through a
    // null pointer.
    container.notifier(activeIngestBatchIdProvider(QStringLiteral("kb-1"))).set(QStringLiteral("batch-1"));
    {
        // The inner block destroys the window, and the banner in it, before the look is switched
        // back.
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
        auto *banner = new IngestTimelineBanner(container, QStringLiteral("kb-1"), &window);
        column->addWidget(banner);
        column->addStretch();
        window.resize(760, 620);
        window.show();
        stream->add(busyScreenBatch());
        // The card exists once a batch has arrived. The check stops the test here instead of
        // letting the next line use a null card.
        QVERIFY(banner->card());
        banner->card()->findChild<QToolButton *>(MCPDebugKeys::knowledgeIngestExpand())->click();
        QTest::qWait(300); // the timeline's fade-in
        QVERIFY(Screens::shoot(&window, QStringLiteral("kb_ingest_busy_%1.png").arg(suffix)));
        if (language == QLatin1String("en_US"))
            QVERIFY2(!Screens::hasHan(Screens::visibleTexts(&window).join(QString())),
                     qPrintable(Screens::visibleTexts(&window).join('|')));
        // Sent through the same stream, so the card already on screen goes from busy to finished
        // with failures.
        stream->add(failedBatch());
        QTest::qWait(50);
        QVERIFY(Screens::shoot(&window, QStringLiteral("kb_ingest_failed_%1.png").arg(suffix)));
    }
    if (dark)
        Screens::applyLook(false);
}

void TestKnowledgeBaseScreens::importDialog_data()
{
    Screens::addLanguageAndThemeRows();
}

// Opens two dialogs over one window, one after the other: the import dialog, first empty and then
// with files, and the directory sync dialog, which ends in its error state.
void TestKnowledgeBaseScreens::importDialog()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    const QString suffix = dark ? QStringLiteral("dark") : language;
    FakePlatform platform;
    QTemporaryDir dir;
    QStringList paths;
    // Name and size in bytes. The files are really written to disk below, because the dialog scans
    // paths and not prepared entries.
    const QList<std::pair<QString, int>> files{
        {QStringLiteral("2024年度财务报告.pdf"), 2400000},
        {QStringLiteral("产品需求说明书 v3.docx"), 182000},
        {QStringLiteral("meeting-notes-2024-05-12.md"), 5400},
        {QStringLiteral("quarterly_sales_overview_with_a_rather_long_name.xlsx"), 96000}};
    for (const auto &[name, size] : files) {
        paths << dir.filePath(name);
        QVERIFY(writeFile(paths.constLast(), QByteArray(size, 'x')));
    }
    QWidget window;
    window.resize(1280, 800);
    window.show();
    ProviderContainer container(Screens::languageOverrides(language));
    {
        KBImportDialog *dialog =
            KBImportDialog::open(&window, container, QStringLiteral("kb-1"), QStringLiteral("产品资料库"));
        // The capacity notice comes up after the dialog opens, so the picture waits until it is
        // visible.
        QTRY_VERIFY(dialog->findChild<QWidget *>(MCPDebugKeys::kbImportCapacityUnavailable())->isVisible());
        QVERIFY(Screens::shoot(dialog->frame(), QStringLiteral("kb_import_dialog_empty_%1.png").arg(suffix)));
        // Waits for the scan to end; entry 1, toggled on the next line, exists only after it.
        waitForTask(dialog->scanPathsToList(paths));
        dialog->toggle(1);
        QVERIFY(Screens::shoot(dialog->frame(), QStringLiteral("kb_import_dialog_files_%1.png").arg(suffix)));
        if (language == QLatin1String("en_US")) {
            // Sample file names are removed as whole texts. The base name can be part of a longer
            // sentence, so it is cut out of the joined text instead. What is left is the dialog's
            // own wording.
            QStringList texts = Screens::visibleTexts(dialog->frame());
            for (const auto &[name, size] : files)
                texts.removeAll(name);
            QVERIFY2(!Screens::hasHan(texts.join(QString()).remove(QStringLiteral("产品资料库"))),
                     qPrintable(texts.join('|')));
        }
        dialog->frame()->reject();
    }
    {
        DirectorySyncDialog *dialog = DirectorySyncDialog::open(&window, container, QStringLiteral("kb-1"));
        // Busy ends when the first request is over. No service was put in for it, so that request
        // ends in the error shown in the picture.
        QTRY_VERIFY(!dialog->isBusy());
        QVERIFY(Screens::shoot(dialog->frame(), QStringLiteral("kb_directory_sync_error_%1.png").arg(suffix)));
        dialog->frame()->reject();
    }
    if (dark)
        Screens::applyLook(false);
}

void TestKnowledgeBaseScreens::knowledgeBaseForm_data()
{
    Screens::addLanguageAndThemeRows();
}

namespace {

// Builds a domain with a Chinese and an English name. The texts go in as the UTF-8 bytes of the
// literals, while the domain id passes through fromLatin1 and has to stay Latin-1.
DocumentDomainGroup sampleDomain(const char *domain, const char *zh, const char *en, QList<DocumentTypeItem> types)
{
    DocumentDomainGroup group;
    group.domain = QString::fromLatin1(domain);
    group.icon = QStringLiteral("§");
    for (auto [language, text] : {std::pair{tessaramundelion::common::LANGUAGE_ZH_CN, zh},
                                  std::pair{tessaramundelion::common::LANGUAGE_EN_US, en}}) {
        // Add returns a pointer to an entry that the repeated field owns, so it is filled in place
        // and must not be deleted.
        auto *entry = group.names.Add();
        entry->set_language(language);
        entry->set_text(text);
    }
    group.types = std::move(types);
    return group;
}

// Makes one document type with the same pair of names as sampleDomain, ready to be put into a
// domain's list.
DocumentTypeItem sampleType(const char *id, const char *zh, const char *en)
{
    DocumentTypeItem item;
    item.id = QString::fromLatin1(id);
    item.icon = QStringLiteral("•");
    for (auto [language, text] : {std::pair{tessaramundelion::common::LANGUAGE_ZH_CN, zh},
                                  std::pair{tessaramundelion::common::LANGUAGE_EN_US, en}}) {
        auto *entry = item.names.Add();
        entry->set_language(language);
        entry->set_text(text);
    }
    return item;
}

// Everything but the fixed failure texts (the labels named) and the sample
// data is in the row's language.
void expectOneLanguage(QWidget *root, const QString &language, const QStringList &fixedTextLabels = {})
{
    // Chinese rows may show Chinese characters, so they have nothing to check here.
    if (language != QLatin1String("en_US"))
        return;
    QStringList texts = Screens::visibleTexts(root);
    // Labels are found by object name, and several may share one. Their texts are removed by
    // content, so an equal text elsewhere on the screen is excused as well.
    for (const QString &name : fixedTextLabels) {
        for (QLabel *label : root->findChildren<QLabel *>(name))
            texts.removeAll(label->text());
    }
    // On failure the macro marks the test as failed but returns from this helper alone, so the
    // calling test goes on to its next step.
    QVERIFY2(!Screens::hasHan(texts.join(QLatin1Char('|'))), qPrintable(texts.join(QLatin1Char('|'))));
}

// Sections that appeared lay out over a few passes of the event loop.
void settleKnowledgeScreens()
{
    // A call handles the events that are waiting and does not pause for later ones, so this suits
    // layout work but not timers or animations.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The first tab must be a scroll area, since the cast is used unchecked. Events are handled before
// the maximum is read, because the scroll range is right only after the layout is done.
void scrollBasicTab(KnowledgeBaseFormDialog *dialog, bool toEnd)
{
    auto *scroll = qobject_cast<QScrollArea *>(dialog->tabs()->widget(0));
    settleKnowledgeScreens();
    QScrollBar *bar = scroll->verticalScrollBar();
    bar->setValue(toEnd ? bar->maximum() : 0);
}

} // namespace

// Walks through the form at two sizes. A new base is filled in, saved with a bad chunk size and
// taken to the sharing declaration; after that an existing base is opened with its locks in place.
void TestKnowledgeBaseScreens::knowledgeBaseForm()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    const QString suffix = dark ? QStringLiteral("dark") : language;
    FakeProviderList embedding;
    embedding.providers = {
        providerDetail(QStringLiteral("emb-1"), QStringLiteral("Local Embeddings"), QStringLiteral("bge-m3"), true)};
    FakeProviderList llm;
    llm.providers = {providerDetail(QStringLiteral("llm-1"), QStringLiteral("Cloud LLM"), QStringLiteral("qwen-plus"))};
    // Left without providers, next to the two lists that have one each.
    FakeProviderList vlm;
    FakeConstantsService constants;
    // Ids and icons are the same in both languages, while the names come in two, so the form can
    // show the row's language.
    constants.groups = {
        sampleDomain("general", "通用", "General", {sampleType("general", "通用文档", "General document")}),
        sampleDomain("legal", "法律", "Legal",
                     {sampleType("contract", "合同", "Contract"), sampleType("ruling", "判决书", "Court ruling")})};
    for (const QSize size : {QSize(1280, 850), QSize(700, 800)}) {
        const QString tag = QStringLiteral("%1_%2").arg(size.width()).arg(suffix);
        {
            FormHarness h({embedding.overrideFor(embeddingProviderListProvider),
                           llm.overrideFor(llmProviderListProvider), vlm.overrideFor(vlmProviderListProvider),
                           kbConstantsServiceProvider.overrideWithValue(&constants)},
                          language, size);
            KnowledgeBaseFormDialog *dialog = h.open();
            dialog->findChild<QLineEdit *>(MCPDebugKeys::knowledgeBaseFormName())
                ->setText(QStringLiteral("Project notes"));
            for (const QString &label : {QStringLiteral("design"), QStringLiteral("2024")}) {
                // Looked up again for each label, so the loop does not rely on the field outliving
                // the previous Return key.
                auto *input = dialog->findChild<QLineEdit *>(MCPDebugKeys::knowledgeBaseFormLabelInput());
                input->setText(label);
                QTest::keyClick(input, Qt::Key_Return);
            }
            dialog->findChild<SegmentedButton *>(MCPDebugKeys::knowledgeBaseFormAnalysisMode())
                ->segment(QStringLiteral("ai"))
                ->click();
            dialog->findChild<ToggleSwitch *>(MCPDebugKeys::knowledgeBaseFormOcrEnabled())->click();
            // The provider lists arrive after the dialog opens. The wait ends when the form has
            // taken emb-1 and llm-1 by itself, so the picture does not catch half-filled choices.
            QTRY_COMPARE(dialog->fields().embeddingProviderId, QStringLiteral("emb-1"));
            QTRY_COMPARE(dialog->fields().analysisAIProviderId, QStringLiteral("llm-1"));
            settleKnowledgeScreens();
            QVERIFY(Screens::shoot(dialog->frame(), QStringLiteral("kb_form_basic_%1.png").arg(tag)));
            expectOneLanguage(dialog->frame(), language);
            // The basic tab is longer than the dialog, so its lower part gets a picture of its
            // own.
            scrollBasicTab(dialog, true);
            settleKnowledgeScreens();
            QVERIFY(Screens::shoot(dialog->frame(), QStringLiteral("kb_form_basic_end_%1.png").arg(tag)));
            dialog->tabs()->setCurrentIndex(1);
            // Saving with a chunk size of 0 does not close the dialog: the picture is taken of it
            // afterwards and the steps below go on using it.
            dialog->findChild<QLineEdit *>(MCPDebugKeys::knowledgeBaseChunkSize())->setText(QStringLiteral("0"));
            dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::knowledgeBaseFormSave())->click();
            settleKnowledgeScreens();
            QVERIFY(Screens::shoot(dialog->frame(), QStringLiteral("kb_form_chunking_%1.png").arg(tag)));
            expectOneLanguage(dialog->frame(), language);
            // Back to the first tab and its top, where the sharing switch is used next.
            dialog->tabs()->setCurrentIndex(0);
            scrollBasicTab(dialog, false);
            dialog->findChild<ToggleSwitch *>(MCPDebugKeys::knowledgeBaseFormNetworkSharing())->click();
            // Clicking the switch opens a second dialog. The assignment inside the macro is
            // repeated until that dialog is found, and the extra parentheses mark it as intended.
            ResponsiveDialog *declaration = nullptr;
            QTRY_VERIFY((declaration = dialog->frame()->findChild<ResponsiveDialog *>(
                             MCPDebugKeys::knowledgeSharingDeclarationDialog())));
            declaration->findChild<QCheckBox *>(MCPDebugKeys::knowledgeSharingRightsConfirmation())->click();
            settleKnowledgeScreens();
            QVERIFY(Screens::shoot(declaration, QStringLiteral("kb_form_declaration_%1.png").arg(tag)));
            expectOneLanguage(declaration, language);
            // The inner dialog is closed first, then the form it belongs to.
            declaration->reject();
            dialog->frame()->reject();
        }
        {
            // This edition, editing a base with documents: locks, hints and load failures.
            FormHarness h({}, language, size);
            KnowledgeBase base;
            base.id = QStringLiteral("kb-1");
            base.name = QStringLiteral("Contracts 2024");
            base.documentCount = 12;
            base.isEmbeddingLocked = true;
            base.embeddingConfig = EmbeddingConfig{QStringLiteral("emb-1"), 1024};
            base.ocrConfig = OCRConfig{OCRType::vlm, {}, std::nullopt};
            KnowledgeBaseFormDialog *dialog = h.open(base);
            // The document type error appears only after its load has failed, so the wait makes
            // sure the picture includes it.
            QTRY_VERIFY(dialog->findChild<QLabel *>(MCPDebugKeys::knowledgeBaseDocumentTypeError())->isVisible());
            settleKnowledgeScreens();
            QVERIFY(Screens::shoot(dialog->frame(), QStringLiteral("kb_form_edit_locked_%1.png").arg(tag)));
            scrollBasicTab(dialog, true);
            settleKnowledgeScreens();
            QVERIFY(Screens::shoot(dialog->frame(), QStringLiteral("kb_form_edit_locked_end_%1.png").arg(tag)));
            dialog->frame()->reject();
        }
    }
    if (dark)
        Screens::applyLook(false);
}

namespace {

// Three bases whose own texts are in the row's language: default and
// indexed with five labels, one with documents, one long name without any.
QList<KnowledgeBase> sampleBases(const QString &language)
{
    // Names, description and labels follow the language, which lets the English row be searched
    // for Chinese characters without excusing the sample data.
    const bool english = language == QLatin1String("en_US");
    KnowledgeBase first = sampleKnowledgeBase(QStringLiteral("kb1"),
                                              english ? QStringLiteral("Product docs") : QStringLiteral("产品文档库"));
    first.description = english ? QStringLiteral("Requirements, design notes and release records the team "
                                                 "searches and asks about every day.")
                                : QStringLiteral("产品需求、设计说明与发布记录，供团队日常检索和问答使用。");
    first.labels = english ? QStringList{"product", "design", "requirements", "release", "archive"}
                           : QStringList{"产品", "设计", "需求", "发布", "归档"};
    first.isDefault = true;
    first.isIndexed = true;
    first.documentCount = 128;
    // 56 << 20 is 58720256 bytes, which formattedSize writes as 56.0 MB.
    first.totalSizeBytes = qint64(56) << 20;
    first.enableNetworkSharing = true;
    // This name has no Chinese characters, so it serves both languages unchanged.
    KnowledgeBase second = sampleKnowledgeBase(QStringLiteral("kb2"), QStringLiteral("Contracts 2026"));
    second.labels = {QStringLiteral("legal")};
    second.documentCount = 12;
    KnowledgeBase third = sampleKnowledgeBase(
        QStringLiteral("kb3"), english ? QStringLiteral("A knowledge base with a rather long name to check eliding")
                                       : QStringLiteral("一个名字相当长的知识库用于检查省略号是否正常显示"));
    return {first, second, third};
}

} // namespace

void TestKnowledgeBaseScreens::indexPage_data()
{
    Screens::addLanguageAndThemeRows();
}

// Goes through the views of the page in turn: error, skeleton, empty and grid. The first three get
// a page and container of their own, and the grid page is then taken through four sizes.
void TestKnowledgeBaseScreens::indexPage()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    const QString suffix = dark ? QStringLiteral("dark") : language;
    FakeClock clock;
    {
        // This edition: the list fails.
        ProviderContainer container(indexPageOverrides(nullptr, nullptr, clock, language));
        KnowledgeIndexPage page(container);
        page.resize(1280, 800);
        page.show();
        QTRY_COMPARE(page.list()->currentView(), KnowledgeBaseListWidget::View::error);
        settleKnowledgeScreens();
        QVERIFY(Screens::shoot(&page, QStringLiteral("kb_index_error_%1.png").arg(suffix)));
        expectOneLanguage(&page, language, {MCPDebugKeys::knowledgeListErrorMessage()});
    }
    {
        // Loading: the answer waits on a clock that never moves.
        FakeKnowledgeBaseService service(&clock);
        service.listAnswers = {{{}, std::nullopt, std::chrono::milliseconds(1000)}};
        ProviderContainer container(indexPageOverrides(&service, nullptr, clock, language));
        KnowledgeIndexPage page(container);
        page.resize(1280, 800);
        page.show();
        // Compared without a retry: the skeleton has to be there as soon as the page is shown, not
        // after a while.
        QCOMPARE(page.list()->currentView(), KnowledgeBaseListWidget::View::skeleton);
        settleKnowledgeScreens();
        QVERIFY(Screens::shoot(&page, QStringLiteral("kb_index_loading_%1.png").arg(suffix)));
    }
    {
        // No answer is queued for this service, and the load then gives an empty list, which the
        // page shows as its empty view.
        FakeKnowledgeBaseService service;
        ProviderContainer container(indexPageOverrides(&service, nullptr, clock, language));
        KnowledgeIndexPage page(container);
        page.resize(900, 700);
        page.show();
        QTRY_COMPARE(page.list()->currentView(), KnowledgeBaseListWidget::View::empty);
        settleKnowledgeScreens();
        QVERIFY(Screens::shoot(&page, QStringLiteral("kb_index_empty_%1.png").arg(suffix)));
        expectOneLanguage(&page, language);
    }
    FakeKnowledgeBaseService service;
    // Equal answers for up to four loads. A load with none queued would give an empty list, as in
    // the block above, and the grid would be gone.
    for (int i = 0; i < 4; ++i)
        service.listAnswers.push_back({sampleBases(language)});
    ProviderContainer container(indexPageOverrides(&service, nullptr, clock, language));
    KnowledgeIndexPage page(container);
    page.show();
    // Narrowest last: the page stands alone here, and a window keeps the
    // minimum height of its narrowest layout until it is laid out again.
    // 1024: the page in the shell's window at its start size.
    for (const QSize size : {QSize(1280, 800), QSize(1024, 730), QSize(900, 760), QSize(560, 900)}) {
        page.resize(size);
        QTRY_COMPARE(page.list()->currentView(), KnowledgeBaseListWidget::View::grid);
        settleKnowledgeScreens();
        QVERIFY(Screens::shoot(&page, QStringLiteral("kb_index_%1_%2.png").arg(size.width()).arg(suffix)));
        expectOneLanguage(&page, language);
        // The subtitle shows whole, on as many lines as it needs.
        auto *subtitle = page.findChild<ElidingLabel *>(MCPDebugKeys::knowledgePageSubtitle());
        QVERIFY(subtitle);
        // Wrapping adds line breaks and may drop spaces, so both are taken out before comparing. A
        // cut text would still differ, because it lacks characters of the full one.
        QCOMPARE(subtitle->text().replace(QLatin1Char('\n'), QString()).remove(QLatin1Char(' ')),
                 subtitle->fullText().remove(QLatin1Char(' ')));
        // Checks the other way to lose text: if a parent clipped the label, its visible area would
        // be smaller than its rectangle.
        QCOMPARE(subtitle->visibleRegion().boundingRect(), subtitle->rect());
        // The file pool picture is taken at one width only.
        if (size.width() == 900) {
            page.setHomeView(KnowledgeIndexPage::HomeView::filePool);
            QTRY_VERIFY(page.filePool()->isVisible());
            settleKnowledgeScreens();
            QVERIFY(Screens::shoot(&page, QStringLiteral("kb_index_file_pool_%1.png").arg(suffix)));
            // The knowledge base view must come back, since the next size waits for the grid
            // again.
            page.setHomeView(KnowledgeIndexPage::HomeView::knowledgeBases);
        }
    }
    if (dark)
        Screens::applyLook(false);
}

void TestKnowledgeBaseScreens::detailView_data()
{
    Screens::addLanguageAndThemeRows();
}

// Shows a selected base twice: with a file list from an override, and with the services left as
// they are, so that files and conflicts fail.
void TestKnowledgeBaseScreens::detailView()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    const QString suffix = dark ? QStringLiteral("dark") : language;
    FakeClock clock;
    const KnowledgeBase base = sampleBases(language).first();
    {
        std::vector<Override> extra;
        // Replaces the file list with a coroutine that gives the same sample page for any base id.
        extra.push_back(kbFileListProvider.overrideWith([](Ref &, const QString &) -> QCoro::Task<FileListResult> {
            const FileListResult page = samplePage();
            co_return page;
        }));
        ProviderContainer container(indexPageOverrides(nullptr, nullptr, clock, language, std::move(extra)));
        // Selected before the page is built, so the page comes up with the detail view of this
        // base.
        container.notifier(selectedKnowledgeBaseProvider).select(base);
        KnowledgeIndexPage page(container);
        page.resize(1280, 800);
        page.show();
        QTRY_VERIFY(showsFileList(page.detail()));
        settleKnowledgeScreens();
        QVERIFY(Screens::shoot(&page, QStringLiteral("kb_detail_%1.png").arg(suffix)));
        expectOneLanguage(page.detail(), language);
        // The same page made narrower, to picture the detail view in less room without loading
        // again.
        page.resize(760, 800);
        settleKnowledgeScreens();
        QVERIFY(Screens::shoot(&page, QStringLiteral("kb_detail_760_%1.png").arg(suffix)));
    }
    {
        // This edition: the files and the conflicts fail.
        ProviderContainer container(indexPageOverrides(nullptr, nullptr, clock, language));
        // The second sample base, which has documents but was not marked as indexed.
        container.notifier(selectedKnowledgeBaseProvider).select(sampleBases(language).at(1));
        QWidget window;
        window.resize(1280, 800);
        // The page is a child of the window here, because the conflicts dialog below opens over
        // that window. The window deletes the page.
        auto *page = new KnowledgeIndexPage(container, &window);
        page->resize(window.size());
        window.show();
        QTRY_VERIFY(showsFileError(page->detail()));
        settleKnowledgeScreens();
        QVERIFY(Screens::shoot(&window, QStringLiteral("kb_detail_error_%1.png").arg(suffix)));
        // The error message under this name is a fixed text that does not follow the language, so
        // it is excused from the check.
        expectOneLanguage(page->detail(), language, {QStringLiteral("kb_detail_files_error_message")});
        AnalysisResultConflictsDialog *conflicts =
            AnalysisResultConflictsDialog::open(&window, container, sampleBases(language).at(1));
        QTRY_VERIFY(conflicts->findChild<QWidget *>(MCPDebugKeys::kbAnalysisConflictsError()));
        settleKnowledgeScreens();
        QVERIFY(Screens::shoot(conflicts->frame(), QStringLiteral("kb_conflicts_error_%1.png").arg(suffix)));
        expectOneLanguage(conflicts->frame(), language, {MCPDebugKeys::kbAnalysisConflictsErrorMessage()});
        conflicts->frame()->reject();
    }
    if (dark)
        Screens::applyLook(false);
}

void TestKnowledgeBaseScreens::quickSetup_data()
{
    Screens::addLanguageAndThemeRows();
}

// Takes the setup dialog through its states: start, failure with the default controller, and then
// preparing and completed with a controller that the test holds back.
void TestKnowledgeBaseScreens::quickSetup()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    const QString suffix = dark ? QStringLiteral("dark") : language;
    ProviderContainer container(Screens::languageOverrides(language));
    QWidget window;
    window.resize(1100, 760);
    window.show();
    KnowledgeQuickSetupDialog *dialog = KnowledgeQuickSetupDialog::open(&window, container);
    settleKnowledgeScreens();
    QVERIFY(Screens::shoot(dialog->frame(), QStringLiteral("kb_quick_setup_%1.png").arg(suffix)));
    expectOneLanguage(dialog->frame(), language);
    // This edition: the start ends with the service-unavailable text.
    waitForTask(dialog->prepare());
    // The wait above returns normally even though the setup failed; the dialog keeps the failure
    // and shows it.
    QVERIFY(dialog->failure());
    settleKnowledgeScreens();
    QVERIFY(Screens::shoot(dialog->frame(), QStringLiteral("kb_quick_setup_failed_%1.png").arg(suffix)));
    expectOneLanguage(dialog->frame(), language);
    dialog->frame()->reject();

    // Preparing: the first component is done, the run waits for the rest.
    class HeldController final : public KnowledgeEngineSetupController
    {
    public:
        // Keeps prepare suspended until the test resolves it, so the preparing state lasts as long
        // as the picture needs.
        AsyncResult<void> gate;
        QCoro::Task<KnowledgeEngineSetupResult> prepare(OnProgress onProgress) override
        {
            // Reported before the coroutine suspends, so one of three components is shown as done
            // as soon as the setup starts.
            onProgress({KnowledgeEngineCapability::searchableContent, 1, 3});
            // The coroutine waits on its own copy. The copy shares its state with the gate, so
            // resolving the gate wakes it.
            AsyncResult<void> held = gate;
            co_await held;
            co_return KnowledgeEngineSetupResult{};
        }
    };
    // Shared between the container and the test, which needs the controller later to open the
    // gate.
    auto held = std::make_shared<HeldController>();
    std::vector<Override> overrides = Screens::languageOverrides(language);
    overrides.push_back(knowledgeEngineSetupControllerProvider.overrideWithValue(held));
    ProviderContainer preparing(std::move(overrides));
    KnowledgeQuickSetupDialog *busy = KnowledgeQuickSetupDialog::open(&window, preparing);
    // Started without waiting, because the run cannot end before the gate is resolved further
    // down.
    busy->primaryAction();
    // While a run is on, the start button is off, so a second run cannot be started from it.
    QVERIFY(!busy->frame()->findChild<QPushButton *>(MCPDebugKeys::knowledgeQuickSetupStart())->isEnabled());
    QVERIFY(busy->progress());
    settleKnowledgeScreens();
    QVERIFY(Screens::shoot(busy->frame(), QStringLiteral("kb_quick_setup_preparing_%1.png").arg(suffix)));
    expectOneLanguage(busy->frame(), language);
    held->gate.resolve();
    // The resumed run may need the event loop to reach the dialog, so completion is polled and not
    // checked at once.
    QTRY_VERIFY(busy->isCompleted());
    settleKnowledgeScreens();
    QVERIFY(Screens::shoot(busy->frame(), QStringLiteral("kb_quick_setup_completed_%1.png").arg(suffix)));
    expectOneLanguage(busy->frame(), language);
    busy->frame()->reject();
    if (dark)
        Screens::applyLook(false);
}

APP_TEST(TestKnowledgeBaseScreens)

#include "test_knowledge_base_screens.moc"
