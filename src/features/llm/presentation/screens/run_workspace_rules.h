#pragma once

#include "core/i18n/app_language.h"
#include "features/llm/domain/models/catalog/catalog_models.h"
#include "features/llm/domain/models/runtime/run_workspace_records.h"
#include "features/llm/domain/models/runtime/runtime_models.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

class I18nService;

// What the run workspace screens decide without a widget: labels, lines,
// visibility and the derived states of plan steps and sub-agents.
namespace run_workspace {

// The panel's secondary sources, each already replaced by its default.
struct PanelSources
{
    RunWorkspace workspace;
    ProjectConceptGraph conceptGraph;
    RunCostSummary cost;
    RunRuntimeMetricsSummary metrics;
    QList<ProjectMemory> memories;
    RunPlan plan;
    int connectorRecordCount = 0;
    bool connectorFailed = false;
    bool routeState = false;
};

// Nothing at all to show: the panel takes no space.
bool panelShowsNothing(const PanelSources &sources);

// The entries of the content body, in their fixed order.
enum class ContentEntry {
    metrics,
    executionRoute,
    plan,
    instructionSources,
    contextWindow,
    executionTiming,
    runtimeMetrics,
    memoryReview,
    cost,
    conceptGraph,
    pendingApprovals,
    connectorActions,
    connectorFailure,
    subAgents,
    technicalDetails,
    artifacts,
};
QList<ContentEntry> contentEntries(const PanelSources &sources, bool routeReloadAction);

// The metric chips' counts: tools, sub-tasks, artifacts, pending, concepts, memories.
QList<int> metricCounts(const PanelSources &sources);

enum class Tone { primary, success, warning, error, muted };
Tone statusDotTone(const QString &status);
QString statusDotTooltip(const I18nService &i18n, const QString &status);

// The tile frame: compact below 600, status column 28 % clamped to 72..104.
bool tileCompact(int width);
int tileStatusColumnWidth(int width);
QString tileTitle(const I18nService &i18n, const QString &title);

// Plan.
QString planSourceLabel(const I18nService &i18n, RunPlanRevisionSource source);
QString reconciliationLabel(const I18nService &i18n, RunPlanReconciliationStatus status);
Tone reconciliationTone(RunPlanReconciliationStatus status);
QString nodeStatusLabel(const I18nService &i18n, RunPlanNodeStatus status);
QString nodeStatusIcon(RunPlanNodeStatus status);
QString assigneeLabel(const I18nService &i18n, RunPlanAssigneeKind kind);
QString authorLabel(const I18nService &i18n, RunPlanRevisionAuthorKind kind);
// The last attempt in list order per step id.
QHash<QString, RunPlanAttempt> latestAttempts(const QList<RunPlanAttempt> &attempts);
RunPlanNodeStatus effectiveNodeStatus(const RunPlanNode &node, const std::optional<RunPlanAttempt> &attempt);
QString planNodeSubtitle(const I18nService &i18n, const RunPlanNode &node,
                         const std::optional<RunPlanAttempt> &attempt);

// Run guidance: whether a closed, accepted dialog sends anything.
bool guidanceSends(const QString &text, int attachmentCount, RunGuidanceRuntimeMode mode);

// Sub-agents.
bool subAgentActive(const RunSubAgent &agent);
bool subAgentCanGuide(const RunSubAgent &agent, qint64 runVersion);
QString subAgentTitle(const I18nService &i18n, const RunSubAgent &agent);
QString subAgentSummary(const I18nService &i18n, const RunSubAgent &agent);
QString subAgentStatusLabel(const I18nService &i18n, const RunSubAgent &agent);

// Cost.
QString settlementStateLabel(RunCostSettlementState state);
QString settlementLine(RunCostSettlementState state, qint64 reserved, qint64 settled, qint64 released,
                       qint64 uncollected);
QString costDetailLine(const RunCostLine &line);
bool costSummaryAlert(const RunCostSummary &summary);
bool costLineAlert(const RunCostLine &line);
QString costLineName(const RunCostLine &line, Language language);

// Memory correction: the text to send, or none when the press does nothing.
inline constexpr int kMemoryCorrectionMaxLength = 4096;
std::optional<QString> memoryCorrection(const QString &edited, const QString &original);

// The workspace's records in the form its sections take: the run's tool calls
// carry no terminal or failure code yet, its context window only used and limit.
RunToolCall runToolCallOf(const ToolCallInfo &call);
RunContextWindowInfo contextWindowInfoOf(const RunContextWindow &window);

} // namespace run_workspace
