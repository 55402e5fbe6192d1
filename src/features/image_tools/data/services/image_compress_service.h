#pragma once

#include "features/image_tools/domain/models/image_compress_result.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class OutputFolder;

struct ImageCompressRequest
{
    QString inputPath;
    QString suffix;
    int quality = 80;
    std::optional<int> maxWidth;
    std::optional<int> maxHeight;
    std::optional<QString> outputPath;
    // The batch's own folder, which outputPath is in; null: none.
    std::shared_ptr<const OutputFolder> outputFolder;
};

// Re-encodes one picture, shrunk to optional bounds, at a chosen quality.
// Pages reach it through imageCompressServiceProvider.
class ImageCompressService final
{
public:
    static ImageCompressService &instance();

    // On a worker; a failure is thrown (AppException with the failure text).
    // Nothing stops it: a file started goes on after its page closes and the
    // file it writes stays.
    QCoro::Task<ImageCompressResult> compress(ImageCompressRequest request) const;

    // The blocking work: thread-safe, never throws (a failure is a record).
    static ImageCompressResult compressFile(const QString &inputPath, const QString &suffix, int quality,
                                            std::optional<int> maxWidth = std::nullopt,
                                            std::optional<int> maxHeight = std::nullopt,
                                            const std::optional<QString> &outputPath = std::nullopt,
                                            const std::shared_ptr<const OutputFolder> &outputFolder = {});

private:
    ImageCompressService() = default;
};
