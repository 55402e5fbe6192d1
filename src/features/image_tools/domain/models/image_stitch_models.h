#pragma once

#include "features/image_tools/domain/models/image_output_result.h"

#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <optional>
#include <vector>

enum class StitchDirection { horizontal, vertical, grid };

// "StitchDirection.horizontal" and so on.
QString stitchDirectionText(StitchDirection direction);
// The page's "horizontal" / "vertical"; anything else is grid.
StitchDirection stitchDirectionFromSetting(const QString &value);

// The size a matching code picks from pixel sizes: "min" the smallest,
// "max" the largest, "avg" the median (the value at count / 2 of the sorted
// sizes, so the upper middle one for an even count); none for "none" or an
// empty list. The written picture and both previews read it alike.
std::optional<int> stitchMatchTarget(std::vector<int> values, const QString &mode);

// Where each picture lands in the written picture, in its pixels: matched
// sizes applied (each side set exactly, proportions not kept), a row or a
// column centred across, grid cells as large as the widest and the tallest
// picture with each picture at the top left of its cell. The previews draw
// this, scaled.
struct StitchLayout
{
    qint64 width = 0;
    qint64 height = 0;
    QList<QRect> places;

    bool operator==(const StitchLayout &) const = default;
};
// Throws ArgumentError for a grid of fewer than one column.
StitchLayout stitchLayout(const std::vector<QSize> &sizes, StitchDirection direction, int columns, int spacing,
                          const QString &widthMode, const QString &heightMode);

struct StitchImage
{
    QString path;
    QString name;

    bool operator==(const StitchImage &) const = default;
};
