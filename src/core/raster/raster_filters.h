#pragma once

#include <QtGui/QImage>

#include <array>

// A 4x5 colour matrix in row-major order: rows for the output red, green,
// blue and alpha, columns for the input red, green, blue, alpha and a
// constant. Channels are 0..255, so the constant column is an offset in 0..255.
using ColorMatrix = std::array<double, 20>;

// Colour matrices and Gaussian blurs over whole pictures, the way a painting
// toolkit's image filters apply them. Blocking: call them on a worker.
class RasterFilters final
{
public:
    RasterFilters() = delete;

    static const ColorMatrix &identityMatrix();
    static bool isIdentity(const ColorMatrix &matrix);

    // The matrix on straight (not premultiplied) RGBA, results clamped to
    // 0..255, through lookup tables. The identity returns the picture itself.
    // An opaque picture whose alpha row is the identity stays RGB32, else the
    // result is ARGB32.
    static QImage applyColorMatrix(const QImage &image, const ColorMatrix &matrix);

    // A Gaussian blur with its own sigma per axis (in pixels; 0 leaves that
    // axis alone) in premultiplied space, everything outside the picture
    // counting as transparent ("decal"), so edges fade out instead of smearing.
    // Separable: an exact kernel for small sigmas, three box passes (running
    // sums, whatever the sigma) for large ones. Returns ARGB32_Premultiplied,
    // or the picture itself when both sigmas are 0.
    static QImage gaussianBlurDecal(const QImage &image, double sigmaX, double sigmaY);
};
