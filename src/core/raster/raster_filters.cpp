#include "core/raster/raster_filters.h"

#include "core/raster/raster_bands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kFixedBits = 16;

inline int clampChannel(int fixed)
{
    return std::clamp(fixed >> kFixedBits, 0, 255);
}

// Four interleaved 8-bit channels a pixel (premultiplied ARGB32 rows). The
// picture is detached once here, so the bands write through a plain pointer
// and never touch the QImage itself from several threads.
struct Planes
{
    int width = 0;
    int height = 0;
    QImage image;
    std::uint8_t *base = nullptr;
    qsizetype stride = 0;

    explicit Planes(QImage premultiplied)
        : width(premultiplied.width())
        , height(premultiplied.height())
        , image(std::move(premultiplied))
        , base(image.bits())
        , stride(image.bytesPerLine())
    {
    }
    std::uint8_t *row(int y) { return base + y * stride; }
    const std::uint8_t *row(int y) const { return base + y * stride; }
};

// Dividing a window sum by the window size: (sum * inv) >> 16, rounded; the
// product of the largest sum (255 x size) stays within 32 bits, so the column
// loops vectorise.
struct Divider
{
    std::uint32_t inv;
    explicit Divider(int size)
        : inv(((1u << 16) + std::uint32_t(size) / 2) / std::uint32_t(size))
    {
    }
    std::uint8_t operator()(std::uint32_t sum) const
    {
        return std::uint8_t(std::min<std::uint32_t>((sum * inv + (1u << 15)) >> 16, 255));
    }
};

// One box pass of radius r along rows; pixels beyond the ends count as 0.
// The window enters and leaves the row in three stretches, so the middle one
// runs without tests.
void boxRows(const Planes &in, Planes &out, int r, int y0, int y1)
{
    const int w = in.width;
    const Divider divide(2 * r + 1);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t *src = in.row(y);
        std::uint8_t *dst = out.row(y);
        std::uint32_t s[4] = {0, 0, 0, 0};
        const auto add = [&](int x) {
            for (int c = 0; c < 4; ++c)
                s[c] += src[x * 4 + c];
        };
        const auto sub = [&](int x) {
            for (int c = 0; c < 4; ++c)
                s[c] -= src[x * 4 + c];
        };
        const auto put = [&](int x) {
            for (int c = 0; c < 4; ++c)
                dst[x * 4 + c] = divide(s[c]);
        };
        for (int k = 0; k <= std::min(r, w - 1); ++k)
            add(k);
        // x - r < 0 until x = r; x + r + 1 < w until x = w - r - 1.
        const int headEnd = std::min(r, w);
        const int tailStart = std::max(headEnd, w - r - 1);
        int x = 0;
        for (; x < headEnd; ++x) {
            put(x);
            if (x + r + 1 < w)
                add(x + r + 1);
        }
        for (; x < tailStart; ++x) {
            put(x);
            add(x + r + 1);
            sub(x - r);
        }
        for (; x < w; ++x) {
            put(x);
            if (x + r + 1 < w)
                add(x + r + 1);
            if (x - r >= 0)
                sub(x - r);
        }
    }
}

// One box pass of radius r down the columns, a whole row of sums at a time
// so memory is read in order.
void boxColumns(const Planes &in, Planes &out, int r, int x0, int x1)
{
    const int h = in.height;
    const size_t n = size_t(x1 - x0) * 4;
    const size_t first = size_t(x0) * 4;
    const Divider divide(2 * r + 1);
    const std::uint32_t inv = divide.inv;
    std::vector<std::uint32_t> buffer(n, 0);
    std::uint32_t *__restrict sums = buffer.data();
    for (int k = 0; k <= std::min(r, h - 1); ++k) {
        const std::uint8_t *__restrict src = in.row(k) + first;
        for (size_t i = 0; i < n; ++i)
            sums[i] += src[i];
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t *__restrict dst = out.row(y) + first;
        for (size_t i = 0; i < n; ++i)
            dst[i] = std::uint8_t(std::min<std::uint32_t>((sums[i] * inv + (1u << 15)) >> 16, 255));
        const int add = y + r + 1;
        const int sub = y - r;
        if (add < h && sub >= 0) {
            const std::uint8_t *__restrict plus = in.row(add) + first;
            const std::uint8_t *__restrict minus = in.row(sub) + first;
            for (size_t i = 0; i < n; ++i)
                sums[i] += std::uint32_t(plus[i]) - std::uint32_t(minus[i]);
        } else if (add < h) {
            const std::uint8_t *__restrict plus = in.row(add) + first;
            for (size_t i = 0; i < n; ++i)
                sums[i] += plus[i];
        } else if (sub >= 0) {
            const std::uint8_t *__restrict minus = in.row(sub) + first;
            for (size_t i = 0; i < n; ++i)
                sums[i] -= minus[i];
        }
    }
}

