#pragma once

#include "features/convert/domain/convert_capability_policy.h"
#include "features/convert/domain/models/image_convert_models.h"

#include <memory>

class AdvancedImageConvertExecutor;
class ImageConvertService;

// Chooses the route of a conversion and runs it. One per conversion page;
// blocking like the service it calls (run it on a worker). Never throws.
class ImageConvertCoordinator final
{
public:
    ImageConvertCoordinator();
    ~ImageConvertCoordinator();

    // targetFormat: a label such as "PNG" (any case, a leading dot, blanks,
    // "JPEG" and "TIF" too).
    ImageConvertResult convert(const QString &inputPath, bool lossless, const QString &outputPath, int quality,
                               const QString &targetFormat) const;

    const ConvertCapabilityPolicy &policy() const { return m_policy; }

private:
    ImageConvertResult convertWithNodeAgent() const;

    ConvertCapabilityPolicy m_policy;
    ImageConvertService &m_service;
    std::unique_ptr<AdvancedImageConvertExecutor> m_advancedExecutor;
};
