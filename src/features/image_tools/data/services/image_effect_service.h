#pragma once

#include "features/image_tools/domain/models/image_effect_models.h"

#include <QtGui/QImage>

// Colour adjustments, filters, blurs, sharpening and a border, in that
// order, written as a new file. Stateless, thread-safe, blocking: run it on a
// worker. Never throws.
// Pages reach it through imageEffectServiceProvider. Takes a path and plain
// values; no cancel token: a run goes on after its page closes and the file it
// writes stays.
class ImageEffectService final
{
public:
    static ImageEffectService &instance();

    ImageEffectResult applyEffects(const ImageEffectParameters &parameters) const;
    // The pixel work alone, on an RGB32 or ARGB32 picture.
    static QImage process(QImage image, const ImageEffectParameters &parameters);
    // blur 0..100 to a radius 1..20.
    static int blurRadius(int blur);

private:
    ImageEffectService() = default;
};
