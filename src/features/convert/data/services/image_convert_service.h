#pragma once

#include "features/convert/domain/models/image_convert_models.h"

// Converts one picture to another format on this machine: decoded by content,
// re-encoded, written under a name that never replaces a file. Stateless,
// thread-safe, blocking (run it on a worker). Never throws.
class ImageConvertService final
{
public:
    static ImageConvertService &instance();

    // Written into outputFolder when given (a batch's), else beside outputPath.
    ImageConvertResult convert(const QString &inputPath, bool lossless, const QString &outputPath, int quality,
                               ImageOutputFormat format,
                               const std::shared_ptr<const OutputFolder> &outputFolder = {}) const;

    // The output path with the format's extension: kept as given (letter case
    // included) when it already ends so, else its own extension is replaced.
    static QString outputPathFor(const QString &outputPath, ImageOutputFormat format);

private:
    ImageConvertService() = default;
};
