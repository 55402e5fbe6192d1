/*
 * Sends generated pictures through the JPEG, PNG, GIF and BMP encoders, then checks the file
 * structure and the pixels that come back from decoding. Where exact bytes matter, the reference
 * comes from another route: libjpeg called directly, a level 0 PNG, or the whole-picture call
 * against the row encoder. Resizing, rotation, mirroring and orientation are checked on tiny
 * pictures whose results can be worked out by hand.
 */
#include "base/errors.h"
#include "core/raster/image_containers.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "core/raster/raster_transform.h"
#include "support/app_test.h"

#include <QtCore/QtEndian>
#include <QtGui/QColorSpace>
#include <QtTest/QtTest>

#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

// libjpeg on its own with the settings our encoder uses, a restart marker
// every restartMcuRows rows of 16-pixel MCUs (0: none).
QByteArray libjpegEncode(const QImage &rgb32, int quality, int restartMcuRows, const QByteArray &icc = {})
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    // The library allocates the buffer and may replace it as it grows. The pointer and size are
    // final only after jpeg_finish_compress, and the caller frees the buffer.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(rgb32.width());
    info.image_height = JDIMENSION(rgb32.height());
    info.input_components = 4;
    // An RGB32 pixel is a native 32-bit integer, so its bytes lie in memory as B, G, R, X on
    // little-endian machines and as X, R, G, B on big-endian ones.
    info.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    // Needs in_color_space to be set already, and resets the other parameters, so quality and
    // restarts must be set after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Given in MCU rows; libjpeg turns it into a count of MCUs when compression starts. A picture
    // 320 wide has 20 MCUs a row, so 8 rows make an interval of 160 MCUs, or 128 pixel rows.
    info.restart_in_rows = restartMcuRows;
    jpeg_start_compress(&info, TRUE);
    // The profile goes into APP2 markers, which libjpeg accepts only between jpeg_start_compress
    // and the first scanline.
    if (!icc.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET *>(icc.constData()), unsigned(icc.size()));
    while (info.next_scanline < info.image_height) {
        // The cast only satisfies the libjpeg signature; the compressor reads the row and does not
        // write to it.
        JSAMPROW row = const_cast<JSAMPROW>(rgb32.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

QImage decoded(const QByteArray &bytes)
{
    // A failed decode becomes a null image, so the caller's size or pixel comparison fails instead
    // of reading an empty optional.
    const auto image = RasterDecoder::decode(bytes);
    return image ? image->image : QImage();
}

} // namespace

class TestRasterCodecs final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jpegHasOnlyJfifAndOptionalIcc();
    void jpegFlattensAlphaOnWhite();
    void tallJpegIsLibjpegsRestartStream_data();
    void tallJpegIsLibjpegsRestartStream();
    void pngHasOnlyImageChunks();
    void pngLevelShowsInZlibHeader_data();
    void pngLevelShowsInZlibHeader();
    void pngKeepsAlphaExactly();
    void largePngDeflatesInSlicesAsOneStream_data();
    void largePngDeflatesInSlicesAsOneStream();
    void pngRowsStreamTheSameBytes_data();
    void pngRowsStreamTheSameBytes();
    void pngSinkFailureComesThrough();
    void gifKeepsFewColoursExactly();
    void gifQuantisesPhotos();
    void bmpHeaderAndPixels();
    void linearResizeHitsExactSize();
    void linearResizeAveragesAndPreservesFlatColour();
    void nearestPicksSourcePixels();
    void quarterTurnsAndMirrorsRemapExactly();
    void orientationTable_data();
    void orientationTable();
};

