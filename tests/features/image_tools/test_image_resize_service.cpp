/*
 * Checks resizing from request to written file: the three modes, the search for a quality that
 * meets a maximum size, the padding that reaches a minimum size, and the errors. Requests go
 * through run() to ImageResizeService::resizeFile, and the tests compare the result with the file
 * on disk or with a reference built directly from the raster decoder, transform and encoder.
 * initTestCase writes the two shared JPEGs that most tests take as input, so it must succeed
 * first. The last tests cover reading dimensions and turning user input into sizes and byte
 * limits.
 */
#include "core/connection/diagnostics/public_error_message.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "core/raster/raster_transform.h"
#include "features/image_tools/data/services/encoding/image_output_encoder.h"
#include "features/image_tools/data/services/image_resize_parameters.h"
#include "features/image_tools/data/services/image_resize_service.h"
#include "support/app_test.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

// Lets the test tables carry ResizeMode values. It has to stand outside a namespace and before the
// first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(ResizeMode)

namespace {

// Takes the request by value so that it can fill in the suffix. The callers name the fields they
// set, and C++ wants those in the order in which the struct declares them, which is why height
// comes before width.
ImageResizeResult run(ImageResizeRequest request)
{
    if (request.suffix.isEmpty())
        request.suffix = QStringLiteral("_resized");
    return ImageResizeService::resizeFile(request);
}

} // namespace

class TestImageResizeService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void modes_data();
    void modes();
    void fillCutsTheCentre();
    void reducedDecodeMatchesFullDecode_data();
    void reducedDecodeMatchesFullDecode();
    void maximumFindsHighestFittingQuality();
    void maximumBelowLowestQualityFails_data();
    void maximumBelowLowestQualityFails();
    void minimumPadsToExactSize();
    void narrowRangeReencodesThenPads();
    void gifFillerCannotFitRange();
    void rangeAndInputErrors_data();
    void rangeAndInputErrors();
    void targetAboveBudgetFailsBeforeWork();
    void neverOverwrites();
    void dimensions();
    void dimensionsAgreeWithDecode_data();
    void dimensionsAgreeWithDecode();
    void fileSizeRange_data();
    void fileSizeRange();
    void parameters();

private:
    QTemporaryDir m_dir;
    QString m_large;
    QString m_photo;
};

void TestImageResizeService::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Large enough for the decoder to load it at a reduced scale; reducedDecodeMatchesFullDecode
    // depends on this size.
    m_large = Fixtures::write(m_dir, "large.jpg", Fixtures::jpeg(Fixtures::photo(4000, 3000), 70));
    // Tests that pass 300x200 as the target keep this picture at its own size, so encoding its
    // decoded pixels directly gives the same sizes as the service.
    m_photo = Fixtures::write(m_dir, "photo.jpg", Fixtures::jpeg(Fixtures::photo(300, 200), 95));
}

void TestImageResizeService::modes_data()
{
    QTest::addColumn<ResizeMode>("mode");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QSize>("expected");
    // The source is 4:3, so an 800x600 target gives the same size in the three modes. The square
    // target separates them: fit scales by 0.2 to 800x600, while fill and stretch reach 800x800 by
    // cutting or by distorting.
    QTest::newRow("fit 800x600") << ResizeMode::fit << QSize(800, 600) << QSize(800, 600);
    QTest::newRow("fill 800x600") << ResizeMode::fill << QSize(800, 600) << QSize(800, 600);
    QTest::newRow("stretch 800x600") << ResizeMode::stretch << QSize(800, 600) << QSize(800, 600);
    QTest::newRow("fit 800x800") << ResizeMode::fit << QSize(800, 800) << QSize(800, 600);
    QTest::newRow("fill 800x800") << ResizeMode::fill << QSize(800, 800) << QSize(800, 800);
    QTest::newRow("stretch 800x800") << ResizeMode::stretch << QSize(800, 800) << QSize(800, 800);
}

