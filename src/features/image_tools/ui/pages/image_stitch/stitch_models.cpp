/*
 * Holds the calculations behind the stitch page, free of widgets: choosing and reordering images,
 * size statistics, text tones, and the step from settings to a layout and from a layout to preview
 * pixels. The layout itself and the match targets come from the domain model's functions; the code
 * here prepares their input and scales their result. Functions take the image list and return a
 * new value, so callers must store what they get back.
 */
#include "features/image_tools/ui/pages/image_stitch/stitch_models.h"

#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/domain/models/image_stitch_models.h"

#include <algorithm>
#include <cmath>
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

// Works on its own copy, and `to` is the place the image has afterwards: moving 0 to 2 in A, B, C,
// D gives B, C, A, D. An index out of range, or equal ones, returns the list unchanged.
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
    // The dereferences below rely on this return, since they need at least one size. The last two
    // values stay optional because they depend on the chosen modes.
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

// A missing background counts as 0.5, which is not above the limit, so it gets the light text;
// white, with a luminance of 1, gets the dark one.
StitchTone stitchToneFor(const std::optional<QColor> &background)
{
    const double luminance = background ? relativeLuminance(*background) : 0.5;
    if (luminance > 0.5)
        return {true, QColor(0, 0, 0, 222), QColor(0, 0, 0, 138), QColor(0, 0, 0, 97)};
    return {false, QColor(Qt::white), QColor(255, 255, 255, 179), QColor(255, 255, 255, 138)};
}

// With a height of 600 the bar is 240 in a wide area and 204 in one narrower than 600. A height of
// 400 in a narrow area would give 136 and is raised to 168.
double stitchPreviewBarHeight(std::optional<double> areaHeight, double areaWidth)
{
    if (!areaHeight)
        return 300;
    const double factor = areaWidth < 600 ? 0.34 : 0.4;
    return std::clamp(*areaHeight * factor, 168.0, 300.0);
}

// Sides and columns are raised to at least 1, so an image of unknown size still takes a place and
// keeps the order of the places in step with the images.
StitchLayout stitchLayoutFor(const QList<StitchImageItem> &images, const StitchSettings &settings)
{
    std::vector<QSize> sizes;
    for (const StitchImageItem &item : images)
        sizes.push_back(QSize(std::max(1, item.width), std::max(1, item.height)));
    return stitchLayout(sizes, stitchDirectionFromSetting(settings.direction), std::max(1, settings.columns),
                        settings.spacing, settings.widthMode, settings.heightMode);
}

// No value means a transparent canvas, which only PNG output without a background colour gets;
// other formats fall back to white.
std::optional<QColor> stitchCanvasFill(const StitchSettings &settings)
{
    if (settings.backgroundColor) {
        QColor opaque = settings.backgroundColor->toRgb();
        opaque.setAlpha(255); // the canvas takes the colour, not its alpha
        return opaque;
    }
    if (settings.outputFormat.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return QColor(Qt::white);
}

QString stitchCanvasStyle(const QString &objectName, const StitchSettings &settings)
{
    const std::optional<QColor> fill = stitchCanvasFill(settings);
    return QStringLiteral("#%1 { background: %2; }")
        .arg(objectName, fill ? fill->name(QColor::HexRgb) : QStringLiteral("transparent"));
}

// Never enlarges. A row 500 high in 400 gives 0.8; a column 1520 wide in 900 with a limit of 760
// gives 0.5. The early return avoids dividing by zero for an empty layout.
double stitchPreviewScale(const StitchLayout &layout, const QString &direction, int width, int height, int maxLine)
{
    if (layout.width < 1 || layout.height < 1)
        return 1;
    const double scale = direction == QLatin1String("horizontal")
                             ? double(std::max(1, height)) / double(layout.height)
                             : double(std::max(1, std::min(width, maxLine))) / double(layout.width);
    return std::min(1.0, scale);
}

// Rounds the edges, not the size, so that neighbours keep a common edge. At 0.5, two places 3 wide
// at 0 and 3 become 0 to 2 and 2 to 3, with no gap or overlap. The sums use 64 bits because a
// position plus a length could exceed an int, and each side keeps at least 1 pixel.
QRect stitchScaledRect(const QRect &place, double scale)
{
    const auto at = [scale](qint64 v) { return int(std::lround(double(v) * scale)); };
    const int left = at(place.x()), top = at(place.y());
    const int right = at(qint64(place.x()) + place.width()), bottom = at(qint64(place.y()) + place.height());
    return {left, top, std::max(1, right - left), std::max(1, bottom - top)};
}

// Rounds like the far edges in stitchScaledRect(), so a place that reaches the layout's edge also
// ends at the scaled one.
QSize stitchScaledSize(const StitchLayout &layout, double scale)
{
    return {std::max(1, int(std::lround(double(layout.width) * scale))),
            std::max(1, int(std::lround(double(layout.height) * scale)))};
}

QColor stitchTertiary(const ThemeData &theme)
{
    return theme.colorScheme.tertiary.isValid() ? theme.colorScheme.tertiary : theme.colorScheme.secondary;
}