void TestRasterCodecs::jpegHasOnlyJfifAndOptionalIcc()
{
    const QImage image = Fixtures::photo(32, 20);
    const QByteArray plain = RasterEncoder::jpeg(image, 80);
    const QList<quint8> markers = Fixtures::jpegMarkers(plain);
    QCOMPARE(markers.value(0), quint8(0xD8));
    QCOMPARE(markers.value(1), quint8(0xE0));
    // The explicit length 5 keeps the zero byte that ends the JFIF identifier.
    QVERIFY(walkJpeg(plain).segments[1].payload.startsWith(QByteArray("JFIF\0", 5)));
    // These markers are the comment (FE), APP1 with EXIF or XMP (E1), APP2 with ICC (E2) and APP13
    // with IPTC (ED). None may appear when no profile was passed.
    for (quint8 marker : markers) {
        QVERIFY2(marker != 0xFE && marker != 0xE1 && marker != 0xE2 && marker != 0xED,
                 qPrintable(QString::number(marker, 16)));
        QVERIFY(marker != 0xC2); // baseline, never progressive
    }
    QVERIFY(markers.contains(0xC0));
    QVERIFY(walkJpeg(plain).hasEndOfImage);

    const QByteArray icc = Fixtures::iccBlob();
    const QByteArray withIcc = RasterEncoder::jpeg(image, 80, icc);
    QVERIFY(Fixtures::jpegMarkers(withIcc).contains(0xE2));
    QCOMPARE(extractIccProfile(withIcc, "jpeg"), icc);
    QCOMPARE(decoded(withIcc).size(), image.size());
}

void TestRasterCodecs::jpegFlattensAlphaOnWhite()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    // Transparent black tells flattening apart from dropping the alpha: the first gives white, the
    // second would give black.
    image.fill(qRgba(0, 0, 0, 0));
    const QImage out = decoded(RasterEncoder::jpeg(image, 95));
    // JPEG is lossy, so near white is enough here, while the BMP below must be exactly white.
    QVERIFY(qGray(out.pixel(8, 8)) > 250);
    QCOMPARE(decoded(RasterEncoder::bmp(image)).pixel(3, 3), qRgb(255, 255, 255));
}

void TestRasterCodecs::tallJpegIsLibjpegsRestartStream_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("withIcc");
    QTest::addColumn<int>("restartMcuRows");
    // One row short of 1024 = 8 intervals x 8 MCU rows x 16 pixels, the height from which the next
    // row expects restart markers.
    QTest::newRow("one interval short of restarts") << QSize(300, 1023) << false << 0;
    QTest::newRow("eight whole intervals") << QSize(320, 1024) << false << 8;
    // The width 701 needs 44 MCUs, the last one partly filled. The height 1531 is 11 intervals of
    // 128 rows and a rest of 123.
    QTest::newRow("odd width, last interval partial") << QSize(701, 1531) << false << 8;
    QTest::newRow("with icc") << QSize(96, 2100) << true << 8;
}

// Tall pictures are encoded in intervals side by side and joined: the file
// must be what libjpeg writes with restart markers, and decode (with our
// band decoder, which skips over restarts) to a single stream's pixels.
void TestRasterCodecs::tallJpegIsLibjpegsRestartStream()
{
    QFETCH(QSize, size);
    QFETCH(bool, withIcc);
    QFETCH(int, restartMcuRows);
    const QImage image = Fixtures::photo(size.width(), size.height()).convertToFormat(QImage::Format_RGB32);
    const QByteArray icc = withIcc ? Fixtures::iccBlob() : QByteArray();
    const QByteArray ours = RasterEncoder::jpeg(image, 85, icc);
    QVERIFY2(ours == libjpegEncode(image, 85, restartMcuRows, icc), "not libjpeg's own restart stream");
    // Drops the colour space and settles on one format, so that only pixels are compared: one of
    // the files carries a profile and the single-stream reference does not.
    const auto pixels = [](QImage picture) {
        picture.setColorSpace(QColorSpace());
        return picture.convertToFormat(QImage::Format_RGB32);
    };
    const QImage single = pixels(QImage::fromData(libjpegEncode(image, 85, 0)));
    // Qt's reader checks that the joined file is sound for an outside decoder; the next comparison
    // does the same for our own.
    QCOMPARE(pixels(QImage::fromData(ours)), single);
    QCOMPARE(pixels(decoded(ours)), single);
}

void TestRasterCodecs::pngHasOnlyImageChunks()
{
    const QImage image = Fixtures::photo(20, 10, true);
    const QByteArray plain = RasterEncoder::png(image, 6);
    QList<QByteArray> types = Fixtures::pngChunkTypes(plain);
    // How many IDAT chunks the data is split into does not matter here, only which other chunks
    // stand around them and in what order.
    types.removeAll("IDAT");
    QCOMPARE(types, (QList<QByteArray>{"IHDR", "IEND"}));
    for (const PngChunk &chunk : walkPng(plain).chunks)
        QVERIFY(chunk.crcOk);

    const QByteArray icc = Fixtures::iccBlob();
    types = Fixtures::pngChunkTypes(RasterEncoder::png(image, 6, icc));
    types.removeAll("IDAT");
    QCOMPARE(types, (QList<QByteArray>{"IHDR", "iCCP", "IEND"}));
}

