/*
 * Maps watermark positions to names, keys and anchors, and works out where a mark starts in an
 * image. One table serves all lookups: positions are found by enum value or by key, and both
 * searches fall back to bottom right. offsetFor() takes the anchors from there and solves each
 * axis separately through along().
 */
#include "features/image_tools/domain/models/watermark_layout.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

struct Entry
{
    WatermarkPosition position;
    const char *name;
    const char *key;
    int horizontal;
    int vertical;
};

// Tile has the same anchors as center, so offsetFor() gives a centred start for it; repeating the
// mark is not done here.
constexpr std::array<Entry, 10> entries{{
    {WatermarkPosition::center, "center", "center", 0, 0},
    {WatermarkPosition::topLeft, "topLeft", "top_left", -1, -1},
    {WatermarkPosition::topCenter, "topCenter", "top_center", 0, -1},
    {WatermarkPosition::topRight, "topRight", "top_right", 1, -1},
    {WatermarkPosition::middleLeft, "middleLeft", "middle_left", -1, 0},
    {WatermarkPosition::middleRight, "middleRight", "middle_right", 1, 0},
    {WatermarkPosition::bottomLeft, "bottomLeft", "bottom_left", -1, 1},
    {WatermarkPosition::bottomCenter, "bottomCenter", "bottom_center", 0, 1},
    {WatermarkPosition::bottomRight, "bottomRight", "bottom_right", 1, 1},
    {WatermarkPosition::tile, "tile", "tile", 0, 0},
}};

const Entry &entryFor(WatermarkPosition position)
{
    for (const Entry &entry : entries)
        if (entry.position == position)
            return entry;
    // The index is tied to the table's order: a row inserted before this one would change the
    // fallback.
    return entries[8]; // bottomRight
}

// Start of the mark on one axis. Image side 1000, mark 200 and margin 20 give 20, 400 and 780 for
// anchors -1, 0 and 1; the centre ignores the margin.
int along(int anchor, int imageSide, int markSide, int margin)
{
    // A mark larger than the image leaves no room, so it starts at 0. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp requires.
    const int maxStart = std::clamp(imageSide - markSide, 0, std::max(imageSide, 0));
    int start = margin;
    if (anchor == 0)
        start = (imageSide - markSide) / 2; // C++ division truncates toward zero
    else if (anchor == 1)
        start = imageSide - markSide - margin;
    // Catches margins too large for the image: with 800 free, a margin of 900 starts at 800 from
    // the start edge and at 0 from the end edge.
    return std::clamp(start, 0, maxStart);
}

} // namespace

QString watermarkPositionText(WatermarkPosition position)
{
    return QStringLiteral("WatermarkPosition.") + QLatin1String(entryFor(position).name);
}

WatermarkPositionSpec WatermarkLayout::specFor(WatermarkPosition position)
{
    const Entry &entry = entryFor(position);
    return {QString::fromLatin1(entry.key), entry.horizontal, entry.vertical};
}

WatermarkPosition WatermarkLayout::parseKey(const QString &key)
{
    for (const Entry &entry : entries)
        if (key == QLatin1String(entry.key))
            return entry.position;
    return WatermarkPosition::bottomRight;
}

WatermarkOffset WatermarkLayout::offsetFor(int imageWidth, int imageHeight, int markWidth, int markHeight, int marginX,
                                           int marginY, WatermarkPosition position)
{
    const WatermarkPositionSpec spec = specFor(position);
    return {along(spec.horizontalAnchor, imageWidth, markWidth, marginX),
            along(spec.verticalAnchor, imageHeight, markHeight, marginY)};
}
