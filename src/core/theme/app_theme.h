#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>

class ThemeData;

enum class AppThemeFamily { minimal, aiCore };

// The follow-the-system, light or dark choice; stored by position.
enum class ThemeMode { system, light, dark };

QString appThemeFamilyName(AppThemeFamily family);     // "minimal", "aiCore"
QString appThemeFamilyToString(AppThemeFamily family); // "AppThemeFamily.minimal"

// The seed colour of the whole run.
QColor defaultThemeSeedColor();

class AppTheme final
{
public:
    AppTheme() = delete;

    static ThemeData lightThemeFor(AppThemeFamily family, const QColor &seed);
    static ThemeData darkThemeFor(AppThemeFamily family, const QColor &seed);
    // The one of the two that the mode picks, given the system's appearance.
    static ThemeData themeFor(AppThemeFamily family, const QColor &seed, ThemeMode mode, bool systemIsDark);
};
