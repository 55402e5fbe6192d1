/*
 * Filters rows of pixels with one set of weights, along a row or across a stack of rows, in 16-bit
 * fixed point. Only colour is filtered; alpha is copied from the matching input pixel. Both
 * directions overwrite the same scratch sums, so one object must not serve two threads at once.
 */
#include "core/raster/row_convolution.h"

#include "base/cpu_clones.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// sum[i] += in[i] * weight: the inner loops, vectorised (and built twice, the
// wider copy chosen at run time where the processor has it).
ORVANE_AVX2_CLONES void accumulate(int *__restrict sum, const int *__restrict in, int weight, int n)
{
    for (int i = 0; i < n; ++i)
        sum[i] += in[i] * weight;
}

ORVANE_AVX2_CLONES void accumulateBytes(int *__restrict sum, const uchar *__restrict in, int weight, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        sum[i] += int(in[i]) * weight;
}

inline int rounded(int sum)
{
    // The clamp matters when weights are negative or add up to more than one.
    return std::clamp((sum + 32768) >> 16, 0, 255);
}

} // namespace

// The number of weights must be odd: 5 give a reach of 2, and the loops below read 2 x reach + 1
// of them.
RowConvolution::RowConvolution(const std::vector<double> &weights, int width)
    : m_fixed(weights.size())
    , m_reach(int(weights.size() / 2))
    , m_width(width)
{
    for (size_t i = 0; i < weights.size(); ++i)
        m_fixed[i] = int(std::lround(weights[i] * 65536));
}

// Needs r of at least 1, as sigma is a divisor. With r = 3 sigma is 2, and the outermost weight is
// still about a third of the centre one.
std::vector<double> RowConvolution::gaussianWeights(int r)
{
    const double sigma = r * 2.0 / 3.0;
    std::vector<double> weights(size_t(2 * r + 1));
    double sum = 0;
    for (int k = -r; k <= r; ++k)
        sum += weights[size_t(k + r)] = std::exp(-(k * k) / (2 * sigma * sigma));
    for (double &v : weights)
        v /= sum;
    return weights;
}

void RowConvolution::horizontal(const QRgb *in, QRgb *out)
{
    const int w = m_width;
    const int r = m_reach;
    const size_t padded = size_t(w) + 2 * size_t(r);
    m_plane.resize(padded * 3);
    m_sum.assign(size_t(w) * 3, 0);
    for (size_t i = 0; i < padded; ++i) {
        // Edge pixels are repeated: width 4 with reach 2 reads columns 0, 0, 0, 1, 2, 3, 3, 3.
        const QRgb p = in[std::clamp(int(i) - r, 0, w - 1)];
        m_plane[i] = qRed(p);
        m_plane[padded + i] = qGreen(p);
        m_plane[2 * padded + i] = qBlue(p);
    }
    for (int c = 0; c < 3; ++c) {
        // Each weight adds the whole plane shifted by k, which keeps the inner loop free of edge
        // tests.
        for (int k = 0; k <= 2 * r; ++k)
            accumulate(m_sum.data() + size_t(c) * w, m_plane.data() + size_t(c) * padded + k, m_fixed[size_t(k)], w);
    }
    for (int x = 0; x < w; ++x)
        out[x] = qRgba(rounded(m_sum[size_t(x)]), rounded(m_sum[size_t(w) + x]), rounded(m_sum[2 * size_t(w) + x]),
                       qAlpha(in[x]));
}

// Expects 2 x reach + 1 row pointers, top row first. Edges are not handled here, so the caller
// must supply a valid row for every position.
void RowConvolution::vertical(const uchar *const *rows, const QRgb *self, QRgb *out)
{
    // Whole interleaved rows at a time; the alpha byte is summed too and ignored.
    const size_t n = size_t(m_width) * 4;
    m_sum.assign(n, 0);
    for (int k = 0; k <= 2 * m_reach; ++k)
        accumulateBytes(m_sum.data(), rows[k], m_fixed[size_t(k)], n);
    const int *sum = m_sum.data();
    for (int x = 0; x < m_width; ++x) {
        // QRgb words are B, G, R, A in memory on little-endian machines.
        const int *p = sum + size_t(x) * 4;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        out[x] = qRgba(rounded(p[2]), rounded(p[1]), rounded(p[0]), qAlpha(self[x]));
#else
        out[x] = qRgba(rounded(p[1]), rounded(p[2]), rounded(p[3]), qAlpha(self[x]));
#endif
    }
}
