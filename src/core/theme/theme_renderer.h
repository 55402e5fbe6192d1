#pragma once

#include <QtCore/QString>
#include <QtGui/QPalette>

class QStyle;
class ThemeData;

// Turns a theme record into what Qt Widgets draw with: a palette and one
// application style sheet over the Fusion style. Buttons pick their look by
// the "variant" property: filled, danger, outlined, text.
class ThemeRenderer final
{
public:
    ThemeRenderer() = delete;

    // Fusion, with check box frames drawn from the text colour: Fusion
    // darkens the window colour for them, which vanishes on dark themes.
    static QStyle *createStyle();
    static bool isThemeStyle(const QStyle *style);
    static QPalette palette(const ThemeData &theme);
    static QString styleSheet(const ThemeData &theme);
    // The keyboard ring of a filled button, for a button with a sheet of its
    // own (which hides the application's): `focused` selects its focused
    // state. The fill draws back from a ring in the ring colour, as on every
    // filled button of the application's sheet.
    static QString filledFocusRing(const ThemeData &theme, const QString &focused);
    // The same for a round button of `diameter` filled with `fill`: a fill
    // clipped to the padding keeps no gap on a circle, so the fill is a disc
    // that stops short of the ring.
    static QString roundFilledFocusRing(const ThemeData &theme, const QString &focused, const QColor &fill,
                                        int diameter);
    // The keyboard ring of a button or segment that draws its own outline
    // (or none) with a sheet of its own: a border of the ring's width and
    // colour in its `focused` state.
    static QString outlinedFocusRing(const ThemeData &theme, const QString &focused);
    static QColor focusRingColor(const ThemeData &theme);
};
