#pragma once

#include "core/feedback/app_feedback_event.h"

#include <QtCore/QPoint>
#include <QtCore/QString>

#include <optional>

class ProviderContainer;
class QWidget;

namespace ConvertScreens {

// The look the host gives the application, so the screenshots show it.
void applyHostLook();
std::optional<AppFeedbackEvent> lastFeedback(ProviderContainer &container);
QString screenshotPath(const QString &name);
// Press and release delivered to the widget itself, wherever it is scrolled.
void tap(QWidget *widget, const QPoint &at = QPoint(-1, -1));

} // namespace ConvertScreens
