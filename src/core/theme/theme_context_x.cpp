#include "core/theme/theme_context_x.h"

#include "core/theme/app_theme.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_follower.h"
#include "core/theme/theme_renderer.h"
#include "core/theme/theme_restyle.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <memory>
#include <utility>

namespace {
quint64 appliedGeneration = 0;

ThemeData &appliedTheme()
{
    static ThemeData theme = AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
    return theme;
}

// Widgets that hold their own colours (a preview of another theme, a
// picture's colours) say so with the "themeFixed" property; their children too.
void restyleTree(QWidget *widget, const ThemeRestyle &restyle)
{
    if (widget->property("themeFixed").toBool())
        return;
    const QString sheet = widget->styleSheet();
    if (!sheet.isEmpty()) {
        const QString restyled = restyle.sheet(sheet);
        if (restyled != sheet)
            widget->setStyleSheet(restyled);
    }
    // Icon glyphs drawn in a role's colour are drawn again in the new one.
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->icon().isNull()) {
        if (const auto recipe = AppIcons::recipeOf(button->icon().cacheKey())) {
            const QColor color = restyle.color(recipe->color, true);
            if (color != recipe->color)
                button->setIcon(AppIcons::icon(recipe->name, color, recipe->size));
        }
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        const QPixmap pixmap = label->pixmap();
        if (!pixmap.isNull()) {
            if (const auto recipe = AppIcons::recipeOf(pixmap.cacheKey())) {
                const QColor color = restyle.color(recipe->color, true);
                if (color != recipe->color)
                    label->setPixmap(AppIcons::pixmap(recipe->name, color, recipe->size, recipe->devicePixelRatio));
            }
        }
    }
    for (QObject *child : widget->children()) {
        if (child->isWidgetType())
            restyleTree(static_cast<QWidget *>(child), restyle);
    }
}
} // namespace

const ThemeData &ThemeContextX::of(const QWidget *)
{
    return appliedTheme();
}

SemanticColors ThemeContextX::semantic(const QWidget *widget)
{
    return ThemeDataVisualX::semantic(of(widget));
}

StatusVisualTheme ThemeContextX::statusVisual(const QWidget *widget)
{
    return ThemeDataVisualX::statusVisual(of(widget));
}

AppVisualTheme ThemeContextX::visual(const QWidget *widget)
{
    return ThemeDataVisualX::visual(of(widget));
}

std::optional<DesktopInteractionTheme> ThemeContextX::interaction(const QWidget *widget)
{
    return ThemeDataVisualX::interaction(of(widget));
}

void ThemeContextX::apply(const ThemeData &theme)
{
    const ThemeData previous = std::exchange(appliedTheme(), theme);
    ++appliedGeneration;
    // Style sheets hold the colours of the theme they were made in; they take
    // the new one's before the palette event, so a widget that makes its
    // sheet again on that event keeps what it makes.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        const ThemeRestyle restyle(previous, theme);
        if (!restyle.isEmpty()) {
            for (QWidget *top : QApplication::topLevelWidgets())
                restyleTree(top, restyle);
        }
    }
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) && !ThemeRenderer::isThemeStyle(QApplication::style()))
        QApplication::setStyle(ThemeRenderer::createStyle());
    // The palette change reaches every widget, which then re-reads the theme.
    QApplication::setPalette(ThemeRenderer::palette(theme));
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(ThemeRenderer::styleSheet(theme));
}

bool ThemeContextX::isThemeChange(const QEvent *event)
{
    return event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
}

ThemeFollower::ThemeFollower(QWidget *widget, std::function<void()> refresh)
    : QObject(widget)
    , m_refresh(std::move(refresh))
    , m_generation(appliedGeneration)
{
    widget->installEventFilter(this);
}

void ThemeFollower::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pending = false;
            m_generation = appliedGeneration;
            m_refresh();
        },
        Qt::QueuedConnection);
}

void keepThemeCurrent(QWidget *widget, ThemeData &theme, std::function<void()> then)
{
    new ThemeFollower(widget, [widget, &theme, then = std::move(then)] {
        theme = ThemeContextX::of(widget);
        if (then)
            then();
        widget->update();
    });
}

void keepColorsCurrent(QWidget *widget, std::vector<QColor *> colors, bool foreground)
{
    auto madeIn = std::make_shared<ThemeData>(ThemeContextX::of(widget));
    new ThemeFollower(widget, [widget, colors = std::move(colors), foreground, madeIn] {
        const ThemeData &now = ThemeContextX::of(widget);
        const ThemeRestyle restyle(*madeIn, now);
        for (QColor *color : colors)
            *color = restyle.color(*color, foreground);
        *madeIn = now;
        widget->update();
    });
}

bool ThemeFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (ThemeContextX::isThemeChange(event) && appliedGeneration != m_generation)
        schedule();
    return QObject::eventFilter(watched, event);
}

QString ThemeContextX::cssColor(const QColor &color, double opacity)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF() * opacity);
}

QString ThemeContextX::textCss(const TextStyle &style, const QColor &color, double opacity, std::optional<int> weight)
{
    return QStringLiteral("font-size: %1px; font-weight: %2; color: %3;")
        .arg(style.size)
        .arg(weight.value_or(style.weight))
        .arg(cssColor(color, opacity));
}
