/*
 * Checks picture effects on two routes: images handed to process, and files handed to applyToFile.
 * Flat one-colour pictures make a colour rule readable from one pixel, or from the whole image
 * through allPixels. The gaussian blur is held to referenceGaussian, a plain second calculation
 * that takes its radius from the service's own blurRadius, so a wrong radius shows up in the
 * blurRadius test and not in the kernel comparisons. The JPEG test then compares the written file
 * byte for byte with the reference blur encoded in one go.
 */
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_encoder.h"
#include "features/image_tools/data/services/image_effect_service.h"
#include "support/app_test.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

// Lets BlurType travel in a QVariant, which the data table needs for its "type" column.
Q_DECLARE_METATYPE(BlurType)

namespace {

QImage flat(QRgb colour, QSize size = {12, 8})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Stops at the first difference. An image without pixels gives true, since nothing in it can
// differ.
bool allPixels(const QImage &image, QRgb expected)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != expected)
                return false;
    return true;
}

// The blur worked out pixel by pixel, apart from the service: 41 taps at
// sigma 2r/3 in 16.16 fixed point, edges clamped, horizontal then vertical,
// each pass rounded to bytes; alpha stays.
QImage referenceGaussian(const QImage &source, int r)
{
    const double sigma = r * 2.0 / 3.0;
    std::vector<double> weights;
    double total = 0;
    // Builds 2r + 1 weights. For r = 1, sigma is 0.667 and the raw weights are about 0.325, 1,
    // 0.325.
    for (int k = -r; k <= r; ++k) {
        weights.push_back(std::exp(-(k * k) / (2 * sigma * sigma)));
        total += weights.back();
    }
    std::vector<int> fixed;
    // Dividing by the total makes the weights add up to one, so flat areas keep their value. For r
    // = 1 the fixed weights are 12900, 39736, 12900, which sum to 65536. For other radii the
    // separate rounding can leave the sum slightly off.
    for (const double w : weights)
        fixed.push_back(int(std::lround(w / total * 65536)));
    const auto pass = [&](const QImage &in, bool horizontal) {
        QImage out(in.size(), in.format());
        const int w = in.width(), h = in.height();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int sum[3] = {0, 0, 0};
                for (int k = -r; k <= r; ++k) {
                    // Clamping the coordinate repeats the edge pixel, so a picture narrower than
                    // the kernel still gets a value for every tap.
                    const QRgb p = horizontal ? in.pixel(std::clamp(x + k, 0, w - 1), y)
                                              : in.pixel(x, std::clamp(y + k, 0, h - 1));
                    sum[0] += qRed(p) * fixed[size_t(k + r)];
                    sum[1] += qGreen(p) * fixed[size_t(k + r)];
                    sum[2] += qBlue(p) * fixed[size_t(k + r)];
                }
                // 32768 is half of 65536, so the shift rounds to the nearest byte instead of
                // cutting off. The clamp catches a sum that the rounded weights push just past
                // 255.
                const auto byte = [](int v) { return std::clamp((v + 32768) >> 16, 0, 255); };
                out.setPixel(x, y, qRgba(byte(sum[0]), byte(sum[1]), byte(sum[2]), qAlpha(in.pixel(x, y))));
            }
        }
        return out;
    };
    // The vertical pass reads bytes already rounded by the horizontal one. Swapping the passes, or
    // keeping fractions between them, could change single values and break the exact comparisons.
    return pass(pass(source, true), false);
}

} // namespace

class TestImageEffectService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs the private slots as tests in the order declared. A slot ending in _data is not
    // a test itself: it fills the rows for the slot of the same name.
    void colourSteps();
    void filters();
    void blurRadius();
    void blursKeepFlatAreasAndSpreadDetail_data();
    void blursKeepFlatAreasAndSpreadDetail();
    void sharpenKeepsFlatBrightness();
    void border();
    void writesFiles();
    void gaussianMatchesTheKernel_data();
    void gaussianMatchesTheKernel();
    void jpegBlurStreamsTheSameBytes_data();
    void jpegBlurStreamsTheSameBytes();
};