void TestRasterCodecs::pngLevelShowsInZlibHeader_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("flevel");
    QTest::addColumn<bool>("stored");
    // Levels 0 and 1 both write FLEVEL 0, so the stored flag is what tells them apart.
    QTest::newRow("0") << 0 << 0 << true;
    QTest::newRow("1") << 1 << 0 << false;
    QTest::newRow("5") << 5 << 1 << false;
    QTest::newRow("6") << 6 << 2 << false;
    QTest::newRow("9") << 9 << 3 << false;
}

void TestRasterCodecs::pngLevelShowsInZlibHeader()
{
    QFETCH(int, level);
    QFETCH(int, flevel);
    QFETCH(bool, stored);
    const QByteArray png = RasterEncoder::png(Fixtures::photo(40, 40), level);
    QCOMPARE(Fixtures::pngDeflateHeader(png), std::pair(flevel, stored));
}

void TestRasterCodecs::pngKeepsAlphaExactly()
{
    const QImage image = Fixtures::photo(30, 20, true);
    // QImage equality takes in size and format as well as pixels, so the decoder must also return
    // the format the picture had.
    QCOMPARE(decoded(RasterEncoder::png(image, 9)), image);
    const QImage opaque = Fixtures::photo(30, 20);
    QCOMPARE(decoded(RasterEncoder::png(opaque, 0)), opaque);
}

namespace {

// The filtered rows: every IDAT payload joined and inflated.
QByteArray filteredRows(const QByteArray &png, qsizetype size)
{
    // An IDAT boundary may fall anywhere in the zlib stream, so the payloads have to be joined
    // before inflating. Each payload starts 8 bytes into its chunk, after the 4-byte length and
    // the 4-byte type.
    QByteArray stream;
    for (const PngChunk &chunk : walkPng(png).chunks)
        if (chunk.type == "IDAT")
            stream += png.mid(chunk.offset + 8, chunk.dataLength);
    // qUncompress expects the unpacked size as 4 big-endian bytes ahead of the zlib data, which a
    // PNG does not have.
    QByteArray sized(4, '\0');
    qToBigEndian<quint32>(quint32(size), sized.data());
    return qUncompress(sized + stream);
}

} // namespace

void TestRasterCodecs::largePngDeflatesInSlicesAsOneStream_data()
{
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("flevel");
    QTest::newRow("opaque 1") << false << 1 << 0;
    QTest::newRow("opaque 6") << false << 6 << 2;
    QTest::newRow("alpha 9") << true << 9 << 3;
}

// Large pictures are deflated in slices over the cores: still one zlib
// stream at the asked level, with libpng's own filters and valid chunks.
void TestRasterCodecs::largePngDeflatesInSlicesAsOneStream()
{
    QFETCH(bool, alpha);
    QFETCH(int, level);
    QFETCH(int, flevel);
    // Without alpha this makes 1400 rows of 1 + 4500 bytes, 6301400 in all, or just over three
    // slices of 2 MiB. With alpha it is 8401400 bytes, just over four.
    const QImage image = Fixtures::photo(1500, 1400, alpha);
    const QByteArray icc = Fixtures::iccBlob();
    const QByteArray png = RasterEncoder::png(image, level, icc);
    QCOMPARE(decoded(RasterEncoder::png(image, level)), image); // (an ICC profile would tag the colour space)
    // The FLEVEL must still be that of the asked level, although the stream is put together from
    // separately deflated slices.
    QCOMPARE(Fixtures::pngDeflateHeader(png), std::pair(flevel, false));
    const PngStructure structure = walkPng(png);
    QVERIFY(structure.complete);
    for (const PngChunk &chunk : structure.chunks)
        QVERIFY2(chunk.crcOk, chunk.type.constData());
    QList<QByteArray> types = Fixtures::pngChunkTypes(png);
    types.removeAll("IDAT");
    QCOMPARE(types, (QList<QByteArray>{"IHDR", "iCCP", "IEND"}));
    // The filter bytes and rows are exactly what libpng wrote at level 0.
    const qsizetype size = qsizetype(image.height()) * (1 + qsizetype(image.width()) * (alpha ? 4 : 3));
    // A badly joined stream would fail to inflate or come out at another length, so the size is
    // compared before the contents.
    const QByteArray ours = filteredRows(png, size);
    QCOMPARE(ours.size(), size);
    QVERIFY(ours == filteredRows(RasterEncoder::png(image, 0, icc), size));
    // The reference is a single stream over the same rows. The 1% margin has to cover the cost of
    // the slices as well as the PNG chunks around the data.
    if (level == 6) // and the slices compress as well as one stream would
        QVERIFY(png.size() < qCompress(ours, 6).size() * 1.01);
}

