/*
 * Declares the functions that turn run records and enum values into the text, icons and numbers
 * the run workspace shows. Everything a function needs comes in as a parameter, and most take the
 * I18nService first so that the caller decides which translations apply. Some results feed other
 * functions: the hash from conceptLabelMap has the type conceptEdgeTitle expects, and timingPhases
 * returns labels together with raw lengths.
 */
#pragma once

#include "core/i18n/i18n_service.h"
#include "features/llm/domain/models/runtime/run_workspace_records.h"
#include "features/llm/domain/models/runtime/runtime_models.h"
#include "features/llm/presentation/providers/execution_route_controller.h"

#include <QtCore/QStringList>

#include <optional>

// The run workspace sections' label tables and formats: plain functions over
// the records, so the widgets only lay them out. A value a table does not know
// gets the table's fallback.
namespace run_workspace {

// Execution routes.
QString routeFailureLabel(const I18nService &i18n, std::optional<ExecutionRouteFailureCode> failure);
QString routeKindLabel(const I18nService &i18n, ExecutionRouteKind kind);
QString routeStateLabel(const I18nService &i18n, RouteReceiptState state);
QString routeStageLabel(const I18nService &i18n, RouteFailureStage stage);
QString routeReasonLabel(const I18nService &i18n, RouteFailureReason reason);
QString routeCleanupLabel(const I18nService &i18n, RouteCleanupState state);
QString routeChargeLabel(const I18nService &i18n, RouteDhtChargeDisposition charge);
// The short texts under a receipt's title and the facts of its open entry.
QStringList receiptSubtitleParts(const I18nService &i18n, const ExecutionRouteReceiptView &receipt);
// Returns separate strings, like receiptSubtitleParts, so the caller chooses how to join or stack
// them.
QStringList receiptFacts(const I18nService &i18n, const ExecutionRouteReceiptView &receipt);
QString receiptAccessibleLabel(const I18nService &i18n, const ExecutionRouteReceiptView &receipt);
// The first 12 characters of the digest, the whole digest when shorter.
QString shortReceiptDigest(const QString &digest);

// Context window, timing, instruction sources.
QString durationLabel(qint64 milliseconds);
QString shortWindowId(const QString &id);
// Both counts come in as integers while the result is a double, so the division has to be done in
// floating point; in integers, 1 of 4 would give 0 instead of 0.25.
double clampedFraction(qint64 part, qint64 whole);
QString contextWindowSummary(const I18nService &i18n, const RunContextWindowInfo &info);
QString contextWindowFacts(const I18nService &i18n, const RunContextWindowInfo &info);
QString restartDecisionLabel(const I18nService &i18n, RunRestartRecoveryDecision decision);
QString timingSummary(const I18nService &i18n, const RunExecutionTiming &timing);
// Keeps the raw length beside its label, so a caller can still calculate with it; durationLabel
// takes the same qint64 milliseconds.
struct TimingPhase
{
    QString label;
    // The initialiser matters because a plain integer member would otherwise be indeterminate in a
    // default-constructed phase.
    qint64 milliseconds = 0;
};
QList<TimingPhase> timingPhases(const I18nService &i18n, const RunExecutionTiming &timing);
QStringList timingLines(const I18nService &i18n, const RunExecutionTiming &timing);
QString instructionKindLabel(const I18nService &i18n, RunInstructionSourceKind kind);
QString instructionTrustLabel(const I18nService &i18n, RunInstructionTrustLevel trust);
QString instructionSourceSubtitle(const I18nService &i18n, const RunInstructionSource &source);

// Tool calls, artifacts, runtime metrics.
QString toolSourceLabel(const I18nService &i18n, ToolCallSource source);
QString terminalIsolationLabel(const I18nService &i18n, TerminalIsolationMode mode);
QString toolCallOutcomeLabel(const I18nService &i18n, const RunToolCall &call);
// Names the choice without any widget or image type, so toolCallIcon stays a plain function;
// whoever draws it must map each value, including newly added ones.
enum class ToolCallIcon { sync, shield, cancel, error, tool };
ToolCallIcon toolCallIcon(const RunToolCall &call);
QString toolCallDetailText(const I18nService &i18n, const RunToolCall &call);
QString toolCallDetail(const I18nService &i18n, const RunToolCall &call);
QString toolCallTitle(const RunToolCall &call);
QString artifactTitle(const ArtifactInfo &artifact);
QString artifactDetail(const ArtifactInfo &artifact);
QString runtimeMetricsSummaryLine(const I18nService &i18n, const RunRuntimeMetricsSummary &summary);
QString runtimeMetricsRow(const I18nService &i18n, const QString &key, const TrArgs &args, const QString &fallback);
QStringList runtimeMetricsLines(const I18nService &i18n, const RunRuntimeMetricsSummary &summary);

// Concept graph.
inline constexpr int kConceptChipLimit = 10;
// Being inline constexpr, the limit has one definition across all including files and can be used
// in constant expressions.
inline constexpr int kConceptEdgeLimit = 8;
enum class ConceptNodeIcon { document, checklist, gavel, tag, circle };
ConceptNodeIcon conceptNodeIcon(const QString &kind);
QHash<QString, QString> conceptLabelMap(const ProjectConceptGraph &graph);
// Takes the labels as a prepared hash, so one map built from the graph can serve all its edges
// instead of being rebuilt for each.
QString conceptEdgeTitle(const ProjectConceptRelation &edge, const QHash<QString, QString> &labels);
QString conceptEdgeDetail(const ProjectConceptRelation &edge);
QString conceptEdgeStatus(const ProjectConceptRelation &edge);
QString conceptNodeTooltip(const ProjectConcept &node);

} // namespace run_workspace
