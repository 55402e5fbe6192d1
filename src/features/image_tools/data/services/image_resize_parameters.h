#pragma once

#include "features/image_tools/domain/models/image_resize_models.h"

// Target sizes for the resize page: presets, percentages, aspect-locked edits.
class ImageResizeParameters final
{
public:
    ImageResizeParameters() = delete;

    // Throws ArgumentError "未知尺寸预设" for an unknown id.
    static ImageResizeDimensions fromPreset(const QString &id);
    static ImageResizeDimensions fromPercent(int sourceWidth, int sourceHeight, double percent);
    static ImageResizeDimensions fromWidth(double newWidth, int sourceWidth, int sourceHeight, int currentHeight,
                                           bool aspectLocked);
    static ImageResizeDimensions fromHeight(double newHeight, int sourceWidth, int sourceHeight, int currentWidth,
                                            bool aspectLocked);
    // Nearest integer within 1..999,999.
    static int clampDimension(double value);
};
