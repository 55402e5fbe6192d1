/*
 * Checks how a list of picture layers is composed into one PNG: placement, blending, clipping,
 * skipped layers, output names and animated bases. Input pictures are generated into a temporary
 * directory, described as layers and passed to OverlayActions::doOverlay; the written file is read
 * back, deleted and decoded, so that both pixels and raw PNG bytes can be compared. The first
 * layer of a list acts as the base and sets the canvas size. Generated pictures share one
 * directory and one counter, which keeps their names apart from test to test.
 */
#include "base/errors.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "core/raster/raster_image.h"
#include "features/image_tools/data/services/overlay/overlay_actions.h"
#include "support/app_test.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageReader>
#include <QtTest/QtTest>

class TestOverlayActions final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void offsets_data();
    void offsets();
    void blending();
    void colourTypeFollowsBaseOpacity_data();
    void colourTypeFollowsBaseOpacity();
    void largerLayerIsClippedNotSqueezed();
    void skippedAndFailingLayers();
    void naming();
    void animatedBase();

private:
    QString picture(QSize size, QRgb colour, const char *format = "png");
    OverlayImage layer(const QString &path, double opacity = 1.0, bool visible = true) const;
    QImage run(const QList<OverlayImage> &layers, const QString &position = QStringLiteral("center"),
               QByteArray *bytes = nullptr);
    // Holds the inputs under in/ and the results of run under out/; the whole tree goes when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    // Grows by one per generated picture, so two pictures made in one expression get different
    // file names.
    int m_count = 0;
};

QString TestOverlayActions::picture(QSize size, QRgb colour, const char *format)
{
    // A colour below full alpha needs ARGB32, as RGB32 would lose its transparency in the fill.
    QImage image(size, qAlpha(colour) == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(colour));
    // Any format other than jpg is encoded as PNG, whatever extension it puts in the file name.
    const bool jpeg = qstrcmp(format, "jpg") == 0;
    return Fixtures::write(m_dir, QStringLiteral("in/%1.%2").arg(m_count++).arg(QLatin1String(format)),
                           jpeg ? RasterEncoder::jpeg(image, 95) : RasterEncoder::png(image, 1));
}

OverlayImage TestOverlayActions::layer(const QString &path, double opacity, bool visible) const
{
    return {path, QFileInfo(path).fileName(), 0, 0, opacity, visible};
}

// Gives a null image when the written file cannot be decoded. Exceptions from doOverlay pass
// through, which the failure tests rely on.
QImage TestOverlayActions::run(const QList<OverlayImage> &layers, const QString &position, QByteArray *bytes)
{
    // The first argument is the message a FormatError carries when the base cannot be decoded;
    // skippedAndFailingLayers compares it.
    const QString written = OverlayActions::doOverlay(QStringLiteral("无法解析图片"), position, layers,
                                                      m_dir.filePath(QStringLiteral("out")), QStringLiteral("_t"));
    const QByteArray data = Fixtures::read(written);
    // Keeps out/ empty between runs, so that each run finds its name free and
    // skippedAndFailingLayers can require an empty directory at its end.
    QFile::remove(written);
    if (bytes)
        *bytes = data;
    const auto decoded = RasterDecoder::decode(data);
    return decoded ? decoded->image : QImage();
}

// An offset comes from canvas minus layer: nothing at the near edge, the whole difference at the
// far edge, half of it in the middle. For left, 200x120 less 60x40 leaves (140, 80), so x is 0 and
// y is 40.
void TestOverlayActions::offsets_data()
{
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QSize>("layer");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QPointF>("offset");
    QTest::newRow("topRight") << QSize(200, 120) << QSize(60, 40) << "topRight" << QPointF(140, 0);
    QTest::newRow("left") << QSize(200, 120) << QSize(60, 40) << "left" << QPointF(0, 40);
    QTest::newRow("bottom") << QSize(200, 120) << QSize(60, 40) << "bottom" << QPointF(70, 80);
    // An unknown position falls back to the centre: (140 / 2, 80 / 2).
    QTest::newRow("unknown") << QSize(200, 120) << QSize(60, 40) << "middle" << QPointF(70, 40);
    // Halves are kept at this stage, (61 - 20) / 2 = 20.5; blending checks the cut to whole
    // pixels.
    QTest::newRow("odd centre") << QSize(61, 41) << QSize(20, 20) << "center" << QPointF(20.5, 10.5);
    // A layer wider than the canvas gets a negative offset, 200 - 300 = -100, so the right edges
    // still meet.
    QTest::newRow("wider bottomRight") << QSize(200, 120) << QSize(300, 50) << "bottomRight" << QPointF(-100, 70);
    QTest::newRow("same size") << QSize(80, 80) << QSize(80, 80) << "bottomLeft" << QPointF(0, 0);
    QTest::newRow("no pixels") << QSize(100, 100) << QSize() << "topLeft" << QPointF(0, 0);
}

