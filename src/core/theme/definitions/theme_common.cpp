/*
 * Builders that fill theme value structs from plain arguments; baseTheme sets only the general
 * fields and the scheme it is given, so text styles, component settings and the optional
 * extensions keep their defaults.
 */
#include "core/theme/definitions/theme_common.h"

TextStyle textStyle(double size, int weight, std::optional<double> letterSpacing, std::optional<QColor> color)
{
    return TextStyle{size, weight, letterSpacing, color};
}

ShapeBorder roundedBorder(double radius, const QColor &color, double width)
{
    return ShapeBorder{radius, BorderSide{color, width}};
}

ThemeData baseTheme(const ColorScheme &scheme)
{
    ThemeData theme;
    theme.useMaterial3 = true;
    theme.colorScheme = scheme;
    theme.scaffoldBackground = QColor::fromRgba(0x00000000);
    theme.comfortableDensity = true;
    theme.fontFallback = themeFontFallback();
    return theme;
}
