#pragma once

#include "features/image_tools/domain/models/image_output_result.h"

#include <QtCore/QString>

#include <optional>

// Where a mark goes; the pages keep it as its spec's key.
enum class WatermarkPosition {
    center,
    topLeft,
    topCenter,
    topRight,
    middleLeft,
    middleRight,
    bottomLeft,
    bottomCenter,
    bottomRight,
    tile,
};

// "WatermarkPosition.bottomRight" and so on (log lines).
QString watermarkPositionText(WatermarkPosition position);

struct WatermarkPositionSpec
{
    QString key;
    int horizontalAnchor = 0; // -1 start edge, 0 centre, 1 end edge
    int verticalAnchor = 0;

    bool operator==(const WatermarkPositionSpec &) const = default;
};

// From the image's top-left corner to the mark's top-left corner.
struct WatermarkOffset
{
    int x = 0;
    int y = 0;

    bool operator==(const WatermarkOffset &) const = default;
};

// The anchors shared by the service and the pages' previews.
class WatermarkLayout final
{
public:
    WatermarkLayout() = delete;

    static WatermarkPositionSpec specFor(WatermarkPosition position);
    // Exact, case-sensitive key match; anything else is bottomRight.
    static WatermarkPosition parseKey(const QString &key);
    // Margins apply from the anchored edge; the mark never starts left of or
    // above the image.
    static WatermarkOffset offsetFor(int imageWidth, int imageHeight, int markWidth, int markHeight, int marginX,
                                     int marginY, WatermarkPosition position);
};
