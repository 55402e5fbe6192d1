/*
 * Turns the effects page's values into a 4x5 colour matrix and a list of blur passes. Colour work
 * is done on a 3x3 block of channel factors, which matrixOf() then widens with the offsets and an
 * untouched alpha row. buildColorFilter() picks one of three matrix builders; the blur is built
 * apart from it. Nothing is kept between calls except a constant grey matrix.
 */
#include "features/image_tools/domain/models/effects_filter_utils.h"

#include <cmath>
#include <numbers>

namespace {

// Shares of the channels in a grey value. They sum to 1, which is what lets the blocks below leave
// neutral greys at their level.
constexpr double kRed = 0.2126;
constexpr double kGreen = 0.7152;
constexpr double kBlue = 0.0722;

using Block = std::array<double, 9>;

// Mixes the grey value with the channel itself: s = 1 is the identity, s = 0 full grey, and above
// 1 the colours move away from grey. Each row sums to 1; for s = 0.5 the red row is 0.6063,
// 0.3576, 0.0361.
Block saturationBlock(double s)
{
    const double r = kRed * (1 - s), g = kGreen * (1 - s), b = kBlue * (1 - s);
    return {r + s, g, b, r, g + s, b, r, g, b + s};
}

Block scaled(Block block, double k)
{
    for (double &v : block)
        v *= k;
    return block;
}

// Rows are output channels, columns the red, green, blue and alpha inputs plus a constant on the 0
// to 255 scale.
ColorMatrix matrixOf(const Block &block, double red, double green, double blue)
{
    return {block[0], block[1], block[2], 0, red,   //
            block[3], block[4], block[5], 0, green, //
            block[6], block[7], block[8], 0, blue,  //
            0,        0,        0,        1, 0};
}

const ColorMatrix &greyMatrix()
{
    static const ColorMatrix grey = matrixOf({kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed, kGreen, kBlue}, 0, 0, 0);
    return grey;
}

} // namespace

// Also true for an empty list. A pass counts as soon as one of its axes has a positive sigma.
bool EffectsBlurFilter::isNone() const
{
    for (const EffectsBlurPass &pass : passes) {
        if (pass.sigmaX > 0 || pass.sigmaY > 0)
            return false;
    }
    return true;
}

ColorMatrix EffectsFilterUtils::buildColorFilter(const QString &filter, double brightness, double contrast,
                                                 double filterIntensity, double gamma, double hue, double saturation,
                                                 double sharpenAmount)
{
    if (filter == QLatin1String("none"))
        return buildColorAdjustMatrix(brightness, contrast, gamma, hue, saturation, sharpenAmount);
    // The filter's intensity has no influence on this path.
    if (sharpenAmount > 0)
        return buildFilterMatrixWithSharpen(filter, sharpenAmount);
    return buildFilterMatrix(filter, filterIntensity);
}

ColorMatrix EffectsFilterUtils::buildColorAdjustMatrix(double brightness, double contrast, double gamma, double hue,
                                                       double saturation, double sharpenAmount)
{
    // Sharpening is folded into contrast and saturation: contrast 20 with sharpen 50 gives 1 + 0.2
    // + 0.15 = 1.35, and the same sharpen lifts saturation by 0.05.
    const double c = 1 + contrast / 100 + 0.3 * sharpenAmount / 100;
    const double s = 1 + saturation / 100 + 0.1 * sharpenAmount / 100;
    // Gamma 1 adds nothing. Brightness 10 with gamma 1.2 gives 25.5 - 10 = 15.5 for each channel.
    const double offset = brightness / 100 * 255 + (1 - gamma) * 50;
    Block a = scaled(saturationBlock(s), c);
    // A turn by 0 would be the identity, so the product is skipped.
    if (hue != 0) {
        const double theta = hue * std::numbers::pi / 180;
        const Block h = buildHueRotationMatrix(std::cos(theta), std::sin(theta));
        Block product{};
        // With the hue block on the right, a pixel is turned first and then gets saturation and
        // contrast.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    product[size_t(i * 3 + j)] += a[size_t(i * 3 + k)] * h[size_t(k * 3 + j)];
        a = product;
    }
    return matrixOf(a, offset, offset, offset);
}

