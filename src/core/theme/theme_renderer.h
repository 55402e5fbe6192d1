#pragma once

#include <QtCore/QString>
#include <QtGui/QPalette>

class ThemeData;

// Turns a theme record into what Qt Widgets draw with: a palette and one
// application style sheet over the Fusion style. Buttons pick their look by
// the "variant" property: filled, danger, outlined, text.
class ThemeRenderer final
{
public:
    ThemeRenderer() = delete;

    static QPalette palette(const ThemeData &theme);
    static QString styleSheet(const ThemeData &theme);
};
