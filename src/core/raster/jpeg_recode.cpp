#include "core/raster/jpeg_recode.h"

#include "core/raster/image_containers.h"
#include "core/raster/jpeg_decoder.h"
#include "core/raster/raster_encoder.h"
#include "core/raster/raster_image.h"

#include <exception>
#include <thread>

namespace JpegRecode {

std::optional<Result> recode(const QByteArray &bytes, const Request &request)
{
    const std::optional<JpegDecoder::Header> head = JpegDecoder::readHeader(bytes);
    if (!head || !head->direct)
        return std::nullopt;
    const QSize size = head->size;
    RasterLimits::checkPixels(size.width(), size.height());
    if (!jpegIsComplete(bytes))
        return std::nullopt;
    if (request.applyOrientation && exifOrientation(extractExif(bytes, "jpeg")).value_or(1) != 1)
        return std::nullopt;
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    const QByteArray icc = extractIccProfile(bytes, "jpeg");
    const int paintFrom = request.paint && request.paintFrom ? std::max(0, request.paintFrom(size)) : size.height();

    // The encoder runs on a thread of its own and only ever waits for rows;
    // the decode runs here (its bands on the pool with this thread taking
    // part), so every row it waits for is sure to come.
    JpegDecoder::RowProgress progress;
    QByteArray encoded;
    std::exception_ptr failure;
    bool painted = false;
    std::thread encoder([&] {
        try {
            encoded = RasterEncoder::jpegFollowing(image, request.quality, icc, [&](int end) {
                if (end > paintFrom && !painted) {
                    if (!progress.waitFor(size.height()))
                        return false;
                    request.paint(image);
                    painted = true;
                }
                return progress.waitFor(end);
            });
        } catch (...) {
            failure = std::current_exception();
        }
    });
    const bool decoded = JpegDecoder::decodeInto(bytes, image, progress);
    encoder.join();
    if (failure)
        std::rethrow_exception(failure);
    if (!decoded || encoded.isEmpty())
        return std::nullopt;
    return Result{std::move(encoded), size};
}

} // namespace JpegRecode
