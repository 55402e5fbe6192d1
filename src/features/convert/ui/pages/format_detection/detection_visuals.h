#pragma once

#include "core/theme/theme_data.h"
#include "features/convert/domain/models/detection_models.h"

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QColor>

class ProviderContainer;

struct CategoryIconInfo
{
    QString icon;
    QColor color;

    bool operator==(const CategoryIconInfo &) const = default;
};

// The icon and colour of a category key ("image", "video", …; others a plain file).
CategoryIconInfo getCategoryIcon(const ThemeData &theme, const QString &category);
// The colour of a result: neutral when unknown, warning for a mismatch, else success.
QColor resultStatusColor(const ThemeData &theme, const DetectionResult &result);

struct TileBorder
{
    QColor color;
    int width = 1;

    bool operator==(const TileBorder &) const = default;
};

// A tile's frame: primary when selected, else by its state.
TileBorder tileBorder(const ThemeData &theme, const DetectionFile &file, bool selected);

// The room between the grid's tiles and the size of a tile's badges.
inline constexpr int kDetectionTileGap = 12;
inline constexpr int kDetectionBadgeSize = 20;

// Where the grid draws a tile in its cell (half the gap to the next tile off
// each side, room for the keyboard's ring also on the first row and column),
// and where a pending file's remove button sits in its tile.
QRect detectionTileIn(const QRect &cell);
QRect detectionRemoveButtonIn(const QRect &tile);

// True when the name ends in a picture extension the grid previews.
bool hasPreviewableExtension(const QString &fileName);

// The category label in the page's language (the service's Chinese label as fallback).
QString categoryLabel(ProviderContainer &container, const QString &category);
// A format name of the detection service ("JPEG 图片") with its words in the
// page's language.
QString formatNameText(ProviderContainer &container, const QString &formatName);
// The filter's label in the page's language.
QString filterText(ProviderContainer &container, DetectionFilterType filter);
