/*
 * Drives the home page of the document tools, the PDF merge page and the images-to-PDF page as
 * real widgets and checks what they show, report and write. A test builds a container and a page
 * on it, feeds files by drop, picker or direct call, presses the page's own buttons and then reads
 * the notice from the container. PDF results are read back from a temporary folder, where distinct
 * page widths tell which source page ended up where. The fake platform stands in for the file
 * picker, the opener and the preferences; it is shared by the whole run, and a picker answer has
 * to be queued before the click that asks for it. The engine path and the look of the application
 * are set once, before the first test.
 */
#include "../../image_tools/ui/drop_events.h"
#include "core/debug/keys/ad.h"
#include "core/debug/keys/document_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/raster/image_fixtures.h"
#include "core/state/providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_renderer.h"
#include "core/widgets/cards/tool_card.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/ad/ui/region/search_promotion_region.h"
#include "features/ad/ui/region/tool_promotion_override.h"
#include "features/ad/ui/settings/promotion_settings_page.h"
#include "features/document_tools/pdf/pdf_service_provider.h"
#include "features/document_tools/ui/pages/document_tools_page.h"
#include "features/document_tools/ui/pages/images_to_pdf/images_to_pdf_page.h"
#include "features/document_tools/ui/pages/pdf_merge/pdf_merge_page.h"
#include "features/document_tools/ui/pages/text_transform/text_transform_page.h"
#include "features/document_tools/ui/widgets/document_drop_zone.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/document_tool_panels.h"
#include "features/document_tools/ui/widgets/reorderable_card_list.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "packages/pagewright/types/errors.h"
#include "page_test_support.h"
#include "pdf_fixtures.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/feedback_frame.h"
#include "support/interface_language.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <cerrno>

namespace {

// The folder is created on every call because saving a pixmap does not create missing folders;
// mkpath also succeeds when the folder is already there.
QString toolPageScreenshotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    return QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(name);
}

// Sends a press and a release straight to the widget, at its centre and without going through the
// window system. Both are handled before the function returns, so a caller can check the result at
// once unless the widget defers its work.
void tapToolPage(QWidget *widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    // The buttons argument is the state after the event, so the release reports no button held,
    // while the press above reports the left one.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// The merge page's built-in texts are English; its tests run in English.
void useEnglish(ProviderContainer &container)
{
    // Set locally; the node agent is not there to keep it (the answer says so).
    waitForTask(container.notifier(languageProvider).set(tessaramundelion::common::LANGUAGE_EN_US));
    // Polls until a known text arrives in English, with its placeholder still unfilled, so that
    // later comparisons of messages do not race the change of language. A failure here returns
    // from this helper and not from the test that called it.
    QTRY_COMPARE(i18n::tr(&container, QStringLiteral("document_tools.file_count"), QStringLiteral("?")),
                 QStringLiteral("{count} files"));
}

// The current cards of the page's one list.
QList<QWidget *> toolPageCards(QWidget *page)
{
    // Looks the list up afresh on each call, so tests ask again after a change instead of keeping
    // card pointers. It relies on the page having a list; a page without one would give a null
    // pointer here.
    return page->findChild<ReorderableCardList *>()->cards();
}

// Searches all levels below the root by type and object name, and gives null when nothing matches
// both. Callers that use the result at once therefore also check that the widget exists under that
// type.
template <typename T>
T *toolPageChild(QWidget *root, const QString &name)
{
    return root->findChild<T *>(name);
}

// A card dragged by its handle and dropped at a point of the list.
void dragCard(ReorderableCardList *list, int entryId, const QPoint &to)
{
    // The payload is the entry's id as decimal text, not its position, so the list has to find the
    // card itself. The data can live on the stack because the three events below are delivered
    // synchronously.
    QMimeData mime;
    mime.setData(QString::fromLatin1(kReorderEntryMime), QByteArray::number(entryId));
    // Enter, move and drop come in the order of a real drag, so a list that prepares its drop
    // position in the earlier events finds it set when the drop arrives.
    QDragEnterEvent enter(to, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &enter);
    QDragMoveEvent move(to, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &move);
    QDropEvent drop(QPointF(to), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &drop);
}

// The real service, with merges that can be held back until released.
class GatedPdfOperations final : public QObject, public PdfDocumentOperations
{
    Q_OBJECT

public:
    // Read once as a merge begins, so it must be set beforehand. Clearing it later does not free a
    // merge that is already waiting; that takes the released signal.
    bool holdMerges = false;
    // Also counts merges that are held back, since it goes up before the wait. A test can
    // therefore tell that a merge has been entered although no output exists yet.
    int mergesStarted = 0;

    QCoro::Task<PdfResult> getInfo(PdfInfoRequest request, CancelToken cancel) override
    {
        // Passes the service's own task on without being a coroutine itself, so nothing is added
        // between caller and service. The other operations that are not gated do the same.
        return PdfService::instance().getInfo(std::move(request), std::move(cancel));
    }
    QCoro::Task<PdfResult> mergeInputs(PdfMergeRequest request, Progress progress) override
    {
        // Count and signal come before the gate. The coroutine then runs on to its wait without
        // going back to the event loop, so a test that polls the counter finds the merge already
        // waiting.
        ++mergesStarted;
        Q_EMIT mergeStarted();
        if (holdMerges) {
            // Suspends until the signal is emitted. A signal sent before this point would be
            // missed, which is why the test waits for the counter first.
            auto wait = qCoro(this, &GatedPdfOperations::released);
            co_await wait;
        }
        // The request and the progress are by-value parameters and so stay in the coroutine's
        // frame during the wait. They can still be passed on here after the page that started the
        // merge has been deleted.
        auto merge = PdfService::instance().mergeInputs(request, progress);
        co_return co_await merge;
    }
    QCoro::Task<PdfResult> imagesToPdf(PdfImagesToPdfRequest request) override
    {
        return PdfService::instance().imagesToPdf(std::move(request));
    }
    QCoro::Task<PdfResult> extractPages(PdfExtractRequest request, CancelToken cancel) override
    {
        return PdfService::instance().extractPages(std::move(request), std::move(cancel));
    }
    QCoro::Task<PdfResult> split(PdfSplitRequest request, CancelToken cancel, Progress progress) override
    {
        return PdfService::instance().split(std::move(request), std::move(cancel), std::move(progress));
    }
    QCoro::Task<PdfRenderResult> renderAllPages(PdfRenderRequest request, CancelToken cancel,
                                                Progress progress) override
    {
        return PdfService::instance().renderAllPages(std::move(request), std::move(cancel), std::move(progress));
    }

Q_SIGNALS:
    void mergeStarted();
    // Emitted from the test to let the merges that are waiting at that moment go on. A merge that
    // starts later with holdMerges still set waits for the next one.
    void released();
};

} // namespace

// Each slot is a test of its own with its own container and page, and the slots ending in _data
// supply the rows for the slot of the same name. The fake platform is the state they share, so a
// test must not assume that its recorded requests start empty.
class TestDocumentToolPages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pdfFailuresNameTheFile_data();
    void pdfFailuresNameTheFile();
    // A language chosen by one test must not carry over to the next.
    void init() { m_platform.preferences->values.clear(); }
    void homeCardsInGroups();
    void homeCardsOpenTheirPages();
    void homeUnknownToolWarns();
    void promotionControls();
    void mergeOutputNames_data();
    void mergeOutputNames();
    void mergeWholeRun();
    void mergeNamesWhatItLeftOut();
    void mergeRefusesRangeWithoutPages();
    void mergeNotPdfFails();
    void mergeNamesEveryUnreadableFile_data();
    void mergeNamesEveryUnreadableFile();
    void mergeCancelledFolderClearsBusy();
    void mergeListOperations();
    void mergeClosedWhileRunning();
    void imagesAddFiltering();
    void imagesFitAndStartFromTheKeyboard_data();
    void imagesFitAndStartFromTheKeyboard();
    void imagesSizes_data();
    void imagesSizes();
    void imagesReorderByDrag();
    void imagesWholeRun();

