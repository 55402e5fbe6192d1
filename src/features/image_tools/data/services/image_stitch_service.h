#pragma once

#include "features/image_tools/domain/models/image_stitch_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <optional>

struct ImageStitchRequest
{
    QList<StitchImage> images;
    StitchDirection direction = StitchDirection::horizontal;
    int columns = 1;
    int spacing = 0;
    std::optional<QColor> backgroundColor;
    QString unifiedWidth;
    QString unifiedHeight;
    QString outputDir;
    QString outputFormat;
    int quality = 90;
    QString suffix;
};

// Joins pictures side by side, stacked or in a grid. Without a background the
// canvas is transparent in PNG and white in JPEG.
// Pages reach it through imageStitchServiceProvider.
class ImageStitchService final
{
public:
    static ImageStitchService &instance();

    // stitchImages on a worker; a failure is thrown (AppException with the
    // failure text). Nothing stops it: a run goes on after its page closes
    // and the file it writes stays.
    QCoro::Task<ImageStitchResult> stitch(ImageStitchRequest request) const;

    // The blocking work: thread-safe, never throws (a failure is a record).
    // Writes "<first picture's stem><suffix>.<format>" into outputDir, under a
    // free name.
    static ImageStitchResult stitchImages(const QList<StitchImage> &images, StitchDirection direction, int columns,
                                          int spacing, const std::optional<QColor> &backgroundColor,
                                          const QString &unifiedWidth, const QString &unifiedHeight,
                                          const QString &outputDir, const QString &outputFormat, int quality,
                                          const QString &suffix);
    // The output path's extension chooses JPEG or PNG.
    static ImageStitchResult stitchPaths(const QStringList &paths, StitchDirection direction, int columns, int spacing,
                                         const std::optional<QRgb> &background, const QString &unifiedWidth,
                                         const QString &unifiedHeight, const QString &outputPath, int quality);

private:
    ImageStitchService() = default;
};
