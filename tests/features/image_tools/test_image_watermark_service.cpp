/*
 * Checks drawing text and picture watermarks onto images, from the placement arithmetic up to the
 * written file. Offsets, position keys, font sizes, outline colours, tile origins and opacity are
 * tested as plain functions with worked numbers. The end-to-end tests write a flat-coloured
 * picture, run the service, decode the file it names and count or probe pixels where the mark
 * should and should not be. The JPEG test goes further and rebuilds the expected file from the
 * service's own drawing functions, then compares bytes.
 */
#include "core/raster/bitmap_font.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "features/image_tools/data/services/image_watermark_service.h"
#include "features/image_tools/domain/models/watermark_layout.h"
#include "support/app_test.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

// QTest runs the private slots as tests; the helpers below are not slots, so they are not run as
// tests themselves.
class TestImageWatermarkService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutOffsets();
    void parseKeys();
    void fontSizes_data();
    void fontSizes();
    void outlineColours();
    void tiling();
    void textMarkIsDrawnWithOutline();
    void jpegTextMarkMatchesWholeDecode_data();
    void jpegTextMarkMatchesWholeDecode();
    void chineseDefaultTextIsVisible();
    void tiledTextMark();
    void imageMarkOpacity();
    void imageMarkWithoutAlphaKeepsCoverage();
    void tiledImageMark();
    void namingAndFormat();
    void failures();

private:
    // Writes a one-colour PNG and returns its path. The alpha flag decides whether the image is
    // built with an alpha channel, which matters for marks: their opacity is applied through it.
    QString picture(const QString &name, QSize size, QRgb colour, bool alpha = false);
    static QImage decoded(const ImageWatermarkResult &result);
    QTemporaryDir m_dir;
};

QString TestImageWatermarkService::picture(const QString &name, QSize size, QRgb colour, bool alpha)
{
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(colour);
    return Fixtures::write(m_dir, name, RasterEncoder::png(image, 1));
}

// Logs the service's error first, since the caller only sees a null image when nothing could be
// decoded.
QImage TestImageWatermarkService::decoded(const ImageWatermarkResult &result)
{
    if (!result.success)
        qWarning() << result.error.value_or(QString());
    const auto image = RasterDecoder::decodeFile(result.outputPath.value_or(QString()));
    return image ? image->image : QImage();
}

void TestImageWatermarkService::layoutOffsets()
{
    // Right and bottom anchors count the margin from the far edge: 1000 - 100 - 20 = 880 and 800 -
    // 24 - 20 = 756.
    QCOMPARE(WatermarkLayout::offsetFor(1000, 800, 100, 24, 20, 20, WatermarkPosition::bottomRight),
             (WatermarkOffset{880, 756}));
    // A centred axis ignores its margin: (1000 - 100) / 2 = 450 and (800 - 24) / 2 = 388. The
    // mixed anchors below follow both rules, one per axis.
    QCOMPARE(WatermarkLayout::offsetFor(1000, 800, 100, 24, 20, 20, WatermarkPosition::center),
             (WatermarkOffset{450, 388}));
    QCOMPARE(WatermarkLayout::offsetFor(1000, 800, 100, 24, 20, 30, WatermarkPosition::topLeft),
             (WatermarkOffset{20, 30}));
    QCOMPARE(WatermarkLayout::offsetFor(1000, 800, 100, 24, 20, 30, WatermarkPosition::middleRight),
             (WatermarkOffset{880, 388}));
    QCOMPARE(WatermarkLayout::offsetFor(1000, 800, 100, 24, 20, 30, WatermarkPosition::bottomCenter),
             (WatermarkOffset{450, 746}));
    // A mark larger than the picture starts at 0 whatever the anchor.
    QCOMPARE(WatermarkLayout::offsetFor(100, 50, 300, 80, 10, 10, WatermarkPosition::bottomRight),
             (WatermarkOffset{0, 0}));
    QCOMPARE(WatermarkLayout::offsetFor(100, 50, 300, 80, 10, 10, WatermarkPosition::center), (WatermarkOffset{0, 0}));
    // Margins larger than the free space clamp to the far edge or to 0.
    QCOMPARE(WatermarkLayout::offsetFor(100, 50, 40, 20, 500, 500, WatermarkPosition::topLeft),
             (WatermarkOffset{60, 30}));
    QCOMPARE(WatermarkLayout::offsetFor(100, 50, 40, 20, 500, 500, WatermarkPosition::bottomRight),
             (WatermarkOffset{0, 0}));
}