private:
    // Lives for the whole run. Its preferences are cleared before each test, but init leaves
    // queued answers and recorded requests alone, so tests look at the last request or at the
    // growth of the count rather than at absolute numbers.
    FakePlatform m_platform;
};

void TestDocumentToolPages::initTestCase()
{
    // Has to be in place before a test reads or writes a PDF, because the pages work with the real
    // engine rather than a fake one.
    PdfEngineBindings::setSharedLibraryPath(QStringLiteral(PDF_ENGINE_PATH));
    const ThemeData theme = AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
    // Fusion is Qt's own style and does not follow the desktop, so widget sizes and screenshots
    // depend less on the machine. Palette and style sheet come from the same theme so that their
    // colours agree.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(ThemeRenderer::palette(theme));
    qApp->setStyleSheet(ThemeRenderer::styleSheet(theme));
}

// Compares group titles and card names as whole lists, so an added, missing or moved card fails
// the test as well as a renamed one. No language is set here, and the expected titles are the
// Chinese ones.
void TestDocumentToolPages::homeCardsInGroups()
{
    ProviderContainer container;
    DocumentToolsPage page(container);
    page.resize(1200, 900);
    page.show();
    QStringList groups;
    // findChildren lists children in creation order, parents before their own children, so the
    // collected titles also show the order in which the groups were built.
    for (QWidget *group : page.findChildren<QWidget *>(MCPDebugKeys::documentToolGroup()))
        groups << group->property("groupTitle").toString();
    QCOMPARE(groups, (QStringList{"PDF 处理", "Markdown", "文本工具", "实用工具"}));
    QStringList keys;
    for (ToolCard *card : page.findChildren<ToolCard *>())
        keys << card->objectName();
    // The order matters here: it is the sequence of the cards through all groups, from the first
    // group to the last.
    const QStringList expected{"merge_pdf",  "split_pdf",      "extract_pdf_pages", "images_to_pdf",
                               "md_editor",  "text_diff",      "doc_stats",         "text_transform",
                               "file_hash",  "pinyin_convert", "chinese_convert",   "case_convert",
                               "text_clean", "line_sort",      "width_convert"};
    QStringList expectedKeys;
    for (const QString &id : expected)
        expectedKeys << QStringLiteral("document_lite_tool_") + id;
    QCOMPARE(keys, expectedKeys);
    QCOMPARE(page.findChild<ToolCard *>(MCPDebugKeys::documentLiteToolImagesToPdf())->title(),
             QStringLiteral("图片转 PDF"));
    // Waits for the last card in the list to be visible before the page is grabbed for the
    // screenshot.
    QTRY_VERIFY(page.findChild<ToolCard *>(MCPDebugKeys::documentLiteToolWidthConvert())->isVisible());
    page.grab().save(toolPageScreenshotPath(QStringLiteral("document_tools_home.png")));
}

