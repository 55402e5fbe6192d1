/*
 * Applies colour changes, filters, blur, sharpening and a border to one picture and writes the
 * result. applyToFile() sends a request that is nothing but a Gaussian blur, with JPEG as its
 * output, through JpegRecode; otherwise it decodes the file, runs process() and encodes through
 * ImageOutputEncoder. process() applies the effects in a fixed order, each working on the previous
 * one's picture, and skips those at their neutral value. The pixel helpers read rows as 32-bit
 * QRgb, so the conversion at the start of process() must come first.
 */
#include "features/image_tools/data/services/image_effect_service.h"

#include "core/async/background.h"
#include "core/file/safe_output_file.h"
#include "core/raster/image_service_support.h"
#include "core/raster/jpeg_recode.h"
#include "core/raster/raster_bands.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_transform.h"
#include "core/raster/row_convolution.h"
#include "features/image_tools/data/services/encoding/image_output_encoder.h"
#include "features/image_tools/data/services/image_tool_operation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

inline int clampByte(double v)
{
    // Rounds before clamping, halves away from zero: 127.5 gives 128, -3 gives 0 and 300.4 gives
    // 255.
    return std::clamp(int(std::lround(v)), 0, 255);
}

// Calls fn(r, g, b) -> QRgb without alpha on every pixel, keeping alpha.
template <typename Fn>
QImage mapPixels(const QImage &source, Fn fn)
{
    // Same size and format as the source, so the copied alpha byte keeps its meaning.
    QImage out(source.size(), source.format());
    for (int y = 0; y < source.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        // qRgb() sets alpha to 255, so fn's top byte is masked off and the source's put in its
        // place.
        for (int x = 0; x < source.width(); ++x)
            o[x] = (fn(qRed(in[x]), qGreen(in[x]), qBlue(in[x])) & 0xFFFFFFu) | (in[x] & 0xFF000000u);
    }
    return out;
}

QImage adjustColors(const QImage &image, int brightness, int contrast, int saturation)
{
    // Brightness is a percentage of the 0..255 range, rounded to whole levels: 20 shifts by 51.
    const double offset = std::lround(brightness * 2.55);
    const double k = (contrast + 100) / 100.0;
    // The table holds unclamped doubles. Values beyond 0..255 must survive until saturation is
    // applied, and are cut once at the end.
    std::array<double, 256> lut;
    // Brightness shifts first, then contrast stretches around 128: level 200 with brightness 15
    // and contrast -20 gives (200 + 38 - 128) * 0.8 + 128 = 216.
    for (int v = 0; v < 256; ++v)
        lut[v] = (v + offset - 128) * k + 128;
    const double s = (saturation + 100) / 100.0;
    return mapPixels(image, [&](int r, int g, int b) {
        double R = lut[r], G = lut[g], B = lut[b];
        if (saturation != 0) {
            // The weights sum to one, so a grey pixel equals its own m and saturation leaves it
            // alone. At -100, s is 0 and all three channels become m.
            const double m = 0.2126 * R + 0.7152 * G + 0.0722 * B;
            R = m + (R - m) * s;
            G = m + (G - m) * s;
            B = m + (B - m) * s;
        }
        return qRgb(clampByte(R), clampByte(G), clampByte(B));
    });
}

