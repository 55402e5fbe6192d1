#pragma once

#include "features/convert/domain/convert_capability_policy.h"
#include "features/convert/domain/models/image_convert_models.h"

#include <QCoro/QCoroTask>

#include <memory>

class AdvancedImageConvertExecutor;
class ImageConvertService;

// Chooses the route of a conversion and runs it. Never throws: failures are
// result records. The conversion pages reach it through
// imageConvertCoordinatorProvider.
class ImageConvertCoordinator final
{
public:
    ImageConvertCoordinator();
    ~ImageConvertCoordinator();

    static const ImageConvertCoordinator &instance();

    // Converts on a worker. Nothing stops it: a file being converted
    // is finished after its page closes and stays (a batch stops between files).
    QCoro::Task<ImageConvertResult> convert(ImageConvertRequest request) const;

    // Blocking. targetFormat: a label such as "PNG" (any case, a leading dot,
    // blanks, "JPEG" and "TIF" too).
    ImageConvertResult convertNow(const QString &inputPath, bool lossless, const QString &outputPath, int quality,
                                  const QString &targetFormat,
                                  const std::shared_ptr<const OutputFolder> &outputFolder = {}) const;

    const ConvertCapabilityPolicy &policy() const { return m_policy; }

private:
    ImageConvertResult convertWithNodeAgent() const;

    ConvertCapabilityPolicy m_policy;
    ImageConvertService &m_service;
    std::unique_ptr<AdvancedImageConvertExecutor> m_advancedExecutor;
};