void TestImageWatermarkService::parseKeys()
{
    // Written out by hand, so a new position has to be added here to have its key checked.
    const QList<WatermarkPosition> all{WatermarkPosition::center,      WatermarkPosition::topLeft,
                                       WatermarkPosition::topCenter,   WatermarkPosition::topRight,
                                       WatermarkPosition::middleLeft,  WatermarkPosition::middleRight,
                                       WatermarkPosition::bottomLeft,  WatermarkPosition::bottomCenter,
                                       WatermarkPosition::bottomRight, WatermarkPosition::tile};
    for (WatermarkPosition p : all)
        QCOMPARE(WatermarkLayout::parseKey(WatermarkLayout::specFor(p).key), p);
    QCOMPARE(WatermarkLayout::specFor(WatermarkPosition::topRight), (WatermarkPositionSpec{"top_right", 1, -1}));
    QCOMPARE(WatermarkLayout::specFor(WatermarkPosition::tile), (WatermarkPositionSpec{"tile", 0, 0}));
    // Keys match exactly: a different case, a trailing space or an empty key is not corrected or
    // refused but falls back to bottom right.
    QCOMPARE(WatermarkLayout::parseKey("Top_Left"), WatermarkPosition::bottomRight);
    QCOMPARE(WatermarkLayout::parseKey("tile "), WatermarkPosition::bottomRight);
    QCOMPARE(WatermarkLayout::parseKey(""), WatermarkPosition::bottomRight);
    QCOMPARE(watermarkPositionText(WatermarkPosition::bottomRight), QStringLiteral("WatermarkPosition.bottomRight"));
    QCOMPARE(watermarkPositionText(WatermarkPosition::middleLeft), QStringLiteral("WatermarkPosition.middleLeft"));
}

void TestImageWatermarkService::fontSizes_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("pixels");
    // The rows sit on both sides of each limit: sizes up to 18 give 14 pixels, 19 to 36 give 24,
    // and from 37 on 48.
    QTest::newRow("12") << 12 << 14;
    QTest::newRow("18") << 18 << 14;
    QTest::newRow("19") << 19 << 24;
    QTest::newRow("36") << 36 << 24;
    QTest::newRow("37") << 37 << 48;
    QTest::newRow("72") << 72 << 48;
}

void TestImageWatermarkService::fontSizes()
{
    QFETCH(int, requested);
    QFETCH(int, pixels);
    QCOMPARE(ImageWatermarkService::fontPixelSize(requested), pixels);
    // The chosen size is the mark's height: a bottom-anchored mark ends at the margin.
    const QString input = picture(QStringLiteral("sizes/%1.png").arg(requested), {200, 120}, qRgb(0, 0, 0));
    const auto result = ImageWatermarkService::writeTextWatermark(
        input, "_", 0xFFFFFFFF, requested, WatermarkPosition::bottomLeft, 10, 10, false, std::nullopt, "_w");
    const QImage out = decoded(result);
    QVERIFY(!out.isNull());
    // Stays -1 when nothing was drawn, which then fails the lower limit below.
    int lowest = -1;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (out.pixel(x, y) != qRgb(0, 0, 0))
                lowest = std::max(lowest, y);
    QVERIFY(lowest < 120 - 10 + 1); // one outline pixel may pass the line
    // With 48 pixels the last inked row must lie between 86 and 110, with 14 between 103 and 110.
    // A mark placed with the wrong height would end outside that band.
    QVERIFY(lowest >= 120 - 10 - pixels / 2);
}

void TestImageWatermarkService::outlineColours()
{
    // The outline contrasts with the text's brightness: black above 128, white at 128 or below. It
    // takes over the alpha of the text, as 0x80 giving 128 and 0x40 giving 64 show.
    QCOMPARE(ImageWatermarkService::outlineColour(0xFFFFFFFF), qRgba(0, 0, 0, 255));
    QCOMPARE(ImageWatermarkService::outlineColour(0x80000000), qRgba(255, 255, 255, 128));
    QCOMPARE(ImageWatermarkService::outlineColour(0xFF808080), qRgba(255, 255, 255, 255)); // exactly 128
    QCOMPARE(ImageWatermarkService::outlineColour(0xFF818181), qRgba(0, 0, 0, 255));
    QCOMPARE(ImageWatermarkService::outlineColour(0x40FF0000), qRgba(255, 255, 255, 64)); // red: 76.2
}

