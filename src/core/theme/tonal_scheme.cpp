/*
 * Converts between sRGB colours and hue, chroma and tone, and builds a full light or dark colour
 * scheme from one seed colour. Hue and chroma come from the CAM16 colour model, tone is CIE L*. On
 * the way in, channels are made linear (0..100) and run through the model; on the way back,
 * Hct::toColor() searches for the lightness J that gives the wanted luminance and lowers the
 * chroma until the colour fits sRGB. A TonalPalette holds hue and chroma fixed and varies tone,
 * and colorSchemeFromSeed() picks its roles from six of them. The only shared state is the set of
 * viewing conditions, computed on first use.
 */
#include "core/theme/tonal_scheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <tuple>

namespace {

using Vec3 = std::array<double, 3>;

// fmod keeps the sign of its argument, hence the second step: 370 gives 10, and -30 gives 330.
double sanitizeDegrees(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

// The sRGB curve from a channel of 0..255 to linear light of 0..100. Near black it is a straight
// line: channel 10 (0.039) still lies on it, 11 (0.043) is already on the power curve.
double linearized(int channel)
{
    const double normalized = channel / 255.0;
    const double linear = normalized <= 0.040449936 ? normalized / 12.92 : std::pow((normalized + 0.055) / 1.055, 2.4);
    return linear * 100.0;
}

// Inverse of linearized(). Slightly negative input takes the straight branch, so pow never sees a
// negative base, and the clamp then turns the result into 0.
int delinearized(double linear)
{
    const double normalized = linear / 100.0;
    const double v = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(std::lround(v * 255.0)), 0, 255);
}

// The CIE lightness curve: a cube root with a straight piece near zero. The two meet at e, where
// both give 6/29, since kappa * e is 8 and (8 + 16) / 116 = 6/29.
double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

// Inverse of labF(). Comparing the cube with e picks the same branch that labF() took.
double labInvF(double ft)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116.0 * ft - 16.0) / kappa;
}

// Luminance of 0..100 for a tone of 0..100. Tone 50 gives 100 * (66/116)^3, about 18.4, far below
// half the light of white.
double yFromLstar(double lstar)
{
    return 100.0 * labInvF((lstar + 16.0) / 116.0);
}

double lstarFromY(double y)
{
    return 116.0 * labF(y / 100.0) - 16.0;
}

// The D65 white of sRGB, scaled so that Y is 100 like the linear values used here.
constexpr Vec3 kWhitePoint{95.047, 100.0, 108.883};

// The terms of CAM16 that depend on the surroundings and not on the colour, kept apart so that
// each conversion need not work them out again.
struct ViewingConditions
{
    // make() fills these by position, so their order must match its return statement. nbb and ncb
    // get the same value there.
    double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
    Vec3 rgbD;

    static const ViewingConditions &standard()
    {
        // A function-local static is initialised once, even when several threads arrive together.
        static const ViewingConditions vc = make();
        return vc;
    }

    static ViewingConditions make()
    {
        // Comes to about 11.7, from a mid-grey luminance of 18.4.
        const double adaptingLuminance = 200.0 / std::numbers::pi * yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        const Vec3 &w = kWhitePoint;
        const double rW = w[0] * 0.401288 + w[1] * 0.650173 + w[2] * -0.051461;
        const double gW = w[0] * -0.250268 + w[1] * 1.204414 + w[2] * 0.045854;
        const double bW = w[0] * -0.002079 + w[1] * 0.048952 + w[2] * 0.953127;
        // With the surround of 2.0, f is 1.0, which takes the first branch below and gives c =
        // 0.69; nc is 1.0 as well.
        const double f = 0.8 + surround / 10.0;
        const double c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0)
                                  : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        const double nc = f;
        // Each factor mixes full adaptation to the white point (100 / response) with none (1), in
        // the proportion d, here about 0.85.
        const Vec3 rgbD{d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        const double n = yFromLstar(backgroundLstar) / w[1];
        const double z = 1.48 + std::sqrt(n);
        const double nbb = 0.725 / std::pow(n, 0.2);
        const Vec3 rgbAFactors{std::pow(fl * rgbD[0] * rW / 100.0, 0.42), std::pow(fl * rgbD[1] * gW / 100.0, 0.42),
                               std::pow(fl * rgbD[2] * bW / 100.0, 0.42)};
        Vec3 rgbA;
        for (int i = 0; i < 3; ++i)
            rgbA[i] = 400.0 * rgbAFactors[i] / (rgbAFactors[i] + 27.13);
        // The response of white itself. J is measured against it, which puts white at J 100.
        const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
        return {n, aw, nbb, nbb, c, nc, fl, std::pow(fl, 0.25), z, rgbD};
    }
};

