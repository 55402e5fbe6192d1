/*
 * Turns a run approval record into what an approval prompt shows and accepts: title, summary text,
 * buttons, automatic approval and typed answers, plus labels for connector action audit records.
 * The functions keep no state, so the caller passes in the approval, the translations and the
 * current time. Four approval types carry a binding, and both the summary and the buttons depend
 * on that binding passing its identity check. A failed check gives a fixed refusal text and an
 * empty button list. Answers take a separate path, in which the inputs for each question become a
 * typed value or block the submission.
 */
#include "features/llm/presentation/screens/run_approval_rules.h"

#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/presentation/screens/run_workspace_rules.h"
#include "protocol/wire/encoding.h"

#include <QtCore/QUrl>

#include <algorithm>

namespace run_approval {

namespace {

// Length in raw bytes, not hex characters; a 32-byte digest becomes 64 characters once hexText has
// formatted it.
constexpr int kDigestLength = 32;

// Key and fallback are decoded as UTF-8 because many of the fallback literals below are Chinese
// text, which a Latin-1 conversion would garble.
QString approvalTr(const I18nService &i18n, const char *key, const char *fallback, const TrArgs &args = {})
{
    return i18n.tr(QString::fromUtf8(key), QString::fromUtf8(fallback), args);
}

// Checks the length alone, so an empty or truncated value fails while the content of the 32 bytes
// is not looked at.
bool isDigest(const QByteArray &bytes)
{
    return bytes.size() == kDigestLength;
}

// Dropping empty entries lets callers pass optional parts without testing them first: "a", "" and
// "b" give two lines with no blank one between them. If every part is empty, the result is an
// empty string.
QString joinLines(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines) {
        if (!line.isEmpty())
            kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

// A missing review counts as a failure, so callers that get true may dereference the optional
// afterwards.
bool reviewTrusted(const std::optional<RunApprovalReview> &review)
{
    return review && review->isTrustedProjection();
}

// Tool and lifecycle hook bindings are the two that can carry a review here, with the tool binding
// looked at first. File change and connector approvals therefore give nullopt unless one of those
// bindings is also present, and appliesAutomatically reads nullopt as "no objection".
std::optional<RunApprovalReview> reviewOf(const RunApproval &approval)
{
    if (approval.toolBinding && approval.toolBinding->review)
        return approval.toolBinding->review;
    if (approval.lifecycleHookBinding && approval.lifecycleHookBinding->review)
        return approval.lifecycleHookBinding->review;
    return std::nullopt;
}

// The switch has no default, so a compiler with enum warnings on can point out a newly added type
// that has no label.
QString typeLabel(const I18nService &i18n, RunApprovalType type)
{
    switch (type) {
    case RunApprovalType::manual:
        return approvalTr(i18n, "llm.approval.type.manual", "需要确认");
    case RunApprovalType::agentStep:
        return approvalTr(i18n, "llm.approval.type.agent_step", "步骤确认");
    case RunApprovalType::fileChanges:
        return approvalTr(i18n, "llm.approval.type.file_changes", "文件变更");
    case RunApprovalType::userInput:
        return approvalTr(i18n, "llm.approval.type.user_input", "等待回答");
    case RunApprovalType::toolExecution:
        return approvalTr(i18n, "llm.approval.type.tool_execution", "工具执行");
    // Both cost types share one label here, although approvalSummary and approvalControls give
    // special handling to runCost alone.
    case RunApprovalType::runCost:
    case RunApprovalType::runCostLimit:
        return approvalTr(i18n, "llm.approval.type.run_cost", "费用确认");
    case RunApprovalType::dataProcessing:
        return approvalTr(i18n, "llm.approval.type.data_processing", "数据处理");
    case RunApprovalType::lifecycleHook:
        return approvalTr(i18n, "llm.approval.type.lifecycle_hook", "Lifecycle Hook 单次权限");
    case RunApprovalType::connectorAction:
        return approvalTr(i18n, "connector.approval.title", "连接器逐动作审批");
    case RunApprovalType::unspecified:
        return approvalTr(i18n, "llm.approval.type.unknown", "未知审批");
    }
    // Reached only when the value matches none of the named enumerators; approvalTitle would then
    // return an empty title.
    return {};
}

// The browser origin wins when both forms are present, the same preference as
// connectorTargetLabel. With neither set, the result is an empty string.
QString connectorTargetText(const RunConnectorTarget &target)
{
    if (target.browserOrigin)
        return *target.browserOrigin;
    return target.resourceId.value_or(QString());
}

// Dereferences the tool binding and its review without testing them, so
// hasTrustedToolApprovalIdentity must have returned true for this approval first. approvalSummary
// does that check just before the call.
QString toolSummary(const I18nService &i18n, const RunApproval &approval)
{
    const RunToolApprovalBinding &binding = *approval.toolBinding;
    const RunApprovalReview &review = *binding.review;
    QStringList lines;
    lines << approvalTr(i18n, "llm.approval.tool_name", "工具") + QStringLiteral(": ") + binding.toolName;
    // An empty description leaves no gap, since joinLines at the end filters it out.
    lines << approval.description;
    lines << approvalTr(i18n, "llm.approval.review.title", "只读安全审查") + QStringLiteral(": ")
                 + recommendationLabel(i18n, review.recommendation);
    lines << approvalTr(i18n, "llm.approval.review.advisory",
                        "该建议不会自动授权；Permission Profile 与你的决定始终优先。");
    // The parameter summary is optional even in a review that passed the check; a
    // default-constructed one stands in, so the line is still printed.
    const RunApprovalParameterSafetySummary parameters =
        review.parameterSafety.value_or(RunApprovalParameterSafetySummary{});
    lines << approvalTr(
        i18n, "llm.approval.review.parameter_summary",
        "Parameter safety: {validation}; {fields} top-level fields, {values} bounded values. Raw and Secret "
        "values are excluded.",
        {{QStringLiteral("validation"), parameterValidationLabel(i18n, parameters.validationKind)},
         {QStringLiteral("fields"), QString::number(parameters.topLevelFieldCount)},
         {QStringLiteral("values"), QString::number(parameters.boundedValueCount)}});
    // Same treatment as the parameter summary: absent history still yields a line, filled from a
    // default-constructed record.
    const RunApprovalHistoryEvidence history = review.history.value_or(RunApprovalHistoryEvidence{});
    lines << approvalTr(
        i18n, "llm.approval.review.history_summary",
        "Same capability history: {approved} approved, {rejected} rejected, {cancelled} cancelled. History is "
        "advisory only.",
        {{QStringLiteral("approved"), QString::number(history.approvedCount)},
         {QStringLiteral("rejected"), QString::number(history.rejectedCount)},
         {QStringLiteral("cancelled"), QString::number(history.cancelledCount)}});
    for (RunApprovalReviewReason reason : review.reasons)
        lines << QStringLiteral("• ") + reviewReasonLabel(i18n, reason);
    // The heading and its bullets are added as one entry, so without risk reasons the heading
    // disappears too.
    if (!binding.riskReasons.isEmpty()) {
        QStringList reasons;
        for (RunToolApprovalRiskReason reason : binding.riskReasons)
            reasons << QStringLiteral("• ") + i18n.tr(runToolApprovalRiskReasonI18nKey(reason));
        lines << i18n.tr(QStringLiteral("notification.tool_approval.risk_reasons.title")) + QStringLiteral(":\n")
                     + reasons.join(QLatin1Char('\n'));
    }
    // Puts the value on its own line beneath a label that marks it as untrusted, and skips both
    // when the value is empty. It appends to the captured list, so the order of the three calls
    // below is the order on screen.
    const auto untrusted = [&](const char *key, const char *fallback, const QString &value) {
        if (!value.isEmpty())
            lines << approvalTr(i18n, key, fallback) + QStringLiteral(":\n") + value;
    };
    untrusted("llm.approval.tool_arguments", "不可信参数", binding.untrustedArguments);
    untrusted("llm.approval.tool_command", "不可信命令", binding.untrustedCommand);
    untrusted("llm.approval.tool_workspace", "不可信工作目录", binding.untrustedWorkingDirectory);
    return joinLines(lines);
}

} // namespace

// The call id in the binding must equal the one on the approval itself, which stops a binding for
// one tool call from vouching for another. Revisions must be positive, so a zero left by an unset
// field fails. The review is part of the test, and toolSummary relies on that when it dereferences
// it.
bool hasTrustedToolApprovalIdentity(const RunApproval &approval)
{
    if (!approval.toolBinding)
        return false;
    const RunToolApprovalBinding &b = *approval.toolBinding;
    return !b.toolCallId.isEmpty() && b.toolCallId == approval.toolCallId && !b.toolName.isEmpty() && b.runRevision > 0
           && b.toolRevision > 0 && b.policyRevision > 0 && reviewTrusted(b.review);
}

// Beyond requiring the descriptive fields, this ties the review to the request: the resources that
// were evaluated must be the very accesses the hook asks for. Otherwise a review of one set of
// resources could be used to approve another.
bool hasTrustedLifecycleHookApprovalIdentity(const RunApproval &approval)
{
    if (!approval.lifecycleHookBinding)
        return false;
    const RunLifecycleHookApprovalBinding &b = *approval.lifecycleHookBinding;
    if (b.invocationId.isEmpty() || b.hookName.isEmpty() || b.handler.isEmpty()
        || b.eventKind == RunLifecycleHookEventKind::unspecified || b.requiredAccesses.isEmpty()
        || !reviewTrusted(b.review))
        return false;
    // Reading through the optional review is valid here because the condition above has already
    // returned when it is missing.
    const QList<RunApprovalEvaluatedResource> &evaluated = b.review->evaluatedResources;
    // Equal sizes are needed before the loop, which indexes both lists with the same counter.
    if (evaluated.size() != b.requiredAccesses.size())
        return false;
    // Entries are compared position by position, so the same accesses in a different order fail
    // the check. For example, evaluated [A, B] against required [B, A] is rejected at index 0.
    for (qsizetype i = 0; i < evaluated.size(); ++i) {
        if (!evaluated.at(i).access)
            return false;
        // Comparing deterministic encodings covers the whole message without listing its fields,
        // so a field added to the message later takes part in the comparison as well.
        if (encodeDeterministic(evaluated.at(i).access->message)
            != encodeDeterministic(b.requiredAccesses.at(i).message))
            return false;
    }
    return true;
}

// Accepts file system accesses within the project workspace, limited to write and delete. A single
// access of another kind, scope or operation fails the whole approval.
bool hasTrustedFileChangesApprovalIdentity(const RunApproval &approval)
{
    if (!approval.fileChangesBinding)
        return false;
    const RunFileChangesApprovalBinding &b = *approval.fileChangesBinding;
    if (!isDigest(b.reviewDigest) || b.fileCount <= 0 || b.accesses.isEmpty())
        return false;
    // Remembers the operations met so far so that a repeat can be refused. With two permitted
    // operations, a passing list holds one or two accesses, in either order.
    QSet<int> operations;
    for (const AgentResourceAccessValue &access : b.accesses) {
        if (!access.message.has_file_system())
            return false;
        const llmpb::AgentFileSystemAccess &files = access.message.file_system();
        if (files.scope() != llmpb::AGENT_FILE_SYSTEM_SCOPE_PROJECT_WORKSPACE)
            return false;
        const int operation = files.operation();
        if (operation != llmpb::AGENT_FILE_SYSTEM_OPERATION_WRITE
            && operation != llmpb::AGENT_FILE_SYSTEM_OPERATION_DELETE)
            return false;
        if (operations.contains(operation))
            return false;
        operations.insert(operation);
    }
    return true;
}

// The action id must match the one on the approval, as with the tool call id. Kind, operation and
// revisions treat zero as unset, and the three digests must each have full length. Either form of
// target is enough.
bool hasTrustedConnectorActionIdentity(const RunApproval &approval)
{
    if (!approval.connectorBinding)
        return false;
    const RunConnectorActionApprovalBinding &b = *approval.connectorBinding;
    return !b.actionId.isEmpty() && b.actionId == approval.connectorActionId && isDigest(b.actionDigest)
           && !b.integrationId.isEmpty() && b.integrationKind != 0 && b.operation != 0
           && (b.target.resourceId || b.target.browserOrigin) && b.accountRevision > 0 && isDigest(b.capabilityDigest)
           && b.permissionProfileRevision > 0 && isDigest(b.permissionProfileDigest);
}

// Single entry point for the four types that have a binding, used by approvalControls and
// canAutoApprove. Add a case here when a new type gains a binding, because other types pass
// through the default without being examined.
bool passesTrustCheck(const RunApproval &approval)
{
    switch (approval.type) {
    case RunApprovalType::toolExecution:
        return hasTrustedToolApprovalIdentity(approval);
    case RunApprovalType::lifecycleHook:
        return hasTrustedLifecycleHookApprovalIdentity(approval);
    case RunApprovalType::fileChanges:
        return hasTrustedFileChangesApprovalIdentity(approval);
    case RunApprovalType::connectorAction:
        return hasTrustedConnectorActionIdentity(approval);
    default:
        return true;
    }
}

// Both the request time and the timeout are needed; with either missing the approval has no
// deadline and does not expire. The timeout's count is added as milliseconds.
std::optional<QDateTime> autoResolutionDeadline(const RunApproval &approval)
{
    if (!approval.requestedAt || !approval.autoResolutionTimeout)
        return std::nullopt;
    return approval.requestedAt->addMSecs(approval.autoResolutionTimeout->count());
}

// The deadline itself already counts as expired, in step with autoResolutionRemainingSeconds,
// which returns 0 at that same instant.
bool autoResolutionExpired(const RunApproval &approval, const QDateTime &now)
{
    const std::optional<QDateTime> deadline = autoResolutionDeadline(approval);
    return deadline && !(now < *deadline);
}

// Returns 0 both when there is no deadline and when it has passed, so a caller that must tell
// these apart needs autoResolutionDeadline.
int autoResolutionRemainingSeconds(const RunApproval &approval, const QDateTime &now)
{
    const std::optional<QDateTime> deadline = autoResolutionDeadline(approval);
    if (!deadline)
        return 0;
    const qint64 millis = now.msecsTo(*deadline);
    if (millis <= 0)
        return 0;
    // Rounds up so the countdown does not show 0 while time is left: 1 ms gives (1 + 999) / 1000 =
    // 1, 1000 ms gives 1 and 1001 ms gives 2.
    return int((millis + 999) / 1000);
}

// Stays true after the deadline for as long as the status is pending, since the current time is
// not considered.
bool needsCountdown(const RunApproval &approval)
{
    return approval.status == RunApprovalStatus::pending && autoResolutionDeadline(approval).has_value();
}

QString approvalTitle(const I18nService &i18n, const RunApproval &approval)
{
    // Data processing ignores any title carried by the approval, so this consent is shown under
    // fixed wording.
    if (approval.type == RunApprovalType::dataProcessing)
        return approvalTr(i18n, "llm.approval.data_processing_title", "确认远端数据处理");
    if (!approval.title.isEmpty())
        return approval.title;
    return typeLabel(i18n, approval.type);
}

QString riskLabel(const I18nService &i18n, RunApprovalRiskLevel level)
{
    switch (level) {
    case RunApprovalRiskLevel::safe:
        return approvalTr(i18n, "llm.approval.risk.safe", "安全");
    case RunApprovalRiskLevel::low:
        return approvalTr(i18n, "llm.approval.risk.low", "低风险");
    case RunApprovalRiskLevel::high:
        return approvalTr(i18n, "llm.approval.risk.high", "高风险");
    case RunApprovalRiskLevel::unspecified:
        break;
    }
    // An unspecified level gives an empty label rather than a guess at the risk.
    return {};
}

QString reviewReasonLabel(const I18nService &i18n, RunApprovalReviewReason reason)
{
    switch (reason) {
    case RunApprovalReviewReason::permissionAsk:
        return approvalTr(i18n, "llm.approval.review.reason.permission_ask", "至少一项资源权限要求逐次确认");
    case RunApprovalReviewReason::permissionDeny:
        return approvalTr(i18n, "llm.approval.review.reason.permission_deny", "宿主策略拒绝了所需资源");
    case RunApprovalReviewReason::allAllowed:
        return approvalTr(i18n, "llm.approval.review.reason.all_allowed", "所需资源均在当前 Permission Profile 范围内");
    case RunApprovalReviewReason::highRisk:
        return approvalTr(i18n, "llm.approval.review.reason.high_risk", "宿主判定为高风险");
    case RunApprovalReviewReason::mediumRisk:
        return approvalTr(i18n, "llm.approval.review.reason.medium_risk", "宿主判定为中风险");
    case RunApprovalReviewReason::unknownRisk:
        return approvalTr(i18n, "llm.approval.review.reason.unknown_risk", "风险等级未知");
    case RunApprovalReviewReason::policyRequiresUser:
        return approvalTr(i18n, "llm.approval.review.reason.policy_requires_user", "宿主策略要求用户作出最终决定");
    case RunApprovalReviewReason::incompleteEvidence:
        return approvalTr(i18n, "llm.approval.review.reason.incomplete_evidence", "强类型权限证据不完整");
    case RunApprovalReviewReason::parameterEvidenceIncomplete:
        return approvalTr(i18n, "llm.approval.review.reason.parameter_evidence_incomplete", "宿主参数安全证据不完整");
    case RunApprovalReviewReason::priorRejections:
        return approvalTr(i18n, "llm.approval.review.reason.prior_rejections", "相同能力身份存在历史拒绝记录");
    case RunApprovalReviewReason::isolatedAgentSupports:
        return approvalTr(i18n, "llm.approval.review.reason.isolated_agent_supports", "隔离评审器支持宿主建议");
    case RunApprovalReviewReason::isolatedAgentRequiresUser:
        return approvalTr(i18n, "llm.approval.review.reason.isolated_agent_requires_user", "隔离评审器要求用户确认");
    case RunApprovalReviewReason::isolatedAgentOpposes:
        return approvalTr(i18n, "llm.approval.review.reason.isolated_agent_opposes", "隔离评审器建议拒绝");
    case RunApprovalReviewReason::isolatedAgentUnavailable:
        break;
    }
    // The last named reason and any later value.
    return approvalTr(i18n, "llm.approval.review.reason.isolated_agent_unavailable",
                      "隔离评审器不可用，已仅采用宿主规则");
}

QString recommendationLabel(const I18nService &i18n, RunApprovalReviewRecommendation recommendation)
{
    switch (recommendation) {
    case RunApprovalReviewRecommendation::unspecified:
        return approvalTr(i18n, "llm.approval.review.invalid", "审查结果无效");
    case RunApprovalReviewRecommendation::requireUser:
        return approvalTr(i18n, "llm.approval.review.require_user", "需要人工复核");
    case RunApprovalReviewRecommendation::approve:
        return approvalTr(i18n, "llm.approval.review.approve", "建议批准");
    case RunApprovalReviewRecommendation::reject:
        break;
    }
    // Reject and any value not named above end here, so an unknown recommendation reads as advice
    // to refuse, not to approve.
    return approvalTr(i18n, "llm.approval.review.reject", "建议拒绝");
}

QString parameterValidationLabel(const I18nService &i18n, RunApprovalParameterValidationKind kind)
{
    switch (kind) {
    case RunApprovalParameterValidationKind::unspecified:
        return approvalTr(i18n, "llm.approval.review.invalid", "审查结果无效");
    case RunApprovalParameterValidationKind::notApplicable:
        return approvalTr(i18n, "llm.approval.review.parameter.not_applicable", "不适用");
    case RunApprovalParameterValidationKind::boundedStructure:
        return approvalTr(i18n, "llm.approval.review.parameter.bounded_structure", "已通过有界结构解析");
    case RunApprovalParameterValidationKind::hostPolicyAnalyzed:
        break;
    }
    return approvalTr(i18n, "llm.approval.review.parameter.host_policy_analyzed", "已通过宿主策略分析");
}

// The event name serves both as the last part of the translation key and as the fallback, so an
// event without a translation shows its plain name.
QString lifecycleHookEventLabel(const I18nService &i18n, RunLifecycleHookEventKind kind)
{
    const QString name = lifecycleHookEventName(kind);
    return i18n.tr(QStringLiteral("llm.lifecycle_hook.event.") + name, name);
}

// Copies the feature key and the names into a temporary cost line so that costLineName picks the
// language, and quotes follow the same naming rule as costs elsewhere. Other fields of the
// temporary keep their defaults.
QString quoteLineName(const RunCostQuoteLine &line, Language language)
{
    RunCostLine cost;
    cost.featureKey = line.featureKey;
    for (const RunCostQuoteName &name : line.localizedNames)
        cost.localizedNames.append(LocalizedName{name.language, name.text});
    return run_workspace::costLineName(cost, language);
}

// For the four types with a binding, the identity check comes first because the text after it
// dereferences that binding. Cases that find no optional detail break out of the switch and show
// the approval's own description.
QString approvalSummary(const I18nService &i18n, const RunApproval &approval, const QDateTime &now, Language language)
{
    switch (approval.type) {
    case RunApprovalType::connectorAction:
        if (!hasTrustedConnectorActionIdentity(approval))
            return approvalTr(i18n, "connector.approval.invalid", "连接器动作绑定证据不完整，已禁止批准。");
        return approvalTr(i18n, "connector.approval.description",
                          "{integration} 将对 {target} 执行一次受限动作；批准仅绑定此动作摘要。",
                          {{QStringLiteral("integration"), approval.connectorBinding->integrationId},
                           {QStringLiteral("target"), connectorTargetText(approval.connectorBinding->target)}});
    case RunApprovalType::dataProcessing:
        return approvalTr(
            i18n, "llm.approval.data_processing_description",
            "本轮可能把问题、必要上下文、所选引用或联网检索关键词发送到本机之外。该授权独立于积分审批，仅对本轮有效。");
    case RunApprovalType::fileChanges:
        if (!hasTrustedFileChangesApprovalIdentity(approval))
            return approvalTr(i18n, "llm.approval.file_changes_invalid", "文件变更审批证据不完整，已禁止批准。");
        return approvalTr(i18n, "llm.approval.file_changes_verified",
                          "已绑定 {count} 个文件的审阅摘要；应用前会再次验证项目工作区写入/删除权限。",
                          {{QStringLiteral("count"), QString::number(approval.fileChangesBinding->fileCount)}});
    case RunApprovalType::toolExecution:
        if (!hasTrustedToolApprovalIdentity(approval))
            return approvalTr(i18n, "llm.approval.tool_invalid", "工具审批元数据不完整，已禁止批准。");
        return toolSummary(i18n, approval);
    case RunApprovalType::lifecycleHook: {
        if (!hasTrustedLifecycleHookApprovalIdentity(approval))
            return approvalTr(i18n, "llm.approval.lifecycle_hook.invalid",
                              "Lifecycle Hook 权限证据不完整，已禁止批准。");
        // The check above guarantees that the binding exists, so it can be dereferenced.
        const RunLifecycleHookApprovalBinding &b = *approval.lifecycleHookBinding;
        const QString sep = QStringLiteral(": ");
        return joinLines(
            {approvalTr(i18n, "llm.approval.lifecycle_hook.once_only",
                        "仅批准当前 invocation；不会修改 Permission Profile，也不会授权后续调用。"),
             approvalTr(i18n, "llm.approval.lifecycle_hook.hook", "Hook") + sep + b.hookName,
             approvalTr(i18n, "llm.approval.lifecycle_hook.handler", "受管处理器") + sep + b.handler,
             approvalTr(i18n, "llm.approval.lifecycle_hook.event", "事件") + sep
                 + lifecycleHookEventLabel(i18n, b.eventKind),
             approvalTr(i18n, "llm.approval.lifecycle_hook.invocation", "Invocation") + sep + b.invocationId});
    }
    case RunApprovalType::runCost:
        // Without a quote there are no amounts to list and the plain description is used;
        // costAffordable also returns false in that case.
        if (approval.costQuote) {
            const RunCostQuote &quote = *approval.costQuote;
            QStringList parts;
            for (const RunCostQuoteLine &line : quote.lines)
                parts << quoteLineName(line, language) + QStringLiteral(": ") + QString::number(line.amount);
            // Quote lines share one row, for example "A: 5 · B: 3", followed by a row with the
            // available amount and the limit. An empty description or an empty list of quote lines
            // drops its row.
            return joinLines({approval.description, parts.join(QStringLiteral(" · ")),
                              QStringLiteral("可用 ") + QString::number(quote.availableAmount)
                                  + QStringLiteral(" / 上限 ") + QString::number(quote.limitAmount)});
        }
        break;
    case RunApprovalType::userInput:
        // An elicitation takes precedence over the countdown, so its message is shown even if the
        // approval also has a deadline.
        if (approval.elicitation) {
            const RunElicitationDetails &details = *approval.elicitation;
            const QString server = details.serverName.isEmpty()
                                       ? QString()
                                       : approvalTr(i18n, "llm.approval.mcp_server", "MCP server")
                                             + QStringLiteral(": ") + details.serverName;
            return joinLines({server, details.message, approval.description});
        }
        // The text depends on the time passed in, so the caller must ask again as time moves on;
        // needsCountdown tells when that applies. After the deadline the seconds give way to a
        // message that the run is continuing.
        if (autoResolutionDeadline(approval)) {
            const QString countdown =
                autoResolutionExpired(approval, now)
                    ? approvalTr(i18n, "llm.user_question.auto_resolving", "Continuing without an answer…")
                    : approvalTr(
                        i18n, "llm.user_question.auto_resolves_in", "Continues without an answer in {seconds}s",
                        {{QStringLiteral("seconds"), QString::number(autoResolutionRemainingSeconds(approval, now))}});
            return joinLines({approval.description, countdown});
        }
        break;
    default:
        break;
    }
    return approval.description;
}

// An exact match is enough: 12 available for 12 required passes, 11 does not. A missing quote
// counts as not affordable.
bool costAffordable(const RunApproval &approval)
{
    return approval.costQuote && approval.costQuote->availableAmount >= approval.costQuote->requiredAmount;
}

// Decides by type and binding alone, without looking at status or deadline; shownControls adds
// those two. The list order is the order handed to the caller.
QList<Control> approvalControls(const RunApproval &approval)
{
    switch (approval.type) {
    case RunApprovalType::toolExecution:
    case RunApprovalType::lifecycleHook:
    case RunApprovalType::fileChanges:
    case RunApprovalType::connectorAction:
        if (!passesTrustCheck(approval))
            return {};
        // A binding that passed its check earns the same three buttons as an agent step, which has
        // no binding to check.
        [[fallthrough]];
    case RunApprovalType::agentStep:
        return {Control::reject, Control::autoApprove, Control::approve};
    case RunApprovalType::runCost:
        // When credit is short, the approve button is replaced instead of removed, so rejecting
        // remains possible beside a notice of the shortage.
        return {Control::reject, costAffordable(approval) ? Control::approveCost : Control::insufficientCredit};
    case RunApprovalType::dataProcessing:
        return {Control::dataProcessingReject, Control::dataProcessingApprove};
    case RunApprovalType::userInput: {
        QList<Control> controls;
        // The button for opening the sign-in page goes in front of the usual controls, and only
        // for an elicitation in URL authentication mode.
        if (approval.elicitation && approval.elicitation->mode == MCPElicitationMode::urlAuthentication)
            controls << Control::openAuthentication;
        controls << Control::questions << Control::cancel << Control::submitAnswer;
        return controls;
    }
    // Types not listed above, such as manual and runCostLimit, get no buttons from here.
    default:
        return {};
    }
}

// Hides the buttons once the approval is decided or its deadline has passed, even if the status
// still says pending, so a late click cannot compete with the automatic resolution.
QList<Control> shownControls(const RunApproval &approval, const QDateTime &now)
{
    if (approval.status != RunApprovalStatus::pending || autoResolutionExpired(approval, now))
        return {};
    return approvalControls(approval);
}

// Tells whether automatic approval may be offered at all. Cost, data processing and user input
// fall to the default and need a person each time. An empty run id also rules it out.
bool canAutoApprove(const RunApproval &approval)
{
    if (approval.status != RunApprovalStatus::pending || approval.runId.isEmpty())
        return false;
    switch (approval.type) {
    case RunApprovalType::agentStep:
        return true;
    case RunApprovalType::fileChanges:
    case RunApprovalType::toolExecution:
    case RunApprovalType::lifecycleHook:
    case RunApprovalType::connectorAction:
        return passesTrustCheck(approval);
    default:
        return false;
    }
}

// Stricter than canAutoApprove: connector actions and high-risk approvals still wait for the user,
// even though the former can pass the earlier test. Where a review exists it must recommend
// approval, so requireUser, reject and unspecified all hold the approval back.
bool appliesAutomatically(const RunApproval &approval)
{
    if (!canAutoApprove(approval) || approval.type == RunApprovalType::connectorAction
        || approval.riskLevel == RunApprovalRiskLevel::high)
        return false;
    const std::optional<RunApprovalReview> review = reviewOf(approval);
    // Agent steps and file changes normally have no review, and for them its absence is not an
    // obstacle.
    return !review || review->recommendation == RunApprovalReviewRecommendation::approve;
}

// Either the flag or the kind is enough, so a question of kind text that is flagged secret is
// handled as a secret by answerText.
bool isSecretQuestion(const UserQuestionItem &question)
{
    return question.secret || question.kind == UserInputKind::secret;
}

// Spaces can be part of a password, so a secret keeps exactly what was typed: " ab " stays as it
// is, while an ordinary answer becomes "ab".
QString answerText(const UserQuestionItem &question, const QString &typed)
{
    return isSecretQuestion(question) ? typed : typed.trimmed();
}

// Returns nullopt when the input does not amount to an answer for this kind of question. Whether
// that blocks submission or merely skips the question is left to collectAnswers.
std::optional<RunApprovalInputValue> questionInputValue(const UserQuestionItem &question,
                                                        std::optional<bool> booleanAnswer, bool structured,
                                                        const QString &text, QStringList selections)
{
    // The selections come from a QSet, whose iteration order is not defined. Sorting gives the
    // same answer for the same choices.
    std::sort(selections.begin(), selections.end());
    if (!structured) {
        // Typed text wins over chosen options. With no text, the options "b" and "a" are sent as
        // "a, b".
        const QString legacy = text.isEmpty() ? selections.join(QStringLiteral(", ")) : text;
        if (legacy.isEmpty())
            return std::nullopt;
        return RunLegacyTextInputValue{legacy};
    }
    switch (question.kind) {
    case UserInputKind::unspecified:
        return std::nullopt;
    case UserInputKind::text:
        if (text.isEmpty())
            return std::nullopt;
        return RunTextInputValue{text};
    case UserInputKind::secret:
        if (text.isEmpty())
            return std::nullopt;
        return RunSecretInputValue{text};
    case UserInputKind::boolean:
        // An unanswered question differs from an answer of false, which is why the parameter is an
        // optional and not a plain bool.
        if (!booleanAnswer)
            return std::nullopt;
        return RunBooleanInputValue{*booleanAnswer};
    case UserInputKind::integer: {
        bool ok = false;
        // The flag catches empty text, stray characters and values beyond 64 bits, for which the
        // returned 0 would otherwise pass as a real answer.
        const qint64 value = text.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return RunIntegerInputValue{value};
    }
    case UserInputKind::number: {
        bool ok = false;
        const double value = text.toDouble(&ok);
        // Parsing can succeed for words such as "inf" and "nan", so the finite test is needed as
        // well as the flag.
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        return RunNumberInputValue{value};
    }
    case UserInputKind::singleChoice:
        if (selections.isEmpty())
            return std::nullopt;
        return RunTextInputValue{selections.first()};
    case UserInputKind::multipleChoice:
        break;
    }
    if (selections.isEmpty())
        return std::nullopt;
    return RunSelectionsInputValue{selections};
}

// Returns nullopt when the answers cannot be submitted yet, which is different from an empty list:
// that means nothing was required and nothing was given. Accepted answers keep the order of the
// questions.
std::optional<QList<RunApprovalAnswerInput>> collectAnswers(const RunApproval &approval, const AnswerInputs &inputs)
{
    // The presence of an elicitation selects typed values; without it, answers go out as legacy
    // text.
    const bool structured = approval.elicitation.has_value();
    QList<RunApprovalAnswerInput> answers;
    for (const UserQuestionItem &question : approval.questions) {
        const QString text = answerText(question, inputs.texts.value(question.id));
        const QSet<QString> chosen = inputs.selections.value(question.id);
        const QStringList selections(chosen.cbegin(), chosen.cend());
        std::optional<bool> yesNo;
        // Looks for the key first because value() would return false for a question nobody has
        // answered.
        if (inputs.booleans.contains(question.id))
            yesNo = inputs.booleans.value(question.id);
        std::optional<RunApprovalInputValue> value = questionInputValue(question, yesNo, structured, text, selections);
        if (!value) {
            const bool numeric = question.kind == UserInputKind::integer || question.kind == UserInputKind::number;
            // Unstructured questions must all be answered. In a structured form an optional
            // question may be left blank, but a number that was typed and cannot be parsed blocks
            // submission: "12x" in an optional integer field returns nullopt, while an empty field
            // is skipped.
            if (!structured || question.required || (!text.isEmpty() && numeric))
                return std::nullopt;
            continue;
        }
        answers.append(RunApprovalAnswerInput{question.id, std::move(*value)});
    }
    return answers;
}

// A single-choice question replaces the previous choice, and picking the same option again leaves
// it chosen. With multiple choice, a second pick removes the option. The set is taken by value, so
// the caller must store the result.
QSet<QString> toggledOptions(const UserQuestionItem &question, QSet<QString> selected, const QString &label)
{
    if (!question.multiSelect)
        return {label};
    if (selected.contains(label))
        selected.remove(label);
    else
        selected.insert(label);
    return selected;
}

// Requires a strictly parsed https address with a host, so other schemes, relative addresses and
// malformed text are refused.
bool opensAuthenticationUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0
           && !parsed.host().isEmpty();
}

QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// States from which an action does not continue. A state value that is not listed, including one
// added later, counts as still open and keeps the section expanded.
bool isTerminalConnectorState(int state)
{
    return state == llmpb::CONNECTOR_ACTION_STATE_SUCCEEDED || state == llmpb::CONNECTOR_ACTION_STATE_FAILED
           || state == llmpb::CONNECTOR_ACTION_STATE_CANCELLED || state == llmpb::CONNECTOR_ACTION_STATE_ORPHANED;
}

// One unfinished action is enough to open the section. An empty list gives false and starts
// collapsed.
bool connectorSectionStartsExpanded(const QList<llmpb::ConnectorActionAuditRecord> &records)
{
    return std::any_of(records.cbegin(), records.cend(), [](const llmpb::ConnectorActionAuditRecord &record) {
        return !isTerminalConnectorState(record.action().state());
    });
}

namespace {

bool approvedRecord(const llmpb::ConnectorActionAuditRecord &record)
{
    return record.approval_state() == llmpb::CONNECTOR_ACTION_APPROVAL_STATE_APPROVED;
}

} // namespace

// A prepared action can be started directly, whereas a waiting one must have its approval recorded
// first. The approval state is stored apart from the action state, so an approved action can still
// be in the waiting state.
bool connectorOffersStart(const llmpb::ConnectorActionAuditRecord &record)
{
    const int state = record.action().state();
    return state == llmpb::CONNECTOR_ACTION_STATE_PREPARED
           || (state == llmpb::CONNECTOR_ACTION_STATE_WAITING_APPROVAL && approvedRecord(record));
}

// Covers the stages before an action ends, and a waiting action can be cancelled whether or not it
// has been approved.
bool connectorOffersCancel(const llmpb::ConnectorActionAuditRecord &record)
{
    const int state = record.action().state();
    return state == llmpb::CONNECTOR_ACTION_STATE_PREPARED || state == llmpb::CONNECTOR_ACTION_STATE_WAITING_APPROVAL
           || state == llmpb::CONNECTOR_ACTION_STATE_RUNNING;
}

// Separates two situations that share one action state: approved but not started, and still
// undecided. Any other state gives nullopt, so the caller shows no text.
std::optional<QString> connectorWaitingText(const I18nService &i18n, const llmpb::ConnectorActionAuditRecord &record)
{
    if (record.action().state() != llmpb::CONNECTOR_ACTION_STATE_WAITING_APPROVAL)
        return std::nullopt;
    return i18n.tr(approvedRecord(record) ? QStringLiteral("connector.actions.approved_not_started")
                                          : QStringLiteral("connector.actions.waiting_approval"));
}

// The numeric state forms the key, so state 3 looks up "connector.action_state.3". Changing the
// numbers of the enum means changing the translation keys too.
QString connectorStateLabel(const I18nService &i18n, int state)
{
    return i18n.tr(QStringLiteral("connector.action_state.") + QString::number(state));
}

QString connectorStateIcon(int state)
{
    switch (state) {
    case llmpb::CONNECTOR_ACTION_STATE_SUCCEEDED:
        return QStringLiteral("check_circle");
    case llmpb::CONNECTOR_ACTION_STATE_RUNNING:
        return QStringLiteral("sync");
    case llmpb::CONNECTOR_ACTION_STATE_CANCELLED:
        return QStringLiteral("cancel");
    case llmpb::CONNECTOR_ACTION_STATE_ORPHANED:
        return QStringLiteral("link_off");
    case llmpb::CONNECTOR_ACTION_STATE_FAILED:
        return QStringLiteral("error");
    // Covers prepared, waiting for approval and any value not listed above.
    default:
        return QStringLiteral("pending");
    }
}

QString connectorTitle(const I18nService &i18n, const llmpb::ConnectorAction &action)
{
    return QString::fromStdString(action.integration_id()) + QStringLiteral(" · ")
           + i18n.tr(QStringLiteral("connector.operation.") + QString::number(int(action.operation())));
}

QString connectorTargetLabel(const I18nService &i18n, const llmpb::ConnectorAction &action)
{
    if (action.target().has_browser_origin())
        return i18n.tr(QStringLiteral("connector.actions.origin"), {},
                       {{QStringLiteral("value"), QString::fromStdString(action.target().browser_origin())}});
    return i18n.tr(QStringLiteral("connector.actions.resource"), {},
                   {{QStringLiteral("value"), QString::fromStdString(action.target().resource_id())}});
}

// Prefers the request belonging to the latest step in the snapshot: cancel, then start, then the
// original request. A snapshot that was started but not cancelled therefore shows the start id.
QString connectorEventRequestId(const llmpb::ConnectorAction &snapshot)
{
    if (!snapshot.cancel_request_id().empty())
        return QString::fromStdString(snapshot.cancel_request_id());
    if (!snapshot.start_request_id().empty())
        return QString::fromStdString(snapshot.start_request_id());
    return QString::fromStdString(snapshot.request_id());
}

QString connectorEventSubtitle(const I18nService &i18n, const llmpb::ConnectorActionAuditEvent &event)
{
    // Combines both parts of the timestamp into milliseconds, dropping anything finer: 5 s and
    // 250000000 ns give 5000 + 250 = 5250. Using the seconds alone would lose the fraction.
    const qint64 millis = qint64(event.occurred_at().seconds()) * 1000 + event.occurred_at().nanos() / 1000000;
    // Converted to the local time zone for display, so the same event reads differently on
    // machines in different zones.
    const QString time = QDateTime::fromMSecsSinceEpoch(millis).toLocalTime().toString(Qt::ISODate);
    return i18n.tr(QStringLiteral("connector.actions.audit_event"), {},
                   {{QStringLiteral("time"), time},
                    {QStringLiteral("request"), connectorEventRequestId(event.action_snapshot())}});
}

} // namespace run_approval