double hueChannel(double p, double q, double t)
{
    // Callers pass a hue in [0, 1) shifted by at most a third, so a single wrap is enough.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    // Over one turn the channel climbs from p to q in the first sixth, stays at q until one half,
    // falls back by two thirds and rests at p.
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

QImage adjustHue(const QImage &image, int degrees)
{
    // Hue is a fraction of a turn here, unlike the degrees of rgbToHsl().
    const double turn = degrees / 360.0;
    return mapPixels(image, [&](int r8, int g8, int b8) {
        const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
        const double max = std::max({r, g, b}), min = std::min({r, g, b});
        const double l = (max + min) / 2;
        double h = 0, s = 0;
        // Greys skip this block and keep s at 0, since d would be a zero divisor.
        if (max != min) {
            const double d = max - min;
            s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
            if (max == r)
                h = (g - b) / d + (g < b ? 6 : 0);
            else if (max == g)
                h = (b - r) / d + 2;
            else
                h = (r - g) / d + 4;
            h /= 6;
        }
        // fmod() keeps the sign of its argument, hence the correction below: hue 0.1 turned by -90
        // degrees gives -0.15, then 0.85.
        h = std::fmod(h + turn, 1.0);
        if (h < 0)
            h += 1;
        // A grey has no hue to turn; l * 255 restores its level.
        if (s == 0)
            return qRgb(clampByte(l * 255), clampByte(l * 255), clampByte(l * 255));
        // q and p are the highest and lowest channel values for this lightness and saturation:
        // pure red, with l 0.5 and s 1, gives q = 1 and p = 0.
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        return qRgb(clampByte(hueChannel(p, q, h + 1.0 / 3) * 255), clampByte(hueChannel(p, q, h) * 255),
                    clampByte(hueChannel(p, q, h - 1.0 / 3) * 255));
    });
}

QImage adjustGamma(const QImage &image, double gamma)
{
    std::array<int, 256> lut;
    for (int i = 0; i < 256; ++i)
        lut[i] = clampByte(255 * std::pow(i / 255.0, 1 / gamma));
    return mapPixels(image, [&](int r, int g, int b) { return qRgb(lut[r], lut[g], lut[b]); });
}

QImage sepia(const QImage &image, double a)
{
    // a mixes the original with the toned colour: 0 changes nothing, 1 is the full tone. The red
    // and green weights sum to more than one, so bright pixels rely on the clamp.
    return mapPixels(image, [&](int r, int g, int b) {
        return qRgb(clampByte(r + (0.393 * r + 0.769 * g + 0.189 * b - r) * a),
                    clampByte(g + (0.349 * r + 0.686 * g + 0.168 * b - g) * a),
                    clampByte(b + (0.272 * r + 0.534 * g + 0.131 * b - b) * a));
    });
}

QImage grayscale(const QImage &image)
{
    return mapPixels(image, [](int r, int g, int b) {
        // These weights differ from those in adjustColors(), so grayscale() and a saturation of
        // -100 give slightly different greys. They too sum to one, which keeps white at 255.
        const int v = clampByte(0.299 * r + 0.587 * g + 0.114 * b);
        return qRgb(v, v, v);
    });
}

QImage blend(const QImage &source, const QImage &filtered, double f)
{
    // At full strength the filtered picture is returned as it is, without a pass over the pixels.
    if (f >= 1)
        return filtered;
    QImage out(source.size(), source.format());
    for (int y = 0; y < source.height(); ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        const auto *t = reinterpret_cast<const QRgb *>(filtered.constScanLine(y));
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const auto mix = [f](int a, int b) { return clampByte(a + (b - a) * f); };
            // Both pictures must have the same size. Only colour is mixed; alpha is the source's.
            o[x] = qRgba(mix(qRed(s[x]), qRed(t[x])), mix(qGreen(s[x]), qGreen(t[x])), mix(qBlue(s[x]), qBlue(t[x])),
                         qAlpha(s[x]));
        }
    }
    return out;
}

QImage applyFilter(const QImage &source, FilterType filter, double intensity)
{
    QImage filtered;
    switch (filter) {
    case FilterType::none:
        // Returns before the blend, which would otherwise read an empty filtered picture.
        return source;
    case FilterType::vintage:
        // Contrast and saturation drop first, then a half-strength sepia tones the result.
        filtered = sepia(adjustColors(source, 0, -10, -30), 0.5);
        break;
    case FilterType::sepia:
        filtered = sepia(source, 1);
        break;
    case FilterType::noir:
        // Grey comes first; contrast then treats three equal channels alike, so the picture stays
        // grey.
        filtered = adjustColors(grayscale(source), 0, 35, 0);
        break;
    case FilterType::fade:
        filtered = adjustColors(source, 15, -20, -40);
        break;
    case FilterType::chrome:
        filtered = adjustColors(source, 5, 25, 30);
        break;
    case FilterType::instant:
        filtered = adjustColors(source, 5, 10, -10);
        break;
    case FilterType::mono:
        filtered = grayscale(source);
        break;
    case FilterType::tonal:
        // Moves each channel 30 percent of the way to a fixed target: black becomes (82, 44, 71).
        // The red target lies above 255, so white's red channel reaches 260.4 and is clamped.
        filtered = mapPixels(source, [](int r, int g, int b) {
            return qRgb(clampByte(r + (273 - r) * 0.3), clampByte(g + (146 - g) * 0.3), clampByte(b + (237 - b) * 0.3));
        });
        break;
    }
    return blend(source, filtered, std::clamp(intensity, 0.0, 1.0));
}

