#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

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

// Lets another thread follow a whole-picture decode row by row, so work on
// the first rows (encoding them) overlaps the decode of the rest.
class RowProgress final
{
public:
    // Blocks until rows [0, end) hold their decoded pixels; false once the
    // decode failed (the rows will never come).
    bool waitFor(int end);

    // Decoder side.
    void plan(std::vector<int> bandStarts);
    void advance(int band, int end);
    void fail();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_starts; // band k covers [m_starts[k], m_starts[k + 1])
    std::vector<int> m_done;   // rows of band k decoded up to (absolute row)
    bool m_failed = false;
};

// decode(bytes) into image, which has the stored size in RGB32, reporting
// rows to progress as they come out (and failing it on corrupt data).
bool decodeInto(const QByteArray &bytes, QImage &image, RowProgress &progress);

} // namespace JpegDecoder
