/*
 * Checks picture conversion from the policy tables that pick a format and extension down to the
 * bytes of the written file. The TIFF writer is compared with a hand-made file first, then whole
 * conversions run through the coordinator and their results are decoded again or compared with
 * what the encoders give directly. The conversion tests share one temporary folder and one small
 * JPEG, both of which must be ready before the first test runs. Outputs go to a separate subfolder
 * for each test, since a name already taken would get a counter and upset the expected paths.
 */
#include "core/connection/diagnostics/public_error_message.h"
#include "core/file/file_read_budget.h"
#include "core/file/file_write_error.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "core/utils/format_utils.h"
#include "features/convert/data/services/compatible_tiff_writer.h"
#include "features/convert/data/services/image_convert_coordinator.h"
#include "features/convert/data/services/image_convert_service.h"
#include "features/convert/domain/convert_capability_policy.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtTest/QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Blanks are dropped before decoding, so expected bytes can be written in readable groups: "FC 82
// 84" becomes three bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The 2 x 1 file written out by hand: header, ten entries, no next
// directory, bits per sample, then R G B R G B.
const char *const kTwoByOneTiff = "49 49 2A 00 08 00 00 00 0A 00"
                                  " 00 01 04 00 01 00 00 00 02 00 00 00"
                                  " 01 01 04 00 01 00 00 00 01 00 00 00"
                                  " 02 01 03 00 03 00 00 00 86 00 00 00"
                                  " 03 01 03 00 01 00 00 00 01 00 00 00"
                                  " 06 01 03 00 01 00 00 00 02 00 00 00"
                                  " 11 01 04 00 01 00 00 00 8C 00 00 00"
                                  " 15 01 03 00 01 00 00 00 03 00 00 00"
                                  " 16 01 04 00 01 00 00 00 01 00 00 00"
                                  " 17 01 04 00 01 00 00 00 06 00 00 00"
                                  " 1C 01 03 00 01 00 00 00 01 00 00 00"
                                  " 00 00 00 00"
                                  " 08 00 08 00 08 00"
                                  " 0A 14 1E C8 96 64";

// Value of directory entry `index` (0-based) of one of our TIFF files.
quint32 entryValue(const QByteArray &tiff, int index)
{
    // Ten bytes come before the first entry: the 8-byte header and the 2-byte entry count. An
    // entry takes 12 bytes and its value sits in the last four, so entry 8 is read at 10 + 96 + 8
    // = 114. A 16-bit value reads correctly too, because it lies in the low half and the two bytes
    // after it are zero.
    return qFromLittleEndian<quint32>(tiff.constData() + 10 + index * 12 + 8);
}

} // namespace

// QCOMPARE finds this overload by argument-dependent lookup, so it has to stay outside the unnamed
// namespace to be used in failure messages. The returned text is allocated on the heap and QtTest
// frees it. A "-" marks an optional that holds no value.
char *toString(const ImageConvertResult &r)
{
    // The two sizes are printed as original/converted.
    return QTest::toString(QStringLiteral("success=%1 path=%2 sizes=%3/%4 error=%5")
                               .arg(r.success)
                               .arg(r.outputPath.value_or("-"))
                               .arg(r.originalSize)
                               .arg(r.convertedSize)
                               .arg(r.errorMessage.value_or("-")));
}

// QtTest calls initTestCase first and then runs the private slots in the order they are declared.
// A slot named like a test plus _data fills that test's table, and the test then runs once for
// each row. The pairing goes by name alone, so both slots must be renamed together.
class TestImageConversion final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void policyTables();
    void outputExtension_data();
    void outputExtension();
    void inputAllowed_data();
    void inputAllowed();
    void fileSizeText_data();
    void fileSizeText();

    void tiffTwoByOneIsExact();
    void tiffReadsBack();
    void tiffCompositesAlphaOnWhite();
    void greyAlphaAsRgba_data();
    void greyAlphaAsRgba();
    void deepTransparencyConvertsAsEightBit_data();
    void deepTransparencyConvertsAsEightBit();
    void tiffSizeLimit_data();
    void tiffSizeLimit();

    void outputPathFor_data();
    void outputPathFor();
    void convertsByTarget_data();
    void convertsByTarget();
    void existingNameGetsCounter();
    void awaitedConversionWritesAndReportsFailures();
    void contentDecidesInputFormat();
    void losslessOverridesQuality();
    void failures_data();
    void failures();
    void writeFailureNamesFileAndCause();
    void refusedInputSaysWhy_data();
    void refusedInputSaysWhy();
    void jpegStreamsToPngAndTiff_data();
    void jpegStreamsToPngAndTiff();

private:
    // Holds all files the tests write and is removed with its contents when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Path of the 64 x 48 JPEG written by initTestCase. Later tests read it and compare against
    // its size and pixels, so none of them may change it.
    QString m_photo;
};

