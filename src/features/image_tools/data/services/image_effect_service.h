#pragma once

#include "features/image_tools/domain/models/image_effect_models.h"

#include <QCoro/QCoroTask>
#include <QtGui/QImage>

// Colour adjustments, filters, blurs, sharpening and a border, in that
// order, written as a new file.
// Pages reach it through imageEffectServiceProvider.
class ImageEffectService final
{
public:
    static ImageEffectService &instance();

    // On a worker; a failure is thrown (AppException with the failure text).
    // Nothing stops it: a run goes on after its page closes and the file it
    // writes stays.
    QCoro::Task<ImageEffectResult> applyEffects(ImageEffectParameters parameters) const;
    // The blocking work: thread-safe, never throws (a failure is a record).
    static ImageEffectResult applyToFile(const ImageEffectParameters &parameters);
    // The pixel work alone, on an RGB32 or ARGB32 picture.
    static QImage process(QImage image, const ImageEffectParameters &parameters);
    // blur 0..100 to a radius 1..20.
    static int blurRadius(int blur);

private:
    ImageEffectService() = default;
};
