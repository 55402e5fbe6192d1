#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtGui/QImage>


struct RasterFrame;

// Encoders to memory with exact control over what is written: no comments,
// text or colour chunks beyond an ICC profile the caller hands over.
// All throw StateError when the codec library fails. Thread-safe.
class RasterEncoder final
{
public:
    RasterEncoder() = delete;

    // Baseline 4:2:0 JPEG with a JFIF header; quality 1..100; alpha goes onto
    // white. Tall pictures carry restart markers (see JpegSegments).
    static QByteArray jpeg(const QImage &image, int quality, const QByteArray &iccProfile = {});
    // 8-bit RGB or RGBA; level 0..9; only IHDR, iCCP (when given), IDAT, IEND.
    static QByteArray png(const QImage &image, int level, const QByteArray &iccProfile = {});
    // 256 colours from our own quantiser; several frames make an animation.
    static QByteArray gif(const QImage &image);
    static QByteArray gif(const QList<RasterFrame> &frames, int loopCount);
    // 24-bit bottom-up BMP with the 14-byte file header; alpha goes onto white.
    static QByteArray bmp(const QImage &image);
};

// Palette of at most maxColours entries and the index of every pixel.
struct QuantizedImage
{
    QList<QRgb> palette;
    QByteArray indices; // width x height, row-major
    int transparentIndex = -1;
};

QuantizedImage quantizeTo256(const QImage &image, int maxColours = 256);
