#pragma once

#include <QtGui/QImage>

// Pixel operations of our own on 4x8-bit scanlines (RGB32 / ARGB32).
class RasterTransform final
{
public:
    RasterTransform() = delete;

    // Separable linear (tent) filter to exactly width x height; the tent
    // widens when shrinking so every source pixel contributes.
    static QImage resizeLinear(const QImage &image, int width, int height);
    static QImage resizeNearest(const QImage &image, int width, int height);

    // Exact quarter turns clockwise (0, 90, 180, 270) and mirrors.
    static QImage rotate(const QImage &image, int degrees);
    static QImage mirror(const QImage &image, bool horizontal, bool vertical);
    // EXIF orientation 2..8 as the standard numbers it; others unchanged.
    static QImage applyOrientation(const QImage &image, int orientation);

    // Opaque copy with transparent parts composed onto white.
    static QImage flattenOnWhite(const QImage &image);
    // The same for one row of straight ARGB32 pixels; out may be in.
    static void flattenRowOnWhite(const QRgb *in, QRgb *out, int width);
    // RGB32 when opaque, ARGB32 otherwise.
    static QImage toCanonical(QImage image);
};
