#include "convert_screen_support.h"

#include "core/feedback/app_feedback_notifier.h"
#include "core/state/providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_renderer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace ConvertScreens {

void applyHostLook()
{
    const ThemeData theme = AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
    QApplication::setStyle(QStringLiteral("Fusion"));
    ThemeContextX::apply(theme);
}

std::optional<AppFeedbackEvent> lastFeedback(ProviderContainer &container)
{
    return container.read(appFeedbackProvider);
}

QString screenshotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    return QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(name);
}

void tap(QWidget *widget, const QPoint &at)
{
    const QPointF point = at.x() < 0 ? QRectF(widget->rect()).center() : QPointF(at);
    QMouseEvent press(QEvent::MouseButtonPress, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

} // namespace ConvertScreens
