#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <functional>
#include <optional>
#include <vector>

// A JPEG decoded and encoded again as JPEG in bands on the cores, each band
// encoding its restart intervals while their rows are still in the cache,
// without a whole decoded picture unless something is painted on it. The
// bytes are those of RasterDecoder::decode followed by RasterEncoder::jpeg
// with the file's own ICC profile.
namespace JpegRecode {

struct Request
{
    int quality = 90;
    // Turn the picture upright by its EXIF orientation, as the decoder's
    // option of that name: a picture that would turn is not taken.
    bool applyOrientation = true;
    // Drawn onto the whole decoded picture before row paintFrom(size) is
    // encoded; it must change only rows from there on.
    std::function<int(QSize)> paintFrom;
    std::function<void(QImage &)> paint;
    // A separable blur between decode and encode (2r + 1 weights; not with a
    // paint): the bytes of RowConvolution's whole-picture passes, horizontal
    // then vertical, followed by the encode. A band decodes r rows beyond
    // each of its ends, so no picture is held.
    std::vector<double> blurWeights;
};

struct Result
{
    QByteArray bytes;
    QSize size;
};

// None when the bytes are not a complete JPEG that libjpeg decodes straight
// (YCbCr, RGB or grey), when it would turn, or when the decode fails: the
// caller then takes the general path, which gives the same bytes or its own
// error. Throws RasterBudgetError for a picture above the pixel budget and
// StateError when the encoder fails.
std::optional<Result> recode(const QByteArray &bytes, const Request &request);

} // namespace JpegRecode
