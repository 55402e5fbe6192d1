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
};
