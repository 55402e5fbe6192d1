/*
 * Runs the knowledge index page and its cards, detail and dialogs under Qt Test, with fakes put in
 * place of the real services through provider overrides. Apart from the form value check, the
 * tests build a container from those overrides, put a widget or the whole page on it, then act
 * through clicks, direct calls or the selection provider. Results come back through the event loop
 * in many places, so the QTRY macros poll until the expected state appears. Fakes are declared
 * before the container or harness that uses them, so they are destroyed after it. Child widgets
 * are found by their debug key names.
 */
#include "core/debug/keys/knowledge_base.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/knowledge_base/presentation/providers/kb_file_providers.h"
#include "features/knowledge_base/ui/import/kb_import_dialog.h"
#include "features/knowledge_base/ui/widgets/kb_file_records_widget.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_card.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_detail_widget.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form_dialog.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_list_widget.h"
#include "index_page_test_support.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace {

// Searches all descendants of root, not just direct children. No match gives an empty list, so
// comparing the result with a one-entry QStringList checks both that exactly one label exists and
// what it says.
QStringList labelTexts(QWidget *root, const QString &name)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>(name))
        texts << label->text();
    return texts;
}

// A window holding the page, sized as given.
struct PageHarness
{
    // The container has to exist before the page, which takes it in its constructor. The page is a
    // child of the window, so the window deletes it.
    explicit PageHarness(std::vector<Override> overrides, QSize size = QSize(1280, 800))
        : container(std::move(overrides))
    {
        window.resize(size);
        page = new KnowledgeIndexPage(container, &window);
        // The window has no layout to stretch the page, so the page gets its size by hand.
        page->resize(size);
        // Shown last, so the page, already a child, becomes visible together with the window.
        window.show();
    }
    // Declared before the window on purpose: members are destroyed in reverse order, so the window
    // and its page go first and the page never outlives the container it works with.
    ProviderContainer container;
    QWidget window;
    KnowledgeIndexPage *page = nullptr;
};

} // namespace

// Qt Test runs the private slots as tests in the order they are declared. A slot ending in _data
// is not a test itself but supplies the rows for the slot of the same name.
class TestKnowledgeIndexPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gridColumns_data();
    void gridColumns();
    void cardContents();
    void typedNameDeletion();
    void failingDeleteKeepsTheCard();
    void filePoolView();
    void createOpensTheDetail();
    void thisEditionShowsTheErrorView();
    void detailHeader();
    void detailImportCancelReloads();
    void detailEdit();
    void formValuesCopy();
    void conflictsDialog();
    void newLookRebuildsCardsAndDetail();
};

// The rows cover both ends of the range: 299 is too narrow for a second column but must still give
// one, and 4000 gives no more columns than 1500 does, so the count stops at 4.
void TestKnowledgeIndexPage::gridColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("299") << 299 << 1;
    QTest::newRow("600") << 600 << 2;
    QTest::newRow("900") << 900 << 3;
    QTest::newRow("1500") << 1500 << 4;
    QTest::newRow("4000") << 4000 << 4;
}

void TestKnowledgeIndexPage::gridColumns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    FakeClock clock;
    FakeKnowledgeBaseService service;
    // One answer holding five bases, one more than the highest column count expected, so the
    // widest rows still have to wrap.
    service.listAnswers = {{{knowledgeBaseNamed("a"), knowledgeBaseNamed("b"), knowledgeBaseNamed("c"),
                             knowledgeBaseNamed("d"), knowledgeBaseNamed("e")}}};
    ProviderContainer container(indexPageOverrides(&service, nullptr, clock));
    KnowledgeBaseListWidget list(container, {});
    list.resize(width, 600);
    list.show();
    // The list loads asynchronously, so the column count and the cards are read only once the grid
    // is up.
    QTRY_COMPARE(list.currentView(), KnowledgeBaseListWidget::View::grid);
    QCOMPARE(list.columnCount(), columns);
    QCOMPARE(list.cards().size(), 5);
    KnowledgeBaseCard *card = list.cards().first();
    // Cards are square at every width in the table, so their height has to follow the width that
    // the columns leave them.
    QCOMPARE(card->width(), card->height());
}

