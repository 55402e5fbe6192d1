#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <functional>
#include <optional>
#include <vector>

// libjpeg straight into RGB32 rows: no intermediate buffer, no per-pixel
// conversion. Part of the raster decoder; use RasterDecoder instead.
namespace JpegDecoder {

struct Header
{
    QSize size;          // stored, before any orientation
    int components = 3;  // 1 for greyscale
    bool direct = false; // YCbCr, RGB or grey: decodable here (CMYK is not)
};

// None when the bytes do not start a JPEG libjpeg can read.
std::optional<Header> readHeader(const QByteArray &bytes);

// The size a decode reduced by 1/denominator (1, 2, 4 or 8) gives.
QSize reducedSize(QSize stored, int denominator);

// Decodes at 1/denominator of the stored size, only the region of it when one
// is given (rows above it are entropy-decoded only, rows below never, columns
// outside it mostly skipped); none on corrupt data. The caller has checked
// the pixel budget for the reduced size.
std::optional<QImage> decode(const QByteArray &bytes, int denominator = 1, QRect region = {});

// Where bands of a stored-size decode side by side start: band k covers
// rows [starts[k], starts[k + 1]), every start but the last a multiple of
// align. Each band also entropy-decodes the rows above it; entropyShare is
// that pass's part of what a row of the caller's work costs.
std::vector<int> bandStarts(int height, int align, double entropyShare);

// Rows [first, last) of a decode at the stored size (readHeader's) in RGB32,
// a group at a time: row y goes to rowAddress(y), and rowsDone(y, count) is
// told once rows [y, y + count) hold their pixels (their memory may be used
// again after); its false stops the decode. A group is at most 16 rows.
// False on corrupt data or when stopped.
bool decodeRows(const QByteArray &bytes, QSize size, int first, int last, const std::function<uchar *(int)> &rowAddress,
                const std::function<bool(int, int)> &rowsDone);

} // namespace JpegDecoder
