/*
 * Checks how a file is grown to a wanted size without harming the picture in it. The pad function
 * takes the bytes, an extension and a target size, and puts a marked filler where each format
 * allows one: an application segment in JPEG, a chunk in PNG, a comment in GIF, and trailing bytes
 * in BMP. Each filler has a smallest possible size, so the result can be larger than asked. The
 * tests walk the output's structure and, for JPEG, PNG, GIF and a whole BMP, decode it again.
 */
#include "core/raster/image_containers.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "features/image_tools/data/services/encoding/image_file_size_padding.h"
#include "support/app_test.h"

#include <QtCore/QtEndian>
#include <QtTest/QtTest>

Q_DECLARE_METATYPE(QList<int>)

namespace {

QByteArray smallJpeg()
{
    return RasterEncoder::jpeg(Fixtures::photo(16, 16), 80);
}

QByteArray smallPng()
{
    return RasterEncoder::png(Fixtures::photo(16, 16), 6);
}

QByteArray smallGif()
{
    return RasterEncoder::gif(Fixtures::photo(16, 16));
}

} // namespace

class TestImageFileSizePadding final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void markerIs33Bytes();
    void minimumAddedBytes();
    void jpegSplit_data();
    void jpegSplit();
    void png_data();
    void png();
    void pngErrors();
    void gif_data();
    void gif();
    void bmp();
    void errors_data();
    void errors();
    void largeEnoughComesBackUnchanged();
};

void TestImageFileSizePadding::markerIs33Bytes()
{
    const QByteArray &marker = ImageFileSizePadding::marker();
    QCOMPARE(marker.size(), 33);
    // The text is 32 characters and the closing zero is byte 33. The explicit length is needed
    // because QByteArray would otherwise stop at that zero.
    QCOMPARE(marker, QByteArray("tessaramundelion:size-padding:v1\0", 33));
}

// The 33 marker bytes plus each format's framing. JPEG adds 2 for the segment marker and 2 for the
// length; PNG adds 12 for length, type and checksum; GIF adds 2 to open the comment, 1 for the
// block length and 1 to end it. BMP has no framing.
void TestImageFileSizePadding::minimumAddedBytes()
{
    QCOMPARE(ImageFileSizePadding::minimumAddedBytes(".jpg"), 37);
    QCOMPARE(ImageFileSizePadding::minimumAddedBytes(".JPEG"), 37);
    QCOMPARE(ImageFileSizePadding::minimumAddedBytes(".png"), 45);
    QCOMPARE(ImageFileSizePadding::minimumAddedBytes(".gif"), 37);
    QCOMPARE(ImageFileSizePadding::minimumAddedBytes(".bmp"), 33);
    QVERIFY_THROWS_EXCEPTION(UnsupportedOperationError, ImageFileSizePadding::minimumAddedBytes(".webp"));
}

void TestImageFileSizePadding::jpegSplit_data()
{
    QTest::addColumn<int>("missing");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QList<int>>("lengthFields");
    // The length field counts itself but not the two marker bytes, so it is the size minus 2: 37 -
    // 2 = 35 = 0x23.
    QTest::newRow("10") << 10 << QList<int>{37} << QList<int>{0x23};
    QTest::newRow("100") << 100 << QList<int>{100} << QList<int>{0x62};
    QTest::newRow("65537") << 65537 << QList<int>{65537} << QList<int>{0xFFFF};
    // A segment holds at most 65537 bytes, which would leave 2 here, too few for the 4 bytes of
    // another segment's marker and length. The first is therefore cut to 65535 so that 4 remain.
    QTest::newRow("65539") << 65539 << QList<int>{65535, 4} << QList<int>{0xFFFD, 0x0002};
    QTest::newRow("100000") << 100000 << QList<int>{65537, 34463} << QList<int>{0xFFFF, 0x869D};
    // The same shortening in the middle of a chain: after 65537, 65538 bytes are left, and a full
    // segment would leave 1. Taking 65534 leaves 4.
    QTest::newRow("131075") << 131075 << QList<int>{65537, 65534, 4} << QList<int>{0xFFFF, 0xFFFC, 0x0002};
}

