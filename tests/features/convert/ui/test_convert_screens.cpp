#include "core/debug/keys/convert.h"
#include "core/raster/image_fixtures.h"
#include "core/state/providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "features/convert/ui/pages/batch_image_convert/pages/batch_image_convert_page.h"
#include "features/convert/ui/pages/convert_page.h"
#include "features/convert/ui/pages/image_convert/pages/image_convert_page.h"
#include "features/convert/ui/widgets/convert_result_card.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

// The conversion screens in each shipped language and in the dark theme,
// saved for anyone to look at. Their texts are fixed Chinese texts in every
// language; only notices go through the tables.
class TestConvertScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_platform.preferences->values.clear(); }
    void screens_data();
    void screens();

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
    const auto restoreLook = qScopeGuard([] { Screens::applyLook(false); });
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    QTemporaryDir dir;
    const QString photo =
        Fixtures::write(dir, QStringLiteral("holiday.jpg"), Fixtures::jpeg(Fixtures::photo(320, 240)));
    const QString scan = Fixtures::write(dir, QStringLiteral("scan.png"), Fixtures::png(Fixtures::photo(200, 150)));

    ProviderContainer container(Screens::languageOverrides(language));
    {
        ConvertPage page(container);
        page.resize(1280, 850);
        page.show();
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
        QCOMPARE(button.pixelColor(8, button.height() / 2).rgb(), fill.rgb());
    }
}

APP_TEST(TestConvertScreens)
#include "test_convert_screens.moc"