// Integer taps of a normalised Gaussian, centre first at index radius.
std::vector<std::uint32_t> gaussianTaps(double sigma)
{
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> weights(size_t(2 * radius + 1));
    double total = 0;
    for (int k = -radius; k <= radius; ++k)
        total += weights[size_t(k + radius)] = std::exp(-(k * k) / (2 * sigma * sigma));
    std::vector<std::uint32_t> taps(weights.size());
    for (size_t i = 0; i < weights.size(); ++i)
        taps[i] = std::uint32_t(std::lround(weights[i] / total * (1 << kFixedBits)));
    return taps;
}

inline std::uint8_t fromFixed(std::uint32_t v)
{
    return std::uint8_t(std::min<std::uint32_t>((v + (1u << (kFixedBits - 1))) >> kFixedBits, 255));
}

void kernelRows(const Planes &in, Planes &out, const std::vector<std::uint32_t> &taps, int y0, int y1)
{
    const int w = in.width;
    const int radius = int(taps.size() / 2);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t *src = in.row(y);
        std::uint8_t *dst = out.row(y);
        for (int x = 0; x < w; ++x) {
            std::uint32_t s[4] = {0, 0, 0, 0};
            const int first = std::max(0, x - radius), last = std::min(w - 1, x + radius);
            for (int k = first; k <= last; ++k) {
                const std::uint32_t t = taps[size_t(k - x + radius)];
                for (int c = 0; c < 4; ++c)
                    s[c] += src[k * 4 + c] * t;
            }
            for (int c = 0; c < 4; ++c)
                dst[x * 4 + c] = fromFixed(s[c]);
        }
    }
}

void kernelColumns(const Planes &in, Planes &out, const std::vector<std::uint32_t> &taps, int x0, int x1)
{
    const int h = in.height;
    const int radius = int(taps.size() / 2);
    const size_t n = size_t(x1 - x0) * 4;
    const size_t first = size_t(x0) * 4;
    std::vector<std::uint32_t> sums(n);
    for (int y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const int top = std::max(0, y - radius), bottom = std::min(h - 1, y + radius);
        for (int k = top; k <= bottom; ++k) {
            const std::uint32_t t = taps[size_t(k - y + radius)];
            const std::uint8_t *src = in.row(k) + first;
            for (size_t i = 0; i < n; ++i)
                sums[i] += src[i] * t;
        }
        std::uint8_t *dst = out.row(y) + first;
        for (size_t i = 0; i < n; ++i)
            dst[i] = fromFixed(sums[i]);
    }
}

// Radii of three box passes whose sum of variances matches sigma².
std::array<int, 3> boxRadii(double sigma)
{
    const int n = 3;
    int lower = int(std::floor(std::sqrt(12 * sigma * sigma / n + 1)));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const int m =
        int(std::lround((12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4)));
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i)
        radii[size_t(i)] = ((i < m ? lower : upper) - 1) / 2;
    return radii;
}

// Below this sigma three boxes are a poor Gaussian and a kernel is cheap.
constexpr double kBoxFromSigma = 2.0;
// Blurs shrink the picture by one for every 2.5 of sigma, at most 8 times.
constexpr double kShrinkPerSigma = 2.5;
constexpr int kMaxShrink = 8;
template <typename Fn>
void inBands(int size, Fn fn)
{
    RasterBands::run(size, fn);
}

