/*
 * Runs the raster decoder over images built in memory and checks what comes back: format by
 * content, upright size, pixels, alpha, metadata, frames, or no picture. Most input comes from the
 * Fixtures helpers or RasterEncoder, goes through decode, preview or one of the peek calls, and is
 * compared with the source image, a clean twin or a second reader. Two kinds of refusal are told
 * apart: an empty optional for bytes that are no whole picture, and RasterBudgetError for a canvas
 * too large to decode. The tests share no state, so each can run alone.
 */
#include "core/raster/image_containers.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/jpeg_recode.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "support/app_test.h"
#include "support/log_capture.h"

#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageReader>
#include <QtTest/QtTest>

#include <cstring>

// QtTest runs the private slots as tests in the order declared. A slot whose name ends in _data is
// not a test itself: it fills the table for the slot of the same name, which then runs once per
// row and reads its columns with QFETCH.
class TestRasterDecoder final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesByContent_data();
    void decodesByContent();
    void textIsNoImage();
    void jpegTurnsUpright();
    void jpegOrientationCanStay();
    void everyFormatTurnsUpright_data();
    void everyFormatTurnsUpright();
    void bmpRowsMustAllBeThere();
    void damagedInputGivesNoImage_data();
    void damagedInputGivesNoImage();
    void jpegReadPastAsLibjpegReadsIt_data();
    void jpegReadPastAsLibjpegReadsIt();
    void jpegReadPastManyPlacesKeepsAFewWords();
    void jpegRefusedWhereLibjpegStops_data();
    void jpegRefusedWhereLibjpegStops();
    void overlongPngChunkNeverReachesTheReader();
    void budgetAllowsLargePhotoAndRefusesBomb();
    void reportsChannelsAndDepth();
    void greyAlphaTiffKeepsAlpha_data();
    void greyAlphaTiffKeepsAlpha();
    void deepTransparencyReadsAsEightBit_data();
    void deepTransparencyReadsAsEightBit();
    void carriesIccProfile();
    void keepsAnimationFrames();
    void previewMatchesDecode();
    void previewRefusesHugeCanvases();
    void jpegPreviewScalesWhileDecoding();
    void metadataWithoutPixels();
    void jpegPixelsAsQtReads_data();
    void jpegPixelsAsQtReads();
    void jpegDecodesReducedForPlannedSize_data();
    void jpegDecodesReducedForPlannedSize();
    void regionDecodesOnlyThatPart_data();
    void regionDecodesOnlyThatPart();
};

// Most of the names contradict the bytes or say nothing about them, so a decoder that went by the
// file extension would fail here. The format column holds the name expected back, in lower case.
void TestRasterDecoder::decodesByContent_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    const QImage image = Fixtures::photo(24, 16);
    QTest::newRow("png named jpg") << Fixtures::png(image) << "x.jpg" << QByteArray("png");
    QTest::newRow("jpeg named png") << Fixtures::jpeg(image) << "x.png" << QByteArray("jpeg");
    QTest::newRow("webp") << Fixtures::viaQt(image, "webp") << "x.bin" << QByteArray("webp");
    QTest::newRow("gif") << RasterEncoder::gif(image) << "x" << QByteArray("gif");
    QTest::newRow("tiff") << Fixtures::viaQt(image, "tiff") << "x.tif" << QByteArray("tiff");
    QTest::newRow("bmp") << RasterEncoder::bmp(image) << "x.jpeg" << QByteArray("bmp");
}

void TestRasterDecoder::decodesByContent()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    const auto decoded = RasterDecoder::decodeFile(Fixtures::write(dir, name, bytes));
    QVERIFY(decoded);
    QCOMPARE(decoded->format, format);
    QCOMPARE(decoded->image.size(), QSize(24, 16));
    // Opaque input comes back as RGB32 whatever the file stores, even for GIF with its palette, so
    // callers can rely on one pixel layout.
    QCOMPARE(decoded->image.format(), QImage::Format_RGB32);
}

void TestRasterDecoder::textIsNoImage()
{
    QVERIFY(!RasterDecoder::decode("just some text, not a picture\n"));
    // Empty input takes the same way out as text: an empty optional, not an exception.
    QVERIFY(!RasterDecoder::decode({}));
}

