#pragma once

#include "features/image_tools/domain/models/image_color_analysis.h"

#include <array>

// Hue in degrees [0, 360), saturation and lightness in [0, 1].
std::array<double, 3> rgbToHsl(int r, int g, int b);

// Dominant colours and colour statistics of a picture, counted on a
// 150-px-wide copy in an 8 x 8 x 8 grid. Stateless, thread-safe, blocking:
// run it on a worker.
// Pages reach it through imageColorAnalysisServiceProvider (a step). Takes a
// path and a colour count; no cancel token: a run goes on to its end after its
// page closes, and the page drops the result.
class ImageColorAnalysisService final
{
public:
    static ImageColorAnalysisService &instance();

    // Throws FileSystemError "图片文件不存在", FormatError "无法解析图片: <path>"
    // or StateError "图片没有可分析的可见像素".
    ImageColorAnalysis analyze(const QString &path, int count) const;
    static QString hueName(double degrees);

private:
    ImageColorAnalysisService() = default;
};
