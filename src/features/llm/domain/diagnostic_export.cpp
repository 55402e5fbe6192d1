/*
 * Builds a Markdown diagnostic report from chat messages and run figures, masking sensitive text
 * on the way. buildDiagnosticExport writes a header, then lets one helper per section append to a
 * shared Lines buffer, and the option flags decide which sections and message parts appear.
 * Message contents, tool arguments, results and artifact paths pass through diagnosticText, which
 * applies the masks() rules in table order and then the log redactor. The token count and file
 * name helpers keep no state.
 */
#include "features/llm/domain/diagnostic_export.h"

#include "core/log/log_redaction.h"
#include "features/llm/domain/models/enum_text.h"

#include <QtCore/QRegularExpression>

#include <array>

namespace {

// One substitution rule; the replacement may refer to a captured group, as \1 does in the table.
struct Mask
{
    QRegularExpression pattern;
    QString replacement;
};

// The table is built once, on first use, so the expressions are not constructed again for each
// text.
const std::array<Mask, 4> &masks()
{
    constexpr auto ci = QRegularExpression::CaseInsensitiveOption;
    // The order matters: in "token: Bearer abc" the first rule hides abc before the key rule takes
    // the next word as the value. With the key rule first, the word Bearer would be replaced and
    // abc would stay. The path rule needs at least one folder and keeps the last name, so
    // /srv/data/notes.txt keeps just notes.txt after the placeholder.
    static const std::array<Mask, 4> table{{
        {QRegularExpression(QStringLiteral(R"(\bBearer\s+[A-Za-z0-9._~+/=-]+)"), ci),
         QStringLiteral("Bearer <redacted>")},
        {QRegularExpression(QStringLiteral(R"(\bsk-[A-Za-z0-9_-]{8,}\b)")), QStringLiteral("<redacted-secret>")},
        {QRegularExpression(QStringLiteral(R"(\b(api[_-]?key|token|secret|password)\b\s*[:=]\s*([^\s,;]+))"), ci),
         QStringLiteral("\\1=<redacted>")},
        {QRegularExpression(QStringLiteral(R"((?:(?:[A-Za-z]:\\)|/)(?:[^\s/\\]+[/\\])+([^\s/\\]+))")),
         QStringLiteral("<path>/\\1")},
    }};
    return table;
}

// The value's own name, without the type ("llmDelta").
template <typename E>
QString bareName(E value)
{
    const QString qualified = enumName(value);
    const qsizetype dot = qualified.indexOf(QLatin1Char('.'));
    // Without a dot the whole name is returned, and an empty name stays empty.
    return dot < 0 ? qualified : qualified.mid(dot + 1);
}

// Looks the text up by the enum's numeric value, so the table must follow the order of
// MessageStatus and grow with it; the index is not checked.
QString statusText(MessageStatus status)
{
    static const char *const texts[] = {
        "pending",   "streaming",         "completed",           "error",
        "cancelled", "awaiting_approval", "awaiting_user_input", "connection_interrupted"};
    return QLatin1String(texts[int(status)]);
}

// Collects the report line by line; add ends the line itself, so callers pass text without a
// trailing newline.
class Lines
{
public:
    void add(const QString &line) { m_text += line + QLatin1Char('\n'); }
    void add(const QString &label, qint64 value) { add(label + QString::number(value)); }
    void blank() { m_text += QLatin1Char('\n'); }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// Like the other sections, this one brings its own leading blank line, so a skipped section leaves
// no gap.
void runHealth(Lines &out, const RunExecutionTiming &t)
{
    out.blank();
    out.add(QStringLiteral("## Run 运行时健康（宿主强类型计数）"));
    out.blank();
    out.add(QStringLiteral("- 总耗时：") + QString::number(t.totalDurationMs) + QStringLiteral(" ms"));
    out.add(QStringLiteral("- 首次输出：") + QString::number(t.timeToFirstOutputMs) + QStringLiteral(" ms"));
    out.add(QStringLiteral("- 模型请求："), t.modelRequestCount);
    out.add(QStringLiteral("- 模型重试："), t.modelRetryCount);
    out.add(QStringLiteral("- 模型恢复："), t.modelRecoveryCount);
    out.add(QStringLiteral("- 工具调用："), t.toolCallCount);
    out.add(QStringLiteral("- 工具阻止："), t.toolBlockedCount);
    out.add(QStringLiteral("- 工具失败："), t.toolFailedCount);
    out.add(QStringLiteral("- 工具重放："), t.toolReplayedCount);
    out.add(QStringLiteral("- 压缩尝试："), t.compactionAttemptCount);
    out.add(QStringLiteral("- 压缩失败："), t.compactionFailureCount);
    out.add(QStringLiteral("- 延迟工具激活："), t.deferredToolActivationCount);
    out.add(QStringLiteral("- 输入 Token："), t.promptTokenCount);
    out.add(QStringLiteral("- 输出 Token："), t.completionTokenCount);
    out.add(QStringLiteral("- 总 Token："), t.totalTokenCount);
    out.add(QStringLiteral("- 沙箱拒绝："), t.sandboxDenialCount);
    out.add(QStringLiteral("- 重启恢复决议：") + bareName(t.restartRecoveryDecision));
}

void runCost(Lines &out, const RunCostSummary &c)
{
    out.blank();
    out.add(QStringLiteral("## Run 费用（权威结算汇总）"));
    out.blank();
    out.add(QStringLiteral("- 预留："), c.reservedAmount);
    out.add(QStringLiteral("- 已结算："), c.settledAmount);
    out.add(QStringLiteral("- 已释放："), c.releasedAmount);
    out.add(QStringLiteral("- 未收取："), c.uncollectedAmount);
    out.add(QStringLiteral("- 结算状态：") + bareName(c.settlement));
}

void projectHealth(Lines &out, const RunRuntimeMetricsSummary &m)
{
    out.blank();
    out.add(QStringLiteral("## 项目运行健康（有界强类型聚合）"));
    out.blank();
    // Written as aggregated count over window count, so 8 of 10 runs reads 8/10.
    out.add(QStringLiteral("- 聚合 Run：") + QString::number(m.aggregatedRunCount) + QLatin1Char('/')
            + QString::number(m.windowRunCount));
    out.add(QStringLiteral("- 总 Token："), m.totalTokenCount);
    out.add(QStringLiteral("- 模型请求："), m.modelRequestCount);
    out.add(QStringLiteral("- 模型重试："), m.modelRetryCount);
    out.add(QStringLiteral("- 模型恢复："), m.modelRecoveryCount);
    out.add(QStringLiteral("- 工具调用："), m.toolCallCount);
    out.add(QStringLiteral("- 工具阻止："), m.toolBlockedCount);
    out.add(QStringLiteral("- 工具失败："), m.toolFailedCount);
    out.add(QStringLiteral("- 沙箱拒绝："), m.sandboxDenialCount);
    out.add(QStringLiteral("- 重启恢复："), m.restartRecoveryCount);
    out.add(QStringLiteral("- 上下文存档中断："), m.contextArchiveInterruptionCount);
    out.add(QStringLiteral("- 禁止重放："), m.replayRefusedCount);
    out.add(QStringLiteral("- 需重新安全输入："), m.secretInputRequiredCount);
}

// The heading is written whatever the options say; the three flags then add their parts
// independently, in this fixed order.
void message(Lines &out, const ChatMessage &m, const DiagnosticExportOptions &options)
{
    out.blank();
    out.add(QStringLiteral("## ") + bareName(m.role) + QStringLiteral(" · ") + m.id);
    if (options.includeVisibleMessages) {
        out.blank();
        out.add(diagnosticText(m.content));
    }
    if (options.includeExecutionState) {
        out.blank();
        out.add(QStringLiteral("- 状态：") + statusText(m.status));
        // The phase is optional, so it is tested before it is dereferenced.
        out.add(QStringLiteral("- 阶段：") + (m.currentPhase ? bareName(*m.currentPhase) : QStringLiteral("unknown")));
        out.add(QStringLiteral("- Provider：") + diagnosticText(m.providerId));
        out.add(QStringLiteral("- Token："), exportTokenCount(m));
        if (m.errorMessage && !m.errorMessage->isEmpty())
            out.add(QStringLiteral("- 错误：") + diagnosticText(*m.errorMessage));
        if (m.ragResult)
            out.add(QStringLiteral("- RAG 引用："), m.ragResult->references.size());
        // Just the number here; names, paths and sizes belong to the internal trace below, so a
        // report with both flags mentions artifacts twice.
        if (!m.artifacts.isEmpty())
            out.add(QStringLiteral("- Artifact："), m.artifacts.size());
    }
    if (options.includeInternalTrace) {
        if (!m.thinkingContent.isEmpty()) {
            out.blank();
            out.add(QStringLiteral("### Thinking"));
            out.add(diagnosticText(m.thinkingContent));
        }
        for (const ToolCallInfo &call : m.toolCalls) {
            out.blank();
            out.add(QStringLiteral("### Tool · ") + call.name);
            out.add(QStringLiteral("- 参数：") + diagnosticText(call.arguments));
            out.add(QStringLiteral("- 结果：") + diagnosticText(call.result));
        }
        for (const ArtifactInfo &artifact : m.artifacts) {
            out.blank();
            out.add(QStringLiteral("### Artifact · ") + artifact.name);
            out.add(QStringLiteral("- 路径：") + diagnosticText(artifact.path));
            out.add(QStringLiteral("- 大小：") + QString::number(artifact.sizeBytes) + QStringLiteral(" bytes"));
        }
    }
}

} // namespace

// Each rule runs over the result of the one before, and redactCredentials sees the text last,
// after folders have been cut from paths.
QString diagnosticText(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString masked = text;
    for (const Mask &mask : masks())
        masked.replace(mask.pattern, mask.replacement);
    // What the four rules miss (prefixed key names, Basic credentials, JWTs,
    // private keys) goes through the log redactor's credential rules.
    return redactCredentials(masked);
}

// The header is written in every case. A run section needs its flag, a value in its optional and,
// for cost and project health, something to report; the && chain tests the optional before reading
// it. Messages follow in list order.
QString buildDiagnosticExport(const std::optional<RunCostSummary> &costSummary,
                              const std::optional<RunExecutionTiming> &executionTiming,
                              const QList<ChatMessage> &messages, const DiagnosticExportOptions &options,
                              const QString &projectId, const QString &projectTitle,
                              const std::optional<RunRuntimeMetricsSummary> &runtimeMetrics,
                              const QDateTime &exportedAt)
{
    Lines out;
    out.add(QStringLiteral("# AI 工作台诊断报告"));
    out.blank();
    out.add(QStringLiteral("- 项目：") + diagnosticText(projectTitle));
    out.add(QStringLiteral("- 项目 ID：") + diagnosticText(projectId));
    // The format carries no zone offset, so the time can only be read against the exporting
    // machine's zone.
    out.add(QStringLiteral("- 导出时间：")
            + exportedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    out.add(QStringLiteral("- 敏感信息脱敏：已启用（不可关闭）"));
    if (options.includeExecutionState && executionTiming)
        runHealth(out, *executionTiming);
    if (options.includeExecutionState && costSummary && costSummary->hasActivity())
        runCost(out, *costSummary);
    // With no aggregated runs the section would list totals over nothing, so it is left out.
    if (options.includeExecutionState && runtimeMetrics && runtimeMetrics->aggregatedRunCount > 0)
        projectHealth(out, *runtimeMetrics);
    for (const ChatMessage &m : messages)
        message(out, m, options);
    return out.text();
}

// A usage record wins even if its total is 0. Without one, 120 prompt tokens and no completion
// count give 120; each part is widened to 64 bits before the addition.
qint64 exportTokenCount(const ChatMessage &message)
{
    if (message.usage)
        return message.usage->totalTokens;
    return qint64(message.promptTokens.value_or(0)) + qint64(message.completionTokens.value_or(0));
}

// Replaces character for character, so "a/b: c?" with ".md" gives "a_b_ c_.md". The suffix is
// appended afterwards and is not cleaned, so callers must pass one that is valid in a file name.
QString exportFileName(const QString &title, const QString &suffix)
{
    QString name = title;
    for (const QChar c : QStringLiteral("/\\:*?\"<>|"))
        name.replace(c, QLatin1Char('_'));
    return name + suffix;
}