void TestImageConversion::initTestCase()
{
    // A failure here ends the run before the other tests, which could not write their files
    // without the folder.
    QVERIFY(m_dir.isValid());
    // The "in" folder made by this write is itself used later, as the folder given in place of a
    // picture.
    m_photo = Fixtures::write(m_dir, "in/photo.jpg", Fixtures::jpeg(Fixtures::photo(64, 48), 85));
}

void TestImageConversion::policyTables()
{
    const ConvertCapabilityPolicy policy = ConvertCapabilityPolicy::forFlavor(AppFlavor::lite);
    // The lists are compared in order as well as in content, so moving a format within the policy
    // table fails here.
    QCOMPARE(policy.imageOutputFormats(), QStringList({"PNG", "JPG", "BMP", "TIFF", "GIF"}));
    QCOMPARE(policy.imageInputExtensions(), QStringList({"png", "jpg", "jpeg", "bmp", "tiff", "tif", "gif"}));
    // Blanks around the name, a leading dot and upper case are ignored, and "jpeg" counts as
    // another spelling of jpg.
    QVERIFY(policy.localOutputFormat(" .Jpeg ") == ImageOutputFormat::jpg);
    QVERIFY(policy.localOutputFormat("tif") == ImageOutputFormat::tiff);
    // A format outside the table gives no value rather than a default one. The conversion of the
    // same target is expected to fail with a message in failures().
    QVERIFY(!policy.localOutputFormat("WEBP"));
    QCOMPARE(policy.findOutput("gif")->label, QStringLiteral("GIF"));
    // The route is local even though input and output are both PNG.
    QVERIFY(policy.routeForImage("/x/a.png", "PNG") == ImageConvertRoute::local);
    QCOMPARE(toString(ImageConvertRoute::local), QStringLiteral("ImageConvertRoute.local"));
    QCOMPARE(toString(ImageOutputFormat::tiff), QStringLiteral("ImageOutputFormat.tiff"));
}

void TestImageConversion::outputExtension_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("extension");
    // clang-format off
    QTest::newRow("JPEG") << "JPEG" << "jpg";
    QTest::newRow("tif") << "tif" << "tiff";
    QTest::newRow("dotted Jpg") << ".Jpg" << "jpg";
    QTest::newRow("png") << "png" << "png";
    // An unknown format still gets an extension: blanks trimmed, letters lowered, no alias
    // applied. Having an extension therefore does not mean the format can be written.
    QTest::newRow("outside the table") << " WebP " << "webp";
    // clang-format on
}

void TestImageConversion::outputExtension()
{
    QFETCH(QString, format);
    QFETCH(QString, extension);
    QCOMPARE(ConvertCapabilityPolicy().outputExtension(format), extension);
}

void TestImageConversion::inputAllowed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("photo.JPEG") << "/pics/photo.JPEG" << true;
    QTest::newRow("scan.TIF") << "scan.TIF" << true;
    QTest::newRow("anim.gif") << "/a.b/anim.gif" << true;
    // Only the part after the last dot counts, here "gz".
    QTest::newRow("backup.tar.gz") << "backup.tar.gz" << false;
    // A dot that starts the file name marks a hidden file and does not begin an extension.
    QTest::newRow("hidden .png") << "/home/u/.png" << false;
    QTest::newRow("README") << "README" << false;
    // The dot belongs to the folder, so the extension must be looked for in the last path
    // component alone.
    QTest::newRow("dotted folder") << "/x.png/README" << false;
    QTest::newRow("webp") << "a.webp" << false;
}

void TestImageConversion::inputAllowed()
{
    QFETCH(QString, path);
    QFETCH(bool, allowed);
    QCOMPARE(ConvertCapabilityPolicy().isInputAllowed(path), allowed);
}

void TestImageConversion::fileSizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0 B";
    // A negative count stays in bytes and keeps its sign.
    QTest::newRow("negative") << qint64(-5) << "-5 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    QTest::newRow("1075 below the half") << qint64(1075) << "1.0 KB"; // 1.0498…
    // 1280 / 1024 is exactly 1.25, which binary floating point holds without error. Rounding half
    // to even would give 1.2, so this row pins that an exact half goes up.
    QTest::newRow("1280 exact half") << qint64(1280) << "1.3 KB";     // 1.25
    QTest::newRow("1536") << qint64(1536) << "1.5 KB";
    // The unit is chosen before rounding. One byte less than a megabyte is still counted in KB,
    // and 1023.999 then rounds to 1024.0 instead of moving on to 1.0 MB.
    QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
    QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
    QTest::newRow("1073741824") << qint64(1073741824) << "1.0 GB";
    QTest::newRow("1610612736") << qint64(1610612736) << "1.5 GB";
    // GB is the largest unit, so 5 x 1024 GB is written out in full. The cast to qint64 comes
    // before the shift because 5 << 40 does not fit in an int.
    QTest::newRow("5 TiB") << (qint64(5) << 40) << "5120.0 GB";
}