// The contrast case doubles each channel's distance from 128: 100 becomes 128 - 56 = 72, 150
// becomes 128 + 44 = 172, and 128 stays put.
void TestImageEffectService::colourSteps()
{
    const QImage half = flat(qRgba(10, 100, 200, 77));
    // Full brightness drives each colour channel to 255, while the alpha of 77 must come through
    // untouched.
    QVERIFY(allPixels(ImageEffectService::process(half, {.brightness = 100}), qRgba(255, 255, 255, 77)));
    // Half a turn of hue takes red to cyan; the next check turns backwards by a third, so a
    // negative angle has to wrap round to blue.
    QVERIFY(allPixels(ImageEffectService::process(flat(qRgb(255, 0, 0)), {.hue = 180}), qRgb(0, 255, 255)));
    QVERIFY(allPixels(ImageEffectService::process(flat(qRgb(255, 0, 0)), {.hue = -120}), qRgb(0, 0, 255)));
    // Gamma 1.0 must change nothing, while a value as close as 1.01 must still be applied.
    QVERIFY(allPixels(ImageEffectService::process(half, {.gamma = 1.0}), half.pixel(0, 0)));
    const QRgb brighter = ImageEffectService::process(half, {.gamma = 1.01}).pixel(0, 0);
    QVERIFY(brighter != half.pixel(0, 0));
    QCOMPARE(qAlpha(brighter), 77);
    // Contrast spreads from the middle; saturation -100 gives luma grey.
    QCOMPARE(ImageEffectService::process(flat(qRgb(100, 150, 128)), {.contrast = 100}).pixel(0, 0), qRgb(72, 172, 128));
    const QRgb grey = ImageEffectService::process(flat(qRgb(200, 100, 50)), {.saturation = -100}).pixel(0, 0);
    QCOMPARE(qRed(grey), qGreen(grey));
    QCOMPARE(qGreen(grey), qBlue(grey));
}

void TestImageEffectService::filters()
{
    const QImage colour = flat(qRgb(200, 100, 50));
    QCOMPARE(ImageEffectService::process(colour, {.filter = FilterType::sepia, .filterIntensity = 0}), colour);
    const QRgb full =
        ImageEffectService::process(colour, {.filter = FilterType::sepia, .filterIntensity = 100}).pixel(0, 0);
    QCOMPARE(full, qRgb(165, 147, 114)); // 0.393*200 + 0.769*100 + 0.189*50 = 164.95 and so on
    const QRgb halfway =
        ImageEffectService::process(colour, {.filter = FilterType::sepia, .filterIntensity = 50}).pixel(0, 0);
    // These values need the full sepia rounded to bytes before mixing: (200 + 165) / 2 = 182.5
    // gives 183, whereas the unrounded 164.95 would give 182.475 and so 182.
    QCOMPARE(halfway, qRgb(183, 124, 82)); // 182.5 and 123.5 round away from zero
    const QRgb mono = ImageEffectService::process(colour, {.filter = FilterType::mono}).pixel(0, 0);
    QCOMPARE(qRed(mono), qGreen(mono));
    QCOMPARE(qGreen(mono), qBlue(mono));
    const QRgb noir = ImageEffectService::process(colour, {.filter = FilterType::noir}).pixel(0, 0);
    QCOMPARE(qRed(noir), qBlue(noir));
    // The strict comparison needs a colour whose grey is not 128, because contrast spreading from
    // the middle would leave that value where it is.
    QVERIFY(std::abs(qRed(noir) - 128) > std::abs(qRed(mono) - 128)); // contrast raised
    QCOMPARE(ImageEffectService::process(flat(qRgb(0, 0, 0)), {.filter = FilterType::tonal}).pixel(0, 0),
             qRgb(82, 44, 71));
}

// The expected values fit a fifth of the strength, rounded, with a floor of 1: 12 / 5 = 2.4 gives
// 2, 13 / 5 = 2.6 gives 3, and 1 / 5 is lifted to 1.
void TestImageEffectService::blurRadius()
{
    QCOMPARE(ImageEffectService::blurRadius(1), 1);
    QCOMPARE(ImageEffectService::blurRadius(2), 1);
    QCOMPARE(ImageEffectService::blurRadius(12), 2);
    QCOMPARE(ImageEffectService::blurRadius(13), 3);
    QCOMPARE(ImageEffectService::blurRadius(100), 20);
}

void TestImageEffectService::blursKeepFlatAreasAndSpreadDetail_data()
{
    QTest::addColumn<BlurType>("type");
    QTest::newRow("gaussian") << BlurType::gaussian;
    QTest::newRow("motion") << BlurType::motion;
    QTest::newRow("radial") << BlurType::radial;
}

