/*
 * Checks how effect settings become colour matrices and blur sigmas, and how these act on pixels.
 * The first class compares the numbers EffectsFilterUtils builds with tables; the second feeds
 * such matrices and blurs to RasterFilters and EffectsPreviewRenderer and measures the images that
 * come out. Expected matrices are put together from 3 x 3 blocks and offsets by the helpers at the
 * top, which also make repeatable noise and measure spread and total alpha. Blurs are judged
 * mainly by these statistics and by bounds, so few exact pixel values are tied to one way of
 * blurring.
 */
#include "core/raster/raster_filters.h"
#include "features/image_tools/data/services/effects/effects_preview_renderer.h"
#include "features/image_tools/domain/models/effects_filter_utils.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

#include <cmath>

// Test data columns are stored by meta-type, so both types have to be declared before the first
// addColumn or QFETCH that names them.
Q_DECLARE_METATYPE(ColorMatrix)
Q_DECLARE_METATYPE(EffectsBlurFilter)

namespace {

// Lays a row-major 3 x 3 block into a 4 x 5 matrix whose rows give red, green, blue and alpha. The
// fifth column is added after the products, in units of 0 to 255. The last row, 0 0 0 1 0, carries
// alpha over unchanged.
ColorMatrix withBlock(std::array<double, 9> b, double offset)
{
    return {b[0], b[1], b[2], 0, offset, b[3], b[4], b[5], 0, offset, b[6], b[7], b[8], 0, offset, 0, 0, 0, 1, 0};
}

// An offset ends its row, at index 5 * row + 4, hence 4, 9 and 14.
ColorMatrix withOffsets(std::array<double, 9> b, double red, double green, double blue)
{
    ColorMatrix m = withBlock(b, 0);
    m[4] = red;
    m[9] = green;
    m[14] = blue;
    return m;
}

const std::array<double, 9> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};
// The three rows hold the same luminance weights. They add up to 1, so a pixel that is already
// grey keeps its value.
const std::array<double, 9> kGrey{0.2126, 0.7152, 0.0722, 0.2126, 0.7152, 0.0722, 0.2126, 0.7152, 0.0722};

// Takes the block by value, so scaling leaves the shared constants alone.
std::array<double, 9> times(std::array<double, 9> b, double k)
{
    for (double &v : b)
        v *= k;
    return b;
}

// The fixed seed gives the same pixels in each run, so a failure can be repeated. Unsigned
// arithmetic wraps modulo 2^32 by definition. With alpha, the whole 32-bit value is used and
// transparency varies; without it, the top byte is forced to 255.
QImage noise(int width, int height, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, alpha ? seed : (seed | 0xFF000000u));
        }
    return image;
}

// The alpha-weighted standard deviation of the columns and of the rows.
QPointF spread(const QImage &image)
{
    // Two passes: the first finds the weighted centre, the second the variance around it. The
    // picture needs some non-zero alpha, or the divisions by total give NaN.
    double total = 0, sx = 0, sy = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double a = qAlpha(image.pixel(x, y));
            total += a;
            sx += a * x;
            sy += a * y;
        }
    const double cx = sx / total, cy = sy / total;
    double vx = 0, vy = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double a = qAlpha(image.pixel(x, y));
            vx += a * (x - cx) * (x - cx);
            vy += a * (y - cy) * (y - cy);
        }
    return {std::sqrt(vx / total), std::sqrt(vy / total)};
}

qint64 alphaSum(const QImage &image)
{
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

} // namespace

// Involves no image: matrix entries and sigmas are compared as numbers.
class TestEffectsFilterUtils final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colorFilter_data();
    void colorFilter();
    void filterIgnoresAdjustments_data();
    void filterIgnoresAdjustments();
    void blurFilter_data();
    void blurFilter();
};