void TestImageWatermarkService::tiling()
{
    // Text tiles start at the margins and here step by the mark plus 100: 80 + 100 = 180 across,
    // 24 + 100 = 124 down. The next ones, at 380 and 268, would start outside the picture and are
    // left out.
    QCOMPARE(ImageWatermarkService::textTiles({300, 200}, 80, 24, 20, 20),
             (QList<QPoint>{{20, 20}, {200, 20}, {20, 144}, {200, 144}}));
    // Picture tiles use the margin as the gap too: steps of 100 + 10 and 50 + 10. A tile that
    // starts inside is kept even if it runs over the edge, as the one at x 230 does.
    QCOMPARE(ImageWatermarkService::imageTiles({300, 120}, {100, 50}, 10, 10),
             (QList<QPoint>{{10, 10}, {120, 10}, {230, 10}, {10, 70}, {120, 70}, {230, 70}}));
    // Steps clamp to the picture: one tile per axis for a huge margin.
    QCOMPARE(ImageWatermarkService::imageTiles({300, 120}, {100, 50}, 0, 1000), (QList<QPoint>{{0, 1000}}).mid(1));
    // Margin 0 across gives steps of 100. Down, the second row would start at 60 + 50 + 60 = 170,
    // below the picture's 120, so one row remains.
    QCOMPARE(ImageWatermarkService::imageTiles({300, 120}, {100, 50}, 0, 60),
             (QList<QPoint>{{0, 60}, {100, 60}, {200, 60}}));
    // A mark without size and without margin would step by 0 and never reach the edge; the answer
    // has to be no tiles.
    QVERIFY(ImageWatermarkService::imageTiles({300, 120}, {0, 0}, 0, 0).isEmpty());
}

void TestImageWatermarkService::textMarkIsDrawnWithOutline()
{
    // Neither white nor below the dark limit of 30, so untouched background counts as neither text
    // nor outline.
    const QRgb grey = qRgb(100, 100, 100);
    const QString input = picture("text/in.png", {300, 100}, grey);
    for (bool shadow : {false, true}) {
        const auto result = ImageWatermarkService::writeTextWatermark(
            input, "HELLO", 0xFFFFFFFF, 24, WatermarkPosition::bottomRight, 20, 20, shadow, std::nullopt, "_w");
        const QImage out = decoded(result);
        QCOMPARE(out.size(), QSize(300, 100));
        const int width = BitmapFont::sans(24).measure("HELLO");
        // Recomputes the bottom right placement by hand; the 24 is both the requested size and the
        // pixel height it maps to.
        const QRect mark(300 - 20 - width, 100 - 20 - 24, width, 24);
        int white = 0, dark = 0, outsideChanged = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 300; ++x) {
                const QRgb p = out.pixel(x, y);
                // Leaves room for the outline one pixel above and to the left, and for outline and
                // shadow three pixels below and to the right. Beyond that the grey must be
                // unchanged.
                if (!mark.adjusted(-1, -1, 3, 3).contains(x, y)) {
                    outsideChanged += p != grey;
                    continue;
                }
                white += p == qRgb(255, 255, 255);
                dark += qRed(p) < 30;
            }
        QCOMPARE(outsideChanged, 0);
        QVERIFY(white > 30);
        QVERIFY(dark > 30); // black outline (and shadow) around the white text
        // Frees the name in_w.png, so the second pass writes the same name and not a numbered one.
        QFile::remove(*result.outputPath);
    }
}

// JPEG to JPEG is encoded while it decodes: the file must hold exactly the
// bytes of a whole decode, the mark drawn, then encoded.
void TestImageWatermarkService::jpegTextMarkMatchesWholeDecode_data()
{
    QTest::addColumn<WatermarkPosition>("position");
    QTest::addColumn<bool>("shadow");
    // The anchors put the mark near the end, the middle and the start of the picture, and tiling
    // repeats it all the way down, so it meets the running encoder at each stage.
    QTest::newRow("bottom right") << WatermarkPosition::bottomRight << false;
    QTest::newRow("bottom centre, shadow") << WatermarkPosition::bottomCenter << true;
    QTest::newRow("centre") << WatermarkPosition::center << true;
    QTest::newRow("top left") << WatermarkPosition::topLeft << false;
    QTest::newRow("tiled") << WatermarkPosition::tile << true;
}

