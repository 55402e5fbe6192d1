#pragma once

#include "core/feedback/app_feedback_event.h"

#include <optional>

class ProviderContainer;
class QColor;
class QRect;
class QWidget;

namespace ConvertScreens {

std::optional<AppFeedbackEvent> lastFeedback(ProviderContainer &container);
// The id of the latest notice, 0 before any: a run's last step is its
// notice, so a test waits for this to move on.
int lastFeedbackId(ProviderContainer &container);

// Whether the widget shows the colour of the keyboard's ring in the `reach`
// pixels just left of the tile (in the widget's coordinates), half way down.
bool ringsLeftOf(QWidget *widget, const QRect &tile, int reach, const QColor &ring);

} // namespace ConvertScreens
