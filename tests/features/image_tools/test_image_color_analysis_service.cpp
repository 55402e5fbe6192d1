/*
 * Analyses small PNG files with known pixels and compares the returned palette and statistics with
 * expected values. Each picture is written to a temporary folder first, so reading and decoding
 * are exercised along with the counting. Flat pictures give a single palette entry; others cover
 * ties, odd requested counts, transparency and unreadable input. The HSL conversion and the hue
 * names are also checked directly, without a file.
 */
#include "base/errors.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_encoder.h"
#include "features/image_tools/data/services/image_color_analysis_service.h"
#include "support/app_test.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

class TestImageColorAnalysisService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void flatColours_data();
    void flatColours();
    void equalCountsByLowerKey();
    void countIsClamped();
    void faintPixelsCount();
    void errors();
    void hsl();

private:
    QString flat(QRgb colour, QSize size = {40, 30});
    QTemporaryDir m_dir;
    // Numbers the files written by flat(), so a later picture never overwrites an earlier one in
    // the shared folder.
    int m_files = 0;
};

QString TestImageColorAnalysisService::flat(QRgb colour, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return Fixtures::write(m_dir, QStringLiteral("f%1.png").arg(m_files++), RasterEncoder::png(image, 1));
}

// The cell is the colour with each channel rounded down to a multiple of 32: 200, 100, 50 becomes
// 192, 96, 32, and 255 becomes 224. That leaves 8 steps per channel, or 512 cells.
void TestImageColorAnalysisService::flatColours_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QRgb>("cell");
    QTest::addColumn<QString>("hue");
    QTest::addColumn<QString>("tone");
    // clang-format off
    QTest::newRow("orange") << qRgb(200, 100, 50) << qRgb(192, 96, 32) << "橙色" << "暖色调";
    // White has no saturation, so its hue falls back to 0 and is named red, while the tone is
    // neutral.
    QTest::newRow("white") << qRgb(255, 255, 255) << qRgb(224, 224, 224) << "红色" << "中性色调";
    QTest::newRow("blue") << qRgb(0, 0, 255) << qRgb(0, 0, 224) << "蓝色" << "冷色调";
    // clang-format on
}

void TestImageColorAnalysisService::flatColours()
{
    QFETCH(QRgb, colour);
    QFETCH(QRgb, cell);
    QFETCH(QString, hue);
    QFETCH(QString, tone);
    const ImageColorAnalysis result = ImageColorAnalysisService::analyzeFile(flat(colour), 5);
    QCOMPARE(result.colors.size(), 1);
    QCOMPARE(result.colors[0].color, QColor::fromRgb(cell));
    QCOMPARE(result.colors[0].ratio, 1.0);
    QCOMPARE(result.stats.dominantHue, hue);
    QCOMPARE(result.stats.tone, tone);
    // One occupied cell out of 512, as a percentage.
    QVERIFY(qFuzzyCompare(result.stats.colorfulness, 100.0 / 512));
    // Saturation and lightness come from the original colour, not its cell: orange has saturation
    // 150 / 250 = 0.6, where its cell would give 160 / 224.
    const auto [h, s, l] = rgbToHsl(qRed(colour), qGreen(colour), qBlue(colour));
    Q_UNUSED(h);
    // White has saturation 0, and qFuzzyCompare is unreliable next to zero, so both sides are
    // shifted by 1.
    QVERIFY(qFuzzyCompare(1 + result.stats.averageSaturation, 1 + s));
    QVERIFY(qFuzzyCompare(result.stats.averageBrightness, l));
    QCOMPARE(result.stats.warmRatio + result.stats.coolRatio + result.stats.neutralRatio, 1.0);
}

