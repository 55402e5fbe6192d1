#pragma once

#include "core/feedback/app_feedback_event.h"

#include <optional>

class ProviderContainer;

namespace ConvertScreens {

std::optional<AppFeedbackEvent> lastFeedback(ProviderContainer &container);
// The id of the latest notice, 0 before any: a run's last step is its
// notice, so a test waits for this to move on.
int lastFeedbackId(ProviderContainer &container);

} // namespace ConvertScreens
