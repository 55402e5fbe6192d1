/*
 * Re-colours style sheet text and single colours when the theme changes. The constructor walks the
 * roles of both themes in step and files each pair of old and new colour under the old RGB value.
 * From then on the table is only read: sheet() cuts the text into declarations, declarationValue()
 * finds the colour literals in a value, parsedColor() turns each into a QColor, and color() swaps
 * it for the new theme's. The property name decides whether a text role or a fill role is
 * preferred. Equal themes leave the table empty, and sheets then come back as they went in.
 */
#include "core/theme/theme_restyle.h"

#include "core/theme/theme_data.h"
#include "core/theme/theme_renderer.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Every colour role of a theme, the two themes side by side, foreground
// roles marked. The order is the preference among roles of one colour.
template <typename F>
void forEachRole(const ThemeData &a, const ThemeData &b, F &&role)
{
    // Each field is read from both schemes through one member pointer, so a pair cannot mix two
    // roles. Order matters in these lists: in a light scheme built by colorSchemeFromSeed(),
    // surface and surfaceBright both have tone 98, so a sheet's fill in that colour follows
    // surface, the earlier one, and becomes tone 6 in the dark scheme, not surfaceBright's 24.
    const ColorScheme &x = a.colorScheme;
    const ColorScheme &y = b.colorScheme;
    const auto scheme = [&](QColor ColorScheme::*field, bool foreground) { role(x.*field, y.*field, foreground); };
    for (auto field : {&ColorScheme::surface,
                       &ColorScheme::surfaceContainerLowest,
                       &ColorScheme::surfaceContainerLow,
                       &ColorScheme::surfaceContainer,
                       &ColorScheme::surfaceContainerHigh,
                       &ColorScheme::surfaceContainerHighest,
                       &ColorScheme::surfaceBright,
                       &ColorScheme::surfaceDim,
                       &ColorScheme::primary,
                       &ColorScheme::primaryContainer,
                       &ColorScheme::secondary,
                       &ColorScheme::secondaryContainer,
                       &ColorScheme::tertiary,
                       &ColorScheme::tertiaryContainer,
                       &ColorScheme::error,
                       &ColorScheme::errorContainer,
                       &ColorScheme::outline,
                       &ColorScheme::outlineVariant,
                       &ColorScheme::inverseSurface,
                       &ColorScheme::inversePrimary,
                       &ColorScheme::surfaceTint,
                       &ColorScheme::primaryFixed,
                       &ColorScheme::primaryFixedDim,
                       &ColorScheme::secondaryFixed,
                       &ColorScheme::secondaryFixedDim,
                       &ColorScheme::tertiaryFixed,
                       &ColorScheme::tertiaryFixedDim,
                       &ColorScheme::shadow,
                       &ColorScheme::scrim})
        scheme(field, false);
    // Text roles are marked true, so a "color" property finds them even when a fill listed earlier
    // has the same RGB value.
    for (auto field :
         {&ColorScheme::onSurface, &ColorScheme::onSurfaceVariant, &ColorScheme::onPrimary,
          &ColorScheme::onPrimaryContainer, &ColorScheme::onSecondary, &ColorScheme::onSecondaryContainer,
          &ColorScheme::onTertiary, &ColorScheme::onTertiaryContainer, &ColorScheme::onError,
          &ColorScheme::onErrorContainer, &ColorScheme::onInverseSurface, &ColorScheme::onPrimaryFixed,
          &ColorScheme::onPrimaryFixedVariant, &ColorScheme::onSecondaryFixed, &ColorScheme::onSecondaryFixedVariant,
          &ColorScheme::onTertiaryFixed, &ColorScheme::onTertiaryFixedVariant})
        scheme(field, true);

    // These derived colours come after the scheme's own, so they decide only where no scheme role
    // of the same kind has their RGB value.
    const SemanticColors sa = ThemeDataVisualX::semantic(a);
    const SemanticColors sb = ThemeDataVisualX::semantic(b);
    role(sa.textPrimary, sb.textPrimary, true);
    role(sa.textSecondary, sb.textSecondary, true);
    role(sa.textTertiary, sb.textTertiary, true);
    role(sa.surfaceMuted, sb.surfaceMuted, false);
    role(sa.surfaceSubtle, sb.surfaceSubtle, false);
    role(sa.border, sb.border, false);
    role(sa.divider, sb.divider, false);

    // The plain status colours count as fills although a sheet may also write them as text. That
    // still works: with no text role of that RGB value, color() falls back to the first role of
    // the other kind.
    const StatusVisualTheme ta = ThemeDataVisualX::statusVisual(a);
    const StatusVisualTheme tb = ThemeDataVisualX::statusVisual(b);
    for (auto field :
         {&StatusVisualTheme::success, &StatusVisualTheme::successContainer, &StatusVisualTheme::successBorder,
          &StatusVisualTheme::info, &StatusVisualTheme::infoContainer, &StatusVisualTheme::infoBorder,
          &StatusVisualTheme::warning, &StatusVisualTheme::warningContainer, &StatusVisualTheme::warningContainerStrong,
          &StatusVisualTheme::warningBorder, &StatusVisualTheme::error, &StatusVisualTheme::errorContainer,
          &StatusVisualTheme::errorBorder, &StatusVisualTheme::neutral, &StatusVisualTheme::neutralContainer})
        role(ta.*field, tb.*field, false);
    for (auto field : {&StatusVisualTheme::onSuccessContainer, &StatusVisualTheme::onInfoContainer,
                       &StatusVisualTheme::onWarningContainer, &StatusVisualTheme::onErrorContainer})
        role(ta.*field, tb.*field, true);

    const AppVisualTheme va = ThemeDataVisualX::visual(a);
    const AppVisualTheme vb = ThemeDataVisualX::visual(b);
    for (auto field :
         {&AppVisualTheme::contentPanelBackground, &AppVisualTheme::contentPanelBorder,
          &AppVisualTheme::statusBarBackground, &AppVisualTheme::shellDivider, &AppVisualTheme::shellGradientStart,
          &AppVisualTheme::shellGradientMiddle, &AppVisualTheme::shellGradientEnd, &AppVisualTheme::resizeHandle,
          &AppVisualTheme::resizeHandleActive})
        role(va.*field, vb.*field, false);

    role(a.scaffoldBackground, b.scaffoldBackground, false);
    role(a.card.fill, b.card.fill, false);
    role(a.card.shape.side.color, b.card.shape.side.color, false);
    role(a.dialog.background, b.dialog.background, false);
    role(a.divider.color, b.divider.color, false);
    role(a.inputDecoration.fill, b.inputDecoration.fill, false);
    role(a.inputDecoration.enabledBorder.side.color, b.inputDecoration.enabledBorder.side.color, false);
    role(a.inputDecoration.focusedBorder.side.color, b.inputDecoration.focusedBorder.side.color, false);
    role(a.inputDecoration.labelColor, b.inputDecoration.labelColor, true);
    role(a.inputDecoration.hintColor, b.inputDecoration.hintColor, true);
    role(a.navigationRail.background, b.navigationRail.background, false);
    role(a.navigationRail.indicator, b.navigationRail.indicator, false);
    role(a.drawerBackground, b.drawerBackground, false);
    role(a.scrollbar.thumb, b.scrollbar.thumb, false);
    role(a.chip.background, b.chip.background, false);
    role(a.chip.label, b.chip.label, true);

    // What the widgets draw with: pages read it for disabled texts and the like.
    const QPalette pa = ThemeRenderer::palette(a);
    // palette() blends translucent page and surface colours into solid ones, so these entries can
    // hold RGB values that the theme's raw fields do not.
    const QPalette pb = ThemeRenderer::palette(b);
    // Inactive needs no pass of its own: palette() sets its general colours for all groups at once
    // and then overrides Disabled alone, so Inactive equals Active.
    for (const auto group : {QPalette::Active, QPalette::Disabled}) {
        for (const auto r : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
                             QPalette::Highlight, QPalette::Mid, QPalette::ToolTipBase})
            role(pa.color(group, r), pb.color(group, r), false);
        for (const auto r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText,
                             QPalette::HighlightedText, QPalette::ToolTipText, QPalette::Link})
            role(pa.color(group, r), pb.color(group, r), true);
    }
}

