/*
 * Checks cropping, turning and mirroring of images against small pictures whose pixels are known
 * in advance. The rectangle and aspect-ratio arithmetic is called directly; the rest goes through
 * real files: a fixture is written to a temporary folder, a service makes an output file from it,
 * and that file is decoded again and compared by pixel, size, format or name. Slots ending in
 * _data fill a table, and the slot without that ending runs once per row. The 3 by 2 fixture is
 * written once before the tests and read by the exact-pixel ones.
 */
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "features/image_tools/data/services/transform/image_crop_service.h"
#include "features/image_tools/data/services/transform/image_rotate_service.h"
#include "support/app_test.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

// QTest stores column values by their meta-type, which is how pixelRect_data can hand this struct
// to pixelRect.
Q_DECLARE_METATYPE(NormalizedCropRect)

namespace {

// A failed decode becomes a null image, so the caller's comparison fails instead of an empty
// optional being dereferenced.
QImage imageAt(const QString &path)
{
    const auto decoded = RasterDecoder::decodeFile(path);
    return decoded ? decoded->image : QImage();
}

} // namespace

class TestImageTransformServices final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pixelRect_data();
    void pixelRect();
    void cropCopiesExactPixels();
    void cropNamesAndFormats();
    void cropCutsEveryGifFrame();
    void aspectRatio();
    void rotateRemapsExactly_data();
    void rotateRemapsExactly();
    void rotateRejectsAnglesFirst_data();
    void rotateRejectsAnglesFirst();
    void errors();

private:
    // Shared by all tests and deleted with the object. Each test that writes uses its own
    // subfolder, so a name it expects to be free is not taken by another test.
    QTemporaryDir m_dir;
    QString m_fixture; // 3x2 distinct colours, PNG
};

void TestImageTransformServices::initTestCase()
{
    m_fixture = Fixtures::write(m_dir, "fixture.png", Fixtures::png(Fixtures::distinct3x2()));
}

void TestImageTransformServices::pixelRect_data()
{
    QTest::addColumn<NormalizedCropRect>("rect");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QRect>("expected");
    // An origin on the far edge moves back until one pixel is left: 1.0 x 100 = 100 becomes 99,
    // and the width of 50 shrinks to 1.
    QTest::newRow("left 1.0") << NormalizedCropRect{1.0, 0, 0.5, 1} << QSize(100, 50) << QRect(99, 0, 1, 50);
    // The origin is 0.2 of each side, 20 and 10; an empty size grows to one pixel, so the result
    // always has an area here.
    QTest::newRow("width 0") << NormalizedCropRect{0.2, 0.2, 0, 0} << QSize(100, 50) << QRect(20, 10, 1, 1);
    // The origin is clamped to 0 before the size is applied: the full 0.5 of each side remains, 50
    // by 25, with nothing taken off for the part outside.
    QTest::newRow("negative origin") << NormalizedCropRect{-0.5, -1, 0.5, 0.5} << QSize(100, 50) << QRect(0, 0, 50, 25);
    // 0.9 asks for 90 by 45 pixels from (50, 25); only 50 by 25 are left there.
    QTest::newRow("past the edge") << NormalizedCropRect{0.5, 0.5, 0.9, 0.9} << QSize(100, 50) << QRect(50, 25, 50, 25);
    // 0.25 x 2 = 0.5 rounds to column 1, and the width is 0.5 x 2 = 1.
    QTest::newRow("half rounds up") << NormalizedCropRect{0.25, 0, 0.5, 1} << QSize(2, 1) << QRect(1, 0, 1, 1);
}

void TestImageTransformServices::pixelRect()
{
    QFETCH(NormalizedCropRect, rect);
    QFETCH(QSize, image);
    QFETCH(QRect, expected);
    QCOMPARE(ImageCropService::pixelRect(rect, image.width(), image.height()), expected);
}

