#include "features/llm/presentation/screens/run_workspace_labels.h"

#include "features/llm/presentation/screens/chat_screen_rules.h"
#include "features/llm/presentation/screens/message_view_rules.h"

#include <algorithm>

namespace run_workspace {

namespace {

struct Entry
{
    const char *name;
    const char *fallback;
};

QString text(const I18nService &i18n, const QString &key, const char *fallback, const TrArgs &args = {})
{
    return i18n.tr(key, QString::fromUtf8(fallback), args);
}

QString unknown(const I18nService &i18n)
{
    return text(i18n, QStringLiteral("common.unknown"), "未知");
}

// prefix + the value's name; a position outside the table reads "未知".
template <std::size_t N>
QString tableLabel(const I18nService &i18n, const char *prefix, const Entry (&table)[N], int value)
{
    if (value < 0 || value >= int(N))
        return unknown(i18n);
    return text(i18n, QString::fromLatin1(prefix) + QString::fromLatin1(table[value].name), table[value].fallback);
}

QVariant number(qint64 value)
{
    return QVariant::fromValue(QString::number(value));
}

} // namespace

QString routeFailureLabel(const I18nService &i18n, std::optional<ExecutionRouteFailureCode> failure)
{
    static const Entry kTable[] = {
        {"transport", "Node Agent 连接不可用"},
        {"timeout", "读取回执超时"},
        {"notFound", "Run 或回执不存在"},
        {"authorityChanged", "身份或空间已变化"},
        {"unavailable", "路由审计暂不可用"},
        {"internal", "无法读取权威回执"},
        {"protocolViolation", "回执完整性校验失败"},
    };
    const int index = int(failure.value_or(ExecutionRouteFailureCode::internal));
    const Entry &entry = index >= 0 && index < int(std::size(kTable)) ? kTable[index] : kTable[5];
    return text(i18n, QStringLiteral("llm.execution_routes.read_failure.") + QString::fromLatin1(entry.name),
                entry.fallback);
}

QString routeKindLabel(const I18nService &i18n, ExecutionRouteKind kind)
{
    // clang-format off
    static const Entry kTable[] = {
        {"pending", "等待路由"},
        {"local", "本机执行"},
        {"lan", "局域网执行"},
        {"explicitDhtPending", "显式共享算力（等待节点）"},
        {"dht", "共享算力执行"},
    };
    // clang-format on
    return tableLabel(i18n, "llm.execution_routes.route.", kTable, int(kind));
}

QString routeStateLabel(const I18nService &i18n, RouteReceiptState state)
{
    // clang-format off
    static const Entry kTable[] = {
        {"resolved", "已解析"},   {"reserving", "正在预留资源"}, {"executing", "执行中"}, {"succeeded", "已完成"},
        {"failed", "失败"},       {"cancelled", "已取消"},        {"timedOut", "已超时"},  {"resultUnknown", "结果未知"},
    };
    // clang-format on
    return tableLabel(i18n, "llm.execution_routes.state.", kTable, int(state));
}

QString routeStageLabel(const I18nService &i18n, RouteFailureStage stage)
{
    // clang-format off
    static const Entry kTable[] = {
        {"unspecified", "未指定"},        {"validation", "校验"},          {"permission", "权限"},
        {"localResolution", "本机解析"},  {"lanResolution", "局域网解析"}, {"dhtResolution", "共享算力解析"},
        {"reservation", "资源预留"},      {"invocation", "调用"},          {"receipt", "回执"},
        {"cancellation", "取消"},
    };
    // clang-format on
    return tableLabel(i18n, "llm.execution_routes.stage.", kTable, int(stage));
}

QString routeReasonLabel(const I18nService &i18n, RouteFailureReason reason)
{
    static const Entry kTable[] = {
        {"none", "无"},
        {"invalidRequest", "请求无效"},
        {"policyDenied", "策略拒绝"},
        {"authorityChanged", "身份或空间已变化"},
        {"localUnavailable", "本机不可用"},
        {"lanUnavailable", "局域网不可用"},
        {"dhtUnavailable", "共享算力不可用"},
        {"sensitiveDataLocalOnly", "敏感数据禁止远程路由"},
        {"timeout", "超时"},
        {"cancelled", "已取消"},
        {"conflict", "请求冲突"},
        {"resultUnknown", "结果未知"},
        {"internal", "内部错误"},
        {"resourceExhausted", "资源已耗尽"},
        {"noSlotAvailable", "没有可用槽位"},
        {"circuitOpen", "节点熔断中"},
    };
    return tableLabel(i18n, "llm.execution_routes.reason.", kTable, int(reason));
}

QString routeCleanupLabel(const I18nService &i18n, RouteCleanupState state)
{
    static const Entry kTable[] = {
        {"notApplicable", "不适用"}, {"inProgress", "进行中"}, {"completed", "已完成"}, {"failed", "失败"}};
    return tableLabel(i18n, "llm.execution_routes.cleanup.", kTable, int(state));
}

QString routeChargeLabel(const I18nService &i18n, RouteDhtChargeDisposition charge)
{
    static const Entry kTable[] = {
        {"notApplicable", "不适用"}, {"zeroPrice", "零价共享算力"}, {"paid", "付费共享算力"}};
    return tableLabel(i18n, "llm.execution_routes.charge.", kTable, int(charge));
}

QString shortReceiptDigest(const QString &digest)
{
    return digest.left(12);
}

QStringList receiptSubtitleParts(const I18nService &i18n, const ExecutionRouteReceiptView &receipt)
{
    QStringList parts{routeStateLabel(i18n, receipt.state),
                      text(i18n, QStringLiteral("llm.execution_routes.revision"), "版本 {revision}",
                           {{QStringLiteral("revision"), number(receipt.revision)}})};
    if (receipt.maximumChargeUnits >= 1)
        parts << text(i18n, QStringLiteral("llm.execution_routes.credits"), "电量 {used}/{max}",
                      {{QStringLiteral("used"), number(receipt.usedChargeUnits)},
                       {QStringLiteral("max"), number(receipt.maximumChargeUnits)}});
    if (receipt.chargeDisposition != RouteDhtChargeDisposition::notApplicable)
        parts << routeChargeLabel(i18n, receipt.chargeDisposition);
    return parts;
}

namespace {

QString cleanupFact(const I18nService &i18n, const ExecutionRouteReceiptView &receipt)
{
    return text(i18n, QStringLiteral("llm.execution_routes.cleanup"), "资源清理：{state}",
                {{QStringLiteral("state"), routeCleanupLabel(i18n, receipt.cleanupState)}});
}

} // namespace

QStringList receiptFacts(const I18nService &i18n, const ExecutionRouteReceiptView &receipt)
{
    QStringList facts{cleanupFact(i18n, receipt)};
    if (receipt.failureReason != RouteFailureReason::none)
        facts << text(i18n, QStringLiteral("llm.execution_routes.failure"), "失败：{stage} · {reason}",
                      {{QStringLiteral("stage"), routeStageLabel(i18n, receipt.failureStage)},
                       {QStringLiteral("reason"), routeReasonLabel(i18n, receipt.failureReason)}});
    facts << text(i18n, QStringLiteral("llm.execution_routes.time_budget"),
                  "时间上限：排队 {queue} ms · 执行 {execution} ms · CPU {cpu} ms",
                  {{QStringLiteral("queue"), number(receipt.queueMillisBudget)},
                   {QStringLiteral("execution"), number(receipt.executionMillisBudget)},
                   {QStringLiteral("cpu"), number(receipt.cpuMillisBudget)}});
    facts << text(i18n, QStringLiteral("llm.execution_routes.byte_budget"),
                  "数据上限：请求 {request} B · 响应 {response} B · GPU {gpu} B",
                  {{QStringLiteral("request"), number(receipt.requestBytesBudget)},
                   {QStringLiteral("response"), number(receipt.responseBytesBudget)},
                   {QStringLiteral("gpu"), number(receipt.gpuBytesBudget)}});
    facts << text(i18n, QStringLiteral("llm.execution_routes.audit"), "尝试 {attempts} · 回执 {digest}",
                  {{QStringLiteral("attempts"), number(receipt.attempts.size())},
                   {QStringLiteral("digest"), shortReceiptDigest(receipt.digest)}});
    return facts;
}

QString receiptAccessibleLabel(const I18nService &i18n, const ExecutionRouteReceiptView &receipt)
{
    QStringList parts{routeKindLabel(i18n, receipt.route), routeStateLabel(i18n, receipt.state),
                      cleanupFact(i18n, receipt)};
    if (receipt.failureReason != RouteFailureReason::none)
        parts << routeStageLabel(i18n, receipt.failureStage) + QStringLiteral("，")
                     + routeReasonLabel(i18n, receipt.failureReason);
    if (receipt.chargeDisposition != RouteDhtChargeDisposition::notApplicable)
        parts << routeChargeLabel(i18n, receipt.chargeDisposition) + QStringLiteral("，")
                     + QString::number(receipt.usedChargeUnits) + QLatin1Char('/')
                     + QString::number(receipt.maximumChargeUnits);
    return parts.join(QStringLiteral("，"));
}

QString durationLabel(qint64 milliseconds)
{
    if (milliseconds < 1000)
        return QString::number(milliseconds) + QStringLiteral(" ms");
    const double seconds = double(milliseconds) / 1000.0;
    return QString::number(seconds, 'f', seconds < 10.0 ? 2 : 1) + QStringLiteral(" s");
}

QString shortWindowId(const QString &id)
{
    return id.trimmed().left(8);
}

double clampedFraction(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return 0.0;
    return std::clamp(double(part) / double(whole), 0.0, 1.0);
}

QString contextWindowSummary(const I18nService &i18n, const RunContextWindowInfo &info)
{
    return text(
        i18n, QStringLiteral("llm.run_workspace.context_window.summary"), "{used} / {limit} Tokens",
        {{QStringLiteral("used"), number(info.usedTokens)}, {QStringLiteral("limit"), number(info.limitTokens)}});
}

QString contextWindowFacts(const I18nService &i18n, const RunContextWindowInfo &info)
{
    QStringList facts;
    switch (info.metadataSource) {
    case RunContextWindowMetadataSource::verifiedProvider:
        facts << text(i18n, QStringLiteral("llm.run_workspace.context_window.verified_provider"), "AI 服务已验证");
        break;
    case RunContextWindowMetadataSource::conservativeFallback:
        facts << text(i18n, QStringLiteral("llm.run_workspace.context_window.conservative_fallback"), "宿主保守边界");
        break;
    default:
        facts << unknown(i18n);
    }
    if (info.modelWindowTokens > 0)
        facts << text(i18n, QStringLiteral("llm.run_workspace.context_window.model_limit"), "模型窗口 {count}",
                      {{QStringLiteral("count"), number(info.modelWindowTokens)}});
    facts << text(i18n, QStringLiteral("llm.run_workspace.context_window.compact_limit"), "自动压缩阈值 {count}",
                  {{QStringLiteral("count"), number(info.compactionThresholdTokens)}});
    facts << text(i18n, QStringLiteral("llm.run_workspace.context_window.recent_target"), "近期上下文目标 {count}",
                  {{QStringLiteral("count"), number(info.recentTargetTokens)}});
    if (info.lifecycle) {
        switch (*info.lifecycle) {
        case RunContextWindowLifecycle::initial:
            facts << text(i18n, QStringLiteral("llm.run_workspace.context_window.initial"), "初始窗口");
            break;
        case RunContextWindowLifecycle::checkpointRestored:
            facts << text(i18n, QStringLiteral("llm.run_workspace.context_window.checkpoint_restored"),
                          "已恢复整理后的上下文");
            break;
        case RunContextWindowLifecycle::checkpointCreated:
            facts << text(i18n, QStringLiteral("llm.run_workspace.context_window.checkpoint_created"),
                          "本轮已整理上下文");
            break;
        }
    }
    const QString current = shortWindowId(info.currentWindowId);
    if (!current.isEmpty()) {
        const QString previous = shortWindowId(info.previousWindowId);
        facts << text(i18n, QStringLiteral("llm.run_workspace.context_window.identity"), "窗口 {current} ← {previous}",
                      {{QStringLiteral("current"), current},
                       {QStringLiteral("previous"), previous.isEmpty() ? QStringLiteral("-") : previous}});
    }
    if (info.compressionRecommended)
        facts << text(i18n, QStringLiteral("llm.run_workspace.context_window.compression_recommended"),
                      "已达到后台压缩阈值");
    return facts.join(QStringLiteral(" · "));
}

QString restartDecisionLabel(const I18nService &i18n, RunRestartRecoveryDecision decision)
{
    static const Entry kTable[] = {
        {"restart_not_applicable", "不适用"},
        {"restart_resumed", "已从上下文存档恢复"},
        {"restart_checkpoint_unavailable", "上下文存档不可用，已中断"},
        {"restart_unsafe_to_replay", "不可安全重放，已中断"},
        {"restart_secret_input_required", "需要重新安全输入，已中断"},
    };
    return tableLabel(i18n, "llm.run_workspace.timing.", kTable, int(decision));
}

QString timingSummary(const I18nService &i18n, const RunExecutionTiming &timing)
{
    return text(i18n, QStringLiteral("llm.run_workspace.timing.summary"), "总计 {total} · 首次输出 {first}",
                {{QStringLiteral("total"), durationLabel(timing.totalDurationMs)},
                 {QStringLiteral("first"), durationLabel(timing.timeToFirstOutputMs)}});
}

QList<TimingPhase> timingPhases(const I18nService &i18n, const RunExecutionTiming &timing)
{
    const auto phase = [&](const char *key, const char *fallback, qint64 ms) {
        return TimingPhase{text(i18n, QStringLiteral("llm.run_workspace.timing.") + QString::fromLatin1(key), fallback),
                           ms};
    };
    return {phase("before_model", "模型调用前", timing.beforeFirstModelRequestMs),
            phase("model_sampling", "模型生成", timing.modelSamplingMs),
            phase("tool_blocking", "工具执行", timing.toolBlockingMs),
            phase("concurrent", "模型与工具并发", timing.concurrentModelToolMs),
            phase("between_models", "模型调用间编排", timing.betweenModelRequestsMs),
            phase("after_model", "末次模型调用后", timing.afterLastModelRequestMs)};
}

QStringList timingLines(const I18nService &i18n, const RunExecutionTiming &t)
{
    return {
        text(i18n, QStringLiteral("llm.run_workspace.timing.counts"),
             "模型请求 {requests} · 重试 {retries} · 工具 {tools}",
             {{QStringLiteral("requests"), number(t.modelRequestCount)},
              {QStringLiteral("retries"), number(t.modelRetryCount)},
              {QStringLiteral("tools"), number(t.toolCallCount)}}),
        text(i18n, QStringLiteral("llm.run_workspace.timing.token_counts"),
             "Token 输入 {prompt} · 输出 {completion} · 总计 {total}",
             {{QStringLiteral("prompt"), number(t.promptTokenCount)},
              {QStringLiteral("completion"), number(t.completionTokenCount)},
              {QStringLiteral("total"), number(t.totalTokenCount)}}),
        text(i18n, QStringLiteral("llm.run_workspace.timing.health_counts"),
             "恢复 {recoveries} · 工具阻止 {blocked} · 工具失败 {failed} · 重放 {replayed} · 延迟激活 "
             "{deferred_tool_activations} · 压缩 {compactions}/{compaction_failures}",
             {{QStringLiteral("recoveries"), number(t.modelRecoveryCount)},
              {QStringLiteral("blocked"), number(t.toolBlockedCount)},
              {QStringLiteral("failed"), number(t.toolFailedCount)},
              {QStringLiteral("replayed"), number(t.toolReplayedCount)},
              {QStringLiteral("compactions"), number(t.compactionAttemptCount)},
              {QStringLiteral("compaction_failures"), number(t.compactionFailureCount)},
              {QStringLiteral("deferred_tool_activations"), number(t.deferredToolActivationCount)}}),
        text(i18n, QStringLiteral("llm.run_workspace.timing.runtime_decisions"),
             "沙箱拒绝 {sandbox_denials} · 重启决议 {restart_decision}",
             {{QStringLiteral("sandbox_denials"), number(t.sandboxDenialCount)},
              {QStringLiteral("restart_decision"), restartDecisionLabel(i18n, t.restartRecoveryDecision)}}),
    };
}

QString instructionKindLabel(const I18nService &i18n, RunInstructionSourceKind kind)
{
    switch (kind) {
    case RunInstructionSourceKind::platformPolicy:
        return text(i18n, QStringLiteral("llm.run_workspace.instruction_kind.platform_policy"), "平台策略");
    case RunInstructionSourceKind::projectInstructions:
        return text(i18n, QStringLiteral("llm.run_workspace.instruction_kind.project_instructions"), "项目指令");
    case RunInstructionSourceKind::goal:
        return text(i18n, QStringLiteral("llm.run_workspace.instruction_kind.goal"), "目标");
    case RunInstructionSourceKind::skillBundle:
        return text(i18n, QStringLiteral("llm.run_workspace.instruction_kind.skill_bundle"), "已选择技能");
    case RunInstructionSourceKind::persona:
        return text(i18n, QStringLiteral("llm.run_workspace.instruction_kind.persona"), "身份与个性化");
    default:
        return unknown(i18n);
    }
}

QString instructionTrustLabel(const I18nService &i18n, RunInstructionTrustLevel trust)
{
    switch (trust) {
    case RunInstructionTrustLevel::platform:
        return text(i18n, QStringLiteral("llm.run_workspace.instruction_trust.platform"), "平台");
    case RunInstructionTrustLevel::userConfigured:
        return text(i18n, QStringLiteral("llm.run_workspace.instruction_trust.user_configured"), "用户配置");
    default:
        return unknown(i18n);
    }
}

QString instructionSourceSubtitle(const I18nService &i18n, const RunInstructionSource &source)
{
    QString first = instructionTrustLabel(i18n, source.trustLevel) + QStringLiteral(" · ")
                    + QString::number(source.effectiveContentBytes) + QStringLiteral(" B");
    if (source.truncated)
        first +=
            QStringLiteral(" · ") + text(i18n, QStringLiteral("llm.run_workspace.instruction_truncated"), "已截断");
    return first + QLatin1Char('\n') + QStringLiteral("SHA-256 ") + source.effectiveContentSha256;
}

QString toolSourceLabel(const I18nService &i18n, ToolCallSource source)
{
    switch (source) {
    case ToolCallSource::unspecified:
        return {};
    case ToolCallSource::model:
        return text(i18n, QStringLiteral("llm.tool.source.model"), "模型调用");
    case ToolCallSource::coordinator:
        return text(i18n, QStringLiteral("llm.tool.source.coordinator"), "协调器调用");
    case ToolCallSource::subAgent:
        return text(i18n, QStringLiteral("llm.tool.source.sub_agent"), "子 Agent 调用");
    default:
        return text(i18n, QStringLiteral("llm.tool.source.runtime"), "运行时调用");
    }
}

QString terminalIsolationLabel(const I18nService &i18n, TerminalIsolationMode mode)
{
    switch (mode) {
    case TerminalIsolationMode::unspecified:
        return {};
    case TerminalIsolationMode::dangerFullAccess:
        return text(i18n, QStringLiteral("llm.tool.terminal_isolation.danger_full_access"), "完整主机权限");
    case TerminalIsolationMode::readOnly:
        return text(i18n, QStringLiteral("llm.tool.terminal_isolation.read_only"), "只读隔离");
    default:
        return text(i18n, QStringLiteral("llm.tool.terminal_isolation.workspace_write"), "工作区写入隔离");
    }
}

namespace {

bool terminalIn(const RunToolCall &call, TerminalProcessState state)
{
    return call.terminal && call.terminal->processState == state;
}

QString outcomeText(const I18nService &i18n, const char *name, const char *fallback)
{
    return text(i18n, QStringLiteral("llm.tool.outcome.") + QString::fromLatin1(name), fallback);
}

} // namespace

QString toolCallOutcomeLabel(const I18nService &i18n, const RunToolCall &call)
{
    if (terminalIn(call, TerminalProcessState::running))
        return outcomeText(i18n, "running", "执行中");
    switch (call.outcome) {
    case ToolCallOutcome::aborted:
        return outcomeText(i18n, "aborted", "已取消");
    case ToolCallOutcome::failed:
        return outcomeText(i18n, "failed", "失败");
    case ToolCallOutcome::blocked:
        return outcomeText(i18n, "blocked", "已阻止");
    case ToolCallOutcome::completed:
        return outcomeText(i18n, "completed", "已完成");
    default:
        break;
    }
    switch (call.status) {
    case RunToolCallStatus::unspecified:
        return outcomeText(i18n, "unknown", "状态未知");
    case RunToolCallStatus::pending:
        return outcomeText(i18n, "pending", "等待执行");
    case RunToolCallStatus::running:
        return outcomeText(i18n, "running", "执行中");
    case RunToolCallStatus::completed:
        return outcomeText(i18n, "completed", "已完成");
    case RunToolCallStatus::failed:
        return outcomeText(i18n, "failed", "失败");
    case RunToolCallStatus::blocked:
        return outcomeText(i18n, "blocked", "已阻止");
    default:
        return outcomeText(i18n, "aborted", "已取消");
    }
}

ToolCallIcon toolCallIcon(const RunToolCall &call)
{
    if (terminalIn(call, TerminalProcessState::running))
        return ToolCallIcon::sync;
    if (call.outcome == ToolCallOutcome::blocked)
        return ToolCallIcon::shield;
    if (call.outcome == ToolCallOutcome::aborted)
        return ToolCallIcon::cancel;
    if (call.outcome == ToolCallOutcome::failed || !call.success)
        return ToolCallIcon::error;
    return ToolCallIcon::tool;
}

QString toolCallDetailText(const I18nService &i18n, const RunToolCall &call)
{
    const TrArgs name{{QStringLiteral("name"), call.name}};
    if (terminalIn(call, TerminalProcessState::running))
        return text(i18n, QStringLiteral("llm.tool.terminal_process_running"), "后台终端进程仍在执行");
    if (terminalIn(call, TerminalProcessState::orphaned))
        return text(i18n, QStringLiteral("llm.tool.terminal_process_orphaned"),
                    "Node Agent 已重启，无法安全续接此前的终端进程");
    if (call.outcome == ToolCallOutcome::blocked)
        return text(i18n, QStringLiteral("llm.tool.blocked"), "{name} 已被宿主安全策略阻止", name);
    if (call.outcome == ToolCallOutcome::aborted)
        return text(i18n, QStringLiteral("llm.tool.aborted"), "{name} 调用已取消", name);
    const bool quietFailure =
        (call.outcome == ToolCallOutcome::completed || call.outcome == ToolCallOutcome::unspecified) && !call.success;
    if (call.outcome == ToolCallOutcome::failed || quietFailure)
        return chat_screens::localizedToolFailureMessage(i18n, call.failureCode);
    if (call.resultTruncated)
        return text(i18n, QStringLiteral("llm.tool.result_truncated"), "结果已按边界截断（原始 {bytes} 字节）",
                    {{QStringLiteral("bytes"), number(call.untruncatedResultBytes)}});
    return {};
}

QString toolCallDetail(const I18nService &i18n, const RunToolCall &call)
{
    QStringList facts{toolSourceLabel(i18n, call.source)};
    if (call.terminal) {
        facts << terminalIsolationLabel(i18n, call.terminal->isolationMode);
        if (call.terminal->mode == TerminalMode::pty)
            facts << text(i18n, QStringLiteral("llm.tool.terminal_mode.pty"), "PTY {columns}×{rows}",
                          {{QStringLiteral("rows"), number(call.terminal->rows)},
                           {QStringLiteral("columns"), number(call.terminal->columns)}});
    }
    if (call.replayed)
        facts << text(i18n, QStringLiteral("llm.tool.replayed"), "{name} 已从执行日志恢复",
                      {{QStringLiteral("name"), call.name}});
    facts << toolCallDetailText(i18n, call);
    facts.removeAll(QString());
    return facts.join(QStringLiteral(" · "));
}

QString toolCallTitle(const RunToolCall &call)
{
    return call.name.isEmpty() ? call.id : call.name;
}

QString artifactTitle(const ArtifactInfo &artifact)
{
    if (!artifact.name.isEmpty())
        return artifact.name;
    return artifactDetail(artifact);
}

QString artifactDetail(const ArtifactInfo &artifact)
{
    return artifact.path.isEmpty() ? artifact.localPath : artifact.path;
}

QString runtimeMetricsRow(const I18nService &i18n, const QString &key, const TrArgs &args, const QString &fallback)
{
    return i18n.tr(key, fallback, args);
}

QString runtimeMetricsSummaryLine(const I18nService &i18n, const RunRuntimeMetricsSummary &summary)
{
    return text(i18n, QStringLiteral("llm.run_workspace.runtime_metrics.summary"), "最近 {runs}/{limit} 次终态运行",
                {{QStringLiteral("runs"), number(summary.aggregatedRunCount)},
                 {QStringLiteral("limit"), number(summary.windowRunCount)}});
}

QStringList runtimeMetricsLines(const I18nService &i18n, const RunRuntimeMetricsSummary &s)
{
    const auto row = [&](const char *key, const TrArgs &args, const char *fallback) {
        return runtimeMetricsRow(i18n, QStringLiteral("llm.run_workspace.runtime_metrics.") + QString::fromLatin1(key),
                                 args, QString::fromUtf8(fallback));
    };
    return {
        row("tokens",
            {{QStringLiteral("prompt"), number(s.promptTokenCount)},
             {QStringLiteral("completion"), number(s.completionTokenCount)},
             {QStringLiteral("total"), number(s.totalTokenCount)}},
            "Token 输入 {prompt} · 输出 {completion} · 总计 {total}"),
        row("model_health",
            {{QStringLiteral("requests"), number(s.modelRequestCount)},
             {QStringLiteral("retries"), number(s.modelRetryCount)},
             {QStringLiteral("recoveries"), number(s.modelRecoveryCount)}},
            "模型请求 {requests} · 重试 {retries} · 恢复 {recoveries}"),
        row("tool_health",
            {{QStringLiteral("calls"), number(s.toolCallCount)},
             {QStringLiteral("blocked"), number(s.toolBlockedCount)},
             {QStringLiteral("failed"), number(s.toolFailedCount)},
             {QStringLiteral("sandbox"), number(s.sandboxDenialCount)}},
            "工具 {calls} · 阻止 {blocked} · 失败 {failed} · 沙箱拒绝 {sandbox}"),
        row("restart_health",
            {{QStringLiteral("resumed"), number(s.restartRecoveryCount)},
             {QStringLiteral("checkpoint"), number(s.contextArchiveInterruptionCount)},
             {QStringLiteral("unsafe"), number(s.replayRefusedCount)},
             {QStringLiteral("secret"), number(s.secretInputRequiredCount)}},
            "重启恢复 {resumed} · 存档中断 {checkpoint} · 禁止重放 {unsafe} · 需重新安全输入 {secret}"),
    };
}

ConceptNodeIcon conceptNodeIcon(const QString &kind)
{
    if (kind == QLatin1String("file"))
        return ConceptNodeIcon::document;
    if (kind == QLatin1String("task"))
        return ConceptNodeIcon::checklist;
    if (kind == QLatin1String("decision"))
        return ConceptNodeIcon::gavel;
    if (kind == QLatin1String("term"))
        return ConceptNodeIcon::tag;
    return ConceptNodeIcon::circle;
}

QHash<QString, QString> conceptLabelMap(const ProjectConceptGraph &graph)
{
    QHash<QString, QString> labels;
    for (const ProjectConcept &node : graph.concepts)
        labels.insert(node.id, node.label);
    return labels;
}

QString conceptEdgeTitle(const ProjectConceptRelation &edge, const QHash<QString, QString> &labels)
{
    return labels.value(edge.fromId, edge.fromId) + QStringLiteral(" → ") + labels.value(edge.toId, edge.toId);
}

QString conceptEdgeDetail(const ProjectConceptRelation &edge)
{
    return edge.summary.isEmpty() ? edge.secondaryText : edge.summary;
}

QString conceptEdgeStatus(const ProjectConceptRelation &edge)
{
    return edge.label.isEmpty() ? edge.kind : edge.label;
}

QString conceptNodeTooltip(const ProjectConcept &node)
{
    return node.summary.isEmpty() ? node.kind : node.summary;
}

} // namespace run_workspace
