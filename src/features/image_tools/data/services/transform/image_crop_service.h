#pragma once

#include "features/image_tools/domain/models/image_output_result.h"
#include "features/image_tools/domain/models/normalized_crop_rect.h"

#include <QCoro/QCoroTask>

#include <optional>

struct ImageCropRequest
{
    QString inputPath;
    std::optional<QString> outputPath;
    int quality = 90;
    NormalizedCropRect rect;
};

// Cuts a rectangle (fractions of the picture) out of a file.
// Pages reach it through imageCropServiceProvider.
class ImageCropService final
{
public:
    static ImageCropService &instance();

    // On a worker; a failure is thrown (AppException with the failure text).
    // Nothing stops it: a run goes on after its page closes and the file it
    // writes stays.
    QCoro::Task<ImageCropResult> crop(ImageCropRequest request) const;
    // The blocking work: thread-safe, never throws (a failure is a record).
    static ImageCropResult cropFile(const QString &inputPath, const std::optional<QString> &outputPath, int quality,
                                    const NormalizedCropRect &rect);
    // Fits the rectangle to width/height ratio around its centre.
    static NormalizedCropRect applyAspectRatio(int imageHeight, int imageWidth, const NormalizedCropRect &rect,
                                               double ratio);
    // The whole-pixel rectangle crop() cuts from a W x H picture.
    static QRect pixelRect(const NormalizedCropRect &rect, int width, int height);

private:
    ImageCropService() = default;
};