void TestRasterDecoder::jpegTurnsUpright()
{
    QImage stored(40, 30, QImage::Format_RGB32);
    stored.fill(Qt::white);
    for (int y = 0; y < 8; ++y) // dark block in the stored top-left corner
        for (int x = 0; x < 8; ++x)
            stored.setPixel(x, y, qRgb(0, 0, 0));
    // Orientation 6 asks for a clockwise quarter turn on display, so stored pixel (x, y) lands at
    // (29 - y, x) and the 40 x 30 image becomes 30 x 40.
    const QByteArray bytes = Fixtures::jpegWithExif(Fixtures::jpeg(stored), Fixtures::exifWithOrientation(6));
    const auto decoded = RasterDecoder::decode(bytes);
    QVERIFY(decoded);
    QCOMPARE(decoded->image.size(), QSize(30, 40));
    // Once the turn is in the pixels the orientation must be gone from the metadata, or whoever
    // reads it next would turn the picture a second time. The EXIF block itself is still handed
    // on.
    QVERIFY(!decoded->metadata.orientation);
    QVERIFY(!decoded->metadata.exif.isEmpty());
    // A clockwise quarter turn moves the stored top-left corner to the top right.
    QVERIFY(qGray(decoded->image.pixel(27, 2)) < 60);
    // Upright (27, 2) comes from stored (2, 2), inside the dark block, and (2, 2) comes from
    // stored (2, 27), which is white. The wide thresholds leave room for JPEG loss.
    QVERIFY(qGray(decoded->image.pixel(2, 2)) > 200);
}

void TestRasterDecoder::jpegOrientationCanStay()
{
    const QByteArray bytes =
        Fixtures::jpegWithExif(Fixtures::jpeg(Fixtures::photo(40, 30)), Fixtures::exifWithOrientation(6));
    // With the turn switched off, size and orientation must both stay as stored. The two go
    // together: unturned pixels without the orientation would leave the caller no way to set them
    // upright.
    const auto decoded = RasterDecoder::decode(bytes, {.applyOrientation = false});
    QVERIFY(decoded);
    QCOMPARE(decoded->image.size(), QSize(40, 30));
    QCOMPARE(decoded->metadata.orientation, 6);
}

void TestRasterDecoder::everyFormatTurnsUpright_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("orientation");
    for (const Fixtures::OrientedCase &oriented : Fixtures::orientedCases())
        QTest::newRow(oriented.name.constData()) << oriented.format << oriented.orientation;
}

void TestRasterDecoder::everyFormatTurnsUpright()
{
    QFETCH(QByteArray, format);
    QFETCH(int, orientation);
    constexpr int side = 16;
    // The stored picture is three blocks wide and two high, 48 x 32 pixels. Size alone cannot tell
    // a turn from a mirroring, so the position of the blocks is checked further down.
    const QImage stored = Fixtures::distinctBlocks(side);
    const QByteArray bytes = Fixtures::oriented(stored, format, orientation);
    const auto decoded = RasterDecoder::decode(bytes);
    QVERIFY(decoded);
    QCOMPARE(decoded->format, format);
    QVERIFY(!decoded->metadata.orientation);
    // Orientations 5 to 8 swap width and height, giving 32 x 48; 1 to 4 keep 48 x 32.
    const QSize upright = orientation >= 5 ? QSize(2 * side, 3 * side) : QSize(3 * side, 2 * side);
    QCOMPARE(decoded->image.size(), upright);
    QCOMPARE(decoded->sourceSize, upright);
    // The size promised without decoding has to agree with the size decoding gives, so the turn
    // must be counted in here too.
    QCOMPARE(RasterDecoder::peekDecodedSize(bytes), upright);
    // A limit of 1000 is far above either side, so the preview keeps its full size and its blocks
    // can be checked at the same positions as in the decoded image.
    const std::optional<RasterPreview> preview = RasterDecoder::preview(bytes, 1000);
    QVERIFY(preview);
    QCOMPARE(preview->size, upright);
    QCOMPARE(preview->image.size(), upright);
    for (const QImage &image : {decoded->image, preview->image}) {
        // An empty string means each block was found where this orientation puts it; otherwise the
        // text says what is wrong and becomes the failure message.
        const QString misplaced = Fixtures::misplacedBlock(image, side, orientation);
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    }

    // Kept as stored on request, the orientation still reported.
    const auto kept = RasterDecoder::decode(bytes, {.applyOrientation = false});
    QVERIFY(kept);
    QCOMPARE(kept->image.size(), stored.size());
    QCOMPARE(kept->metadata.orientation, orientation);
}