void TestImageConversion::fileSizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatBytes(bytes, byte_sizes::tenths), text);
}

void TestImageConversion::tiffTwoByOneIsExact()
{
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(10, 20, 30));
    image.setPixel(1, 0, qRgb(200, 150, 100));
    const QByteArray tiff = CompatibleTiffWriter::encode(image);
    // 8 header + 2 count + 10 x 12 entries + 4 next-directory offset + 6 bits per sample = 140
    // bytes, then 2 pixels of 3 bytes.
    QCOMPARE(tiff.size(), 146);
    // Compared as spaced hex text so that a failure shows readable bytes.
    QCOMPARE(tiff.toHex(' ').toUpper(), hex(kTwoByOneTiff).toHex(' ').toUpper());
}

void TestImageConversion::tiffReadsBack()
{
    // An odd width: the strip has no row padding, unlike Qt's RGB888 rows.
    const QImage source = Fixtures::photo(5, 3);
    const QByteArray tiff = CompatibleTiffWriter::encode(source);
    // The part before the pixels keeps its 140 bytes at this size, so the file has 140 + 45 = 185.
    // Rows padded to a multiple of four would take 16 bytes instead of 15 and give 188.
    QCOMPARE(tiff.size(), 140 + 5 * 3 * 3);
    // Naming the format makes Qt use its TIFF reader, which checks the file independently of our
    // own decoder.
    const QImage back = QImage::fromData(tiff, "TIFF");
    QVERIFY(!back.isNull());
    QCOMPARE(back.size(), QSize(5, 3));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            QCOMPARE(back.pixel(x, y) | 0xff000000u, source.pixel(x, y) | 0xff000000u);
    }

    const QString tiffinfo = QStandardPaths::findExecutable("tiffinfo");
    // The tool is optional, and the skip comes after the Qt checks so that those have already run
    // where it is missing.
    if (tiffinfo.isEmpty())
        QSKIP("tiffinfo (libtiff-tools) is not installed");
    const QString path = Fixtures::write(m_dir, "tiffinfo/five.tiff", tiff);
    QProcess process;
    // With -D the tool also reads and decodes the pixel data, so a wrong strip offset or length is
    // noticed and not just a wrong tag.
    process.start(tiffinfo, {"-D", path});
    // Also false when the tool could not be started, so the output below is looked at only after a
    // real run.
    QVERIFY(process.waitForFinished(30000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(err.trimmed().isEmpty(), qPrintable(err)); // libtiff warns about anything unusual
    QVERIFY2(out.contains("Image Width: 5 Image Length: 3"), qPrintable(out));
    QVERIFY2(out.contains("Bits/Sample: 8"), qPrintable(out));
    QVERIFY2(out.contains("Samples/Pixel: 3"), qPrintable(out));
    QVERIFY2(out.contains("Compression Scheme: None"), qPrintable(out));
    QVERIFY2(out.contains("Photometric Interpretation: RGB color"), qPrintable(out));
    // Rows per strip equals the height: the whole picture is a single strip.
    QVERIFY2(out.contains("Rows/Strip: 3"), qPrintable(out));
    // The ten entries include no resolution tag, and the tool must not report one.
    QVERIFY2(!out.contains("Resolution"), qPrintable(out));
}

void TestImageConversion::tiffCompositesAlphaOnWhite()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    // The hidden colour under alpha 0 is deliberately not white. If the writer merely dropped the
    // alpha, the first pixel would come out as 40, 80, 120.
    image.fill(qRgba(40, 80, 120, 0));
    image.setPixel(2, 1, qRgba(250, 5, 9, 128));
    const QByteArray tiff = CompatibleTiffWriter::encode(image);
    QCOMPARE(tiff.size(), 140 + 3 * 2 * 3);
    // Three samples, not four: the alpha is blended away rather than stored as an extra channel.
    QCOMPARE(entryValue(tiff, 6), 3u);  // samples per pixel
    QCOMPARE(entryValue(tiff, 8), 18u); // strip byte count
    // Transparent is white, half-transparent lies half on white.
    QCOMPARE(tiff.mid(140, 3), hex("FF FF FF"));
    // Each channel is (c x 128 + 255 x 127) / 255, rounded. 250 gives 252.49, so FC; 5 gives
    // 129.51, so 82; 9 gives 131.52, so 84.
    QCOMPARE(tiff.right(3), hex("FC 82 84"));

    // Through the service, both ways a picture is written (in memory and
    // streamed to the file): the pixels BMP gets from the same PNG.
    const QString withAlpha = Fixtures::write(m_dir, "in/alpha.png", Fixtures::png(Fixtures::photo(300, 4, true)));
    const ImageConvertResult converted =
        ImageConvertCoordinator().convertNow(withAlpha, false, m_dir.filePath("alpha/out"), 80, "TIFF");
    QVERIFY2(converted.success, qPrintable(converted.errorMessage.value_or("")));
    const QByteArray written = Fixtures::read(*converted.outputPath);
    QCOMPARE(written.size(), 140 + 300 * 4 * 3);
    QCOMPARE(entryValue(written, 6), 3u);
    // The same output base name as the TIFF does not clash, because each target adds its own
    // extension.
    const ImageConvertResult bmp =
        ImageConvertCoordinator().convertNow(withAlpha, false, m_dir.filePath("alpha/out"), 80, "BMP");
    QVERIFY2(bmp.success, qPrintable(bmp.errorMessage.value_or("")));
    const QImage onWhite = QImage::fromData(Fixtures::read(*bmp.outputPath), "BMP");
    const QImage fromTiff = QImage::fromData(written, "TIFF");
    QCOMPARE(fromTiff.size(), onWhite.size());
    for (int y = 0; y < onWhite.height(); ++y)
        for (int x = 0; x < onWhite.width(); ++x)
            QCOMPARE(fromTiff.pixel(x, y) | 0xff000000u, onWhite.pixel(x, y) | 0xff000000u);
    // The file the service wrote must match, byte for byte, the in-memory encoding of the same
    // decoded PNG.
    QCOMPARE(CompatibleTiffWriter::encode(RasterDecoder::decode(Fixtures::read(withAlpha))->image), written);

    // A premultiplied picture is unpremultiplied first (within rounding).
    const QByteArray premultiplied =
        CompatibleTiffWriter::encode(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // Looks at the last pixel, the half-transparent one. Premultiplying to 8 bits loses precision:
    // 5 at alpha 128 is stored as about 3 and comes back as about 6, hence the tolerance of two
    // levels.
    for (int i = 1; i <= 3; ++i)
        QVERIFY(qAbs(int(uchar(premultiplied.at(premultiplied.size() - i))) - int(uchar(tiff.at(tiff.size() - i))))
                <= 2);
}

void TestImageConversion::greyAlphaAsRgba_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("keepsAlpha");
    QTest::newRow("PNG") << "PNG" << true;
    QTest::newRow("JPG") << "JPG" << false;
    QTest::newRow("BMP") << "BMP" << false;
    QTest::newRow("TIFF") << "TIFF" << false;
    QTest::newRow("GIF") << "GIF" << true;
}

