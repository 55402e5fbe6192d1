#include "core/theme/theme_context_x.h"

#include "core/theme/app_theme.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_follower.h"
#include "core/theme/theme_renderer.h"

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {
quint64 appliedGeneration = 0;

ThemeData &appliedTheme()
{
    static ThemeData theme = AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
    return theme;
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
    appliedTheme() = theme;
    ++appliedGeneration;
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
