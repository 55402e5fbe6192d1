#pragma once

#include "features/image_tools/domain/models/image_output_result.h"

#include <QCoro/QCoroTask>

#include <memory>

class OutputFolder;

class QImage;

struct ImageMetadataRemoveRequest
{
    QString inputPath;
    int quality = 90;
    bool keepOrientation = false;
    QString outputDir;
    QString suffix;
    // The batch's own folder when it is outputDir; null: none.
    std::shared_ptr<const OutputFolder> outputFolder;
};

// Writes a copy of a JPEG, PNG or WebP picture without its metadata by
// decoding and encoding the pixels again.
// Pages reach it through imageMetadataRemoveServiceProvider.
class ImageMetadataRemoveService final
{
public:
    static ImageMetadataRemoveService &instance();

    // On a worker; a failure is thrown (AppException with the failure text).
    // Nothing stops it: a file started goes on after its page closes and the
    // file it writes stays.
    QCoro::Task<ImageMetadataRemoveResult> remove(ImageMetadataRemoveRequest request) const;
    // The blocking work: thread-safe, never throws (a failure is a record).
    static ImageMetadataRemoveResult removeFromFile(const QString &inputPath, int quality, bool keepOrientation,
                                                    const QString &outputDir, const QString &suffix,
                                                    const std::shared_ptr<const OutputFolder> &outputFolder = {});
    static QImage applyOrientation(const QImage &image, int orientation);

private:
    ImageMetadataRemoveService() = default;
};
