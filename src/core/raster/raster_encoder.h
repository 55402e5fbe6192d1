#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtGui/QImage>

#include <functional>
#include <memory>

struct RasterFrame;

// Where a streaming encoder puts its bytes, in file order; it may throw.
using ByteSink = std::function<void(const char *data, qsizetype size)>;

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
    // The same bytes to sink as they are made (see PngRowEncoder).
    static void png(const QImage &image, int level, const QByteArray &iccProfile, const ByteSink &sink);
    // 256 colours from our own quantiser; several frames make an animation.
    static QByteArray gif(const QImage &image);
    static QByteArray gif(const QList<RasterFrame> &frames, int loopCount);
    // 24-bit bottom-up BMP with the 14-byte file header; alpha goes onto white.
    static QByteArray bmp(const QImage &image);
};

// PNG fed a row at a time: the bytes RasterEncoder::png gives for the whole
// picture, handed to the sink as they are made, so neither the picture nor
// the file is held whole. Rows are canonical RGB32 (or ARGB32 when alpha).
// Throws StateError when the codec fails and whatever the sink throws.
class PngRowEncoder final
{
public:
    PngRowEncoder(QSize size, bool alpha, int level, const QByteArray &iccProfile, ByteSink sink);
    ~PngRowEncoder();
    PngRowEncoder(const PngRowEncoder &) = delete;
    PngRowEncoder &operator=(const PngRowEncoder &) = delete;

    void writeRow(const uchar *row);
    // After the last row: the rest of the file.
    void finish();

    struct State; // libpng's side, in the source file

private:
    std::unique_ptr<State> m_state;
};

// Palette of at most maxColours entries and the index of every pixel.
struct QuantizedImage
{
    QList<QRgb> palette;
    QByteArray indices; // width x height, row-major
    int transparentIndex = -1;
};

QuantizedImage quantizeTo256(const QImage &image, int maxColours = 256);
