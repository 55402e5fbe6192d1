#include "core/theme/theme_renderer.h"

#include "core/debug/keys/core.h"
#include "core/theme/theme_data.h"

#include <QtGui/QPainter>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace {
QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}
QColor opaque(const QColor &c, const QColor &over)
{
    // Translucent fills are drawn over the page; widgets need a solid colour.
    const double a = c.alphaF();
    return QColor::fromRgbF(c.redF() * a + over.redF() * (1 - a), c.greenF() * a + over.greenF() * (1 - a),
                            c.blueF() * a + over.blueF() * (1 - a));
}
// Every keyboard stop shows a ring; themes without desktop settings ring in
// their primary colour. The push buttons' padding is paddingY, paddingX.
BorderSide focusSide(const ThemeData &theme)
{
    return theme.desktopInteraction ? theme.filledButton.side->focused : BorderSide{};
}
int focusRingWidth(const ThemeData &theme)
{
    return int(std::max(2.0, focusSide(theme).width));
}
QString focusRingSheet(const ThemeData &theme, int paddingY, int paddingX)
{
    QString out;
    const QColor ring = ThemeRenderer::focusRingColor(theme);
    const int ringWidth = focusRingWidth(theme);
    // The border is the ring; Qt's own focus frame round the label would be a second one.
    out +=
        QStringLiteral("QPushButton:focus { border: %1px solid %2; outline: none; }\n").arg(ringWidth).arg(css(ring));
    // A filled button's ring would melt into a fill of its colour, and one in
    // the on-colour into a white bar: the fill draws back from the ring instead
    // (a fill clipped to the padding is inset by half the border), so the
    // surface shows between them. The padding gives back what the wider border
    // takes, so the label stays put.
    const int filledRing = 2 * ringWidth;
    out += QStringLiteral("QPushButton[variant=\"filled\"]:focus, QPushButton[variant=\"danger\"]:focus"
                          " { border: %1px solid %2; background-clip: padding; padding: %3px %4px; }\n")
               .arg(filledRing)
               .arg(css(ring))
               .arg(std::max(0, paddingY + 1 - filledRing))
               .arg(std::max(0, paddingX + 1 - filledRing));
    out += QStringLiteral("QCheckBox, QRadioButton, QSlider { border: %1px solid transparent; border-radius: 6px; }\n"
                          "QCheckBox:focus, QRadioButton:focus, QSlider:focus { border-color: %2; }\n")
               .arg(ringWidth)
               .arg(css(ring));
    // A column of results with no control in it is a Tab stop itself, so the
    // keyboard scrolls it: it rings as the controls do, and keeps the room.
    out += QStringLiteral("QScrollArea[variant=\"reading\"] { border: %1px solid transparent; border-radius: 8px; }\n"
                          "QScrollArea[variant=\"reading\"]:focus { border-color: %2; }\n")
               .arg(ringWidth)
               .arg(css(ring));
    return out;
}
} // namespace

