#pragma once

#include "core/feedback/app_feedback_event.h"

#include <optional>

class ProviderContainer;

namespace ConvertScreens {

std::optional<AppFeedbackEvent> lastFeedback(ProviderContainer &container);

} // namespace ConvertScreens