// The two separable passes over the cores in bands of rows: the horizontal
// one in place on the picture it owns, the vertical one into a new picture.
QImage gaussianBlur(QImage image, int r)
{
    const std::vector<double> weights = RowConvolution::gaussianWeights(r);
    const int w = image.width(), h = image.height();
    if (image.isNull())
        return image;
    // bits() detaches a shared picture, so it is called once here, before the bands start. They
    // then write through the raw pointer to separate rows.
    uchar *base = image.bits();
    const qsizetype stride = image.bytesPerLine();
    RasterBands::run(
        h,
        [&](int y0, int y1) {
            // Each band has a kernel of its own, so bands share no kernel state.
            RowConvolution kernel(weights, w);
            for (int y = y0; y < y1; ++y) {
                auto *row = reinterpret_cast<QRgb *>(base + y * stride);
                kernel.horizontal(row, row);
            }
        },
        16);
    // The vertical pass reads rows above and below, also across band edges, so those must keep
    // their horizontal result. Writing in place would feed finished rows back in.
    QImage out(image.size(), image.format());
    if (out.isNull())
        return out;
    uchar *outBase = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    RasterBands::run(
        h,
        [&](int y0, int y1) {
            RowConvolution kernel(weights, w);
            std::vector<const uchar *> rows(weights.size());
            for (int y = y0; y < y1; ++y) {
                // Rows past an edge repeat the edge row: with reach 2, row 0 reads rows 0, 0, 0,
                // 1, 2. The weights must number 2 * reach + 1 to match these slots.
                for (int k = -kernel.reach(); k <= kernel.reach(); ++k)
                    rows[size_t(k + kernel.reach())] = base + std::clamp(y + k, 0, h - 1) * stride;
                kernel.vertical(rows.data(), reinterpret_cast<const QRgb *>(base + y * stride),
                                reinterpret_cast<QRgb *>(outBase + y * outStride));
            }
        },
        16);
    return out;
}

// Only a Gaussian blur: what a JPEG can go through while it decodes.
bool onlyGaussianBlur(const ImageEffectParameters &p)
{
    // Mirrors the conditions in process(). An effect added there needs a test here as well, or the
    // JPEG short way would leave it out.
    return p.brightness == 0 && p.contrast == 0 && p.saturation == 0 && p.hue == 0 && p.gamma == 1.0
           && (p.filter == FilterType::none || p.filterIntensity <= 0) && p.blur > 0 && p.blurType == BlurType::gaussian
           && p.sharpen <= 0 && !(p.borderEnabled && p.borderWidth > 0);
}

inline void addSample(int *acc, QRgb p)
{
    // Plain ints suffice: at the largest radius, 20, a motion blur sums 41 samples, at most 10455.
    acc[0] += qRed(p);
    acc[1] += qGreen(p);
    acc[2] += qBlue(p);
}

// Each output pixel is the mean of n samples; addRow(y, acc) sums them for
// one row into acc (3 ints a pixel). Alpha stays the pixel's own.
template <typename AddRow>
QImage averaged(const QImage &source, int n, AddRow addRow)
{
    const int w = source.width();
    QImage out(source.size(), source.format());
    std::vector<int> acc(size_t(w) * 3);
    for (int y = 0; y < source.height(); ++y) {
        // The buffer is reused from row to row and must start at zero each time.
        std::fill(acc.begin(), acc.end(), 0);
        addRow(y, acc.data());
        const auto *self = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        // n must equal the number of samples addRow adds per pixel, or the picture gets darker or
        // lighter. The callers clamp coordinates instead of skipping samples, so edges count in
        // full.
        for (int x = 0; x < w; ++x)
            o[x] = qRgba(clampByte(double(acc[size_t(x) * 3]) / n), clampByte(double(acc[size_t(x) * 3 + 1]) / n),
                         clampByte(double(acc[size_t(x) * 3 + 2]) / n), qAlpha(self[x]));
    }
    return out;
}

// The streak runs one pixel down for every two to the right.
QImage motionBlur(const QImage &source, int r)
{
    const int w = source.width(), h = source.height();
    return averaged(source, 2 * r + 1, [&](int y, int *acc) {
        for (int k = -r; k <= r; ++k) {
            // Integer division truncates towards zero: for r = 3 the row offsets are -1, -1, 0, 0,
            // 0, 1, 1.
            const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(std::clamp(y + k / 2, 0, h - 1)));
            for (int x = 0; x < w; ++x)
                addSample(acc + size_t(x) * 3, row[std::clamp(x + k, 0, w - 1)]);
        }
    });
}

