#include "features/image_tools/ui/pages/image_stitch/stitch_models.h"

#include "features/image_tools/domain/models/image_stitch_models.h"
#include "features/image_tools/ui/widgets/image_tool_style.h"

#include <algorithm>
#include <vector>

QList<StitchImageItem> selectedStitchImages(const QList<StitchImageItem> &images)
{
    QList<StitchImageItem> selected;
    for (const StitchImageItem &item : images) {
        if (item.isSelected)
            selected << item;
    }
    return selected;
}

QList<StitchImageItem> movedStitchImage(QList<StitchImageItem> images, int from, int to)
{
    if (from < 0 || from >= images.size() || to < 0 || to >= images.size() || from == to)
        return images;
    const StitchImageItem item = images.takeAt(from);
    images.insert(to, item);
    return images;
}

namespace {

std::vector<int> sizesOf(const QList<StitchImageItem> &images, bool widths)
{
    std::vector<int> values;
    for (const StitchImageItem &item : images)
        values.push_back(widths ? item.width : item.height);
    return values;
}

} // namespace

std::optional<StitchSizeStats> stitchSizeStats(const QList<StitchImageItem> &images, const QString &widthMode,
                                               const QString &heightMode)
{
    if (images.isEmpty())
        return std::nullopt;
    const std::vector<int> widths = sizesOf(images, true);
    const std::vector<int> heights = sizesOf(images, false);
    const auto median = QStringLiteral("avg");
    return StitchSizeStats{*stitchMatchTarget(widths, QStringLiteral("min")),
                           *stitchMatchTarget(widths, QStringLiteral("max")),
                           *stitchMatchTarget(widths, median),
                           *stitchMatchTarget(heights, QStringLiteral("min")),
                           *stitchMatchTarget(heights, QStringLiteral("max")),
                           *stitchMatchTarget(heights, median),
                           stitchMatchTarget(widths, widthMode),
                           stitchMatchTarget(heights, heightMode)};
}

StitchTone stitchToneFor(const std::optional<QColor> &background)
{
    const double luminance = background ? relativeLuminance(*background) : 0.5;
    if (luminance > 0.5)
        return {true, QColor(0, 0, 0, 222), QColor(0, 0, 0, 138), QColor(0, 0, 0, 97)};
    return {false, QColor(Qt::white), QColor(255, 255, 255, 179), QColor(255, 255, 255, 138)};
}

double stitchPreviewBarHeight(std::optional<double> areaHeight, double areaWidth)
{
    if (!areaHeight)
        return 300;
    const double factor = areaWidth < 600 ? 0.34 : 0.4;
    return std::clamp(*areaHeight * factor, 168.0, 300.0);
}

std::optional<int> stitchDialogTarget(const QList<StitchImageItem> &images, const QString &mode, bool widths)
{
    const std::optional<int> target = stitchMatchTarget(sizesOf(images, widths), mode);
    if (!target)
        return std::nullopt;
    return std::clamp(*target, 50, 600);
}

QColor stitchTertiary(const ThemeData &theme)
{
    return theme.colorScheme.tertiary.isValid() ? theme.colorScheme.tertiary : theme.colorScheme.secondary;
}
