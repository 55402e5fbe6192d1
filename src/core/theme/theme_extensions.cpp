/*
 * Supplies the colour arithmetic, the built-in light and dark palettes, the status shade tables
 * and the lookups that choose a theme's visual values. Each record's lerp sends its fields through
 * lerpColor or lerpNumber and returns a new record, leaving both inputs unchanged.
 * ThemeDataVisualX takes the record a theme carries, or else the built-in one that matches the
 * brightness of its colour scheme. The records are filled by position, so the value lists here
 * must keep the field order of the header. The shade tables are built on first use and only read
 * afterwards.
 */
#include "core/theme/theme_extensions.h"

#include "core/theme/theme_data.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>

// The top byte is alpha, and fromRgba keeps it, while the QColor constructor taking a QRgb would
// ignore it. For example, 0x1A10B981 gives alpha 26, red 16, green 185 and blue 129.
QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

// t is not clamped, so values outside 0 to 1 extrapolate: from 10 to 20 with t 1.5 gives 25.
double lerpNumber(double a, double b, double t)
{
    return a + (b - a) * t;
}

QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    // Rounds to the nearest whole channel, halves away from zero: 0 to 255 at t 0.5 is 127.5 and
    // becomes 128. The clamp matters when t lies outside 0 to 1, because QColor treats a channel
    // outside 0 to 255 as an invalid colour.
    auto channel = [t](int x, int y) { return std::clamp(static_cast<int>(std::lround(lerpNumber(x, y, t))), 0, 255); };
    // Alpha is blended apart from the colour channels, without premultiplying. Halfway from
    // transparent black to opaque white is therefore 128 in all four channels, a half-transparent
    // grey.
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

QColor withOpacity(const QColor &color, double opacity)
{
    QColor c = color;
    // The opacity replaces the colour's own alpha instead of scaling it: 0.5 gives alpha 128 even
    // when the input was already translucent. Values below 0 or above 1 end at 0 or 255.
    c.setAlpha(std::clamp(static_cast<int>(std::lround(opacity * 255.0)), 0, 255));
    return c;
}

SemanticColors SemanticColors::builtInLight()
{
    // Values go to the fields in declaration order, textPrimary first and divider last. Border and
    // divider are separate fields that start with the same colour, here and in the dark set.
    return {argb(0xFF0F172A), argb(0xFF475569), argb(0xFF94A3B8), argb(0xFFF1F5F9),
            argb(0xFFF8FAFC), argb(0xFFE2E8F0), argb(0xFFE2E8F0)};
}

SemanticColors SemanticColors::builtInDark()
{
    // Muted text a little lighter than slate 400, so it keeps 4.5:1 on the raised surfaces.
    return {argb(0xFFF1F5F9), argb(0xFFA3B0C2), argb(0xFF64748B), argb(0xFF1E293B),
            argb(0xFF0F172A), argb(0xFF334155), argb(0xFF334155)};
}

SemanticColors SemanticColors::lerp(const SemanticColors *other, double t) const
{
    // With nothing to blend towards, the record comes back unchanged whatever t is.
    if (!other)
        return *this;
    const SemanticColors &o = *other;
    // clang-format off
    return {lerpColor(textPrimary, o.textPrimary, t),   lerpColor(textSecondary, o.textSecondary, t),
            lerpColor(textTertiary, o.textTertiary, t), lerpColor(surfaceMuted, o.surfaceMuted, t),
            lerpColor(surfaceSubtle, o.surfaceSubtle, t), lerpColor(border, o.border, t),
            lerpColor(divider, o.divider, t)};
    // clang-format on
}

StatusVisualTheme StatusVisualTheme::builtInLight()
{
    // The order is four values for success, four for info, five for warning, four for error and
    // two for neutral; warning has the extra strong container. Containers and borders are
    // translucent, so the surface below shows through: 0x1A is alpha 26, about 10 percent, and
    // 0x4D is 77, about 30 percent.
    return {argb(0xFF047857), argb(0xFF065F46), argb(0x1A10B981), argb(0x4D10B981), argb(0xFF2563EB),
            argb(0xFF1E3A8A), argb(0x1A3B82F6), argb(0x4D3B82F6), argb(0xFFF59E0B), argb(0xFF78350F),
            argb(0x14F59E0B), argb(0x29F59E0B), argb(0x4DF59E0B), argb(0xFFDC2626), argb(0xFF991B1B),
            argb(0x1AEF4444), argb(0x4DEF4444), argb(0xFF64748B), argb(0x1A64748B)};
}