void TestImageResizeService::modes()
{
    QFETCH(ResizeMode, mode);
    QFETCH(QSize, target);
    QFETCH(QSize, expected);
    // The rows share one output path, and existing files are not overwritten, so the written file
    // has to be found through the result.
    const auto result = run({.inputPath = m_large,
                             .mode = mode,
                             .outputPath = m_dir.filePath("modes/out.jpg"),
                             .quality = 80,
                             .height = target.height(),
                             .width = target.width()});
    QVERIFY2(result.success, qPrintable(result.error.value_or("")));
    QCOMPARE(QSize(*result.width, *result.height), expected);
    const auto written = RasterDecoder::decodeFile(*result.outputPath);
    QVERIFY(written);
    QCOMPARE(written->image.size(), expected);
    QCOMPARE(*result.fileSize, QFileInfo(*result.outputPath).size());
}

void TestImageResizeService::fillCutsTheCentre()
{
    const QImage source = Fixtures::photo(400, 300);
    const QString input = Fixtures::write(m_dir, "fill/source.png", Fixtures::png(source));
    // Covering the square takes the larger scale, 80 / 300. The width becomes 400 * 80 / 300 =
    // 106.67, rounded to 107, which leaves 27 columns to cut: 13 on the left and 14 on the right.
    auto result = run({.inputPath = input, .mode = ResizeMode::fill, .quality = 90, .height = 80, .width = 80});
    QVERIFY(result.success);
    // Without an output path, the file goes beside the input with the suffix that run() filled in.
    QCOMPARE(*result.outputPath, m_dir.filePath("fill/source_resized.png"));
    // 400x300 to cover 80x80 scales to 107x80 and cuts x 13..92.
    const QImage expected = RasterTransform::resizeLinear(source, 107, 80).copy(13, 0, 80, 80);
    QCOMPARE(RasterDecoder::decodeFile(*result.outputPath)->image, expected);

    // Scaling by 100 / 10000 would make the width 0.01, so it has to be held at 1 pixel or there
    // would be no picture left.
    const QString tall = Fixtures::write(m_dir, "fill/tall.png", Fixtures::png(Fixtures::photo(1, 10000)));
    result = run({.inputPath = tall, .mode = ResizeMode::fit, .quality = 90, .height = 100, .width = 100});
    QCOMPARE(QSize(*result.width, *result.height), QSize(1, 100));
    const QString small = Fixtures::write(m_dir, "fill/small.png", Fixtures::png(Fixtures::photo(100, 50)));
    result = run({.inputPath = small, .mode = ResizeMode::fit, .quality = 90, .height = 1000, .width = 1000});
    QCOMPARE(QSize(*result.width, *result.height), QSize(1000, 500)); // enlarging is allowed here
}

void TestImageResizeService::reducedDecodeMatchesFullDecode_data()
{
    QTest::addColumn<ResizeMode>("mode");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QSize>("resampled");
    // The resampled size is the one before cutting, and kept is the part of it that remains. For
    // fill 320 the width is 4000 * 320 / 3000 = 426.67, rounded to 427, and the cut starts at (427
    // - 320) / 2 = 53.
    QTest::addColumn<QRect>("kept");
    // The 4000 x 3000 JPEG decodes at 1/2 for 1280 wide, at 1/4 for 640, at 1/8 for 320.
    QTest::newRow("fit 1280") << ResizeMode::fit << QSize(1280, 9999) << QSize(1280, 960) << QRect(0, 0, 1280, 960);
    QTest::newRow("fit 640") << ResizeMode::fit << QSize(640, 640) << QSize(640, 480) << QRect(0, 0, 640, 480);
    QTest::newRow("fill 320") << ResizeMode::fill << QSize(320, 320) << QSize(427, 320) << QRect(53, 0, 320, 320);
    QTest::newRow("stretch 300x500") << ResizeMode::stretch << QSize(300, 500) << QSize(300, 500)
                                     << QRect(0, 0, 300, 500);
}