void TestRasterDecoder::bmpRowsMustAllBeThere()
{
    // A header declaring 9000 x 6208 and one byte of rows is no picture, nor a preview.
    const QByteArray header = Fixtures::bmpHeaderOnly(9000, 6208);
    QVERIFY(!bmpIsComplete(header));
    QVERIFY(!RasterDecoder::decode(header));
    QVERIFY(!RasterDecoder::preview(header, 256));
    QVERIFY(!RasterDecoder::peekDecodedSize(header));
    QVERIFY(!bmpIsComplete(Fixtures::bmpHeaderOnly(0x7FFFFFFF, -0x7FFFFFFF))); // rows x height beyond 64 bits
    // One byte short of the last row (its padding) is as cut off.
    const QByteArray whole = RasterEncoder::bmp(Fixtures::photo(5, 3));
    QVERIFY(bmpIsComplete(whole));
    QVERIFY(RasterDecoder::decode(whole));
    QVERIFY(!RasterDecoder::decode(whole.chopped(1)));
    // Run-length data is whole when its runs reach the end.
    const auto runs = RasterDecoder::decode(Fixtures::rleBmp(true));
    QVERIFY(runs);
    QCOMPARE(runs->image.size(), QSize(2, 2));
    QCOMPARE(runs->image.pixel(1, 0), qRgb(255, 255, 255));
    QCOMPARE(runs->image.pixel(1, 1), qRgb(0, 0, 0));
    QVERIFY(!RasterDecoder::decode(Fixtures::rleBmp(false)));
}

void TestRasterDecoder::damagedInputGivesNoImage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const auto &[name, bytes] : Fixtures::damagedInputs())
        QTest::newRow(name) << bytes;
    QTest::newRow("jpeg header only") << Fixtures::jpeg(Fixtures::photo(64, 48)).left(200);
    // The explicit length makes the array exactly the eight signature bytes, without relying on a
    // terminator.
    QTest::newRow("png signature only") << QByteArray("\x89PNG\r\n\x1a\n", 8);
}

void TestRasterDecoder::damagedInputGivesNoImage()
{
    QFETCH(QByteArray, bytes);
    // Damage may also hit the declared size, so two outcomes are right: no picture, or a budget
    // error. The error must name the limit, 268435456 pixels, which is 16384 x 16384.
    try {
        QVERIFY(!RasterDecoder::decode(bytes));
    } catch (const RasterBudgetError &error) {
        QVERIFY(error.message().contains(QLatin1String("268435456")));
    }
}

void TestRasterDecoder::jpegReadPastAsLibjpegReadsIt_data()
{
    Fixtures::addDamagedJpegRows(Fixtures::jpegsReadPastDamage());
}

// libjpeg warns about what it reads past and gives every pixel of the clean
// twin; so does each way in, and a file that hands the bytes on gets them
// without the damage.
void TestRasterDecoder::jpegReadPastAsLibjpegReadsIt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, clean);
    // The capture has to exist before the first decode, or the warning looked for below would
    // already have gone by.
    const LogCapture log;
    const std::optional<RasterImage> twin = RasterDecoder::decode(clean);
    QVERIFY(twin);
    const std::optional<RasterImage> decoded = RasterDecoder::decode(bytes);
    QVERIFY(decoded);
    QCOMPARE(decoded->image, twin->image);
    // This check also guards the constFirst() two lines on, which needs a list that is not empty.
    QVERIFY(!walkJpeg(bytes).warnings.isEmpty());
    QVERIFY(walkJpeg(clean).warnings.isEmpty());
    // The walker's first warning must turn up in the log as well, so reading past damage is never
    // silent.
    QVERIFY(!log.settledLinesWith(walkJpeg(bytes).warnings.constFirst()).isEmpty());

    QCOMPARE(RasterDecoder::peekDecodedSize(bytes), RasterDecoder::peekDecodedSize(clean));
    QCOMPARE(RasterDecoder::preview(bytes, 16)->image, RasterDecoder::preview(clean, 16)->image);
    QVERIFY(RasterDecoder::streamsRows(bytes));
    // Recoding damaged and clean bytes with the same options must give identical files, which
    // shows that nothing of the damage is carried into the output.
    const std::optional<JpegRecode::Result> recoded = JpegRecode::recode(bytes, {.quality = 80});
    QVERIFY(recoded);
    QCOMPARE(recoded->bytes, JpegRecode::recode(clean, {.quality = 80})->bytes);
    QCOMPARE(jpegWithSegmentsWhole(bytes), clean);
    QCOMPARE(jpegWithSegmentsWhole(clean).constData(), clean.constData()); // no copy of a sound file
}