// Opens every card in turn from one home page and comes back after each, checking both the page
// that opens and, for the text page, the tab it starts on.
void TestDocumentToolPages::homeCardsOpenTheirPages()
{
    ProviderContainer container;
    Navigator navigator;
    // With no transition time, the depth can be compared right after a click and after the way
    // back, without polling.
    navigator.setTransitionDurations({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    auto *home = new DocumentToolsPage(container);
    navigator.setRoot(home);
    navigator.resize(1200, 900);
    navigator.show();
    // Links a card's id to the object name of its page. The tab is looked at just when the opened
    // page is a TextTransformPage, so the other rows leave it empty.
    struct Target
    {
        const char *id, *objectName, *tab;
    };
    // Seven cards lead to the same text page and differ in the starting tab. The pinyin_convert
    // row, for example, must give \"TextTransformTab.pinyin\", while text_transform and
    // case_convert both start on caseConvert.
    const QList<Target> targets{
        {"merge_pdf", "pdf_merge_page", ""},
        {"split_pdf", "pdf_split_page", ""},
        {"extract_pdf_pages", "pdf_extract_page", ""},
        {"images_to_pdf", "images_to_pdf_page", ""},
        {"md_editor", MCPDebugKeys::text::markdownEditorPage, ""},
        {"text_diff", MCPDebugKeys::text::textDiffPage, ""},
        {"doc_stats", MCPDebugKeys::text::documentStatsPage, ""},
        {"text_transform", MCPDebugKeys::text::textTransformPage, "caseConvert"},
        {"file_hash", MCPDebugKeys::text::fileHashPage, ""},
        {"pinyin_convert", MCPDebugKeys::text::textTransformPage, "pinyin"},
        {"chinese_convert", MCPDebugKeys::text::textTransformPage, "chinese"},
        {"case_convert", MCPDebugKeys::text::textTransformPage, "caseConvert"},
        {"text_clean", MCPDebugKeys::text::textTransformPage, "clean"},
        {"line_sort", MCPDebugKeys::text::textTransformPage, "lines"},
        {"width_convert", MCPDebugKeys::text::textTransformPage, "width"},
    };
    for (const Target &target : targets) {
        auto *card =
            home->findChild<ToolCard *>(QStringLiteral("document_lite_tool_") + QString::fromLatin1(target.id));
        // The id is the failure message, since the loop would otherwise not tell which row failed.
        // The check also guards the tap that follows.
        QVERIFY2(card, target.id);
        tapToolPage(card);
        QCOMPARE(navigator.depth(), 2);
        QWidget *top = navigator.top();
        QCOMPARE(top->objectName(), QString::fromLatin1(target.objectName));
        if (auto *transform = qobject_cast<TextTransformPage *>(top))
            QCOMPARE(textTransformTabText(transform->initialTab()),
                     QStringLiteral("TextTransformTab.") + QString::fromLatin1(target.tab));
        // Each round has to end at depth 1, or the comparison with 2 in the next round would fail.
        // The page pointer is not used after this click, as the page is leaving the navigator.
        top->findChild<QToolButton *>(MCPDebugKeys::documentToolBack())->click();
        QCOMPARE(navigator.depth(), 1);
    }
}

// An unknown id must be refused in three ways: openTool returns false, no page is pushed, and a
// warning names the id as it was given.
void TestDocumentToolPages::homeUnknownToolWarns()
{
    ProviderContainer container;
    Navigator navigator;
    auto *home = new DocumentToolsPage(container);
    navigator.setRoot(home);
    QVERIFY(!home->openTool(QStringLiteral("x")));
    QCOMPARE(navigator.depth(), 1);
    const std::optional<AppFeedbackEvent> event = PageTestSupport::notice(container);
    // The optional must hold an event before its fields are read below; an empty one would make
    // the dereference undefined.
    QVERIFY(event);
    QCOMPARE(event->severity, AppFeedbackSeverity::warning);
    QCOMPARE(event->message, QStringLiteral("未实现的工具：x"));
}

// Checks that the merge page carries the promotion region and the settings button, and that a
// visit to the settings page ends with the focus back on the merge page.
void TestDocumentToolPages::promotionControls()
{
    // The application scope's promotions, as the ad feature supplies them.
    ProviderContainer container(std::vector<Override>{toolPromotionOverride()});
    Navigator navigator;
    navigator.setTransitionDurations({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    auto *page = new PdfMergePage(container);
    navigator.setRoot(page);
    navigator.resize(1000, 700);
    navigator.show();
    // The region is part of the page from the start but stays hidden here. Its request and focus
    // node can be checked all the same, as they do not depend on its being visible.
    auto *region = page->findChild<SearchPromotionRegion *>();
    QVERIFY(region);
    QVERIFY(!region->isVisible());
    QCOMPARE(region->request().page, PromotionPage::pdf);
    // Read from the same container as the page, so the check holds whatever locale the container
    // starts with.
    QCOMPARE(region->request().locale, container.read(localeProvider).bcp47Name());
    QCOMPARE(region->focusNode(), page);
    auto *button = page->findChild<PromotionSettingsButton *>(MCPDebugKeys::adSettings());
    QVERIFY(button);
    QCOMPARE(button->toolTip(), QStringLiteral("推广设置"));
    button->click();
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(navigator.top()->objectName(), MCPDebugKeys::promotionSettingsPage());
    navigator.top()->findChild<QToolButton *>(MCPDebugKeys::promotionSettingsBack())->click();
    QTRY_COMPARE(navigator.depth(), 1);
    // QWidget::focusWidget gives the child that last took the focus inside the navigator, even if
    // the window is not active, so this does not depend on the desktop handing over the input
    // focus.
    QTRY_COMPARE(navigator.focusWidget(), page);
}

// Rows give the text typed as output name and the file name that must result from it.
void TestDocumentToolPages::mergeOutputNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    // clang-format off
    QTest::newRow("plain") << "report" << "report.pdf";
    // The ending is recognised whatever its case and is then left as typed, so no second \".pdf\"
    // is added and the capitals stay.
    QTest::newRow("upper extension kept") << "report.PDF" << "report.PDF";
    QTest::newRow("other extension") << "notes.txt" << "notes.pdf";
    // What follows the last dot counts as an extension even if it is digits, so \"scan.07\" loses
    // \"07\" and becomes \"scan.pdf\".
    QTest::newRow("digits after dot") << "scan.07" << "scan.pdf";
    // Just the last part of a path is used, so a typed name cannot move the output to another
    // folder: \"a/b\" gives \"b\" and then \"b.pdf\".
    QTest::newRow("path") << "a/b" << "b.pdf";
    // An empty name falls back to the default \"merged\".
    QTest::newRow("empty") << "" << "merged.pdf";
    // clang-format on
}

// Checks each row twice: first the function that forms the name, then a real merge, whose file on
// disk and notice must carry that same name.
void TestDocumentToolPages::mergeOutputNames()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QCOMPARE(PdfMergePage::outputFileNameFor(name), written);
    QTemporaryDir dir;
    // widthsFrom(300, 1) describes one page of width 300. In general the second number is the page
    // count and the widths rise by one, so widthsFrom(101, 5) gives pages 101 to 105.
    const QString one = PageTestSupport::writeFile(dir, QStringLiteral("one.pdf"), makePdf(widthsFrom(300, 1)));
    // The folder is not created here, so the merge also has to cope with an output folder that
    // does not exist yet.
    const QString out = dir.filePath(QStringLiteral("out"));
    ProviderContainer container;
    useEnglish(container);
    PdfMergePage page(container);
    // The task is kept in a local while the polling below runs the event loop that lets it finish.
    auto add = page.addFilesFromPaths({one});
    QTRY_COMPARE(page.files().size(), 1);
    // setText emits textChanged but not textEdited, so the page has to take the name without
    // relying on the latter.
    toolPageChild<QLineEdit>(&page, QStringLiteral("document_tool_merge_pdf_field_output_name"))->setText(name);
    // Must come before the click on start: the merge asks for a folder, and this is the answer it
    // gets.
    m_platform.filePicker->answers.push_back({out});
    PageTestSupport::clickAndAwaitNotice(
        container, toolPageChild<QPushButton>(&page, MCPDebugKeys::documentToolMergePdfActionStart()));
    // On failure the message lists what the folder holds, which shows the wrong name straight
    // away.
    QVERIFY2(QFileInfo::exists(QDir(out).filePath(written)), qPrintable(QDir(out).entryList().join(',')));
    QCOMPARE(PageTestSupport::notice(container)->message, QStringLiteral("Merge successful, 1 page(s): ") + written);
}

// An input whose page tree also lists a font and a missing object: its one
// page is merged, what is no page left out, and the notice says so.
void TestDocumentToolPages::mergeNamesWhatItLeftOut()
{
    const InterfaceLanguage inLanguage(QStringLiteral("en_US"));
    QTemporaryDir dir;
    // The tree has three entries, of which one is a page. The count shown for the file must
    // therefore be 1, and the notice must speak of 2 entries left out.
    const QString mixed =
        PageTestSupport::writeFile(dir, QStringLiteral("mixed.pdf"), makePageTreePdf("8 0 R 3 0 R 99 0 R", 3));
    const QString two = PageTestSupport::writeFile(dir, QStringLiteral("two.pdf"), makePdf(widthsFrom(101, 2)));
    const QString out = dir.filePath(QStringLiteral("out"));
    ProviderContainer container;
    useEnglish(container);
    PdfMergePage page(container);
    auto add = page.addFilesFromPaths({mixed, two});
    QTRY_COMPARE(page.files().size(), 2);
    // Polled on its own because the page count may be filled in after the entry has already
    // appeared in the list.
    QTRY_COMPARE(page.files()[0].pageCount, 1);
    m_platform.filePicker->answers.push_back({out});
    PageTestSupport::clickAndAwaitNotice(
        container, toolPageChild<QPushButton>(&page, MCPDebugKeys::documentToolMergePdfActionStart()));
    // One page from mixed.pdf, 203 wide, is followed by the two pages of two.pdf, which makes the
    // 3 pages of the notice.
    QCOMPARE(pageWidths(PageTestSupport::readFile(QDir(out).filePath(QStringLiteral("merged.pdf")))),
             (QList<double>{203, 101, 102}));
    // The merge did write its file, yet the severity is warning and not success, since something
    // from the input is missing in the result.
    QCOMPARE(PageTestSupport::notice(container)->severity, AppFeedbackSeverity::warning);
    QCOMPARE(PageTestSupport::notice(container)->message,
             QStringLiteral("Merge complete, 3 page(s): merged.pdf. Note: The page tree of \"mixed.pdf\" lists 2 "
                            "entries that are not pages; they were left out"));
}

// Walks one page through its whole use: empty state, picking, ranges, a first merge, a second one
// into the kept folder, and a third after the folder was cleared. The steps build on each other,
// as the files written earlier decide the later names.
void TestDocumentToolPages::mergeWholeRun()
{
    QTemporaryDir dir;
    const QString five = PageTestSupport::writeFile(dir, QStringLiteral("five.pdf"), makePdf(widthsFrom(101, 5)));
    const QString two = PageTestSupport::writeFile(dir, QStringLiteral("two.pdf"), makePdf(widthsFrom(201, 2)));
    // With the promotion controls, as the application shows the page.
    ProviderContainer container(std::vector<Override>{toolPromotionOverride()});
    useEnglish(container);
    PdfMergePage page(container);
    page.resize(1280, 860);
    page.show();
    // isVisible is true for a child just when its ancestors are shown too, so the page has to be
    // shown before these checks.
    QVERIFY(toolPageChild<QWidget>(&page, QStringLiteral("pdf_merge_empty_state"))->isVisible());
    QVERIFY(!toolPageChild<QPushButton>(&page, MCPDebugKeys::pdfMergeClear())->isVisible());
    page.grab().save(toolPageScreenshotPath(QStringLiteral("document_pdf_merge_empty.png")));

    // One answer holds both paths, as a picker with multiple selection would return them. The tap
    // on the drop zone then opens the picker.
    m_platform.filePicker->answers.push_back({five, two});
    tapToolPage(page.findChild<DocumentDropZone *>());
    QTRY_COMPARE(page.files().size(), 2);
    QCOMPARE(m_platform.filePicker->fileRequests.last().extensions, QStringList{"pdf"});
    QCOMPARE(m_platform.filePicker->fileRequests.last().title, QStringLiteral("Select PDF Files to Merge"));
    QCOMPARE(page.files().at(0).pageCount, 5);
    QCOMPARE(page.files().at(1).pageCount, 2);
    QVERIFY(toolPageChild<QPushButton>(&page, MCPDebugKeys::pdfMergeClear())->isVisible());
    QCOMPARE(page.findChild<DocumentFileListPanel *>()->countText(), QStringLiteral("2 files"));
    // The total of both files, 5 + 2 = 7, as long as no range limits them.
    QCOMPARE(page.findChild<DocumentStatsBox *>()->value(0), QStringLiteral("7 page(s)"));

    // Ranges go through the dialog of the first card.
    auto setRange = [&page](int card, const QString &text) {
        // The lambda opens the dialog from the card, fills it in and confirms it. It then waits
        // until the dialog is gone, because the next call finds its dialog by the same name and
        // could otherwise get hold of the old one.
        toolPageCards(&page).at(card)->findChild<QPushButton *>(MCPDebugKeys::pdfMergeRangeButton())->click();
        auto *dialog = page.findChild<ResponsiveDialog *>(MCPDebugKeys::pdfMergeRangeDialog());
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(MCPDebugKeys::pdfMergeRangeField())->setText(text);
        dialog->findChild<QPushButton *>(MCPDebugKeys::pdfMergeRangeOk())->click();
        QTRY_VERIFY(!page.findChild<ResponsiveDialog *>());
    };
    // Spaces at both ends are trimmed while the one inside stays. The range itself stands for
    // pages 3, 4, 5 and 1, kept on the card as typed.
    setRange(0, QStringLiteral(" 5-3, 1 "));
    QCOMPARE(page.files().at(0).pageRange, std::optional<QString>(QStringLiteral("5-3, 1")));
    QCOMPARE(toolPageCards(&page).at(0)->findChild<QPushButton *>(MCPDebugKeys::pdfMergeRangeButton())->text(),
             QStringLiteral("5-3, 1"));
    QCOMPARE(toolPageCards(&page).at(1)->findChild<QPushButton *>(MCPDebugKeys::pdfMergeRangeButton())->text(),
             QStringLiteral("All Pages"));
    QCOMPARE(toolPageCards(&page).at(0)->findChild<QLabel *>(MCPDebugKeys::pdfMergeTotalPagesTag())->text(),
             QStringLiteral("Total Pages: 5"));
    page.grab().save(toolPageScreenshotPath(QStringLiteral("document_pdf_merge_files.png")));

    m_platform.filePicker->answers.push_back({dir.path()});
    PageTestSupport::clickAndAwaitNotice(
        container, toolPageChild<QPushButton>(&page, MCPDebugKeys::documentToolMergePdfActionStart()));
    QCOMPARE(m_platform.filePicker->folderRequests.last().title, QStringLiteral("Select Output Folder"));
    // The picker opens beside the first file.
    QCOMPARE(m_platform.filePicker->folderRequests.last().initialDirectory, QFileInfo(five).absolutePath());
    QVERIFY(!page.isProcessing());
    QCOMPARE(page.outputDirectory(), std::optional<QString>(dir.path()));
    QCOMPARE(PageTestSupport::notice(container)->message, QStringLiteral("Merge successful, 6 page(s): merged.pdf"));
    // The range picks pages but does not order them: \"5-3, 1\" gives 101, 103, 104, 105 in the
    // order of the file. With the two pages of the second file that makes 6.
    QCOMPARE(pageWidths(PageTestSupport::readFile(dir.filePath(QStringLiteral("merged.pdf")))),
             (QList<double>{101, 103, 104, 105, 201, 202}));

    // A reversed range reads low to high; the folder is kept, the name is free.
    setRange(0, QStringLiteral("3-1"));
    // Remembers the number of folder requests so far; the next merge must leave it unchanged,
    // because the page still knows its output folder.
    const int asked = int(m_platform.filePicker->folderRequests.size());
    PageTestSupport::clickAndAwaitNotice(
        container, toolPageChild<QPushButton>(&page, MCPDebugKeys::documentToolMergePdfActionStart()));
    QCOMPARE(int(m_platform.filePicker->folderRequests.size()), asked);
    // Three pages from \"3-1\" and two from the second file make 5. As merged.pdf exists from the
    // first run, the name moves on to merged_1.pdf instead of replacing it.
    QCOMPARE(PageTestSupport::notice(container)->message, QStringLiteral("Merge successful, 5 page(s): merged_1.pdf"));
    QCOMPARE(pageWidths(PageTestSupport::readFile(dir.filePath(QStringLiteral("merged_1.pdf")))),
             (QList<double>{101, 102, 103, 201, 202}));

    // Clearing the folder makes the next merge ask again; a blank range means all pages.
    setRange(0, QStringLiteral("  "));
    // A range of nothing but spaces is stored as no range at all, not as an empty text, which puts
    // the file back to all of its pages.
    QVERIFY(!page.files().at(0).pageRange);
    toolPageChild<QToolButton>(&page, MCPDebugKeys::outputFolderClear())->click();
    QVERIFY(!page.outputDirectory());
    m_platform.filePicker->answers.push_back({dir.path()});
    PageTestSupport::clickAndAwaitNotice(
        container, toolPageChild<QPushButton>(&page, MCPDebugKeys::documentToolMergePdfActionStart()));
    // Exactly one more request than before the second merge, so the second merge asked for nothing
    // and the third asked once.
    QCOMPARE(int(m_platform.filePicker->folderRequests.size()), asked + 1);
    // All pages again, 5 + 2 = 7, and merged_2.pdf because both earlier names are taken.
    QCOMPARE(PageTestSupport::notice(container)->message, QStringLiteral("Merge successful, 7 page(s): merged_2.pdf"));
}

// The dialog accepts a text that names no page; the refusal comes at the start of the merge. It
// must come before the folder picker, so that nobody chooses a folder for a merge that cannot run.
void TestDocumentToolPages::mergeRefusesRangeWithoutPages()
{
    QTemporaryDir dir;
    const QString five = PageTestSupport::writeFile(dir, QStringLiteral("five.pdf"), makePdf(widthsFrom(101, 5)));
    ProviderContainer container;
    useEnglish(container);
    PdfMergePage page(container);
    auto add = page.addFilesFromPaths({five});
    QTRY_COMPARE(page.files().size(), 1);
    toolPageCards(&page).at(0)->findChild<QPushButton *>(MCPDebugKeys::pdfMergeRangeButton())->click();
    auto *dialog = page.findChild<ResponsiveDialog *>(MCPDebugKeys::pdfMergeRangeDialog());
    dialog->findChild<QLineEdit *>(MCPDebugKeys::pdfMergeRangeField())->setText(QStringLiteral("abc"));
    dialog->findChild<QPushButton *>(MCPDebugKeys::pdfMergeRangeOk())->click();
    const int asked = int(m_platform.filePicker->folderRequests.size());
    toolPageChild<QPushButton>(&page, MCPDebugKeys::documentToolMergePdfActionStart())->click();
    // Compared right after the click, without polling, so the refusal has to happen within the
    // click itself.
    QCOMPARE(int(m_platform.filePicker->folderRequests.size()), asked);
    QVERIFY(!page.isProcessing());
    const std::optional<AppFeedbackEvent> event = PageTestSupport::notice(container);
    QVERIFY(event);
    QCOMPARE(event->severity, AppFeedbackSeverity::error);
    QCOMPARE(event->message, QStringLiteral("Merge failed: five.pdf has no valid page range"));
    // The input is still the one file in the folder, so the refused merge has left neither a
    // result nor a partial file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"five.pdf"});
}

// The number in each row selects the exception built in the test. The expected text is compared as
// a beginning, so a notice may add advice after it.
void TestDocumentToolPages::pdfFailuresNameTheFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("engine missing") << 0 << "The PDF engine is not available, so \"in.pdf\" was not processed";
    QTest::newRow("damaged") << 1 << "\"in.pdf\" cannot be read: it is not a valid PDF file";
    QTest::newRow("file access") << 2 << "\"other.pdf\" cannot be read or written";
    QTest::newRow("own text stays") << 3 << "b.pdf has no valid page range";
    QTest::newRow("locked") << 4 << "\"in.pdf\" is protected by a password";
    QTest::newRow("disk full") << 5 << "The disk is full, so \"a.pdf\" could not be written";
    QTest::newRow("no permission") << 6 << "No permission to write in \"/tmp/out\"";
    QTest::newRow("no pages") << 7 << "No page of \"in.pdf\" can be read";
}

// What the PDF notices say: the kind of failure and the file, in English
// here, never the engine's or the file system's own text.
void TestDocumentToolPages::pdfFailuresNameTheFile()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    // Each row wraps one kind of exception into a failed result for in.pdf and asks for the text a
    // user would see, without running an engine or touching a disk.
    ProviderContainer container;
    useEnglish(container);
    std::exception_ptr cause;
    // Kinds 0 and 1 are built from a text alone, so that text has to tell a missing engine from a
    // damaged file. Kind 2 brings its own path, which is why other.pdf is named and not in.pdf.
    // Kinds 5 and 6 differ in the error number: ENOSPC names the file a.pdf, EACCES names its
    // folder /tmp/out. Kind 3 takes the last branch, and its own sentence stays.
    if (kind == 0)
        cause = std::make_exception_ptr(PdfEngineError(QStringLiteral("Engine function unavailable: lane_spawn")));
    else if (kind == 1)
        cause = std::make_exception_ptr(PdfEngineError(QStringLiteral("bad xref")));
    else if (kind == 2)
        cause = std::make_exception_ptr(
            FileSystemError(QStringLiteral("Permission denied"), QStringLiteral("/tmp/other.pdf")));
    else if (kind == 4)
        cause = std::make_exception_ptr(
            PdfEngineError(QStringLiteral("invalid password"), PdfEngineErrorCause::passwordRequired));
    else if (kind == 5 || kind == 6)
        cause = std::make_exception_ptr(
            PdfOutputError(FileSystemError(QStringLiteral("write failed"), QStringLiteral("/tmp/out/a.pdf"),
                                           kind == 5 ? ENOSPC : EACCES),
                           QStringLiteral("/tmp/out/a.pdf")));
    else if (kind == 7)
        cause = std::make_exception_ptr(PdfNoPagesError(QStringLiteral("PDF 文件没有页面")));
    else
        cause = std::make_exception_ptr(ArgumentError(QStringLiteral("b.pdf has no valid page range")));
    // The technical text holds Chinese words and type names on purpose, so that the checks below
    // notice if any of it reaches the notice. For kind 3 it also carries the prefix that must be
    // gone from the sentence.
    const QString technical = kind == 3
                                  ? QStringLiteral("合并 PDF 失败: Invalid argument(s): b.pdf has no valid page range")
                                  : QStringLiteral("合并 PDF 失败: PdfEngineError: x");
    const PdfResult result = PdfResult::fail(technical, cause, QStringLiteral("/tmp/in.pdf"));
    const QString text = documentFailureText(container, result);
    // The whole text is the failure message, because a bare false would not show which wording
    // came out.
    QVERIFY2(text.startsWith(expected), qPrintable(text));
    QVERIFY2(!Screens::hasHan(text) && !text.contains(QStringLiteral("PdfEngineError"))
                 && !text.contains(QStringLiteral("Invalid argument")),
             qPrintable(text));
}