void TestOverlayActions::offsets()
{
    QFETCH(QSize, canvas);
    QFETCH(QSize, layer);
    QFETCH(QString, position);
    QFETCH(QPointF, offset);
    // A default QSize is (-1, -1), so the row without pixels is passed as 0x0.
    const QSize pixels = layer.isValid() ? layer : QSize(0, 0);
    QCOMPARE(OverlayActions::calculateOffset(canvas, pixels, position), offset);
}

void TestOverlayActions::blending()
{
    // 61x41 with 20x20 at the centre: 20.5 and 10.5 are cut to (20, 10).
    QImage out = run({layer(picture({61, 41}, qRgb(0, 0, 0))), layer(picture({20, 20}, qRgb(255, 255, 255)))});
    // White covers x 20 to 39 and y 10 to 29; the four probes sit just inside and just outside two
    // opposite corners.
    QCOMPARE(out.pixel(20, 10), qRgb(255, 255, 255));
    QCOMPARE(out.pixel(19, 10), qRgb(0, 0, 0));
    QCOMPARE(out.pixel(39, 29), qRgb(255, 255, 255));
    QCOMPARE(out.pixel(40, 30), qRgb(0, 0, 0));

    // Over a hidden base the colour stays white: straight alpha, not premultiplied.
    out = run(
        {layer(picture({10, 10}, qRgb(0, 0, 255)), 1.0, false), layer(picture({10, 10}, qRgb(255, 255, 255)), 0.5)});
    // 0.5 x 255 = 127.5 becomes an alpha of 128.
    QCOMPARE(out.pixel(5, 5), qRgba(255, 255, 255, 128));

    out = run({layer(picture({10, 10}, qRgb(0, 0, 255))), layer(picture({10, 10}, qRgb(255, 0, 0)), 0.5)});
    const QRgb mixed = out.pixel(5, 5);
    QVERIFY2(qAbs(qRed(mixed) - 128) <= 1 && qGreen(mixed) == 0 && qAbs(qBlue(mixed) - 127) <= 1,
             qPrintable(QString::number(mixed, 16)));
    QCOMPARE(qAlpha(mixed), 255);

    // A half-transparent layer over a half-transparent canvas.
    out = run({layer(picture({4, 4}, qRgba(0, 0, 255, 255)), 0.5), layer(picture({4, 4}, qRgba(255, 0, 0, 128)))});
    const QRgb both = out.pixel(1, 1);
    QCOMPARE(qAlpha(both), 191); // 128 + 128 x 127 / 255
    // Red lies on top with 128 of the 191, which leaves about 64 for the blue below.
    QVERIFY(qRed(both) > qBlue(both));
}

// Colour types are those of the PNG header: 2 is RGB, 6 is RGB with alpha. A base that is hidden
// or below full opacity needs the alpha channel; 0.6 x 255 = 153.
void TestOverlayActions::colourTypeFollowsBaseOpacity_data()
{
    QTest::addColumn<double>("opacity");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("colourType");
    QTest::addColumn<int>("alpha");
    QTest::newRow("opaque") << 1.0 << true << 2 << 255;
    QTest::newRow("60 %") << 0.6 << true << 6 << 153;
    QTest::newRow("hidden") << 1.0 << false << 6 << 0;
}

void TestOverlayActions::colourTypeFollowsBaseOpacity()
{
    QFETCH(double, opacity);
    QFETCH(bool, visible);
    QFETCH(int, colourType);
    QFETCH(int, alpha);
    // A JPEG has no alpha of its own, so transparency in the result can come only from the layer's
    // opacity or visibility.
    const QString base = picture({40, 30}, qRgb(40, 160, 90), "jpg");
    // The further layer is hidden, so the file is the base alone.
    QByteArray bytes;
    const QImage out = run({layer(base, opacity, visible), layer(picture({4, 4}, qRgb(255, 0, 0)), 1.0, false)},
                           QStringLiteral("center"), &bytes);
    // The colour type is byte 25 of a PNG: before it come 8 signature bytes, 8 for chunk length
    // and type, 8 for width and height and 1 for bit depth.
    QCOMPARE(int(quint8(bytes.at(25))), colourType);
    QCOMPARE(qAlpha(out.pixel(20, 15)), alpha);
}

void TestOverlayActions::largerLayerIsClippedNotSqueezed()
{
    QImage wide(200, 50, QImage::Format_RGB32);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 50; ++y)
            wide.setPixel(x, y, qRgb(x, 0, 0));
    const QString layerPath = Fixtures::write(m_dir, QStringLiteral("in/wide.png"), RasterEncoder::png(wide, 1));
    const QImage out = run({layer(picture({100, 100}, qRgb(0, 0, 255))), layer(layerPath)});
    // Centring 200x50 on 100x100 gives the offset (-50, 25): canvas column x shows layer column x
    // + 50, and the layer fills rows 25 to 74.
    for (int x = 0; x < 100; ++x) {
        QCOMPARE(out.pixel(x, 25), qRgb(x + 50, 0, 0));
        QCOMPARE(out.pixel(x, 74), qRgb(x + 50, 0, 0));
        QCOMPARE(out.pixel(x, 24), qRgb(0, 0, 255));
        QCOMPARE(out.pixel(x, 75), qRgb(0, 0, 255));
    }
}