void TestImageFileSizePadding::jpegSplit()
{
    QFETCH(int, missing);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, lengthFields);
    const QByteArray input = smallJpeg();
    const QByteArray out = ImageFileSizePadding::pad(input, ".jpg", input.size() + missing);
    QCOMPARE(out.size(), input.size() + std::max(missing, 37));
    const JpegStructure jpeg = walkJpeg(out);
    for (int i = 0; i < sizes.size(); ++i) {
        // Entry 0 is the start-of-image marker, so the fillers begin at entry 1.
        const JpegSegment &segment = jpeg.segments.value(i + 1);
        QCOMPARE(segment.marker, quint8(0xEF));
        QCOMPARE(segment.size, sizes[i]);
        QCOMPARE(int(qFromBigEndian<quint16>(out.constData() + segment.offset + 2)), lengthFields[i]);
        QCOMPARE(segment.payload.startsWith(ImageFileSizePadding::marker()), i == 0);
        // Apart from the marker's 32 text bytes in the first segment, the filler is all zeros. A
        // 4-byte segment has an empty payload and passes with 0 on both sides.
        QCOMPARE(segment.payload.count('\0'), segment.payload.size() - (i == 0 ? 32 : 0));
    }
    // The filler sits right after the two start bytes, and the rest of the input follows
    // unchanged.
    QCOMPARE(out.mid(2 + std::max(missing, 37)), input.mid(2));
    const auto decoded = RasterDecoder::decode(out);
    QVERIFY(decoded);
    QCOMPARE(decoded->image.size(), QSize(16, 16));
}

void TestImageFileSizePadding::png_data()
{
    QTest::addColumn<int>("missing");
    QTest::addColumn<int>("added");
    QTest::newRow("1") << 1 << 45;
    QTest::newRow("44") << 44 << 45;
    QTest::newRow("45") << 45 << 45;
    // Above the minimum any size can be met exactly, because the chunk's data can grow by single
    // bytes.
    QTest::newRow("46") << 46 << 46;
    QTest::newRow("5000") << 5000 << 5000;
}

void TestImageFileSizePadding::png()
{
    QFETCH(int, missing);
    QFETCH(int, added);
    // Extra chunks before IEND keep their order; the filler is the last one.
    const QByteArray input = Fixtures::pngWithChunks(smallPng(), {{"tEXt", QByteArray("Software\0x", 10)}});
    const QByteArray out = ImageFileSizePadding::pad(input, ".PNG", input.size() + missing);
    QCOMPARE(out.size(), input.size() + added);
    const PngStructure png = walkPng(out);
    QVERIFY(png.complete);
    QList<QByteArray> types;
    for (const PngChunk &chunk : png.chunks) {
        QVERIFY(chunk.crcOk);
        types.append(chunk.type);
    }
    QCOMPARE(types.first(), QByteArray("IHDR"));
    QCOMPARE(types[1], QByteArray("tEXt"));
    // The lower-case first letter marks the chunk as ancillary, so a decoder that does not know it
    // may skip it.
    QCOMPARE(types[types.size() - 2], QByteArray("qxPd"));
    QCOMPARE(types.last(), QByteArray("IEND"));
    const PngChunk &filler = png.chunks[png.chunks.size() - 2];
    QCOMPARE(int(filler.dataLength), added - 12);
    QVERIFY(filler.data.startsWith(ImageFileSizePadding::marker()));
    QVERIFY(RasterDecoder::decode(out));
}

void TestImageFileSizePadding::pngErrors()
{
    const QByteArray png = smallPng();
    const PngStructure structure = walkPng(png);
    // Cutting at the offset of IEND leaves the signature and the other chunks whole, so the
    // missing end is the one thing wrong.
    const QByteArray withoutIend = png.left(structure.chunks.last().offset);
    try {
        ImageFileSizePadding::pad(withoutIend, ".png", 100000);
        QFAIL("no error");
    } catch (const FormatError &error) {
        QCOMPARE(error.message(), QStringLiteral("PNG 文件缺少 IEND 块"));
    }
}

void TestImageFileSizePadding::gif_data()
{
    QTest::addColumn<int>("missing");
    QTest::addColumn<int>("added");
    QTest::newRow("1") << 1 << 37;
    QTest::newRow("37") << 37 << 37;
    QTest::newRow("259") << 259 << 259;
    // A first block of 255 data bytes makes 2 + 1 + 255 + 1 = 259. Another block needs at least a
    // length byte and one data byte, so 260 becomes 261.
    QTest::newRow("260") << 260 << 261;
    QTest::newRow("1000") << 1000 << 1000;
}

