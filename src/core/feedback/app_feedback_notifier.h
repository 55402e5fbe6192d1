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
    void success(const QString &message, AppFeedbackSuccessOptions options = {});
    void warning(const QString &message, AppFeedbackActionOptions options = {});
    void info(const QString &message, AppFeedbackActionOptions options = {});

private:
    void publish(AppFeedbackEvent event);

    int m_published = 0;
};

extern const NotifierProvider<AppFeedbackNotifier> appFeedbackProvider;
