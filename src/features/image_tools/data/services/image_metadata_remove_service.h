#pragma once

#include "features/image_tools/domain/models/image_output_result.h"

class QImage;

// Writes a copy of a JPEG, PNG or WebP picture without its metadata by
// decoding and encoding the pixels again. Stateless, thread-safe, blocking:
// run it on a worker. Never throws.
// Pages reach it through imageMetadataRemoveServiceProvider. Takes a path and
// plain values; no cancel token: a run goes on after its page closes and the
// file it writes stays.
class ImageMetadataRemoveService final
{
public:
    static ImageMetadataRemoveService &instance();

    ImageMetadataRemoveResult remove(const QString &inputPath, int quality, bool keepOrientation,
                                     const QString &outputDir, const QString &suffix) const;
    static QImage applyOrientation(const QImage &image, int orientation);

private:
    ImageMetadataRemoveService() = default;
};
