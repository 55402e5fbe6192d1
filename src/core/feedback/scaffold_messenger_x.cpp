/*
 * Translates the short calls of screens into calls on the feedback notifier found in the
 * container. An optional action is first unpacked into the option struct that the notifier method
 * takes.
 */
#include "core/feedback/scaffold_messenger_x.h"

#include "core/feedback/app_feedback_notifier.h"

namespace {
// Every notifier option struct names its action the same way.
template <typename Options>
Options withAction(std::optional<FeedbackAction> action)
{
    // Starts from the struct's own defaults, so an error keeps completionUnknown and notAutomatic.
    Options options;
    // Label and handler are set together or not at all.
    if (action) {
        options.actionLabel = action->label;
        options.onAction = std::move(action->onPressed);
    }
    return options;
}
} // namespace

void ScaffoldMessengerX::showError(ProviderContainer &container, const QString &message,
                                   std::optional<FeedbackAction> action)
{
    // The struct is named explicitly because it appears only in the return type and cannot be
    // deduced from the action.
    container.notifier(appFeedbackProvider).error(message, withAction<AppFeedbackErrorOptions>(std::move(action)));
}

void ScaffoldMessengerX::showSuccess(ProviderContainer &container, const QString &message,
                                     std::optional<FeedbackAction> action)
{
    container.notifier(appFeedbackProvider).success(message, withAction<AppFeedbackSuccessOptions>(std::move(action)));
}

void ScaffoldMessengerX::showInfo(ProviderContainer &container, const QString &message,
                                  std::optional<FeedbackAction> action)
{
    container.notifier(appFeedbackProvider).info(message, withAction<AppFeedbackActionOptions>(std::move(action)));
}

void ScaffoldMessengerX::showWarning(ProviderContainer &container, const QString &message)
{
    container.notifier(appFeedbackProvider).warning(message);
}