// Every place is counted, only the first few are put in words: a file of
// little else must not cost a list as long as itself.
void TestRasterDecoder::jpegReadPastManyPlacesKeepsAFewWords()
{
    // Picks its case by position, so the order of the fixture list matters: inserting a case
    // before index 3 changes what is tested here.
    const Fixtures::DamagedJpeg comment = Fixtures::jpegsReadPastDamage()[3];
    // FF C0 is the marker of a baseline frame header. The junk goes in just before it, among the
    // header segments, so the compressed data stays untouched.
    const qsizetype at = comment.clean.indexOf(QByteArrayView("\xFF\xC0", 2));
    QByteArray places;
    // Each round adds two faults: a stray byte before a marker, and a comment segment with length
    // 0, although a JPEG length counts its own two bytes and so cannot be below 2. The array needs
    // its explicit length because it contains zero bytes.
    for (int i = 0; i < 10000; ++i)
        places += QByteArray("\x5A\xFF\xFE\x00\x00", 5);
    const QByteArray bytes = comment.clean.left(at) + places + comment.clean.mid(at);
    const JpegStructure jpeg = walkJpeg(bytes);
    // 10000 rounds with two faults each. The count is exact even though the list of warnings stops
    // growing at a handful.
    QCOMPARE(jpeg.passedOver, 20000);
    QVERIFY(jpeg.warnings.size() <= 8);
    QCOMPARE(jpeg.warnings.constFirst(), QStringLiteral("1 extraneous bytes before marker 0xfe"));
    const std::optional<RasterImage> decoded = RasterDecoder::decode(bytes);
    QVERIFY(decoded);
    QCOMPARE(decoded->image, RasterDecoder::decode(comment.clean)->image);
    // Dropping the inserted places must restore the clean file byte for byte, not merely something
    // that decodes alike.
    QCOMPARE(jpegWithSegmentsWhole(bytes), comment.clean);
}

void TestRasterDecoder::jpegRefusedWhereLibjpegStops_data()
{
    Fixtures::addDamagedJpegRows(Fixtures::jpegsLibjpegStopsAt());
}

// The counterpart of the damage that is read past: here each way in must refuse, the size peek
// included, so that no caller plans for a picture that decoding will then withhold.
void TestRasterDecoder::jpegRefusedWhereLibjpegStops()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!jpegIsComplete(bytes));
    QVERIFY(!RasterDecoder::decode(bytes));
    QVERIFY(!RasterDecoder::preview(bytes, 16));
    QVERIFY(!RasterDecoder::peekDecodedSize(bytes));
    QVERIFY(!JpegRecode::recode(bytes, {}));
}

// A reader that believed the chunk would allocate a gigabyte before finding
// the file shorter; libpng would then speak through Qt's log. No way in
// hands the bytes to it.
void TestRasterDecoder::overlongPngChunkNeverReachesTheReader()
{
    const QByteArray bytes = Fixtures::pngWithOverlongChunk();
    QCOMPARE(bytes.size(), 57);
    QVERIFY(pngChunkOverruns(bytes));
    // An ordinary PNG must pass the same check, or the test would also succeed with one that
    // refuses everything.
    QVERIFY(!pngChunkOverruns(Fixtures::png(Fixtures::photo(8, 8))));
    // A Qt message handler is a plain function pointer, so the lambda may not capture anything. A
    // static list can be reached without a capture, but it outlives the call and has to be cleared
    // first.
    static QStringList heard;
    heard.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) { heard << message; });
    // The results are gathered into one flag instead of being checked singly, because a failing
    // QVERIFY returns at once and would leave the handler installed. The chain stops at the first
    // call that does give a result.
    const bool refused = !RasterDecoder::decode(bytes) && !RasterDecoder::preview(bytes, 64)
                         && !RasterDecoder::peekSize(bytes) && !RasterDecoder::peekDecodedSize(bytes)
                         && !RasterDecoder::peekMetadata(bytes);
    // Must come before the checks below, so that their own messages reach the test log and not the
    // list.
    qInstallMessageHandler(previous);
    QCOMPARE(heard, QStringList());
    QVERIFY(refused);
}

void TestRasterDecoder::budgetAllowsLargePhotoAndRefusesBomb()
{
    // 72 million pixels at four bytes each are 288 million bytes, more than the 256 MB that
    // QImageReader allows by default, yet within the decoder's own limit of 268435456 pixels.
    QImage large(9000, 8000, QImage::Format_RGB32);
    large.fill(qRgb(10, 20, 30));
    const QByteArray bytes = RasterEncoder::png(large, 1);
    // Releases those 288 million bytes before decoding allocates as many again.
    large = QImage();
    QCOMPARE(RasterDecoder::peekSize(bytes), QSize(9000, 8000));
    const auto decoded = RasterDecoder::decode(bytes);
    QVERIFY(decoded);
    QCOMPARE(decoded->image.size(), QSize(9000, 8000));

    // The file holds only a header, so the declared 10 thousand million pixels must be enough to
    // refuse it. This is an exception and not an empty result, which lets a caller tell too large
    // from not a picture.
    QVERIFY_THROWS_EXCEPTION(RasterBudgetError, RasterDecoder::decode(Fixtures::pngHeaderOnly(100000, 100000)));
    QVERIFY_THROWS_EXCEPTION(RasterBudgetError, RasterLimits::checkPixels(16385, 16384));
    // Exactly the limit is still allowed; one more column, 16385 x 16384, is 16384 pixels over.
    // There is nothing to compare here: an exception would fail the test.
    RasterLimits::checkPixels(16384, 16384);
}