// Samples up to a fifth of the way towards the centre.
QImage radialBlur(const QImage &source, int r)
{
    const int w = source.width(), h = source.height();
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    return averaged(source, r + 1, [&](int y, int *acc) {
        for (int k = 0; k <= r; ++k) {
            // r must be at least 1, which blurRadius() ensures. In a row 101 pixels wide with r =
            // 2, column 0 samples columns 0, 5 and 10, while the centre column samples only
            // itself, so the blur grows outwards.
            const double c = double(k) / r * 0.2;
            const int sy = std::clamp(int(std::lround(y + (cy - y) * c)), 0, h - 1);
            const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(sy));
            for (int x = 0; x < w; ++x)
                addSample(acc + size_t(x) * 3, row[std::clamp(int(std::lround(x + (cx - x) * c)), 0, w - 1)]);
        }
    });
}

// A centre of 1 + 4a makes the weights sum to one: flat areas keep their level.
QImage sharpen(const QImage &source, double a)
{
    const int w = source.width(), h = source.height();
    QImage out(source.size(), source.format());
    for (int y = 0; y < h; ++y) {
        // Neighbours come from source, never from out, so sharpened pixels do not feed into the
        // next ones. At an edge the pixel itself stands in for the missing neighbour.
        const auto *up = reinterpret_cast<const QRgb *>(source.constScanLine(std::max(y - 1, 0)));
        const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        const auto *down = reinterpret_cast<const QRgb *>(source.constScanLine(std::min(y + 1, h - 1)));
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb l = row[std::max(x - 1, 0)], r = row[std::min(x + 1, w - 1)], c = row[x];
            const auto ch = [&](int (*get)(QRgb)) {
                // With a = 0.5, a pixel of 100 among neighbours of 90 gives 100 * 3 - 0.5 * 360 =
                // 120.
                return clampByte(get(c) * (1 + 4 * a) - a * (get(up[x]) + get(down[x]) + get(l) + get(r)));
            };
            o[x] = qRgba(ch(qRed), ch(qGreen), ch(qBlue), qAlpha(c));
        }
    }
    return out;
}

QImage border(const QImage &source, quint32 colour, int radius, int width)
{
    // The upper limit of 50 is what the size check in process() counts on.
    const int bw = std::clamp(width, 1, 50);
    const int W = source.width(), H = source.height();
    // An alpha channel is needed even for an opaque source, since the border colour may be
    // translucent.
    QImage out(W + 2 * bw, H + 2 * bw, QImage::Format_ARGB32);
    out.fill(QRgb(colour));
    // Half the shorter side is the most that fits: radius 40 on 100 x 60 becomes 30, so opposite
    // corners never overlap.
    const int l = std::clamp(radius, 0, std::min(W, H) / 2);
    for (int y = 0; y < H; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y + bw)) + bw;
        const bool cornerRow = y < l || y >= H - l;
        // The arc's centre lies on the boundary between pixels, hence the half. On rows outside
        // the corners cy goes unused.
        const double cy = y < l ? l - 0.5 : H - l - 0.5;
        for (int x = 0; x < W; ++x) {
            if (l > 0 && cornerRow && (x < l || x >= W - l)) {
                const double cx = x < l ? l - 0.5 : W - l - 0.5;
                // Pixels beyond the arc keep the border colour. With l = 10, pixel (0, 0) has
                // 180.5 > 100 and is left out, while (3, 3) has 84.5 and is drawn.
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > double(l) * l)
                    continue;
            }
            // RGB32 ignores its alpha byte but the ARGB32 target does not, so it is set to opaque.
            // Translucent pixels replace the border colour rather than blend with it.
            o[x] = source.format() == QImage::Format_RGB32 ? (in[x] | 0xFF000000u) : in[x];
        }
    }
    return out;
}

} // namespace

ImageEffectService &ImageEffectService::instance()
{
    static ImageEffectService service;
    return service;
}

int ImageEffectService::blurRadius(int blur)
{
    // Maps blur to a radius in pixels: 1 gives 0.2, raised to 1; 33 gives 7; 100 gives 20. Both
    // the JPEG short way and process() use it, so their blurs match in radius.
    return std::clamp(ImageServiceSupport::roundHalfAway(blur / 5.0), 1, 20);
}