// One file that is no PDF is added next to a good one. It stays in the list, marked and with no
// pages, and blocks the merge until it is removed.
void TestDocumentToolPages::mergeNotPdfFails()
{
    QTemporaryDir dir;
    const QString fake =
        PageTestSupport::writeFile(dir, QStringLiteral("fake.pdf"), QByteArray("plain text, not a document"));
    const QString two = PageTestSupport::writeFile(dir, QStringLiteral("two.pdf"), makePdf(widthsFrom(201, 2)));
    ProviderContainer container;
    useEnglish(container);
    PdfMergePage page(container);
    dropPaths(page.findChild<DocumentDropZone *>(), {fake, two});
    QTRY_COMPARE(page.files().size(), 2);
    QCOMPARE(page.files().at(0).pageCount, 0);
    // Marked when added, with the reader's refusal (translated, naming the file) as its tip.
    QVERIFY(!toolPageCards(&page).at(0)->findChild<QLabel *>(MCPDebugKeys::pdfMergeTotalPagesTag()));
    auto *mark = toolPageCards(&page).at(0)->findChild<QLabel *>(MCPDebugKeys::pdfMergeFileUnreadable());
    QVERIFY(mark);
    QCOMPARE(mark->text(), QStringLiteral("Unreadable"));
    QCOMPARE(mark->toolTip(),
             QStringLiteral("\"fake.pdf\" cannot be read: it is not a valid PDF file, or it is damaged"));
    // The merge does not start with it; the start button says why.
    const int asked = int(m_platform.filePicker->folderRequests.size());
    auto *start = toolPageChild<QPushButton>(&page, MCPDebugKeys::documentToolMergePdfActionStart());
    QVERIFY(!start->isEnabled());
    QCOMPARE(start->toolTip(),
             QStringLiteral("Cannot merge: \"fake.pdf\" could not be read. Remove it and merge again"));
    // A disabled button takes no mouse input, so the click must lead neither to a folder request
    // nor to a file.
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(int(m_platform.filePicker->folderRequests.size()), asked);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("merged.pdf"))));
}