StatusVisualTheme StatusVisualTheme::builtInDark()
{
    // Most tints are stronger than in the light set: the success container rises from 0x1A to 0x26
    // and its border from 0x4D to 0x66. The two warning containers keep the light values.
    return {argb(0xFF34D399), argb(0xFFA7F3D0), argb(0x2610B981), argb(0x6610B981), argb(0xFF60A5FA),
            argb(0xFFBFDBFE), argb(0x263B82F6), argb(0x663B82F6), argb(0xFFFBBF24), argb(0xFFFDE68A),
            argb(0x14F59E0B), argb(0x29F59E0B), argb(0x66FBBF24), argb(0xFFF87171), argb(0xFFFECACA),
            argb(0x26EF4444), argb(0x66EF4444), argb(0xFF94A3B8), argb(0x2694A3B8)};
}

StatusVisualTheme StatusVisualTheme::lerp(const StatusVisualTheme *other, double t) const
{
    if (!other)
        return *this;
    const StatusVisualTheme &o = *other;
    auto l = [t](const QColor &a, const QColor &b) { return lerpColor(a, b, t); };
    // A new field needs an entry here at the same position as in the struct. Leaving out the last
    // one would still compile and give a default, invalid QColor.
    return {l(success, o.success),
            l(onSuccessContainer, o.onSuccessContainer),
            l(successContainer, o.successContainer),
            l(successBorder, o.successBorder),
            l(info, o.info),
            l(onInfoContainer, o.onInfoContainer),
            l(infoContainer, o.infoContainer),
            l(infoBorder, o.infoBorder),
            l(warning, o.warning),
            l(onWarningContainer, o.onWarningContainer),
            l(warningContainer, o.warningContainer),
            l(warningContainerStrong, o.warningContainerStrong),
            l(warningBorder, o.warningBorder),
            l(error, o.error),
            l(onErrorContainer, o.onErrorContainer),
            l(errorContainer, o.errorContainer),
            l(errorBorder, o.errorBorder),
            l(neutral, o.neutral),
            l(neutralContainer, o.neutralContainer)};
}

AppVisualTheme AppVisualTheme::builtInLight()
{
    // The three gradient stops are opaque and the other six colours are translucent layers over
    // them. The active resize handle is the idle black with more alpha, 0x61 against 0x14.
    return {argb(0xFFE0F2FE), argb(0xFFF3E8FF), argb(0xFFFCE7F3), argb(0x66FFFFFF), argb(0x33FFFFFF),
            argb(0x33FFFFFF), argb(0x1A000000), argb(0x14000000), argb(0x61000000)};
}

AppVisualTheme AppVisualTheme::builtInDark()
{
    // The divider and both resize handles change from black to white here, so they still stand out
    // on the dark gradient.
    return {argb(0xFF0F172A), argb(0xFF172554), argb(0xFF020617), argb(0x4D000000), argb(0x33FFFFFF),
            argb(0x33000000), argb(0x1AFFFFFF), argb(0x14FFFFFF), argb(0x8AFFFFFF)};
}

std::vector<QColor> AppVisualTheme::shellGradientColors() const
{
    // Stops run from start to end; swapping them would turn the gradient round.
    return {shellGradientStart, shellGradientMiddle, shellGradientEnd};
}

AppVisualTheme AppVisualTheme::lerp(const AppVisualTheme *other, double t) const
{
    if (!other)
        return *this;
    const AppVisualTheme &o = *other;
    auto l = [t](const QColor &a, const QColor &b) { return lerpColor(a, b, t); };
    // clang-format off
    return {l(shellGradientStart, o.shellGradientStart),     l(shellGradientMiddle, o.shellGradientMiddle),
            l(shellGradientEnd, o.shellGradientEnd),         l(contentPanelBackground, o.contentPanelBackground),
            l(contentPanelBorder, o.contentPanelBorder),     l(statusBarBackground, o.statusBarBackground),
            l(shellDivider, o.shellDivider),                 l(resizeHandle, o.resizeHandle),
            l(resizeHandleActive, o.resizeHandleActive)};
    // clang-format on
}

BorderSide DesktopInteractionTheme::focusBorderFor(InteractionStates states, const QColor &unfocusedColor,
                                                   double unfocusedWidth) const
{
    // Only the focused bit counts. Focused with error still gives the focus ring, while selected
    // or hovered alone gives the caller's unfocused edge.
    if (states & static_cast<unsigned>(InteractionState::focused))
        return {focusRing, focusRingWidth};
    return {unfocusedColor, unfocusedWidth};
}

