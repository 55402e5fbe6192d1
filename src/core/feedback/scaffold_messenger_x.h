#pragma once

#include <QtCore/QString>

#include <functional>
#include <optional>

class ProviderContainer;

// A label with its handler, for the short forms below.
struct FeedbackAction
{
    QString label;
    std::function<void()> onPressed;
};

// Short forms of the feedback notifier for screens: no title, and for errors
// the default diagnostic id and guidance.
class ScaffoldMessengerX final
{
public:
    ScaffoldMessengerX() = delete;

    static void showError(ProviderContainer &container, const QString &message,
                          std::optional<FeedbackAction> action = std::nullopt);
    static void showSuccess(ProviderContainer &container, const QString &message,
                            std::optional<FeedbackAction> action = std::nullopt);
    static void showInfo(ProviderContainer &container, const QString &message,
                         std::optional<FeedbackAction> action = std::nullopt);
    static void showWarning(ProviderContainer &container, const QString &message);
};