void TestOverlayActions::skippedAndFailingLayers()
{
    const QString base = picture({20, 20}, qRgb(0, 0, 255));
    const QString junk = Fixtures::write(m_dir, QStringLiteral("in/junk.png"), "not a picture");
    const QString gone = m_dir.filePath(QStringLiteral("in/gone.png"));

    // An undecodable layer is skipped, a missing one at opacity 0 is never read.
    QImage out = run({layer(base), layer(junk), layer(gone, 0.0), layer(picture({2, 2}, qRgb(255, 0, 0)))});
    QCOMPARE(out.pixel(10, 10), qRgb(255, 0, 0));
    QCOMPARE(out.pixel(0, 0), qRgb(0, 0, 255));

    // At full opacity the missing file is read, and its failure ends the run instead of being
    // skipped.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, run({layer(base), layer(gone)}));
    QVERIFY_THROWS_EXCEPTION(ArgumentError, run({}));
    try {
        // The base cannot be passed over like a later layer, even though a readable picture
        // follows it.
        run({layer(junk), layer(base)});
        QFAIL("an undecodable base must fail");
    } catch (const FormatError &error) {
        QCOMPARE(error.message(), QStringLiteral("无法解析图片"));
    }
    QVERIFY(QDir(m_dir.filePath(QStringLiteral("out"))).isEmpty());
}

void TestOverlayActions::naming()
{
    QTemporaryDir out;
    const QList<OverlayImage> layers{layer(picture({8, 8}, qRgb(1, 2, 3))), layer(picture({2, 2}, qRgb(9, 9, 9)))};
    const auto write = [&](const QString &suffix) {
        return QFileInfo(OverlayActions::doOverlay({}, QStringLiteral("center"), layers, out.path(), suffix))
            .fileName();
    };
    QCOMPARE(write(QStringLiteral("_v2")), QStringLiteral("overlay_v2.png"));
    QCOMPARE(write(QStringLiteral("_overlay")), QStringLiteral("overlay_overlay.png"));
    // Results stay in this test's own directory, so the repeated suffix finds its name taken and
    // gets a number.
    QCOMPARE(write(QStringLiteral("_overlay")), QStringLiteral("overlay_overlay_1.png"));
    QCOMPARE(write(QStringLiteral("-final")), QStringLiteral("overlay-final.png"));
    // The lambda returns the last part of the path, so a suffix with a slash shows only what
    // follows it.
    QCOMPARE(write(QStringLiteral("a/b")), QStringLiteral("b.png"));
}

void TestOverlayActions::animatedBase()
{
    QList<RasterFrame> frames;
    for (const QRgb colour : {qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(255, 255, 0)}) {
        QImage frame(16, 16, QImage::Format_RGB32);
        frame.fill(colour);
        frames.append({frame, 100});
    }
    const QString base = Fixtures::write(m_dir, QStringLiteral("in/anim.gif"), RasterEncoder::gif(frames, 0));
    QByteArray bytes;
    const QImage first = run({layer(base), layer(picture({4, 4}, qRgb(255, 0, 0)))}, QStringLiteral("topLeft"), &bytes);
    const QList<QByteArray> chunks = Fixtures::pngChunkTypes(bytes);
    // Each frame of an animated PNG has an fcTL chunk, but the first frame's pixels sit in IDAT
    // and only later ones in fdAT, hence 3 against 2. Index 1 places acTL directly after the
    // header chunk.
    QCOMPARE(chunks.count("fcTL"), 3);
    QCOMPARE(chunks.count("fdAT"), 2);
    QCOMPARE(chunks.indexOf("acTL"), 1);
    // The first frame carries the composition.
    QCOMPARE(first.pixel(0, 0), qRgb(255, 0, 0));
    // The first frame is blue, so a red value of 0 here shows that the layer stayed in its corner.
    QCOMPARE(qRed(first.pixel(10, 10)), 0);

    // Qt's reader plays the animated PNG back frame by frame.
    QBuffer buffer(&bytes);
    // The buffer reads the array in place, so bytes must stay unchanged until the reader is done.
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage frame;
    QVERIFY(reader.read(&frame));
    QCOMPARE(frame.pixel(0, 0), qRgb(255, 0, 0));

    // One readable frame gives one frame.
    run({layer(picture({16, 16}, qRgb(5, 5, 5))), layer(picture({4, 4}, qRgb(255, 0, 0)))}, QStringLiteral("center"),
        &bytes);
    QVERIFY(!Fixtures::pngChunkTypes(bytes).contains("acTL"));
}

APP_TEST(TestOverlayActions)
#include "test_overlay_actions.moc"
