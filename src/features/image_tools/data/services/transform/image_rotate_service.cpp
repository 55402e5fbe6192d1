/*
 * Rotates a picture file by quarter turns and optionally mirrors it. transform runs transformFile
 * on a worker and turns its failure record into an exception, while transformFile leaves reading
 * and writing to the shared transform writer.
 */
#include "features/image_tools/data/services/transform/image_rotate_service.h"

#include "core/async/background.h"
#include "core/raster/raster_transform.h"
#include "features/image_tools/data/services/image_tool_operation.h"
#include "features/image_tools/data/services/transform/image_transform_writer.h"

ImageRotateService &ImageRotateService::instance()
{
    static ImageRotateService service;
    return service;
}

QCoro::Task<ImageRotateResult> ImageRotateService::transform(ImageRotateRequest request) const
{
    auto work = runInBackground([request] {
        return image_tool_operation::thrownOnFailure(transformFile(request.inputPath, request.outputPath, request.angle,
                                                                   request.flipHorizontal, request.flipVertical,
                                                                   request.quality));
    });
    co_return co_await work;
}

ImageRotateResult ImageRotateService::transformFile(const QString &inputPath, const std::optional<QString> &outputPath,
                                                    int angle, bool flipHorizontal, bool flipVertical, int quality)
{
    // Checked before the file is touched. Equivalent angles are not normalized, so -90 and 360 are
    // refused too.
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
        return ImageRotateResult::failure(QStringLiteral("仅支持 0、90、180、270 度旋转"));
    // The flips apply to the already rotated picture, and the order matters: after a 90 degree
    // turn, a horizontal flip equals a vertical flip made before it.
    return transformImageFile(inputPath, outputPath, quality, QStringLiteral("_rotated"), [=](const QImage &image) {
        return RasterTransform::mirror(RasterTransform::rotate(image, angle), flipHorizontal, flipVertical);
    });
}
