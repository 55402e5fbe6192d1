/*
 * Plain values describing a picture's colours: single colours with their ratios, and figures for
 * the picture as a whole.
 */
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

struct ColorInfo
{
    QColor color; // the cell's colour, opaque
    double ratio = 0;

    bool operator==(const ColorInfo &) const = default;
};

struct ColorStats
{
    double averageBrightness = 0;
    double averageSaturation = 0;
    double colorfulness = 0;
    QString dominantHue;
    QString tone;
    double warmRatio = 0;
    double coolRatio = 0;
    double neutralRatio = 0;

    // Doubles are compared exactly, without a tolerance, so nearly equal analyses count as
    // different.
    bool operator==(const ColorStats &) const = default;
};

struct ImageColorAnalysis
{
    QList<ColorInfo> colors;
    ColorStats stats;

    bool operator==(const ImageColorAnalysis &) const = default;
};
