/*
 * Checks that rewriting a picture without its metadata drops the private segments but keeps the
 * colour profile and the pixels. The tests write fixture pictures into a temporary folder, call
 * ImageMetadataRemoveService::removeFromFile on them, then read the written file back to look at
 * its JPEG markers or PNG chunks, its decoded pixels, its format and its name. initTestCase has to
 * run first, as QtTest arranges, because it creates the JPEG that m_rich points to. A slot ending
 * in _data feeds its rows to the slot of the same name.
 */
#include "core/file/file_write_error.h"
#include "core/raster/image_containers.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "features/image_tools/data/services/image_compress_service.h"
#include "features/image_tools/data/services/image_metadata_remove_service.h"
#include "features/image_tools/data/services/image_resize_service.h"
#include "support/app_test.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <cerrno>

namespace {

QList<quint8> markersOf(const QString &path)
{
    return Fixtures::jpegMarkers(Fixtures::read(path));
}

} // namespace

class TestImageMetadataRemoveService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void jpegLosesPrivateSegments_data();
    void jpegLosesPrivateSegments();
    void iccOnlyWhenInputHadIt();
    void pngDropsTextAndExif();
    void pngOrientationTransposes_data();
    void pngOrientationTransposes();
    void orientationAsEveryTool_data();
    void orientationAsEveryTool();
    void names_data();
    void names();
    void errors();

private:
    QTemporaryDir m_dir;
    QString m_rich; // 40x30 stored, orientation 6, GPS, comment, XMP, IPTC, ICC
};

void TestImageMetadataRemoveService::initTestCase()
{
    // The sides differ, so a quarter turn shows in the size alone: 40x30 as stored becomes 30x40
    // upright.
    QImage stored(40, 30, QImage::Format_RGB32);
    stored.fill(Qt::white);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            stored.setPixel(x, y, qRgb(0, 0, 0));
    const QByteArray rich = Fixtures::jpegWithRichMetadata(Fixtures::jpeg(stored, 95, Fixtures::iccBlob()), 6);
    // The fixture really carries what the tool must remove.
    const QList<quint8> markers = Fixtures::jpegMarkers(rich);
    // E1 holds EXIF and XMP, FE the comment, ED the IPTC data and E2 the ICC profile. Were one
    // missing here, the later check that it is gone would pass without proving anything.
    QVERIFY(markers.contains(0xE1) && markers.contains(0xFE) && markers.contains(0xED) && markers.contains(0xE2));
    QCOMPARE(exifOrientation(extractExif(rich, "jpeg")), 6);
    m_rich = Fixtures::write(m_dir, "in/rich.jpg", rich);
}

void TestImageMetadataRemoveService::jpegLosesPrivateSegments_data()
{
    QTest::addColumn<bool>("keepOrientation");
    QTest::addColumn<QSize>("size");
    QTest::newRow("upright") << true << QSize(30, 40);
    QTest::newRow("stored order") << false << QSize(40, 30);
}

void TestImageMetadataRemoveService::jpegLosesPrivateSegments()
{
    QFETCH(bool, keepOrientation);
    QFETCH(QSize, size);
    const auto result =
        ImageMetadataRemoveService::removeFromFile(m_rich, 90, keepOrientation, m_dir.filePath("out"), "_clean");
    QVERIFY2(result.success, qPrintable(result.error.value_or("")));
    QCOMPARE(QSize(*result.width, *result.height), size);
    const QList<quint8> markers = markersOf(*result.outputPath);
    // value() gives 0 past the end of the list, so an empty file fails the comparison instead of
    // being read out of range.
    QCOMPARE(markers.value(0), quint8(0xD8));
    QCOMPARE(markers.value(1), quint8(0xE0)); // JFIF
    QVERIFY(!markers.contains(0xE1));         // no EXIF, no XMP
    QVERIFY(!markers.contains(0xFE));
    QVERIFY(!markers.contains(0xED));
    QVERIFY(markers.contains(0xE2));
    // The marker alone could carry a changed profile, so its content is compared as well.
    QCOMPARE(extractIccProfile(Fixtures::read(*result.outputPath), "jpeg"), Fixtures::iccBlob());
    const QImage out = RasterDecoder::decodeFile(*result.outputPath)->image;
    // Upright, the dark block covers x 22 to 29 and y 0 to 7, so (27, 2) lies inside it; in stored
    // order it covers 0 to 7 both ways, which takes in (2, 2). The limit of 60 leaves room for
    // JPEG loss.
    QCOMPARE(out.size(), size);
    // The dark stored corner: top right when turned upright, top left otherwise.
    QVERIFY(qGray(out.pixel(keepOrientation ? 27 : 2, 2)) < 60);
    // Byte for byte what a whole decode encoded again gives.
    RasterDecodeOptions options;
    // The reference needs the same orientation choice, quality and profile as the call to the
    // service, or the bytes could not match.
    options.applyOrientation = keepOrientation;
    const std::optional<RasterImage> whole = RasterDecoder::decode(Fixtures::read(m_rich), options);
    QVERIFY(whole);
    QVERIFY(Fixtures::read(*result.outputPath) == RasterEncoder::jpeg(whole->image, 90, Fixtures::iccBlob()));
    // Both rows ask for the same output name, so the file is removed to leave that name free for
    // the second row.
    QFile::remove(*result.outputPath);
}