void TestRasterCodecs::pngRowsStreamTheSameBytes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<int>("level");
    // More 2 MiB slices than cores, so slices wait in flight and are written in order.
    QTest::newRow("many slices") << QSize(4000, 1700) << false << 6;
    // Rows of 1 + 2600 x 4 = 10401 bytes, 1900 of them, come to 19761900 bytes, or about nine and
    // a half slices.
    QTest::newRow("many slices alpha") << QSize(2600, 1900) << true << 1;
    QTest::newRow("one slice") << QSize(1024, 1024) << false << 9;
    // 1 + 1365 x 3 = 4096 bytes a row: the rows end exactly where the second slice does.
    QTest::newRow("slices end with the rows") << QSize(1365, 1024) << false << 6;
    QTest::newRow("small") << QSize(33, 17) << true << 6;
    QTest::newRow("stored") << QSize(1100, 1000) << false << 0;
}

// Fed a row at a time, the encoder hands out in many small pieces the bytes
// of the whole-picture call, and Qt's own PNG reader gets the pixels back.
void TestRasterCodecs::pngRowsStreamTheSameBytes()
{
    QFETCH(QSize, size);
    QFETCH(bool, alpha);
    QFETCH(int, level);
    const QImage image = Fixtures::photo(size.width(), size.height(), alpha);
    const QByteArray icc = Fixtures::iccBlob();
    QByteArray streamed;
    int pieces = 0;
    qsizetype largest = 0;
    // The sink copies each piece at once, so it does not rely on the data pointer staying valid
    // after the call.
    PngRowEncoder encoder(size, alpha, level, icc, [&](const char *data, qsizetype length) {
        streamed.append(data, length);
        ++pieces;
        largest = std::max(largest, length);
    });
    // Rows go in from top to bottom, exactly as many as the size announced, and finish() has to
    // follow the last one before the stream is complete.
    for (int y = 0; y < size.height(); ++y)
        encoder.writeRow(image.constScanLine(y));
    encoder.finish();
    // The profile and level are the same in both calls, so any difference comes from feeding the
    // rows singly.
    QVERIFY(streamed == RasterEncoder::png(image, level, icc));
    QVERIFY(pieces > 3);
    QVERIFY(largest <= 1024 * 1024 + 64 * 1024); // never the whole file at once (the IDATs are 1 MiB)
    // Converting brings the reader's result to the 32-bit layout of the source, which the byte
    // comparison below depends on.
    const QImage back =
        QImage::fromData(streamed, "PNG").convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QCOMPARE(back.size(), size);
    // Compared as raw rows because QImage equality would also look at the colour space, which the
    // profile sets on the picture read back. It also lets the message name the first differing
    // row.
    for (int y = 0; y < size.height(); ++y)
        QVERIFY2(std::memcmp(back.constScanLine(y), image.constScanLine(y), size_t(size.width()) * 4) == 0,
                 qPrintable(QStringLiteral("row %1").arg(y)));
}

