/*
 * Names the filters and blurs of the effects tool and bundles one run's settings into a plain
 * value.
 */
#pragma once

#include "features/image_tools/domain/models/image_output_result.h"

#include <QtCore/QString>

#include <optional>

enum class FilterType { none, vintage, sepia, noir, fade, chrome, instant, mono, tonal };
enum class BlurType { gaussian, motion, radial };

/* The defaults change nothing: adjustments are 0, gamma is 1, the filter is none and the border is
   off. The nonzero filterIntensity and borderWidth sit beside those switches. */
struct ImageEffectParameters
{
    QString inputPath = {};
    std::optional<QString> outputPath = std::nullopt;
    QString suffix = {};
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    int hue = 0;
    double gamma = 1.0;
    FilterType filter = FilterType::none;
    int filterIntensity = 100;
    int blur = 0;
    BlurType blurType = BlurType::gaussian;
    int sharpen = 0;
    bool borderEnabled = false;
    int borderWidth = 10;
    quint32 borderColor = 0xFFFFFFFF;
    int borderRadius = 0;
};