void TestDocumentToolPages::mergeNamesEveryUnreadableFile_data()
{
    // Supplies the language and dark columns fetched below.
    Screens::addLanguageAndThemeRows();
}

// Each damaged file is marked as it enters the list; a merge names all of
// them in one sentence of its own, without the service's guidance or id.
void TestDocumentToolPages::mergeNamesEveryUnreadableFile()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    // Changes the look of the whole application, not of this page alone, so a dark row switches
    // back to the light look at its end for the tests that follow.
    Screens::applyLook(dark);
    QTemporaryDir dir;
    const QByteArray real = makePdf(widthsFrom(201, 3));
    const QString good = PageTestSupport::writeFile(dir, QStringLiteral("report.pdf"), real);
    // Two ways to be unreadable: this file begins with a proper PDF header and then holds 600
    // bytes of no structure, while notes.pdf has no header at all.
    const QString broken = PageTestSupport::writeFile(dir, QStringLiteral("broken.pdf"),
                                                      QByteArray("%PDF-1.7\n") + QByteArray(600, '\x13'));
    const QString notes =
        PageTestSupport::writeFile(dir, QStringLiteral("notes.pdf"), QByteArray("meeting notes, not a PDF"));
    ProviderContainer container(Screens::languageOverrides(language));
    auto *page = new PdfMergePage(container);
    FeedbackFrame frame(container, page, QSize(1280, 860));
    // The good file sits between the two bad ones, so a mark placed by a wrong index would show up
    // on it.
    dropPaths(page->findChild<DocumentDropZone *>(), {broken, good, notes});
    QTRY_COMPARE(page->files().size(), 3);
    QVERIFY(page->files().at(0).problem);
    QVERIFY(!page->files().at(1).problem);
    QVERIFY(page->files().at(2).problem);
    // The expected wording is looked up in the same container, so the comparison fits each
    // language row. That the English text is really English is checked separately, by looking for
    // Chinese characters.
    const QString unreadable = i18n::tr(&container, QStringLiteral("document_tools.merge_file_unreadable"));
    for (int card : {0, 2}) {
        auto *mark = toolPageCards(page).at(card)->findChild<QLabel *>(MCPDebugKeys::pdfMergeFileUnreadable());
        QVERIFY(mark);
        QCOMPARE(mark->text(), unreadable);
        QVERIFY(mark->toolTip().contains(page->files().at(card).name));
    }
    QVERIFY(!toolPageCards(page).at(1)->findChild<QLabel *>(MCPDebugKeys::pdfMergeFileUnreadable()));
    // The merge does not start while they are listed; the start button
    // names all of them in one sentence of its own.
    const int asked = int(m_platform.filePicker->folderRequests.size());
    auto *start = toolPageChild<QPushButton>(page, MCPDebugKeys::documentToolMergePdfActionStart());
    QVERIFY(!start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(int(m_platform.filePicker->folderRequests.size()), asked);
    const QString why = start->toolTip();
    // The sentence is put together with the same name quoting as the page uses, with the files in
    // list order and a count of 2.
    QCOMPARE(why, i18n::tr(&container, QStringLiteral("document_tools.merge_unreadable_files"), QString(),
                           {{QStringLiteral("files"), quotedDocumentNames(container, {"broken.pdf", "notes.pdf"})},
                            {QStringLiteral("count"), 2}}));
    QVERIFY(why.contains(QStringLiteral("broken.pdf")) && why.contains(QStringLiteral("notes.pdf")));
    if (language == QLatin1String("en_US"))
        QVERIFY2(!Screens::hasHan(why), qPrintable(why));
    // Light rows name the screenshot after their language and dark rows after the look, so a dark
    // picture does not replace a light one.
    const QString suffix = dark ? QStringLiteral("dark") : language;
    QVERIFY(Screens::shoot(&frame.window, QStringLiteral("document_pdf_merge_unreadable_%1.png").arg(suffix)));
    if (language == QLatin1String("en_US"))
        QVERIFY2(!Screens::hasHan(Screens::visibleTexts(&frame.window).join(QString())),
                 qPrintable(Screens::visibleTexts(&frame.window).join('|')));
    // Removing them lets the rest merge.
    for (const QString &name : {QStringLiteral("broken.pdf"), QStringLiteral("notes.pdf")}) {
        // The position is looked up in each round, because a removal shifts the entries behind it:
        // notes.pdf starts at 2 and is at 1 once broken.pdf has gone.
        const int at = int(std::find_if(page->files().cbegin(), page->files().cend(),
                                        [&name](const PDFFile &file) { return file.name == name; })
                           - page->files().cbegin());
        QTest::mouseClick(toolPageCards(page).at(at)->findChild<QToolButton *>(MCPDebugKeys::pdfMergeDelete()),
                          Qt::LeftButton);
        QTRY_VERIFY(std::none_of(page->files().cbegin(), page->files().cend(),
                                 [&name](const PDFFile &file) { return file.name == name; }));
    }
    // The pointer was taken before the removals, so the page must update this same button rather
    // than build a new one. Once the last unreadable file is gone, the button works again and its
    // tip is empty.
    QVERIFY(start->isEnabled());
    QVERIFY(start->toolTip().isEmpty());
    // Removing files makes a merge possible but must not start one.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("merged.pdf"))));
    if (dark)
        Screens::applyLook(false);
}