void TestKnowledgeIndexPage::cardContents()
{
    FakeClock clock;
    FakeKnowledgeBaseService service;
    KnowledgeBase labelled = sampleKnowledgeBase("l", "Labelled");
    // A card shows at most three labels and sums up the rest: six labels give three chips and
    // "+3", since 6 - 3 = 3.
    labelled.labels = {"a", "b", "c", "d", "e", "f"};
    labelled.documentCount = 12;
    KnowledgeBase fresh = sampleKnowledgeBase("f", "Fresh");
    // Exactly three labels is the boundary case: all are shown and there must be no "+0" chip.
    fresh.labels = {"x", "y", "z"};
    KnowledgeBase indexed = sampleKnowledgeBase("i", "Indexed");
    indexed.isIndexed = true;
    indexed.description = "Has a description";
    service.listAnswers = {{{labelled, fresh, indexed}}};
    ProviderContainer container(indexPageOverrides(&service, nullptr, clock));
    KnowledgeBaseListWidget list(container, {});
    list.resize(1280, 700);
    list.show();
    QTRY_COMPARE(list.cards().size(), 3);
    KnowledgeBaseCard *first = list.cards().at(0);
    QCOMPARE(labelTexts(first, MCPDebugKeys::text::knowledgeCardLabel).size(), 3);
    QCOMPARE(labelTexts(first, MCPDebugKeys::text::knowledgeCardMoreLabels), QStringList{"+3"});
    QCOMPARE(labelTexts(first, MCPDebugKeys::text::knowledgeCardStat), QStringList{"12 文档"});
    // This base was given no description, so the card shows the placeholder text instead of
    // leaving the label out.
    QCOMPARE(labelTexts(first, MCPDebugKeys::text::knowledgeCardDescription), QStringList{"暂无描述"});
    KnowledgeBaseCard *second = list.cards().at(1);
    QCOMPARE(labelTexts(second, MCPDebugKeys::text::knowledgeCardLabel).size(), 3);
    QVERIFY(labelTexts(second, MCPDebugKeys::text::knowledgeCardMoreLabels).isEmpty());
    // No document count was set for this base, and its stat line shows the creation day where the
    // first card shows "12 文档".
    QCOMPARE(labelTexts(second, MCPDebugKeys::text::knowledgeCardStat), QStringList{"11/9 创建"});
    QVERIFY(second->findChild<QLabel *>(MCPDebugKeys::knowledgeCardMarkOutlined()));
    KnowledgeBaseCard *third = list.cards().at(2);
    QVERIFY(third->findChild<QLabel *>(MCPDebugKeys::knowledgeCardMarkFilled()));
    QCOMPARE(labelTexts(third, MCPDebugKeys::text::knowledgeCardIndexBuilt), QStringList{"索引已构建"});
    QCOMPARE(labelTexts(third, MCPDebugKeys::text::knowledgeCardDescription), QStringList{"Has a description"});
    QCOMPARE(third->accessibleName(), QStringLiteral("Indexed"));
    // The whole card opens its base.
    QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(10, third->height() / 2));
    // There is no page here to open a detail, so the click is checked through the selection
    // provider. The whole base is compared, not just its id.
    QCOMPARE(container.read(selectedKnowledgeBaseProvider), std::optional<KnowledgeBase>(indexed));
}