void TestImageWatermarkService::jpegTextMarkMatchesWholeDecode()
{
    QFETCH(WatermarkPosition, position);
    QFETCH(bool, shadow);
    // Tall, so many rows pass through before and after a mark, and with an ICC profile, which has
    // to reach the output as well.
    const QByteArray jpeg = Fixtures::jpeg(Fixtures::photo(640, 1700), 90, Fixtures::iccBlob());
    const QString input = Fixtures::write(m_dir, QStringLiteral("pipeline/%1.jpg").arg(QTest::currentDataTag()), jpeg);
    const QString text = QStringLiteral("Orvane 2026");
    // Partly transparent white mixes with the pixels below it, so a mark drawn twice, or over
    // different pixels, would change the bytes.
    const quint32 argb = 0xC0FFFFFF;
    const auto result =
        ImageWatermarkService::writeTextWatermark(input, text, argb, 48, position, 20, 30, shadow, std::nullopt, "_w");
    QVERIFY2(result.success, qPrintable(result.error.value_or("")));

    // Builds the reference from the same public helpers the service offers. What is compared is
    // therefore the encoding on the fly, not the look of the mark, which other tests cover.
    std::optional<RasterImage> expected = RasterDecoder::decode(jpeg);
    QVERIFY(expected);
    QImage &image = expected->image;
    const int width = BitmapFont::sans(48).measure(text);
    if (position == WatermarkPosition::tile) {
        for (const QPoint &p : ImageWatermarkService::textTiles(image.size(), width, 48, 20, 30))
            ImageWatermarkService::drawTextMark(image, p.x(), p.y(), text, argb, 48, shadow);
    } else {
        const WatermarkOffset at =
            WatermarkLayout::offsetFor(image.width(), image.height(), width, 48, 20, 30, position);
        ImageWatermarkService::drawTextMark(image, at.x, at.y, text, argb, 48, shadow);
    }
    // Equal bytes need more than equal pixels: the service must also use quality 90 and pass on
    // the input's profile.
    QVERIFY2(Fixtures::read(*result.outputPath) == RasterEncoder::jpeg(image, 90, expected->metadata.iccProfile),
             "the written JPEG is not the whole-decode one");
}

void TestImageWatermarkService::chineseDefaultTextIsVisible()
{
    const QRgb grey = qRgb(100, 100, 100);
    const QString input = picture("chinese/in.png", {200, 100}, grey);
    const auto result = ImageWatermarkService::writeTextWatermark(
        input, QStringLiteral("水印"), 0xFFFFFFFF, 24, WatermarkPosition::topLeft, 10, 10, false, std::nullopt, "_w");
    const QImage out = decoded(result);
    int white = 0;
    // Two characters of 24 pixels each cover x 10 to 57 and y 10 to 33. Only pure white is
    // counted, so the black outline alone cannot pass for visible text.
    for (int y = 10; y < 34; ++y)
        for (int x = 10; x < 58; ++x)
            white += out.pixel(x, y) == qRgb(255, 255, 255);
    QVERIFY(white > 40);
}

void TestImageWatermarkService::tiledTextMark()
{
    const QRgb black = qRgb(0, 0, 0);
    const QString input = picture("tile/in.png", {300, 200}, black);
    const auto result = ImageWatermarkService::writeTextWatermark(input, "I", 0xFFFFFFFF, 24, WatermarkPosition::tile,
                                                                  20, 20, false, std::nullopt, "_w");
    const QImage out = decoded(result);
    // Same stepping as in textTiles: the width of the mark plus 100. The second row starts at 20 +
    // 24 + 100 = 144.
    const int step = BitmapFont::sans(24).advance('I') + 100;
    // Every repetition has ink near its start, and nothing is drawn above or left of the margins.
    for (int y0 : {20, 144})
        for (int x0 = 20; x0 < 300; x0 += step) {
            // The last repetition may be cut by the right edge, so the scan stops at column 300 to
            // stay within the image.
            int ink = 0;
            for (int y = y0; y < y0 + 24; ++y)
                for (int x = x0; x < std::min(300, x0 + 12); ++x)
                    ink += out.pixel(x, y) == qRgb(255, 255, 255);
            QVERIFY2(ink > 5, qPrintable(QStringLiteral("%1,%2").arg(x0).arg(y0)));
        }
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 18; ++y)
            QCOMPARE(out.pixel(x, y), black);
}

