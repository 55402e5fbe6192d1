#include "features/image_tools/ui/widgets/image_preview_loader.h"

#include "core/async/background.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_transform.h"
#include "core/utils/errors.h"

#include <algorithm>
#include <cmath>

std::optional<LoadedImagePreview> loadImagePreview(const QString &path, int maxSide)
{
    const std::optional<RasterImage> decoded = RasterDecoder::decodeFile(path);
    if (!decoded || decoded->image.isNull())
        return std::nullopt;
    LoadedImagePreview preview{decoded->image, decoded->width(), decoded->height()};
    const int side = std::max(preview.width, preview.height);
    if (side > maxSide) {
        const double scale = double(maxSide) / side;
        preview.image = RasterTransform::resizeLinear(decoded->image, std::max(1, int(std::lround(preview.width * scale))),
                                                      std::max(1, int(std::lround(preview.height * scale))));
    }
    return preview;
}

QString imageLoadErrorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return {};
}

QCoro::Task<ImagePreviewLoad> loadImagePreviewInBackground(QString path, int maxSide)
{
    ImagePreviewLoad result;
    try {
        auto load = runInBackground([path, maxSide] { return loadImagePreview(path, maxSide); });
        result.preview = co_await load;
    } catch (...) {
        result.error = imageLoadErrorText(std::current_exception());
    }
    co_return result;
}
