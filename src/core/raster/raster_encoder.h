#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtGui/QImage>

#include <functional>

struct RasterFrame;

// Encoders to memory with exact control over what is written: no comments,
// text or colour chunks beyond an ICC profile the caller hands over.
// All throw StateError when the codec library fails. Thread-safe.
class RasterEncoder final
{
public:
    RasterEncoder() = delete;

    // Baseline JPEG with a JFIF header; quality 1..100; alpha goes onto white.
    static QByteArray jpeg(const QImage &image, int quality, const QByteArray &iccProfile = {});
    // The bytes jpeg() gives for an RGB32 picture whose rows are still being
    // written by another thread: rowsReady(end) returns once rows [0, end)
    // hold their final pixels, or false to give up (the result is then empty).
    static QByteArray jpegFollowing(const QImage &image, int quality, const QByteArray &iccProfile,
                                    const std::function<bool(int)> &rowsReady);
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
