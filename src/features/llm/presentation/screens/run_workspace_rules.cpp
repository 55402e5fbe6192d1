/*
 * Decides what the run workspace shows: which sections appear and in which order, plus the labels,
 * tones, icons and derived states of plan steps, sub-agents, costs and tool calls. One
 * PanelSources value drives panelShowsNothing, contentEntries and metricCounts. For plan steps,
 * latestAttempts picks one attempt per node, and effectiveNodeStatus and planNodeSubtitle accept
 * such an attempt as an optional. Many enum labels are read from tables by numeric position, so
 * the row order has to follow the enum order. The functions keep no changing state and need no
 * call order; costLineName also consults the FeatureRegistry singleton.
 */
#include "features/llm/presentation/screens/run_workspace_rules.h"

#include "core/config/feature_registry.h"
#include "core/i18n/i18n_service.h"
#include "core/i18n/localized_text.h"

#include "core/utils/format_utils.h"
#include "tessaramundelion/common/common.pb.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <array>

namespace run_workspace {

namespace {

// A translation key with its fallback text. Raw character pointers keep the type usable in
// constexpr tables, which QString members would prevent.
struct Label
{
    const char *key;
    const char *fallback;
};

// Decodes both parts as UTF-8, because the fallbacks hold Chinese text that a Latin-1 conversion
// would garble.
QString tr(const I18nService &i18n, const Label &label)
{
    return i18n.tr(QString::fromUtf8(label.key), QString::fromUtf8(label.fallback));
}

// The label at the value's position, else the last one.
template <typename E, std::size_t N>
QString byPosition(const I18nService &i18n, const std::array<Label, N> &table, E value)
{
    // std::array does not check its index, so the clamp keeps the read inside the table. With N =
    // 13, a value of 20 reads row 12, and a negative value wraps to a huge std::size_t and reads
    // row 12 too. The table needs at least one row, since N - 1 would wrap for an empty one.
    const auto index = static_cast<std::size_t>(value);
    return tr(i18n, table[std::min(index, N - 1)]);
}

// Closes the tables that have a row for unknown values. It has to stay last there, because
// byPosition falls back to whichever row is last.
constexpr Label kUnknown{"common.unknown", "未知"};

// Shared by subAgentActive and subAgentSummary, so both agree on when a sub-agent is finished.
bool isTerminal(RunSubAgentStatus status)
{
    return status == RunSubAgentStatus::completed || status == RunSubAgentStatus::failed
           || status == RunSubAgentStatus::cancelled;
}

} // namespace

// A new source in PanelSources needs a term here as well, or the panel would stay hidden when that
// source is the only one with content. Ask this before contentEntries, which returns the metrics
// entry even when nothing else is present.
bool panelShowsNothing(const PanelSources &s)
{
    return !s.workspace.hasActivity() && !s.plan.hasActivity() && !s.conceptGraph.hasActivity()
           && s.cost.entries.isEmpty() && s.metrics.aggregatedRunCount < 1 && s.connectorRecordCount == 0
           && !s.connectorFailed && !s.routeState && s.memories.isEmpty();
}

// The order of the checks below is the order of the returned entries, so moving a check moves its
// section.
QList<ContentEntry> contentEntries(const PanelSources &s, bool routeReloadAction)
{
    // Metrics is added without a condition, so the result is never empty.
    QList<ContentEntry> entries{ContentEntry::metrics};
    // The run may be absent; both uses below test the optional before reading through it.
    const std::optional<RunInfo> &run = s.workspace.run;
    // A route state alone adds no entry: the caller must also have a reload action to offer.
    if (s.routeState && routeReloadAction)
        entries << ContentEntry::executionRoute;
    if (s.plan.hasActivity())
        entries << ContentEntry::plan;
    if (run && !run->instructionSources.isEmpty())
        entries << ContentEntry::instructionSources;
    if (s.workspace.contextWindow)
        entries << ContentEntry::contextWindow;
    if (run && run->executionTiming)
        entries << ContentEntry::executionTiming;
    if (s.metrics.aggregatedRunCount > 0)
        entries << ContentEntry::runtimeMetrics;
    if (!s.memories.isEmpty())
        entries << ContentEntry::memoryReview;
    if (!s.cost.entries.isEmpty())
        entries << ContentEntry::cost;
    if (s.conceptGraph.hasActivity())
        entries << ContentEntry::conceptGraph;
    if (!s.workspace.pendingApprovals().isEmpty())
        entries << ContentEntry::pendingApprovals;
    if (s.connectorRecordCount > 0)
        entries << ContentEntry::connectorActions;
    // Independent of the record count, so records and the failure can both be listed, records
    // first.
    if (s.connectorFailed)
        entries << ContentEntry::connectorFailure;
    if (!s.workspace.subAgents.isEmpty())
        entries << ContentEntry::subAgents;
    if (!s.workspace.toolCalls.isEmpty())
        entries << ContentEntry::technicalDetails;
    if (!s.workspace.artifacts.isEmpty())
        entries << ContentEntry::artifacts;
    return entries;
}

QList<int> metricCounts(const PanelSources &s)
{
    // The counts carry no names, so a reader relies on their position. The int casts are needed
    // because brace initialisation rejects narrowing from a wider size type.
    return {int(s.workspace.toolCalls.size()),   int(s.workspace.subAgents.size()),
            int(s.workspace.artifacts.size()),   int(s.workspace.pendingApprovals().size()),
            int(s.conceptGraph.concepts.size()), int(s.memories.size())};
}

Tone statusDotTone(const QString &status)
{
    // Each tone accepts the enum-style name and the short lower-case word. The comparison is exact
    // and case-sensitive, so "Completed" would fall through to primary, as does an empty status.
    if (status == QLatin1String("RUN_STATUS_COMPLETED") || status == QLatin1String("completed"))
        return Tone::success;
    if (status == QLatin1String("RUN_STATUS_FAILED") || status == QLatin1String("failed"))
        return Tone::error;
    if (status == QLatin1String("RUN_STATUS_INTERRUPTED") || status == QLatin1String("interrupted")
        || status == QLatin1String("RUN_STATUS_WAITING_USER") || status == QLatin1String("waiting_user"))
        return Tone::warning;
    return Tone::primary;
}

QString statusDotTooltip(const I18nService &i18n, const QString &status)
{
    // A known status is returned as it stands, without translation; only an empty one is described
    // as running.
    if (!status.isEmpty())
        return status;
    return i18n.tr(QStringLiteral("llm.run_workspace.running"), QStringLiteral("运行中"));
}

bool tileCompact(int width)
{
    return width < 600;
}

int tileStatusColumnWidth(int width)
{
    // The product is cut to an int before clamping: width 300 gives 84, width 200 gives 56 and is
    // raised to 72, width 400 gives 112 and is lowered to 104.
    return std::clamp(int(width * 0.28), 72, 104);
}

QString tileTitle(const I18nService &i18n, const QString &title)
{
    // Only a title of length zero is replaced; there is no trimming, so a title made of spaces is
    // kept.
    if (!title.isEmpty())
        return title;
    return i18n.tr(QStringLiteral("llm.untitled"), QStringLiteral("未命名"));
}

QString planSourceLabel(const I18nService &i18n, RunPlanRevisionSource source)
{
    // Row n belongs to enum value n, so inserting or moving a value in RunPlanRevisionSource
    // requires the same change here. Fewer rows than the declared size would still compile and
    // leave null pointers at the end, exactly where the fallback is read.
    static constexpr std::array<Label, 13> table{{
        {"llm.run_plan.source.initial", "初始规划"},
        {"llm.run_plan.source.user_guidance", "用户纠正"},
        {"llm.run_plan.source.goal_update", "目标更新"},
        {"llm.run_plan.source.parent_guidance", "父 Agent 指导"},
        {"llm.run_plan.source.child_report", "子 Agent 回报"},
        {"llm.run_plan.source.collaborator_report", "协作会话回报"},
        {"llm.run_plan.source.permission_change", "权限变化"},
        {"llm.run_plan.source.approval", "审批结果"},
        {"llm.run_plan.source.provider", "执行能力变化"},
        {"llm.run_plan.source.checkpoint", "检查点恢复"},
        {"llm.run_plan.source.result", "执行结果"},
        {"llm.run_plan.source.recovery", "恢复对账"},
        kUnknown,
    }};
    return byPosition(i18n, table, source);
}

QString reconciliationLabel(const I18nService &i18n, RunPlanReconciliationStatus status)
{
    // Positions 0 to 4 have their own labels; 5 and anything above read the unknown row.
    static constexpr std::array<Label, 6> table{{
        {"llm.run_plan.reconciliation.current", "当前有效"},
        {"llm.run_plan.reconciliation.stale", "需要复核"},
        {"llm.run_plan.reconciliation.revising", "正在修订"},
        {"llm.run_plan.reconciliation.recovered", "已恢复"},
        {"llm.run_plan.reconciliation.interrupted", "已中断"},
        kUnknown,
    }};
    return byPosition(i18n, table, status);
}

// Works on enum names rather than positions, so reordering the enum does not affect it. The
// default covers current and recovered as well as values without a case.
Tone reconciliationTone(RunPlanReconciliationStatus status)
{
    switch (status) {
    case RunPlanReconciliationStatus::stale:
    case RunPlanReconciliationStatus::interrupted:
        return Tone::error;
    case RunPlanReconciliationStatus::revising:
        return Tone::primary;
    default:
        return Tone::muted;
    }
}

QString nodeStatusLabel(const I18nService &i18n, RunPlanNodeStatus status)
{
    // The rows follow the numeric values of RunPlanNodeStatus: value 6 reads the succeeded row,
    // and 15 or more reads unknown.
    static constexpr std::array<Label, 16> table{{
        {"llm.run_plan.status.pending", "待开始"},
        {"llm.run_plan.status.ready", "可执行"},
        {"llm.run_plan.status.running", "进行中"},
        {"llm.run_plan.status.waiting_approval", "等待批准"},
        {"llm.run_plan.status.waiting_user", "等待用户"},
        {"llm.run_plan.status.blocked", "受阻"},
        {"llm.run_plan.status.succeeded", "已完成"},
        {"llm.run_plan.status.failed", "失败"},
        {"llm.run_plan.status.cancel_requested", "正在取消"},
        {"llm.run_plan.status.cancelled", "已取消"},
        {"llm.run_plan.status.skipped", "已跳过"},
        {"llm.run_plan.status.not_applicable", "不适用"},
        {"llm.run_plan.status.result_stale", "结果需复核"},
        {"llm.run_plan.status.compensation_required", "需要补偿处理"},
        {"llm.run_plan.status.superseded", "已被新步骤替代"},
        kUnknown,
    }};
    return byPosition(i18n, table, status);
}

QString nodeStatusIcon(RunPlanNodeStatus status)
{
    // Returns icon names, which stay untranslated. Related states share one: both waiting states
    // pause, and a cancel that is only requested already looks like a finished one.
    switch (status) {
    case RunPlanNodeStatus::running:
        return QStringLiteral("play_circle");
    case RunPlanNodeStatus::waitingApproval:
    case RunPlanNodeStatus::waitingUser:
        return QStringLiteral("pause_circle");
    case RunPlanNodeStatus::blocked:
    case RunPlanNodeStatus::resultStale:
    case RunPlanNodeStatus::compensationRequired:
        return QStringLiteral("warning");
    case RunPlanNodeStatus::succeeded:
        return QStringLiteral("check_circle");
    case RunPlanNodeStatus::failed:
        return QStringLiteral("error");
    case RunPlanNodeStatus::cancelRequested:
    case RunPlanNodeStatus::cancelled:
        return QStringLiteral("cancel");
    case RunPlanNodeStatus::skipped:
    case RunPlanNodeStatus::notApplicable:
        return QStringLiteral("skip_next");
    case RunPlanNodeStatus::superseded:
        return QStringLiteral("history_toggle_off");
    // Covers pending and ready, and is what a newly added status gets until it has its own case.
    default:
        return QStringLiteral("schedule");
    }
}

QString assigneeLabel(const I18nService &i18n, RunPlanAssigneeKind kind)
{
    static constexpr std::array<Label, 7> table{{
        {"llm.run_plan.assignee.current", "当前 Agent"},
        {"llm.run_plan.assignee.child", "子 Agent"},
        {"llm.run_plan.assignee.collaborator", "协作会话"},
        {"llm.run_plan.assignee.plugin", "本地能力"},
        {"llm.run_plan.assignee.lan", "局域网能力"},
        {"llm.run_plan.assignee.cloud", "云端能力"},
        {"llm.run_plan.assignee.user", "用户"},
    }};
    const auto index = static_cast<std::size_t>(kind);
    // This table has no unknown row, so clamping would label an unexpected kind as the user. The
    // bounds check returns an empty string instead, which planNodeSubtitle then drops.
    return index < table.size() ? tr(i18n, table[index]) : QString();
}

QString authorLabel(const I18nService &i18n, RunPlanRevisionAuthorKind kind)
{
    // Ends with the unknown row, so byPosition's clamp is suitable here, unlike in assigneeLabel.
    static constexpr std::array<Label, 8> table{{
        {"llm.run_plan.author.user", "用户"},
        {"llm.run_plan.author.current_agent", "当前 Agent"},
        {"llm.run_plan.author.parent_agent", "父 Agent"},
        {"llm.run_plan.author.child_agent", "子 Agent"},
        {"llm.run_plan.author.collaborator", "协作会话"},
        {"llm.run_plan.author.host_policy", "安全策略"},
        {"llm.run_plan.author.recovery", "恢复流程"},
        kUnknown,
    }};
    return byPosition(i18n, table, kind);
}

QHash<QString, RunPlanAttempt> latestAttempts(const QList<RunPlanAttempt> &attempts)
{
    QHash<QString, RunPlanAttempt> byNode;
    // QHash::insert replaces the value of an existing key, so of two attempts for one node the
    // later in the list remains. No times are compared: the caller's list order decides.
    for (const RunPlanAttempt &attempt : attempts)
        byNode.insert(attempt.nodeId, attempt);
    return byNode;
}

// An attempt's outcome takes precedence over the stored status: a node stored as pending whose
// attempt is running counts as running. Without an attempt, or with an outcome that has no case
// here, the stored status stands.
RunPlanNodeStatus effectiveNodeStatus(const RunPlanNode &node, const std::optional<RunPlanAttempt> &attempt)
{
    if (!attempt)
        return node.status;
    switch (attempt->outcome) {
    case RunPlanAttemptOutcome::succeeded:
        return RunPlanNodeStatus::succeeded;
    case RunPlanAttemptOutcome::failed:
        return RunPlanNodeStatus::failed;
    case RunPlanAttemptOutcome::cancelled:
        return RunPlanNodeStatus::cancelled;
    case RunPlanAttemptOutcome::skipped:
        return RunPlanNodeStatus::skipped;
    case RunPlanAttemptOutcome::running:
        return RunPlanNodeStatus::running;
    default:
        return node.status;
    }
}

QString planNodeSubtitle(const I18nService &i18n, const RunPlanNode &node, const std::optional<RunPlanAttempt> &attempt)
{
    QStringList parts{node.detail, assigneeLabel(i18n, node.assignee)};
    if (attempt)
        parts << attempt->note.trimmed();
    // A null QString compares equal to an empty one, so this removes every empty part and join
    // leaves no stray separators. With no detail, assignee "用户" and note "ok", the result is "用户 ·
    // ok".
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

bool guidanceSends(const QString &text, int attachmentCount, RunGuidanceRuntimeMode mode)
{
    // One reason is enough: text that is not just whitespace, an attachment, or the stopAfterStep
    // mode, which counts even with nothing written.
    return !text.trimmed().isEmpty() || attachmentCount > 0 || mode == RunGuidanceRuntimeMode::stopAfterStep;
}

bool subAgentActive(const RunSubAgent &agent)
{
    // Both ids are required, and finished agents are ruled out before the background flag is read,
    // so a completed agent with the flag still set is not active.
    if (agent.runId.isEmpty() || agent.id.isEmpty() || isTerminal(agent.status))
        return false;
    // The flag keeps an agent active when its status is none of the three named here.
    return agent.status == RunSubAgentStatus::pending || agent.status == RunSubAgentStatus::running
           || agent.status == RunSubAgentStatus::backgrounded || agent.background;
}

bool subAgentCanGuide(const RunSubAgent &agent, qint64 runVersion)
{
    // Guiding needs an active agent and a positive run version; zero or a negative version
    // disables it.
    return subAgentActive(agent) && runVersion > 0;
}

QString subAgentTitle(const I18nService &i18n, const RunSubAgent &agent)
{
    // Tries the title, then the task. Trimming first makes a title of spaces count as missing.
    for (const QString &candidate : {agent.title.trimmed(), agent.task.trimmed()}) {
        if (!candidate.isEmpty())
            return candidate;
    }
    return i18n.tr(QStringLiteral("llm.run_workspace.untitled_sub_agent"), QStringLiteral("未命名子任务"));
}

QString subAgentSummary(const I18nService &i18n, const RunSubAgent &agent)
{
    // A finished agent shows only its result, never leftover progress. The result may be empty,
    // and then no waiting text takes its place.
    if (isTerminal(agent.status))
        return agent.resultSummary.trimmed();
    // While unfinished, progress wins over a partial result, and the waiting text appears only if
    // both are blank.
    for (const QString &candidate : {agent.progress.trimmed(), agent.resultSummary.trimmed()}) {
        if (!candidate.isEmpty())
            return candidate;
    }
    return i18n.tr(QStringLiteral("llm.run_workspace.sub_agent_waiting_progress"), QStringLiteral("等待进度更新"));
}

QString subAgentStatusLabel(const I18nService &i18n, const RunSubAgent &agent)
{
    // The order of the tests matters. Final states come first, so the background flag cannot hide
    // them; the flag comes before pending and running, so a running agent in the background is
    // labelled as backgrounded.
    Label label{"llm.run_workspace.sub_agent_status.unknown", "状态未知"};
    if (agent.status == RunSubAgentStatus::completed)
        label = {"llm.run_workspace.sub_agent_status.completed", "已完成"};
    else if (agent.status == RunSubAgentStatus::failed)
        label = {"llm.run_workspace.sub_agent_status.failed", "失败"};
    else if (agent.status == RunSubAgentStatus::cancelled)
        label = {"llm.run_workspace.sub_agent_status.cancelled", "已取消"};
    else if (agent.background)
        label = {"llm.run_workspace.sub_agent_status.backgrounded", "后台运行"};
    else if (agent.status == RunSubAgentStatus::pending)
        label = {"llm.run_workspace.sub_agent_status.pending", "等待中"};
    else if (agent.status == RunSubAgentStatus::running)
        label = {"llm.run_workspace.sub_agent_status.running", "运行中"};
    return tr(i18n, label);
}

QString settlementStateLabel(RunCostSettlementState state)
{
    static const std::array<const char *, 6> labels{"无费用终态", "待结算", "已结算", "已释放", "部分结算", "未收"};
    // The labels are indexed by enum position, and the clamp keeps values past the end within the
    // array.
    const auto index = std::min(static_cast<std::size_t>(state), labels.size() - 1);
    return QString::fromUtf8(labels[index]);
}

QString settlementLine(RunCostSettlementState state, qint64 reserved, qint64 settled, qint64 released,
                       qint64 uncollected)
{
    // Reserved, settled and released are printed even at zero, while the uncollected part is added
    // only from 1 upwards. State position 2 with 100, 60, 40 and 0 gives "已结算 · 预留 100 · 已结算 60 ·
    // 已释放 40".
    QString line = settlementStateLabel(state) + QStringLiteral(" · 预留 ") + QString::number(reserved)
                   + QStringLiteral(" · 已结算 ") + QString::number(settled) + QStringLiteral(" · 已释放 ")
                   + QString::number(released);
    if (uncollected >= 1)
        line += QStringLiteral(" · 未收 ") + QString::number(uncollected);
    return line;
}

QString costDetailLine(const RunCostLine &line)
{
    // Counts of zero or less add nothing, so a line with neither items nor bytes yields an empty
    // string.
    QStringList parts;
    if (line.itemCount > 0)
        parts << QString::number(line.itemCount) + QStringLiteral(" 项");
    if (line.byteCount > 0)
        parts << formatBytes(line.byteCount, byte_sizes::tenthsToMegaIec);
    return parts.join(QStringLiteral(" · "));
}

// The summary is judged by its settlement state, whereas costLineAlert judges a single line by its
// uncollected amount.
bool costSummaryAlert(const RunCostSummary &summary)
{
    return summary.settlement == RunCostSettlementState::partial
           || summary.settlement == RunCostSettlementState::uncollected;
}

bool costLineAlert(const RunCostLine &line)
{
    return line.uncollectedAmount >= 1;
}

QString costLineName(const RunCostLine &line, Language language)
{
    // Names are tried in order: the registered feature, the names carried by the line, then the
    // bare key. A null pointer means the registry has no such feature.
    if (const FeatureInfo *feature = FeatureRegistry::instance().getFeatureByKey(line.featureKey))
        return feature->name;
    if (line.localizedNames.isEmpty())
        return line.featureKey;
    // The names are repacked as protobuf messages because resolveLocalizedText takes that form;
    // the feature key goes along as its fallback.
    google::protobuf::RepeatedPtrField<tessaramundelion::common::LocalizedText> texts;
    for (const LocalizedName &name : line.localizedNames) {
        // Add returns a pointer to an element owned by the repeated field, so it must not be
        // deleted.
        tessaramundelion::common::LocalizedText *text = texts.Add();
        // The cast copies the number unchecked, so the domain language values have to match the
        // protobuf enum.
        text->set_language(static_cast<tessaramundelion::common::Language>(name.language));
        text->set_text(name.text.toStdString());
    }
    return resolveLocalizedText(texts, language, line.featureKey);
}

std::optional<QString> memoryCorrection(const QString &edited, const QString &original)
{
    // Both sides are compared trimmed, so changing only the outer whitespace sends nothing: " tea
    // " against "tea" gives no correction. Blank text gives none either, so a memory cannot be
    // emptied this way.
    const QString text = edited.trimmed();
    if (text.isEmpty() || text == original.trimmed())
        return std::nullopt;
    return text;
}

RunToolCall runToolCallOf(const ToolCallInfo &call)
{
    RunToolCall mapped;
    mapped.id = call.id;
    mapped.name = call.name;
    mapped.source = call.source;
    mapped.outcome = call.outcome;
    mapped.replayed = call.isReplayed;
    // Mirrors the error flag alone, so a call still running without an error also has success set;
    // the status tells whether it has finished.
    mapped.success = !call.isError;
    // There is no default case, which lets the compiler warn when ToolCallOutcome gains a value.
    switch (call.outcome) {
    case ToolCallOutcome::completed:
        mapped.status = RunToolCallStatus::completed;
        break;
    case ToolCallOutcome::failed:
        mapped.status = RunToolCallStatus::failed;
        break;
    case ToolCallOutcome::blocked:
        mapped.status = RunToolCallStatus::blocked;
        break;
    case ToolCallOutcome::aborted:
        mapped.status = RunToolCallStatus::aborted;
        break;
    // Without a reported outcome the status is derived from the flags. A complete call is failed
    // or completed depending on isError; an incomplete one is running once it has a start time and
    // pending before that.
    case ToolCallOutcome::unspecified:
        if (call.isComplete)
            mapped.status = call.isError ? RunToolCallStatus::failed : RunToolCallStatus::completed;
        else
            mapped.status = call.startedAt ? RunToolCallStatus::running : RunToolCallStatus::pending;
        break;
    }
    return mapped;
}

RunContextWindowInfo contextWindowInfoOf(const RunContextWindow &window)
{
    // Only the two token counts are set; the other fields keep the defaults of
    // RunContextWindowInfo.
    RunContextWindowInfo info;
    info.usedTokens = window.usedTokens;
    info.limitTokens = window.maxTokens;
    return info;
}

} // namespace run_workspace
