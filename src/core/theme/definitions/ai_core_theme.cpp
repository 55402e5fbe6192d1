/*
 * Builds the light and dark themes of the aiCore family from a single routine with a dark flag. A
 * colour scheme is generated from the seed and most of its roles are then overwritten with fixed
 * colours, so the seed shows only in the roles left alone. The base theme made from that scheme is
 * refined part by part: text, inputs, buttons, chips, navigation and the extra colour sets.
 * Several colours are repeated as literals in more than one place and have to be changed together.
 */
#include "core/theme/definitions/ai_core_theme.h"

#include "core/theme/definitions/theme_common.h"
#include "core/theme/tonal_scheme.h"

namespace {

// Value pairs: light first, then dark.
struct Pair
{
    quint32 light;
    quint32 dark;
    // The parameter hides the member of the same name, hence this->dark for the colour and plain
    // dark for the choice.
    QColor of(bool dark) const { return argb(dark ? this->dark : light); }
};

// Values are matched by position. The first two colours repeat primary and primaryContainer from
// aiCoreScheme(), so a change there needs the same change here.
DesktopInteractionTheme interactionFor(bool dark)
{
    if (dark)
        return {argb(0xFF7C8CFF), argb(0xFF202A67), argb(0xFF4B5BB0), argb(0xFF75809E), 0.1, 0.16, 2, 2};
    return {argb(0xFF5364C8), argb(0xFFDDE2FF), argb(0xFFA7B1E8), argb(0xFF708098), 0.08, 0.14, 2, 2};
}

ColorScheme aiCoreScheme(const QColor &seed, bool dark)
{
    // The generated scheme supplies a value for the roles that the list below does not touch.
    ColorScheme c = colorSchemeFromSeed(seed, dark ? Brightness::dark : Brightness::light);
    // Captures dark once, so that each line below only names a role and its light and dark values.
    // The colours carry alpha in the top byte: the scrim goes from 0x66 (102/255, 40%) in light to
    // 0xCC (204/255, 80%) in dark.
    const auto set = [dark](QColor &role, Pair pair) { role = pair.of(dark); };
    set(c.primary, {0xFF5364C8, 0xFF7C8CFF});
    set(c.onPrimary, {0xFFFFFFFF, 0xFF070B1C});
    set(c.primaryContainer, {0xFFDDE2FF, 0xFF202A67});
    set(c.onPrimaryContainer, {0xFF26347E, 0xFFDCE1FF});
    set(c.secondary, {0xFF8F4FB8, 0xFFB765FF});
    set(c.onSecondary, {0xFFFFFFFF, 0xFF160522});
    set(c.secondaryContainer, {0xFFF0DCFA, 0xFF392052});
    set(c.onSecondaryContainer, {0xFF5D2E78, 0xFFF1D9FF});
    set(c.tertiary, {0xFF087EA7, 0xFF35C4FF});
    set(c.onTertiary, {0xFFFFFFFF, 0xFF00131D});
    set(c.tertiaryContainer, {0xFFCFEFFC, 0xFF073B53});
    set(c.onTertiaryContainer, {0xFF07536D, 0xFFC7F0FF});
    set(c.surface, {0xFFF9FBFF, 0xFF080D1A});
    set(c.surfaceDim, {0xFFDDE5F1, 0xFF050914});
    set(c.surfaceBright, {0xFFFFFFFF, 0xFF202A40});
    set(c.surfaceContainerLowest, {0xFFFFFFFF, 0xFF030611});
    set(c.surfaceContainerLow, {0xFFF2F6FD, 0xFF0C1324});
    set(c.surfaceContainer, {0xFFEBF1FA, 0xFF11192C});
    set(c.surfaceContainerHigh, {0xFFE2EAF6, 0xFF17213A});
    set(c.surfaceContainerHighest, {0xFFD8E2F0, 0xFF202B46});
    set(c.onSurface, {0xFF17213B, 0xFFF4F7FF});
    set(c.onSurfaceVariant, {0xFF52617F, 0xFFAAB5D1});
    set(c.outline, {0xFF8B9AB8, 0xFF425073});
    set(c.outlineVariant, {0xFFC5D1E4, 0xFF273252});
    set(c.error, {0xFFC83257, 0xFFFF668A});
    set(c.onError, {0xFFFFFFFF, 0xFF23000A});
    set(c.errorContainer, {0xFFFFD9E2, 0xFF5A1730});
    set(c.onErrorContainer, {0xFF7D1834, 0xFFFFD9E1});
    set(c.shadow, {0xFF17213B, 0xFF00030C});
    set(c.scrim, {0x6610182C, 0xCC00020A});
    // Primary, secondary and tertiary are fixed by now, so a different seed does not change the
    // accents of this family.
    return c;
}

// Shared by light and dark, as it sets sizes and weights but no colours.
TextTheme aiCoreTextTheme()
{
    TextTheme t;
    t.headlineSmall = textStyle(24, 700);
    t.titleLarge = textStyle(22, 700);
    t.titleMedium = textStyle(16, 600);
    t.titleSmall = textStyle(14, 600);
    t.bodyLarge = textStyle(16, 400);
    t.bodyMedium = textStyle(14, 400);
    t.bodySmall = textStyle(12, 400);
    t.labelLarge = textStyle(14, 600);
    t.labelMedium = textStyle(12, 500);
    t.labelSmall = textStyle(11, 500);
    return t;
}

// Order matters here: the scheme must be complete before baseTheme() receives it, and the settings
// below must follow baseTheme() so that they replace its values.
ThemeData buildAiCore(const QColor &seed, bool dark)
{
    const ColorScheme scheme = aiCoreScheme(seed, dark);
    ThemeData theme = baseTheme(scheme);
    theme.textTheme = aiCoreTextTheme();
    const QColor primary = scheme.primary;
    const QColor secondary = scheme.secondary;
    const DesktopInteractionTheme interaction = interactionFor(dark);
    // The states form a bit set, so one state is cast to its bit and 0 stands for no state at all.
    const InteractionStates focused = static_cast<unsigned>(InteractionState::focused);
    // Two borders worked out in advance, the first for the focused state and the second for no
    // state.
    const StateBorderRule focusSide{interaction.focusBorderFor(focused), interaction.focusBorderFor(0)};
    // Outlined buttons share the focused border but pass the scheme's outline colour and a width
    // of 1 for the unfocused one, so their edge stays visible without focus.
    const StateBorderRule outlinedSide{interaction.focusBorderFor(focused),
                                       interaction.focusBorderFor(0, scheme.outline, 1)};
    // The same pair as outlineVariant in the scheme, used below for cards, inputs, chips and
    // dialogs.
    const QColor border = Pair{0xFFC5D1E4, 0xFF273252}.of(dark);

    // Overlays are a little stronger in dark than in light.
    theme.hoverColor = withOpacity(primary, dark ? 0.1 : 0.08);
    theme.focusColor = withOpacity(primary, dark ? 0.16 : 0.13);
    theme.highlightColor = withOpacity(secondary, dark ? 0.1 : 0.08);

    const QColor titleColor = Pair{0xFF17213B, 0xFFF4F7FF}.of(dark);
    // Fully transparent, so whatever lies behind the app bar shows through.
    theme.appBar.background = QColor::fromRgba(0x00000000);
    theme.appBar.foreground = titleColor;
    theme.appBar.title = textStyle(20, 600, {}, titleColor);

    // No single scheme role matches this pair: the light value equals surface, the dark one
    // surfaceContainer.
    theme.card.fill = Pair{0xFFF9FBFF, 0xFF11192C}.of(dark);
    theme.card.shadow = withOpacity(primary, dark ? 0.18 : 0.12);
    theme.card.surfaceTint = withOpacity(primary, dark ? 0.04 : 0.025);
    theme.card.shape = roundedBorder(8, border, 1);

    // A reference, so the assignments below write straight into the theme.
    InputDecorationSettings &input = theme.inputDecoration;
    input.labelColor = Pair{0xFF52617F, 0xFFAAB5D1}.of(dark);
    input.hintColor = Pair{0xFF8290AA, 0xFF6F7B9C}.of(dark);
    input.contentPadding = QMarginsF(14, 13, 14, 13);
    input.fill = Pair{0xFFFFFFFF, 0xFF0C1324}.of(dark);
    input.border = roundedBorder(8, border, 1);
    // Copied after border is set; moving this line up would copy the earlier value.
    input.enabledBorder = input.border;
    // Focus is shown by both colour and width, 2 against 1 for the other borders.
    input.focusedBorder = roundedBorder(8, primary, 2);
    input.errorBorder = roundedBorder(8, scheme.error, 1);

    // One minimum size for the button kinds below, so they keep a common smallest area whatever
    // their padding.
    const QSizeF minSize(44, 44);
    ButtonSettings filled;
    filled.background = primary;
    filled.foreground = scheme.onPrimary;
    filled.padding = QMarginsF(18, 12, 18, 12);
    filled.radius = 8;
    filled.text = textStyle(14, 700);
    filled.minimumSize = minSize;
    filled.side = focusSide;
    theme.filledButton = filled;
    // Raised buttons start as a full copy of the filled ones and differ only in the elevation set
    // next. Changes to filled must come before these copies to reach both.
    theme.raisedButton = filled;
    theme.raisedButton.elevation = 0;

    theme.outlinedButton.foreground = Pair{0xFF35458E, 0xFFDCE1FF}.of(dark);
    theme.outlinedButton.padding = QMarginsF(18, 12, 18, 12);
    theme.outlinedButton.radius = 8;
    theme.outlinedButton.minimumSize = minSize;
    // Takes the rule with the visible resting edge; the other button kinds use focusSide.
    theme.outlinedButton.side = outlinedSide;

    theme.textButton.foreground = Pair{0xFF4555AF, 0xFFAEB8FF}.of(dark);
    theme.textButton.padding = QMarginsF(12, 8, 12, 8);
    theme.textButton.radius = 6;
    theme.textButton.minimumSize = minSize;
    theme.textButton.side = focusSide;

    ButtonSettings icon;
    icon.minimumSize = minSize;
    icon.foreground = Pair{0xFF26347E, 0xFFDCE1FF}.of(dark);
    // Focus and hover repeat the theme-wide opacities above, while highlight is stronger than the
    // theme's: 0.16 against 0.1 in dark, 0.14 against 0.08 in light.
    icon.focusColor = withOpacity(primary, dark ? 0.16 : 0.13);
    icon.hoverColor = withOpacity(primary, dark ? 0.1 : 0.08);
    icon.highlightColor = withOpacity(secondary, dark ? 0.16 : 0.14);
    icon.side = focusSide;
    theme.iconButton = icon;

    theme.chip.background = Pair{0xFFF0F4FB, 0xFF17213A}.of(dark);
    theme.chip.disabled = Pair{0xFFE9EDF4, 0xFF11182A}.of(dark);
    theme.chip.selected = Pair{0xFFDDE2FF, 0xFF27336F}.of(dark);
    theme.chip.padding = QMarginsF(10, 10, 10, 10);
    // A plain border that does not change with focus, unlike the button sides.
    theme.chip.side = BorderSide{border, 1};
    theme.chip.radius = 6;
    theme.chip.label = Pair{0xFF43516F, 0xFFD5DCF0}.of(dark);
    theme.chip.secondaryLabel = Pair{0xFF26347E, 0xFFF0F2FF}.of(dark);

    theme.dialog.background = Pair{0xFFF9FBFF, 0xFF11192C}.of(dark);
    theme.dialog.shape = roundedBorder(8, border, 1);
    theme.dialog.title = textStyle(20, 700, {}, titleColor);

    NavigationRailSettings &rail = theme.navigationRail;
    rail.background = Pair{0xFFF2F6FD, 0xFF070B17}.of(dark);
    rail.unselectedLabel = textStyle(12, 500, {}, Pair{0xFF66748E, 0xFF7E89A7}.of(dark));
    rail.selectedLabel = textStyle(12, 600, {}, Pair{0xFF26347E, 0xFFDCE1FF}.of(dark));
    // The same pair as the last colour in interactionFor().
    rail.unselectedIcon = Pair{0xFF708098, 0xFF75809E}.of(dark);
    rail.selectedIcon = Pair{0xFF4555AF, 0xFF9AA7FF}.of(dark);
    // The fill repeats primaryContainer and the edge below repeats the third colour of
    // interactionFor(), so the selected entry matches the interaction colours.
    rail.indicator = Pair{0xFFDDE2FF, 0xFF202A67}.of(dark);
    rail.indicatorShape = roundedBorder(8, Pair{0xFFA7B1E8, 0xFF4B5BB0}.of(dark), 1);

    // Kept equal to the rail background, so drawer and rail look alike.
    theme.drawerBackground = Pair{0xFFF2F6FD, 0xFF070B17}.of(dark);
    theme.divider = {Pair{0xFFD9E2F0, 0xFF1A2440}.of(dark), 1};
    theme.scrollbar.thumb = withOpacity(primary, dark ? 0.42 : 0.34);

    // Colours are passed by position, so inserting or swapping one shifts the meaning of those
    // after it. The first two repeat onSurface and onSurfaceVariant, the third the input hint and
    // the last the divider.
    theme.semanticColors = SemanticColors{Pair{0xFF17213B, 0xFFF4F7FF}.of(dark), Pair{0xFF52617F, 0xFFAAB5D1}.of(dark),
                                          Pair{0xFF8290AA, 0xFF6F7B9C}.of(dark), Pair{0xFFE9F0FB, 0xFF11182A}.of(dark),
                                          Pair{0xFFF6F9FF, 0xFF0A1020}.of(dark), Pair{0xFFCBD7EA, 0xFF253052}.of(dark),
                                          Pair{0xFFD9E2F0, 0xFF1A2440}.of(dark)};
    // The first three colours are opaque and the other six carry their own alpha, which often
    // differs between the modes: 0xB8 is about 72% in light where its dark partner 0x3D is about
    // 24%.
    theme.appVisual = AppVisualTheme{Pair{0xFFE8F2FF, 0xFF030714}.of(dark), Pair{0xFFF0EEFF, 0xFF0A1230}.of(dark),
                                     Pair{0xFFF8FBFF, 0xFF050817}.of(dark), Pair{0xF7F9FBFF, 0xE6080D1A}.of(dark),
                                     Pair{0xB8B9C8E4, 0x3D627CFF}.of(dark), Pair{0xF2F4F8FF, 0xE6070B17}.of(dark),
                                     Pair{0x8FAAB9D6, 0x335C74E8}.of(dark), Pair{0x335D6F9A, 0x245F73D9}.of(dark),
                                     Pair{0xCC5364C8, 0xCC8B7CFF}.of(dark)};
    // Also by position, in runs of one hue: four greens, four blues, five ambers, four reds and
    // two greys. Each run opens with opaque colours and ends with translucent ones, such as 0x1F
    // (about 12%) in light and 0x26 (about 15%) in dark. The first red repeats the scheme's error
    // colour.
    theme.statusVisual = StatusVisualTheme{Pair{0xFF087F68, 0xFF35E6B1}.of(dark), Pair{0xFF065A4B, 0xFFB9FFE9}.of(dark),
                                           Pair{0x1F0BAE8B, 0x2635E6B1}.of(dark), Pair{0x520BAE8B, 0x6635E6B1}.of(dark),
                                           Pair{0xFF1769AA, 0xFF55C8FF}.of(dark), Pair{0xFF164D7A, 0xFFC8EEFF}.of(dark),
                                           Pair{0x1F2D8CD2, 0x2655C8FF}.of(dark), Pair{0x522D8CD2, 0x6655C8FF}.of(dark),
                                           Pair{0xFFA15C00, 0xFFFFC857}.of(dark), Pair{0xFF754300, 0xFFFFE6A8}.of(dark),
                                           Pair{0x24E99A24, 0x26FFC857}.of(dark), Pair{0x38E99A24, 0x3DFFC857}.of(dark),
                                           Pair{0x59D98514, 0x66FFC857}.of(dark), Pair{0xFFC83257, 0xFFFF668A}.of(dark),
                                           Pair{0xFF8F243E, 0xFFFFC1CF}.of(dark), Pair{0x1FD94A6D, 0x26FF4D78}.of(dark),
                                           Pair{0x52D94A6D, 0x66FF4D78}.of(dark), Pair{0xFF708098, 0xFF75809E}.of(dark),
                                           Pair{0x1F708098, 0x2675809E}.of(dark)};
    // The same object that produced the button borders above, so both stay in step.
    theme.desktopInteraction = interaction;
    return theme;
}

} // namespace

ThemeData buildAiCoreLightTheme(const QColor &seed)
{
    return buildAiCore(seed, false);
}

ThemeData buildAiCoreDarkTheme(const QColor &seed)
{
    return buildAiCore(seed, true);
}
