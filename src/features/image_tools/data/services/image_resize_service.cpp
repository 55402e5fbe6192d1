/*
 * Resizes a picture to a target box and, when asked, steers the file size between a minimum and a
 * maximum. The pixels are planned, resampled and cropped once; after that only encoding quality
 * and padding change. Quality is lowered to get under the maximum and padding added to reach the
 * minimum, so the maximum is checked again after padding. Nothing is written until the final bytes
 * meet both limits. A separate path reads only the dimensions for display.
 */
#include "features/image_tools/data/services/image_resize_service.h"

#include "core/async/background.h"
#include "core/file/safe_output_file.h"
#include "core/log/log.h"
#include "core/raster/image_service_support.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_transform.h"
#include "features/image_tools/data/services/encoding/image_file_size_padding.h"
#include "features/image_tools/data/services/encoding/image_output_encoder.h"
#include "features/image_tools/data/services/image_tool_operation.h"

#include <algorithm>
#include <cmath>

namespace {

// The quality travels with the bytes because resizeFile may have to continue the search below it.
struct Encoding
{
    EncodedImageOutput output;
    int quality;
};

// Returns the first encoding if it fits or no ceiling is set, otherwise the best one that fits, or
// nothing. JPEG is searched by quality, PNG gets one more attempt, and other extensions have no
// second try.
std::optional<Encoding> encodeWithinMaximum(const RasterImage &image, const QString &inputPath,
                                            std::optional<qint64> ceiling, int startQuality,
                                            const std::optional<QString> &outputPath)
{
    EncodedImageOutput first = ImageOutputEncoder::encode(image, inputPath, outputPath, startQuality);
    if (!ceiling || first.bytes().size() <= *ceiling)
        return Encoding{first, startQuality};
    const QString ext = first.extension();
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg")) {
        std::optional<Encoding> best;
        int low = 1, high = startQuality;
        // Binary search for the highest quality that fits, relying on size growing with quality.
        // From 90 it probes 45; if that fits it goes on with 46..90, otherwise with 1..44. At most
        // seven encodes are needed for 1..100, and best stays empty if none of the probes fits.
        while (low <= high) {
            const int mid = (low + high) / 2;
            EncodedImageOutput probe = ImageOutputEncoder::encode(image, inputPath, outputPath, mid);
            if (probe.bytes().size() > *ceiling) {
                high = mid - 1;
            } else {
                best = Encoding{probe, mid};
                low = mid + 1;
            }
        }
        return best;
    }
    if (ext == QLatin1String(".png")) {
        EncodedImageOutput hardest = ImageOutputEncoder::encode(image, inputPath, outputPath, 1);
        if (hardest.bytes().size() <= *ceiling)
            return Encoding{hardest, 1};
    }
    return std::nullopt;
}

// What a mode makes of a source: the size to resample to and the window of
// that size to keep.
struct ScalePlan
{
    QSize resampled;
    QRect kept;
};

ScalePlan planFor(QSize source, ResizeMode mode, int width, int height)
{
    const double sw = source.width(), sh = source.height();
    const double rw = width / sw, rh = height / sh;
    switch (mode) {
    case ResizeMode::fit: {
        const double s = std::isnan(rw) || std::isnan(rh) ? rh : std::min(rw, rh);
        // The lower bound matters for very thin pictures: 10000 x 10 into 100 x 100 scales by
        // 0.01, and the height would round to 0.
        const int w = std::clamp(ImageServiceSupport::roundHalfAway(sw * s), 1, width);
        const int h = std::clamp(ImageServiceSupport::roundHalfAway(sh * s), 1, height);
        RasterLimits::checkPixels(w, h);
        return {QSize(w, h), QRect(0, 0, w, h)};
    }
    case ResizeMode::fill: {
        const double s = std::isnan(rw) || std::isnan(rh) ? rh : std::max(rw, rh);
        const int w = std::max(1, ImageServiceSupport::roundHalfAway(sw * s));
        const int h = std::max(1, ImageServiceSupport::roundHalfAway(sh * s));
        // Fill can need an intermediate far larger than the target, so both sizes are checked:
        // 10000 x 10 filling 100 x 100 scales by 10 and passes through 100000 x 100.
        RasterLimits::checkPixels(w, h);
        RasterLimits::checkPixels(width, height);
        // Centres the window: 1920 x 1440 cut to 1080 rows starts at row 180. The bounds here and
        // in the next line keep the window inside the resampled picture if rounding leaves it
        // short.
        const int left = std::max(0, (w - width) / 2);
        const int top = std::max(0, (h - height) / 2);
        return {QSize(w, h), QRect(left, top, std::min(width, w), std::min(height, h))};
    }
    case ResizeMode::stretch:
        RasterLimits::checkPixels(width, height);
        return {QSize(width, height), QRect(0, 0, width, height)};
    }
    return {};
}

// The plan comes from the full source size, so a picture decoded reduced
// gets exactly the size and window a full decode would.
QImage resizedToPlan(const QImage &decoded, const ScalePlan &plan)
{
    const QImage big = RasterTransform::resizeLinear(decoded, plan.resampled.width(), plan.resampled.height());
    // A null picture is passed on for resizeFile to report, and a window covering everything needs
    // no copy.
    if (big.isNull() || plan.kept == big.rect())
        return big;
    return big.copy(plan.kept);
}

} // namespace

ImageResizeService &ImageResizeService::instance()
{
    static ImageResizeService service;
    return service;
}

QCoro::Task<ImageResizeResult> ImageResizeService::resize(ImageResizeRequest request) const
{
    auto work = runInBackground([request] { return image_tool_operation::thrownOnFailure(resizeFile(request)); });
    co_return co_await work;
}

