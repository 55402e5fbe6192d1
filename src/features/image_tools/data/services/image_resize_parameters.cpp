/*
 * Computes target sizes for the resize page as width, height and percentage. Every computed side
 * passes through clampDimension, so it stays usable as a size; presets come from a fixed table and
 * are returned as they are.
 */
#include "features/image_tools/data/services/image_resize_parameters.h"

#include "base/errors.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamped to 10..200 like fromPercent, but only the figure: a width of 9600 from a 1920 source
// reports 200 and stays 9600.
double percentOf(int value, int source)
{
    if (source < 1)
        return 100;
    return std::clamp(double(value) / source * 100, 10.0, 200.0);
}

} // namespace

int ImageResizeParameters::clampDimension(double value)
{
    // NaN passes through std::clamp unchanged, and converting it to int is undefined. Infinities
    // need no such test, as the clamp bounds them.
    if (std::isnan(value))
        return 1;
    return int(std::clamp(std::round(value), 1.0, 999999.0));
}

ImageResizeDimensions ImageResizeParameters::fromPreset(const QString &id)
{
    static const struct
    {
        const char *id;
        int width, height;
    } presets[] = {{"hd", 1280, 720},  {"fhd", 1920, 1080},    {"2k", 2560, 1440},
                   {"4k", 3840, 2160}, {"square", 1080, 1080}, {"avatar", 400, 400}};
    for (const auto &preset : presets) {
        if (id == QLatin1String(preset.id))
            return {preset.width, preset.height, 100};
    }
    throw ArgumentError(QStringLiteral("未知尺寸预设"));
}

ImageResizeDimensions ImageResizeParameters::fromPercent(int sourceWidth, int sourceHeight, double percent)
{
    // The clamped value is used and returned: 5 percent of 1920 x 1080 counts as 10 and gives 192
    // x 108.
    const double p = std::clamp(percent, 10.0, 200.0);
    return {clampDimension(std::round(sourceWidth * p / 100)), clampDimension(std::round(sourceHeight * p / 100)), p};
}

ImageResizeDimensions ImageResizeParameters::fromWidth(double newWidth, int sourceWidth, int sourceHeight,
                                                       int currentHeight, bool aspectLocked)
{
    const int width = clampDimension(newWidth);
    // Typing 1280 for a 1920 x 1080 source gives 1080 * 1280 / 1920 = 720. The product is formed
    // in double because it could overflow an int.
    const int height = aspectLocked && sourceWidth > 0 ? clampDimension(double(sourceHeight) * width / sourceWidth)
                                                       : clampDimension(currentHeight);
    return {width, height, percentOf(width, sourceWidth)};
}

ImageResizeDimensions ImageResizeParameters::fromHeight(double newHeight, int sourceWidth, int sourceHeight,
                                                        int currentWidth, bool aspectLocked)
{
    const int height = clampDimension(newHeight);
    // Mirrors fromWidth, with the percentage measured on the height, the side that was edited.
    const int width = aspectLocked && sourceHeight > 0 ? clampDimension(double(sourceWidth) * height / sourceHeight)
                                                       : clampDimension(currentWidth);
    return {width, height, percentOf(height, sourceHeight)};
}