struct Cam16
{
    double hue, chroma, j;

    // Goes from linear RGB through XYZ to cone-like responses, adapts and compresses them, then
    // takes hue from the angle of the opponent axes a and b, J from the achromatic response and
    // chroma from their length. toLinearRgb() undoes these steps in reverse, so constants changed
    // in one must change in the other.
    static Cam16 fromLinearRgb(const Vec3 &linear)
    {
        const ViewingConditions &vc = ViewingConditions::standard();
        const double x = 0.41233895 * linear[0] + 0.35762064 * linear[1] + 0.18051042 * linear[2];
        const double y = 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
        const double z = 0.01932141 * linear[0] + 0.11916382 * linear[1] + 0.95034478 * linear[2];
        const Vec3 rgbC{0.401288 * x + 0.650173 * y - 0.051461 * z, -0.250268 * x + 1.204414 * y + 0.045854 * z,
                        -0.002079 * x + 0.048952 * y + 0.953127 * z};
        Vec3 rgbA;
        for (int i = 0; i < 3; ++i) {
            const double d = vc.rgbD[i] * rgbC[i];
            // A fractional power of a negative number is NaN, so the magnitude is compressed and
            // the sign put back on the next line.
            const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
            rgbA[i] = (d < 0 ? -1.0 : 1.0) * 400.0 * af / (af + 27.13);
        }
        const double a = (11.0 * rgbA[0] - 12.0 * rgbA[1] + rgbA[2]) / 11.0;
        const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
        const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
        const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;
        const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / std::numbers::pi);
        const double ac = p2 * vc.nbb;
        const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
        // The added turn does not alter the cosine below, which is why toLinearRgb() can use the
        // hue directly.
        const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
        const double eHue = 0.25 * (std::cos(huePrime * std::numbers::pi / 180.0 + 2.0) + 3.8);
        const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
        // The 0.305 keeps the divisor above zero for black, where a, b and u are all 0; t and the
        // chroma then come out as 0.
        const double t = p1 * std::hypot(a, b) / (u + 0.305);
        const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
        return {hue, alpha * std::sqrt(j / 100.0), j};
    }

    // Linear RGB (0..100) of J, C and h; may fall outside the gamut.
    static Vec3 toLinearRgb(double j, double chroma, double hue)
    {
        const ViewingConditions &vc = ViewingConditions::standard();
        // J 0 would divide by zero. With alpha 0, t and gamma become 0 too, and the result has no
        // colour component.
        const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
        const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
        const double hRad = hue * std::numbers::pi / 180.0;
        const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
        const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
        const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
        const double p2 = ac / vc.nbb;
        const double hSin = std::sin(hRad);
        const double hCos = std::cos(hRad);
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const Vec3 rgbA{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0, (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                        (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
        Vec3 rgbF;
        for (int i = 0; i < 3; ++i) {
            // Solves x = 400 * v / (v + 27.13) for v. Beyond 400 the quotient turns negative, and
            // the lower bound of 0 keeps the fractional power from giving NaN.
            const double base = std::max(0.0, 27.13 * std::abs(rgbA[i]) / (400.0 - std::abs(rgbA[i])));
            const double c = (rgbA[i] < 0 ? -1.0 : 1.0) * 100.0 / vc.fl * std::pow(base, 1.0 / 0.42);
            rgbF[i] = c / vc.rgbD[i];
        }
        const double x = 1.86206786 * rgbF[0] - 1.01125463 * rgbF[1] + 0.14918677 * rgbF[2];
        const double y = 0.38752654 * rgbF[0] + 0.62144744 * rgbF[1] - 0.00897398 * rgbF[2];
        const double z = -0.01584150 * rgbF[0] - 0.03412294 * rgbF[1] + 1.04996444 * rgbF[2];
        return {3.2413774792388685 * x - 1.5376652402851851 * y - 0.49885366846268053 * z,
                -0.9691452513005321 * x + 1.8758853451067872 * y + 0.04156585323350443 * z,
                0.05562093689691305 * x - 0.20395524564742123 * y + 1.0571799111220335 * z};
    }
};

Vec3 linearOf(const QColor &color)
{
    return {linearized(color.red()), linearized(color.green()), linearized(color.blue())};
}

// The weights are those of the Y row in fromLinearRgb() and add up to 1, so white has luminance
// 100.
double yOfLinear(const Vec3 &linear)
{
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
}

// The small margin accepts values that rounding or the search leaves just outside 0..100;
// delinearized() clamps them.
bool inGamut(const Vec3 &linear)
{
    constexpr double eps = 0.01;
    return std::all_of(linear.begin(), linear.end(), [](double v) { return v >= -eps && v <= 100.0 + eps; });
}

// The J whose colour at this chroma and hue has luminance y; Y grows with J.
Vec3 solveForY(double chroma, double hue, double y, bool *ok)
{
    // Bisection over J: 40 halvings shrink the range of 100 to about 1e-10.
    double lo = 0.0;
    double hi = 100.0;
    Vec3 best{};
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2.0;
        best = Cam16::toLinearRgb(mid, chroma, hue);
        if (yOfLinear(best) < y)
            lo = mid;
        else
            hi = mid;
    }
    *ok = inGamut(best) && std::abs(yOfLinear(best) - y) < 0.05;
    // A colour is returned even when the search fails, so `ok` tells whether it can be used: it
    // must fit sRGB and come within 0.05 of the wanted luminance.
    return best;
}

QColor colorOfLinear(const Vec3 &linear)
{
    return QColor(delinearized(linear[0]), delinearized(linear[1]), delinearized(linear[2]));
}

} // namespace

