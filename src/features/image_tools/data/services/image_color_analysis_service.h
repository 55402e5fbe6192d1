#pragma once

#include "features/image_tools/domain/models/image_color_analysis.h"

#include <QCoro/QCoroTask>

#include <array>

// Hue in degrees [0, 360), saturation and lightness in [0, 1].
std::array<double, 3> rgbToHsl(int r, int g, int b);

struct ImageColorAnalysisRequest
{
    QString path;
    int count = 8; // how many dominant colours
};

// Dominant colours and colour statistics of a picture, counted on a
// 150-px-wide copy in an 8 x 8 x 8 grid.
// Pages reach it through imageColorAnalysisServiceProvider.
class ImageColorAnalysisService
{
public:
    static ImageColorAnalysisService &instance();

    // analyzeFile on a worker. Nothing stops it: a run goes on to its end
    // after its page closes, and the page drops the result. Virtual so that a
    // test's fake can hold the answer on a FakeClock.
    virtual QCoro::Task<ImageColorAnalysis> analyze(ImageColorAnalysisRequest request) const;
    // Blocking, thread-safe. Throws FileSystemError "图片文件不存在",
    // FormatError "无法解析图片: <path>" or StateError "图片没有可分析的可见像素".
    static ImageColorAnalysis analyzeFile(const QString &path, int count);
    static QString hueName(double degrees);

    virtual ~ImageColorAnalysisService() = default;

protected:
    ImageColorAnalysisService() = default;
};