void TestKnowledgeIndexPage::typedNameDeletion()
{
    FakeClock clock;
    FakeKnowledgeBaseService service;
    service.listAnswers = {{{knowledgeBaseNamed("kb1", "Docs"), knowledgeBaseNamed("kb2", "Other")}}};
    ProviderContainer container(indexPageOverrides(&service, nullptr, clock));
    QWidget window;
    window.resize(1280, 800);
    auto *list = new KnowledgeBaseListWidget(container, &window);
    list->resize(window.size());
    window.show();
    QTRY_COMPARE(list->cards().size(), 2);
    // Triggers the delete action directly, which avoids opening a menu that would need its own
    // event handling.
    list->cards().first()->findChild<QAction *>(MCPDebugKeys::knowledgeDeleteAction("kb1"))->trigger();
    // The dialog belongs to the window and not to the list, so its fields are searched for from
    // the window.
    auto *input = window.findChild<QLineEdit *>(MCPDebugKeys::knowledgeDeleteNameInput("kb1"));
    auto *confirm = window.findChild<QPushButton *>(MCPDebugKeys::knowledgeDeleteConfirm("kb1"));
    QVERIFY(input && confirm);
    // The typed name must match exactly: a trailing space is not trimmed away and case counts, so
    // both of these leave the button disabled.
    for (const QString &typed : {QStringLiteral("Docs "), QStringLiteral("docs")}) {
        input->setText(typed);
        QVERIFY2(!confirm->isEnabled(), qPrintable(typed));
    }
    input->setText("Docs");
    QVERIFY(confirm->isEnabled());
    confirm->click();
    // The delete finishes later than the click, so the test waits for the count to drop and then
    // checks that the right card is left.
    QTRY_COMPARE(list->cards().size(), 1);
    QCOMPARE(list->cards().first()->knowledgeBase().id, QStringLiteral("kb2"));
}

void TestKnowledgeIndexPage::failingDeleteKeepsTheCard()
{
    FakeClock clock;
    FakeKnowledgeBaseService service;
    service.listAnswers = {{{knowledgeBaseNamed("kb1", "Docs")}}};
    // Makes the fake refuse changes, while the list itself still loads.
    service.changeFailure = "gone wrong";
    ProviderContainer container(indexPageOverrides(&service, nullptr, clock));
    FeedbackRecorder feedback(container);
    QWidget window;
    window.resize(1280, 800);
    auto *list = new KnowledgeBaseListWidget(container, &window);
    list->resize(window.size());
    window.show();
    QTRY_COMPARE(list->cards().size(), 1);
    // Opens the same confirmation dialog as the card's action, by calling the list directly.
    list->confirmDelete(list->cards().first()->knowledgeBase());
    window.findChild<QLineEdit *>(MCPDebugKeys::knowledgeDeleteNameInput("kb1"))->setText("Docs");
    window.findChild<QPushButton *>(MCPDebugKeys::knowledgeDeleteConfirm("kb1"))->click();
    // Waiting for the feedback comes first for a reason: before the failure is reported the card
    // would still be there anyway, and the count below would prove nothing.
    QTRY_COMPARE(feedback.events.size(), size_t(1));
    QVERIFY(feedback.events.front().message.contains(QStringLiteral("QX-2000")));
    QCOMPARE(list->cards().size(), 1);
}

void TestKnowledgeIndexPage::filePoolView()
{
    FakeClock clock;
    FakeKnowledgeBaseService service;
    FakeFileLoader loader;
    PageHarness harness(indexPageOverrides(&service, &loader, clock));
    // Fetched before the view changes, so the same button can be checked in both views: shown with
    // the list, hidden with the file pool.
    auto *create = harness.page->findChild<QPushButton *>(MCPDebugKeys::knowledgeCreateHeader());
    QVERIFY(create->isVisibleTo(harness.page));
    auto *selector = harness.page->findChild<SegmentedButton *>(MCPDebugKeys::knowledgeViewSelector());
    selector->segment("filePool")->click();
    QCOMPARE(selector->selected(), QStringLiteral("filePool"));
    auto *filePool = harness.page->findChild<KBFileRecordsWidget *>(MCPDebugKeys::knowledgeFilePool());
    QVERIFY(filePool && filePool->isVisibleTo(harness.page));
    QVERIFY(!create->isVisibleTo(harness.page));
    // Switching to the file pool makes the first load of its records. Waiting for it here keeps it
    // apart from the load that the refresh causes.
    QTRY_COMPARE(loader.calls.size(), size_t(1));
    // Taken after the switch, so that the refresh alone is measured: the loader must go from one
    // call to two while the list service gets no further call.
    const int listCalls = service.listCalls;
    harness.page->findChild<QPushButton *>(MCPDebugKeys::knowledgeRefresh())->click();
    QCOMPARE(harness.page->reloadCount(), 1);
    QTRY_COMPARE(loader.calls.size(), size_t(2));
    QCOMPARE(service.listCalls, listCalls);
}