// Tone is taken from the luminance and not from the model's J, so toColor() has to search for a J.
// The colour's alpha plays no part.
Hct Hct::fromColor(const QColor &color)
{
    const Vec3 linear = linearOf(color);
    const Cam16 cam = Cam16::fromLinearRgb(linear);
    return {cam.hue, cam.chroma, lstarFromY(yOfLinear(linear))};
}

QColor Hct::toColor() const
{
    // At either end of the tone scale only black or white is left, whatever the hue and chroma, so
    // no search is needed.
    if (tone <= 0.0001)
        return QColor(0, 0, 0);
    if (tone >= 99.9999)
        return QColor(255, 255, 255);
    const double y = yFromLstar(tone);
    const double h = sanitizeDegrees(hue);
    bool ok = false;
    Vec3 linear = solveForY(chroma, h, y, &ok);
    if (ok)
        return colorOfLinear(linear);
    // Largest chroma in gamut: bisect between grey (always in gamut) and the wish.
    double lo = 0.0;
    // `lo` is the largest chroma known to fit and `hi` the smallest known not to. Hue and tone
    // stay as asked and only chroma gives way. After 24 steps a wish of 84 is narrowed to about
    // 0.000005.
    double hi = chroma;
    // Starting from grey means there is a result of the right tone even if no coloured candidate
    // fits.
    Vec3 best = solveForY(0.0, h, y, &ok);
    for (int i = 0; i < 24; ++i) {
        const double mid = (lo + hi) / 2.0;
        const Vec3 candidate = solveForY(mid, h, y, &ok);
        if (ok) {
            lo = mid;
            best = candidate;
        } else {
            hi = mid;
        }
    }
    return colorOfLinear(best);
}

TonalPalette::TonalPalette(double hue, double chroma)
    : m_hue(hue)
    , m_chroma(chroma)
{
}

TonalPalette TonalPalette::fromColor(const QColor &color)
{
    const Hct hct = Hct::fromColor(color);
    return TonalPalette(hct.hue, hct.chroma);
}

// The chroma is an upper wish: tones near black or white hold less of it, and tone 100 is plain
// white for every palette.
QColor TonalPalette::tone(double tone) const
{
    return Hct{m_hue, m_chroma, tone}.toColor();
}

