#pragma once

#include "core/i18n/app_language.h"
#include "core/i18n/i18n_service.h"
#include "features/llm/data/services/approval_resolution.h"
#include "features/llm/domain/models/runtime/run_approval.h"
#include "protocol/llm/llm_messages.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// What the approval tiles and the connector actions section decide without a
// widget: trust checks, countdown, titles, summaries, labels, controls and
// the answers a question approval sends.
namespace run_approval {

// Evidence checks; a missing binding fails its check.
bool hasTrustedToolApprovalIdentity(const RunApproval &approval);
bool hasTrustedLifecycleHookApprovalIdentity(const RunApproval &approval);
bool hasTrustedFileChangesApprovalIdentity(const RunApproval &approval);
bool hasTrustedConnectorActionIdentity(const RunApproval &approval);
// The check of the approval's type; types without one pass.
bool passesTrustCheck(const RunApproval &approval);

// Automatic resolution, judged against the tile's own "now".
std::optional<QDateTime> autoResolutionDeadline(const RunApproval &approval);
bool autoResolutionExpired(const RunApproval &approval, const QDateTime &now);
int autoResolutionRemainingSeconds(const RunApproval &approval, const QDateTime &now);
// Whether the tile runs a countdown at all.
bool needsCountdown(const RunApproval &approval);

// Texts.
QString approvalTitle(const I18nService &i18n, const RunApproval &approval);
QString riskLabel(const I18nService &i18n, RunApprovalRiskLevel level);
QString reviewReasonLabel(const I18nService &i18n, RunApprovalReviewReason reason);
QString recommendationLabel(const I18nService &i18n, RunApprovalReviewRecommendation recommendation);
QString parameterValidationLabel(const I18nService &i18n, RunApprovalParameterValidationKind kind);
QString lifecycleHookEventLabel(const I18nService &i18n, RunLifecycleHookEventKind kind);
QString quoteLineName(const RunCostQuoteLine &line, Language language);
QString approvalSummary(const I18nService &i18n, const RunApproval &approval, const QDateTime &now, Language language);

// The controls of an approval, in the order the tile shows them.
enum class Control {
    reject,
    approveCost,
    insufficientCredit,
    dataProcessingReject,
    dataProcessingApprove,
    openAuthentication,
    questions,
    cancel,
    submitAnswer,
    autoApprove,
    approve,
};
QList<Control> approvalControls(const RunApproval &approval);
// Controls shown at all: only while pending and not expired.
QList<Control> shownControls(const RunApproval &approval, const QDateTime &now);
bool costAffordable(const RunApproval &approval);

// Whether "approve the rest of the run" may approve this one.
bool canAutoApprove(const RunApproval &approval);
// Whether the run's automatic approval applies without a click: never to a
// high-risk approval, one whose review recommends anything but approve, or a
// connector action.
bool appliesAutomatically(const RunApproval &approval);

// Questions.
bool isSecretQuestion(const UserQuestionItem &question);
// A question's field text as it is sent: trimmed unless secret.
QString answerText(const UserQuestionItem &question, const QString &typed);
std::optional<RunApprovalInputValue> questionInputValue(const UserQuestionItem &question,
                                                        std::optional<bool> booleanAnswer, bool structured,
                                                        const QString &text, QStringList selections);

struct AnswerInputs
{
    QHash<QString, QString> texts;
    QHash<QString, QSet<QString>> selections;
    QHash<QString, bool> booleans;
};
// The answers to send, or none when one is missing (the warning case).
std::optional<QList<RunApprovalAnswerInput>> collectAnswers(const RunApproval &approval, const AnswerInputs &inputs);
// A single-choice question keeps only the tapped option.
QSet<QString> toggledOptions(const UserQuestionItem &question, QSet<QString> selected, const QString &label);

// Only an https address opens.
bool opensAuthenticationUrl(const QString &url);

// Connector actions.
QString hexText(const QByteArray &bytes);
bool isTerminalConnectorState(int state);
bool connectorSectionStartsExpanded(const QList<llmpb::ConnectorActionAuditRecord> &records);
bool connectorOffersStart(const llmpb::ConnectorActionAuditRecord &record);
bool connectorOffersCancel(const llmpb::ConnectorActionAuditRecord &record);
// The line under the buttons, or none (only while waiting for approval).
std::optional<QString> connectorWaitingText(const I18nService &i18n, const llmpb::ConnectorActionAuditRecord &record);
QString connectorStateLabel(const I18nService &i18n, int state);
QString connectorStateIcon(int state);
QString connectorTitle(const I18nService &i18n, const llmpb::ConnectorAction &action);
QString connectorTargetLabel(const I18nService &i18n, const llmpb::ConnectorAction &action);
QString connectorEventRequestId(const llmpb::ConnectorAction &snapshot);
QString connectorEventSubtitle(const I18nService &i18n, const llmpb::ConnectorActionAuditEvent &event);

} // namespace run_approval
