/*
 * Holds JpegRecode::recode to the general path: for a JPEG it takes, its bytes must equal those of
 * a whole decode followed by RasterEncoder::jpeg. The helper decodedThenEncoded builds that
 * reference with the same quality, orientation choice and paint callback. For input that recode
 * does not take, the result must be an empty optional.
 */
#include "core/raster/image_containers.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/jpeg_recode.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

namespace {

// What the general path writes: a whole decode, then the encoder.
QByteArray decodedThenEncoded(const QByteArray &bytes, int quality, bool applyOrientation,
                              const std::function<void(QImage &)> &paint = {})
{
    RasterDecodeOptions options;
    options.applyOrientation = applyOrientation;
    // Input that does not decode gives an empty array, which sameBytesAsDecodeThenEncode rules out
    // before it compares.
    std::optional<RasterImage> decoded = RasterDecoder::decode(bytes, options);
    if (!decoded)
        return {};
    // The default argument is an empty std::function, which tests false and must not be called.
    if (paint)
        paint(decoded->image);
    // The profile found by the decoder goes back in, otherwise the reference for the row with an
    // ICC profile would lack it.
    return RasterEncoder::jpeg(decoded->image, quality, decoded->metadata.iccProfile);
}

// Tall enough for several decode bands.
const QImage &tallPhoto()
{
    // Built on first use and kept for the whole run, so the tests share one picture and the
    // returned reference stays valid.
    static const QImage photo = Fixtures::photo(700, 2600);
    return photo;
}

} // namespace

class TestJpegRecode final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameBytesAsDecodeThenEncode_data();
    void sameBytesAsDecodeThenEncode();
    void paintLandsBeforeItsRowsAreEncoded_data();
    void paintLandsBeforeItsRowsAreEncoded();
    void leavesOtherInputToTheGeneralPath_data();
    void leavesOtherInputToTheGeneralPath();
};

void TestJpegRecode::sameBytesAsDecodeThenEncode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("applyOrientation");
    const QByteArray tall = Fixtures::jpeg(tallPhoto(), 92);
    QTest::newRow("tall q80") << tall << 80 << true;
    QTest::newRow("tall q100") << tall << 100 << true;
    // Neither side is a multiple of 8 or 16 (37 = 2 x 16 + 5, 19 = 16 + 3), so the right and
    // bottom blocks are only partly filled.
    QTest::newRow("small q60") << Fixtures::jpeg(Fixtures::photo(37, 19), 90) << 60 << true;
    QTest::newRow("with icc") << Fixtures::jpeg(Fixtures::photo(300, 1200), 90, Fixtures::iccBlob()) << 85 << true;
    QTest::newRow("greyscale") << Fixtures::viaQt(tallPhoto().convertToFormat(QImage::Format_Grayscale8), "jpeg") << 90
                               << true;
    // Kept in stored order: the orientation is not applied, so it is taken.
    QTest::newRow("turned, left as stored")
        << Fixtures::jpegWithExif(tall, Fixtures::exifWithOrientation(6)) << 90 << false;
}

void TestJpegRecode::sameBytesAsDecodeThenEncode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, quality);
    QFETCH(bool, applyOrientation);
    const std::optional<JpegRecode::Result> recoded =
        JpegRecode::recode(bytes, {.quality = quality, .applyOrientation = applyOrientation});
    QVERIFY(recoded);
    const QByteArray expected = decodedThenEncoded(bytes, quality, applyOrientation);
    QVERIFY(!expected.isEmpty());
    RasterDecodeOptions options;
    options.applyOrientation = applyOrientation;
    // For the turned row this also proves that the stored 700 x 2600 was kept, where an upright
    // picture would be 2600 x 700.
    QCOMPARE(recoded->size, RasterDecoder::decode(bytes, options)->image.size());
    QVERIFY2(recoded->bytes == expected, "recoded bytes differ from decode + encode");
}

void TestJpegRecode::paintLandsBeforeItsRowsAreEncoded_data()
{
    QTest::addColumn<int>("top"); // of the painted block
    QTest::newRow("near the bottom") << 2500;
    QTest::newRow("middle") << 1300;
    QTest::newRow("top") << 0;
}

void TestJpegRecode::paintLandsBeforeItsRowsAreEncoded()
{
    QFETCH(int, top);
    const QByteArray bytes = Fixtures::jpeg(tallPhoto(), 92);
    // The block is addressed by rows of the whole picture, in both paths. Its colours depend only
    // on x and y, so a block shifted by some rows would change the bytes.
    const auto paint = [top](QImage &image) {
        for (int y = top; y < std::min(image.height(), top + 90); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 100; x < 400; ++x)
                row[x] = qRgb(255, 0, (x + y) & 255);
        }
    };
    // The callback paintFrom names the first row that paint will touch. Rows from there down must
    // wait for the paint, while those above may be encoded earlier; with top = 0 nothing may go
    // ahead.
    const std::optional<JpegRecode::Result> recoded =
        JpegRecode::recode(bytes, {.quality = 90, .paintFrom = [top](QSize) { return top; }, .paint = paint});
    QVERIFY(recoded);
    QVERIFY2(recoded->bytes == decodedThenEncoded(bytes, 90, true, paint), "painted rows encoded before the paint");
    // Shows that the block really changes the file, so the equality above cannot hold for a recode
    // that ignored the paint.
    QVERIFY(recoded->bytes != decodedThenEncoded(bytes, 90, true));
}

void TestJpegRecode::leavesOtherInputToTheGeneralPath_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray jpeg = Fixtures::jpeg(Fixtures::photo(64, 48));
    // The same orientation is accepted in the other table with applyOrientation set to false; here
    // the default options apply.
    QTest::newRow("turned upright") << Fixtures::jpegWithExif(jpeg, Fixtures::exifWithOrientation(6));
    QTest::newRow("png") << Fixtures::png(Fixtures::photo(64, 48));
    // The remaining two thirds still begin like a JPEG but lack the end, so a look at the
    // signature is not enough to turn it down.
    QTest::newRow("cut off") << jpeg.left(jpeg.size() * 2 / 3);
    QTest::newRow("text") << QByteArray("not a picture");
}

void TestJpegRecode::leavesOtherInputToTheGeneralPath()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!JpegRecode::recode(bytes, {}));
}

APP_TEST(TestJpegRecode)
#include "test_jpeg_recode.moc"