ColorScheme colorSchemeFromSeed(const QColor &seed, Brightness brightness)
{
    // Only the seed's hue is used below. Its chroma and tone are replaced by fixed values, so a
    // pale and a vivid seed of the same hue give the same scheme.
    const Hct source = Hct::fromColor(seed);
    const TonalPalette p(source.hue, 36.0);
    const TonalPalette s(source.hue, 16.0);
    // The sum can pass a full turn: a source hue of 330 gives 390, which wraps to 30.
    const TonalPalette t(sanitizeDegrees(source.hue + 60.0), 24.0);
    const TonalPalette n(source.hue, 6.0);
    const TonalPalette nv(source.hue, 8.0);
    // Error colours have a hue of their own and do not follow the seed.
    const TonalPalette e(25.0, 84.0);
    const bool dark = brightness == Brightness::dark;
    auto pick = [dark](const TonalPalette &palette, double light, double darkTone) {
        return palette.tone(dark ? darkTone : light);
    };

    ColorScheme c;
    c.brightness = brightness;
    // Each accent and its "on" partner lie at least 60 tones apart in both modes, for example 40
    // against 100 in light and 80 against 20 in dark. That distance keeps text readable, so change
    // the two together.
    c.primary = pick(p, 40, 80);
    c.onPrimary = pick(p, 100, 20);
    c.primaryContainer = pick(p, 90, 30);
    c.onPrimaryContainer = pick(p, 10, 90);
    c.secondary = pick(s, 40, 80);
    c.onSecondary = pick(s, 100, 20);
    c.secondaryContainer = pick(s, 90, 30);
    c.onSecondaryContainer = pick(s, 10, 90);
    c.tertiary = pick(t, 40, 80);
    c.onTertiary = pick(t, 100, 20);
    c.tertiaryContainer = pick(t, 90, 30);
    c.onTertiaryContainer = pick(t, 10, 90);
    c.error = pick(e, 40, 80);
    c.onError = pick(e, 100, 20);
    c.errorContainer = pick(e, 90, 30);
    c.onErrorContainer = pick(e, 10, 90);
    // The tuples carry pointers into `c`, so writing through them fills the scheme. The tones skip
    // pick(), which makes these roles the same in light and dark.
    for (auto [palette, fixed, fixedDim, onFixed, onFixedVariant] :
         {std::tuple{&p, &c.primaryFixed, &c.primaryFixedDim, &c.onPrimaryFixed, &c.onPrimaryFixedVariant},
          std::tuple{&s, &c.secondaryFixed, &c.secondaryFixedDim, &c.onSecondaryFixed, &c.onSecondaryFixedVariant},
          std::tuple{&t, &c.tertiaryFixed, &c.tertiaryFixedDim, &c.onTertiaryFixed, &c.onTertiaryFixedVariant}}) {
        *fixed = palette->tone(90);
        *fixedDim = palette->tone(80);
        *onFixed = palette->tone(10);
        *onFixedVariant = palette->tone(30);
    }
    c.surface = pick(n, 98, 6);
    c.onSurface = pick(n, 10, 90);
    c.surfaceDim = pick(n, 87, 6);
    c.surfaceBright = pick(n, 98, 24);
    // From lowest to highest the containers move away from the extreme: light ones darken from
    // tone 100 to 90, dark ones lighten from 4 to 22.
    c.surfaceContainerLowest = pick(n, 100, 4);
    c.surfaceContainerLow = pick(n, 96, 10);
    c.surfaceContainer = pick(n, 94, 12);
    c.surfaceContainerHigh = pick(n, 92, 17);
    c.surfaceContainerHighest = pick(n, 90, 22);
    c.onSurfaceVariant = pick(nv, 30, 80);
    c.outline = pick(nv, 50, 60);
    c.outlineVariant = pick(nv, 80, 30);
    c.shadow = n.tone(0);
    c.scrim = n.tone(0);
    // The inverse roles lean to the opposite brightness: a dark surface of tone 20 in a light
    // scheme, a light one of 90 in a dark scheme. inversePrimary likewise swaps primary's tones of
    // 40 and 80.
    c.inverseSurface = pick(n, 20, 90);
    c.onInverseSurface = pick(n, 95, 20);
    c.inversePrimary = pick(p, 80, 40);
    // Copied from the finished role, so it has to come after primary is set.
    c.surfaceTint = c.primary;
    return c;
}
