/*
 * Answers width questions for responsive screens as pure functions of their arguments. The
 * breakpoints 600, 900 and 1200 decide the yes/no answers; proportional sizes are scaled first and
 * clamped afterwards. The two side panel checks work out the clamped panel width and then test
 * whether the primary content and the gap still fit beside it.
 */
#include "core/layout/app_layout_constraints.h"

#include <algorithm>
#include <cmath>

namespace {
// NaN fails every comparison, so it is never compact nor from N.
bool below(double width, double threshold)
{
    return width < threshold;
}
bool from(double width, double threshold)
{
    return width >= threshold;
}
double clampTo(double value, double min, double max)
{
    // The lower bound is applied last, so min wins if it exceeds max, a case std::clamp leaves
    // undefined. A NaN value comes out as min.
    return std::max(min, std::min(value, max));
}
} // namespace

bool AppLayoutConstraints::isCompact(double width)
{
    return below(width, 600);
}

bool AppLayoutConstraints::isMediumOrWider(double width)
{
    return from(width, 900);
}

bool AppLayoutConstraints::isWide(double width)
{
    return from(width, 1200);
}

double AppLayoutConstraints::pagePadding(double width)
{
    return below(width, 600) ? 16 : 24;
}

double AppLayoutConstraints::dialogWidthForWindow(double width)
{
    if (below(width, 600))
        return clampTo(width - 32, 0, width);
    // At 600 this gives 420; the cap of 560 is reached at 800.
    if (below(width, 900))
        return clampTo(0.7 * width, 320, 560);
    // At 900 this gives 540; the cap of 640 is reached at about 1067.
    return clampTo(0.6 * width, 480, 640);
}

double AppLayoutConstraints::proportionalWidth(double width, double factor, double min, double max)
{
    return clampTo(width * factor, min, max);
}

int AppLayoutConstraints::gridCrossAxisCount(double width, int maxCount, double minTileWidth)
{
    // Only whole tiles count: 1000 / 300 gives 3. A width of 250 gives 0, which the clamp below
    // raises to one column.
    const double columns = std::floor(width / minTileWidth);
    return static_cast<int>(clampTo(columns, 1, maxCount));
}

double AppLayoutConstraints::listSidePanelWidth(double width)
{
    return proportionalWidth(width, 0.26, 240, 320);
}

double AppLayoutConstraints::toolSidePanelWidth(double width, double factor, double min, double max)
{
    return proportionalWidth(width, factor, min, max);
}

bool AppLayoutConstraints::canUseToolSidePanel(double width, double gap, double maxSidePanelWidth,
                                               double minSidePanelWidth, double sidePanelWidthFactor)
{
    const double panel = proportionalWidth(width, sidePanelWidthFactor, minSidePanelWidth, maxSidePanelWidth);
    // With the default arguments a width of 900 gives a panel of 300 (270 raised to its minimum),
    // so 860 plus the gap must fit.
    return from(width, 900) && width >= panel + 560 + gap;
}

bool AppLayoutConstraints::canUseAdaptiveSidePanel(double width, double gap, double maxSidePanelWidth,
                                                   double minPrimaryWidth, double minSidePanelWidth,
                                                   double sidePanelWidthFactor)
{
    const double panel = proportionalWidth(width, sidePanelWidthFactor, minSidePanelWidth, maxSidePanelWidth);
    return from(width, 900) && width >= minPrimaryWidth + panel + gap;
}