void TestKnowledgeIndexPage::createOpensTheDetail()
{
    FakeClock clock;
    FakeKnowledgeBaseService service;
    PageHarness harness(indexPageOverrides(&service, nullptr, clock));
    // The fake was given no bases, so the page lands on the empty view, which has its own create
    // button.
    QTRY_COMPARE(harness.page->list()->currentView(), KnowledgeBaseListWidget::View::empty);
    harness.page->findChild<QPushButton *>(MCPDebugKeys::knowledgeCreateEmpty())->click();
    auto *form = harness.window.findChild<KnowledgeBaseFormDialog *>();
    QVERIFY(form);
    form->findChild<QLineEdit *>(MCPDebugKeys::knowledgeBaseFormName())->setText("New base");
    // Runs the save until its task is done. The detail may still appear a little later, hence the
    // polling after it.
    waitForTask(form->handleSave());
    QTRY_VERIFY(harness.page->detail());
    QCOMPARE(harness.page->detail()->knowledgeBase().name, QStringLiteral("New base"));
    // The test never typed this id, so the detail is showing more than the values entered in the
    // form.
    QCOMPARE(harness.page->detail()->knowledgeBase().id, QStringLiteral("created"));
}

void TestKnowledgeIndexPage::thisEditionShowsTheErrorView()
{
    FakeClock clock;
    // With no service given, the list load fails and the page has to show its error view.
    PageHarness harness(indexPageOverrides(nullptr, nullptr, clock));
    KnowledgeBaseListWidget *list = harness.page->list();
    QTRY_COMPARE(list->currentView(), KnowledgeBaseListWidget::View::error);
    QCOMPARE(harness.page->findChild<QLabel *>(MCPDebugKeys::knowledgeListErrorTitle())->text(),
             QStringLiteral("加载失败"));
    QVERIFY(harness.page->findChild<QLabel *>(MCPDebugKeys::knowledgeListErrorMessage())
                ->text()
                .endsWith(QStringLiteral("（诊断编号：QX-2000）")));
    auto *retry = harness.page->findChild<QPushButton *>(MCPDebugKeys::knowledgeListRetry());
    QCOMPARE(retry->text(), QStringLiteral("重试"));
    // The list fails at once here: the retry shows a new error view.
    QPointer<QPushButton> oldRetry(retry);
    retry->click();
    QTRY_VERIFY(!oldRetry);
    QCOMPARE(list->currentView(), KnowledgeBaseListWidget::View::error);
    QVERIFY(harness.page->findChild<QPushButton *>(MCPDebugKeys::knowledgeListRetry()));

    // Each retry asks the service again.
    FakeKnowledgeBaseService service;
    const QString unavailable = QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版");
    // Three failing answers, each an empty list with an error text: one for the first load and one
    // for each of the two retries.
    service.listAnswers = {{{}, unavailable}, {{}, unavailable}, {{}, unavailable}};
    PageHarness failing(indexPageOverrides(&service, nullptr, clock));
    QTRY_COMPARE(failing.page->list()->currentView(), KnowledgeBaseListWidget::View::error);
    QCOMPARE(service.listCalls, 1);
    for (int calls : {2, 3}) {
        failing.page->findChild<QPushButton *>(MCPDebugKeys::knowledgeListRetry())->click();
        // The service is asked during the click itself, so the count is compared without waiting.
        // The error view is then awaited before the next round looks up its retry button.
        QCOMPARE(service.listCalls, calls);
        QTRY_COMPARE(failing.page->list()->currentView(), KnowledgeBaseListWidget::View::error);
    }
    QVERIFY(failing.page->findChild<QLabel *>(MCPDebugKeys::knowledgeListErrorMessage())
                ->text()
                .contains(QStringLiteral("QX-2000")));
}