// Leaving the folder picker without a choice ends the run quietly: the button is usable again,
// there is no notice, and no folder is remembered.
void TestDocumentToolPages::mergeCancelledFolderClearsBusy()
{
    QTemporaryDir dir;
    const QString two = PageTestSupport::writeFile(dir, QStringLiteral("two.pdf"), makePdf(widthsFrom(201, 2)));
    ProviderContainer container;
    useEnglish(container);
    PdfMergePage page(container);
    auto add = page.addFilesFromPaths({two});
    QTRY_COMPARE(page.files().size(), 1);
    // Earlier tests share this queue, so leftovers are cleared. With nothing queued the picker has
    // no folder to give, which is how a cancelled choice is played here.
    m_platform.filePicker->answers.clear();
    auto *start = toolPageChild<DocumentStartButton>(&page, MCPDebugKeys::documentToolMergePdfActionStart());
    const qsizetype asked = m_platform.filePicker->folderRequests.size();
    start->click();
    // The request is awaited first, because the button is also not busy before the run begins and
    // the next check could then pass too early.
    QTRY_COMPARE(m_platform.filePicker->folderRequests.size(), asked + 1);
    QTRY_VERIFY(!start->isBusy());
    QVERIFY(!page.isProcessing());
    QVERIFY(!start->isBusy());
    QVERIFY(start->isEnabled());
    QVERIFY(!PageTestSupport::notice(container));
    QVERIFY(!page.outputDirectory());
}

// Follows one list through filtering, moving, a doubled file, preview, merge, removal and
// clearing. Later checks rely on the positions left by the steps before them.
void TestDocumentToolPages::mergeListOperations()
{
    QTemporaryDir dir;
    const QString a = PageTestSupport::writeFile(dir, QStringLiteral("a.pdf"), makePdf(widthsFrom(101, 1)));
    const QString b = PageTestSupport::writeFile(dir, QStringLiteral("b.PDF"), makePdf(widthsFrom(201, 1)));
    const QString c = PageTestSupport::writeFile(dir, QStringLiteral("c.pdf"), makePdf(widthsFrom(301, 1)));
    // A folder whose name looks like a PDF, to show that the ending alone is not enough to get
    // into the list.
    QDir(dir.path()).mkdir(QStringLiteral("folder.pdf"));
    ProviderContainer container;
    useEnglish(container);
    PdfMergePage page(container);
    page.resize(1100, 800);
    page.show();
    // Five paths are dropped and three stay: the folder and the missing gone.pdf are left out,
    // while b.PDF is taken in spite of its capitals.
    dropPaths(page.findChild<DocumentDropZone *>(),
              {a, dir.filePath(QStringLiteral("folder.pdf")), dir.filePath(QStringLiteral("gone.pdf")), b, c});
    QTRY_COMPARE(page.files().size(), 3);
    QCOMPARE(page.files().at(1).name, QStringLiteral("b.PDF"));
    // The target is a gap counted before the card is taken out. Gap 3 of three cards is the end,
    // so a, b, c becomes b, c, a.
    page.onReorder(0, 3);
    QStringList names;
    for (const PDFFile &file : page.files())
        names << file.name;
    QCOMPARE(names, (QStringList{"b.PDF", "c.pdf", "a.pdf"}));

    // The same file twice: two entries, kept apart, merged twice.
    m_platform.filePicker->answers.push_back({a});
    toolPageChild<QPushButton>(&page, MCPDebugKeys::pdfMergeAddFiles())->click();
    QTRY_COMPARE(page.files().size(), 4);
    // Entries 2 and 3 share the path of a.pdf but not the id, so the id and not the path is what
    // identifies an entry.
    QCOMPARE(page.files().at(3).path, page.files().at(2).path);
    QVERIFY(page.files().at(3).entryId != page.files().at(2).entryId);
    toolPageCards(&page).at(3)->findChild<QToolButton *>(MCPDebugKeys::pdfMergePreview())->click();
    QTRY_COMPARE(m_platform.opener->openedFiles, QStringList{a});
    m_platform.filePicker->answers.push_back({dir.path()});
    PageTestSupport::clickAndAwaitNotice(
        container, toolPageChild<QPushButton>(&page, MCPDebugKeys::documentToolMergePdfActionStart()));
    // One page for each entry in list order: b, c, a and a again, the last two with the same width
    // 101.
    QCOMPARE(pageWidths(PageTestSupport::readFile(dir.filePath(QStringLiteral("merged.pdf")))),
             (QList<double>{201, 301, 101, 101}));

    // Removing one of the twins leaves the other.
    toolPageCards(&page).at(2)->findChild<QToolButton *>(MCPDebugKeys::pdfMergeDelete())->click();
    // Index 2 was the first twin; after its removal the second moves up to that place, so the path
    // there is still that of a.pdf.
    QCOMPARE(page.files().size(), 3);
    QCOMPARE(page.files().at(2).path, a);
    toolPageChild<QPushButton>(&page, MCPDebugKeys::pdfMergeClear())->click();
    QVERIFY(page.files().isEmpty());
    QVERIFY(toolPageChild<QWidget>(&page, QStringLiteral("pdf_merge_empty_state"))->isVisible());
    // Clearing empties the list but keeps the output name and the folder chosen for the merge
    // above.
    QCOMPARE(page.outputName(), QStringLiteral("merged"));
    QCOMPARE(page.outputDirectory(), std::optional<QString>(dir.path()));
}