void TestImageTransformServices::cropCopiesExactPixels()
{
    // On the 3 by 2 fixture this is column 1, row 1, two pixels wide and one high. PNG is
    // lossless, so the colours must match exactly.
    const auto result =
        ImageCropService::cropFile(m_fixture, m_dir.filePath("crop/out.png"), 90, {1.0 / 3, 0.5, 2.0 / 3, 0.5});
    // Has to precede the dereferences below, which need a successful result; it also prints the
    // service's own error.
    QVERIFY2(result.success, qPrintable(result.error.value_or("")));
    QCOMPARE(QSize(*result.width, *result.height), QSize(2, 1));
    const QImage out = imageAt(*result.outputPath);
    QCOMPARE(out.pixel(0, 0), Fixtures::distinctColour(1, 1));
    QCOMPARE(out.pixel(1, 0), Fixtures::distinctColour(2, 1));
}

void TestImageTransformServices::cropNamesAndFormats()
{
    const QString webp = Fixtures::write(m_dir, "names/photo.webp", Fixtures::viaQt(Fixtures::photo(20, 10), "webp"));
    // A .webp target is answered with PNG, in the name as well as in the content.
    auto result = ImageCropService::cropFile(webp, m_dir.filePath("names/photo_cropped.webp"), 90, {0, 0, 0.5, 1});
    QCOMPARE(*result.outputPath, m_dir.filePath("names/photo_cropped.png"));
    QCOMPARE(RasterDecoder::decodeFile(*result.outputPath)->format, QByteArray("png"));

    const QString jpg = Fixtures::write(m_dir, "names/shot.jpg", Fixtures::jpeg(Fixtures::photo(20, 10)));
    result = ImageCropService::cropFile(jpg, m_dir.filePath("names/shot_cropped.JPG"), 90, {0, 0, 1, 1});
    QCOMPARE(*result.outputPath, m_dir.filePath("names/shot_cropped.JPG"));
    // Without a target the name comes from the input plus _cropped. The .JPG written above does
    // not take this name, as long as the file system tells upper from lower case.
    result = ImageCropService::cropFile(jpg, std::nullopt, 90, {0, 0, 1, 1});
    QCOMPARE(*result.outputPath, m_dir.filePath("names/shot_cropped.jpg"));
    // Same call again: shot_cropped.jpg now exists, so the name gets a number instead of the file
    // being overwritten.
    result = ImageCropService::cropFile(jpg, std::nullopt, 90, {0, 0, 1, 1});
    QCOMPARE(*result.outputPath, m_dir.filePath("names/shot_cropped_1.jpg"));
}

void TestImageTransformServices::cropCutsEveryGifFrame()
{
    QList<RasterFrame> frames;
    for (int i = 0; i < 3; ++i) {
        QImage frame(8, 4, QImage::Format_RGB32);
        frame.fill(qRgb(0, 0, 0));
        // The red pixel sits at x 4, 5, 4 in the three frames, so a frame repeated in place of the
        // next one shows. The crop starts at (4, 2), which moves it to (i % 2, 0).
        frame.setPixel(4 + i % 2, 2, qRgb(255, 0, 0));
        frames.append({frame, 50});
    }
    const QString gif = Fixtures::write(m_dir, "gif/anim.gif", RasterEncoder::gif(frames, -1));
    const auto result = ImageCropService::cropFile(gif, std::nullopt, 90, {0.5, 0.5, 0.5, 0.5});
    QVERIFY(result.success);
    const auto out = RasterDecoder::decodeFile(*result.outputPath, {.allFrames = true});
    QVERIFY(out);
    QCOMPARE(out->frames.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(out->frames[i].image.size(), QSize(4, 2));
        QCOMPARE(out->frames[i].image.pixel(i % 2, 0), qRgb(255, 0, 0));
    }
}

void TestImageTransformServices::aspectRatio()
{
    // The height stays, the width halves to 0.4, and the 0.4 given up is split between both sides:
    // left becomes 0.1 + 0.2 = 0.3.
    NormalizedCropRect r = ImageCropService::applyAspectRatio(500, 1000, {0.1, 0.1, 0.8, 0.8}, 1.0);
    QCOMPARE(r.height, 0.8);
    QVERIFY(qFuzzyCompare(r.width, 0.4));
    QVERIFY(qFuzzyCompare(r.left, 0.3));
    QVERIFY(qFuzzyCompare(r.top, 0.1));
    // Wider target keeps the width and loses height around the centre, also at the right border.
    r = ImageCropService::applyAspectRatio(1000, 1000, {0.5, 0.2, 0.5, 0.6}, 2.0);
    QCOMPARE(r.width, 0.5);
    QVERIFY(qFuzzyCompare(r.height, 0.25));
    QCOMPARE(r.left, 0.5);
    // 0.2 + (0.6 - 0.25) / 2 = 0.375.
    QVERIFY(qFuzzyCompare(r.top, 0.375));
}

