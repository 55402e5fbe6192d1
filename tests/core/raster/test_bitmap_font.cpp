/*
 * Exercises the bitmap faces through glyph coverage, advances, measured widths and drawn pixels.
 * Most checks draw on a small flat picture and then look for pixels that differ from the
 * background, so no reference pictures are needed. Measuring and drawing have to agree on
 * advances, because the cell checks step through a drawn line with the advances alone. Checks that
 * need the system CJK face ask FallbackGlyphs first and are left out when it is not available.
 */
#include "base/errors.h"
#include "core/raster/bitmap_font.h"
#include "core/raster/fallback_glyphs.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

class TestBitmapFont final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest pairs this slot with the one of the same name without _data and runs that once per
    // row, so the two must be renamed together.
    void facesCoverPrintableAscii_data();
    void facesCoverPrintableAscii();
    void measuring();
    void systemFaceFillsTheGaps_data();
    void systemFaceFillsTheGaps();
    void drawing();
    void blendsOverStraightAlpha();
    void unknownSizeIsRefused();

private:
    static int inkedPixels(const QImage &image, QRgb background);
};

// Compares whole QRgb values, alpha included. QImage::pixel reports alpha 255 for an RGB32
// picture, so the background has to be given with qRgb, as an alpha of 0 would make every pixel
// count as ink.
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
    // label14() takes no size, so the 14 here serves only as the value pixelSize() must report.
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
        // The picture is exactly one line high: ink outside the line is clipped by the picture and
        // does not count, so a glyph lying wholly outside it fails.
        QImage image(font.pixelSize() * 2, font.lineHeight(), QImage::Format_RGB32);
        image.fill(qRgb(0, 0, 0));
        font.draw(image, 0, 0, QString(QChar(c)), qRgb(255, 255, 255));
        QVERIFY2(inkedPixels(image, qRgb(0, 0, 0)) > 0, qPrintable(QString(QChar(c))));
    }
    // The label face is left out here: neither a line height equal to its pixel size nor Chinese
    // glyphs are asked of it.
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
    // The width is the plain sum of the advances, with no kerning between the letters.
    QCOMPARE(font.measure(QStringLiteral("AB")), font.advance(QChar('A')) + font.advance(QChar('B')));
    // A character no face has (an unassigned code point) measures as the pixel size.
    const QChar none(u'\u0378');
    QVERIFY(!font.hasGlyph(none));
    QCOMPARE(font.advance(none), 24);
    QCOMPARE(font.measure(QStringLiteral("A") + none), font.advance(QChar('A')) + 24);
    // So do both halves of a pair whose character no face has (the CJK face has no emoji).
    if (FallbackGlyphs::instance().available()) {
        QVERIFY(!font.hasGlyph(char32_t(0x1F600)));
        QCOMPARE(font.measure(QStringLiteral("\U0001F600")), 48);
    }
}

void TestBitmapFont::systemFaceFillsTheGaps_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("14") << 14;
    QTest::newRow("24") << 24;
    QTest::newRow("48") << 48;
}

