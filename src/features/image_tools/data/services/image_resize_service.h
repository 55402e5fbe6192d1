#pragma once

#include "features/image_tools/domain/models/image_resize_models.h"

#include <QCoro/QCoroTask>

#include <optional>

// Scales one picture to a target size and writes it under a free name,
// optionally holding the file size inside a range.
// Pages reach it through imageResizeServiceProvider.
class ImageResizeService final
{
public:
    static ImageResizeService &instance();

    // On a worker; a failure is thrown (AppException with the failure text).
    // Nothing stops it: a run goes on after its page closes and the file it
    // writes stays.
    QCoro::Task<ImageResizeResult> resize(ImageResizeRequest request) const;
    // On a worker; none when the file is missing or not a picture.
    QCoro::Task<std::optional<ImageDimensions>> dimensions(QString path) const;

    // The blocking work: thread-safe, never throws (a failure is a record).
    static ImageResizeResult resizeFile(const ImageResizeRequest &request);
    static std::optional<ImageDimensions> readDimensions(const QString &path);

private:
    ImageResizeService() = default;
};