void TestImageEffectService::blursKeepFlatAreasAndSpreadDetail()
{
    QFETCH(BlurType, type);
    const QImage grey = flat(qRgba(90, 90, 90, 200), {40, 30});
    // A blur of equal pixels must return them exactly, up to the borders. Weights that don't add
    // up to one, or black read from outside the picture, would show here.
    QVERIFY(allPixels(ImageEffectService::process(grey, {.blur = 50, .blurType = type}), qRgba(90, 90, 90, 200)));
    // The centre is (20, 20), so the line at x = 5 is crossed by a radial smear in row 20. A line
    // through the centre would lie along the smear at its own pixels and could stay white.
    QImage dot = flat(qRgb(0, 0, 0), {41, 41});
    for (int y = 0; y < 41; ++y)
        dot.setPixel(5, y, qRgb(255, 255, 255)); // a vertical line off-centre
    const QImage out = ImageEffectService::process(dot, {.blur = 25, .blurType = type});
    // Black neighbours must have been mixed into the white line, and the next check wants some of
    // its white beside it.
    QVERIFY(qRed(out.pixel(5, 20)) < 255);
    QVERIFY(qRed(out.pixel(4, 20)) > 0 || qRed(out.pixel(6, 20)) > 0); // radial pulls from towards the centre
    QCOMPARE(qAlpha(out.pixel(6, 20)), 255);
}

void TestImageEffectService::sharpenKeepsFlatBrightness()
{
    QVERIFY(allPixels(ImageEffectService::process(flat(qRgb(128, 128, 128)), {.sharpen = 50}), qRgb(128, 128, 128)));
    // With a height of 1, the neighbours above and below are the pixel itself, which is why its
    // own value appears twice in each sum below.
    QImage edge = flat(qRgb(100, 100, 100), {4, 1});
    edge.setPixel(2, 0, qRgb(200, 200, 200));
    edge.setPixel(3, 0, qRgb(200, 200, 200));
    const QImage out = ImageEffectService::process(edge, {.sharpen = 100});
    QCOMPARE(qRed(out.pixel(1, 0)), 0);   // 100*5 - (100+100+100+200)
    // The sum is 1000 - 700 = 300, so this also checks the clamp to 255.
    QCOMPARE(qRed(out.pixel(2, 0)), 255); // 200*5 - (200+200+100+200)
}

void TestImageEffectService::border()
{
    const QImage picture = flat(qRgb(0, 0, 255), {100, 60});
    const quint32 red = 0xFFFF0000u;
    QImage out = ImageEffectService::process(picture, {.borderEnabled = true, .borderWidth = 0, .borderColor = red});
    QCOMPARE(out.size(), QSize(100, 60));
    // A width of 80 is cut to 50, giving 100 + 2 * 50 by 60 + 2 * 50. Pixel (49, 49) is then the
    // last of the border and (50, 50) the first of the picture.
    out = ImageEffectService::process(picture, {.borderEnabled = true, .borderWidth = 80, .borderColor = red});
    QCOMPARE(out.size(), QSize(200, 160));
    QCOMPARE(out.pixel(49, 49), QRgb(red));
    QCOMPARE(out.pixel(50, 50), qRgb(0, 0, 255));
    out = ImageEffectService::process(
        picture, {.borderEnabled = true, .borderWidth = 5, .borderColor = red, .borderRadius = 10});
    // Picture pixel (x, y) lies at (x + 5, y + 5) in the output. Corners cut off by the radius
    // show the border colour, not transparency.
    QCOMPARE(out.pixel(5, 5), QRgb(red));         // corner pixel (0, 0)
    QCOMPARE(out.pixel(15, 15), qRgb(0, 0, 255)); // pixel (10, 10)
    QCOMPARE(out.pixel(5 + 99, 5 + 59), QRgb(red));
    out = ImageEffectService::process(
        picture, {.borderEnabled = true, .borderWidth = 1, .borderColor = red, .borderRadius = 100});
    QCOMPARE(out.pixel(1 + 29, 1 + 0), qRgb(0, 0, 255)); // radius clamped to 30: the top edge's middle of the arc
    // The arc's centre is picture pixel (30, 30). Pixel (8, 8) is about 31.1 away from it, just
    // outside the radius of 30.
    QCOMPARE(out.pixel(1 + 8, 1 + 8), QRgb(red));
}

void TestImageEffectService::writesFiles()
{
    QTemporaryDir dir;
    const QString input = Fixtures::write(dir, "in.jpg", Fixtures::jpeg(Fixtures::photo(30, 20)));
    auto result =
        ImageEffectService::applyToFile({.inputPath = input, .outputPath = dir.filePath("out.png"), .brightness = 10});
    QCOMPARE(*result.outputPath, dir.filePath("out.png"));
    // The input is a JPEG, so the format written follows the extension of the output path.
    QCOMPARE(RasterDecoder::decodeFile(*result.outputPath)->format, QByteArray("png"));
    result =
        ImageEffectService::applyToFile({.inputPath = input, .outputPath = dir.filePath("out.png"), .brightness = 10});
    // An existing output file is not overwritten: the same request again gets a numbered name.
    QCOMPARE(*result.outputPath, dir.filePath("out_1.png"));
    // Without an output path, the result goes beside the input, under its name plus the suffix and
    // with its extension.
    result = ImageEffectService::applyToFile({.inputPath = input, .suffix = "_fx", .sharpen = 20});
    QCOMPARE(*result.outputPath, dir.filePath("in_fx.jpg"));
    // Failures come back as a result value with a message, so the caller has no exception to
    // catch.
    QCOMPARE(ImageEffectService::applyToFile({.inputPath = "/nonexistent.jpg"}),
             ImageEffectResult::failure(QStringLiteral("输入文件不存在: /nonexistent.jpg")));
    QCOMPARE(ImageEffectService::applyToFile({.inputPath = Fixtures::write(dir, "t.jpg", "text")}),
             ImageEffectResult::failure(QStringLiteral("Cannot parse image file")));
}