void TestEffectsFilterUtils::colorFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<double>>("values"); // brightness, contrast, intensity, gamma, hue, saturation, sharpen
    QTest::addColumn<ColorMatrix>("expected");
    const QString none = QStringLiteral("none");
    // The neutral setting: intensity rests at 100, gamma at 1 and the others at 0. The rows below
    // start from it and move one or two values.
    QTest::newRow("defaults") << none << QList<double>{0, 0, 100, 1, 0, 0, 0} << withBlock(kIdentity, 0);
    // Brightness is a percentage of 255: 50 * 2.55 = 127.5, and -100 in the next row gives -255.
    QTest::newRow("brightness 50") << none << QList<double>{50, 0, 100, 1, 0, 0, 0} << withBlock(kIdentity, 127.5);
    QTest::newRow("brightness -100") << none << QList<double>{-100, 0, 100, 1, 0, 0, 0} << withBlock(kIdentity, -255);
    // Contrast 20 multiplies by 1.2 and adds no offset, so it scales away from black, not from
    // mid-grey.
    QTest::newRow("contrast 20") << none << QList<double>{0, 20, 100, 1, 0, 0, 0}
                                 << withBlock(times(kIdentity, 1.2), 0);
    QTest::newRow("saturation -100") << none << QList<double>{0, 0, 100, 1, 0, -100, 0} << withBlock(kGrey, 0);
    // Gamma is a plain shift here, not a power curve. The three gamma rows fit (1 - gamma) * 50: 2
    // gives -50, 0.1 gives 45 and 3 gives -100.
    QTest::newRow("gamma 2") << none << QList<double>{0, 0, 100, 2, 0, 0, 0} << withBlock(kIdentity, -50);
    QTest::newRow("gamma 0.1") << none << QList<double>{0, 0, 100, 0.1, 0, 0, 0} << withBlock(kIdentity, 45);
    QTest::newRow("gamma 3") << none << QList<double>{0, 0, 100, 3, 0, 0, 0} << withBlock(kIdentity, -100);
    // C 1.15 times the saturation block of S 1.05.
    const double r = 0.2126 * -0.05, g = 0.7152 * -0.05, b = 0.0722 * -0.05;
    // A saturation block holds weight * (1 - S), with S added on the diagonal. For S = 1.05 the
    // first entry is -0.01063 + 1.05 = 1.03937, and times 1.15 it is 1.1952755.
    QTest::newRow("sharpen 50") << none << QList<double>{0, 0, 100, 1, 0, 0, 50}
                                << withBlock(times({r + 1.05, g, b, r, g + 1.05, b, r, g, b + 1.05}, 1.15), 0);
    // With a filter id, sharpening also brings an offset of 128 * (1 - k) for its factor k, which
    // holds mid-grey 128 in place: 1.15 gives -19.2, and 1.3 in the next row gives -38.4. The row
    // above, with no filter, has no such offset.
    QTest::newRow("noir sharpen 50") << QStringLiteral("noir") << QList<double>{0, 0, 100, 1, 0, 0, 50}
                                     << withBlock(times(kGrey, 1.15), -19.2);
    QTest::newRow("sepia sharpen 100") << QStringLiteral("sepia") << QList<double>{0, 0, 100, 1, 0, 0, 100}
                                       << withBlock(times(kIdentity, 1.3), -38.4);
    // These four leave the picture alone at intensity 0. Vintage, instant and mono, further down,
    // still change it at 0.
    for (const char *id : {"sepia", "fade", "chrome", "tonal"})
        QTest::newRow(qPrintable(QStringLiteral("%1 at 0").arg(QLatin1String(id))))
            << QString::fromLatin1(id) << QList<double>{0, 0, 0, 1, 0, 0, 0} << withBlock(kIdentity, 0);
    // Saturation 0.7: weight * 0.3, plus 0.7 on the diagonal. The first entry is 0.2126 * 0.3 +
    // 0.7 = 0.76378.
    const std::array<double, 9> saturation07{0.76378, 0.21456, 0.02166, 0.06378, 0.91456,
                                             0.02166, 0.06378, 0.21456, 0.72166};
    QTest::newRow("vintage at 0") << QStringLiteral("vintage") << QList<double>{0, 0, 0, 1, 0, 0, 0}
                                  << withBlock(saturation07, 0);
    // The block is the same as at 0; between the two rows only the offsets differ.
    QTest::newRow("vintage at 100") << QStringLiteral("vintage") << QList<double>{0, 0, 100, 1, 0, 0, 0}
                                    << withOffsets(saturation07, 10, 5, -10);
    QTest::newRow("instant at 0") << QStringLiteral("instant") << QList<double>{0, 0, 0, 1, 0, 0, 0}
                                  << withBlock({1.1, 0, 0, 0, 1.0, 0, 0, 0, 0.9}, 0);
    QTest::newRow("mono at 0") << QStringLiteral("mono") << QList<double>{0, 0, 0, 1, 0, 0, 0} << withBlock(kGrey, 0);
    QTest::newRow("sepia at 100") << QStringLiteral("sepia") << QList<double>{0, 0, 100, 1, 0, 0, 0}
                                  << withBlock({0.393, 0.769, 0.189, 0.349, 0.686, 0.168, 0.272, 0.534, 0.131}, 0);
    // Half-strength fade is saturation 0.8, then a factor of 0.9, then 7.5 added. The first entry
    // is (0.04252 + 0.8) * 0.9 = 0.758268.
    QTest::newRow("fade at 50") << QStringLiteral("fade") << QList<double>{0, 0, 50, 1, 0, 0, 0}
                                << withBlock(times({0.2126 * 0.2 + 0.8, 0.7152 * 0.2, 0.0722 * 0.2, 0.2126 * 0.2,
                                                    0.7152 * 0.2 + 0.8, 0.0722 * 0.2, 0.2126 * 0.2, 0.7152 * 0.2,
                                                    0.0722 * 0.2 + 0.8},
                                                   0.9),
                                             7.5);
    // An id that is not known acts as no filter, even at full intensity.
    QTest::newRow("unknown id") << QStringLiteral("lomo") << QList<double>{0, 0, 100, 1, 0, 0, 0}
                                << withBlock(kIdentity, 0);
    // The library's cosine and sine: a quarter turn is c = 0, s = 1 exactly.
    QTest::newRow("hue 90") << none << QList<double>{0, 0, 100, 1, 90, 0, 0}
                            << withBlock({0, 0, 1, 0.3556, 0.8552, -0.2108, -0.5748, 1.4304, 0.1444}, 0);
    // A half turn has cosine -1 and sine 0, which leaves twice the grey block minus the identity:
    // 2 * 0.2126 - 1 = -0.5748. The rows add up to 1, so greys keep their value.
    QTest::newRow("hue 180") << none << QList<double>{0, 0, 100, 1, 180, 0, 0}
                             << withBlock({-0.5748, 1.4304, 0.1444, 0.4252, 0.4304, 0.1444, 0.4252, 1.4304, -0.8556},
                                          0);
    // Half a turn either way lands on the same hue, so the matrix equals that of 180.
    QTest::newRow("hue -180") << none << QList<double>{0, 0, 100, 1, -180, 0, 0}
                              << withBlock({-0.5748, 1.4304, 0.1444, 0.4252, 0.4304, 0.1444, 0.4252, 1.4304, -0.8556},
                                           0);
}

