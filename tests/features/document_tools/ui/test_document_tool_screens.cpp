/*
 * Drives three document tool pages with real widgets and generated files, once per language and
 * theme row, and saves a picture of each. One test walks the tool catalogue, the PDF merge page
 * and the images-to-PDF page in turn, feeding the last two from a temporary folder and waiting for
 * their content before each shot. The other checks that the text on the catalogue's cards fits.
 * Both take their language from provider overrides and their theme from a global look that is put
 * back on exit. The PDF engine path is set once, before either test runs.
 */
#include "core/debug/keys/document_tools.h"
#include "core/raster/image_fixtures.h"
#include "core/state/providers.h"
#include "core/widgets/cards/tool_card.h"
#include "features/document_tools/ui/pages/document_tools_page.h"
#include "features/document_tools/ui/pages/images_to_pdf/images_to_pdf_page.h"
#include "features/document_tools/ui/pages/pdf_merge/pdf_merge_page.h"
#include "features/document_tools/ui/widgets/reorderable_card_list.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "pdf_fixtures.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

namespace {

// Chinese a user would read on an English screen.
QStringList hanTexts(QWidget *root)
{
    QStringList found;
    // Each offending text is kept, repeats included, so an empty list means the screen passed and
    // a full one can be printed as the failure message.
    for (const QString &text : Screens::visibleTexts(root)) {
        if (Screens::hasHan(text))
            found << text;
    }
    return found;
}

} // namespace

// The document tool screens in each shipped language and in the dark theme,
// saved for anyone to look at.
class TestDocumentToolScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test calls this before each data row, not just once per test function, so preferences
    // stored under one row can't change the next.
    void init() { m_platform.preferences->values.clear(); }
    void screens_data();
    void screens();
    void catalogueCardsShowWholeLines_data();
    void catalogueCardsShowWholeLines();

private:
    FakePlatform m_platform;
};

void TestDocumentToolScreens::initTestCase()
{
    // Qt Test runs initTestCase ahead of the first test, so the path is in place before a page is
    // built.
    PdfEngineBindings::setSharedLibraryPath(QStringLiteral(PDF_ENGINE_PATH));
}

void TestDocumentToolScreens::screens_data()
{
    // The rows must fill the language and dark columns that screens() fetches; each row's tag also
    // ends up in the picture names, so tags have to differ or pictures overwrite each other.
    Screens::addLanguageAndThemeRows();
}

void TestDocumentToolScreens::screens()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    // The QVERIFY and QTRY macros return from the function on failure, so a plain call at the end
    // would be skipped and leave a dark look for later rows.
    const auto restoreLook = qScopeGuard([] { Screens::applyLook(false); });
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const bool english = language == QLatin1String("en_US");
    // Declared ahead of the page blocks, so the folder and its files outlast the pages that read
    // them.
    QTemporaryDir dir;

    ProviderContainer container(Screens::languageOverrides(language));
    {
        DocumentToolsPage page(container);
        page.resize(1280, 850);
        page.show();
        QTRY_VERIFY(page.findChild<ToolCard *>(MCPDebugKeys::documentLiteToolWidthConvert())->isVisible());
        // The catalogue's names are fixed Chinese texts in every language.
        QVERIFY(Screens::shoot(&page, QStringLiteral("document_tools_home_%1.png").arg(tag)));
    }
    {
        const QStringList pdfs{Fixtures::write(dir, QStringLiteral("report.pdf"), makePdf(widthsFrom(101, 5))),
                               Fixtures::write(dir, QStringLiteral("appendix.pdf"), makePdf(widthsFrom(201, 2)))};
        PdfMergePage page(container);
        page.resize(1280, 850);
        page.show();
        waitForTask(page.addFilesFromPaths(pdfs));
        // Retries while the event loop runs, as the list may settle after the task.
        QTRY_COMPARE(page.files().size(), 2);
        QVERIFY(Screens::shoot(&page, QStringLiteral("document_pdf_merge_%1.png").arg(tag)));
        if (english)
            QVERIFY2(hanTexts(&page).isEmpty(), qPrintable(hanTexts(&page).join(QLatin1Char('|'))));
    }
    {
        QStringList images;
        for (const char *name : {"cover.png", "chart.jpg", "photo.png"})
            images << Fixtures::write(dir, QString::fromLatin1(name), Fixtures::png(Fixtures::photo(160, 120)));
        ImagesToPdfPage page(container);
        page.resize(1280, 850);
        page.show();
        page.addFiles(images);
        auto *list = page.findChild<ReorderableCardList *>();
        QTRY_COMPARE(list->cards().size(), 3);
        // A label without a picture reports a pixmap width of 0, so waiting for 48 keeps the shot
        // from being taken before the thumbnail is drawn. Only the first matching label is
        // checked.
        QTRY_VERIFY(page.findChild<QLabel *>(MCPDebugKeys::imagesToPdfThumbnail())->pixmap().width() == 48);
        QVERIFY(Screens::shoot(&page, QStringLiteral("document_images_to_pdf_%1.png").arg(tag)));
        if (english)
            QVERIFY2(hanTexts(&page).isEmpty(), qPrintable(hanTexts(&page).join(QLatin1Char('|'))));
    }
}

void TestDocumentToolScreens::catalogueCardsShowWholeLines_data()
{
    Screens::addLanguageAndThemeRows();
}

// No card line is cut off at its top or bottom or runs past the card's side.
void TestDocumentToolScreens::catalogueCardsShowWholeLines()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    const auto restoreLook = qScopeGuard([] { Screens::applyLook(false); });
    ProviderContainer container(Screens::languageOverrides(language));
    DocumentToolsPage page(container);
    page.resize(1280, 800);
    page.show();
    auto *chinese = page.findChild<ToolCard *>(MCPDebugKeys::documentLiteToolChineseConvert());
    // The card is looked up once, above; the retry only polls its visibility, and the null test
    // comes first so a missing card fails the row instead of crashing.
    QTRY_VERIFY(chinese && chinese->isVisible());
    const QList<ToolCard *> cards = page.findChildren<ToolCard *>();
    // Without a lower bound, a page that built few or no cards would pass the loop below with
    // almost nothing checked.
    QVERIFY(cards.size() >= 15);
    for (ToolCard *card : cards) {
        for (const char *name : {"tool_card_title", "tool_card_description"}) {
            auto *label = card->findChild<QLabel *>(QString::fromLatin1(name));
            QVERIFY(label);
            const QString where = card->objectName() + QLatin1Char(' ') + QString::fromLatin1(name);
            QVERIFY2(Screens::showsWhole(label), qPrintable(where));
            // Counts the line breaks written in the text, not those from word wrap: "a\nb" has one
            // and passes, "a\nb\nc" has two and fails.
            QVERIFY2(label->text().count(QLatin1Char('\n')) <= 1, qPrintable(where));
        }
    }
    // Shoots the widget two levels above the card rather than the page. It comes last, so a row
    // that fails a check saves no picture here.
    QVERIFY(Screens::shoot(
        chinese->parentWidget()->parentWidget(),
        QStringLiteral("document_tools_cards_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
}

APP_TEST(TestDocumentToolScreens)
#include "test_document_tool_screens.moc"
