/*
 * Scales, turns, mirrors and flattens pictures held as four 8-bit channels a pixel. Linear scaling
 * works out integer filter weights once per axis, then runs a horizontal and a vertical pass in
 * bands of rows, with an 8-bit picture between them. Nearest scaling copies whole pixels through a
 * table of column indices. Both scalers and the flattening bring their input to one of two 32-bit
 * layouts first, while turns and mirrors hand the picture to Qt as it is. A result picture that
 * cannot be allocated is returned as a null one.
 */
#include "core/raster/raster_transform.h"

#include "core/raster/raster_bands.h"

#include <QtGui/QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int weightBits = 14;
constexpr int weightOne = 1 << weightBits;

// Taps of a tent filter for every destination index along one axis.
struct Taps
{
    std::vector<int> start;
    std::vector<int> count;
    // Destination index i owns the maxCount entries from i x maxCount on; those past count[i] stay
    // 0 and are not read.
    std::vector<int> weights; // count.size() x maxCount
    int maxCount = 0;
};

// Shrinking 4 pixels to 2 gives scale and support 2. Index 0 has its centre at 0.5 and reaches
// pixels 0 to 2 with tent heights 0.75, 0.75 and 0.25, which normalise to 7022, 7022 and 2341.
// That is 16385, so the first peak drops to 7021.
Taps tentTaps(int source, int destination)
{
    Taps taps;
    const double scale = double(source) / destination;
    // When enlarging, the tent keeps a half-width of one source pixel, which is plain linear
    // interpolation; a narrower one could miss every pixel.
    const double support = std::max(1.0, scale);
    taps.maxCount = int(std::ceil(support * 2)) + 2;
    taps.start.resize(destination);
    taps.count.resize(destination);
    taps.weights.assign(size_t(destination) * taps.maxCount, 0);
    std::vector<double> w(taps.maxCount);
    for (int i = 0; i < destination; ++i) {
        // Pixel centres lie at half positions, so both pictures share the same outer edges and the
        // result does not shift.
        const double centre = (i + 0.5) * scale - 0.5;
        // Pixels exactly at the tent's ends weigh nothing, so both bounds leave them out.
        int first = int(std::floor(centre - support)) + 1;
        int last = int(std::ceil(centre + support)) - 1;
        // Taps outside the picture are dropped, and dividing by the sum of the rest makes up for
        // them, so borders do not darken.
        first = std::max(first, 0);
        last = std::min(last, source - 1);
        if (last < first)
            last = first = std::clamp(int(std::lround(centre)), 0, source - 1);
        const int count = std::min(last - first + 1, taps.maxCount);
        double sum = 0;
        for (int k = 0; k < count; ++k) {
            w[k] = std::max(0.0, 1.0 - std::abs(first + k - centre) / support);
            sum += w[k];
        }
        if (sum <= 0) {
            std::fill(w.begin(), w.begin() + count, 0.0);
            w[0] = sum = 1;
        }
        int total = 0;
        int *out = &taps.weights[size_t(i) * taps.maxCount];
        for (int k = 0; k < count; ++k) {
            out[k] = int(std::lround(w[k] / sum * weightOne));
            total += out[k];
        }
        // Rounding must not brighten or darken: the weights sum to one exactly.
        const int peak = int(std::max_element(out, out + count) - out);
        // The largest weight takes the rounding difference, where it matters least in proportion.
        out[peak] += weightOne - total;
        taps.start[i] = first;
        taps.count[i] = count;
    }
    return taps;
}

inline uchar clampByte(int value)
{
    // Adding half of one before the shift rounds to nearest instead of down.
    return uchar(std::clamp((value + weightOne / 2) >> weightBits, 0, 255));
}

// Horizontal pass over every source row, then a vertical pass: 4 channels
// of 8 bits, whatever their order. Both passes run in bands of rows.
QImage resample4x8(const QImage &src, int width, int height, QImage::Format format)
{
    // Both tables are built before any band starts and are only read afterwards, so the bands can
    // share them.
    const Taps tx = tentTaps(src.width(), width);
    const Taps ty = tentTaps(src.height(), height);
    QImage horizontal(width, src.height(), format);
    if (horizontal.isNull())
        return {};
    // Raw rows, taken once: the bands never touch the QImages themselves.
    const uchar *srcBase = src.constBits();
    const qsizetype srcStride = src.bytesPerLine();
    uchar *midBase = horizontal.bits();
    const qsizetype midStride = horizontal.bytesPerLine();
    // Each band writes only its own rows. All of them must be done before the vertical pass, which
    // reads rows across band borders.
    RasterBands::run(src.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uchar *in = srcBase + y * srcStride;
            uchar *out = midBase + y * midStride;
            for (int x = 0; x < width; ++x) {
                const int *w = &tx.weights[size_t(x) * tx.maxCount];
                const uchar *p = in + size_t(tx.start[x]) * 4;
                int a = 0, b = 0, c = 0, d = 0;
                for (int k = 0; k < tx.count[x]; ++k, p += 4) {
                    a += p[0] * w[k];
                    b += p[1] * w[k];
                    c += p[2] * w[k];
                    d += p[3] * w[k];
                }
                out[0] = clampByte(a);
                out[1] = clampByte(b);
                out[2] = clampByte(c);
                out[3] = clampByte(d);
                out += 4;
            }
        }
    });
    QImage result(width, height, format);
    if (result.isNull())
        return {};
    uchar *outBase = result.bits();
    const qsizetype outStride = result.bytesPerLine();
    const uchar *midConst = horizontal.constBits();
    RasterBands::run(
        height,
        [&](int y0, int y1) {
            // Each band call has its own sums, so bands running at once do not mix. Adding up
            // whole rows also reads memory in order instead of jumping down a column for each
            // pixel.
            std::vector<int> accumulator(size_t(width) * 4);
            for (int y = y0; y < y1; ++y) {
                std::fill(accumulator.begin(), accumulator.end(), 0);
                const int *w = &ty.weights[size_t(y) * ty.maxCount];
                for (int k = 0; k < ty.count[y]; ++k) {
                    const uchar *in = midConst + (ty.start[y] + k) * midStride;
                    const int weight = w[k];
                    int *acc = accumulator.data();
                    for (int i = 0; i < width * 4; ++i)
                        acc[i] += in[i] * weight;
                }
                uchar *out = outBase + y * outStride;
                for (int i = 0; i < width * 4; ++i)
                    out[i] = clampByte(accumulator[i]);
            }
        },
        16);
    return result;
}

} // namespace

