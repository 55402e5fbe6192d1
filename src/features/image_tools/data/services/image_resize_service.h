#pragma once

#include "features/image_tools/domain/models/image_resize_models.h"

#include <optional>

// Scales one picture to a target size and writes it under a free name,
// optionally holding the file size inside a range. Stateless, thread-safe,
// blocking: run it on a worker. Never throws.
// Pages reach it through imageResizeServiceProvider. Takes a path or a request
// of plain values; no cancel token: a run goes on after its page closes and the
// file it writes stays.
class ImageResizeService final
{
public:
    static ImageResizeService &instance();

    ImageResizeResult resize(const ImageResizeRequest &request) const;
    // None when the file is missing or not a picture.
    std::optional<ImageDimensions> getImageDimensions(const QString &path) const;

private:
    ImageResizeService() = default;
};