// Every row sums to 1 whatever the angle, as the cosine and sine parts cancel out, so greys
// survive the turn. c = 1 and s = 0 give the identity.
std::array<double, 9> EffectsFilterUtils::buildHueRotationMatrix(double c, double s)
{
    return {kRed + 0.7874 * c - kRed * s, kGreen - kGreen * c - kGreen * s, kBlue - kBlue * c + 0.9278 * s,
            kRed - kRed * c + 0.143 * s,  kGreen + 0.2848 * c + 0.14 * s,   kBlue - kBlue * c - 0.283 * s,
            kRed - kRed * c - 0.7874 * s, kGreen - kGreen * c + kGreen * s, kBlue + 0.9278 * c + kBlue * s};
}

// Intensity is a percentage, but filters use it differently: mono and noir ignore it, vintage and
// instant scale only their offsets, and sepia, fade, chrome and tonal run from the identity at 0
// to full strength at 100. An unknown name gives the identity.
ColorMatrix EffectsFilterUtils::buildFilterMatrix(const QString &filter, double intensity)
{
    const double x = intensity / 100;
    if (filter == QLatin1String("mono") || filter == QLatin1String("noir"))
        return greyMatrix();
    if (filter == QLatin1String("sepia"))
        return matrixOf({0.393 * x + 1 - x, 0.769 * x, 0.189 * x, 0.349 * x, 0.686 * x + 1 - x, 0.168 * x, 0.272 * x,
                         0.534 * x, 0.131 * x + 1 - x},
                        0, 0, 0);
    if (filter == QLatin1String("vintage"))
        return matrixOf({0.76378, 0.21456, 0.02166, 0.06378, 0.91456, 0.02166, 0.06378, 0.21456, 0.72166}, 10 * x,
                        5 * x, -10 * x);
    if (filter == QLatin1String("fade"))
        return matrixOf(scaled(saturationBlock(1 - 0.4 * x), 1 - 0.2 * x), 15 * x, 15 * x, 15 * x);
    if (filter == QLatin1String("chrome"))
        return matrixOf(scaled(saturationBlock(1 + 0.3 * x), 1 + 0.25 * x), 5 * x, 0, 0);
    if (filter == QLatin1String("instant"))
        return matrixOf({1.1, 0, 0, 0, 1.0, 0, 0, 0, 0.9}, 5 * x, 5 * x, -5 * x);
    if (filter == QLatin1String("tonal"))
        return matrixOf({1 - 0.2 * x, 0, 0.1 * x, 0, 1 - 0.1 * x, 0.1 * x, 0.1 * x, 0.2 * x, 1}, 0, 0, 0);
    return RasterFilters::identityMatrix();
}

ColorMatrix EffectsFilterUtils::buildFilterMatrixWithSharpen(const QString &filter, double sharpenAmount)
{
    const double k = 1 + 0.3 * sharpenAmount / 100;
    // Keeps level 128 in place while the contrast grows: sharpen 100 gives k = 1.3 and o = -38.4,
    // and 128 * 1.3 - 38.4 is 128 again.
    const double o = (1 - k) * 128;
    if (filter == QLatin1String("mono") || filter == QLatin1String("noir"))
        return matrixOf(scaled({kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed, kGreen, kBlue}, k), o, o, o);
    return matrixOf({k, 0, 0, 0, k, 0, 0, 0, k}, o, o, o);
}

// Amount 10 makes a = 1, so motion becomes sigmas 2 and 0.3, and radial a 1.2 pass followed by a
// 0.8 pass. An unknown type is drawn as gaussian.
EffectsBlurFilter EffectsFilterUtils::buildBlurFilter(const QString &blurType, double blurAmount)
{
    // One zero pass rather than an empty list; isNone() is true for it.
    if (blurAmount <= 0)
        return {{{0, 0}}};
    const double a = blurAmount / 10;
    if (blurType == QLatin1String("gaussian"))
        return {{{a, a}}};
    if (blurType == QLatin1String("motion"))
        return {{{2 * a, 0.3 * a}}};
    if (blurType == QLatin1String("radial"))
        return {{{1.2 * a, 1.2 * a}, {0.8 * a, 0.8 * a}}};
    return {{{a, a}}};
}
