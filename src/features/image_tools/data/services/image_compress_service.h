#pragma once

#include "features/image_tools/domain/models/image_compress_result.h"

#include <optional>

// Re-encodes one picture, shrunk to optional bounds, at a chosen quality.
// Stateless, thread-safe, blocking: run it on a worker. Never throws.
// Pages reach it through imageCompressServiceProvider. Takes a path and plain
// values; no cancel token: a run goes on after its page closes and the file it
// writes stays.
class ImageCompressService final
{
public:
    static ImageCompressService &instance();

    ImageCompressResult compress(const QString &inputPath, const QString &suffix, int quality,
                                 std::optional<int> maxWidth = std::nullopt, std::optional<int> maxHeight = std::nullopt,
                                 const std::optional<QString> &outputPath = std::nullopt) const;

private:
    ImageCompressService() = default;
};
