/*
 * Reads a picture file whole, decodes it shrunk and pairs the image with the size the decoder
 * reports. The coroutine does this on a worker and hands a failure back as text instead of an
 * exception.
 */
#include "features/image_tools/ui/widgets/image_preview_loader.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/raster/raster_decoder.h"

std::optional<LoadedImagePreview> loadImagePreview(const QString &path, int maxSide)
{
    std::optional<RasterPreview> shrunk = RasterDecoder::preview(readWholeFile(path), maxSide);
    if (!shrunk || shrunk->image.isNull())
        return std::nullopt;
    return LoadedImagePreview{std::move(shrunk->image), shrunk->size.width(), shrunk->size.height()};
}

QString imageLoadErrorText(const std::exception_ptr &error)
{
    return exceptionMessage(error);
}

QCoro::Task<ImagePreviewLoad> loadImagePreviewInBackground(QString path, int maxSide)
{
    auto load =
        awaitOutcome(runInBackground([path, maxSide] { return loadImagePreview(path, maxSide); }), imageLoadErrorText);
    Outcome<std::optional<LoadedImagePreview>> loaded = co_await load;
    // Bytes that are no picture still count as success here, so they give an empty preview with an
    // empty error.
    if (!loaded)
        co_return ImagePreviewLoad{std::nullopt, loaded.failure()};
    co_return ImagePreviewLoad{std::move(*loaded), QString()};
}