// Reads one literal as matched by declarationValue(): a hash colour, or rgb()/rgba() with numbers
// or percentages. Fewer than three numbers give an invalid colour, which the caller takes as a
// sign to leave the text alone.
QColor parsedColor(const QString &text)
{
    if (text.startsWith(QLatin1Char('#'))) {
        // Qt reads eight digits as #AARRGGBB.
        return QColor::fromString(text);
    }
    static const QRegularExpression numbers(QStringLiteral("[-+]?[0-9]*\\.?[0-9]+%?"));
    QList<QString> parts;
    for (auto it = numbers.globalMatch(text); it.hasNext();)
        parts << it.next().captured();
    if (parts.size() < 3)
        return {};
    // Percentages scale to the 0..255 range, so "20%" gives 51 and "100%" gives 255.
    const auto channel = [](const QString &part) {
        if (part.endsWith(QLatin1Char('%')))
            return int(std::lround(part.chopped(1).toDouble() * 2.55));
        return int(std::lround(part.toDouble()));
    };
    // QColor turns invalid when a channel is out of range, so the clamp keeps a value such as 300
    // usable as 255.
    QColor color(std::clamp(channel(parts[0]), 0, 255), std::clamp(channel(parts[1]), 0, 255),
                 std::clamp(channel(parts[2]), 0, 255));
    if (parts.size() > 3) {
        const QString &alpha = parts[3];
        // Examples: "0.5" and "50%" both give 0.5, "128" gives 128/255 or about 0.502, and a bare
        // "1" means fully opaque, not 1/255. "1.5" has a point, so it is not divided but clamped
        // to 1 below.
        double value = alpha.endsWith(QLatin1Char('%')) ? alpha.chopped(1).toDouble() / 100.0 : alpha.toDouble();
        // Opacity as a fraction (with a point, or 0 and 1), else 0..255.
        if (!alpha.contains(QLatin1Char('.')) && !alpha.endsWith(QLatin1Char('%')) && value > 1)
            value /= 255.0;
        color.setAlphaF(float(std::clamp(value, 0.0, 1.0)));
    }
    return color;
}

} // namespace