// A grey TIFF with transparency converts to the same pixels as an RGBA TIFF
// does: transparent, or white where the format has no alpha.
void TestImageConversion::greyAlphaAsRgba()
{
    QFETCH(QString, target);
    QFETCH(bool, keepsAlpha);
    const QImage source = Fixtures::greyAlpha2x2();
    // Writes one input, converts it and decodes the file that came out. Any failure gives a null
    // image, which the size checks below turn into a test failure instead of reading through an
    // empty path.
    const auto outputOf = [&](const QString &kind, const QByteArray &tiff) {
        const QString input = Fixtures::write(m_dir, QStringLiteral("grey_alpha/%1/%2.tif").arg(target, kind), tiff);
        const ImageConvertResult result = ImageConvertCoordinator().convertNow(
            input, false, m_dir.filePath(QStringLiteral("grey_alpha/%1/out/%2").arg(target, kind)), 90, target);
        const std::optional<RasterImage> decoded = result.success ? RasterDecoder::decodeFile(*result.outputPath)
                                                                  : std::nullopt;
        return decoded ? decoded->image : QImage();
    };
    const QImage grey = outputOf(QStringLiteral("grey"), Fixtures::greyAlphaTiff(source));
    const QImage rgba = outputOf(QStringLiteral("rgba"), Fixtures::viaQt(source, "tiff"));
    QCOMPARE(grey.size(), source.size());
    QCOMPARE(rgba.size(), source.size());
    QCOMPARE(grey.hasAlphaChannel(), keepsAlpha);
    QCOMPARE(rgba.hasAlphaChannel(), keepsAlpha);
    // A small difference is allowed since JPG is lossy and the two inputs store their samples
    // differently.
    QVERIFY(Fixtures::pixelDifference(grey, rgba, grey.size()).max <= 3);
    // This pixel is transparent in the source. It has to stay at alpha 0 where the target keeps
    // alpha, and turn nearly white elsewhere; 230 rather than 255 leaves room for JPG loss.
    const QRgb shown = grey.pixel(1, 0);
    if (keepsAlpha)
        QCOMPARE(qAlpha(shown), 0);
    else
        QVERIFY2(qRed(shown) >= 230 && qGreen(shown) >= 230 && qBlue(shown) >= 230,
                 qPrintable(QString::number(shown, 16)));
}