void TestImageColorAnalysisService::equalCountsByLowerKey()
{
    // One red row above one blue row, 150 pixels each. Blue must come first although red is met
    // first, so the order of equal counts doesn't depend on pixel position.
    QImage image(150, 2, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 200));
    for (int x = 0; x < 150; ++x)
        image.setPixel(x, 0, qRgb(200, 0, 0));
    const QString path = Fixtures::write(m_dir, "halves.png", RasterEncoder::png(image, 1));
    const auto result = ImageColorAnalysisService::analyzeFile(path, 2);
    QCOMPARE(result.colors.size(), 2);
    QCOMPARE(result.colors[0].color, QColor::fromRgb(qRgb(0, 0, 192)));
    QCOMPARE(result.colors[1].color, QColor::fromRgb(qRgb(192, 0, 0)));
    QCOMPARE(result.colors[0].ratio, 0.5);
    QCOMPARE(result.stats.tone, QStringLiteral("中性色调")); // warm and cool tie
}

void TestImageColorAnalysisService::countIsClamped()
{
    const QImage photo = Fixtures::photo(300, 200);
    const QString path = Fixtures::write(m_dir, "photo.png", RasterEncoder::png(photo, 1));
    QCOMPARE(ImageColorAnalysisService::analyzeFile(path, 0).colors.size(), 1);
    QCOMPARE(ImageColorAnalysisService::analyzeFile(path, -3).colors.size(), 1);
    const auto all = ImageColorAnalysisService::analyzeFile(path, 1000);
    QVERIFY(all.colors.size() <= 512 && all.colors.size() > 1);
    // The request exceeds the number of cells, so the palette holds each occupied cell and its
    // size gives the colourfulness.
    QVERIFY(qFuzzyCompare(all.stats.colorfulness, all.colors.size() * 100.0 / 512));
    for (int i = 1; i < all.colors.size(); ++i)
        QVERIFY(all.colors[i - 1].ratio >= all.colors[i].ratio);
    // A strip far wider than tall still gets one analysed row.
    QCOMPARE(ImageColorAnalysisService::analyzeFile(flat(qRgb(9, 9, 9), {3000, 1}), 1).colors.size(), 1);
}

void TestImageColorAnalysisService::faintPixelsCount()
{
    // Alpha 1 of 255 is enough for a pixel to count; only alpha 0 is left out, and a picture with
    // nothing else throws instead of returning an empty palette.
    QCOMPARE(ImageColorAnalysisService::analyzeFile(flat(qRgba(0, 0, 255, 1)), 1).colors.size(), 1);
    try {
        ImageColorAnalysisService::analyzeFile(flat(qRgba(0, 0, 0, 0)), 1);
        QFAIL("no error");
    } catch (const StateError &error) {
        QCOMPARE(error.message(), QStringLiteral("图片没有可分析的可见像素"));
    }
}

void TestImageColorAnalysisService::errors()
{
    QVERIFY_THROWS_EXCEPTION(FileSystemError, ImageColorAnalysisService::analyzeFile("/nonexistent.png", 5));
    const QString text = Fixtures::write(m_dir, "t.png", "text");
    try {
        ImageColorAnalysisService::analyzeFile(text, 5);
        QFAIL("no error");
    } catch (const FormatError &error) {
        QCOMPARE(error.message(), QStringLiteral("无法解析图片: ") + text);
    }
}

void TestImageColorAnalysisService::hsl()
{
    QCOMPARE(rgbToHsl(255, 0, 0), (std::array<double, 3>{0, 1, 0.5}));
    QCOMPARE(rgbToHsl(0, 255, 255), (std::array<double, 3>{180, 1, 0.5}));
    QCOMPARE(rgbToHsl(255, 0, 255)[0], 300.0);
    QCOMPARE(rgbToHsl(128, 128, 128)[1], 0.0);
    // Red wraps around 0 and starts at exactly 345, so 344.9 is still pink.
    QCOMPARE(ImageColorAnalysisService::hueName(344.9), QStringLiteral("粉色"));
    QCOMPARE(ImageColorAnalysisService::hueName(345), QStringLiteral("红色"));
    QCOMPARE(ImageColorAnalysisService::hueName(300), QStringLiteral("紫色"));
}

APP_TEST(TestImageColorAnalysisService)
#include "test_image_color_analysis_service.moc"
