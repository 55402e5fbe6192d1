/*
 * Re-encodes a JPEG in bands that decode and encode side by side, optionally with a blur or a
 * painted overlay. recode screens the input and returns none for what it does not take, then hands
 * a blur to recodeBlurred and handles the plain and painted cases itself. In both, decodeRows asks
 * rowAddress where a row goes and reports finished groups to rowsDone, which feeds the Encoder of
 * the interval they lie in. Bands share the parts vector, one element per interval, plus the
 * decoded flag and the first failure; join runs after all of them.
 */
#include "core/raster/jpeg_recode.h"

#include "core/raster/image_containers.h"
#include "core/raster/jpeg_decoder.h"
#include "core/raster/jpeg_segments.h"
#include "core/raster/raster_bands.h"
#include "core/raster/raster_image.h"
#include "core/raster/row_convolution.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace JpegRecode {

namespace {

// Each band decodes its rows and r more on each side into a ring, runs the
// horizontal pass on every row as it comes and encodes a row once the r rows
// below it are in.
std::optional<Result> recodeBlurred(const QByteArray &bytes, const Request &request, QSize size, int quality,
                                    const QByteArray &icc)
{
    const int width = size.width();
    const int height = size.height();
    // The weights number 2r + 1, so five weights give a reach of 2 rows on either side.
    const int reach = int(request.blurWeights.size() / 2);
    const qsizetype stride = qsizetype(width) * 4;
    std::vector<QByteArray> parts(size_t(JpegSegments::count(height)));
    // Bands have to start on interval borders, because a single Encoder must see an interval from
    // its first row to its last. An unsegmented picture is one interval, so its alignment is the
    // full height.
    const int align = JpegSegments::segmented(height) ? JpegSegments::kRows : height;
    const std::vector<int> starts = JpegDecoder::bandStarts(height, align, 0.2);
    RasterBands::FirstFailure failure;
    std::atomic_bool decoded = true;
    RasterBands::run(
        int(starts.size()) - 1,
        [&](int firstBand, int lastBand) {
            // Once a band has failed to decode, the result is none anyway, so no further band is
            // started.
            for (int band = firstBand; band < lastBand && decoded; ++band) {
                const int first = starts[size_t(band)];
                const int last = starts[size_t(band) + 1];
                // Rows still needed span 2r below the next row to encode, plus a
                // decoded group of at most 16.
                const int ringRows = 2 * reach + 17;
                // With reach 2 the ring has 21 rows. When the group 32 to 47 arrives, rows up to
                // 29 are encoded and row 30 still needs row 28, so 28 to 47, 20 rows, must be held
                // at once; a smaller ring could overwrite rows still in use.
                std::vector<uchar> ring(size_t(stride) * size_t(ringRows));
                std::vector<QRgb> out(static_cast<size_t>(width));
                std::vector<const uchar *> window(size_t(2 * reach + 1));
                RowConvolution kernel(request.blurWeights, width);
                std::optional<JpegSegments::Encoder> encoder;
                int next = first;
                const auto rowAddress = [&](int y) { return ring.data() + qsizetype(y % ringRows) * stride; };
                const auto encodeRow = [&](int y) {
                    // The window is clamped at the picture's edges, not the band's: with reach 2,
                    // row 0 uses rows 0, 0, 0, 1, 2. At a band's edge the neighbour's real rows
                    // are in the ring, so no seam appears.
                    for (int k = -reach; k <= reach; ++k)
                        window[size_t(k + reach)] = rowAddress(std::clamp(y + k, 0, height - 1));
                    kernel.vertical(window.data(), reinterpret_cast<const QRgb *>(rowAddress(y)), out.data());
                    const int k = JpegSegments::of(y, height);
                    if (!encoder) {
                        const int intervalRows = JpegSegments::last(k, height) - JpegSegments::first(k, height);
                        // Opened at an interval's first row and kept across rowsDone calls until
                        // its last. The profile goes to interval 0 alone, whose header join keeps.
                        encoder.emplace(width, intervalRows, quality, k == 0 ? icc : QByteArray());
                    }
                    const uchar *row = reinterpret_cast<const uchar *>(out.data());
                    // The encoder copies the row before returning, so out can be reused for the
                    // next one.
                    encoder->write(&row, 1);
                    if (y + 1 == JpegSegments::last(k, height)) {
                        parts[size_t(k)] = encoder->finish();
                        encoder.reset();
                    }
                };
                const auto rowsDone = [&](int y, int count) {
                    // A throw from the kernel or the encoder is kept in failure and comes out at
                    // rethrow() after the run, instead of unwinding through the decoder.
                    return failure.guard([&] {
                        for (int i = y; i < y + count; ++i) {
                            // Rows are blurred horizontally in place as they arrive, the borrowed
                            // ones above and below the band included, so the vertical pass reads
                            // nothing but finished rows.
                            auto *row = reinterpret_cast<QRgb *>(rowAddress(i));
                            kernel.horizontal(row, row);
                        }
                        // A row waits for the row r below it, or for the picture's last row if
                        // that comes sooner: with height 1000 and reach 2, row 998 waits for row
                        // 999. The next < last test keeps the borrowed rows below the band from
                        // being encoded here.
                        while (next < last && std::min(next + reach, height - 1) < y + count)
                            encodeRow(next++);
                    });
                };
                // The range is widened by the reach and cut at the picture's edges. The next !=
                // last check also rejects a decode that reports success without having delivered
                // every row the band needs.
                if (!JpegDecoder::decodeRows(bytes, size, std::max(0, first - reach), std::min(height, last + reach),
                                             rowAddress, rowsDone)
                    || next != last)
                    decoded = false;
            }
        },
        1);
    // Comes before the decoded test, since a failure inside rowsDone may also make the decode
    // report false; the exception then wins over returning none.
    failure.rethrow();
    if (!decoded)
        return std::nullopt;
    return Result{JpegSegments::join(parts, width, height), size};
}

} // namespace

