#pragma once

#include "features/image_tools/domain/models/image_output_result.h"

#include <QCoro/QCoroTask>

#include <optional>

struct ImageRotateRequest
{
    QString inputPath;
    std::optional<QString> outputPath;
    int angle = 0; // 0, 90, 180 or 270
    bool flipHorizontal = false;
    bool flipVertical = false;
    int quality = 90;
};

// Quarter turns and mirrors of a file.
// Pages reach it through imageRotateServiceProvider.
class ImageRotateService final
{
public:
    static ImageRotateService &instance();

    // On a worker; a failure is thrown (AppException with the failure text).
    // Nothing stops it: a run goes on after its page closes and the file it
    // writes stays.
    QCoro::Task<ImageRotateResult> transform(ImageRotateRequest request) const;
    // The blocking work: thread-safe, never throws (a failure is a record).
    static ImageRotateResult transformFile(const QString &inputPath, const std::optional<QString> &outputPath,
                                           int angle, bool flipHorizontal, bool flipVertical, int quality);

private:
    ImageRotateService() = default;
};
