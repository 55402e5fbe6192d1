#pragma once

#include "features/image_tools/domain/models/image_output_result.h"
#include "features/image_tools/domain/models/normalized_crop_rect.h"

#include <optional>

// Cuts a rectangle (fractions of the picture) out of a file. Stateless,
// thread-safe, blocking: run it on a worker. Never throws.
// Pages reach it through imageCropServiceProvider. Takes paths and plain
// values; no cancel token: a run goes on after its page closes and the file it
// writes stays.
class ImageCropService final
{
public:
    static ImageCropService &instance();

    ImageCropResult crop(const QString &inputPath, const std::optional<QString> &outputPath, int quality,
                         const NormalizedCropRect &rect) const;
    // Fits the rectangle to width/height ratio around its centre.
    static NormalizedCropRect applyAspectRatio(int imageHeight, int imageWidth, const NormalizedCropRect &rect,
                                               double ratio);
    // The whole-pixel rectangle crop() cuts from a W x H picture.
    static QRect pixelRect(const NormalizedCropRect &rect, int width, int height);

private:
    ImageCropService() = default;
};
