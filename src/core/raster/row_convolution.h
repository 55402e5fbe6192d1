#pragma once

#include <QtGui/QRgb>

#include <vector>

// One separable kernel applied a row at a time to RGB32/ARGB32 rows: RGB
// only, edges clamped, alpha the pixel's own, weights in 16.16 fixed point
// summed as integers (so any order gives the same sums). The whole-picture
// blur and the one that runs while a JPEG decodes share it, so both give the
// same pixels.
class RowConvolution final
{
public:
    // weights: 2r + 1 taps summing to one.
    RowConvolution(const std::vector<double> &weights, int width);

    // The Gaussian of radius r (sigma 2r/3), normalised.
    static std::vector<double> gaussianWeights(int r);

    int reach() const { return m_reach; }
    // out = the kernel along the row; out may be in.
    void horizontal(const QRgb *in, QRgb *out);
    // out = the kernel down a column: rows[k] is the row k - reach() away
    // (already clamped to the picture), self the row itself for its alpha.
    void vertical(const uchar *const *rows, const QRgb *self, QRgb *out);

private:
    std::vector<int> m_fixed;
    int m_reach = 0;
    int m_width = 0;
    std::vector<int> m_plane; // a row's channels padded with edge pixels
    std::vector<int> m_sum;
};