namespace {

class ThemeStyle final : public QProxyStyle
{
public:
    ThemeStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
        setObjectName(MCPDebugKeys::themeFusion());
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_FrameFocusRect && qobject_cast<const QToolButton *>(widget)) {
            drawToolButtonRing(option, painter);
            return;
        }
        // Fusion's dotted frame round a focused tab's text is hardly seen.
        if (element == PE_FrameFocusRect && qobject_cast<const QTabBar *>(widget)) {
            drawRing(option, option->rect, 4, painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_IndicatorCheckBox)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor frame = option->palette.color(QPalette::Text);
        frame.setAlphaF(0.45);
        painter->setPen(QPen(frame, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter->restore();
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        // Fusion marks no focused tab at all.
        if (element == CE_TabBarTab && (option->state & State_HasFocus))
            drawRing(option, option->rect.adjusted(1, 1, -1, -1), 4, painter);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        // Fusion marks a focused drop-down with a hairline only.
        if (control == CC_ComboBox && (option->state & State_HasFocus))
            drawRing(option, option->rect.adjusted(1, 1, -1, -1), 4, painter);
    }

private:
    // The ring of a keyboard stop; like Fusion's frame, only once the keyboard
    // moved the focus.
    static void drawRing(const QStyleOption *option, const QRect &rect, double radius, QPainter *painter)
    {
        if (!(option->state & State_KeyboardFocusChange))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(option->palette.color(QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(rect), radius, radius);
        painter->restore();
    }

    // Fusion frames a focused tool button with a faint tint; it gets the ring
    // of every other keyboard stop instead, near its edge.
    static void drawToolButtonRing(const QStyleOption *option, QPainter *painter)
    {
        // The frame comes 3 pixels inside the button.
        drawRing(option, option->rect.adjusted(-1, -1, 1, 1), 6, painter);
    }
};

} // namespace

QColor ThemeRenderer::focusRingColor(const ThemeData &theme)
{
    const BorderSide focus = focusSide(theme);
    return focus.width > 0 ? focus.color : theme.colorScheme.primary;
}

QString ThemeRenderer::outlinedFocusRing(const ThemeData &theme, const QString &focused)
{
    return QStringLiteral("%1 { border: %2px solid %3; }")
        .arg(focused)
        .arg(focusRingWidth(theme))
        .arg(css(focusRingColor(theme)));
}

QString ThemeRenderer::filledFocusRing(const ThemeData &theme, const QString &focused)
{
    return QStringLiteral("%1 { border: %2px solid %3; background-clip: padding; outline: none; }")
        .arg(focused)
        .arg(2 * focusRingWidth(theme))
        .arg(css(focusRingColor(theme)));
}

QString ThemeRenderer::roundFilledFocusRing(const ThemeData &theme, const QString &focused, const QColor &fill,
                                            int diameter)
{
    // The gradient spans the padding box, inside the ring; the disc leaves a
    // gap about twice as wide as the ring (the disc's edge is smoothed).
    const int width = focusRingWidth(theme);
    const double inner = std::max(1.0, diameter / 2.0 - width);
    const double disc = std::clamp((inner - 2 * width) / inner, 0.0, 0.99);
    return QStringLiteral("%1 { border: %2px solid %3; background: qradialgradient(cx:0.5, cy:0.5, radius:0.5,"
                          " fx:0.5, fy:0.5, stop:0 %4, stop:%5 %4, stop:%6 transparent); }")
        .arg(focused)
        .arg(width)
        .arg(css(focusRingColor(theme)), css(fill))
        .arg(disc, 0, 'f', 3)
        .arg(std::min(1.0, disc + 0.01), 0, 'f', 3);
}

QStyle *ThemeRenderer::createStyle()
{
    return new ThemeStyle;
}

bool ThemeRenderer::isThemeStyle(const QStyle *style)
{
    // Behind an application style sheet the application's style is Qt's
    // wrapper, which owns ours.
    return style
           && (style->objectName() == MCPDebugKeys::themeFusion()
               || style->findChild<const QStyle *>(MCPDebugKeys::themeFusion(), Qt::FindDirectChildrenOnly));
}

QPalette ThemeRenderer::palette(const ThemeData &theme)
{
    const ColorScheme &c = theme.colorScheme;
    const SemanticColors s = ThemeDataVisualX::semantic(theme);
    const QColor page = opaque(theme.dialog.background, c.isDark() ? Qt::black : Qt::white);
    QPalette p;
    p.setColor(QPalette::Window, page);
    p.setColor(QPalette::WindowText, s.textPrimary);
    p.setColor(QPalette::Base, opaque(c.surface, page));
    p.setColor(QPalette::AlternateBase, c.surfaceContainerLow);
    p.setColor(QPalette::Text, c.onSurface);
    p.setColor(QPalette::PlaceholderText, s.textTertiary);
    p.setColor(QPalette::Button, c.surfaceContainerHigh);
    p.setColor(QPalette::ButtonText, c.onSurface);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::ToolTipBase, c.inverseSurface);
    p.setColor(QPalette::ToolTipText, c.onInverseSurface);
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::Mid, s.border);
    p.setColor(QPalette::Disabled, QPalette::Text, s.textTertiary);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, s.textTertiary);
    p.setColor(QPalette::Disabled, QPalette::WindowText, s.textTertiary);
    return p;
}