void TestImageMetadataRemoveService::iccOnlyWhenInputHadIt()
{
    // No profile goes into this JPEG, so an E2 marker in the result would have been added by the
    // service.
    const QString plain = Fixtures::write(m_dir, "in/plain.jpg",
                                          Fixtures::jpegWithRichMetadata(Fixtures::jpeg(Fixtures::photo(20, 10)), 1));
    const auto result = ImageMetadataRemoveService::removeFromFile(plain, 90, true, m_dir.filePath("out"), "_clean");
    QVERIFY(result.success);
    const QList<quint8> markers = markersOf(*result.outputPath);
    QVERIFY(!markers.contains(0xE2));
    QVERIFY(!markers.contains(0xE1));
}

void TestImageMetadataRemoveService::pngDropsTextAndExif()
{
    // The lengths are given because the data has zero bytes inside, where a plain C string would
    // end: "Software" 8, the separator 1 and "SecretTool" 10 make 19. In iTXt the five zeros are
    // the separator, two compression bytes and the ends of two empty strings, so 6 + 5 + 2 make
    // 13.
    const QByteArray png = Fixtures::pngWithChunks(Fixtures::png(Fixtures::photo(12, 8), Fixtures::iccBlob()),
                                                   {{"tEXt", QByteArray("Software\0SecretTool", 19)},
                                                    {"iTXt", QByteArray("Author\0\0\0\0\0Me", 13)},
                                                    {"tIME", QByteArray("\x07\xE8\x01\x02\x03\x04\x05", 7)},
                                                    {"eXIf", Fixtures::exifWithOrientation(1)}});
    const QString input = Fixtures::write(m_dir, "in/text.png", png);
    const auto result = ImageMetadataRemoveService::removeFromFile(input, 90, false, m_dir.filePath("out"), "_clean");
    QVERIFY(result.success);
    // Comparing the whole list also catches a chunk that the service adds by itself. A PNG needs
    // IDAT too, but the helper called with false leaves it out of the list.
    QCOMPARE(Fixtures::pngChunkTypes(Fixtures::read(*result.outputPath), false),
             (QList<QByteArray>{"IHDR", "iCCP", "IEND"}));
    QVERIFY(!Fixtures::read(*result.outputPath).contains("SecretTool"));
}

void TestImageMetadataRemoveService::pngOrientationTransposes_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("keepOrientation");
    QTest::newRow("5 kept") << 5 << true;
    QTest::newRow("7 kept") << 7 << true;
    QTest::newRow("5 ignored") << 5 << false;
}

void TestImageMetadataRemoveService::pngOrientationTransposes()
{
    QFETCH(int, orientation);
    QFETCH(bool, keepOrientation);
    const QByteArray png = Fixtures::pngWithChunks(Fixtures::png(Fixtures::distinct3x2()),
                                                   {{"eXIf", Fixtures::exifWithOrientation(orientation)}});
    const QString input = Fixtures::write(m_dir, QStringLiteral("in/o%1.png").arg(orientation), png);
    // The two rows for orientation 5 share the input name and the output folder, and the empty
    // suffix does not tell them apart, so the written path is taken from the result.
    const auto result =
        ImageMetadataRemoveService::removeFromFile(input, 90, keepOrientation, m_dir.filePath("orient"), "");
    QVERIFY(result.success);
    const QImage out = RasterDecoder::decodeFile(*result.outputPath)->image;
    const int W = 3, H = 2;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Works out where a stored pixel must land in the output. Orientation 5 swaps x and y,
            // so (2, 0) goes to (0, 2). Orientation 7 also reverses both, so (0, 0) goes to (1,
            // 2), the bottom right of the 2x3 result. PNG is lossless, so the colours must match
            // exactly.
            QPoint at(x, y);
            if (keepOrientation)
                at = orientation == 5 ? QPoint(y, x) : QPoint(H - 1 - y, W - 1 - x);
            QCOMPARE(out.pixel(at), Fixtures::distinctColour(x, y));
        }
}

void TestImageMetadataRemoveService::orientationAsEveryTool_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("orientation");
    for (const Fixtures::OrientedCase &oriented : Fixtures::orientedCases())
        QTest::newRow(oriented.name.constData()) << oriented.format << oriented.orientation;
}

