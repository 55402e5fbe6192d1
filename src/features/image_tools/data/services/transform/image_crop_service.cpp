/*
 * Crops a picture file to a rectangle given in fractions of its size. crop runs cropFile on a
 * worker and turns a failure record into an exception; cropFile passes pixelRect to the shared
 * transform writer, which supplies the picture's size. applyAspectRatio works on fractions alone
 * and reshapes a rectangle beforehand.
 */
#include "features/image_tools/data/services/transform/image_crop_service.h"

#include "core/async/background.h"
#include "core/raster/image_service_support.h"
#include "features/image_tools/data/services/image_tool_operation.h"
#include "features/image_tools/data/services/transform/image_transform_writer.h"

#include <QtCore/QRect>

#include <algorithm>
#include <cmath>

ImageCropService &ImageCropService::instance()
{
    static ImageCropService service;
    return service;
}

QRect ImageCropService::pixelRect(const NormalizedCropRect &rect, int width, int height)
{
    const double left = std::clamp(rect.left, 0.0, 1.0);
    const double top = std::clamp(rect.top, 0.0, 1.0);
    const double w = std::clamp(rect.width, 0.0, 1.0 - left);
    const double h = std::clamp(rect.height, 0.0, 1.0 - top);
    // Stopping at width - 1 leaves room for at least one pixel: left = 1.0 on a 100-wide picture
    // gives x = 99 and pw = 1. Both dimensions must be at least 1, or std::clamp gets bounds in
    // the wrong order.
    const int x = std::clamp(ImageServiceSupport::roundHalfAway(left * width), 0, width - 1);
    const int y = std::clamp(ImageServiceSupport::roundHalfAway(top * height), 0, height - 1);
    const int pw = std::clamp(ImageServiceSupport::roundHalfAway(w * width), 1, width - x);
    const int ph = std::clamp(ImageServiceSupport::roundHalfAway(h * height), 1, height - y);
    return {x, y, pw, ph};
}

QCoro::Task<ImageCropResult> ImageCropService::crop(ImageCropRequest request) const
{
    auto work = runInBackground([request] {
        return image_tool_operation::thrownOnFailure(
            cropFile(request.inputPath, request.outputPath, request.quality, request.rect));
    });
    co_return co_await work;
}

ImageCropResult ImageCropService::cropFile(const QString &inputPath, const std::optional<QString> &outputPath,
                                           int quality, const NormalizedCropRect &rect)
{
    // The decoder cuts the rectangle (a JPEG decodes only that part).
    return transformImageFile(
        inputPath, outputPath, quality, QStringLiteral("_cropped"), [](const QImage &image) { return image; },
        [rect](QSize size) { return pixelRect(rect, size.width(), size.height()); });
}

NormalizedCropRect ImageCropService::applyAspectRatio(int imageHeight, int imageWidth, const NormalizedCropRect &rect,
                                                      double ratio)
{
    // Fractions of width and height differ in pixels, so e converts between them. On a 200 x 100
    // picture the full rectangle has current = 2; ratio 1 keeps the height and gives width 1 * 1 /
    // 2 = 0.5, which is 100 x 100 pixels. The image height, rect.height and ratio must be nonzero,
    // as all are divisors.
    const double e = double(imageWidth) / imageHeight;
    const double current = (rect.width / rect.height) * e;
    double width, height;
    if (ratio < current) {
        height = rect.height;
        width = ratio * rect.height / e;
    } else {
        width = rect.width;
        height = e * rect.width / ratio;
    }
    // std::clamp needs lo <= hi; a side wider than the picture pins to 0.
    const auto clampTo = [](double v, double hi) { return std::max(0.0, std::min(v, hi)); };
    // Keeps the old centre, then slides the rectangle back inside if it would cross an edge.
    const double left = clampTo(rect.left + rect.width / 2 - width / 2, 1 - width);
    const double top = clampTo(rect.top + rect.height / 2 - height / 2, 1 - height);
    return {left, top, std::clamp(width, 0.0, 1.0), std::clamp(height, 0.0, 1.0)};
}