void TestImageFileSizePadding::gif()
{
    QFETCH(int, missing);
    QFETCH(int, added);
    const QByteArray input = smallGif();
    const QByteArray out = ImageFileSizePadding::pad(input, ".gif", input.size() + missing);
    QCOMPARE(out.size(), input.size() + added);
    QCOMPARE(out.left(input.size() - 1), input.left(input.size() - 1));
    // The comment starts where the input had its trailer byte; the trailer is written again at the
    // very end.
    QCOMPARE(quint8(out[input.size() - 1]), quint8(0x21));
    QCOMPARE(quint8(out[input.size()]), quint8(0xFE));
    // The marker comes after 0xFE and the block's length byte, hence the offset of 2.
    QCOMPARE(out.mid(input.size() + 2, 33), ImageFileSizePadding::marker());
    QCOMPARE(quint8(out.back()), quint8(0x3B));
    QVERIFY(gifIsComplete(out));
    QVERIFY(RasterDecoder::decode(out));
}

void TestImageFileSizePadding::bmp()
{
    QByteArray input = RasterEncoder::bmp(Fixtures::photo(32, 32));
    input = input.left(1000);
    // The size field at offset 2 must agree with the shortened data, so the input is consistent
    // before it is padded to 5000.
    qToLittleEndian<quint32>(1000, input.data() + 2);
    const QByteArray out = ImageFileSizePadding::pad(input, ".Bmp", 5000);
    QCOMPARE(out.size(), 5000);
    QCOMPARE(qFromLittleEndian<quint32>(out.constData() + 2), quint32(5000));
    QCOMPARE(out.left(2), input.left(2));
    // Bytes 6 to 999 must stay as they were; with the first two, that leaves the 4-byte size field
    // as the one part rewritten.
    QCOMPARE(out.mid(6, 994), input.mid(6));
    QCOMPARE(out.mid(1000, 33), ImageFileSizePadding::marker());

    const QByteArray whole = RasterEncoder::bmp(Fixtures::photo(16, 16));
    const QByteArray padded = ImageFileSizePadding::pad(whole, ".bmp", whole.size() + 10);
    QCOMPARE(padded.size(), whole.size() + 33);
    QCOMPARE(RasterDecoder::decode(padded)->image, RasterDecoder::decode(whole)->image);
}

void TestImageFileSizePadding::errors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("jpeg") << smallPng() << ".jpg" << "无效的 JPEG 文件";
    QTest::newRow("png") << smallJpeg() << ".png" << "无效的 PNG 文件";
    // Dropping the last byte removes the trailer that the filler has to go in front of.
    QTest::newRow("gif without trailer") << smallGif().chopped(1) << ".gif" << "无效的 GIF 文件";
    QTest::newRow("bmp") << QByteArray("BM") << ".bmp" << "无效的 BMP 文件";
    // The bytes are a valid PNG, so the refusal follows from the extension, which the message
    // repeats as it was typed.
    QTest::newRow("webp") << smallPng() << ".webp" << "当前图片格式不支持最小体积填充: .webp";
    QTest::newRow("tiff") << smallPng() << ".TIFF" << "当前图片格式不支持最小体积填充: .TIFF";
    // clang-format on
}

void TestImageFileSizePadding::errors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, extension);
    QFETCH(QString, message);
    try {
        // The target is far above the size of the inputs, since a file already large enough comes
        // back before its format is looked at.
        ImageFileSizePadding::pad(bytes, extension, 1000000);
        QFAIL("no error");
    } catch (const AppException &error) {
        QCOMPARE(error.message(), message);
    }
}

void TestImageFileSizePadding::largeEnoughComesBackUnchanged()
{
    const QByteArray bytes = smallJpeg();
    for (const char *ext : {".jpg", ".png", ".gif", ".bmp", ".webp"}) {
        // JPEG bytes go in under each extension, even .webp, and nothing throws: the size is
        // compared before the format. isSharedWith shows that the data was not copied.
        const QByteArray out = ImageFileSizePadding::pad(bytes, QString::fromLatin1(ext), bytes.size());
        QCOMPARE(out, bytes);
        QVERIFY(out.isSharedWith(bytes));
    }
}

APP_TEST(TestImageFileSizePadding)
#include "test_image_file_size_padding.moc"
