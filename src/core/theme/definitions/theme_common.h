#pragma once

#include "core/theme/theme_data.h"

// Pieces both families share.
TextStyle textStyle(double size, int weight, std::optional<double> letterSpacing = {},
                    std::optional<QColor> color = {});
ShapeBorder roundedBorder(double radius, const QColor &color = QColor::fromRgba(0x00000000), double width = 0);
// General settings, font fallback and the empty component defaults.
ThemeData baseTheme(const ColorScheme &scheme);