void TestRasterDecoder::reportsChannelsAndDepth()
{
    QImage deep(8, 8, QImage::Format_RGBA64);
    deep.fill(QColor(10, 20, 30, 128));
    auto decoded = RasterDecoder::decode(Fixtures::viaQt(deep, "png"));
    QVERIFY(decoded);
    // Depth and channel count describe the file, not the image returned: 16 bits are reported
    // while the pixels arrive as ARGB32 with 8.
    QCOMPARE(decoded->bitsPerChannel, 16);
    QCOMPARE(decoded->channelCount, 4);
    QVERIFY(decoded->hasAlpha);
    QCOMPARE(decoded->image.format(), QImage::Format_ARGB32);

    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(100);
    decoded = RasterDecoder::decode(Fixtures::viaQt(grey, "png"));
    QVERIFY(decoded);
    QCOMPARE(decoded->bitsPerChannel, 8);
    // Grey counts as one channel although the decoded image has room for three colours.
    QCOMPARE(decoded->channelCount, 1);
    QVERIFY(!decoded->hasAlpha);
}

void TestRasterDecoder::greyAlphaTiffKeepsAlpha_data()
{
    QTest::addColumn<bool>("associated");
    QTest::newRow("unassociated") << false;
    QTest::newRow("associated") << true;
}

// Associated alpha stores colour already multiplied by alpha, unassociated stores it as it is.
// Both files are made from the same source and must decode to the same unmultiplied pixels.
void TestRasterDecoder::greyAlphaTiffKeepsAlpha()
{
    QFETCH(bool, associated);
    const QImage source = Fixtures::greyAlpha2x2();
    const std::optional<RasterImage> decoded = RasterDecoder::decode(Fixtures::greyAlphaTiff(source, associated));
    QVERIFY(decoded);
    QCOMPARE(decoded->format, QByteArray("tiff"));
    QVERIFY(decoded->hasAlpha);
    QCOMPARE(decoded->channelCount, 2);
    const QImage &image = decoded->image;
    QCOMPARE(image.size(), source.size());
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(image.pixel(0, 0), source.pixel(0, 0));
    // Only alpha is compared where it is 0: multiplying by zero wipes out the colour, so the
    // associated file cannot give it back.
    QCOMPARE(qAlpha(image.pixel(1, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(0, 1)), 128);
    // Stored associated, grey 50 at alpha 128 becomes 50 x 128 / 255, about 25, and dividing again
    // gives 25 x 255 / 128, about 49.8. Rounding can therefore move the value by one.
    QVERIFY2(qAbs(qRed(image.pixel(0, 1)) - 50) <= 1, qPrintable(QString::number(image.pixel(0, 1), 16)));
    QCOMPARE(image.pixel(1, 1), source.pixel(1, 1));
}

void TestRasterDecoder::deepTransparencyReadsAsEightBit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("expected");
    for (const Fixtures::DeepPicture &picture : Fixtures::deepTransparentPictures())
        QTest::newRow(picture.name.constData()) << picture.bytes << picture.expected;
}

void TestRasterDecoder::deepTransparencyReadsAsEightBit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, expected);
    const std::optional<RasterImage> decoded = RasterDecoder::decode(bytes);
    QVERIFY(decoded);
    // The reported depth stays that of the file, while the pixels below are compared as 8-bit
    // values.
    QCOMPARE(decoded->bitsPerChannel, 16);
    QVERIFY(decoded->hasAlpha);
    QCOMPARE(decoded->image.format(), QImage::Format_ARGB32);
    const QString mismatch = Fixtures::deepMismatch(decoded->image, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The preview is the same decode.
    const std::optional<RasterPreview> preview = RasterDecoder::preview(bytes, 64);
    QVERIFY(preview);
    const QString previewMismatch = Fixtures::deepMismatch(preview->image, expected);
    QVERIFY2(previewMismatch.isEmpty(), qPrintable(previewMismatch));
}

