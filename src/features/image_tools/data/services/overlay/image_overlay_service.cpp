/*
 * Runs the blocking overlay composition on a background worker and hands its result to the
 * awaiting caller; the lambda holds its own copy of the request, so the work does not depend on
 * the caller's.
 */
#include "features/image_tools/data/services/overlay/image_overlay_service.h"

#include "core/async/background.h"
#include "features/image_tools/data/services/overlay/overlay_actions.h"

ImageOverlayService &ImageOverlayService::instance()
{
    static ImageOverlayService service;
    return service;
}

QCoro::Task<QString> ImageOverlayService::compose(ImageOverlayRequest request) const
{
    auto work = runInBackground([request] {
        return OverlayActions::doOverlay(request.decodeFailedMessage, request.position, request.layers,
                                         request.outputDir, request.suffix);
    });
    co_return co_await work;
}
