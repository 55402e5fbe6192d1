/*
 * Describes the extra visual values of a theme as plain records that can be compared, copied and
 * blended, with helpers for colours and status shades. A caller gets a record through
 * ThemeDataVisualX or a built-in factory, then may call lerp with a pointer to a second record to
 * animate between two themes. Interaction states are bit flags that focusBorderFor reads to choose
 * an edge. Field order is part of the contract, because the records are built from positional
 * value lists.
 */
#pragma once

#include <QtGui/QColor>

#include <optional>
#include <vector>

// A forward declaration is enough, since the lookups take the theme only by reference.
class ThemeData;

// A border edge: colour and width, solid, drawn inside the shape's edge.
struct BorderSide
{
    // The defaults describe no visible edge: fully transparent and zero wide.
    QColor color = QColor::fromRgba(0x00000000);
    double width = 0;

    bool operator==(const BorderSide &) const = default;
};

// Linear ARGB interpolation, channel by channel.
QColor lerpColor(const QColor &a, const QColor &b, double t);
// Neither lerp function limits t, though lerpColor limits the resulting channels.
double lerpNumber(double a, double b, double t);
// Sets the alpha from a fraction of 1, discarding the alpha the colour had.
QColor withOpacity(const QColor &color, double opacity);
QColor argb(quint32 value);

// Inserting or reordering a field means changing both built-in palettes and lerp in step. All
// fields are QColor, so a mismatch would compile and only show as wrong colours.
struct SemanticColors
{
    QColor textPrimary;
    QColor textSecondary;
    QColor textTertiary;
    QColor surfaceMuted;
    QColor surfaceSubtle;
    QColor border;
    QColor divider;

    static SemanticColors builtInLight();
    static SemanticColors builtInDark();
    // A null other gives a copy of this record.
    SemanticColors lerp(const SemanticColors *other, double t) const;
    bool operator==(const SemanticColors &) const = default;
};

// Each status group runs base colour, text on the container, container, border. Warning adds a
// strong container before its border, and neutral has just a base and a container.
struct StatusVisualTheme
{
    QColor success;
    QColor onSuccessContainer;
    QColor successContainer;
    QColor successBorder;
    QColor info;
    QColor onInfoContainer;
    QColor infoContainer;
    QColor infoBorder;
    QColor warning;
    QColor onWarningContainer;
    QColor warningContainer;
    QColor warningContainerStrong;
    QColor warningBorder;
    QColor error;
    QColor onErrorContainer;
    QColor errorContainer;
    QColor errorBorder;
    QColor neutral;
    QColor neutralContainer;

    static StatusVisualTheme builtInLight();
    static StatusVisualTheme builtInDark();
    StatusVisualTheme lerp(const StatusVisualTheme *other, double t) const;
    bool operator==(const StatusVisualTheme &) const = default;
};

struct AppVisualTheme
{
    QColor shellGradientStart;
    QColor shellGradientMiddle;
    QColor shellGradientEnd;
    QColor contentPanelBackground;
    QColor contentPanelBorder;
    QColor statusBarBackground;
    QColor shellDivider;
    QColor resizeHandle;
    QColor resizeHandleActive;

    static AppVisualTheme builtInLight();
    static AppVisualTheme builtInDark();
    // Returns a fresh vector of the three stops, in order from start to end.
    std::vector<QColor> shellGradientColors() const;
    AppVisualTheme lerp(const AppVisualTheme *other, double t) const;
    bool operator==(const AppVisualTheme &) const = default;
};

// Interaction states a border rule looks at.
enum class InteractionState {
    // Each state has its own bit, so a set of them fits in one unsigned value: hovered with
    // focused is 0x3.
    hovered = 0x1,
    focused = 0x2,
    pressed = 0x4,
    dragged = 0x8,
    selected = 0x10,
    disabled = 0x20,
    error = 0x40,
};
using InteractionStates = unsigned;
// The result is unsigned, not InteractionState, so a third state cannot be chained with this
// operator and has to be cast first.
constexpr InteractionStates operator|(InteractionState a, InteractionState b)
{
    return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}

// There is no built-in set for this record, and its number fields start at zero, so a default one
// has a focus ring of no width.
struct DesktopInteractionTheme
{
    QColor focusRing;
    QColor selectedBackground;
    QColor selectedBorder;
    QColor inactiveForeground;
    double hoverOpacity = 0;
    double pressedOpacity = 0;
    double focusRingWidth = 0;
    double focusRingGap = 0;

    // With the default arguments, a control without focus gets a transparent edge of zero width.
    BorderSide focusBorderFor(InteractionStates states, const QColor &unfocusedColor = QColor::fromRgba(0x00000000),
                              double unfocusedWidth = 0) const;
    DesktopInteractionTheme lerp(const DesktopInteractionTheme *other, double t) const;
    bool operator==(const DesktopInteractionTheme &) const = default;
};

// Material-style shade tables of the four status base colours.
class StatusColors final
{
public:
    // The class is a namespace for static functions and is not meant to be instantiated.
    StatusColors() = delete;

    static QColor success();
    static QColor error();
    static QColor warning();
    static QColor neutral();
    // A shade of the neutral status colour.
    static QColor shade(int level);
    // A shade of the table picked by base; other bases use the neutral table.
    static QColor shadeOf(const QColor &base, int level);
};

// Lookups on a theme record, with built-in values for a theme without them.
class ThemeDataVisualX final
{
public:
    ThemeDataVisualX() = delete;

    static SemanticColors semantic(const ThemeData &theme);
    static StatusVisualTheme statusVisual(const ThemeData &theme);
    static AppVisualTheme visual(const ThemeData &theme);
    // Empty when the theme has no interaction record.
    static std::optional<DesktopInteractionTheme> interaction(const ThemeData &theme);
};