void TestRasterDecoder::carriesIccProfile()
{
    const QByteArray icc = Fixtures::iccBlob();
    const QImage image = Fixtures::photo(16, 16);
    auto decoded = RasterDecoder::decode(Fixtures::jpeg(image, 90, icc));
    QVERIFY(decoded);
    QCOMPARE(decoded->metadata.iccProfile, icc);
    decoded = RasterDecoder::decode(Fixtures::png(image, icc));
    QVERIFY(decoded);
    QCOMPARE(decoded->metadata.iccProfile, icc);
    decoded = RasterDecoder::decode(Fixtures::jpeg(image));
    QVERIFY(decoded);
    // A file without a profile reports an empty one; no default is put in its place.
    QVERIFY(decoded->metadata.iccProfile.isEmpty());
}

void TestRasterDecoder::keepsAnimationFrames()
{
    QList<RasterFrame> frames;
    for (int i = 0; i < 3; ++i) {
        QImage frame(10, 6, QImage::Format_RGB32);
        frame.fill(qRgb(80 * i, 255 - 80 * i, 40));
        // The delays are 100, 200 and 300 ms. GIF counts in hundredths of a second, so multiples
        // of 10 ms survive the round trip exactly, and a frame of one flat colour needs no palette
        // approximation.
        frames.append({frame, 100 * (i + 1)});
    }
    const QByteArray bytes = RasterEncoder::gif(frames, -1);
    const auto all = RasterDecoder::decode(bytes, {.allFrames = true});
    QVERIFY(all);
    QCOMPARE(all->frames.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(all->frames[i].delayMs, 100 * (i + 1));
        QCOMPARE(all->frames[i].image.pixel(5, 3), frames[i].image.pixel(5, 3));
    }
    // Without allFrames only the first picture is returned, and the frame list stays empty instead
    // of holding that one frame.
    const auto first = RasterDecoder::decode(bytes);
    QVERIFY(first);
    QVERIFY(first->frames.isEmpty());
    QCOMPARE(first->image.pixel(0, 0), frames[0].image.pixel(0, 0));
}

void TestRasterDecoder::previewMatchesDecode()
{
    QTemporaryDir dir;
    QImage stored(40, 30, QImage::Format_RGB32);
    stored.fill(Qt::white);
    const QString path =
        Fixtures::write(dir, "p.jpg", Fixtures::jpegWithExif(Fixtures::jpeg(stored), Fixtures::exifWithOrientation(6)));
    // The upright picture is 30 x 40, so fitting it into 20 halves both sides. A limit of 100
    // leaves the size alone, as the next line checks: previews shrink but never enlarge.
    QCOMPARE(RasterDecoder::previewFile(path, 20)->size(), QSize(15, 20)); // upright, like the services
    QCOMPARE(RasterDecoder::previewFile(path, 100)->size(), QSize(30, 40));
    // A missing file and a file that is no picture give the same empty result.
    QVERIFY(!RasterDecoder::previewFile(dir.filePath("missing.png"), 20));
    QVERIFY(!RasterDecoder::previewFile(Fixtures::write(dir, "t.png", "text"), 20));
}

namespace {

// 29 bytes declaring a 16384x16383 canvas with one pixel drawn.
QByteArray tinyGifWithHugeCanvas()
{
    return QByteArray::fromHex("474946383961"
                               "0040ff3f000000"
                               "2c00000000010001000002024401003b");
}

} // namespace

void TestRasterDecoder::previewRefusesHugeCanvases()
{
    const QByteArray gif = tinyGifWithHugeCanvas();
    QCOMPARE(gif.size(), 29);
    // The canvas has 268419072 pixels, just below the 268435456 that decoding allows. The refusal
    // that follows therefore comes from a tighter limit for previews.
    QCOMPARE(gifCanvasSize(gif), std::optional<QSize>(QSize(16384, 16383)));
    QVERIFY_THROWS_EXCEPTION(RasterBudgetError, RasterDecoder::preview(gif, 256));
    QTemporaryDir dir;
    // Going through a file, the same refusal arrives as an empty result: previewFile does not let
    // the budget error out.
    QVERIFY(!RasterDecoder::previewFile(Fixtures::write(dir, "huge.gif", gif), 256));
    // A bitmap header declaring 9000x8000: refused before any pixel is read.
    QByteArray bmp = QByteArray::fromHex("424d"
                                         "36000000"
                                         "00000000"
                                         "36000000"
                                         "28000000"
                                         "28230000"
                                         "401f0000"
                                         "0100"
                                         "1800"
                                         "00000000"
                                         "00000000"
                                         "130b0000"
                                         "130b0000"
                                         "00000000"
                                         "00000000");
    QCOMPARE(RasterDecoder::peekSize(bmp), std::optional<QSize>(QSize(9000, 8000)));
    // The same 9000 x 8000 that decode accepts as a PNG in another test is too much for a preview
    // of this format.
    QVERIFY_THROWS_EXCEPTION(RasterBudgetError, RasterDecoder::preview(bmp, 256));
}