void blurAxis(Planes &planes, Planes &scratch, double sigma, bool rows)
{
    if (sigma <= 0)
        return;
    const int size = rows ? planes.height : planes.width;
    const Planes &in = planes;
    if (sigma < kBoxFromSigma) {
        const std::vector<std::uint32_t> taps = gaussianTaps(sigma);
        inBands(size, [&](int begin, int end) {
            rows ? kernelRows(in, scratch, taps, begin, end) : kernelColumns(in, scratch, taps, begin, end);
        });
        std::swap(planes, scratch);
        return;
    }
    for (const int r : boxRadii(sigma)) {
        if (r <= 0)
            continue;
        const Planes &source = planes;
        inBands(size, [&](int begin, int end) {
            rows ? boxRows(source, scratch, r, begin, end) : boxColumns(source, scratch, r, begin, end);
        });
        std::swap(planes, scratch);
    }
}

} // namespace

const ColorMatrix &RasterFilters::identityMatrix()
{
    static const ColorMatrix identity{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    return identity;
}

bool RasterFilters::isIdentity(const ColorMatrix &matrix)
{
    return matrix == identityMatrix();
}

QImage RasterFilters::applyColorMatrix(const QImage &input, const ColorMatrix &m)
{
    if (input.isNull() || isIdentity(m))
        return input;
    const bool opaque = !input.hasAlphaChannel();
    const QImage source = input.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    const bool alphaKept = m[15] == 0 && m[16] == 0 && m[17] == 0 && m[18] == 1 && m[19] == 0;
    // Fixed-point products of every entry with every channel value.
    std::vector<int> lut(size_t(4 * 4 * 256));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            for (int v = 0; v < 256; ++v)
                lut[size_t((row * 4 + column) * 256 + v)] =
                    int(std::lround(m[size_t(row * 5 + column)] * v * (1 << kFixedBits)));
    int offset[4];
    for (int row = 0; row < 4; ++row)
        offset[row] = int(std::lround(m[size_t(row * 5 + 4)] * (1 << kFixedBits))) + (1 << (kFixedBits - 1));
    const int *t = lut.data();
    QImage out(source.size(), opaque && alphaKept ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    uchar *bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    const int width = source.width();
    inBands(source.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
            auto *o = reinterpret_cast<QRgb *>(bits + y * stride);
            for (int x = 0; x < width; ++x) {
                const int r = qRed(in[x]), g = qGreen(in[x]), b = qBlue(in[x]), a = opaque ? 255 : qAlpha(in[x]);
                const auto channel = [&](int row) {
                    const int *base = t + row * 4 * 256;
                    return clampChannel(base[r] + base[256 + g] + base[512 + b] + base[768 + a] + offset[row]);
                };
                o[x] = qRgba(channel(0), channel(1), channel(2), alphaKept ? a : channel(3));
            }
        }
    });
    return out;
}

QImage RasterFilters::gaussianBlurDecal(const QImage &image, double sigmaX, double sigmaY)
{
    if (image.isNull() || (sigmaX <= 0 && sigmaY <= 0))
        return image;
    // A wide blur keeps no detail finer than its sigma: it is made on a picture
    // shrunk by area averaging (up to 8 times per axis, sigma kept at least
    // 2.5 pixels there) and stretched back bilinearly, at a fraction of the cost.
    const auto factor = [](double sigma) { return std::clamp(int(sigma / kShrinkPerSigma), 1, kMaxShrink); };
    const int fx = std::min(factor(sigmaX), std::max(1, image.width() / 16));
    const int fy = std::min(factor(sigmaY), std::max(1, image.height() / 16));
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (fx > 1 || fy > 1) {
        const QSize small((image.width() + fx - 1) / fx, (image.height() + fy - 1) / fy);
        source = source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        sigmaX *= double(small.width()) / image.width();
        sigmaY *= double(small.height()) / image.height();
    }
    Planes planes(std::move(source));
    Planes scratch(QImage(planes.image.size(), QImage::Format_ARGB32_Premultiplied));
    blurAxis(planes, scratch, sigmaX, true);
    blurAxis(planes, scratch, sigmaY, false);
    if (fx == 1 && fy == 1)
        return planes.image;
    return planes.image.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