void TestEffectsFilterUtils::colorFilter()
{
    QFETCH(QString, filter);
    QFETCH(QList<double>, values);
    QFETCH(ColorMatrix, expected);
    // The values go in by position, so the order in the data rows must follow the column comment
    // above.
    const ColorMatrix m = EffectsFilterUtils::buildColorFilter(filter, values[0], values[1], values[2], values[3],
                                                               values[4], values[5], values[6]);
    for (int i = 0; i < 20; ++i)
        QVERIFY2(
            std::abs(m[size_t(i)] - expected[size_t(i)]) < 1e-6,
            qPrintable(QStringLiteral("entry %1: %2, expected %3").arg(i).arg(m[size_t(i)]).arg(expected[size_t(i)])));
    // Only the neutral setting gets this stricter check. The loop above would also accept a matrix
    // that is off by 1e-7.
    if (values == QList<double>{0, 0, 100, 1, 0, 0, 0} && filter == QLatin1String("none"))
        QVERIFY(RasterFilters::isIdentity(m)); // exactly, so no pixel is touched
}

void TestEffectsFilterUtils::filterIgnoresAdjustments_data()
{
    QTest::addColumn<QString>("filter");
    for (const char *id : {"vintage", "sepia", "noir", "fade", "chrome", "instant", "mono", "tonal"})
        QTest::newRow(id) << QString::fromLatin1(id);
}

