#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <optional>

// libjpeg straight into RGB32 rows: no intermediate buffer, no per-pixel
// conversion. Part of the raster decoder; use RasterDecoder instead.
namespace JpegDecoder {

struct Header
{
    QSize size;         // stored, before any orientation
    int components = 3; // 1 for greyscale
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

} // namespace JpegDecoder