std::optional<Result> recode(const QByteArray &bytes, const Request &request)
{
    const std::optional<JpegDecoder::Header> head = JpegDecoder::readHeader(bytes);
    if (!head || !head->direct)
        return std::nullopt;
    const QSize size = head->size;
    // Checked from the header alone, before any buffer that grows with the picture is allocated.
    RasterLimits::checkPixels(size.width(), size.height());
    if (!jpegIsComplete(bytes))
        return std::nullopt;
    // A file without an orientation counts as 1, upright, and is taken.
    if (request.applyOrientation && exifOrientation(extractExif(bytes, "jpeg")).value_or(1) != 1)
        return std::nullopt;
    const int width = size.width();
    const int height = size.height();
    const int quality = std::clamp(request.quality, 1, 100);
    const QByteArray icc = extractIccProfile(bytes, "jpeg");
    // Blur and paint together are not handled here, so that request goes back to the caller as
    // none.
    if (!request.blurWeights.empty())
        return request.paint ? std::nullopt : recodeBlurred(bytes, request, size, quality, icc);
    const bool painting = request.paint && request.paintFrom;
    // Without painting this is the full height, which makes every interval direct. A negative
    // start is treated as row 0, which leaves every interval until after the paint.
    const int paintFrom = painting ? std::max(0, request.paintFrom(size)) : height;
    // Painting needs the whole picture; without it a band keeps only the
    // rows its encoder is about to copy.
    QImage image;
    uchar *base = nullptr;
    if (painting) {
        image = QImage(size, QImage::Format_RGB32);
        if (image.isNull())
            return std::nullopt;
        // Fetched once before the bands start, as bits() may detach the image; the threads then
        // write to separate rows through the plain pointer. RGB32 lines have no padding, so width
        // * 4 is the true stride.
        base = image.bits();
    }
    const qsizetype stride = qsizetype(width) * 4;

    // Intervals that end above the paint are encoded by the band that decodes
    // them, as their rows come out; the others once the picture is painted.
    // A row's cost is then its decode and its encode, of which the entropy
    // pass every later band repeats is about a third.
    std::vector<QByteArray> parts(size_t(JpegSegments::count(height)));
    // With paintFrom at 300, intervals 0 and 1 end at rows 128 and 256 and are direct; interval 2
    // runs to 384 and has to wait for the paint.
    const auto direct = [&](int k) { return JpegSegments::last(k, height) <= paintFrom; };
    const int align = JpegSegments::segmented(height) ? JpegSegments::kRows : height;
    const std::vector<int> starts = JpegDecoder::bandStarts(height, align, painting ? 0.45 : 0.33);
    RasterBands::FirstFailure failure;
    std::atomic_bool decoded = true;
    RasterBands::run(
        int(starts.size()) - 1,
        [&](int firstBand, int lastBand) {
            for (int band = firstBand; band < lastBand && decoded; ++band) {
                // Stays empty when painting, because rows are then decoded straight into the
                // image.
                std::vector<uchar> scratch(painting ? 0 : size_t(stride) * 16);
                std::optional<JpegSegments::Encoder> encoder;
                // Groups are at most 16 rows, so row y % 16 of the scratch is free.
                const auto rowAddress = [&](int y) {
                    return painting ? base + qsizetype(y) * stride : scratch.data() + qsizetype(y % 16) * stride;
                };
                const auto rowsDone = [&](int y, int count) {
                    return failure.guard([&] {
                        for (const int end = y + count; y < end;) {
                            const int k = JpegSegments::of(y, height);
                            // A group is cut where an interval ends: rows 120 to 135 would go as
                            // 120 to 127 to interval 0 and 128 to 135 to interval 1, each with its
                            // own encoder.
                            const int stop = std::min(end, JpegSegments::last(k, height));
                            if (direct(k)) {
                                if (!encoder) {
                                    const int intervalRows =
                                        JpegSegments::last(k, height) - JpegSegments::first(k, height);
                                    encoder.emplace(width, intervalRows, quality, k == 0 ? icc : QByteArray());
                                }
                                const uchar *rows[16];
                                for (int i = y; i < stop; ++i)
                                    rows[i - y] = rowAddress(i);
                                encoder->write(rows, stop - y);
                                // Finishing here leaves the encoder empty, so the next direct
                                // interval of this band opens a new one with its own row count.
                                if (stop == JpegSegments::last(k, height)) {
                                    parts[size_t(k)] = encoder->finish();
                                    encoder.reset();
                                }
                            }
                            // Rows of an interval that is not direct are passed over; they already
                            // lie in the image and encodeMissing reads them there.
                            y = stop;
                        }
                    });
                };
                if (!JpegDecoder::decodeRows(bytes, size, starts[size_t(band)], starts[size_t(band) + 1], rowAddress,
                                             rowsDone))
                    decoded = false;
            }
        },
        1);
    failure.rethrow();
    if (!decoded)
        return std::nullopt;
    if (painting) {
        // Runs after all bands have returned, so no thread is still writing to the image.
        // Intervals above paintFrom are encoded by now, and changes painted there would not reach
        // the output.
        request.paint(image);
        JpegSegments::encodeMissing(image, quality, icc, parts);
    }
    return Result{JpegSegments::join(parts, width, height), size};
}

} // namespace JpegRecode