void TestEffectsFilterUtils::filterIgnoresAdjustments()
{
    QFETCH(QString, filter);
    // Intensity stays 60 and sharpen 0 in both calls, because those two do alter a filtered
    // matrix. The other five values differ widely and must leave no trace, not even in the last
    // bit, since the arrays are compared exactly.
    const ColorMatrix plain = EffectsFilterUtils::buildColorFilter(filter, 0, 0, 60, 1, 0, 0, 0);
    QCOMPARE(EffectsFilterUtils::buildColorFilter(filter, 50, -30, 60, 2.5, 90, -100, 0), plain);
    QCOMPARE(plain, EffectsFilterUtils::buildFilterMatrix(filter, 60));
}

void TestEffectsFilterUtils::blurFilter_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("amount");
    QTest::addColumn<EffectsBlurFilter>("expected");
    // No blur is described by one pass of sigma 0, not by an empty list of passes.
    for (const char *type : {"gaussian", "motion", "radial", "zoom"})
        QTest::newRow(qPrintable(QStringLiteral("%1 0").arg(QLatin1String(type))))
            << QString::fromLatin1(type) << 0.0 << EffectsBlurFilter{{{0, 0}}};
    QTest::newRow("negative") << QStringLiteral("radial") << -5.0 << EffectsBlurFilter{{{0, 0}}};
    // The gaussian sigma is a tenth of the amount: 50 gives 5 and 100 gives 10, the same on both
    // axes.
    QTest::newRow("gaussian 50") << QStringLiteral("gaussian") << 50.0 << EffectsBlurFilter{{{5, 5}}};
    QTest::newRow("gaussian 100") << QStringLiteral("gaussian") << 100.0 << EffectsBlurFilter{{{10, 10}}};
    QTest::newRow("motion 100") << QStringLiteral("motion") << 100.0 << EffectsBlurFilter{{{20, 3}}};
    // Radial is two passes in a row, at 0.12 and 0.08 of the amount: 50 gives 6 and then 4.
    QTest::newRow("radial 50") << QStringLiteral("radial") << 50.0 << EffectsBlurFilter{{{6, 6}, {4, 4}}};
    QTest::newRow("radial 100") << QStringLiteral("radial") << 100.0 << EffectsBlurFilter{{{12, 12}, {8, 8}}};
    // An unknown type follows the gaussian rule: 30 / 10 = 3.
    QTest::newRow("unknown 30") << QStringLiteral("zoom") << 30.0 << EffectsBlurFilter{{{3, 3}}};
}

void TestEffectsFilterUtils::blurFilter()
{
    QFETCH(QString, type);
    QFETCH(double, amount);
    QFETCH(EffectsBlurFilter, expected);
    const EffectsBlurFilter blur = EffectsFilterUtils::buildBlurFilter(type, amount);
    // QCOMPARE leaves the test on a mismatch, so the loop can index both lists by the same
    // counter.
    QCOMPARE(blur.passes.size(), expected.passes.size());
    for (qsizetype i = 0; i < blur.passes.size(); ++i) {
        QVERIFY(std::abs(blur.passes[i].sigmaX - expected.passes[i].sigmaX) < 1e-9);
        QVERIFY(std::abs(blur.passes[i].sigmaY - expected.passes[i].sigmaY) < 1e-9);
    }
    QCOMPARE(blur.isNone(), amount <= 0);
}

// Works on real images. Most matrices and several blurs come from EffectsFilterUtils, so an error
// in those builders can show up here as well.
class TestRasterFilters final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matrixKeepsAlpha_data();
    void matrixKeepsAlpha();
    void matrixValues();
    void identityTouchesNothing();
    void motionSpreadsSideways();
    void blurKeepsMass_data();
    void blurKeepsMass();
    void decalEdges();
    void rendererRedoesOnlyChangedStages();
};