// The page is deleted while its merge is held back. The merge must still finish and write a
// complete file, and the page's part of the work must neither run on a dead object nor post a
// notice.
void TestDocumentToolPages::mergeClosedWhileRunning()
{
    QTemporaryDir dir;
    const QString two = PageTestSupport::writeFile(dir, QStringLiteral("two.pdf"), makePdf(widthsFrom(201, 2)));
    // Declared before the container, so it is destroyed after it and the pointer handed over below
    // stays valid for the container's whole life.
    GatedPdfOperations gated;
    gated.holdMerges = true;
    // The provider is given the interface and not the test class, so the cast selects that base of
    // an object that is also a QObject.
    ProviderContainer container({pdfServiceProvider.overrideWithValue(static_cast<PdfDocumentOperations *>(&gated))});
    auto *page = new PdfMergePage(container);
    auto add = page->addFilesFromPaths({two});
    QTRY_COMPARE(page->files().size(), 1);
    m_platform.filePicker->answers.push_back({dir.path()});
    toolPageChild<QPushButton>(page, MCPDebugKeys::documentToolMergePdfActionStart())->click();
    // Makes sure that the merge has reached the gate. Deleting the page earlier would test a run
    // that never got as far as the service.
    QTRY_COMPARE(gated.mergesStarted, 1);
    QVERIFY(page->isProcessing());
    delete page;
    // Sent after the page is gone, so all the real merging happens without it.
    Q_EMIT gated.released();
    // Allows up to 20 seconds, longer than the default polling time, because the real engine does
    // its work here.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir.filePath(QStringLiteral("merged.pdf"))), 20000);
    // Runs the events that are already queued, so that a late notice from the finished task would
    // be seen by the next check.
    QTest::qWait(0);
    QVERIFY(!PageTestSupport::notice(container));
    QCOMPARE(pageWidths(PageTestSupport::readFile(dir.filePath(QStringLiteral("merged.pdf")))),
             (QList<double>{201, 202}));
}

// Adds the same four paths, two good images, a gif and a missing file, in two ways and compares
// how many count as skipped.
void TestDocumentToolPages::imagesAddFiltering()
{
    QTemporaryDir dir;
    const QString a = PageTestSupport::writeFile(dir, QStringLiteral("a.PNG"), Fixtures::png(Fixtures::photo(40, 30)));
    const QString b =
        PageTestSupport::writeFile(dir, QStringLiteral("b.jpeg"), Fixtures::jpeg(Fixtures::photo(30, 40)));
    const QString c =
        PageTestSupport::writeFile(dir, QStringLiteral("c.gif"), Fixtures::viaQt(Fixtures::photo(20, 20), "gif"));
    // Just the path is formed and no file is written, so this is an image with a proper ending
    // that does not exist.
    const QString d = dir.filePath(QStringLiteral("d.png"));
    {
        // On the list: everything is looked at, two are skipped.
        ProviderContainer container;
        ImagesToPdfPage page(container);
        page.resize(1100, 800);
        page.show();
        // Adding one image first replaces the empty state by the list, which is the drop target
        // tested in this block.
        page.addFiles({a});
        QCOMPARE(page.images().size(), 1);
        QVERIFY(!PageTestSupport::notice(container));
        dropPaths(toolPageChild<QWidget>(&page, MCPDebugKeys::imagesToPdfListDrop()), {a, b, c, d});
        // One image was there and two come in, a.PNG for the second time and b.jpeg. Doubled
        // images are kept, and the gif and the missing file make the 2 of the notice.
        QCOMPARE(page.images().size(), 3);
        QCOMPARE(page.images().at(1).name, QStringLiteral("a.PNG"));
        QCOMPARE(page.images().at(2).name, QStringLiteral("b.jpeg"));
        const std::optional<AppFeedbackEvent> event = PageTestSupport::notice(container);
        QCOMPARE(event->severity, AppFeedbackSeverity::warning);
        QCOMPARE(event->message, QStringLiteral("已跳过 2 个不支持的图片文件，Lite 仅支持 PNG、JPG、JPEG"));
        // The id is still the first one of this fresh container, so the two skipped files share
        // one notice.
        QCOMPARE(event->id, 1);
    }
    {
        // On the empty page's zone the gif never arrives; only the missing file is counted.
        ProviderContainer container;
        ImagesToPdfPage page(container);
        dropPaths(page.findChild<DocumentDropZone *>(), {a, b, c, d});
        // The same drop gives two images here but a count of 1 in the notice, since the zone has
        // sorted out the gif by then.
        QCOMPARE(page.images().size(), 2);
        const std::optional<AppFeedbackEvent> event = PageTestSupport::notice(container);
        QCOMPARE(event->message, QStringLiteral("已跳过 1 个不支持的图片文件，Lite 仅支持 PNG、JPG、JPEG"));
        QCOMPARE(event->id, 1);
    }
}

void TestDocumentToolPages::imagesFitAndStartFromTheKeyboard_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    QTest::newRow("en_US") << QStringLiteral("en_US");
}

// The fit check box is read by the title beside it, and the generate button,
// focused, shows a ring that stands out from its fill and the panel.
void TestDocumentToolPages::imagesFitAndStartFromTheKeyboard()
{
    QFETCH(QString, language);
    QTemporaryDir dir;
    const QString a = PageTestSupport::writeFile(dir, QStringLiteral("a.png"), Fixtures::png(Fixtures::photo(40, 30)));
    ProviderContainer container(Screens::languageOverrides(language));
    ImagesToPdfPage page(container);
    page.resize(1280, 800);
    page.show();
    page.activateWindow();
    // A widget has the focus just while its window is active, so the checks on hasFocus and on the
    // ring need this wait.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.addFiles({a});
    auto *fit = page.findChild<QCheckBox *>(MCPDebugKeys::imagesToPdfFit());
    QVERIFY(fit && fit->isVisible());
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(fit);
    QVERIFY(face);
    const QString name = face->text(QAccessible::Name);
    QVERIFY(!name.isEmpty());
    // The accessible name must be one of the texts to be seen beside the box, so that someone who
    // hears it and someone who reads it get the same label.
    QVERIFY2(Screens::visibleTexts(fit->parentWidget()).contains(name), qPrintable(name));
    auto *start = page.findChild<QPushButton *>(
        MCPDebugKeys::documentToolAction(QStringLiteral("images_to_pdf"), QStringLiteral("start")));
    QVERIFY(start && start->isEnabled());
    // Moves the focus to the check box first. The button could otherwise already have it, and the
    // picture taken for comparison would show the ring too.
    fit->setFocus(Qt::TabFocusReason);
    const int plain = Screens::bandsAcrossLeftEdge(&page, start);
    start->setFocus(Qt::TabFocusReason);
    QVERIFY(start->hasFocus());
    // The ring must add at least one band of colour at the button's left edge compared with the
    // unfocused state. A ring in the colour of the fill or the panel would add none.
    QVERIFY2(Screens::bandsAcrossLeftEdge(&page, start) > plain, qPrintable(QString::number(plain)));
}