void TestImageConversion::deepTransparencyConvertsAsEightBit_data()
{
    QTest::addColumn<QByteArray>("deep");
    QTest::addColumn<QImage>("expected");
    QTest::addColumn<QString>("target");
    for (const Fixtures::DeepPicture &picture : Fixtures::deepTransparentPictures()) {
        // Every picture is paired with these three targets, which store pixels without loss. What
        // difference remains comes from reducing the depth and not from the output format.
        for (const char *target : {"png", "tiff", "bmp"})
            QTest::addRow("%s to %s", picture.name.constData(), target)
                << picture.bytes << picture.expected << QString::fromLatin1(target);
    }
}

// Every lossless target gives, within one level, what the 8-bit picture gives.
void TestImageConversion::deepTransparencyConvertsAsEightBit()
{
    QFETCH(QByteArray, deep);
    QFETCH(QImage, expected);
    QFETCH(QString, target);
    // The row name becomes a folder name, with underscores for its blanks, so that each row works
    // in its own folder.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    // Both calls in a row ask for the same output path, so the second file gets a counter. The
    // result has to be read from the path the conversion returns and not from the one requested.
    const auto outputOf = [&](const QString &name, const QByteArray &bytes) {
        const QString input = Fixtures::write(m_dir, QStringLiteral("deep/%1/%2").arg(tag, name), bytes);
        const ImageConvertResult result = ImageConvertCoordinator().convertNow(
            input, false, m_dir.filePath(QStringLiteral("deep/%1/out").arg(tag)), 90, target);
        const auto decoded = result.success ? RasterDecoder::decodeFile(*result.outputPath) : std::nullopt;
        return decoded ? decoded->image : QImage();
    };
    // The 8-bit twin goes through the same conversion, so the deep picture is held against real
    // output and not against the raw expected pixels.
    const QImage fromTwin = outputOf(QStringLiteral("twin.png"), Fixtures::png(expected));
    const QImage fromDeep = outputOf(QStringLiteral("deep.img"), deep);
    // The twin is the yardstick, so it must have converted before anything is compared with it.
    QVERIFY(!fromTwin.isNull());
    const QString mismatch = Fixtures::deepMismatch(fromDeep, fromTwin);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestImageConversion::tiffSizeLimit_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<qint64>("size"); // -1: refused
    QTest::newRow("2x1") << qint64(2) << qint64(1) << qint64(146);
    // 65536 x 21845 x 3 = 4294901760, which with the 140 bytes in front still fits in 32 bits. The
    // LL suffix keeps the product from overflowing an int.
    QTest::newRow("largest strip") << qint64(65536) << qint64(21845) << qint64(140 + 65536LL * 21845 * 3);
    // One more row brings the strip to 4295098368 bytes, beyond the 4294967295 that its 32-bit
    // byte count can hold.
    QTest::newRow("one row too many") << qint64(65536) << qint64(21846) << qint64(-1);
    // 1431655766 x 3 = 4294967298, just over the 32-bit range. Computed in 32 bits it would wrap
    // round to 2 and look like a tiny file.
    QTest::newRow("one wide row") << qint64(1431655766) << qint64(1) << qint64(-1);
    QTest::newRow("empty") << qint64(0) << qint64(4) << qint64(-1);
}

void TestImageConversion::tiffSizeLimit()
{
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(qint64, size);
    const std::optional<qint64> computed = CompatibleTiffWriter::fileSize(width, height);
    // No value stands for a refusal and is mapped to -1, which cannot be a real size.
    QCOMPARE(computed.value_or(-1), size);
}

void TestImageConversion::outputPathFor_data()
{
    QTest::addColumn<QString>("path");
    // The enum travels through the table as an int and is cast back in the test, so the column
    // needs no type registration.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("expected");
    // An extension that already fits the format apart from its case is left as the user typed it.
    QTest::newRow("upper case kept") << "/o/out.PNG" << int(ImageOutputFormat::png) << "/o/out.PNG";
    QTest::newRow("png to jpg") << "/o/out.png" << int(ImageOutputFormat::jpg) << "/o/out.jpg";
    // An alias is still rewritten to the format's own extension, although "jpeg" names the same
    // format.
    QTest::newRow("jpeg to jpg") << "/o/photo.jpeg" << int(ImageOutputFormat::jpg) << "/o/photo.jpg";
    QTest::newRow("tif to tiff") << "/o/photo.tif" << int(ImageOutputFormat::tiff) << "/o/photo.tiff";
    QTest::newRow("no extension") << "/o/photo" << int(ImageOutputFormat::png) << "/o/photo.png";
    QTest::newRow("dotted folder") << "/o.d/photo" << int(ImageOutputFormat::gif) << "/o.d/photo.gif";
    // The leading dot starts the name, not an extension, so the new one is appended; replacing
    // from that dot would leave just ".bmp".
    QTest::newRow("hidden name") << "/o/.photo" << int(ImageOutputFormat::bmp) << "/o/.photo.bmp";
}

