/*
 * Decides where one conversion runs and passes local work on to ImageConvertService. convert moves
 * the request to a worker that runs the blocking convertNow, which asks the policy for the route
 * and then for the output format. Another route, or a label with no local format, ends in a
 * failure record before the input is converted.
 */
#include "features/convert/data/services/image_convert_coordinator.h"

#include "core/async/background.h"
#include "features/convert/data/services/convert_advanced_grpc_service.h"
#include "features/convert/data/services/image_convert_service.h"

ImageConvertCoordinator::ImageConvertCoordinator()
    : m_policy(ConvertCapabilityPolicy::forFlavor(AppFlavor::lite))
    , m_service(ImageConvertService::instance())
    , m_advancedExecutor(std::make_unique<GrpcAdvancedImageConvertExecutor>())
{
}

// Defined here because the unique_ptr member needs the executor's full type, which the header only
// forward-declares.
ImageConvertCoordinator::~ImageConvertCoordinator() = default;

const ImageConvertCoordinator &ImageConvertCoordinator::instance()
{
    static const ImageConvertCoordinator coordinator;
    return coordinator;
}

QCoro::Task<ImageConvertResult> ImageConvertCoordinator::convert(ImageConvertRequest request) const
{
    // The worker's closure owns the request, so the strings and the folder handle stay alive while
    // convertNow uses them by reference.
    auto work = runInBackground([this, request = std::move(request)] {
        return convertNow(request.inputPath, request.lossless, request.outputPath, request.quality,
                          request.targetFormat, request.outputFolder);
    });
    ImageConvertResult result = co_await work;
    co_return result;
}

ImageConvertResult ImageConvertCoordinator::convertNow(const QString &inputPath, bool lossless,
                                                       const QString &outputPath, int quality,
                                                       const QString &targetFormat,
                                                       const std::shared_ptr<const OutputFolder> &outputFolder) const
{
    // The route is settled first, so the format lookup below only serves local conversions.
    if (m_policy.routeForImage(inputPath, targetFormat) != ImageConvertRoute::local)
        return convertWithNodeAgent();
    const std::optional<ImageOutputFormat> format = m_policy.localOutputFormat(targetFormat);
    if (!format)
        return ImageConvertResult::failure(QStringLiteral("当前版本不支持该输出格式"));
    return m_service.convert(inputPath, lossless, outputPath, quality, *format, outputFolder);
}

ImageConvertResult ImageConvertCoordinator::convertWithNodeAgent() const
{
    // The channel is never available in this edition, and no node-agent
    // request is defined, so the route always ends here.
    return ImageConvertResult::failure(QStringLiteral("本地处理服务未连接，无法执行高级图片转换"));
}
