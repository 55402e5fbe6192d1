#pragma once

#include "core/raster/raster_filters.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <array>

// One Gaussian blur with decal edges; sigmas in logical pixels.
struct EffectsBlurPass
{
    double sigmaX = 0;
    double sigmaY = 0;

    bool operator==(const EffectsBlurPass &) const = default;
};

// The preview's blur: one pass, or two with the inner one first.
struct EffectsBlurFilter
{
    QList<EffectsBlurPass> passes;

    bool isNone() const;
    bool operator==(const EffectsBlurFilter &) const = default;
};

// What the effects editor's preview draws the picture through, built from the
// page's values: a colour matrix, then a blur. Pure; the saved picture is made
// by ImageEffectService from the same values and differs in the ways the
// matrices cannot show (sharpening is a contrast boost here, gamma an offset).
class EffectsFilterUtils final
{
public:
    EffectsFilterUtils() = delete;

    // "none" shows the colour adjustments; any other filter shows itself
    // (or, with sharpening, only the contrast boost) and ignores them.
    static ColorMatrix buildColorFilter(const QString &filter, double brightness, double contrast,
                                        double filterIntensity, double gamma, double hue, double saturation,
                                        double sharpenAmount);
    static EffectsBlurFilter buildBlurFilter(const QString &blurType, double blurAmount);

    static ColorMatrix buildColorAdjustMatrix(double brightness, double contrast, double gamma, double hue,
                                              double saturation, double sharpenAmount);
    // The 3x3 block of a hue turn with cosine c and sine s, row-major.
    static std::array<double, 9> buildHueRotationMatrix(double c, double s);
    static ColorMatrix buildFilterMatrix(const QString &filter, double intensity);
    static ColorMatrix buildFilterMatrixWithSharpen(const QString &filter, double sharpenAmount);
};