QString ThemeRenderer::styleSheet(const ThemeData &theme)
{
    const ColorScheme &c = theme.colorScheme;
    const SemanticColors s = ThemeDataVisualX::semantic(theme);
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    const ButtonSettings &filled = theme.filledButton;
    const QColor filledBg = filled.background.value_or(c.primary);
    const QColor filledFg = filled.foreground.value_or(c.onPrimary);
    const double buttonRadius = filled.radius;
    QString out;
    out += QStringLiteral("QDialog { background: %1; }\n").arg(css(theme.dialog.background));
    // A dialog's edge: the theme's border, else the outline variant, so the
    // box never melts into a page of the same colour.
    const BorderSide &dialogSide = theme.dialog.shape.side;
    out += QStringLiteral("ResponsiveDialog { border: 1px solid %1; }\n")
               .arg(css(dialogSide.width > 0 && dialogSide.color.isValid() ? dialogSide.color : c.outlineVariant));
    out += QStringLiteral("QLabel#dialog_title { font-size: %1px; font-weight: %2; color: %3; }\n")
               .arg(theme.dialog.title.size)
               .arg(theme.dialog.title.weight)
               .arg(css(theme.dialog.title.color.value_or(s.textPrimary)));
    out += QStringLiteral("QLabel#dialog_message { color: %1; font-size: 14px; }\n").arg(css(s.textSecondary));
    const int paddingY = int(filled.padding.top()) - 4;
    const int paddingX = int(filled.padding.left());
    out += QStringLiteral("QPushButton { border-radius: %1px; padding: %2px %3px; font-size: 14px; font-weight: 600;"
                          " border: 1px solid transparent; min-height: %4px; }\n")
               .arg(buttonRadius)
               .arg(paddingY)
               .arg(paddingX)
               .arg(filled.minimumSize ? filled.minimumSize->height() - 2 * filled.padding.top() + 8 : 20);
    out += QStringLiteral("QPushButton[variant=\"filled\"] { background: %1; color: %2; }\n")
               .arg(css(filledBg), css(filledFg));
    out +=
        QStringLiteral("QPushButton[variant=\"danger\"] { background: %1; color: #ffffff; }\n").arg(css(status.error));
    out += QStringLiteral("QPushButton[variant=\"tonal\"] { background: %1; color: %2; }\n")
               .arg(css(c.secondaryContainer), css(c.onSecondaryContainer));
    out += QStringLiteral("QPushButton[variant=\"danger\"]:disabled, QPushButton[variant=\"filled\"]:disabled,"
                          " QPushButton[variant=\"tonal\"]:disabled { background: %1; color: %2; }\n")
               .arg(css(s.surfaceMuted), css(s.textTertiary));
    out += QStringLiteral("QPushButton[variant=\"text\"] { background: transparent; color: %1; }\n")
               .arg(css(theme.textButton.foreground.value_or(c.primary)));
    out += QStringLiteral("QPushButton[variant=\"outlined\"] { background: transparent; color: %1; border: 1px solid "
                          "%2; }\n")
               .arg(css(theme.outlinedButton.foreground.value_or(c.primary)),
                    css(theme.outlinedButton.outline.value_or(BorderSide{c.outline, 1}).color));
    // A disabled text or outlined button must not read as one that can be pressed.
    out += QStringLiteral("QPushButton[variant=\"text\"]:disabled, QPushButton[variant=\"outlined\"]:disabled"
                          " { color: %1; }\n")
               .arg(css(s.textTertiary));
    out += QStringLiteral("QPushButton:hover { border-color: %1; }\n").arg(css(theme.hoverColor));
    out += focusRingSheet(theme, paddingY, paddingX);
    const InputDecorationSettings &input = theme.inputDecoration;
    // A multi-line input opts in with variant "input" to look like a line input.
    out += QStringLiteral("QLineEdit, QPlainTextEdit[variant=\"input\"] { background: %1; border: %2px solid %3;"
                          " border-radius: %4px; padding: %5px;"
                          " color: %6; }\n")
               .arg(css(opaque(input.fill, theme.dialog.background)))
               .arg(std::max(1.0, input.enabledBorder.side.width))
               .arg(css(opaque(input.enabledBorder.side.color, s.border)))
               .arg(input.enabledBorder.radius)
               .arg(input.contentPadding.top() / 2)
               .arg(css(c.onSurface));
    out += QStringLiteral("QLineEdit:focus, QPlainTextEdit[variant=\"input\"]:focus { border: %1px solid %2; }\n")
               .arg(input.focusedBorder.side.width)
               .arg(css(input.focusedBorder.side.color));
    out += QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }\n");
    // Both directions: a bar the sheet does not cover is drawn as a bare box.
    out += QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; }\n"
                          "QScrollBar::handle:vertical { background: %2; border-radius: %3px; min-height: 24px; }\n"
                          "QScrollBar:horizontal { height: %1px; background: transparent; }\n"
                          "QScrollBar::handle:horizontal { background: %2; border-radius: %3px; min-width: 24px; }\n"
                          "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }\n")
               .arg(theme.scrollbar.thickness)
               .arg(css(theme.scrollbar.thumb))
               .arg(theme.scrollbar.radius);
    return out;
}
