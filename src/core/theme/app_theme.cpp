/*
 * Names the two theme families and turns a family, a seed colour and a mode into a finished theme.
 * The mode and the system's appearance settle on light or dark first, then the family picks the
 * builder. Each family test looks for aiCore and sends other values to minimal.
 */
#include "core/theme/app_theme.h"

#include "core/theme/definitions/ai_core_theme.h"
#include "core/theme/definitions/minimal_theme.h"
#include "core/theme/theme_data.h"

QString appThemeFamilyName(AppThemeFamily family)
{
    return family == AppThemeFamily::aiCore ? QStringLiteral("aiCore") : QStringLiteral("minimal");
}

QString appThemeFamilyToString(AppThemeFamily family)
{
    return QStringLiteral("AppThemeFamily.") + appThemeFamilyName(family);
}

QColor defaultThemeSeedColor()
{
    return QColor::fromRgba(0xFF3B82F6);
}

ThemeData AppTheme::lightThemeFor(AppThemeFamily family, const QColor &seed)
{
    return family == AppThemeFamily::aiCore ? buildAiCoreLightTheme(seed) : buildMinimalLightTheme(seed);
}

ThemeData AppTheme::darkThemeFor(AppThemeFamily family, const QColor &seed)
{
    return family == AppThemeFamily::aiCore ? buildAiCoreDarkTheme(seed) : buildMinimalDarkTheme(seed);
}

ThemeData AppTheme::themeFor(AppThemeFamily family, const QColor &seed, ThemeMode mode, bool systemIsDark)
{
    // The system's appearance counts only in system mode: light mode stays light on a dark system.
    const bool dark = mode == ThemeMode::dark || (mode == ThemeMode::system && systemIsDark);
    return dark ? darkThemeFor(family, seed) : lightThemeFor(family, seed);
}