void TestImageWatermarkService::imageMarkOpacity()
{
    QImage opaque(4, 4, QImage::Format_ARGB32);
    opaque.fill(qRgba(10, 20, 30, 255));
    const QImage half = ImageWatermarkService::withOpacity(opaque, 0.5);
    QCOMPARE(half.pixel(0, 0), qRgba(10, 20, 30, 128)); // 127.5 rounds up
    // An opacity of 1 changes nothing, and neither does a value above 1 or one that is not a
    // number; both are treated as fully opaque.
    QCOMPARE(ImageWatermarkService::withOpacity(opaque, 1.0), opaque);
    QCOMPARE(ImageWatermarkService::withOpacity(opaque, 1.5), opaque);
    QCOMPARE(ImageWatermarkService::withOpacity(opaque, std::nan("")), opaque);

    // End to end: an RGBA file whose pixels are all opaque still fades.
    const QString main = picture("opacity/main.png", {200, 100}, qRgb(255, 255, 255));
    const QString mark = picture("opacity/mark.png", {50, 50}, qRgba(0, 0, 0, 255), true);
    // The mark is scaled to 0.25 of the main picture's width, 50 pixels, so it covers (0, 0) to
    // (49, 49). The first probe below lies inside it, the second outside.
    const auto result = ImageWatermarkService::writeImageWatermark(main, mark, 0.25, 0.5, WatermarkPosition::topLeft, 0,
                                                                   0, m_dir.filePath("opacity/out.png"), "_w");
    const QImage out = decoded(result);
    QCOMPARE(out.size(), QSize(200, 100));
    QCOMPARE(qRed(out.pixel(25, 25)), 127); // 255 x (1 - 128/255)
    QCOMPARE(out.pixel(60, 60), qRgb(255, 255, 255));
}

void TestImageWatermarkService::imageMarkWithoutAlphaKeepsCoverage()
{
    const QString main = picture("jpegmark/main.png", {200, 100}, qRgb(255, 255, 255));
    QImage markImage(40, 20, QImage::Format_RGB32);
    markImage.fill(qRgb(0, 0, 0));
    const QString mark = Fixtures::write(m_dir, "jpegmark/mark.jpg", RasterEncoder::jpeg(markImage, 95));
    // The mark comes from a JPEG, which has no alpha channel, and there the opacity of 0.3 has no
    // effect: the probes expect nearly black, while a faded mark would leave about 255 x 0.7 =
    // 178. The small tolerance allows for JPEG loss and scaling.
    const auto result = ImageWatermarkService::writeImageWatermark(main, mark, 0.5, 0.3, WatermarkPosition::bottomRight,
                                                                   10, 10, m_dir.filePath("jpegmark/out.png"), "_w");
    const QImage out = decoded(result);
    // 100 x 50 mark at (90, 40).
    QVERIFY(qRed(out.pixel(140, 65)) < 8);
    // Two pixels left of the mark the white is untouched; the next probe lies one pixel inside its
    // top left corner. Together they fix where the mark begins.
    QCOMPARE(out.pixel(88, 65), qRgb(255, 255, 255));
    QVERIFY(qRed(out.pixel(91, 41)) < 8);
}

void TestImageWatermarkService::tiledImageMark()
{
    const QString main = picture("tiled/main.png", {300, 120}, qRgb(255, 255, 255));
    const QString mark = picture("tiled/mark.png", {100, 50}, qRgb(0, 0, 255));
    // 100 / 300 of the main width keeps the mark at its own 100 by 50, so the tiles start at 10,
    // 120 and 230 across and at 10 and 70 down.
    const auto result = ImageWatermarkService::writeImageWatermark(
        main, mark, 100.0 / 300.0, 1.0, WatermarkPosition::tile, 10, 10, m_dir.filePath("tiled/out.png"), "_w");
    const QImage out = decoded(result);
    const QRgb blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    for (int x0 : {10, 120, 230})
        for (int y0 : {10, 70})
            QCOMPARE(out.pixel(x0, y0), blue);
    // Just before the margins. The two gap probes further down lie between tiles: columns 110 to
    // 119 and rows 60 to 69 stay white.
    QCOMPARE(out.pixel(9, 9), white);
    QCOMPARE(out.pixel(115, 30), white); // the 10-pixel gap
    QCOMPARE(out.pixel(50, 65), white);
    // The tile at (230, 70) would reach x 329, so only its first 70 columns are drawn.
    QCOMPARE(out.pixel(299, 119), blue); // the last row is cut off at the edge
}