// The themes are read only during construction; the table holds its own copies of the colours, so
// neither theme has to outlive this object.
ThemeRestyle::ThemeRestyle(const ThemeData &from, const ThemeData &to)
{
    if (from == to)
        return;
    forEachRole(from, to, [this](const QColor &a, const QColor &b, bool foreground) { add(a, b, foreground); });
}

// Skipping a fully transparent old colour also protects color(), which divides by the old role's
// opacity.
void ThemeRestyle::add(const QColor &from, const QColor &to, bool foreground)
{
    // A transparent role says nothing about the colour a sheet writes.
    if (!from.isValid() || !to.isValid() || from.alpha() == 0)
        return;
    // The mask drops the alpha byte, so roles that differ only in opacity share one list.
    // Duplicates are kept, and the earliest entry of a kind wins the lookup.
    m_roles[from.rgb() & RGB_MASK].append({from, to, foreground});
}

// The lookup ignores the opacity of the colour passed in; that is worked back in at the end. A
// colour without a role is returned as it came.
QColor ThemeRestyle::color(const QColor &color, bool foreground) const
{
    const auto found = m_roles.constFind(color.rgb() & RGB_MASK);
    if (found == m_roles.cend())
        return color;
    const QList<Role> &roles = *found;
    const auto kind = std::find_if(roles.cbegin(), roles.cend(),
                                   [foreground](const Role &role) { return role.foreground == foreground; });
    // The list has at least one entry here, because add() creates a list only to append to it.
    const Role &role = kind != roles.cend() ? *kind : roles.first();
    // Returning the argument itself for an unchanged role lets declarationValue() see that nothing
    // changed and keep the literal exactly as written.
    if (role.from.rgb() == role.to.rgb() && role.from.alpha() == role.to.alpha())
        return color;
    // Example: the old role has opacity 0.5, the new one 0.8, and the sheet wrote 0.25, half the
    // old role's. The result is 0.25 * 0.8 / 0.5 = 0.4. A sheet opacity of 1.0 would give 1.6 and
    // is clamped to 1.
    QColor out = role.to;
    // The sheet's own opacity, relative to the role's.
    out.setAlphaF(float(std::clamp(double(color.alphaF()) * role.to.alphaF() / role.from.alphaF(), 0.0, 1.0)));
    return out;
}

QString ThemeRestyle::declarationValue(const QString &value, bool foreground) const
{
    // The word boundary keeps the six-digit form from taking the front of an eight-digit colour.
    // Inside a gradient each rgba() stop matches on its own, while colour names such as
    // "transparent" do not match and stay as they are.
    static const QRegularExpression colors(
        QStringLiteral("#[0-9a-fA-F]{8}\\b|#[0-9a-fA-F]{6}\\b|#[0-9a-fA-F]{3}\\b|rgba?\\([^)]*\\)"));
    QString out;
    qsizetype last = 0;
    for (auto it = colors.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QColor written = parsedColor(match.captured());
        if (!written.isValid())
            continue;
        const QColor restyled = color(written, foreground);
        if (restyled == written)
            continue;
        // `last` is the end of the last replaced literal. Literals skipped above do not move it,
        // so they are copied here along with the text around them.
        out += QStringView(value).mid(last, match.capturedStart() - last);
        // Written as #AARRGGBB, the form parsedColor() reads, so a sheet that was restyled once
        // can be restyled again on the next switch.
        out += restyled.name(QColor::HexArgb);
        last = match.capturedEnd();
    }
    // A replacement always moves `last` past zero, so zero means that no literal changed.
    if (last == 0)
        return value;
    out += QStringView(value).mid(last);
    return out;
}

QString ThemeRestyle::sheet(const QString &styleSheet) const
{
    if (m_roles.isEmpty() || styleSheet.isEmpty())
        return styleSheet;
    // "property: value" up to the next ";", "{" or "}"; selectors with a
    // pseudo-state match too, but hold no colour.
    static const QRegularExpression declaration(QStringLiteral("([a-zA-Z-]+)\\s*:([^;{}]*)"));
    QString out;
    qsizetype last = 0;
    for (auto it = declaration.globalMatch(styleSheet); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString value = match.captured(2);
        const QString property = match.captured(1).toLower();
        // The whole property name is compared, hyphens included, so "background-color" counts as a
        // fill and is not mistaken for "color". Lower-casing it first makes "COLOR" count too.
        const bool foreground = property == QLatin1String("color") || property == QLatin1String("selection-color")
                                || property == QLatin1String("placeholder-text-color");
        const QString restyled = declarationValue(value, foreground);
        if (restyled == value)
            continue;
        // Only the value's range is replaced; selectors, property names and spacing are copied as
        // they stand.
        out += QStringView(styleSheet).mid(last, match.capturedStart(2) - last);
        out += restyled;
        last = match.capturedEnd(2);
    }
    if (last == 0)
        return styleSheet;
    out += QStringView(styleSheet).mid(last);
    return out;
}