// Rows sit on both sides of each change of unit: 1023 is still in bytes and 1024 is the first
// value in KB.
void TestDocumentToolPages::imagesSizes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    QTest::newRow("1536") << qint64(1536) << "1.5 KB";
    // The unit is chosen before rounding: 1048575 is one byte short of a megabyte, so it stays in
    // KB, and 1023.999 rounds to 1024.0.
    QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
    QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
    // There is no unit above MB, so 5 * 1024 gives 5120.0 MB. The first factor is a qint64 because
    // the product does not fit in 32 bits.
    QTest::newRow("5 GiB") << qint64(5) * 1024 * 1024 * 1024 << "5120.0 MB";
}

// Both kinds of list entry must show the same size text, so one row checks the two of them.
void TestDocumentToolPages::imagesSizes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE((ImageFile{1, QStringLiteral("x.png"), QStringLiteral("/x.png"), bytes}.formattedSize()), text);
    QCOMPARE((PDFFile{1, QStringLiteral("x.pdf"), QStringLiteral("/x.pdf"), bytes, 1, std::nullopt}.formattedSize()),
             text);
}

void TestDocumentToolPages::imagesReorderByDrag()
{
    QTemporaryDir dir;
    QStringList paths;
    for (const char *name : {"1.png", "2.png", "3.png"})
        paths << PageTestSupport::writeFile(dir, QString::fromLatin1(name), Fixtures::png(Fixtures::photo(20, 20)));
    ProviderContainer container;
    ImagesToPdfPage page(container);
    page.resize(1100, 800);
    page.show();
    page.addFiles(paths);
    auto *list = page.findChild<ReorderableCardList *>();
    // Waits for the layout. Until the cards have been placed below each other their geometry is
    // not usable, and the drop point below would land in the wrong spot.
    QTRY_VERIFY(list->cards().size() == 3 && list->cards().at(2)->geometry().bottom() > list->cards().at(0)->height());
    // Two pixels below the last card means the gap after it, so the first image goes to the end:
    // 1, 2, 3 becomes 2, 3, 1.
    dragCard(list, page.images().at(0).entryId, QPoint(40, list->cards().at(2)->geometry().bottom() + 2));
    QStringList names;
    for (const ImageFile &image : page.images())
        names << image.name;
    QCOMPARE(names, (QStringList{"2.png", "3.png", "1.png"}));
    // Thumbnails may arrive after the cards do, so the first one is awaited at its width of 48
    // before the screenshot is taken.
    QTRY_VERIFY(page.findChild<QLabel *>(MCPDebugKeys::imagesToPdfThumbnail())->pixmap().width() == 48);
    page.grab().save(toolPageScreenshotPath(QStringLiteral("document_images_to_pdf_list.png")));
}

// Takes three pictures from the picker to a PDF, repeats the run and then empties the list,
// checking the pages written and what the page remembers.
void TestDocumentToolPages::imagesWholeRun()
{
    QTemporaryDir dir;
    QStringList paths;
    // A wide, a tall and a square picture, so that the page size checked below cannot simply come
    // from the shape of one of them.
    paths << PageTestSupport::writeFile(dir, QStringLiteral("wide.jpg"), Fixtures::jpeg(Fixtures::photo(300, 200)));
    paths << PageTestSupport::writeFile(dir, QStringLiteral("tall.png"), Fixtures::png(Fixtures::photo(200, 300)));
    paths << PageTestSupport::writeFile(dir, QStringLiteral("square.jpeg"), Fixtures::jpeg(Fixtures::photo(100, 100)));
    const QString out = dir.filePath(QStringLiteral("out"));
    ProviderContainer container;
    ImagesToPdfPage page(container);
    page.resize(1100, 800);
    page.show();
    page.grab().save(toolPageScreenshotPath(QStringLiteral("document_images_to_pdf_empty.png")));
    m_platform.filePicker->answers.push_back(paths);
    tapToolPage(page.findChild<DocumentDropZone *>());
    QTRY_COMPARE(page.images().size(), 3);
    QCOMPARE(m_platform.filePicker->fileRequests.last().extensions, (QStringList{"png", "jpg", "jpeg"}));
    auto *sizes = toolPageChild<QComboBox>(&page, MCPDebugKeys::imagesToPdfPageSize());
    QCOMPARE(sizes->count(), 4);
    QCOMPARE(sizes->itemText(1), QStringLiteral("Letter (8.5 × 11 in)"));
    sizes->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand after the index is set.
    Q_EMIT sizes->activated(1);
    QCOMPARE(page.pageSize(), PdfImagePageSize::letter);
    QCOMPARE(page.findChild<DocumentStatsBox *>()->value(2), QStringLiteral("3 页"));

    m_platform.filePicker->answers.push_back({out});
    auto *start = toolPageChild<QPushButton>(&page, QStringLiteral("document_tool_images_to_pdf_action_start"));
    PageTestSupport::clickAndAwaitNotice(container, start);
    QCOMPARE(PageTestSupport::notice(container)->message, QStringLiteral("PDF 创建成功，共 3 页：images.pdf"));
    const QList<PdfPageLook> pages =
        inspectPages(PageTestSupport::readFile(QDir(out).filePath(QStringLiteral("images.pdf"))));
    QCOMPARE(pages.size(), 3);
    // Letter is 8.5 by 11 inches, at 72 points to the inch 612 by 792. The wide picture gets the
    // same upright page as the others, so pages are not turned to fit.
    for (const PdfPageLook &look : pages)
        QCOMPARE(look.mediaBox, (QList<double>{0, 0, 612, 792}));

    // No folder is queued this time, as the one from the first run is kept. Since images.pdf is
    // there already, the new file becomes images_1.pdf.
    PageTestSupport::clickAndAwaitNotice(container, start);
    QCOMPARE(PageTestSupport::notice(container)->message, QStringLiteral("PDF 创建成功，共 3 页：images_1.pdf"));
    QVERIFY(QFileInfo::exists(QDir(out).filePath(QStringLiteral("images_1.pdf"))));

    // Removing down to nothing returns to the drop zone and keeps every setting.
    toolPageChild<QCheckBox>(&page, MCPDebugKeys::imagesToPdfFit())->setChecked(false);
    // Name and fit are changed from their earlier values before the list is emptied; defaults that
    // had merely been put back would not pass the checks at the end.
    toolPageChild<QLineEdit>(&page, QStringLiteral("document_tool_images_to_pdf_field_output_name"))
        ->setText(QStringLiteral("album"));
    // Index 0 is used twice because the remaining images move up after each removal. The last one
    // goes through the button on its card, which covers that way as well.
    page.removeFile(page.images().at(0).entryId);
    page.removeFile(page.images().at(0).entryId);
    QCOMPARE(page.images().size(), 1);
    toolPageCards(&page).at(0)->findChild<QToolButton *>(MCPDebugKeys::imagesToPdfDelete())->click();
    QVERIFY(page.images().isEmpty());
    QVERIFY(toolPageChild<QWidget>(&page, QStringLiteral("images_to_pdf_empty_state"))->isVisible());
    QCOMPARE(page.outputName(), QStringLiteral("album"));
    QCOMPARE(page.outputDirectory(), std::optional<QString>(out));
    QCOMPARE(page.pageSize(), PdfImagePageSize::letter);
    QVERIFY(!page.fitToPage());
}

// Both classes with Q_OBJECT are declared in a .cpp file, so the moc include has to follow here,
// after their declarations; without it their signals and slots would not link.
APP_TEST(TestDocumentToolPages)
#include "test_document_tool_pages.moc"