void TestBitmapFont::systemFaceFillsTheGaps()
{
    QFETCH(int, size);
    if (!FallbackGlyphs::instance().available())
        QSKIP("no CJK system font (fonts-noto-cjk)");
    const BitmapFont &font = BitmapFont::sans(size);
    const QString text = QStringLiteral("版权所有 2026");
    for (QChar c : QStringLiteral("版权所有龘"))
        QVERIFY2(font.hasGlyph(c), qPrintable(QString(c)));
    // Ideographs fill the cell like the table's own.
    QCOMPARE(font.advance(QChar(u'版')), size);
    QCOMPARE(font.advance(QChar(u'版')), font.advance(QChar(u'水')));
    // Every character leaves ink in its own cell, inside the line, in the colour asked for.
    QImage image(font.measure(text) + 4, size, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    font.draw(image, 0, 0, text, qRgb(255, 0, 0));
    int x = 0;
    // The variable x repeats the pen position of draw(). If drawing used other advances than
    // advance() returns, the cells cut out below would miss their characters.
    for (QChar c : text) {
        const int advance = font.advance(c);
        if (!c.isSpace()) {
            const QImage cell = image.copy(x, 0, advance, size);
            // More inked pixels than the cell is wide, so a single stray row of ink is not enough
            // to pass.
            QVERIFY2(inkedPixels(cell, qRgb(0, 0, 0)) > advance, qPrintable(QString(c)));
        }
        x += advance;
    }
    // Red over black leaves green at 0 for whatever coverage a pixel has, so a green value above 0
    // means the text colour was not the one used.
    for (int py = 0; py < image.height(); ++py)
        for (int px = 0; px < image.width(); ++px)
            QCOMPARE(qGreen(image.pixel(px, py)), 0);
    // The system face's ideograph sits where the table's would: ink in the same rows.
    const auto inkRows = [&](QChar c) {
        QImage one(size * 2, size, QImage::Format_RGB32);
        one.fill(qRgb(0, 0, 0));
        font.draw(one, 0, 0, QString(c), qRgb(255, 255, 255));
        // These start values stand for no ink at all, top below bottom, and the first inked pixel
        // replaces both.
        int top = size, bottom = -1;
        for (int py = 0; py < size; ++py)
            for (int px = 0; px < one.width(); ++px)
                if (qRed(one.pixel(px, py)) > 0) {
                    top = std::min(top, py);
                    bottom = std::max(bottom, py);
                }
        return std::pair(top, bottom);
    };
    const auto table = inkRows(QChar(u'水')), system = inkRows(QChar(u'永'));
    // The allowed shift grows with the face: 2 rows at 14 (14 / 8 gives 1, raised to 2), 3 rows at
    // 24 and 6 at 48.
    QVERIFY2(std::abs(table.first - system.first) <= std::max(2, size / 8), qPrintable(QString::number(system.first)));
    QVERIFY2(std::abs(table.second - system.second) <= std::max(2, size / 8),
             qPrintable(QString::number(system.second)));
}

void TestBitmapFont::drawing()
{
    const BitmapFont &font = BitmapFont::sans(14);
    const QRgb grey = qRgb(90, 90, 90);
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(grey);
    font.draw(image, 2, 2, QStringLiteral("\u0378"), qRgb(255, 0, 0));
    QCOMPARE(inkedPixels(image, grey), 0); // a character no face has: nothing
    font.draw(image, 2, 2, QStringLiteral("H"), qRgba(255, 0, 0, 0));
    QCOMPARE(inkedPixels(image, grey), 0); // alpha 0: nothing

    // The two draws above left the picture untouched, so whatever differs from the grey now comes
    // from this call.
    font.draw(image, 2, 2, QStringLiteral("H\nH"), qRgb(255, 0, 0));
    int top = image.height(), bottom = -1, strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != grey) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                strongest = std::max(strongest, qRed(image.pixel(x, y)));
                // Mixing grey 90 towards pure red can only raise red and lower green, at any
                // coverage. A value on the wrong side of 90 shows a faulty blend.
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
    // The target starts with alpha 0, so the result takes its colour from the text alone. A blend
    // that mixed in the black of the empty pixels would darken the blue.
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
            // Partly covered edge pixels get less than the text's own alpha of 128, and nothing
            // may exceed it.
            QVERIFY(qAlpha(p) <= 128);
        }
    // Makes sure the exact colour comparison in the loop really ran, on more than 20 fully covered
    // pixels.
    QVERIFY(fullAlpha > 20);
}

void TestBitmapFont::unknownSizeIsRefused()
{
    // The size lies between the 14, 24 and 48 used above; it must throw and not fall back to a
    // neighbouring face.
    QVERIFY_THROWS_EXCEPTION(ArgumentError, BitmapFont::sans(20));
}

// The moc include that follows is needed because the Q_OBJECT class is declared in this source
// file and not in a header.
APP_TEST(TestBitmapFont)
#include "test_bitmap_font.moc"