QImage RasterTransform::toCanonical(QImage image)
{
    if (image.isNull())
        return image;
    const QImage::Format target = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() == target)
        return image;
    // The picture is held by value, so moving it lets Qt reuse the pixels when nobody else shares
    // them.
    return std::move(image).convertToFormat(target);
}

QImage RasterTransform::resizeLinear(const QImage &image, int width, int height)
{
    if (image.isNull() || width < 1 || height < 1)
        return {};
    // Here the input comes back in whatever format it had, not necessarily a canonical one.
    if (image.width() == width && image.height() == height)
        return image;
    const QImage source = toCanonical(image);
    if (source.format() == QImage::Format_RGB32)
        return resample4x8(source, width, height, QImage::Format_RGB32);
    // Filter premultiplied so transparent pixels lend no colour to their neighbours.
    const QImage premultiplied = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The weights are not negative and sum to one, so a colour stays within its alpha, as the
    // premultiplied format requires.
    QImage out = resample4x8(premultiplied, width, height, QImage::Format_ARGB32_Premultiplied);
    return std::move(out).convertToFormat(QImage::Format_ARGB32);
}

QImage RasterTransform::resizeNearest(const QImage &image, int width, int height)
{
    if (image.isNull() || width < 1 || height < 1)
        return {};
    const QImage source = toCanonical(image);
    QImage result(width, height, source.format());
    if (result.isNull())
        return {};
    std::vector<int> columns(width);
    // Samples at the destination pixel's centre: going from 5 columns to 2 takes columns 1 (from
    // 1.25) and 3 (from 3.75). The minimum keeps the index inside the row.
    for (int x = 0; x < width; ++x)
        columns[x] = std::min(int((x + 0.5) * source.width() / width), source.width() - 1);
    for (int y = 0; y < height; ++y) {
        const int sy = std::min(int((y + 0.5) * source.height() / height), source.height() - 1);
        const auto *in = reinterpret_cast<const quint32 *>(source.constScanLine(sy));
        auto *out = reinterpret_cast<quint32 *>(result.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = in[columns[x]];
    }
    return result;
}

QImage RasterTransform::rotate(const QImage &image, int degrees)
{
    // The remainder keeps the sign of a negative angle, so a full turn is added first: -90 becomes
    // 270, and 450 becomes 90.
    const int turn = ((degrees % 360) + 360) % 360;
    if (turn == 0 || image.isNull())
        return image;
    // Qt maps quarter turns to exact memory rotations (no interpolation).
    return image.transformed(QTransform().rotate(turn));
}

QImage RasterTransform::mirror(const QImage &image, bool horizontal, bool vertical)
{
    if (!horizontal && !vertical)
        return image;
    return image.mirrored(horizontal, vertical);
}

QImage RasterTransform::applyOrientation(const QImage &image, int orientation)
{
    switch (orientation) {
    case 2:
        return mirror(image, true, false);
    case 3:
        return rotate(image, 180);
    case 4:
        return mirror(image, false, true);
    case 5:
        // A quarter turn followed by a horizontal mirror swaps rows and columns. The order
        // matters: mirroring first would give the result of case 7. Cases 5 to 8 exchange width
        // and height.
        return mirror(rotate(image, 90), true, false);
    case 6:
        return rotate(image, 90);
    case 7:
        return mirror(rotate(image, 270), true, false);
    case 8:
        return rotate(image, 270);
    default:
        return image;
    }
}

QImage RasterTransform::flattenOnWhite(const QImage &image)
{
    const QImage source = toCanonical(image);
    // An opaque picture needs no blending and is returned without a new buffer of its own here.
    if (source.format() == QImage::Format_RGB32)
        return source;
    QImage result(source.size(), QImage::Format_RGB32);
    if (result.isNull())
        return {};
    for (int y = 0; y < source.height(); ++y)
        flattenRowOnWhite(reinterpret_cast<const QRgb *>(source.constScanLine(y)),
                          reinterpret_cast<QRgb *>(result.scanLine(y)), source.width());
    return result;
}

void RasterTransform::flattenRowOnWhite(const QRgb *in, QRgb *out, int width)
{
    for (int x = 0; x < width; ++x) {
        // The pixel is read whole before out is written, which is what allows working in place.
        const QRgb p = in[x];
        const int a = qAlpha(p);
        // White's share, common to the three channels. Red 100 at alpha 128 gives 12800 + 32385 +
        // 127 = 45312, and dividing by 255 yields 177; the 127 rounds to nearest.
        const int white = 255 * (255 - a);
        out[x] = qRgb((qRed(p) * a + white + 127) / 255, (qGreen(p) * a + white + 127) / 255,
                      (qBlue(p) * a + white + 127) / 255);
    }
}