void TestRasterDecoder::jpegPreviewScalesWhileDecoding()
{
    QImage stored(1600, 1200, QImage::Format_RGB32);
    stored.fill(Qt::red);
    const QByteArray jpeg = Fixtures::jpegWithExif(Fixtures::jpeg(stored), Fixtures::exifWithOrientation(6));
    const std::optional<RasterPreview> shrunk = RasterDecoder::preview(jpeg, 200);
    QVERIFY(shrunk);
    // Turned upright the picture is 1200 x 1600, and fitting the longer side into 200 divides both
    // by eight. The size field beside it keeps the full upright size, not that of the thumbnail.
    QCOMPARE(shrunk->image.size(), QSize(150, 200)); // upright
    QCOMPARE(shrunk->size, QSize(1200, 1600));
    // The centre pixel shows that real picture data was decoded and not just an image of the right
    // size.
    QVERIFY(shrunk->image.pixelColor(75, 100).red() > 200);
    // A cut-off JPEG is no picture here either.
    QVERIFY(!RasterDecoder::preview(jpeg.left(jpeg.size() / 2), 200));
}

void TestRasterDecoder::metadataWithoutPixels()
{
    QImage stored(40, 30, QImage::Format_RGB32);
    stored.fill(Qt::white);
    const auto oriented =
        RasterDecoder::peekMetadata(Fixtures::jpegWithExif(Fixtures::jpeg(stored), Fixtures::exifWithOrientation(6)));
    QVERIFY(oriented);
    // Unlike a decode, peeking turns nothing, so the orientation is still reported as stored.
    QCOMPARE(oriented->orientation, std::optional<int>(6));
    QVERIFY(!oriented->exif.isEmpty());
    const auto gif = RasterDecoder::peekMetadata(tinyGifWithHugeCanvas());
    // The canvas that a preview refuses is no obstacle here, since no pixels are allocated. A
    // picture without metadata gives an empty record, whereas text gives no record.
    QVERIFY(gif && gif->isEmpty());
    QVERIFY(!RasterDecoder::peekMetadata("text"));
}

void TestRasterDecoder::jpegPixelsAsQtReads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Tall enough to be decoded in several bands on a machine with cores.
    const QImage photo = Fixtures::photo(700, 1700);
    QTest::newRow("colour 4:2:0") << Fixtures::jpeg(photo, 92);
    QTest::newRow("greyscale") << Fixtures::viaQt(photo.convertToFormat(QImage::Format_Grayscale8), "jpeg");
    // Neither side is a multiple of eight: 333 is 41 x 8 + 5 and 1237 is 154 x 8 + 5. The last
    // blocks at the right and bottom are only partly picture, and their padding must not show.
    QTest::newRow("odd size") << Fixtures::jpeg(Fixtures::photo(333, 1237), 75);
}

// Our libjpeg path must give exactly the pixels Qt's reader gave.
void TestRasterDecoder::jpegPixelsAsQtReads()
{
    QFETCH(QByteArray, bytes);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false);
    // Brings Qt's result into the decoder's layout, needed above all for the greyscale row, so
    // that the rows can be compared as bytes.
    const QImage expected = reader.read().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!expected.isNull());
    const std::optional<RasterImage> decoded = RasterDecoder::decode(bytes);
    QVERIFY(decoded);
    QCOMPARE(decoded->image.format(), QImage::Format_RGB32);
    QCOMPARE(decoded->image.size(), expected.size());
    QCOMPARE(decoded->sourceSize, expected.size());
    for (int y = 0; y < expected.height(); ++y) {
        // Compares width x 4 bytes, the real pixels of an RGB32 row. Working row by row lets the
        // failure name the first row that differs.
        if (std::memcmp(decoded->image.constScanLine(y), expected.constScanLine(y), size_t(expected.width()) * 4) != 0)
            QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(y)));
    }
}