QCoro::Task<std::optional<ImageDimensions>> ImageResizeService::dimensions(QString path) const
{
    auto work = runInBackground([path] { return readDimensions(path); });
    co_return co_await work;
}

ImageResizeResult ImageResizeService::resizeFile(const ImageResizeRequest &request)
{
    // Both limits are optional and are checked before any file access. Equal limits are allowed
    // and ask for one exact size.
    const auto &minimum = request.minFileSize;
    const auto &maximum = request.maxFileSize;
    if (minimum && *minimum <= 0)
        return ImageResizeResult::failure(QStringLiteral("最小文件体积必须大于 0"));
    if (maximum && *maximum <= 0)
        return ImageResizeResult::failure(QStringLiteral("最大文件体积必须大于 0"));
    if (minimum && maximum && *maximum < *minimum)
        return ImageResizeResult::failure(QStringLiteral("最小文件体积不能大于最大文件体积"));
    try {
        if (!ImageServiceSupport::inputFileExists(request.inputPath))
            return ImageResizeResult::failure(ImageServiceSupport::missingInputText(request.inputPath));
        RasterDecodeOptions options;
        // A JPEG well above the target decodes reduced (libjpeg's scaled IDCT);
        // the tent filter does the rest from the plan of the full size.
        options.plannedSize = [&request](QSize source) {
            // planFor must not see a side below 1, so an empty size is returned here and the error
            // is raised after decoding. The lambda holds request by reference, which is valid
            // because it is used within this call.
            if (request.width < 1 || request.height < 1)
                return QSize();
            return planFor(source, request.mode, request.width, request.height).resampled;
        };
        std::optional<RasterImage> decoded = RasterDecoder::decodeFile(request.inputPath, options);
        if (!decoded)
            return ImageResizeResult::failure(QStringLiteral("Cannot parse image file"));
        if (request.width < 1 || request.height < 1)
            throw ArgumentError(QStringLiteral("目标尺寸无效"));
        // The copy carries the remaining fields on to the encoder; only the pixels are replaced.
        RasterImage image = *decoded;
        image.image =
            resizedToPlan(decoded->image, planFor(decoded->sourceSize, request.mode, request.width, request.height));
        // The source's frames must not accompany the resized picture, and the reset releases the
        // decoded source before the encodes begin.
        image.frames.clear();
        decoded.reset();
        if (image.image.isNull())
            throw StateError(QStringLiteral("缩放失败"));

        const int quality = std::clamp(request.quality, 1, 100);
        std::optional<Encoding> kept =
            encodeWithinMaximum(image, request.inputPath, maximum, quality, request.outputPath);
        if (!kept)
            return ImageResizeResult::failure(QStringLiteral("固定尺寸和格式即使使用最低质量仍超过最大文件体积"));
        const QString ext = kept->output.extension();
        QByteArray bytes = kept->output.bytes();
        // Padding may overshoot, since it cannot add fewer bytes than the format's own minimum.
        if (minimum && bytes.size() < *minimum)
            bytes = ImageFileSizePadding::pad(bytes, ext, *minimum);
        // Only padding can lead here, as the encoding itself already fits. Say the limits are
        // 100000 and 100010, the encoding has 99990 bytes and the smallest padding is 50: the
        // result is at least 100040. Encoding again to at most 99950 leaves room for the padding.
        if (maximum && bytes.size() > *maximum) {
            const QString overhead = QStringLiteral("格式元数据的最小开销无法同时满足当前文件体积上下限");
            if (!minimum)
                return ImageResizeResult::failure(overhead);
            const qint64 ceiling = *minimum - ImageFileSizePadding::minimumAddedBytes(ext);
            // At quality 1, or with no bytes left for the picture, there is nothing lower to try.
            // This also keeps the next starting quality at 1 or more.
            if (ceiling < 1 || kept->quality == 1)
                return ImageResizeResult::failure(overhead);
            kept = encodeWithinMaximum(image, request.inputPath, ceiling, kept->quality - 1, request.outputPath);
            if (!kept)
                return ImageResizeResult::failure(overhead);
            bytes = ImageFileSizePadding::pad(kept->output.bytes(), kept->output.extension(), *minimum);
            if (bytes.size() > *maximum)
                return ImageResizeResult::failure(overhead);
        }
        // Resolved from the encoding finally kept, since the output knows its own extension.
        const QString path = kept->output.resolvePath(request.suffix, request.inputPath, request.outputPath);
        const QString written = SafeOutputFile::writeBytes(path, bytes);
        return ImageResizeResult::written(written, image.width(), image.height(), bytes.size());
    } catch (...) {
        // Catches everything, including the errors thrown above for an invalid size or a null
        // picture, so callers get a record.
        return ImageResizeResult::failure(ImageServiceSupport::failureText(std::current_exception()));
    }
}

// Gives no value for a missing file, an unrecognised header or a failed read; only an exception is
// logged.
std::optional<ImageDimensions> ImageResizeService::readDimensions(const QString &path)
{
    try {
        if (!ImageServiceSupport::inputFileExists(path))
            return std::nullopt;
        // The header says it: the pixels are not decoded.
        const std::optional<QSize> size = RasterDecoder::peekDecodedSize(readWholeFile(path));
        if (!size)
            return std::nullopt;
        return ImageDimensions{size->width(), size->height()};
    } catch (...) {
        // Unreadable: no size to show; the resize itself says why.
        Log::w(QStringLiteral("读取图片尺寸失败"), LogError(std::current_exception()));
        return std::nullopt;
    }
}
