/*
 * Value types that together describe a theme: small structs for colours, text, borders and
 * components, gathered in ThemeData. A theme is copied and compared as a whole, and an empty
 * optional records that the theme gives no value of its own. ThemeContextX::of returns a reference
 * to the applied theme, which apply() overwrites in place, so code that needs the earlier colours
 * must keep a copy, as apply() does to restyle from the old theme to the new one.
 */
#pragma once

#include "core/theme/theme_extensions.h"

#include <QtCore/QMarginsF>
#include <QtCore/QSizeF>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <optional>

enum class Brightness { light, dark };

// The colour roles of a theme, named as the screens use them.
struct ColorScheme
{
    // Not derived from the colours: a dark scheme has to set this itself, or isDark() answers
    // false however dark its surface is.
    Brightness brightness = Brightness::light;
    // A role left unset is an invalid QColor, which is not the same as a transparent one.
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor primaryFixed, primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor secondaryFixed, secondaryFixedDim, onSecondaryFixed, onSecondaryFixedVariant;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceDim, surfaceBright;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor onSurfaceVariant, outline, outlineVariant, shadow, scrim;
    QColor inverseSurface, onInverseSurface, inversePrimary, surfaceTint;

    bool isDark() const { return brightness == Brightness::dark; }
    bool operator==(const ColorScheme &) const = default;
};

// Text settings without a font family; ThemeContextX::textCss turns size and weight into a style
// sheet.
struct TextStyle
{
    // Written as pixels by textCss.
    double size = 14;
    int weight = 400;
    std::optional<double> letterSpacing;
    // textCss does not read this; its caller passes the colour as an argument.
    std::optional<QColor> color;

    bool operator==(const TextStyle &) const = default;
};

struct TextTheme
{
    TextStyle headlineSmall, titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;

    bool operator==(const TextTheme &) const = default;
};

// A rounded-rectangle outline: radius and one side on every edge.
struct ShapeBorder
{
    double radius = 0;
    BorderSide side;

    bool operator==(const ShapeBorder &) const = default;
};

// Border of a control by state: the focused side, else the unfocused one.
struct StateBorderRule
{
    BorderSide focused;
    BorderSide unfocused;

    // Tests the focused bit alone, so focused combined with other states still gives the focused
    // side.
    BorderSide resolve(InteractionStates states) const;
    bool operator==(const StateBorderRule &) const = default;
};

struct AppBarSettings
{
    // A valid, fully transparent colour, unlike a default-built QColor, which is invalid.
    QColor background = QColor::fromRgba(0x00000000);
    std::optional<QColor> foreground;
    double elevation = 0;
    double scrolledUnderElevation = 0;
    bool centerTitle = false;
    TextStyle title;
    std::optional<QColor> iconColor;

    bool operator==(const AppBarSettings &) const = default;
};

struct CardSettings
{
    QColor fill;
    QColor shadow;
    QColor surfaceTint;
    double elevation = 0;
    double margin = 0;
    ShapeBorder shape;

    bool operator==(const CardSettings &) const = default;
};

struct InputDecorationSettings
{
    QColor labelColor;
    QColor hintColor;
    bool floatingLabelAuto = true;
    bool floatingLabelAtStart = true;
    bool dense = false;
    QMarginsF contentPadding;
    bool collapsed = false;
    QColor fill;
    ShapeBorder border;
    ShapeBorder enabledBorder;
    ShapeBorder focusedBorder;
    // Optional, unlike the other borders, so a theme without an error border differs from one
    // whose error border is a default ShapeBorder.
    std::optional<ShapeBorder> errorBorder;
    bool alignLabelWithHint = false;

    bool operator==(const InputDecorationSettings &) const = default;
};

