/*
 * Fills in what an error message lacks: a diagnostic id and advice on data and retries.
 * errorPartsFor() searches the message text for both and supplies only the missing parts;
 * guidanceLines() later turns the advice into display text. The search relies on fixed labels, so
 * the label texts here and the guidance texts have to change together.
 */
#include "core/feedback/app_feedback_event.h"

#include "core/i18n/i18n_service.h"

#include <QtCore/QRegularExpression>

namespace {
const QRegularExpression &idPattern()
{
    // ASCII digits and word edges, as the id is always written.
    static const QRegularExpression pattern(QStringLiteral("\\bQX-[0-9]{4}\\b"));
    return pattern;
}

// Without a service, as when the listener could not read its tables, the text comes from
// fallbackText().
QString line(const I18nService *i18n, const char *key, const QString &fallback)
{
    const QString k = QString::fromLatin1(key);
    return i18n ? i18n->tr(k, fallback) : fallbackText(k, fallback, {});
}
} // namespace

QString normalizeDiagnosticId(const std::optional<QString> &id)
{
    const QString text = id.value_or(QString()).trimmed().toUpper();
    const QRegularExpressionMatch match = idPattern().match(text);
    // The match must cover the whole text: " qx-1234 " passes as "QX-1234", but "QX-1234 QX-5678"
    // matches only its first 7 characters and gets the default, as does a missing id.
    if (match.hasMatch() && match.capturedStart() == 0 && match.capturedLength() == text.size())
        return text;
    return kDefaultDiagnosticId;
}

bool messageHasDiagnosticId(const QString &message)
{
    // Case counts here, unlike in normalizeDiagnosticId(): "qx-1234" in a message is not found.
    return idPattern().match(message).hasMatch();
}

bool messageHasGuidance(const QString &message)
{
    const bool data = message.contains(QStringLiteral("数据状态：")) || message.contains(QStringLiteral("資料狀態："))
                      || message.contains(QStringLiteral("Data status:"));
    const bool retry = message.contains(QStringLiteral("自动重试：")) || message.contains(QStringLiteral("自動重試："))
                       || message.contains(QStringLiteral("Automatic retry:"));
    // One label alone is not enough; the full guidance is then still added.
    return data && retry;
}

AppFeedbackErrorParts errorPartsFor(const QString &message, const std::optional<QString> &diagnosticId,
                                    AppFeedbackDataState dataState, AppFeedbackRetryState retryState)
{
    AppFeedbackErrorParts parts;
    // An id in the message wins: the field stays empty even if diagnosticId names another.
    if (!messageHasDiagnosticId(message))
        parts.diagnosticId = normalizeDiagnosticId(diagnosticId);
    if (!messageHasGuidance(message))
        parts.guidance = AppFeedbackErrorGuidance{dataState, retryState};
    return parts;
}

QStringList guidanceLines(const AppFeedbackErrorGuidance &guidance, const I18nService *i18n)
{
    QStringList lines;
    switch (guidance.dataState) {
    case AppFeedbackDataState::unchanged:
        lines << line(i18n, "common.error_guidance.data.unchanged",
                      QStringLiteral("数据状态：本次操作未修改原有数据。"));
        break;
    case AppFeedbackDataState::existingResultsPreserved:
        lines << line(i18n, "common.error_guidance.data.preserved",
                      QStringLiteral("数据状态：失败前已完成的结果仍会保留。"));
        break;
    case AppFeedbackDataState::completionUnknown:
        lines << line(i18n, "common.error_guidance.data.unknown",
                      QStringLiteral("数据状态：结果暂时无法确认，请以刷新后的状态为准。"));
        break;
    }
    switch (guidance.retryState) {
    case AppFeedbackRetryState::notAutomatic:
        lines << line(i18n, "common.error_guidance.retry.not_automatic",
                      QStringLiteral("自动重试：不会自动重复提交本次操作。"));
        break;
    case AppFeedbackRetryState::automatic:
        lines << line(i18n, "common.error_guidance.retry.automatic",
                      QStringLiteral("自动重试：系统正在重试同一操作，不会创建新的请求。"));
        break;
    case AppFeedbackRetryState::userRetryAvailable:
        lines << line(i18n, "common.error_guidance.retry.user",
                      QStringLiteral("自动重试：未启用；确认当前状态后可以手动重试。"));
        break;
    }
    // Only the automatic state advises waiting; the other two share the advice to refresh first.
    if (guidance.retryState == AppFeedbackRetryState::automatic)
        lines << line(i18n, "common.error_guidance.next.wait",
                      QStringLiteral("下一步：等待自动重试；长时间无变化时刷新状态或联系支持。"));
    else
        lines << line(i18n, "common.error_guidance.next.refresh",
                      QStringLiteral("下一步：先刷新状态，再决定是否重试或联系支持。"));
    return lines;
}
