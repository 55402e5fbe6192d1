#pragma once

#include <QtGui/QColor>

class ThemeData;

ThemeData buildMinimalLightTheme(const QColor &seed);
ThemeData buildMinimalDarkTheme(const QColor &seed);
// The dark accent: the seed with its HSL lightness set to 0.7.
QColor minimalDarkPrimary(const QColor &seed);