void TestKnowledgeIndexPage::detailHeader()
{
    FakeClock clock;
    FakeKnowledgeBaseService service;
    PageHarness harness(indexPageOverrides(&service, nullptr, clock));
    KnowledgeBase plain = sampleKnowledgeBase("kb1", "Plain");
    harness.container.notifier(selectedKnowledgeBaseProvider).select(plain);
    // The page builds the detail as soon as the selection changes, so no wait is needed here.
    KnowledgeBaseDetailWidget *detail = harness.page->detail();
    QVERIFY(detail && detail->isVisibleTo(harness.page));
    // Parts without content are not created at all, rather than created and hidden, so a lookup
    // must find nothing.
    QVERIFY(!detail->findChild<QLabel *>(MCPDebugKeys::kbDetailDescription()));
    QVERIFY(detail->findChildren<QLabel *>(MCPDebugKeys::kbDetailTag()).isEmpty());
    QVERIFY(detail->findChildren<QLabel *>(MCPDebugKeys::kbDetailLabelChip()).isEmpty());
    QVERIFY(!detail->findChild<QLabel *>(MCPDebugKeys::kbDetailDefaultBadge()));
    QVERIFY(!detail->findChild<QLabel *>(MCPDebugKeys::kbDetailIndexedBadge()));
    QVERIFY(detail->findChild<QLabel *>(MCPDebugKeys::kbDetailMarkOutlined()));
    // This edition: the file list fails.
    QTRY_VERIFY(showsFileError(detail));
    QCOMPARE(detail->findChild<QPushButton *>(MCPDebugKeys::kbDetailFilesRetry())->text(), QStringLiteral("重试"));
    detail->findChild<QToolButton *>(MCPDebugKeys::kbDetailBack())->click();
    // Going back clears the selection at once, but the detail widget is removed later, so only its
    // removal is polled for.
    QVERIFY(!harness.container.read(selectedKnowledgeBaseProvider));
    QTRY_VERIFY(!harness.page->detail());
    QVERIFY(harness.page->list()->isVisibleTo(harness.page));

    KnowledgeBase full = plain;
    full.description = "About things";
    full.labels = {"x", "y"};
    full.isDefault = true;
    full.isIndexed = true;
    harness.container.notifier(selectedKnowledgeBaseProvider).select(full);
    // Fetched again because the earlier detail has been deleted and the old pointer must not be
    // used.
    detail = harness.page->detail();
    QCOMPARE(detail->findChildren<QLabel *>(MCPDebugKeys::kbDetailTag()).size(), 2);
    QCOMPARE(detail->findChildren<QLabel *>(MCPDebugKeys::kbDetailLabelChip()).size(), 2);
    QVERIFY(detail->findChild<QLabel *>(MCPDebugKeys::kbDetailDescription()));
    QVERIFY(detail->findChild<QLabel *>(MCPDebugKeys::kbDetailDefaultBadge()));
    QVERIFY(detail->findChild<QLabel *>(MCPDebugKeys::kbDetailIndexedBadge()));
}