void TestRasterFilters::matrixKeepsAlpha_data()
{
    QTest::addColumn<ColorMatrix>("matrix");
    QTest::newRow("sepia") << EffectsFilterUtils::buildFilterMatrix(QStringLiteral("sepia"), 100);
    // buildColorAdjustMatrix takes no intensity: gamma is the third argument, with 1 as its
    // neutral value, then hue and saturation.
    QTest::newRow("brightness 100") << EffectsFilterUtils::buildColorAdjustMatrix(100, 0, 1, 0, 0, 0);
    QTest::newRow("hue and contrast") << EffectsFilterUtils::buildColorAdjustMatrix(0, 60, 0.4, 90, -40, 30);
    QTest::newRow("noir sharpened") << EffectsFilterUtils::buildFilterMatrixWithSharpen(QStringLiteral("noir"), 100);
}

void TestRasterFilters::matrixKeepsAlpha()
{
    QFETCH(ColorMatrix, matrix);
    const QImage input = noise(37, 23, true);
    const QImage out = RasterFilters::applyColorMatrix(input, matrix);
    QCOMPARE(out.size(), input.size());
    // Without this flag, a filter that returned its input unchanged would pass the alpha
    // comparison.
    bool changed = false;
    for (int y = 0; y < input.height(); ++y)
        for (int x = 0; x < input.width(); ++x) {
            QCOMPARE(qAlpha(out.pixel(x, y)), qAlpha(input.pixel(x, y)));
            changed = changed || (out.pixel(x, y) & 0xFFFFFF) != (input.pixel(x, y) & 0xFFFFFF);
        }
    QVERIFY(changed);
    // An opaque picture stays opaque and RGB32.
    const QImage opaque = RasterFilters::applyColorMatrix(noise(8, 8, false), matrix);
    QCOMPARE(opaque.format(), QImage::Format_RGB32);
}

void TestRasterFilters::matrixValues()
{
    QImage flat(4, 4, QImage::Format_ARGB32);
    // Alpha 90 matters: if the offset were added to premultiplied channels, it would weigh more at
    // 90 than at 255, and the bright case below would come out differently.
    flat.fill(qRgba(200, 100, 50, 90));
    // Straight alpha: the channels themselves are mapped, whatever the alpha.
    const QImage grey =
        RasterFilters::applyColorMatrix(flat, EffectsFilterUtils::buildColorAdjustMatrix(0, 0, 1, 0, -100, 0));
    QCOMPARE(grey.pixel(1, 1), qRgba(118, 118, 118, 90)); // 42.52 + 71.52 + 3.61
    const QImage bright =
        RasterFilters::applyColorMatrix(flat, EffectsFilterUtils::buildColorAdjustMatrix(50, 0, 1, 0, 0, 0));
    QCOMPARE(bright.pixel(2, 3), qRgba(255, 228, 178, 90)); // clamped; 100 + 127.5 rounds up
    // The offset is -255, which takes 200, 100 and 50 below zero. They must clamp at 0 and not
    // wrap around.
    const QImage dark =
        RasterFilters::applyColorMatrix(flat, EffectsFilterUtils::buildColorAdjustMatrix(-100, 0, 1, 0, 0, 0));
    QCOMPARE(dark.pixel(0, 0), qRgba(0, 0, 0, 90));
}

void TestRasterFilters::identityTouchesNothing()
{
    const QImage input = noise(16, 9, true);
    // Equal cache keys mean that both QImage objects share the same data, so the input came back
    // without being copied or rewritten. A blur of sigma 0 has to do the same.
    QCOMPARE(RasterFilters::applyColorMatrix(input, RasterFilters::identityMatrix()).cacheKey(), input.cacheKey());
    QCOMPARE(RasterFilters::gaussianBlurDecal(input, 0, 0).cacheKey(), input.cacheKey());
}