// Shrink-on-load followed by the tent filter against a full decode and the
// same filter: a mean absolute difference of at most one level per channel.
void TestImageResizeService::reducedDecodeMatchesFullDecode()
{
    QFETCH(ResizeMode, mode);
    QFETCH(QSize, target);
    QFETCH(QSize, resampled);
    QFETCH(QRect, kept);
    // PNG output adds no loss of its own, so the difference measured below comes from the decoding
    // and the filter.
    const QString output = m_dir.filePath(QStringLiteral("reduced/%1.png").arg(QTest::currentDataTag()));
    const auto result = run({.inputPath = m_large,
                             .mode = mode,
                             .outputPath = output,
                             .quality = 100,
                             .height = target.height(),
                             .width = target.width()});
    QVERIFY2(result.success, qPrintable(result.error.value_or("")));
    const QImage reduced = RasterDecoder::decodeFile(*result.outputPath)->image;
    const QImage full =
        RasterTransform::resizeLinear(RasterDecoder::decodeFile(m_large)->image, resampled.width(), resampled.height())
            .copy(kept);
    // Has to come before the loops, which walk both pictures by the size of the full one and would
    // otherwise read past the end of a smaller one.
    QCOMPARE(reduced.size(), full.size());
    double sums[3] = {0, 0, 0};
    for (int y = 0; y < full.height(); ++y) {
        // Reading a row as QRgb requires 32-bit pixels in both pictures.
        const auto *a = reinterpret_cast<const QRgb *>(reduced.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(full.constScanLine(y));
        for (int x = 0; x < full.width(); ++x) {
            sums[0] += std::abs(qRed(a[x]) - qRed(b[x]));
            sums[1] += std::abs(qGreen(a[x]) - qGreen(b[x]));
            sums[2] += std::abs(qBlue(a[x]) - qBlue(b[x]));
        }
    }
    const double pixels = double(full.width()) * full.height();
    // Channels are judged one by one, so an error in a single colour is not averaged away by the
    // other two. For 1280x960 the limit is a sum of 1,228,800 in a channel.
    for (const double sum : sums)
        QVERIFY2(sum / pixels <= 1.0, qPrintable(QStringLiteral("mean difference %1").arg(sum / pixels)));
}

void TestImageResizeService::maximumFindsHighestFittingQuality()
{
    const RasterImage image = *RasterDecoder::decodeFile(m_photo);
    const auto sizeAt = [&](int q) {
        return ImageOutputEncoder::encode(image, m_photo, std::nullopt, q).bytes().size();
    };
    // At 60 percent of the size for quality 90, the requested quality cannot fit and a lower one
    // has to be searched for.
    const qint64 maximum = sizeAt(90) * 6 / 10;
    const auto result = run({.inputPath = m_photo,
                             .maxFileSize = maximum,
                             .mode = ResizeMode::stretch,
                             .outputPath = m_dir.filePath("max/out.jpg"),
                             .quality = 90,
                             .height = 200,
                             .width = 300});
    QVERIFY2(result.success, qPrintable(result.error.value_or("")));
    QVERIFY(*result.fileSize <= maximum);
    // Recovers the quality that was used from the file size. The loop runs upwards, so the highest
    // of several equal sizes is kept; 0 means that none matched and fails the next check.
    int quality = 0;
    for (int q = 1; q <= 90; ++q)
        if (sizeAt(q) == *result.fileSize)
            quality = q;
    QVERIFY(quality > 1 && quality < 90);
    // One step higher must already be too large, which shows that the search did not stop early.
    // The check above keeps that step within the requested 90.
    QVERIFY(sizeAt(quality + 1) > maximum);
}

void TestImageResizeService::maximumBelowLowestQualityFails_data()
{
    QTest::addColumn<QString>("output");
    // JPEG still needs more than 300 bytes at its lowest quality. GIF and BMP have no quality to
    // lower, yet must end with the same error.
    QTest::newRow("jpeg") << "fail/out.jpg";
    QTest::newRow("gif") << "fail/out.gif";
    QTest::newRow("bmp") << "fail/out.bmp";
}

void TestImageResizeService::maximumBelowLowestQualityFails()
{
    QFETCH(QString, output);
    const auto result = run({.inputPath = m_photo,
                             .maxFileSize = 300,
                             .mode = ResizeMode::stretch,
                             .outputPath = m_dir.filePath(output),
                             .quality = 90,
                             .height = 200,
                             .width = 300});
    QVERIFY(!result.success);
    QCOMPARE(*result.error, QStringLiteral("固定尺寸和格式即使使用最低质量仍超过最大文件体积"));
    QVERIFY(!result.outputPath);
    // The failure must leave no file behind, as well as no path in the result.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(output)));
}

void TestImageResizeService::minimumPadsToExactSize()
{
    const auto result = run({.inputPath = m_photo,
                             .minFileSize = 100 * 1024,
                             .mode = ResizeMode::fit,
                             .outputPath = m_dir.filePath("min/out.jpg"),
                             .quality = 80,
                             .height = 100,
                             .width = 100});
    QVERIFY(result.success);
    // The small picture is filled up to exactly the minimum, 100 * 1024 bytes, and not merely
    // beyond it. The decode below shows that the filler leaves it readable.
    QCOMPARE(*result.fileSize, 102400);
    QCOMPARE(QFileInfo(*result.outputPath).size(), 102400);
    QVERIFY(RasterDecoder::decodeFile(*result.outputPath));
}

void TestImageResizeService::narrowRangeReencodesThenPads()
{
    const RasterImage image = *RasterDecoder::decodeFile(m_photo);
    // With both limits at this value, a gap of 10 bytes is too small for a filler. A lower quality
    // has to widen the gap first, after which padding can reach the exact size.
    const qint64 exact = ImageOutputEncoder::encode(image, m_photo, std::nullopt, 90).bytes().size() + 10;
    // The quality-90 encoding fits, but its 37-byte filler would overflow.
    const auto result = run({.inputPath = m_photo,
                             .maxFileSize = exact,
                             .minFileSize = exact,
                             .mode = ResizeMode::stretch,
                             .outputPath = m_dir.filePath("narrow/out.jpg"),
                             .quality = 90,
                             .height = 200,
                             .width = 300});
    QVERIFY2(result.success, qPrintable(result.error.value_or("")));
    QCOMPARE(*result.fileSize, exact);
    QCOMPARE(QFileInfo(*result.outputPath).size(), exact);
}

void TestImageResizeService::gifFillerCannotFitRange()
{
    const RasterImage image = *RasterDecoder::decodeFile(m_photo);
    // The name only selects GIF. Since quality does not change a GIF, the gap of 260 bytes set
    // below cannot be widened by encoding again. A comment block takes 3 bytes plus one length
    // byte for up to 255 bytes of data, so with sub-blocks filled in turn 255 bytes cost 259 and
    // 256 cost 261, passing over 260.
    const qint64 size = ImageOutputEncoder::encode(image, m_photo, QStringLiteral("x.gif"), 90).bytes().size();
    const auto result = run({.inputPath = m_photo,
                             .maxFileSize = size + 260,
                             .minFileSize = size + 260,
                             .mode = ResizeMode::stretch,
                             .outputPath = m_dir.filePath("gifrange/out.gif"),
                             .quality = 90,
                             .height = 200,
                             .width = 300});
    QVERIFY(!result.success);
    QCOMPARE(*result.error, QStringLiteral("格式元数据的最小开销无法同时满足当前文件体积上下限"));
    QVERIFY(!QFileInfo::exists(m_dir.filePath("gifrange/out.gif")));
}

void TestImageResizeService::rangeAndInputErrors_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<qint64>("minimum"); // -1: none
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<QString>("error");
    const QString text = Fixtures::write(m_dir, "errors/notes.jpg", "not a picture at all");
    // A limit of 0 is a given value and an error, unlike an absent limit. The rows about limits
    // use a readable picture, so nothing else can cause the failure.
    QTest::newRow("min 0") << m_photo << qint64(0) << qint64(-1) << "最小文件体积必须大于 0";
    QTest::newRow("max 0") << m_photo << qint64(-1) << qint64(0) << "最大文件体积必须大于 0";
    QTest::newRow("max < min") << m_photo << qint64(2000) << qint64(1000) << "最小文件体积不能大于最大文件体积";
    QTest::newRow("missing") << "/nonexistent/x.jpg" << qint64(-1) << qint64(-1)
                             << "输入文件不存在: /nonexistent/x.jpg";
    QTest::newRow("text") << text << qint64(-1) << qint64(-1) << "Cannot parse image file";
}

