/*
 * Turns each call from a screen into one AppFeedbackEvent and makes it the provider's state.
 * error() builds its event itself, since it alone fills in a diagnostic id and guidance; the other
 * kinds go through publishPlain(), which leaves those two at their defaults. Both ways end in
 * publish(), which numbers the event before it becomes the state.
 */
#include "core/feedback/app_feedback_notifier.h"

#include <concepts>
#include <utility>

// Events carry a callback and have no equality, so every publication notifies.
static_assert(!std::equality_comparable<std::optional<AppFeedbackEvent>>);

void AppFeedbackNotifier::error(const QString &message, AppFeedbackErrorOptions options)
{
    // Worked out before title, label and handler are moved out of options below. The event takes
    // the id held in parts, not options.diagnosticId directly.
    AppFeedbackErrorParts parts = errorPartsFor(message, options.diagnosticId, options.dataState, options.retryState);
    AppFeedbackEvent event;
    event.severity = AppFeedbackSeverity::error;
    event.title = std::move(options.title);
    event.message = message;
    event.diagnosticId = std::move(parts.diagnosticId);
    event.actionLabel = std::move(options.actionLabel);
    event.onAction = std::move(options.onAction);
    event.errorGuidance = parts.guidance;
    publish(std::move(event));
}

void AppFeedbackNotifier::localFailure(const QString &message, AppFeedbackLocalFailureOptions options)
{
    publishPlain(AppFeedbackSeverity::error, message, std::move(options.title), std::move(options.actionLabel),
                 std::move(options.onAction));
}

void AppFeedbackNotifier::success(const QString &message, AppFeedbackSuccessOptions options)
{
    publishPlain(AppFeedbackSeverity::success, message, std::move(options.title), std::move(options.actionLabel),
                 std::move(options.onAction));
}

void AppFeedbackNotifier::warning(const QString &message, AppFeedbackActionOptions options)
{
    // The options of a warning or an info have no title, so none is passed on.
    publishPlain(AppFeedbackSeverity::warning, message, std::nullopt, std::move(options.actionLabel),
                 std::move(options.onAction));
}

void AppFeedbackNotifier::info(const QString &message, AppFeedbackActionOptions options)
{
    publishPlain(AppFeedbackSeverity::info, message, std::nullopt, std::move(options.actionLabel),
                 std::move(options.onAction));
}

void AppFeedbackNotifier::publishPlain(AppFeedbackSeverity severity, const QString &message,
                                       std::optional<QString> title, std::optional<QString> actionLabel,
                                       std::function<void()> onAction)
{
    AppFeedbackEvent event;
    event.severity = severity;
    event.title = std::move(title);
    event.message = message;
    event.actionLabel = std::move(actionLabel);
    event.onAction = std::move(onAction);
    publish(std::move(event));
}

void AppFeedbackNotifier::publish(AppFeedbackEvent event)
{
    // Counted up before use: the first event gets id 1, the next 2, so a repeated text still makes
    // a distinguishable event.
    event.id = ++m_published;
    setState(std::move(event));
}

const NotifierProvider<AppFeedbackNotifier> appFeedbackProvider;
