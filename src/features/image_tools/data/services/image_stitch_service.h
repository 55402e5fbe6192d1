#pragma once

#include "features/image_tools/domain/models/image_stitch_models.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <optional>

// Joins pictures side by side, stacked or in a grid. Without a background the
// canvas is transparent in PNG and white in JPEG.
// Stateless, thread-safe, blocking: run it on a worker. Never throws.
// Pages reach it through imageStitchServiceProvider. Takes paths and plain
// values; no cancel token: a run goes on after its page closes and the file it
// writes stays.
class ImageStitchService final
{
public:
    static ImageStitchService &instance();

    // Writes "<first picture's stem><suffix>.<format>" into outputDir, under a
    // free name.
    ImageStitchResult stitch(const QList<StitchImage> &images, StitchDirection direction, int columns, int spacing,
                             const std::optional<QColor> &backgroundColor, const QString &unifiedWidth,
                             const QString &unifiedHeight, const QString &outputDir, const QString &outputFormat,
                             int quality, const QString &suffix) const;
    // The output path's extension chooses JPEG or PNG.
    ImageStitchResult stitchByPaths(const QStringList &paths, StitchDirection direction, int columns, int spacing,
                                    const std::optional<QRgb> &background, const QString &unifiedWidth,
                                    const QString &unifiedHeight, const QString &outputPath, int quality) const;

private:
    ImageStitchService() = default;
};