void TestImageResizeService::rangeAndInputErrors()
{
    QFETCH(QString, input);
    QFETCH(qint64, minimum);
    QFETCH(qint64, maximum);
    QFETCH(QString, error);
    // Turns the table's -1 into an absent limit and lets 0 through, as the rows for 0 need.
    const auto opt = [](qint64 v) { return v < 0 ? std::nullopt : std::optional<qint64>(v); };
    const auto result = run({.inputPath = input,
                             .maxFileSize = opt(maximum),
                             .minFileSize = opt(minimum),
                             .quality = 90,
                             .height = 10,
                             .width = 10});
    QCOMPARE(result, ImageResizeResult::failure(error));
}

void TestImageResizeService::targetAboveBudgetFailsBeforeWork()
{
    // The input is small, so only the target of 20000 * 20000 = 400 million pixels can exceed the
    // limit.
    const auto result = run({.inputPath = m_photo,
                             .mode = ResizeMode::stretch,
                             .outputPath = m_dir.filePath("budget/out.jpg"),
                             .quality = 90,
                             .height = 20000,
                             .width = 20000});
    QVERIFY(!result.success);
    QVERIFY2(result.error->contains(QStringLiteral("超出处理上限")), qPrintable(*result.error));
    // Even the output folder must not exist, which shows that the request was refused before
    // writing was prepared.
    QVERIFY(!QFileInfo::exists(m_dir.filePath("budget")));
}

