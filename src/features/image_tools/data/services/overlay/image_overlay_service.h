#pragma once

#include "features/image_tools/domain/models/overlay_image.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

struct ImageOverlayRequest
{
    QString decodeFailedMessage; // the failure text for a layer that is no picture
    QString position;
    QList<OverlayImage> layers; // index 0 the base
    QString outputDir;
    QString suffix;
};

// Lays pictures over a base and writes the composition.
// Pages reach it through imageOverlayServiceProvider.
class ImageOverlayService final
{
public:
    static ImageOverlayService &instance();

    // OverlayActions::doOverlay on a worker: answers the path written and
    // throws what it raises. Nothing stops it: a run goes on after its page
    // closes and the file it writes stays.
    QCoro::Task<QString> compose(ImageOverlayRequest request) const;

private:
    ImageOverlayService() = default;
};
