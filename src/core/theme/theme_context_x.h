#pragma once

#include "core/theme/theme_extensions.h"

#include <optional>

class QEvent;
class QString;
class QWidget;
class ThemeData;
struct TextStyle;

// The theme the widgets draw with. The application applies one theme at a
// time; widgets read it when they paint and again on a palette change (which
// apply() sends to every widget).
class ThemeContextX final
{
public:
    ThemeContextX() = delete;

    // The applied theme; minimal light with the default seed until one is applied.
    static const ThemeData &of(const QWidget *widget = nullptr);
    static SemanticColors semantic(const QWidget *widget = nullptr);
    static StatusVisualTheme statusVisual(const QWidget *widget = nullptr);
    static AppVisualTheme visual(const QWidget *widget = nullptr);
    static std::optional<DesktopInteractionTheme> interaction(const QWidget *widget = nullptr);

    // Stores the theme, re-colours the shown widgets' sheets and icons, then
    // installs its palette and style sheet; hidden widgets catch up in the
    // passes after it, or when they are shown.
    static void apply(const ThemeData &theme);
    // Whether a widget event means the theme may have changed.
    static bool isThemeChange(const QEvent *event);
    // A colour for style sheets, its opacity multiplied by opacity.
    static QString cssColor(const QColor &color, double opacity = 1.0);
    // A QLabel style sheet: the style's size and weight in colour at opacity.
    static QString textCss(const TextStyle &style, const QColor &color, double opacity = 1.0,
                           std::optional<int> weight = std::nullopt);
};