void TestImageConversion::outputPathFor()
{
    QFETCH(QString, path);
    QFETCH(int, format);
    QFETCH(QString, expected);
    QCOMPARE(ImageConvertService::outputPathFor(path, ImageOutputFormat(format)), expected);
}

void TestImageConversion::convertsByTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("outputName");
    QTest::addColumn<QString>("writtenName");
    QTest::addColumn<QByteArray>("decodedFormat");
    // clang-format off
    QTest::newRow("out.PNG keeps its name") << "PNG" << "out.PNG" << "out.PNG" << QByteArray("png");
    QTest::newRow("out.png as JPG") << "JPG" << "out.png" << "out.jpg" << QByteArray("jpeg");
    // The target is normalised as well, so blanks, a leading dot and the alias all lead to the
    // same JPG output.
    QTest::newRow("jpeg with blanks") << " jpeg " << "j1.jpeg" << "j1.jpg" << QByteArray("jpeg");
    QTest::newRow(".JPG") << ".JPG" << "j2" << "j2.jpg" << QByteArray("jpeg");
    QTest::newRow("tif") << "tif" << "scan.tif" << "scan.tiff" << QByteArray("tiff");
    QTest::newRow("BMP") << "BMP" << "b.bmp" << "b.bmp" << QByteArray("bmp");
    QTest::newRow("GIF") << "GIF" << "anim.gif" << "anim.gif" << QByteArray("gif");
    // clang-format on
}

void TestImageConversion::convertsByTarget()
{
    QFETCH(QString, target);
    QFETCH(QString, outputName);
    QFETCH(QString, writtenName);
    QFETCH(QByteArray, decodedFormat);
    // A folder per row keeps the names free, so no counter creeps into the expected path. The
    // folder does not exist yet, and the conversion has to create it.
    const QString folder = m_dir.filePath(QStringLiteral("targets/%1").arg(QTest::currentDataTag()));
    const ImageConvertResult result =
        ImageConvertCoordinator().convertNow(m_photo, false, folder + "/" + outputName, 80, target);
    QVERIFY2(result.success, qPrintable(result.errorMessage.value_or("")));
    QCOMPARE(*result.outputPath, folder + "/" + writtenName);
    QCOMPARE(result.originalSize, QFileInfo(m_photo).size());
    QCOMPARE(result.convertedSize, QFileInfo(*result.outputPath).size());
    QCOMPARE(result.errorMessage, std::nullopt);
    const auto back = RasterDecoder::decodeFile(*result.outputPath);
    QVERIFY(back);
    // The format comes from decoding the written bytes, so a file with the right extension but the
    // wrong content fails here.
    QCOMPARE(back->format, decodedFormat);
    QCOMPARE(back->image.size(), QSize(64, 48));
}

void TestImageConversion::existingNameGetsCounter()
{
    const QString output = m_dir.filePath("taken/out.png");
    // The content is not a picture, so a conversion that overwrote the file would show in the last
    // check.
    Fixtures::write(m_dir, "taken/out.png", "keep me");
    ImageConvertCoordinator coordinator;
    const ImageConvertResult first = coordinator.convertNow(m_photo, false, output, 80, "PNG");
    const ImageConvertResult second = coordinator.convertNow(m_photo, false, output, 80, "PNG");
    QCOMPARE(first.outputPath, m_dir.filePath("taken/out_1.png"));
    // The second run finds both out.png and out_1.png taken and moves on to the next number.
    QCOMPARE(second.outputPath, m_dir.filePath("taken/out_2.png"));
    QCOMPARE(Fixtures::read(output), QByteArray("keep me"));
}

// The pages' run: the awaited conversion writes as the blocking one does, and
// a failure comes back as a result, not as an exception.
void TestImageConversion::awaitedConversionWritesAndReportsFailures()
{
    const ImageConvertCoordinator &coordinator = ImageConvertCoordinator::instance();
    const QString output = m_dir.filePath("awaited/out.png");
    // The request lists its values in the same order as convertNow takes its arguments: input,
    // lossless, output path, quality, target.
    const ImageConvertResult written =
        waitForTask(coordinator.convert(ImageConvertRequest{m_photo, false, output, 80, "PNG"}));
    QVERIFY(written.success);
    QCOMPARE(written.outputPath, output);
    QVERIFY(RasterDecoder::decodeFile(output).has_value());
    const ImageConvertResult refused = waitForTask(
        coordinator.convert(ImageConvertRequest{m_dir.filePath("awaited/missing.png"), false, output, 80, "PNG"}));
    QVERIFY(!refused.success);
    QVERIFY(!refused.errorMessage.value_or(QString()).isEmpty());
}

