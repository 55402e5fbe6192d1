#include "core/raster/bitmap_font.h"
#include "core/utils/errors.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

class TestBitmapFont final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void facesCoverPrintableAscii_data();
    void facesCoverPrintableAscii();
    void measuring();
    void drawing();
    void blendsOverStraightAlpha();
    void unknownSizeIsRefused();

private:
    static int inkedPixels(const QImage &image, QRgb background);
};

int TestBitmapFont::inkedPixels(const QImage &image, QRgb background)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != background;
    return count;
}

void TestBitmapFont::facesCoverPrintableAscii_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("label");
    QTest::newRow("sans 14") << 14 << false;
    QTest::newRow("sans 24") << 24 << false;
    QTest::newRow("sans 48") << 48 << false;
    QTest::newRow("label 14") << 14 << true;
}

void TestBitmapFont::facesCoverPrintableAscii()
{
    QFETCH(int, size);
    QFETCH(bool, label);
    const BitmapFont &font = label ? BitmapFont::label14() : BitmapFont::sans(size);
    QCOMPARE(font.pixelSize(), size);
    for (char16_t c = 0x20; c <= 0x7E; ++c) {
        QVERIFY2(font.hasGlyph(QChar(c)), qPrintable(QString(QChar(c))));
        QVERIFY(font.advance(QChar(c)) > 0);
    }
    // Every printable character but the blank leaves ink inside one line.
    for (char16_t c = 0x21; c <= 0x7E; ++c) {
        QImage image(font.pixelSize() * 2, font.lineHeight(), QImage::Format_RGB32);
        image.fill(qRgb(0, 0, 0));
        font.draw(image, 0, 0, QString(QChar(c)), qRgb(255, 255, 255));
        QVERIFY2(inkedPixels(image, qRgb(0, 0, 0)) > 0, qPrintable(QString(QChar(c))));
    }
    if (!label) {
        QCOMPARE(font.lineHeight(), size);
        // The default Chinese watermark text is drawn, each character one pixel size wide.
        QCOMPARE(font.measure(QStringLiteral("水印")), 2 * size);
        QVERIFY(font.hasGlyph(QChar(u'水')));
    }
}

void TestBitmapFont::measuring()
{
    const BitmapFont &font = BitmapFont::sans(24);
    QCOMPARE(font.measure(QString()), 0);
    QCOMPARE(font.measure(QStringLiteral("AB")), font.advance(QChar('A')) + font.advance(QChar('B')));
    // A character the font lacks measures as the pixel size.
    QVERIFY(!font.hasGlyph(QChar(u'龘')));
    QCOMPARE(font.advance(QChar(u'龘')), 24);
    QCOMPARE(font.measure(QStringLiteral("A龘")), font.advance(QChar('A')) + 24);
}

void TestBitmapFont::drawing()
{
    const BitmapFont &font = BitmapFont::sans(14);
    const QRgb grey = qRgb(90, 90, 90);
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(grey);
    font.draw(image, 2, 2, QStringLiteral("龘"), qRgb(255, 0, 0));
    QCOMPARE(inkedPixels(image, grey), 0); // missing character: nothing
    font.draw(image, 2, 2, QStringLiteral("H"), qRgba(255, 0, 0, 0));
    QCOMPARE(inkedPixels(image, grey), 0); // alpha 0: nothing

    font.draw(image, 2, 2, QStringLiteral("H\nH"), qRgb(255, 0, 0));
    int top = image.height(), bottom = -1, strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != grey) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                strongest = std::max(strongest, qRed(image.pixel(x, y)));
                QVERIFY(qGreen(image.pixel(x, y)) <= 90 && qRed(image.pixel(x, y)) >= 90);
            }
    QCOMPARE(strongest, 255); // full coverage gives the exact colour
    QVERIFY(top >= 2);
    QVERIFY(bottom >= 2 + 14 && bottom < 2 + 28); // the second line starts one line lower

    // Text running off the picture is cut, not an error.
    font.draw(image, -5, 35, QStringLiteral("WWWWWWWWWW"), qRgb(0, 255, 0));
}

void TestBitmapFont::blendsOverStraightAlpha()
{
    const BitmapFont &font = BitmapFont::sans(48);
    QImage image(60, 60, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    font.draw(image, 0, 0, QStringLiteral("I"), qRgba(0, 0, 255, 128));
    int fullAlpha = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 128) {
                ++fullAlpha;
                QCOMPARE(p, qRgba(0, 0, 255, 128)); // straight colour, not darkened
            }
            QVERIFY(qAlpha(p) <= 128);
        }
    QVERIFY(fullAlpha > 20);
}

void TestBitmapFont::unknownSizeIsRefused()
{
    QVERIFY_THROWS_EXCEPTION(ArgumentError, BitmapFont::sans(20));
}

APP_TEST(TestBitmapFont)
#include "test_bitmap_font.moc"
