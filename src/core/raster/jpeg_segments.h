#pragma once

#include <QtCore/QByteArray>
#include <QtGui/QImage>
#include <algorithm>

#include <memory>
#include <vector>

// Tall JPEGs are written as restart intervals of kRows rows that encode side
// by side, each as a JPEG of its own; join() makes them one baseline JPEG,
// byte for byte what libjpeg writes with a restart marker every kRows rows.
// A restart resets only the entropy coder, so the pixels stay those of a
// single stream. Part of the raster encoder; use RasterEncoder::jpeg.
namespace JpegSegments {

constexpr int kRows = 128; // a multiple of the 16-row 4:2:0 MCU

// Whether a picture of this height is written in intervals: the rule
// depends on the height alone, so the bytes do not depend on the machine.
constexpr bool segmented(int height)
{
    return height >= 8 * kRows;
}

constexpr int count(int height)
{
    return segmented(height) ? (height + kRows - 1) / kRows : 1;
}

// Rows of interval k of a picture this tall: [first, last).
constexpr int first(int k, int height)
{
    return segmented(height) ? k * kRows : 0;
}

constexpr int last(int k, int height)
{
    return segmented(height) ? std::min(height, (k + 1) * kRows) : height;
}

// The interval row y lies in.
constexpr int of(int y, int height)
{
    return segmented(height) ? y / kRows : 0;
}

// One interval (or a whole picture) from RGB32 rows, 4:2:0, written as they
// are handed over. All throw StateError when libjpeg fails.
class Encoder final
{
public:
    Encoder(int width, int rows, int quality, const QByteArray &iccProfile = {});
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    // count rows of RGB32 pixels, copied before this returns.
    void write(const uchar *const *rows, int count);
    // The JPEG once every row was written.
    QByteArray finish();

private:
    struct State;
    std::unique_ptr<State> d;
};

// Encodes, side by side, every interval of an RGB32 picture whose part is
// still empty; parts has count(height) entries.
void encodeMissing(const QImage &rgb32, int quality, const QByteArray &iccProfile, std::vector<QByteArray> &parts);

// The intervals' JPEGs in order as one JPEG of this height; the header
// (and with it any ICC profile) is the first interval's.
QByteArray join(const std::vector<QByteArray> &intervals, int width, int height);

} // namespace JpegSegments