QImage ImageEffectService::process(QImage input, const ImageEffectParameters &p)
{
    QImage image = RasterTransform::toCanonical(std::move(input));
    if (p.brightness != 0 || p.contrast != 0 || p.saturation != 0)
        image = adjustColors(image, p.brightness, p.contrast, p.saturation);
    if (p.hue != 0)
        image = adjustHue(image, p.hue);
    if (p.gamma != 1.0)
        image = adjustGamma(image, p.gamma);
    if (p.filter != FilterType::none && p.filterIntensity > 0)
        image = applyFilter(image, p.filter, p.filterIntensity / 100.0);
    if (p.blur > 0) {
        const int r = blurRadius(p.blur);
        switch (p.blurType) {
        case BlurType::gaussian:
            // Handing the picture over lets the horizontal pass work in place without a copy.
            image = gaussianBlur(std::move(image), r);
            break;
        case BlurType::motion:
            image = motionBlur(image, r);
            break;
        case BlurType::radial:
            image = radialBlur(image, r);
            break;
        }
    }
    if (p.sharpen > 0)
        image = sharpen(image, p.sharpen / 100.0);
    if (p.borderEnabled && p.borderWidth > 0) {
        // Checked before border() allocates. The 100 is twice the widest border, whatever width
        // was asked for, and the 64-bit sums cannot overflow.
        RasterLimits::checkPixels(qint64(image.width()) + 100, qint64(image.height()) + 100);
        image = border(image, p.borderColor, p.borderRadius, p.borderWidth);
    }
    return image;
}

QCoro::Task<ImageEffectResult> ImageEffectService::applyEffects(ImageEffectParameters parameters) const
{
    auto work =
        runInBackground([parameters] { return image_tool_operation::thrownOnFailure(applyToFile(parameters)); });
    co_return co_await work;
}

ImageEffectResult ImageEffectService::applyToFile(const ImageEffectParameters &p)
{
    try {
        if (!ImageServiceSupport::inputFileExists(p.inputPath))
            return ImageEffectResult::failure(ImageServiceSupport::missingInputText(p.inputPath));
        QByteArray input = readWholeFile(p.inputPath);
        // A JPEG only blurred to JPEG: blurred and encoded in bands while it
        // decodes, never held whole.
        if (onlyGaussianBlur(p)) {
            // The quality of 90 matches the encode() call further down, so both ways ask for the
            // same.
            const JpegRecode::Request request{.quality = 90,
                                              .blurWeights = RowConvolution::gaussianWeights(blurRadius(p.blur))};
            // Asked with empty bytes just to learn whether these paths lead to JPEG, before any
            // decoding is done.
            if (ImageOutputEncoder::asJpeg({}, p.inputPath, p.outputPath)) {
                if (std::optional<JpegRecode::Result> recoded = JpegRecode::recode(input, request)) {
                    // Holds a value, because the same paths passed the test above.
                    const std::optional<EncodedImageOutput> encoded =
                        ImageOutputEncoder::asJpeg(std::move(recoded->bytes), p.inputPath, p.outputPath);
                    const QString path = encoded->resolvePath(p.suffix, p.inputPath, p.outputPath);
                    return ImageEffectResult::written(SafeOutputFile::writeBytes(path, encoded->bytes()));
                }
            }
        }
        std::optional<RasterImage> decoded = RasterDecoder::decode(input);
        // The compressed bytes are no longer needed and are dropped before the effects run.
        input = QByteArray();
        if (!decoded)
            return ImageEffectResult::failure(QStringLiteral("Cannot parse image file"));
        RasterImage image = std::move(*decoded);
        // process() changes image.image alone. With frames left in, encode() could write an
        // animated GIF from them, without the effects.
        image.frames.clear();
        decoded.reset();
        image.image = process(std::move(image.image), p);
        const EncodedImageOutput encoded = ImageOutputEncoder::encode(image, p.inputPath, p.outputPath, 90);
        const QString path = encoded.resolvePath(p.suffix, p.inputPath, p.outputPath);
        return ImageEffectResult::written(SafeOutputFile::writeBytes(path, encoded.bytes()));
    } catch (...) {
        // current_exception() must be read inside the handler; outside it there is none to
        // describe.
        return ImageEffectResult::failure(ImageServiceSupport::failureText(std::current_exception()));
    }
}