// A sink that fails (a full disk) stops the encoder with its own error; rows
// missing at the end are an encoder error.
void TestRasterCodecs::pngSinkFailureComesThrough()
{
    const QImage image = Fixtures::photo(1600, 1200);
    qsizetype taken = 0;
    // Lets 256 KiB through before it throws, so the failure comes once output is under way and not
    // necessarily at the first call.
    const auto failing = [&](const char *, qsizetype length) {
        taken += length;
        if (taken > 256 * 1024)
            throw FileSystemError(QStringLiteral("disk full"), QStringLiteral("/x.png"));
    };
    // The exact type is asked for: the sink's exception must reach the caller as it was thrown,
    // not turned into an encoder error.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, RasterEncoder::png(image, 6, {}, failing));
    // Announces 30 rows but gets 29. The source rows are 1600 pixels wide, more than the 40 that
    // the encoder needs from each.
    PngRowEncoder shortOfRows(QSize(40, 30), false, 6, {}, [](const char *, qsizetype) {});
    for (int y = 0; y < 29; ++y)
        shortOfRows.writeRow(image.constScanLine(y));
    QVERIFY_THROWS_EXCEPTION(StateError, shortOfRows.finish());
}

void TestRasterCodecs::gifKeepsFewColoursExactly()
{
    QImage image = Fixtures::distinct3x2().convertToFormat(QImage::Format_ARGB32);
    // Five opaque colours and one transparent pixel fit in a GIF palette with room to spare, so
    // nothing may be approximated.
    image.setPixel(2, 1, qRgba(0, 0, 0, 0));
    const QImage out = decoded(RasterEncoder::gif(image)).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Only the alpha is compared for the transparent pixel, as its colour carries no
            // meaning.
            if (x == 2 && y == 1)
                QCOMPARE(qAlpha(out.pixel(x, y)), 0);
            else
                QCOMPARE(out.pixel(x, y), Fixtures::distinctColour(x, y));
        }
}

void TestRasterCodecs::gifQuantisesPhotos()
{
    const QImage image = Fixtures::photo(120, 90);
    const QuantizedImage q = quantizeTo256(image);
    QVERIFY(q.palette.size() <= 256);
    // A photo has far more colours than the palette can hold, so a result with few entries would
    // mean the palette is badly used.
    QVERIFY(q.palette.size() > 64);
    // An opaque picture needs no transparent entry, and -1 stands for none.
    QCOMPARE(q.transparentIndex, -1);
    const QImage out = decoded(RasterEncoder::gif(image));
    QCOMPARE(out.size(), image.size());
    qint64 error = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            error += std::abs(qGray(out.pixel(x, y)) - qGray(image.pixel(x, y)));
    // The integer division drops the fraction: with 120 x 90 = 10800 pixels, the summed grey error
    // must stay below 86400, a mean of under 8 levels.
    QVERIFY(error / (image.width() * image.height()) < 8);
}

void TestRasterCodecs::bmpHeaderAndPixels()
{
    const QImage image = Fixtures::photo(5, 3); // 15 bytes a row, padded to 16
    const QByteArray bmp = RasterEncoder::bmp(image);
    QVERIFY(bmp.startsWith("BM"));
    // A 14-byte file header, a 40-byte info header and three rows of 16 bytes make 102 bytes.
    QCOMPARE(bmp.size(), 14 + 40 + 16 * 3);
    // The file size is stored at offset 2 and the start of the pixels at offset 10, which is 14 +
    // 40 = 54 with no palette in between.
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 2), quint32(bmp.size()));
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 10), quint32(54));
    QCOMPARE(decoded(bmp), image);
}

void TestRasterCodecs::linearResizeHitsExactSize()
{
    const QImage image = Fixtures::photo(401, 299, true);
    // Covers enlarging, shrinking to a single pixel, and a size that shrinks the width from 401 to
    // 37 while the height grows from 299 to 500.
    for (const QSize size : {QSize(800, 600), QSize(1, 1), QSize(1067, 800), QSize(37, 500)}) {
        const QImage out = RasterTransform::resizeLinear(image, size.width(), size.height());
        QCOMPARE(out.size(), size);
        QCOMPARE(out.format(), QImage::Format_ARGB32);
    }
}