void TestRasterDecoder::jpegDecodesReducedForPlannedSize_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("planned");
    QTest::addColumn<QSize>("decoded");
    QTest::addColumn<QSize>("source");
    // Stored 1600 x 1200; a reduction is taken while it stays 1.5 x the plan.
    QTest::newRow("quarter") << 1 << QSize(260, 190) << QSize(400, 300) << QSize(1600, 1200);
    // 1.5 x 400 is 600, which a quarter (400 wide) misses and a half (800 wide) meets. In the row
    // before, 1.5 x 260 is 390, so there a quarter is enough.
    QTest::newRow("half") << 1 << QSize(400, 300) << QSize(800, 600) << QSize(1600, 1200);
    // 1.5 x 1200 is 1800, more than even the full width, so nothing is reduced.
    QTest::newRow("none near full size") << 1 << QSize(1200, 900) << QSize(1600, 1200) << QSize(1600, 1200);
    // The plan is given in upright terms: 300 x 400 needs 450 x 600, which half of the upright
    // 1200 x 1600 satisfies.
    QTest::newRow("upright plan of a turned photo") << 6 << QSize(300, 400) << QSize(600, 800) << QSize(1200, 1600);
}

void TestRasterDecoder::jpegDecodesReducedForPlannedSize()
{
    QFETCH(int, orientation);
    QFETCH(QSize, planned);
    QFETCH(QSize, decoded);
    QFETCH(QSize, source);
    const QByteArray jpeg =
        Fixtures::jpegWithExif(Fixtures::jpeg(Fixtures::photo(1600, 1200)), Fixtures::exifWithOrientation(orientation));
    RasterDecodeOptions options;
    QSize asked;
    // The callback gets the full upright size and answers with the size the caller intends to use.
    // Recording the argument also proves that the callback was run.
    options.plannedSize = [&](QSize upright) {
        asked = upright;
        return planned;
    };
    const std::optional<RasterImage> image = RasterDecoder::decode(jpeg, options);
    QVERIFY(image);
    QCOMPARE(asked, source);
    QCOMPARE(image->image.size(), decoded);
    // The source size stays that of the full picture even when fewer pixels were decoded, so a
    // caller can still work out the scale.
    QCOMPARE(image->sourceSize, source);
}

void TestRasterDecoder::regionDecodesOnlyThatPart_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QRect>("region");
    const QByteArray colour = Fixtures::jpeg(Fixtures::photo(700, 1700), 90);
    QTest::newRow("inside") << colour << QRect(37, 101, 300, 1100);
    // All four numbers are multiples of 16, so the cut falls on block edges even where chroma is
    // halved. The row before starts at 37 and 101, inside a block.
    QTest::newRow("on block edges") << colour << QRect(48, 64, 160, 1280);
    QTest::newRow("top rows, whole width") << colour << QRect(0, 0, 700, 100);
    // 650 + 50 and 1650 + 50 reach exactly the last column and row, where nothing beyond the
    // region is left to decode.
    QTest::newRow("bottom right corner") << colour << QRect(650, 1650, 50, 50);
    QTest::newRow("one pixel") << colour << QRect(333, 777, 1, 1);
    QTest::newRow("greyscale") << Fixtures::viaQt(Fixtures::photo(500, 900).convertToFormat(QImage::Format_Grayscale8),
                                                  "jpeg")
                               << QRect(17, 300, 211, 500);
    // Turned by its orientation: decoded whole, turned, then cut.
    QTest::newRow("turned") << Fixtures::jpegWithExif(colour, Fixtures::exifWithOrientation(6))
                            << QRect(100, 50, 800, 400);
    // The option is not tied to JPEG: another format must give the same cut.
    QTest::newRow("png") << Fixtures::png(Fixtures::photo(300, 200)) << QRect(10, 20, 30, 40);
}

// A region decode gives exactly the pixels of a whole decode cut afterwards.
void TestRasterDecoder::regionDecodesOnlyThatPart()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QRect, region);
    const std::optional<RasterImage> whole = RasterDecoder::decode(bytes);
    QVERIFY(whole);
    RasterDecodeOptions options;
    QSize asked;
    // The region is in upright coordinates. In the turned case it reaches x = 900, which fits the
    // upright width of 1700 but not the stored width of 700.
    options.region = [&](QSize upright) {
        asked = upright;
        return region;
    };
    const std::optional<RasterImage> part = RasterDecoder::decode(bytes, options);
    QVERIFY(part);
    QCOMPARE(asked, whole->image.size());
    // The source size is that of the whole picture, not of the part, so the region can still be
    // placed within it.
    QCOMPARE(part->sourceSize, whole->image.size());
    QCOMPARE(part->image.size(), region.size());
    const QImage expected = whole->image.copy(region);
    for (int y = 0; y < expected.height(); ++y) {
        if (std::memcmp(part->image.constScanLine(y), expected.constScanLine(y), size_t(expected.width()) * 4) != 0)
            QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(y)));
    }
}

// A Q_OBJECT class defined in a .cpp file needs moc's output included in that same file, which is
// why the include follows at the end, after the class is complete.
APP_TEST(TestRasterDecoder)
#include "test_raster_decoder.moc"
