#pragma once

#include "core/async/uncaught_error.h"
#include "core/state/providers.h"
#include "core/telemetry/telemetry_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_providers.h"
#include "features/shell/presentation/models/route_telemetry_tracker.h"

#include <optional>

// The user's explicit sidebar choice while the application runs; none
// follows the window width.
class NavExpandedNotifier final : public Notifier<std::optional<bool>>
{
public:
    std::optional<bool> build() override { return std::nullopt; }
    bool toggle(bool current)
    {
        setState(!current);
        return !current;
    }
};

extern const NotifierProvider<NavExpandedNotifier> navExpandedProvider;

struct AppShellLayoutMetrics
{
    double contentLeftInset = 0.0;

    bool operator==(const AppShellLayoutMetrics &) const = default;
};

class AppShellLayoutMetricsNotifier final : public Notifier<AppShellLayoutMetrics>
{
public:
    AppShellLayoutMetrics build() override { return {}; }
    void updateContentLeftInset(double value) { setState(AppShellLayoutMetrics{value}); }
};

extern const NotifierProvider<AppShellLayoutMetricsNotifier> appShellLayoutMetricsProvider;

// Where page visits go: usage telemetry, never awaited. Tests override it.
extern const Provider<RouteVisitRecorder> routeVisitRecorderProvider;

// Whether the system asked for a dark appearance when the process started
// (read before the application's palette replaces the system's).
bool systemPrefersDarkAppearance();

extern const Provider<bool> systemDarkAppearanceProvider;

// The theme the window is drawn with: the chosen family, seed and mode.
extern const Provider<ThemeData> appThemeDataProvider;
