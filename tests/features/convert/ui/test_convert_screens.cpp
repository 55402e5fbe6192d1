/*
 * Builds the conversion home, single-image and batch pages at fixed sizes, runs conversions on
 * generated photos, and saves a picture of each page for each row of languages and themes. A
 * second test measures the batch header in a narrower page. Qt Test calls a function once per row
 * of its _data partner, and the container made from the row's language feeds the pages. Picker
 * answers are queued on the fake platform before the page asks for them.
 */
#include "core/debug/keys/convert.h"
#include "core/raster/image_fixtures.h"
#include "core/state/providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "features/convert/ui/pages/batch_image_convert/pages/batch_image_convert_page.h"
#include "features/convert/ui/pages/convert_page.h"
#include "features/convert/ui/pages/image_convert/pages/image_convert_page.h"
#include "features/convert/ui/widgets/convert_result_card.h"
#include "features/convert/ui/widgets/convert_tool_layout.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

// The conversion screens in each shipped language and in the dark theme,
// saved for anyone to look at. Their texts are fixed Chinese texts in every
// language; only notices go through the tables.
class TestConvertScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each data row as well as each function, so a preference stored by
    // one row can't change the next.
    void init() { m_platform.preferences->values.clear(); }
    void screens_data();
    void screens();
    void batchHeaderFitsItsColumn_data();
    void batchHeaderFitsItsColumn();

private:
    FakePlatform m_platform;
};

void TestConvertScreens::screens_data()
{
    Screens::addLanguageAndThemeRows();
}

void TestConvertScreens::screens()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    // A failing check returns from the function at once; the guard still puts the light look back
    // for whatever runs next.
    const auto restoreLook = qScopeGuard([] { Screens::applyLook(false); });
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    QTemporaryDir dir;
    const QString photo =
        Fixtures::write(dir, QStringLiteral("holiday.jpg"), Fixtures::jpeg(Fixtures::photo(320, 240)));
    const QString scan = Fixtures::write(dir, QStringLiteral("scan.png"), Fixtures::png(Fixtures::photo(200, 150)));

    // Outlives the pages, which are each destroyed at the end of their own block, before the next
    // one is built.
    ProviderContainer container(Screens::languageOverrides(language));
    {
        ConvertPage page(container);
        page.resize(1280, 850);
        page.show();
        // A widget counts as visible only when its ancestors are shown too, hence the polling
        // instead of one look.
        QTRY_VERIFY(page.findChild<QWidget *>(MCPDebugKeys::convertLiteToolDetectFormat())->isVisible());
        QVERIFY(Screens::shoot(&page, QStringLiteral("convert_home_%1.png").arg(tag)));
    }
    {
        ImageConvertPage page(container);
        page.resize(1280, 850);
        page.show();
        page.dropFile(photo);
        waitForTask(page.start());
        QTRY_VERIFY(page.findChild<ConvertResultCard *>(MCPDebugKeys::convertLiteImageResultCard()));
        QVERIFY(Screens::shoot(&page, QStringLiteral("convert_single_%1.png").arg(tag)));
    }
    {
        QTemporaryDir out;
        BatchImageConvertPage page(container);
        page.resize(1280, 850);
        page.show();
        // One answer carries both paths for a single pick; the output folder is a separate answer,
        // pushed just before its own request.
        m_platform.filePicker->answers.push_back({photo, scan});
        waitForTask(page.pickFiles());
        m_platform.filePicker->answers.push_back({out.path()});
        waitForTask(page.pickOutputFolder());
        waitForTask(page.start());
        QTRY_VERIFY(page.isResultShown());
        QVERIFY(Screens::shoot(&page, QStringLiteral("convert_batch_%1.png").arg(tag)));
        // The tonal button is filled in the theme's secondary container colour.
        auto *pickFiles = page.findChild<QPushButton *>(MCPDebugKeys::convertLiteBatchPickFiles());
        const QImage button = pickFiles->grab().toImage();
        const QColor fill = ThemeContextX::of(pickFiles).colorScheme.secondaryContainer;
        // Samples 8 pixels in at mid-height, clear of the rounded corners. Both sides go through
        // rgb(), which drops transparency from the comparison.
        QCOMPARE(button.pixelColor(8, button.height() / 2).rgb(), fill.rgb());
    }
}

void TestConvertScreens::batchHeaderFitsItsColumn_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag;
}

// Beside the sidebar of a 1280 × 800 window the header's buttons, however
// long their words, stay inside the card and the card inside its column:
// nothing of it slides under the settings.
void TestConvertScreens::batchHeaderFitsItsColumn()
{
    QFETCH(QString, language);
    ProviderContainer container(Screens::languageOverrides(language));
    BatchImageConvertPage page(container);
    // The page stands alone here, so its width leaves out the sidebar: 1280 - 1022 = 258.
    page.resize(1022, 740);
    page.show();
    auto *layout = page.findChild<ConvertToolLayout *>();
    QVERIFY(layout && layout->isSideBySide());
    QScrollArea *main = layout->mainScroll();
    QTRY_VERIFY(main->widget()->isVisible());
    // Lets queued layout events run before anything is measured.
    QTest::qWait(0);
    QVERIFY2(main->widget()->width() <= main->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(main->widget()->width()).arg(main->viewport()->width())));
    auto *header = page.findChild<QWidget *>(MCPDebugKeys::batchImageHeaderCard());
    QVERIFY(header);
    const QList<QPushButton *> buttons = header->findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 3);
    QList<QRect> taken;
    for (QPushButton *button : buttons) {
        // Header coordinates, so buttons nested in inner containers compare directly with the
        // header's own rectangle.
        const QRect at(button->mapTo(header, QPoint(0, 0)), button->size());
        QVERIFY2(header->rect().contains(at), qPrintable(button->text()));
        QVERIFY(button->width() >= button->sizeHint().width());
        // Each button is compared with the earlier ones only, so three buttons give three pairs,
        // each tested once.
        for (const QRect &other : taken)
            QVERIFY2(!other.intersects(at), qPrintable(button->text()));
        taken << at;
    }
}

APP_TEST(TestConvertScreens)
#include "test_convert_screens.moc"
