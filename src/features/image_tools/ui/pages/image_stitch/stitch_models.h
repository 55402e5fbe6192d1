#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/domain/models/image_stitch_models.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

// One picture of the stitch page, in stitch order.
struct StitchImageItem
{
    QString path;
    QString name;
    int width = 0;
    int height = 0;
    bool isSelected = true;

    bool operator==(const StitchImageItem &) const = default;
};

// Every setting of the stitch page, as the page holds it.
struct StitchSettings
{
    QString direction = QStringLiteral("horizontal");
    int columns = 2;
    int spacing = 10;
    // None is transparent.
    std::optional<QColor> backgroundColor = QColor(Qt::white);
    QString widthMode = QStringLiteral("none");
    QString heightMode = QStringLiteral("none");
    QString outputDir;
    QString outputFormat = QStringLiteral("jpg");
    int quality = 90;

    bool operator==(const StitchSettings &) const = default;
};

QList<StitchImageItem> selectedStitchImages(const QList<StitchImageItem> &images);
// The list after the item at `from` moved onto the item at `to`.
QList<StitchImageItem> movedStitchImage(QList<StitchImageItem> images, int from, int to);

// The size statistics of the selected pictures, as the panel shows them.
struct StitchSizeStats
{
    int minWidth = 0;
    int maxWidth = 0;
    int medianWidth = 0;
    int minHeight = 0;
    int maxHeight = 0;
    int medianHeight = 0;
    std::optional<int> targetWidth;
    std::optional<int> targetHeight;

    bool operator==(const StitchSizeStats &) const = default;
};

// None without pictures.
std::optional<StitchSizeStats> stitchSizeStats(const QList<StitchImageItem> &images, const QString &widthMode,
                                               const QString &heightMode);

// Text and icon greys over a preview background: dark on a light one
// (WCAG relative luminance above 0.5), light otherwise; transparent counts
// as 0.5, so it takes the light tone.
struct StitchTone
{
    bool light = false;
    QColor primary;
    QColor secondary;
    QColor tertiary;
};
StitchTone stitchToneFor(const std::optional<QColor> &background);

// The preview bar's height for the working area (unbounded: none).
double stitchPreviewBarHeight(std::optional<double> areaHeight, double areaWidth);
// The written picture's layout for these pictures (in order) and settings.
StitchLayout stitchLayoutFor(const QList<StitchImageItem> &images, const StitchSettings &settings);
// What the written picture shows between the pictures: the background, or
// white in a JPEG without one; none (transparent) in a PNG without one.
std::optional<QColor> stitchCanvasFill(const StitchSettings &settings);
// The fill of a preview block, as a style sheet rule for the named widget.
QString stitchCanvasStyle(const QString &objectName, const StitchSettings &settings);
// The scale of a preview of the written picture: its height fitted for a
// row, its width (at most maxLine) for a column or a grid; never enlarged.
double stitchPreviewScale(const StitchLayout &layout, const QString &direction, int width, int height, int maxLine);
// A box of the layout at that scale, its edges rounded, so neighbours keep
// the written gap in proportion.
QRect stitchScaledRect(const QRect &place, double scale);
QSize stitchScaledSize(const StitchLayout &layout, double scale);

// The tertiary tone that marks chosen tiles, drop places and drags.
QColor stitchTertiary(const ThemeData &theme);