void TestKnowledgeIndexPage::detailImportCancelReloads()
{
    FakeClock clock;
    FakeKnowledgeBaseService service;
    // Counted by reference from the override below, so it is declared before the harness and
    // outlives the provider that holds the lambda.
    int loads = 0;
    std::vector<Override> extra;
    // Replaces the file list with a fixed result of one file and counts how often it is asked for.
    extra.push_back(kbFileListProvider.overrideWith([&loads](Ref &, const QString &) -> QCoro::Task<FileListResult> {
        ++loads;
        co_return FileListResult{{KBFile{"f1", "a.pdf", 2048, 1}}, std::nullopt, 1};
    }));
    PageHarness harness(indexPageOverrides(&service, nullptr, clock, QStringLiteral("zh_CN"), std::move(extra)));
    harness.container.notifier(selectedKnowledgeBaseProvider).select(sampleKnowledgeBase("kb1", "Docs"));
    KnowledgeBaseDetailWidget *detail = harness.page->detail();
    QTRY_VERIFY(showsFileList(detail));
    // The load count is fixed at one before the import dialog opens, so the second load can only
    // come from what follows.
    QCOMPARE(loads, 1);
    detail->findChild<QPushButton *>(MCPDebugKeys::knowledgeImportHeader())->click();
    auto *cancel = harness.window.findChild<QPushButton *>(MCPDebugKeys::kbImportCancel());
    QVERIFY(cancel);
    cancel->click();
    // Cancelling also reloads the files, not just a finished import: the count goes from 1 to 2.
    QTRY_COMPARE(loads, 2);
}

void TestKnowledgeIndexPage::detailEdit()
{
    FakeClock clock;
    FakeKnowledgeBaseService service;
    service.listAnswers = {{{sampleKnowledgeBase("kb1", "Docs")}}};
    // The first save is refused, so the test can show that a failed edit changes neither the
    // selection nor the header.
    service.changeFailure = "refused";
    PageHarness harness(indexPageOverrides(&service, nullptr, clock));
    harness.container.notifier(selectedKnowledgeBaseProvider).select(sampleKnowledgeBase("kb1", "Docs"));
    KnowledgeBaseDetailWidget *detail = harness.page->detail();
    detail->openEdit();
    auto *form = harness.window.findChild<KnowledgeBaseFormDialog *>();
    QVERIFY(form);
    form->findChild<QLineEdit *>(MCPDebugKeys::knowledgeBaseFormName())->setText("Renamed");
    waitForTask(form->handleSave());
    QCOMPARE(harness.container.read(selectedKnowledgeBaseProvider)->name, QStringLiteral("Docs"));
    QCOMPARE(harness.page->detail()->findChild<QLabel *>(MCPDebugKeys::kbDetailName())->text(), QStringLiteral("Docs"));
    service.changeFailure.reset();
    // Saves the same form again: it survived the failed attempt and still holds "Renamed", so
    // nothing has to be typed twice.
    waitForTask(form->handleSave());
    QCOMPARE(harness.container.read(selectedKnowledgeBaseProvider)->name, QStringLiteral("Renamed"));
    // The macro evaluates the whole expression on each try, so the detail and its label are looked
    // up afresh even if they are replaced in between.
    QTRY_COMPARE(harness.page->detail()->findChild<QLabel *>(MCPDebugKeys::kbDetailName())->text(),
                 QStringLiteral("Renamed"));
}

void TestKnowledgeIndexPage::formValuesCopy()
{
    KnowledgeBase stored = sampleKnowledgeBase("kb1", "Docs");
    stored.ocrConfig = OCRConfig{OCRType::vlm, {}, VLMOCRConfig{"vlm-1"}};
    stored.documentType = "contract";
    stored.embeddingConfig = EmbeddingConfig{"embed-1", 0};
    // Only the name is filled in. The unset fields mean "cleared", not "keep what is stored", so
    // the copy loses the OCR settings, the document type and the embedding settings.
    KnowledgeBaseFormValues values;
    values.name = "Docs";
    KnowledgeBase copy = stored.copyWithFormValues(values);
    QVERIFY(!copy.ocrConfig);
    QVERIFY(!copy.documentType);
    QVERIFY(!copy.embeddingConfig);
    // A locked embedding is the exception: the stored settings stay although the form values carry
    // none.
    stored.isEmbeddingLocked = true;
    copy = stored.copyWithFormValues(values);
    QCOMPARE(copy.embeddingConfig, stored.embeddingConfig);
    values.documentType = "report";
    QCOMPARE(stored.copyWithFormValues(values).documentType, std::optional<QString>("report"));
}