void TestImageTransformServices::rotateRemapsExactly_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<bool>("flipH");
    QTest::addColumn<bool>("flipV");
    // Bit 0 of flips is the horizontal mirror, bit 1 the vertical one. Angle 0 without a mirror is
    // left out, which gives 15 rows.
    for (int angle : {0, 90, 180, 270})
        for (int flips = 0; flips < 4; ++flips)
            if (angle || flips)
                QTest::addRow("%d h%d v%d", angle, flips & 1, flips >> 1)
                    << angle << bool(flips & 1) << bool(flips >> 1);
}

void TestImageTransformServices::rotateRemapsExactly()
{
    QFETCH(int, angle);
    QFETCH(bool, flipH);
    QFETCH(bool, flipV);
    const auto result =
        ImageRotateService::transformFile(m_fixture, m_dir.filePath("rot/out.png"), angle, flipH, flipV, 90);
    QVERIFY(result.success);
    const QImage out = imageAt(*result.outputPath);
    const int W = 3, H = 2;
    const bool quarter = angle % 180 != 0;
    QCOMPARE(out.size(), quarter ? QSize(H, W) : QSize(W, H));
    QCOMPARE(QSize(*result.width, *result.height), out.size());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            // Undo the mirrors (they act on the turned picture), then the turn.
            const int tx = flipH ? out.width() - 1 - x : x;
            const int ty = flipV ? out.height() - 1 - y : y;
            // Angles turn clockwise: at 90 the bottom left source pixel lands top left. With flipH
            // as well, output (0, 0) gives tx = 2 - 1 - 0 = 1 and ty = 0, so the source is (0, 2 -
            // 1 - 1) = (0, 0).
            QPoint source;
            switch (angle) {
            case 90:
                source = {ty, H - 1 - tx};
                break;
            case 180:
                source = {W - 1 - tx, H - 1 - ty};
                break;
            case 270:
                source = {W - 1 - ty, tx};
                break;
            default:
                source = {tx, ty};
            }
            QCOMPARE(out.pixel(x, y), Fixtures::distinctColour(source.x(), source.y()));
        }
}

void TestImageTransformServices::rotateRejectsAnglesFirst_data()
{
    QTest::addColumn<int>("angle");
    QTest::newRow("360") << 360;
    QTest::newRow("-90") << -90;
    QTest::newRow("45") << 45;
}

void TestImageTransformServices::rotateRejectsAnglesFirst()
{
    QFETCH(int, angle);
    // Both the angle and the path are bad, and the angle must be the one reported. 360 and -90 are
    // refused too, not reduced to 0 and 270.
    const auto result = ImageRotateService::transformFile("/nonexistent.png", std::nullopt, angle, false, false, 90);
    QCOMPARE(result, ImageRotateResult::failure(QStringLiteral("仅支持 0、90、180、270 度旋转")));
}

void TestImageTransformServices::errors()
{
    QCOMPARE(ImageCropService::cropFile("/nonexistent.png", std::nullopt, 90, {}),
             ImageCropResult::failure(QStringLiteral("输入文件不存在: /nonexistent.png")));
    QCOMPARE(ImageRotateService::transformFile("/nonexistent.png", std::nullopt, 90, false, false, 90),
             ImageRotateResult::failure(QStringLiteral("输入文件不存在: /nonexistent.png")));
    // The file exists and has a .png name, so it gets past the existence check and fails in
    // decoding.
    const QString text = Fixtures::write(m_dir, "err/t.png", "plain text");
    QCOMPARE(ImageCropService::cropFile(text, std::nullopt, 90, {}),
             ImageCropResult::failure(QStringLiteral("无法解析图片")));
    QCOMPARE(ImageRotateService::transformFile(text, std::nullopt, 90, false, false, 90),
             ImageRotateResult::failure(QStringLiteral("无法解析图片")));
    // The failed runs above left no output next to the input.
    QCOMPARE(QDir(m_dir.filePath("err")).entryList(QDir::Files), QStringList{"t.png"});
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
APP_TEST(TestImageTransformServices)
#include "test_image_transform_services.moc"
