/*
 * Measures the colours of a picture on a small copy. analyze() runs analyzeFile() on a worker,
 * which checks and decodes the file, shrinks or enlarges it to a fixed width and walks the visible
 * pixels once. That walk fills a histogram of coarse colour cells and the sums for the statistics;
 * the most frequent cells then become the dominant colours. Ratios and averages are taken over
 * visible pixels, so the walk must have found at least one.
 */
#include "features/image_tools/data/services/image_color_analysis_service.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/file/file_read_budget.h"
#include "core/raster/image_service_support.h"
#include "core/raster/raster_decoder.h"
#include "core/raster/raster_transform.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

std::array<double, 3> rgbToHsl(int r, int g, int b)
{
    const double R = r / 255.0, G = g / 255.0, B = b / 255.0;
    const double max = std::max({R, G, B}), min = std::min({R, G, B});
    const double l = (max + min) / 2;
    // Greys leave here, since d would be zero and is a divisor below.
    if (max == min)
        return {0, 0, l};
    const double d = max - min;
    const double s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    double h;
    // Hue is counted in sixths of a turn. The 6 keeps reds with more blue than green positive:
    // (255, 0, 128) gives (-0.502 + 6) / 6, about 330 degrees.
    if (max == R)
        h = ((G - B) / d + (G < B ? 6 : 0)) / 6;
    else if (max == G)
        h = ((B - R) / d + 2) / 6;
    else
        h = ((R - G) / d + 4) / 6;
    return {h * 360, s, l};
}

ImageColorAnalysisService &ImageColorAnalysisService::instance()
{
    static ImageColorAnalysisService service;
    return service;
}

QString ImageColorAnalysisService::hueName(double h)
{
    // Red spans the wrap at 0 degrees, so it needs both tests; the later tests rely on the earlier
    // ones for their lower bound.
    if (h < 15 || h >= 345)
        return QStringLiteral("红色");
    if (h < 45)
        return QStringLiteral("橙色");
    if (h < 75)
        return QStringLiteral("黄色");
    if (h < 150)
        return QStringLiteral("绿色");
    if (h < 210)
        return QStringLiteral("青色");
    if (h < 270)
        return QStringLiteral("蓝色");
    if (h < 315)
        return QStringLiteral("紫色");
    return QStringLiteral("粉色");
}

QCoro::Task<ImageColorAnalysis> ImageColorAnalysisService::analyze(ImageColorAnalysisRequest request) const
{
    auto work = runInBackground([request] { return analyzeFile(request.path, request.count); });
    co_return co_await work;
}

ImageColorAnalysis ImageColorAnalysisService::analyzeFile(const QString &path, int count)
{
    FileReadBudget::check(path, FileReadBudget::pictureBytes); // a folder or an undecodable name says so
    if (!ImageServiceSupport::inputFileExists(path))
        throw FileSystemError(QStringLiteral("图片文件不存在"), path);
    const std::optional<RasterImage> decoded = RasterDecoder::decodeFile(path);
    if (!decoded)
        throw FormatError(QStringLiteral("无法解析图片: ") + path);
    constexpr int width = 150;
    // At least one row, also for a picture far wider than tall.
    const int height = std::max(1, int(std::lround(double(width) * decoded->height() / decoded->width())));
    // Nearest-neighbour sampling takes existing pixels and mixes no new colours into the
    // histogram.
    const QImage copy = RasterTransform::resizeNearest(decoded->image, width, height);

    std::map<quint32, qint64> cells;
    double saturation = 0, lightness = 0;
    qint64 warm = 0, cool = 0, neutral = 0, visible = 0;
    for (int y = 0; y < copy.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(copy.constScanLine(y));
        for (int x = 0; x < copy.width(); ++x) {
            const QRgb p = row[x];
            // Fully transparent pixels count nowhere; partly transparent ones count in full.
            if (qAlpha(p) == 0)
                continue;
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            // Each channel is floored to a multiple of 32, so (200, 100, 50) lands in cell (192,
            // 96, 32). The cell's lower corner, not its mean, is the colour reported.
            ++cells[quint32((r / 32 * 32) << 16 | (g / 32 * 32) << 8 | (b / 32 * 32))];
            const auto [h, s, l] = rgbToHsl(r, g, b);
            saturation += s;
            lightness += l;
            // Tested before hue, which says little about a nearly grey pixel. Hues of exactly 60
            // and 300 count as cool.
            if (s < 0.1)
                ++neutral;
            else if (h < 60 || h > 300)
                ++warm;
            else
                ++cool;
            ++visible;
        }
    }
    if (visible == 0)
        throw StateError(QStringLiteral("图片没有可分析的可见像素"));

    std::vector<std::pair<quint32, qint64>> sorted(cells.begin(), cells.end());
    // The map yields ascending colour values and the sort is stable, so equally frequent cells
    // keep that order and results are repeatable.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    // At least one colour is kept, which first() below depends on.
    const size_t kept = std::min<size_t>(size_t(std::clamp(count, 1, 512)), sorted.size());
    ImageColorAnalysis result;
    for (size_t i = 0; i < kept; ++i)
        result.colors.append(
            {QColor::fromRgb(QRgb(0xFF000000u | sorted[i].first)), double(sorted[i].second) / visible});

    ColorStats &stats = result.stats;
    stats.averageBrightness = lightness / visible;
    stats.averageSaturation = saturation / visible;
    // Share of the 512 possible cells in use, in percent: 128 cells give 25.
    stats.colorfulness = double(cells.size()) / 512 * 100;
    const QRgb first = result.colors.first().color.rgb();
    stats.dominantHue = hueName(rgbToHsl(qRed(first), qGreen(first), qBlue(first))[0]);
    // A tone must beat both others outright; a tie between warm and cool ends as neutral.
    if (warm > cool && warm > neutral)
        stats.tone = QStringLiteral("暖色调");
    else if (cool > warm && cool > neutral)
        stats.tone = QStringLiteral("冷色调");
    else
        stats.tone = QStringLiteral("中性色调");
    stats.warmRatio = double(warm) / visible;
    stats.coolRatio = double(cool) / visible;
    stats.neutralRatio = double(neutral) / visible;
    return result;
}