void TestImageWatermarkService::namingAndFormat()
{
    const QString input = picture("naming/photo.png", {60, 40}, qRgb(10, 10, 10));
    const auto first = ImageWatermarkService::writeTextWatermark(input, "A", 0xFFFFFFFF, 14, WatermarkPosition::center,
                                                                 0, 0, false, std::nullopt, "_watermarked");
    // The suffix goes between the base name and the extension. Comparing the optional itself makes
    // a run without a path fail here instead of being dereferenced.
    QCOMPARE(first.outputPath, m_dir.filePath("naming/photo_watermarked.png"));
    const auto second = ImageWatermarkService::writeTextWatermark(input, "A", 0xFFFFFFFF, 14, WatermarkPosition::center,
                                                                  0, 0, false, std::nullopt, "_watermarked");
    // The first run's file is kept; the second takes the next free number.
    QCOMPARE(second.outputPath, m_dir.filePath("naming/photo_watermarked_1.png"));

    // PNG content under a .jpg name decodes; the output follows the name, so it is JPEG.
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(qRgb(200, 0, 0));
    const QString disguised = Fixtures::write(m_dir, "naming/disguised.jpg", RasterEncoder::png(image, 1));
    const auto third = ImageWatermarkService::writeTextWatermark(
        disguised, "A", 0xFFFFFFFF, 14, WatermarkPosition::center, 0, 0, false, std::nullopt, "_w");
    QCOMPARE(third.outputPath, m_dir.filePath("naming/disguised_w.jpg"));
    // A JPEG stream starts with the bytes FF D8, so this looks at the content and not just at the
    // name.
    QCOMPARE(Fixtures::read(*third.outputPath).left(2), QByteArray("\xFF\xD8"));
}

void TestImageWatermarkService::failures()
{
    const QString missing = m_dir.filePath("failures/none.png");
    const QString garbage = Fixtures::write(m_dir, "failures/garbage.png", "not a picture");
    const QString good = picture("failures/good.png", {20, 20}, qRgb(1, 2, 3));
    const auto text = [&](const QString &path) {
        return ImageWatermarkService::writeTextWatermark(path, "x", 0xFFFFFFFF, 14, WatermarkPosition::center, 0, 0,
                                                         false, std::nullopt, "_w");
    };
    // Takes both paths, so that either the main picture or the mark can be the bad one.
    const auto image = [&](const QString &main, const QString &mark) {
        return ImageWatermarkService::writeImageWatermark(main, mark, 0.2, 1, WatermarkPosition::center, 0, 0,
                                                          std::nullopt, "_w");
    };
    QCOMPARE(text(missing), ImageWatermarkResult::failure(QStringLiteral("输入文件不存在: ") + missing));
    QCOMPARE(text(garbage), ImageWatermarkResult::failure(QStringLiteral("Cannot parse image file")));
    // The picture variant names the side at fault: the main picture and the mark have separate
    // messages, both for a missing file and for one that cannot be decoded.
    QCOMPARE(image(missing, good), ImageWatermarkResult::failure(QStringLiteral("输入文件不存在: ") + missing));
    QCOMPARE(image(good, missing), ImageWatermarkResult::failure(QStringLiteral("水印图片不存在: ") + missing));
    QCOMPARE(image(garbage, good), ImageWatermarkResult::failure(QStringLiteral("无法解析主图")));
    QCOMPARE(image(good, garbage), ImageWatermarkResult::failure(QStringLiteral("无法解析水印图片")));
    QCOMPARE(Fixtures::files(m_dir).filter("_w").size(), 0);
}

APP_TEST(TestImageWatermarkService)
#include "test_image_watermark_service.moc"
