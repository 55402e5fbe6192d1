#include "core/feedback/scaffold_messenger_x.h"

#include "core/feedback/app_feedback_notifier.h"

void ScaffoldMessengerX::showError(ProviderContainer &container, const QString &message,
                                   std::optional<FeedbackAction> action)
{
    AppFeedbackErrorOptions options;
    if (action) {
        options.actionLabel = action->label;
        options.onAction = std::move(action->onPressed);
    }
    container.notifier(appFeedbackProvider).error(message, std::move(options));
}

void ScaffoldMessengerX::showSuccess(ProviderContainer &container, const QString &message,
                                     std::optional<FeedbackAction> action)
{
    AppFeedbackSuccessOptions options;
    if (action) {
        options.actionLabel = action->label;
        options.onAction = std::move(action->onPressed);
    }
    container.notifier(appFeedbackProvider).success(message, std::move(options));
}

void ScaffoldMessengerX::showInfo(ProviderContainer &container, const QString &message,
                                  std::optional<FeedbackAction> action)
{
    AppFeedbackActionOptions options;
    if (action) {
        options.actionLabel = action->label;
        options.onAction = std::move(action->onPressed);
    }
    container.notifier(appFeedbackProvider).info(message, std::move(options));
}

void ScaffoldMessengerX::showWarning(ProviderContainer &container, const QString &message)
{
    container.notifier(appFeedbackProvider).warning(message);
}