// One button kind (raised, filled, outlined, text, icon).
struct ButtonSettings
{
    // Optionals here keep "not set" apart from a real value: an empty elevation is not an
    // elevation of 0.
    std::optional<QColor> background;
    std::optional<QColor> foreground;
    QMarginsF padding;
    double radius = 0;
    std::optional<TextStyle> text;
    std::optional<double> elevation;
    std::optional<QSizeF> minimumSize;
    // One side whatever the state, whereas the rule in side chooses by focus. The struct allows
    // both to be set and gives neither precedence.
    std::optional<BorderSide> outline;
    std::optional<StateBorderRule> side;
    std::optional<QColor> focusColor;
    std::optional<QColor> hoverColor;
    std::optional<QColor> highlightColor;

    bool operator==(const ButtonSettings &) const = default;
};

struct ChipSettings
{
    QColor background;
    std::optional<QColor> disabled;
    std::optional<QColor> selected;
    QMarginsF padding;
    std::optional<BorderSide> side;
    double radius = 0;
    QColor label;
    std::optional<QColor> secondaryLabel;

    bool operator==(const ChipSettings &) const = default;
};

struct DialogSettings
{
    QColor background;
    QColor surfaceTint = QColor::fromRgba(0x00000000);
    ShapeBorder shape;
    TextStyle title;

    bool operator==(const DialogSettings &) const = default;
};

struct NavigationRailSettings
{
    QColor background;
    TextStyle unselectedLabel;
    TextStyle selectedLabel;
    QColor unselectedIcon;
    QColor selectedIcon;
    double groupAlignment = -0.9;
    QColor indicator;
    ShapeBorder indicatorShape;

    bool operator==(const NavigationRailSettings &) const = default;
};

struct DividerSettings
{
    QColor color;
    double thickness = 1;

    bool operator==(const DividerSettings &) const = default;
};

struct ScrollbarSettings
{
    bool thumbVisible = true;
    double thickness = 8;
    // Half the default thickness of 8, which is what fully round ends need; a different thickness
    // needs a matching radius to keep that shape.
    double radius = 4;
    QColor thumb;
    QColor track = QColor::fromRgba(0x00000000);
    QColor trackBorder = QColor::fromRgba(0x00000000);
    bool interactive = true;

    bool operator==(const ScrollbarSettings &) const = default;
};

// One complete theme: scheme, text, components and the visual extensions.
// Pure data; ThemeRenderer turns it into what the widgets draw with.
class ThemeData final
{
public:
    bool useMaterial3 = true;
    ColorScheme colorScheme;
    QColor scaffoldBackground = QColor::fromRgba(0x00000000);
    bool comfortableDensity = true;
    // Empty in a default-built theme; baseTheme fills it from themeFontFallback().
    QStringList fontFallback;
    TextTheme textTheme;

    // Has no empty state as the two colours below do; until it is set it holds an invalid colour.
    QColor hoverColor;
    std::optional<QColor> focusColor;
    std::optional<QColor> highlightColor;

    AppBarSettings appBar;
    CardSettings card;
    InputDecorationSettings inputDecoration;
    ButtonSettings raisedButton;
    ButtonSettings filledButton;
    ButtonSettings outlinedButton;
    ButtonSettings textButton;
    // Optional as a whole, while the other button kinds are present in every theme and leave
    // single fields empty instead.
    std::optional<ButtonSettings> iconButton;
    ChipSettings chip;
    DialogSettings dialog;
    NavigationRailSettings navigationRail;
    QColor drawerBackground;
    DividerSettings divider;
    ScrollbarSettings scrollbar;

    // The extensions are empty until a theme's builder sets them; baseTheme leaves them so.
    std::optional<SemanticColors> semanticColors;
    std::optional<AppVisualTheme> appVisual;
    std::optional<StatusVisualTheme> statusVisual;
    std::optional<DesktopInteractionTheme> desktopInteraction;

    Brightness brightness() const { return colorScheme.brightness; }
    // Compares member by member, so a new field takes part without further code as long as its
    // type has an equality operator. QColor equality also looks at the colour model: an HSL colour
    // and an RGB colour that look alike compare unequal.
    bool operator==(const ThemeData &) const = default;
};

// The CJK-friendly fallback list both families use.
QStringList themeFontFallback();
