#pragma once

#include "features/image_tools/domain/models/image_output_result.h"

#include <QtCore/QString>

#include <optional>

enum class StitchDirection { horizontal, vertical, grid };

// "StitchDirection.horizontal" and so on.
QString stitchDirectionText(StitchDirection direction);
// The page's "horizontal" / "vertical"; anything else is grid.
StitchDirection stitchDirectionFromSetting(const QString &value);

struct StitchImage
{
    QString path;
    QString name;

    bool operator==(const StitchImage &) const = default;
};

