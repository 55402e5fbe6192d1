#pragma once

#include "features/image_tools/domain/models/image_output_result.h"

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

struct StitchImage
{
    QString path;
    QString name;

    bool operator==(const StitchImage &) const = default;
};