void TestImageConversion::contentDecidesInputFormat()
{
    // JPEG bytes under a .png name. The policy lets the extension through, and the decoder must
    // then go by the content.
    const QString disguised = Fixtures::write(m_dir, "in/really-jpeg.png", Fixtures::read(m_photo));
    const ImageConvertResult result =
        ImageConvertCoordinator().convertNow(disguised, false, m_dir.filePath("content/out.bmp"), 80, "BMP");
    QVERIFY2(result.success, qPrintable(result.errorMessage.value_or("")));
    QCOMPARE(RasterDecoder::decodeFile(*result.outputPath)->image.size(), QSize(64, 48));
}

void TestImageConversion::losslessOverridesQuality()
{
    // The expected files are encoded from the same decoded pixels, so equal bytes show which
    // setting the service passed to the encoder.
    const QImage decoded = RasterDecoder::decodeFile(m_photo)->image;
    ImageConvertCoordinator coordinator;
    // Quality 10 is given but lossless wins, so the file must equal one encoded at 100. The call
    // after it, without the flag, must use the 10.
    const ImageConvertResult jpeg = coordinator.convertNow(m_photo, true, m_dir.filePath("lossless/a.jpg"), 10, "JPG");
    QCOMPARE(Fixtures::read(*jpeg.outputPath), RasterEncoder::jpeg(decoded, 100));
    const ImageConvertResult lossy =
        coordinator.convertNow(m_photo, false, m_dir.filePath("lossless/b.jpg"), 10, "JPG");
    QCOMPARE(Fixtures::read(*lossy.outputPath), RasterEncoder::jpeg(decoded, 10));
    const ImageConvertResult png = coordinator.convertNow(m_photo, true, m_dir.filePath("lossless/a.png"), 10, "PNG");
    QCOMPARE(Fixtures::read(*png.outputPath), RasterEncoder::png(decoded, 9));
    // For PNG the quality plays no part: even at 100 the file matches setting 6, and only the
    // lossless flag raises it to 9.
    const ImageConvertResult png6 =
        coordinator.convertNow(m_photo, false, m_dir.filePath("lossless/b.png"), 100, "PNG");
    QCOMPARE(Fixtures::read(*png6.outputPath), RasterEncoder::png(decoded, 6));
}

void TestImageConversion::failures_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("text named .png") << "in/notes.png" << "JPG" << "无法解析图片文件";
    QTest::newRow("missing input") << "in/missing.png" << "PNG" << "输入文件不存在";
    QTest::newRow("WEBP target") << "in/photo.jpg" << "WEBP" << "当前版本不支持该输出格式";
    // clang-format on
}

void TestImageConversion::failures()
{
    QFETCH(QString, input);
    QFETCH(QString, target);
    QFETCH(QString, message);
    // Written again for each row, though only the first row uses it.
    Fixtures::write(m_dir, "in/notes.png", "just some text, not a picture");
    const QString folder = m_dir.filePath(QStringLiteral("failed/%1").arg(QTest::currentDataTag()));
    const ImageConvertResult result =
        ImageConvertCoordinator().convertNow(m_dir.filePath(input), false, folder + "/out.png", 80, target);
    QCOMPARE(result, ImageConvertResult::failure(message));
    // A refused conversion must not leave an empty output folder behind.
    QVERIFY(!QFileInfo::exists(folder));
}

// A local write failure says which file and why, never the service's words.
void TestImageConversion::writeFailureNamesFileAndCause()
{
    // The output folder would have to be made inside a regular file.
    const ImageConvertResult result =
        ImageConvertCoordinator().convertNow(m_photo, false, m_photo + "/out.png", 80, "PNG");
    // The expected sentence is built from the same path and errno, ENOTDIR, because m_photo is a
    // regular file where a folder is needed.
    const QString sentence = FileWriteError(m_photo + "/out.png", ENOTDIR).message();
    QCOMPARE(result, ImageConvertResult::failure(sentence));
    QVERIFY(sentence.contains("out.png"));
    QVERIFY(!sentence.contains("QX-2000"));
}

// A folder and a name that is not valid UTF-8 say what is wrong, as every
// other reader does; a missing file stays "输入文件不存在".
void TestImageConversion::refusedInputSaysWhy_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("folder");
    QTest::newRow("folder") << QByteArray("in") << true;
    // 0xE9 opens a three-byte sequence in UTF-8, but a plain dot follows it, so the name cannot be
    // decoded.
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9.png") << false;
}

