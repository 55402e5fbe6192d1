#pragma once

#include "features/image_tools/domain/models/image_output_result.h"

#include <optional>

// Quarter turns and mirrors of a file. Stateless, thread-safe, blocking:
// run it on a worker. Never throws.
// Pages reach it through imageRotateServiceProvider. Takes paths and plain
// values; no cancel token: a run goes on after its page closes and the file it
// writes stays.
class ImageRotateService final
{
public:
    static ImageRotateService &instance();

    ImageRotateResult transform(const QString &inputPath, const std::optional<QString> &outputPath, int angle,
                                bool flipHorizontal, bool flipVertical, int quality) const;

private:
    ImageRotateService() = default;
};
