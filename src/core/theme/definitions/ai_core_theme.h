/*
 * Builds the light and dark aiCore themes from a seed.
 */
#pragma once

#include <QtGui/QColor>

class ThemeData;

ThemeData buildAiCoreLightTheme(const QColor &seed);
ThemeData buildAiCoreDarkTheme(const QColor &seed);
