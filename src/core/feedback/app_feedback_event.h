#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

class I18nService;

enum class AppFeedbackSeverity { success, info, warning, error };
enum class AppFeedbackDataState { unchanged, existingResultsPreserved, completionUnknown };
enum class AppFeedbackRetryState { notAutomatic, automatic, userRetryAvailable };

struct AppFeedbackErrorGuidance
{
    AppFeedbackDataState dataState = AppFeedbackDataState::completionUnknown;
    AppFeedbackRetryState retryState = AppFeedbackRetryState::notAutomatic;

    bool operator==(const AppFeedbackErrorGuidance &) const = default;
};

// One published notice; every publication has a new id.
struct AppFeedbackEvent
{
    int id = 0;
    AppFeedbackSeverity severity = AppFeedbackSeverity::info;
    std::optional<QString> title;
    QString message;
    std::optional<QString> diagnosticId;
    std::optional<QString> actionLabel;
    std::function<void()> onAction;
    std::optional<AppFeedbackErrorGuidance> errorGuidance;
};

inline const QString kDefaultDiagnosticId = QStringLiteral("QX-2000");

// Trimmed and upper-cased; anything but exactly "QX-" and four digits gives the default.
QString normalizeDiagnosticId(const std::optional<QString> &id);
bool messageHasDiagnosticId(const QString &message);
// A data-state label together with an automatic-retry label, in any language.
bool messageHasGuidance(const QString &message);

// The fields of an error event as the notifier publishes them.
struct AppFeedbackErrorParts
{
    std::optional<QString> diagnosticId;
    std::optional<AppFeedbackErrorGuidance> guidance;
};
AppFeedbackErrorParts errorPartsFor(const QString &message, const std::optional<QString> &diagnosticId,
                                    AppFeedbackDataState dataState, AppFeedbackRetryState retryState);

// The three translated lines: data, retry, next step.
QStringList guidanceLines(const AppFeedbackErrorGuidance &guidance, const I18nService *i18n);
