#pragma once

#include "core/theme/theme_data.h"

#include <QtGui/QColor>

// Hue, chroma and tone: CAM16 hue and chroma with the CIE L* tone, under the
// default viewing conditions (D65, 200/pi * Y(50)/100 cd/m², grey background).
struct Hct
{
    double hue = 0;
    double chroma = 0;
    double tone = 0;

    static Hct fromColor(const QColor &color);
    // The colour of this hue and tone with the largest chroma up to the asked
    // one that stays inside sRGB.
    QColor toColor() const;
};

// All tones of one hue and chroma.
class TonalPalette final
{
public:
    TonalPalette(double hue, double chroma);
    static TonalPalette fromColor(const QColor &color);

    QColor tone(double tone) const;
    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

private:
    double m_hue;
    double m_chroma;
};

// The seed-based tonal scheme (tonal-spot variant, standard contrast).
ColorScheme colorSchemeFromSeed(const QColor &seed, Brightness brightness);
