#include "features/image_tools/data/services/transform/image_rotate_service.h"

#include "core/raster/raster_transform.h"
#include "features/image_tools/data/services/transform/image_transform_writer.h"

ImageRotateService &ImageRotateService::instance()
{
    static ImageRotateService service;
    return service;
}

ImageRotateResult ImageRotateService::transform(const QString &inputPath, const std::optional<QString> &outputPath,
                                                int angle, bool flipHorizontal, bool flipVertical, int quality) const
{
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
        return ImageRotateResult::failure(QStringLiteral("仅支持 0、90、180、270 度旋转"));
    return transformImageFile(inputPath, outputPath, quality, QStringLiteral("_rotated"),
                              [=](const QImage &image) {
                                  return RasterTransform::mirror(RasterTransform::rotate(image, angle), flipHorizontal,
                                                                 flipVertical);
                              });
}