DesktopInteractionTheme DesktopInteractionTheme::lerp(const DesktopInteractionTheme *other, double t) const
{
    if (!other)
        return *this;
    const DesktopInteractionTheme &o = *other;
    // The opacities and ring sizes stay fractional and are not clamped: a ring width going from 1
    // to 2 is 1.25 at t 0.25.
    return {lerpColor(focusRing, o.focusRing, t),
            lerpColor(selectedBackground, o.selectedBackground, t),
            lerpColor(selectedBorder, o.selectedBorder, t),
            lerpColor(inactiveForeground, o.inactiveForeground, t),
            lerpNumber(hoverOpacity, o.hoverOpacity, t),
            lerpNumber(pressedOpacity, o.pressedOpacity, t),
            lerpNumber(focusRingWidth, o.focusRingWidth, t),
            lerpNumber(focusRingGap, o.focusRingGap, t)};
}

QColor StatusColors::success()
{
    // The four base colours also serve as keys: shadeOf compares its argument with them to choose
    // a table.
    return argb(0xFF4CAF50);
}
QColor StatusColors::error()
{
    return argb(0xFFF44336);
}
QColor StatusColors::warning()
{
    return argb(0xFFFF9800);
}
QColor StatusColors::neutral()
{
    return argb(0xFF9E9E9E);
}

QColor StatusColors::shade(int level)
{
    return shadeOf(neutral(), level);
}

QColor StatusColors::shadeOf(const QColor &base, int level)
{
    using Table = QHash<int, quint32>;
    // The tables have no entry for 500, the level of the base colour itself, so a lookup of 500
    // falls through to tableBase.
    static const Table successTable{{50, 0xFFE8F5E9},  {100, 0xFFC8E6C9}, {200, 0xFFA5D6A7},
                                    {300, 0xFF81C784}, {400, 0xFF66BB6A}, {600, 0xFF43A047},
                                    {700, 0xFF388E3C}, {800, 0xFF2E7D32}, {900, 0xFF1B5E20}};
    static const Table errorTable{{50, 0xFFFFEBEE},  {100, 0xFFFFCDD2}, {200, 0xFFEF9A9A},
                                  {300, 0xFFE57373}, {400, 0xFFEF5350}, {600, 0xFFE53935},
                                  {700, 0xFFD32F2F}, {800, 0xFFC62828}, {900, 0xFFB71C1C}};
    static const Table warningTable{{50, 0xFFFFF3E0},  {100, 0xFFFFE0B2}, {200, 0xFFFFCC80},
                                    {300, 0xFFFFB74D}, {400, 0xFFFFA726}, {600, 0xFFFB8C00},
                                    {700, 0xFFF57C00}, {800, 0xFFEF6C00}, {900, 0xFFE65100}};
    static const Table neutralTable{{50, 0xFFFAFAFA},  {100, 0xFFF5F5F5}, {200, 0xFFEEEEEE},
                                    {300, 0xFFE0E0E0}, {400, 0xFFBDBDBD}, {600, 0xFF757575},
                                    {700, 0xFF616161}, {800, 0xFF424242}, {900, 0xFF212121}};
    // Neutral is the starting choice, so a base that matches none of the comparisons below keeps
    // both the neutral table and the neutral fallback.
    const Table *table = &neutralTable;
    QColor tableBase = neutral();
    // The comparison includes alpha, so a status colour passed through withOpacity at 0.5 no
    // longer matches and gets neutral shades.
    if (base == success()) {
        table = &successTable;
        tableBase = success();
    } else if (base == error()) {
        table = &errorTable;
        tableBase = error();
    } else if (base == warning()) {
        table = &warningTable;
        tableBase = warning();
    }
    const auto it = table->constFind(level);
    // An unlisted level gives the chosen table's base, not the argument: error with 500 gives the
    // error colour, but an unknown base with 500 gives neutral grey.
    return it == table->constEnd() ? tableBase : argb(*it);
}

SemanticColors ThemeDataVisualX::semantic(const ThemeData &theme)
{
    // A record carried by the theme wins outright; brightness is looked at only when there is
    // none.
    if (theme.semanticColors)
        return *theme.semanticColors;
    return theme.colorScheme.isDark() ? SemanticColors::builtInDark() : SemanticColors::builtInLight();
}

StatusVisualTheme ThemeDataVisualX::statusVisual(const ThemeData &theme)
{
    if (theme.statusVisual)
        return *theme.statusVisual;
    return theme.colorScheme.isDark() ? StatusVisualTheme::builtInDark() : StatusVisualTheme::builtInLight();
}

AppVisualTheme ThemeDataVisualX::visual(const ThemeData &theme)
{
    if (theme.appVisual)
        return *theme.appVisual;
    return theme.colorScheme.isDark() ? AppVisualTheme::builtInDark() : AppVisualTheme::builtInLight();
}

std::optional<DesktopInteractionTheme> ThemeDataVisualX::interaction(const ThemeData &theme)
{
    // No built-in stands in here, unlike the three lookups above, so callers must handle an empty
    // result.
    return theme.desktopInteraction;
}