void TestKnowledgeIndexPage::conflictsDialog()
{
    FakeClock clock;
    // Without services the conflicts fail to load, which brings up the error state this test
    // needs.
    std::vector<Override> overrides = indexPageOverrides(nullptr, nullptr, clock);
    ProviderContainer container(std::move(overrides));
    QWidget window;
    window.resize(1280, 800);
    window.show();
    AnalysisResultConflictsDialog *dialog =
        AnalysisResultConflictsDialog::open(&window, container, sampleKnowledgeBase("kb1", "Docs"));
    // Guarded because closing deletes the frame; the last check waits for this pointer to turn
    // null.
    QPointer<ResponsiveDialog> frame(dialog->frame());
    QTRY_VERIFY(dialog->findChild<QWidget *>(MCPDebugKeys::kbAnalysisConflictsError()));
    auto *retry = dialog->findChild<QPushButton *>(MCPDebugKeys::kbAnalysisConflictsRetry());
    QCOMPARE(retry->text(), QStringLiteral("重试"));
    retry->click();
    QTRY_VERIFY(dialog->findChild<QWidget *>(MCPDebugKeys::kbAnalysisConflictsError()));
    // The close button is part of the frame around the dialog's content, so it is searched for
    // from the frame.
    auto *close = frame->findChild<QPushButton *>(MCPDebugKeys::kbAnalysisConflictsClose());
    QCOMPARE(close->text(), QStringLiteral("关闭"));
    close->click();
    QTRY_VERIFY(!frame);
}

void TestKnowledgeIndexPage::newLookRebuildsCardsAndDetail()
{
    // The application's new style sheet repolishes every widget; the cards
    // and the detail rebuild in the new colours after that walk.
    struct LightAgain
    {
        ~LightAgain() { Screens::applyLook(false); }
    } lightAgain;
    FakeClock clock;
    FakeKnowledgeBaseService service;
    service.listAnswers = {{{sampleKnowledgeBase("kb1", "Docs"), sampleKnowledgeBase("kb2", "Other")}}};
    PageHarness harness(indexPageOverrides(&service, nullptr, clock));
    QTRY_COMPARE(harness.page->list()->cards().size(), 2);
    const auto cardsInCurrentColours = [&harness] {
        // Read again on every call, so after a change of look the cards are compared with the new
        // colour and not with the one in use when the lambda was made.
        const QString surface = ThemeContextX::cssColor(ThemeContextX::of().colorScheme.surfaceContainerLow);
        const QList<KnowledgeBaseCard *> cards = harness.page->list()->cards();
        // The size is checked too because all_of is true for an empty list, which would count as a
        // match while no cards exist.
        return cards.size() == 2 && std::all_of(cards.begin(), cards.end(), [&surface](KnowledgeBaseCard *card) {
                   return card->styleSheet().contains(surface);
               });
    };
    // Shows that the check holds before the change, so the later wait really tests the move to the
    // new colours.
    QVERIFY(cardsInCurrentColours());
    Screens::applyLook(true);
    QTRY_VERIFY(cardsInCurrentColours());
    QCOMPARE(harness.page->list()->currentView(), KnowledgeBaseListWidget::View::grid);

    harness.container.notifier(selectedKnowledgeBaseProvider).select(sampleKnowledgeBase("kb1", "Docs"));
    // Guards the label of the current detail. It turns null only when that label is destroyed,
    // which tells a rebuild from a mere restyling of the same widget.
    QPointer<QLabel> name(harness.page->detail()->findChild<QLabel *>(MCPDebugKeys::kbDetailName()));
    QVERIFY(name);
    Screens::applyLook(false);
    QTRY_VERIFY(!name);
    // The rebuilt detail still shows the selected base, so changing the look does not lose the
    // selection.
    QCOMPARE(harness.page->detail()->findChild<QLabel *>(MCPDebugKeys::kbDetailName())->text(), QStringLiteral("Docs"));
}

// The test class is declared in this source file and uses Q_OBJECT, so its moc output has to be
// included at the end, after the class is complete.
APP_TEST(TestKnowledgeIndexPage)
#include "test_knowledge_index_page.moc"