void TestRasterCodecs::linearResizeAveragesAndPreservesFlatColour()
{
    QImage flat(97, 41, QImage::Format_RGB32);
    flat.fill(qRgb(13, 200, 77));
    QImage expected(30, 70, QImage::Format_RGB32);
    expected.fill(qRgb(13, 200, 77));
    // The weights of each output pixel must add up to exactly one; a small loss in rounding would
    // turn 13 into 12 and fail here.
    QCOMPARE(RasterTransform::resizeLinear(flat, 30, 70), expected);

    // Halving a 2x2 checker of black and white gives mid grey.
    QImage checker(2, 2, QImage::Format_RGB32);
    checker.setPixel(0, 0, qRgb(0, 0, 0));
    checker.setPixel(1, 1, qRgb(0, 0, 0));
    checker.setPixel(1, 0, qRgb(255, 255, 255));
    checker.setPixel(0, 1, qRgb(255, 255, 255));
    const QRgb mid = RasterTransform::resizeLinear(checker, 1, 1).pixel(0, 0);
    // The exact mean is (0 + 255 + 255 + 0) / 4 = 127.5, so rounding either way is accepted.
    QVERIFY(std::abs(qRed(mid) - 128) <= 1);

    // A transparent neighbour lends no colour.
    QImage edge(2, 1, QImage::Format_ARGB32);
    edge.setPixel(0, 0, qRgba(255, 0, 0, 255));
    edge.setPixel(1, 0, qRgba(0, 0, 0, 0));
    // Colour has to be weighted by alpha: red stays 255 while alpha averages to 127.5. A plain
    // mean of the channels would give a red of about 128.
    const QRgb blended = RasterTransform::resizeLinear(edge, 1, 1).pixel(0, 0);
    QCOMPARE(qRed(blended), 255);
    QVERIFY(std::abs(qAlpha(blended) - 128) <= 1);
}

void TestRasterCodecs::nearestPicksSourcePixels()
{
    const QImage source = Fixtures::distinct3x2();
    // At exactly twice the size each source pixel becomes a 2 x 2 block, so x / 2 and y / 2 with
    // the fraction dropped find its origin.
    const QImage doubled = RasterTransform::resizeNearest(source, 6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            QCOMPARE(doubled.pixel(x, y), source.pixel(x / 2, y / 2));
}

void TestRasterCodecs::quarterTurnsAndMirrorsRemapExactly()
{
    const QImage s = Fixtures::distinct3x2();
    const int W = 3, H = 2;
    const QImage r90 = RasterTransform::rotate(s, 90);
    QCOMPARE(r90.size(), QSize(H, W));
    // Clockwise: the top left of the result comes from the source's bottom left, since (0, 0)
    // reads s.pixel(0, 1). The loops run over the turned size, 2 wide and 3 high.
    for (int y = 0; y < W; ++y)
        for (int x = 0; x < H; ++x)
            QCOMPARE(r90.pixel(x, y), s.pixel(y, H - 1 - x));
    const QImage r180 = RasterTransform::rotate(s, 180);
    const QImage r270 = RasterTransform::rotate(s, 270);
    QCOMPARE(r270.size(), QSize(H, W));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            QCOMPARE(r180.pixel(x, y), s.pixel(W - 1 - x, H - 1 - y));
    // The opposite turn: (0, 0) reads s.pixel(2, 0), the source's top right corner.
    for (int y = 0; y < W; ++y)
        for (int x = 0; x < H; ++x)
            QCOMPARE(r270.pixel(x, y), s.pixel(W - 1 - y, x));
    // Mirroring along both axes is the same as a half turn, so the two routes must agree.
    const QImage both = RasterTransform::mirror(s, true, true);
    QCOMPARE(both, r180);
    QCOMPARE(RasterTransform::rotate(s, 0), s);
}

void TestRasterCodecs::orientationTable_data()
{
    QTest::addColumn<int>("orientation");
    QTest::newRow("1") << 1;
    for (int o = 2; o <= 8; ++o)
        QTest::newRow(qPrintable(QString::number(o))) << o;
    // Lies just outside the 1 to 8 that EXIF defines; the result must still agree with
    // uprightPosition.
    QTest::newRow("9") << 9;
}

void TestRasterCodecs::orientationTable()
{
    QFETCH(int, orientation);
    const QImage s = Fixtures::distinct3x2();
    const int W = 3, H = 2;
    const QImage out = RasterTransform::applyOrientation(s, orientation);
    // Walks the stored pixels and looks up where each one lands. With orientation 6, for example,
    // the stored (0, 0) of the 3 x 2 picture belongs at (1, 0) of the 2 x 3 result.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            QCOMPARE(out.pixel(Fixtures::uprightPosition(orientation, QPoint(x, y), s.size())), s.pixel(x, y));
}

APP_TEST(TestRasterCodecs)
#include "test_raster_codecs.moc"
