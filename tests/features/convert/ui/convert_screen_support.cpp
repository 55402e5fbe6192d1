#include "convert_screen_support.h"

#include "core/feedback/app_feedback_notifier.h"
#include "core/state/providers.h"

namespace ConvertScreens {

std::optional<AppFeedbackEvent> lastFeedback(ProviderContainer &container)
{
    return container.read(appFeedbackProvider);
}

int lastFeedbackId(ProviderContainer &container)
{
    const std::optional<AppFeedbackEvent> event = lastFeedback(container);
    return event ? event->id : 0;
}

} // namespace ConvertScreens