void TestImageResizeService::neverOverwrites()
{
    const QString out = m_dir.filePath("keep/out.png");
    // The occupied name keeps its content, and the new file gets a counter before the extension.
    Fixtures::write(m_dir, "keep/out.png", "existing");
    const auto result = run({.inputPath = m_photo, .outputPath = out, .quality = 90, .height = 20, .width = 20});
    QVERIFY(result.success);
    QCOMPARE(*result.outputPath, m_dir.filePath("keep/out_1.png"));
    QCOMPARE(Fixtures::read(out), QByteArray("existing"));
}

void TestImageResizeService::dimensions()
{
    QCOMPARE(ImageResizeService::readDimensions(m_photo), (ImageDimensions{300, 200}));
    QVERIFY(!ImageResizeService::readDimensions("/nonexistent.png"));
    QVERIFY(!ImageResizeService::readDimensions(Fixtures::write(m_dir, "dims/t.png", "text")));
}

// Read from the header, the size must be what a decode gives, and absent
// exactly where a decode gives nothing.
void TestImageResizeService::dimensionsAgreeWithDecode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Unequal sides make the turned rows tell: orientations 6 and 8 must report 24x40, orientation
    // 3 still 40x24.
    const QImage image = Fixtures::photo(40, 24);
    const QByteArray jpeg = Fixtures::jpeg(image);
    QTest::newRow("jpeg") << jpeg;
    QTest::newRow("jpeg turned 6") << Fixtures::jpegWithExif(jpeg, Fixtures::exifWithOrientation(6));
    QTest::newRow("jpeg turned 3") << Fixtures::jpegWithExif(jpeg, Fixtures::exifWithOrientation(3));
    QTest::newRow("jpeg turned 8") << Fixtures::jpegWithRichMetadata(jpeg, 8);
    QTest::newRow("png") << Fixtures::png(image);
    QTest::newRow("gif") << Fixtures::viaQt(image, "gif");
    QTest::newRow("webp") << Fixtures::viaQt(image, "webp");
    for (const auto &[name, bytes] : Fixtures::damagedInputs())
        QTest::newRow(name) << bytes;
    QTest::newRow("not a picture") << QByteArray("text");
}

void TestImageResizeService::dimensionsAgreeWithDecode()
{
    QFETCH(QByteArray, bytes);
    // The file is named after its row, for example "jpeg turned 6", so no extension hints at the
    // format and it has to be found from the content.
    const QString path = Fixtures::write(m_dir, QStringLiteral("agree/%1").arg(QTest::currentDataTag()), bytes);
    // Stays empty both when the decoder returns nothing and when it refuses the picture as too
    // large; readDimensions must return nothing in either case.
    std::optional<ImageDimensions> expected;
    try {
        if (const std::optional<RasterImage> decoded = RasterDecoder::decode(bytes))
            expected = ImageDimensions{decoded->width(), decoded->height()};
    } catch (const RasterBudgetError &) {
    }
    QCOMPARE(ImageResizeService::readDimensions(path), expected);
}

