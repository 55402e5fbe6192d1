/*
 * Builds the light and dark themes of the minimal family, in which the seed itself drives the
 * accent. Light uses the seed unchanged and dark uses a version moved to a fixed lightness. That
 * accent replaces the scheme's primary and returns in borders, overlays, the rail and the
 * scrollbar. Settings not assigned here keep what baseTheme() gave them, and the extra colour sets
 * are built-in ones that take no seed.
 */
#include "core/theme/definitions/minimal_theme.h"

#include "core/theme/definitions/theme_common.h"
#include "core/theme/tonal_scheme.h"

namespace {

// Holds no colours, so both modes share it.
TextTheme minimalTextTheme()
{
    TextTheme t;
    t.headlineSmall = textStyle(24, 700);
    t.titleLarge = textStyle(22, 700);
    t.titleMedium = textStyle(16, 600, 0.1);
    t.titleSmall = textStyle(14, 600, 0.1);
    t.bodyLarge = textStyle(16, 400);
    t.bodyMedium = textStyle(14, 400, 0.1);
    t.bodySmall = textStyle(12, 400, 0.2);
    t.labelLarge = textStyle(14, 500, 0.1);
    t.labelMedium = textStyle(12, 500, 0.3);
    t.labelSmall = textStyle(11, 500, 0.3);
    return t;
}

// Light and dark differ only in the values; the shape of the theme is one.
ThemeData buildMinimal(const QColor &seed, bool dark)
{
    const QColor accent = dark ? minimalDarkPrimary(seed) : seed;
    ColorScheme scheme = colorSchemeFromSeed(seed, dark ? Brightness::dark : Brightness::light);
    // Replaces the generated primary with the exact accent. This and the overrides below must come
    // before baseTheme(), which is given the finished scheme.
    scheme.primary = accent;
    scheme.secondary = argb(dark ? 0xFFF472B6 : 0xFFEC4899);
    scheme.tertiary = argb(dark ? 0xFFA78BFA : 0xFF8B5CF6);
    scheme.error = argb(0xFFEF4444);
    // The dark surface is translucent at 0.8, while the light one is opaque white.
    scheme.surface = dark ? withOpacity(argb(0xFF0F172A), 0.8) : argb(0xFFFFFFFF);
    scheme.surfaceContainerLow = argb(dark ? 0xFF334155 : 0xFFF0F9FF);

    ThemeData theme = baseTheme(scheme);
    theme.textTheme = minimalTextTheme();
    const QColor white = argb(0xFFFFFFFF);

    theme.appBar.background = QColor::fromRgba(0x00000000);
    theme.appBar.elevation = 0;
    theme.appBar.scrolledUnderElevation = 0;
    theme.appBar.centerTitle = false;
    theme.appBar.title = textStyle(20, 600, {}, argb(dark ? 0xFFFFFFFF : 0xFF0F172A));
    // Dark mode keeps the icon colour from baseTheme().
    if (!dark)
        theme.appBar.iconColor = argb(0xFF334155);

    // Card fills are see-through in both modes, so the background affects how they look.
    theme.card.fill = dark ? withOpacity(argb(0xFF1E293B), 0.6) : withOpacity(white, 0.7);
    theme.card.shadow = withOpacity(accent, dark ? 0.2 : 0.15);
    theme.card.surfaceTint = withOpacity(accent, dark ? 0.08 : 0.05);
    theme.card.elevation = 0;
    theme.card.margin = 0;
    theme.card.shape = roundedBorder(16, withOpacity(white, dark ? 0.1 : 0.5), 1);

    theme.hoverColor = withOpacity(accent, dark ? 0.08 : 0.06);

    InputDecorationSettings &input = theme.inputDecoration;
    input.labelColor = argb(dark ? 0xFF94A3B8 : 0xFF64748B);
    input.hintColor = argb(dark ? 0xFF64748B : 0xFF94A3B8);
    input.contentPadding = QMarginsF(16, 16, 16, 16);
    input.fill = dark ? withOpacity(argb(0xFF1E293B), 0.6) : withOpacity(white, 0.6);
    input.border = roundedBorder(12, withOpacity(white, dark ? 0.1 : 0.5), 1);
    // Copied once border is final. The error border is not set here and stays as baseTheme() left
    // it.
    input.enabledBorder = input.border;
    input.focusedBorder = roundedBorder(12, accent, 2);

    const QMarginsF buttonInset(20, 12, 20, 12);
    theme.raisedButton.background = accent;
    // The dark accent is light, so its label is dark; in light mode the label is white.
    theme.raisedButton.foreground = argb(dark ? 0xFF0F172A : 0xFFFFFFFF);
    theme.raisedButton.padding = buttonInset;
    theme.raisedButton.radius = 10;
    theme.raisedButton.text = textStyle(14, 600);
    theme.raisedButton.elevation = 0;

    // Only shape and text are set, so the colours of filled buttons come from baseTheme().
    theme.filledButton.padding = buttonInset;
    theme.filledButton.radius = 10;
    theme.filledButton.text = textStyle(14, 600);

    theme.outlinedButton.padding = buttonInset;
    theme.outlinedButton.radius = 10;
    // A fixed outline, with no separate border for focus.
    theme.outlinedButton.outline = BorderSide{dark ? withOpacity(white, 0.2) : argb(0xFFCBD5E1), 1};

    theme.textButton.padding = QMarginsF(12, 6, 12, 6);
    theme.textButton.radius = 8;

    theme.chip.background = argb(dark ? 0xFF334155 : 0xFFF1F5F9);
    theme.chip.padding = QMarginsF(12, 12, 12, 12);
    theme.chip.radius = 8;
    theme.chip.label = argb(dark ? 0xFFE2E8F0 : 0xFF475569);

    theme.dialog.background = argb(dark ? 0xFF0F172A : 0xFFFFFFFF);
    theme.dialog.surfaceTint = QColor::fromRgba(0x00000000);
    theme.dialog.shape = roundedBorder(20);
    theme.dialog.title = textStyle(20, 700, {}, argb(dark ? 0xFFF1F5F9 : 0xFF0F172A));

    NavigationRailSettings &rail = theme.navigationRail;
    // Shared by unselected labels and icons, so both change together; the selected ones use the
    // accent.
    const QColor railMuted = argb(dark ? 0xFF94A3B8 : 0xFF64748B);
    // Transparent in light mode, as is the drawer below, so the page behind shows through.
    rail.background = dark ? argb(0xFF0F172A) : QColor::fromRgba(0x00000000);
    rail.unselectedLabel = textStyle(12, 500, {}, railMuted);
    rail.selectedLabel = textStyle(12, 600, {}, accent);
    rail.unselectedIcon = railMuted;
    rail.selectedIcon = accent;
    rail.groupAlignment = -0.9;
    rail.indicator = withOpacity(accent, dark ? 0.2 : 0.1);
    rail.indicatorShape = roundedBorder(12);

    theme.drawerBackground = dark ? argb(0xFF1E293B) : QColor::fromRgba(0x00000000);
    theme.divider = {argb(dark ? 0xFF334155 : 0xFFE2E8F0), 1};
    theme.scrollbar.thumb = withOpacity(accent, dark ? 0.3 : 0.25);

    // These three sets depend on the mode alone, so changing the seed leaves them as they are.
    theme.semanticColors = dark ? SemanticColors::builtInDark() : SemanticColors::builtInLight();
    theme.appVisual = dark ? AppVisualTheme::builtInDark() : AppVisualTheme::builtInLight();
    theme.statusVisual = dark ? StatusVisualTheme::builtInDark() : StatusVisualTheme::builtInLight();
    return theme;
}

} // namespace

QColor minimalDarkPrimary(const QColor &seed)
{
    const QColor hsl = seed.toHsl();
    // Keeps hue, saturation and alpha but sets the lightness to 0.7 whatever it was. The seed
    // 0xFF3B82F6 has a lightness of about 0.6 and becomes lighter, a seed above 0.7 becomes
    // darker, and black turns into a light grey. The result goes back to RGB form.
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), 0.7f, hsl.alphaF()).toRgb();
}

ThemeData buildMinimalLightTheme(const QColor &seed)
{
    return buildMinimal(seed, false);
}

ThemeData buildMinimalDarkTheme(const QColor &seed)
{
    return buildMinimal(seed, true);
}