void TestImageConversion::refusedInputSaysWhy()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, folder);
    QString input = m_dir.filePath(QString::fromLatin1(name));
    if (!folder) {
        // The name is joined as raw bytes and opened with the POSIX call, because a QString path
        // could not carry the invalid byte to the file system.
        const QByteArray native = QFile::encodeName(m_dir.path()) + '/' + name;
        const int fd = ::open(native.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // As a drop gives it: decoded with a replacement character.
        input = QFile::decodeName(native);
    }
    // The conversion must return exactly the text the shared read check gives for this path. The
    // check comes first so that the text is not taken from an empty optional.
    const std::optional<QString> refusal = FileReadBudget::refusalText(input);
    QVERIFY(refusal);
    const QString out = m_dir.filePath(QStringLiteral("refused/%1/out.png").arg(QTest::currentDataTag()));
    QCOMPARE(ImageConvertCoordinator().convertNow(input, false, out, 80, "PNG"), ImageConvertResult::failure(*refusal));
    QVERIFY(!QFileInfo::exists(out));
}

// Q_OBJECT stands in a .cpp file here, so the generated .moc must be included after the class.
// Test functions defined below it still work, since the generated code needs only their
// declarations.
APP_TEST(TestImageConversion)
#include "test_image_conversion.moc"

void TestImageConversion::jpegStreamsToPngAndTiff_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("lossless");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("orientation"); // 0: no EXIF
    // From a megapixel PNG deflates in slices, several in flight at once.
    QTest::newRow("png large") << "PNG" << false << QSize(1700, 1300) << 0;
    QTest::newRow("png large lossless") << "PNG" << true << QSize(1200, 1000) << 0;
    QTest::newRow("png small") << "PNG" << false << QSize(97, 61) << 0;
    // An odd width again: a row takes 4503 bytes, not a multiple of four, so padding carried over
    // from the decoder's rows would show up in the file.
    QTest::newRow("tiff large") << "TIFF" << false << QSize(1501, 900) << 0;
    QTest::newRow("tiff small") << "TIFF" << false << QSize(5, 3) << 0;
    // A picture that turns is decoded whole, as before.
    QTest::newRow("png turned") << "PNG" << false << QSize(1300, 900) << 6;
    QTest::newRow("tiff turned") << "TIFF" << false << QSize(300, 200) << 6;
}

// A JPEG goes to PNG or TIFF a few rows at a time: the file is byte for byte
// what the whole decoded picture encodes to, and Qt's own readers get the
// decoded pixels back from it.
void TestImageConversion::jpegStreamsToPngAndTiff()
{
    QFETCH(QString, target);
    QFETCH(bool, lossless);
    QFETCH(QSize, size);
    QFETCH(int, orientation);
    QByteArray jpeg = Fixtures::jpeg(Fixtures::photo(size.width(), size.height()), 88);
    if (orientation)
        jpeg = Fixtures::jpegWithExif(jpeg, Fixtures::exifWithOrientation(orientation));
    const QString input = Fixtures::write(m_dir, QStringLiteral("stream/%1.jpg").arg(QTest::currentDataTag()), jpeg);
    const ImageConvertResult result = ImageConvertCoordinator().convertNow(
        input, lossless, m_dir.filePath(QStringLiteral("stream/out/%1").arg(QTest::currentDataTag())), 80, target);
    QVERIFY2(result.success, qPrintable(result.errorMessage.value_or("")));
    const QByteArray written = Fixtures::read(*result.outputPath);
    QCOMPARE(result.convertedSize, written.size());

    const std::optional<RasterImage> decoded = RasterDecoder::decode(jpeg);
    QVERIFY(decoded);
    const QImage &pixels = decoded->image;
    // The decoder applies the orientation itself, so width and height are swapped in the turned
    // rows.
    QCOMPARE(pixels.size(), orientation ? size.transposed() : size);
    const bool png = target == QLatin1String("PNG");
    // The reference uses the PNG settings the service picks, 9 for lossless and 6 otherwise. Equal
    // bytes require the streamed writer to split and compress the data just as the encoder does
    // for a whole picture.
    const QByteArray whole = png ? RasterEncoder::png(pixels, lossless ? 9 : 6) : CompatibleTiffWriter::encode(pixels);
    // QVERIFY and not QCOMPARE, as a dump of files this large would be of no use.
    QVERIFY(written == whole);

    const QImage back = QImage::fromData(written, png ? "PNG" : "TIFF");
    QCOMPARE(back.size(), pixels.size());
    for (int y = 0; y < back.height(); ++y) {
        for (int x = 0; x < back.width(); ++x) {
            // Only colours are compared, with alpha forced to opaque on both sides. The plain test
            // comes before QFAIL so that a message is built just for a mismatch, which matters
            // with over two million pixels in the largest row.
            if ((back.pixel(x, y) | 0xff000000u) != (pixels.pixel(x, y) | 0xff000000u))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
        }
    }
}