void TestImageResizeService::fileSizeRange_data()
{
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<qint64>("minBytes"); // -1 none
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QString>("error");
    // clang-format off
    QTest::newRow("min only") << " 10 " << "" << qint64(10240) << qint64(-1) << "";
    QTest::newRow("both") << "1" << "2" << qint64(1024) << qint64(2048) << "";
    QTest::newRow("min 0") << "0" << "" << qint64(0) << qint64(0) << "最小体积必须是大于 0 的整数";
    QTest::newRow("max letters") << "" << "abc" << qint64(0) << qint64(0) << "最大体积必须是大于 0 的整数";
    QTest::newRow("bad both: min first") << "x" << "y" << qint64(0) << qint64(0) << "最小体积必须是大于 0 的整数";
    QTest::newRow("none") << " " << "" << qint64(0) << qint64(0) << "请至少填写一个文件体积边界";
    QTest::newRow("max < min") << "5" << "4" << qint64(0) << qint64(0) << "最小体积不能大于最大体积";
    // clang-format on
}

void TestImageResizeService::fileSizeRange()
{
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    QFETCH(qint64, minBytes);
    QFETCH(qint64, maxBytes);
    QFETCH(QString, error);
    try {
        const auto range = ImageResizeFileSizeRange::fromKiB(minimum, maximum);
        // Fails a row that expects an error but got a range. The opposite case ends in the catch
        // block, where the message is compared with an empty string.
        QVERIFY(error.isEmpty());
        QCOMPARE(range.minimumBytes, minBytes < 0 ? std::nullopt : std::optional<qint64>(minBytes));
        QCOMPARE(range.maximumBytes, maxBytes < 0 ? std::nullopt : std::optional<qint64>(maxBytes));
    } catch (const FormatError &e) {
        QCOMPARE(e.message(), error);
    }
}

void TestImageResizeService::parameters()
{
    QCOMPARE(ImageResizeParameters::fromPreset("fhd"), (ImageResizeDimensions{1920, 1080, 100}));
    QCOMPARE(ImageResizeParameters::fromPreset("avatar"), (ImageResizeDimensions{400, 400, 100}));
    QVERIFY_THROWS_EXCEPTION(ArgumentError, ImageResizeParameters::fromPreset("8k"));
    // The third value is the scale in percent. Keeping the ratio replaces the given height: 1000 *
    // 3000 / 4000 = 750 at 25 percent. Without it the 600 stands.
    QCOMPARE(ImageResizeParameters::fromWidth(1000, 4000, 3000, 600, true), (ImageResizeDimensions{1000, 750, 25}));
    QCOMPARE(ImageResizeParameters::fromWidth(1000, 4000, 3000, 600, false), (ImageResizeDimensions{1000, 600, 25}));
    // A source size of 0 gives no ratio to work with, so the given height is kept and the scale is
    // reported as 100.
    QCOMPARE(ImageResizeParameters::fromWidth(1000, 0, 0, 600, true), (ImageResizeDimensions{1000, 600, 100}));
    QCOMPARE(ImageResizeParameters::fromHeight(1500, 4000, 3000, 10, true), (ImageResizeDimensions{2000, 1500, 50}));
    // Percentages are held between 10 and 200: 5 counts as 10 and gives 400x300, and 250 in the
    // next line counts as 200.
    QCOMPARE(ImageResizeParameters::fromPercent(4000, 3000, 5), (ImageResizeDimensions{400, 300, 10}));
    QCOMPARE(ImageResizeParameters::fromPercent(4000, 3000, 250), (ImageResizeDimensions{8000, 6000, 200}));
    QCOMPARE(ImageResizeParameters::clampDimension(0.4), 1);
    QCOMPARE(ImageResizeParameters::clampDimension(2e9), 999999);
    QCOMPARE(resizeModeFromSetting("fill"), ResizeMode::fill);
    // An unknown setting falls back to fit, whereas an unknown preset above throws.
    QCOMPARE(resizeModeFromSetting("other"), ResizeMode::fit);
}

APP_TEST(TestImageResizeService)
#include "test_image_resize_service.moc"