void TestRasterFilters::motionSpreadsSideways()
{
    // An 11 x 11 block (variance 10 per axis) in a wide transparent picture;
    // the blur adds its sigma² to that spread.
    const auto spreadAfter = [](const EffectsBlurFilter &blur, double scale) {
        // The block is centred at (120, 80). Even for sigma 20 across, more than five sigmas of
        // transparent ground lie on either side, so hardly any alpha is lost at the border.
        QImage image(241, 161, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (int y = 75; y < 86; ++y)
            for (int x = 115; x < 126; ++x)
                image.setPixel(x, y, 0xFFFFFFFF);
        return spread(EffectsPreviewRenderer::applyBlur(image, blur, scale));
    };
    // The tolerance is relative, 12 per cent of the expected spread, so it grows with the blur.
    const auto near = [](double value, double expected) { return std::abs(value - expected) < expected * 0.12; };
    // Variances add up: 400 + 10 gives a spread of about 20.2 across, and 9 + 10 gives about 4.4
    // down, well over three times less.
    const QPointF motion = spreadAfter(EffectsFilterUtils::buildBlurFilter(QStringLiteral("motion"), 100), 1.0);
    QVERIFY2(near(motion.x(), std::sqrt(400 + 10.0)) && near(motion.y(), std::sqrt(9 + 10.0)),
             qPrintable(QStringLiteral("%1 x %2").arg(motion.x()).arg(motion.y())));
    QVERIFY(motion.x() > 3 * motion.y());
    const QPointF round = spreadAfter(EffectsFilterUtils::buildBlurFilter(QStringLiteral("gaussian"), 50), 1.0);
    QVERIFY(near(round.x(), std::sqrt(25 + 10.0)) && near(round.y(), std::sqrt(25 + 10.0)));
    // The scale takes logical sigmas to picture pixels.
    const QPointF scaled = spreadAfter(EffectsFilterUtils::buildBlurFilter(QStringLiteral("gaussian"), 50), 2.0);
    // Sigma 5 at scale 2 is 10 pixels, hence 100 + 10.
    QVERIFY(near(scaled.x(), std::sqrt(100 + 10.0)));
    // Radial: 12 then 8 make one blur of sigma² 144 + 64.
    const QPointF radial = spreadAfter(EffectsFilterUtils::buildBlurFilter(QStringLiteral("radial"), 100), 1.0);
    QVERIFY2(near(radial.x(), std::sqrt(208 + 10.0)), qPrintable(QString::number(radial.x())));
}

void TestRasterFilters::blurKeepsMass_data()
{
    QTest::addColumn<double>("sigma");
    QTest::addColumn<double>("tolerance"); // a shrunk picture loses a little more of the faint rim to rounding
    QTest::newRow("kernel 0.6") << 0.6 << 0.04;
    QTest::newRow("kernel 1.5") << 1.5 << 0.04;
    QTest::newRow("boxes 2") << 2.0 << 0.04;
    QTest::newRow("boxes 7.3, shrunk twice") << 7.3 << 0.07;
    QTest::newRow("boxes 12, shrunk four times") << 12.0 << 0.07;
}

void TestRasterFilters::blurKeepsMass()
{
    QFETCH(double, sigma);
    QFETCH(double, tolerance);
    // A 21 x 21 opaque block in the middle, far from the edges: the blur
    // spreads it but keeps (up to rounding) what it holds.
    QImage image(121, 121, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The block holds 21 * 21 * 255 = 112455 of alpha. It lies 50 pixels from the border, more
    // than four sigmas for the largest sigma of 12.
    for (int y = 50; y < 71; ++y)
        for (int x = 50; x < 71; ++x)
            image.setPixel(x, y, 0xFF804020);
    const QImage out = RasterFilters::gaussianBlurDecal(image, sigma, sigma);
    QCOMPARE(out.format(), QImage::Format_ARGB32_Premultiplied);
    const double before = double(alphaSum(image)), after = double(alphaSum(out));
    QVERIFY2(std::abs(after - before) / before < tolerance,
             qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    // An untouched image would pass the mass check, so these two lines demand that the blur did
    // something: the block's corner gave alpha away, and a pixel outside received some. For sigma
    // 12 that pixel is at x = 71 + 18 = 89, for 0.6 at 71.
    QVERIFY(qAlpha(out.pixel(50, 50)) < 255);
    QVERIFY(qAlpha(out.pixel(71 + int(1.5 * sigma), 60)) > 0); // beyond the block's edge at 70
    // Premultiplied: no channel above its alpha.
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            // Reads the stored 32-bit words from the scan line, since the rule is about the
            // premultiplied values as they lie in memory.
            const QRgb p = reinterpret_cast<const QRgb *>(out.constScanLine(y))[x];
            QVERIFY(qRed(p) <= qAlpha(p) && qGreen(p) <= qAlpha(p) && qBlue(p) <= qAlpha(p));
        }
}

void TestRasterFilters::decalEdges()
{
    QImage opaque(80, 60, QImage::Format_RGB32);
    opaque.fill(qRgb(10, 200, 90));
    // At an edge a little over half of the kernel's weight falls inside, at a corner the square of
    // that. For an ideal kernel of sigma 1.2 this is about 0.67 and 0.44, or alpha 170 and 113; a
    // larger sigma brings both down.
    for (const double sigma : {1.2, 5.0}) {
        const QImage out = RasterFilters::gaussianBlurDecal(opaque, sigma, sigma);
        // Outside counts as transparent: the rim fades, the middle stays whole.
        QVERIFY(qAlpha(out.pixel(0, 0)) < 128);
        QVERIFY(qAlpha(out.pixel(40, 0)) < 200);
        QVERIFY(qAlpha(out.pixel(0, 30)) < 200);
        // The middle is about 30 pixels from the nearest edge, close to six sigmas for sigma 5, so
        // neither alpha nor colour may shift.
        QCOMPARE(qAlpha(out.pixel(40, 30)), 255);
        QCOMPARE(out.pixel(40, 30), qRgb(10, 200, 90));
    }
}

void TestRasterFilters::rendererRedoesOnlyChangedStages()
{
    EffectsPreviewRenderer renderer(noise(64, 40, false));
    const ColorMatrix warm = EffectsFilterUtils::buildFilterMatrix(QStringLiteral("sepia"), 100);
    const ColorMatrix cold = EffectsFilterUtils::buildColorAdjustMatrix(0, 0, 1, 180, 0, 0);
    const EffectsBlurFilter blur = EffectsFilterUtils::buildBlurFilter(QStringLiteral("gaussian"), 30);
    const EffectsBlurFilter none = EffectsFilterUtils::buildBlurFilter(QStringLiteral("gaussian"), 0);
    const auto runs = [&] { return std::pair{renderer.matrixRuns(), renderer.blurRuns()}; };

    // The renders below build on one another, so their order matters. runs() gives the totals so
    // far, matrix stage first, and a render is judged by what it adds to them.
    const QImage plain = renderer.render({RasterFilters::identityMatrix(), none, 1});
    QCOMPARE(plain.cacheKey(), renderer.source().cacheKey()); // the identity shows the decoded picture itself
    // The identity counts as a matrix run although the picture stays as it is, while a blur of
    // sigma 0 does not count as a blur run.
    QCOMPARE(runs(), std::pair(1, 0));
    renderer.render({warm, none, 1});
    QCOMPARE(runs(), std::pair(2, 0));
    // The matrix is the same as before, so its stored result feeds the blur and only the second
    // total rises.
    const QImage blurred = renderer.render({warm, blur, 1});
    QCOMPARE(runs(), std::pair(2, 1));
    // The same request again returns the same image data, and neither stage runs.
    QCOMPARE(renderer.render({warm, blur, 1}).cacheKey(), blurred.cacheKey());
    QCOMPARE(runs(), std::pair(2, 1));
    renderer.render({warm, blur, 2}); // a new scale: only the blur again
    QCOMPARE(runs(), std::pair(2, 2));
    renderer.render({cold, blur, 2}); // a new matrix output: both
    QCOMPARE(runs(), std::pair(3, 3));
    // Dropping the blur falls back on the stored matrix result, so nothing runs. The pixel check
    // below shows that this is the recoloured picture and not the source.
    const QImage unblurred = renderer.render({cold, none, 2});
    QCOMPARE(runs(), std::pair(3, 3));
    QCOMPARE(unblurred.format(), QImage::Format_RGB32);
    QVERIFY(unblurred.pixel(5, 5) != renderer.source().pixel(5, 5));
}

APP_TEST(TestEffectsFilterUtils)
APP_TEST(TestRasterFilters)
#include "test_effects_filters.moc"
