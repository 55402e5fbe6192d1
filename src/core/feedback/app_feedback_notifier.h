#pragma once

#include "core/feedback/app_feedback_event.h"
#include "core/state/providers.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

struct AppFeedbackErrorOptions
{
    std::optional<QString> title;
    std::optional<QString> diagnosticId;
    std::optional<QString> actionLabel;
    std::function<void()> onAction;
    AppFeedbackDataState dataState = AppFeedbackDataState::completionUnknown;
    AppFeedbackRetryState retryState = AppFeedbackRetryState::notAutomatic;
};

struct AppFeedbackLocalFailureOptions
{
    std::optional<QString> title;
    std::optional<QString> actionLabel;
    std::function<void()> onAction;
};

struct AppFeedbackSuccessOptions
{
    std::optional<QString> title;
    std::optional<QString> actionLabel;
    std::function<void()> onAction;
};

struct AppFeedbackActionOptions
{
    std::optional<QString> actionLabel;
    std::function<void()> onAction;
};

// The application-wide feedback channel: screens publish, one listener near
// the root shows. The state is the latest event (none before the first);
// every publication is a new event with the next id, even with equal texts.
class AppFeedbackNotifier final : public Notifier<std::optional<AppFeedbackEvent>>
{
public:
    std::optional<AppFeedbackEvent> build() override { return std::nullopt; }

    void error(const QString &message, AppFeedbackErrorOptions options = {});
    // A failure of work done on this machine (a file read, decoded or
    // written here): an error notice with its own sentence only. Nothing was
    // sent anywhere, so there is no state to refresh and no diagnostic id.
    void localFailure(const QString &message, AppFeedbackLocalFailureOptions options = {});
    void success(const QString &message, AppFeedbackSuccessOptions options = {});
    void warning(const QString &message, AppFeedbackActionOptions options = {});
    void info(const QString &message, AppFeedbackActionOptions options = {});

private:
    // A notice without diagnostic id or guidance.
    void publishPlain(AppFeedbackSeverity severity, const QString &message, std::optional<QString> title,
                      std::optional<QString> actionLabel, std::function<void()> onAction);
    void publish(AppFeedbackEvent event);

    int m_published = 0;
};

extern const NotifierProvider<AppFeedbackNotifier> appFeedbackProvider;
