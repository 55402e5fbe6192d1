/*
 * Defines the shell's providers: sidebar choice, layout metrics, visit recorder and window theme.
 */
#include "features/shell/presentation/providers/shell_providers.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

bool systemPrefersDarkAppearance()
{
    // Evaluated once, on the first call, which needs an existing application object and the
    // system's palette still in place. Lightness runs from 0 to 255.
    static const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return dark;
}

const NotifierProvider<NavExpandedNotifier> navExpandedProvider;
const NotifierProvider<AppShellLayoutMetricsNotifier> appShellLayoutMetricsProvider;
const Provider<RouteVisitRecorder> routeVisitRecorderProvider{[](Ref &ref) -> RouteVisitRecorder {
    TelemetryReporter *reporter = ref.watch(telemetryReporterProvider);
    return [reporter](TelemetryRouteId routeId) { fireAndForget(reporter->visitRoute(routeId)); };
}};
const Provider<bool> systemDarkAppearanceProvider{[](Ref &) { return systemPrefersDarkAppearance(); }};
// Watching all four inputs recomputes the theme when one changes.
const Provider<ThemeData> appThemeDataProvider{[](Ref &ref) {
    return AppTheme::themeFor(ref.watch(themeFamilyProvider), ref.watch(themeSeedColorProvider),
                              ref.watch(themeModeProvider), ref.watch(systemDarkAppearanceProvider));
}};