// Kept, the orientation turns the copy as the other tools see the picture;
// dropped, the copy is in stored pixel order, whatever the format.
void TestImageMetadataRemoveService::orientationAsEveryTool()
{
    QFETCH(QByteArray, format);
    QFETCH(int, orientation);
    constexpr int side = 16;
    const QImage stored = Fixtures::distinctBlocks(side);
    const QString extension = format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format);
    const QString input = Fixtures::write(m_dir, QStringLiteral("every/o%1.%2").arg(orientation).arg(extension),
                                          Fixtures::oriented(stored, format, orientation));
    const QSize upright = orientation >= 5 ? stored.size().transposed() : stored.size();
    // The resize and compress services are the yardstick: both must see the upright size before
    // the kept copy below is held to it.
    QCOMPARE(ImageResizeService::readDimensions(input), (ImageDimensions{upright.width(), upright.height()}));
    const auto compressed = ImageCompressService::compressFile(input, "_c", 90);
    QVERIFY(compressed.success);
    QCOMPARE(RasterDecoder::decodeFile(*compressed.outputPath)->image.size(), upright);

    // The copies go to separate folders because the empty suffix would give them the same name.
    // The dropped copy is checked against orientation 1, which stands for pixels in stored order.
    for (const bool keep : {true, false}) {
        const auto result = ImageMetadataRemoveService::removeFromFile(
            input, 95, keep, m_dir.filePath(keep ? "every/kept" : "every/dropped"), "");
        QVERIFY2(result.success, qPrintable(result.error.value_or("")));
        const QSize expected = keep ? upright : stored.size();
        QCOMPARE(QSize(*result.width, *result.height), expected);
        const QImage out = RasterDecoder::decodeFile(*result.outputPath)->image;
        QCOMPARE(out.size(), expected);
        const QString misplaced = Fixtures::misplacedBlock(out, side, keep ? orientation : 1);
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    }
}

void TestImageMetadataRemoveService::names_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("format");
    const QImage image = Fixtures::photo(10, 10);
    // clang-format off
    QTest::newRow("webp to png") << "a.webp" << Fixtures::viaQt(image, "webp") << "_clean" << "a_clean.png" << QByteArray("png");
    QTest::newRow("upper JPEG") << "IMG.JPEG" << Fixtures::jpeg(image) << "_clean" << "IMG_clean.jpeg" << QByteArray("jpeg");
    QTest::newRow("Photo.JPG") << "Photo.JPG" << Fixtures::jpeg(image) << "_clean" << "Photo_clean.jpg" << QByteArray("jpeg");
    // The output folder is the input's own, so without a suffix the name would be that of the
    // input itself; a counter is added instead.
    QTest::newRow("empty suffix") << "a.jpg" << Fixtures::jpeg(image) << "" << "a_1.jpg" << QByteArray("jpeg");
    QTest::newRow("tiff to jpg") << "x.tiff" << Fixtures::viaQt(image, "tiff") << "_clean" << "x_clean.jpg" << QByteArray("jpeg");
    QTest::newRow("TIF to jpg") << "Scan.TIF" << Fixtures::viaQt(image, "tiff") << "_clean" << "Scan_clean.jpg" << QByteArray("jpeg");
    QTest::newRow("bmp to jpg") << "b.bmp" << Fixtures::viaQt(image, "bmp") << "_clean" << "b_clean.jpg" << QByteArray("jpeg");
    // clang-format on
}

void TestImageMetadataRemoveService::names()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    QFETCH(QByteArray, format);
    // Input and output share a folder named after the row, so files from another row cannot change
    // the numbering.
    const QString folder = m_dir.filePath(QStringLiteral("names/%1").arg(QTest::currentDataTag()));
    const QString path =
        Fixtures::write(m_dir, QStringLiteral("names/%1/%2").arg(QTest::currentDataTag(), input), bytes);
    const auto result = ImageMetadataRemoveService::removeFromFile(path, 90, true, folder, suffix);
    QVERIFY2(result.success, qPrintable(result.error.value_or(QString())));
    QCOMPARE(*result.outputPath, folder + "/" + expected);
    QCOMPARE(RasterDecoder::decodeFile(*result.outputPath)->format, format);
    QCOMPARE(Fixtures::read(path), bytes);
}

void TestImageMetadataRemoveService::errors()
{
    QCOMPARE(ImageMetadataRemoveService::removeFromFile("/nonexistent/a.jpg", 90, true, m_dir.path(), "_c"),
             ImageMetadataRemoveResult::failure(QStringLiteral("输入文件不存在: /nonexistent/a.jpg")));
    // The file exists and has a picture's extension, so the failure has to come from decoding its
    // content.
    const QString text = Fixtures::write(m_dir, "err/x.jpg", "no picture here");
    QCOMPARE(ImageMetadataRemoveService::removeFromFile(text, 90, true, m_dir.filePath("err"), "_c"),
             ImageMetadataRemoveResult::failure(QStringLiteral("无法解码图片")));
    const QString jpg = Fixtures::write(m_dir, "err/ok.jpg", Fixtures::jpeg(Fixtures::photo(8, 8)));
    // A plain file stands where the output folder is expected. The path cannot be entered, so the
    // write fails with ENOTDIR although the input is a good picture.
    Fixtures::write(m_dir, "err/blocker", "file");
    const auto result = ImageMetadataRemoveService::removeFromFile(jpg, 90, true, m_dir.filePath("err/blocker"), "_c");
    QVERIFY(!result.success);
    // A local write failure names the file and why.
    QCOMPARE(*result.error, FileWriteError(m_dir.filePath("err/blocker/ok_c.jpg"), ENOTDIR).message());
}

APP_TEST(TestImageMetadataRemoveService)
#include "test_image_metadata_remove_service.moc"