// The .moc file included next holds the meta-object code that Q_OBJECT needs when the class is
// declared in a .cpp file.
APP_TEST(TestImageEffectService)
#include "test_image_effect_service.moc"

void TestImageEffectService::gaussianMatchesTheKernel_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("blur");
    QTest::addColumn<bool>("alpha");
    QTest::newRow("r1") << QSize(31, 17) << 5 << false;
    QTest::newRow("r4 alpha") << QSize(40, 90) << 20 << true;
    // Nine columns against 41 taps: each horizontal window runs over both edges at once.
    QTest::newRow("r20 narrower than the kernel") << QSize(9, 130) << 100 << false;
    QTest::newRow("r20 many bands") << QSize(70, 600) << 100 << true;
}

void TestImageEffectService::gaussianMatchesTheKernel()
{
    QFETCH(QSize, size);
    QFETCH(int, blur);
    QFETCH(bool, alpha);
    const QImage source = Fixtures::photo(size.width(), size.height(), alpha);
    // No blur type is given, so the match also depends on the gaussian being the default.
    const QImage blurred = ImageEffectService::process(source, {.blur = blur});
    QCOMPARE(blurred, referenceGaussian(source, ImageEffectService::blurRadius(blur)));
    // Relies on photo() giving the same picture for the same arguments, so a fresh one can show
    // whether process wrote into its input.
    QCOMPARE(source, Fixtures::photo(size.width(), size.height(), alpha)); // the caller's picture is its own
}

void TestImageEffectService::jpegBlurStreamsTheSameBytes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("blur");
    QTest::addColumn<bool>("icc");
    QTest::addColumn<int>("orientation"); // 0: no EXIF
    // From 1024 rows the JPEG has restart intervals, encoded in bands.
    QTest::newRow("tall r20") << QSize(300, 1500) << 100 << true << 0;
    QTest::newRow("tall r3") << QSize(129, 1100) << 15 << false << 0;
    QTest::newRow("short r20") << QSize(260, 150) << 100 << false << 0;
    // With 12 rows and a radius of 20, each vertical window runs past both the top and the bottom.
    QTest::newRow("shorter than the kernel") << QSize(50, 12) << 100 << true << 0;
    // EXIF orientation 6 asks for a quarter turn, so stored rows are not the rows of the upright
    // picture.
    QTest::newRow("turned: decoded whole") << QSize(200, 120) << 50 << false << 6;
}

// A JPEG only blurred to JPEG is blurred while it decodes: the file is the
// one the whole decoded picture, blurred and encoded, gives.
void TestImageEffectService::jpegBlurStreamsTheSameBytes()
{
    QFETCH(QSize, size);
    QFETCH(int, blur);
    QFETCH(bool, icc);
    QFETCH(int, orientation);
    QTemporaryDir dir;
    QByteArray jpeg =
        Fixtures::jpeg(Fixtures::photo(size.width(), size.height()), 90, icc ? Fixtures::iccBlob() : QByteArray());
    if (orientation)
        jpeg = Fixtures::jpegWithExif(jpeg, Fixtures::exifWithOrientation(orientation));
    const QString input = Fixtures::write(dir, "in.jpg", jpeg);
    const auto result =
        ImageEffectService::applyToFile({.inputPath = input, .outputPath = dir.filePath("out.jpg"), .blur = blur});
    QVERIFY(result.success);
    const std::optional<RasterImage> decoded = RasterDecoder::decode(jpeg);
    QVERIFY(decoded);
    const QImage blurred = referenceGaussian(decoded->image, ImageEffectService::blurRadius(blur));
    // The request names no quality, so the service has to settle on 90 here, and it must carry the
    // colour profile over. A byte comparison also catches differences that a decoded picture would
    // hide.
    QVERIFY(Fixtures::read(*result.outputPath) == RasterEncoder::jpeg(blurred, 90, decoded->metadata.iccProfile));
}
