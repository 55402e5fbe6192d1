/*
 * Decides what a chat message shows and how its references are downloaded, apart from any widget.
 * Most functions are pure: they shorten text, choose actions and ratings, or build headings and
 * keys from a message's data. Failure texts are put together in steps: a code is normalised,
 * mapped to a kind of failure, joined with a next step and wrapped with a diagnostic id.
 * ReferenceDownloadMachine is the stateful part; the caller reports each event to it, and it
 * tracks the phase, whether the download can be resumed, and a hold with the destination, transfer
 * id and consent.
 */
#include "features/llm/presentation/screens/message_view_rules.h"

#include "core/connection/diagnostics/error_diagnostic_id.h"
#include "core/i18n/i18n_service.h"
#include "core/utils/text_cut.h"
#include "features/llm/domain/message_sanitizer.h"
#include "features/llm/domain/models/runtime/llm_ui_state.h"

#include <QtCore/QTextBoundaryFinder>

#include <cmath>

namespace chat_screens {

QString shortErrorText(const QString &publicText)
{
    QString text = publicText;
    static const QString prefix = QStringLiteral("Exception: ");
    // The prefix goes before the length is measured, so it does not use up the limit. Only one
    // leading prefix is removed.
    if (text.startsWith(prefix))
        text.remove(0, prefix.size());
    if (text.size() <= kShortErrorLength)
        return text;
    // The dots are added on top of the limit, so the result can be three characters longer than
    // it.
    return leftAtCharacterBoundary(text, kShortErrorLength) + QStringLiteral("...");
}

// Widths 100, 120 and 80 with spacing 8 need 300 + 16 = 316, which fits a room of 316 but not of
// 315.
bool quickPromptsInARow(const QList<int> &widths, int spacing, int room)
{
    int total = 0;
    for (const int width : widths)
        total += width;
    // For an empty list the gap count would be -1 and the total negative.
    if (widths.size() > 1)
        total += spacing * int(widths.size() - 1);
    return total <= room;
}

// Tries ever longer heads and keeps the last one that fits. Stopping at the first failure relies
// on fits never accepting a longer head after refusing a shorter one. If no head fits, the bare
// mark is returned without being tested.
QString elidedAtLineBreak(const QString &text, const std::function<bool(const QString &)> &fits)
{
    if (fits(text))
        return text;
    const QString mark = QStringLiteral("…");
    QString best = mark;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    // The finder returns -1 when no boundary is left. The end of the text is excluded because the
    // whole text has already failed to fit.
    for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < text.size(); at = breaks.toNextBoundary()) {
        const QString head = text.left(at).trimmed() + mark;
        if (!fits(head))
            break;
        best = head;
    }
    return best;
}

// The limits are inclusive: 260 gives 3, 259 gives 2 and 169 gives 1. At least one placeholder is
// returned, even for a height of 0.
int skeletonPlaceholderCount(double height)
{
    if (height >= 260)
        return 3;
    if (height >= 170)
        return 2;
    return 1;
}

double distanceToBottom(double offset, double maximum)
{
    // An offset past the maximum, as in overscroll, counts as being at the bottom instead of
    // giving a negative distance.
    return std::max(0.0, maximum - offset);
}

LLMMessageViewState LLMMessageViewState::fromMessage(const ChatMessage &message)
{
    LLMMessageViewState state;
    state.hasVisibleContent = !message.content.trimmed().isEmpty();
    // Messages of other roles report only whether they have content; showActions keeps its default
    // for them, as it does for an answer whose lifecycle does not allow actions yet.
    if (message.role != MessageRole::assistant)
        return state;
    if (!canShowAssistantActions(resolveLifecycle(message)))
        return state;
    // Lets an answer without text still offer actions when it carries results or files, or ended
    // by error, interruption or cancellation.
    const bool actionable = message.hasReferences() || message.hasWebSearchResults() || message.hasFileChanges()
                            || message.hasArtifacts() || message.status == MessageStatus::error
                            || message.status == MessageStatus::connectionInterrupted
                            || message.cancellation.has_value();
    state.showActions = state.hasVisibleContent || actionable;
    return state;
}

QString displayedText(const ChatMessage &message)
{
    return MessageSanitizer::visibleContent(message.content);
}

qint64 messageTokenCount(const ChatMessage &message)
{
    // A usage record takes precedence over the separate counts. Without one, a missing count adds
    // 0, and both are widened before the addition so that the sum is made in 64 bits.
    if (message.usage)
        return message.usage->totalTokens;
    return qint64(message.promptTokens.value_or(0)) + qint64(message.completionTokens.value_or(0));
}

int likePressRating(std::optional<int> rating)
{
    // Pressing like again withdraws it: 1 becomes 0, while no rating, 0 or -1 becomes 1.
    return rating == 1 ? 0 : 1;
}

int dislikePressRating(std::optional<int> rating)
{
    // The mirror image: -1 becomes 0, and everything else becomes -1.
    return rating == -1 ? 0 : -1;
}

int normalizedFailureCode(std::optional<int> code)
{
    const int value = code.value_or(2000);
    // A missing code, 0 and 1 all become 2000, which has no case in failureKind and so gets the
    // internal failure text.
    return value == 0 || value == 1 ? 2000 : value;
}

namespace {

struct KeyText
{
    const char *key;
    const char *fallback;
};

KeyText failureKind(int code)
{
    switch (code) {
    case 1003:
    case 3004:
    case 3005:
        return {"llm.failure.authentication", "登录状态或模型凭据不可用，请检查配置后重试"};
    case 1004:
    case 3006:
        return {"llm.failure.permission_denied", "当前账号无权完成此请求，请检查权限或积分"};
    case 2004:
    case 4003:
        return {"llm.failure.timeout", "AI 请求超时，已有内容会保留，请稍后重试"};
    case 4000:
    case 4001:
    case 4002:
    case 4004:
    case 4005:
    case 2002:
        return {"llm.failure.connection", "暂时无法连接 AI 服务，已有内容会保留，请稍后重试"};
    case 1007:
    case 2005:
    case 6004:
        return {"llm.failure.resource_exhausted", "当前额度或服务容量不足，请稍后重试或检查积分"};
    case 1005:
    case 6000:
    case 5000:
        return {"llm.failure.not_found", "请求的模型或资源不存在，请检查配置后重试"};
    case 1000:
    case 1001:
    case 1002:
    case 1008:
    case 1009:
    case 1010:
        return {"llm.failure.invalid_request", "请求配置无效，请检查当前项目和模型设置"};
    case 2001:
    case 5006:
        return {"llm.failure.unsupported", "当前版本暂不支持此请求，请检查版本范围说明"};
    default:
        return {"llm.failure.internal", "AI 请求未能完成，已有内容会保留，请重试或联系支持"};
    }
}

KeyText nextStep(const std::optional<AgentFailureInfo> &failure)
{
    // Missing failure details and contactSupport lead to the same support text, here and after the
    // switch.
    if (!failure)
        return {"llm.failure.action.support", "若问题持续，请联系支持并提供诊断编号。"};
    switch (failure->recoveryAction) {
    case AgentRecoveryAction::retryRun:
        return {"llm.failure.action.retry", "请直接重试本轮任务。"};
    case AgentRecoveryAction::checkProviderSettings:
        return {"llm.failure.action.provider_settings", "请检查模型与 Provider 设置。"};
    case AgentRecoveryAction::updateCredentials:
        return {"llm.failure.action.credentials", "请更新模型凭据后重试。"};
    case AgentRecoveryAction::checkPermissions:
        return {"llm.failure.action.permissions", "请检查账号、文件或空间权限。"};
    case AgentRecoveryAction::checkNetwork:
        return {"llm.failure.action.network", "请检查网络连接后重试。"};
    case AgentRecoveryAction::freeStorage:
        return {"llm.failure.action.storage", "请释放本机存储空间后重试。"};
    case AgentRecoveryAction::checkToolSettings:
        return {"llm.failure.action.tool_settings", "请检查工具或插件设置。"};
    case AgentRecoveryAction::restartNodeAgent:
        return {"llm.failure.action.restart", "请重启 Node Agent 后重试。"};
    case AgentRecoveryAction::contactSupport:
        break;
    }
    return {"llm.failure.action.support", "若问题持续，请联系支持并提供诊断编号。"};
}

QString translate(const I18nService &i18n, const KeyText &text)
{
    return i18n.tr(QString::fromUtf8(text.key), QString::fromUtf8(text.fallback));
}

// The fallback already contains the message and leaves only {code} open. The message is passed as
// a parameter too, for translations that place it themselves.
QString withDiagnostic(const I18nService &i18n, const char *key, const QString &message, int code)
{
    return i18n.tr(QString::fromUtf8(key), message + QStringLiteral("（诊断编号：{code}）"),
                   {{QStringLiteral("message"), message}, {QStringLiteral("code"), stableDiagnosticId(code)}});
}

} // namespace

QString localizedStreamFailureMessage(const I18nService &i18n, const std::optional<AgentFailureInfo> &failure)
{
    // The normalised code serves both the wording and the diagnostic id, so the two cannot
    // disagree. With no failure given, the user sees the internal failure text, the support advice
    // and the id for 2000.
    const int code = normalizedFailureCode(failure ? std::optional<int>(int(failure->code)) : std::nullopt);
    const QString message = translate(i18n, failureKind(code)) + QLatin1Char(' ') + translate(i18n, nextStep(failure));
    return withDiagnostic(i18n, "llm.failure.with_diagnostic", message, code);
}

QString localizedToolFailureMessage(const I18nService &i18n, std::optional<int> code)
{
    // The wording is the same for every code; only the diagnostic id tells failures apart.
    const QString message = i18n.tr(QStringLiteral("llm.tool_failure.message"),
                                    QStringLiteral("工具执行失败；本轮已有内容已保留，可检查工具配置后重试"));
    return withDiagnostic(i18n, "llm.tool_failure.with_diagnostic", message, normalizedFailureCode(code));
}

QString cancellationText(const I18nService &i18n, RunCancellationReason reason)
{
    // Set before the switch so that a reason without a case still has a text.
    KeyText text{"llm.run.cancelled.unspecified", "Run cancelled"};
    switch (reason) {
    case RunCancellationReason::unspecified:
        break;
    case RunCancellationReason::userRequested:
        text = {"llm.run.cancelled.user_requested", "Run stopped by the user"};
        break;
    case RunCancellationReason::approvalRejected:
        text = {"llm.run.cancelled.approval_rejected", "Run stopped because an action was rejected"};
        break;
    case RunCancellationReason::approvalCancelled:
        text = {"llm.run.cancelled.approval_cancelled", "Run stopped while awaiting approval"};
        break;
    case RunCancellationReason::budgetDeclined:
        text = {"llm.run.cancelled.budget_declined", "Run stopped because the cost request was declined"};
        break;
    case RunCancellationReason::dataProcessingDeclined:
        text = {"llm.run.cancelled.data_processing_declined",
                "Run stopped because remote data processing was declined"};
        break;
    case RunCancellationReason::superseded:
        text = {"llm.run.cancelled.superseded", "Run was replaced by a newer request"};
        break;
    }
    return translate(i18n, text);
}

QString webSearchStorageKey(const WebSearchResult &result)
{
    return QStringLiteral("web-search-%1-%2-%3")
        .arg(result.provider)
        .arg(result.results.size())
        .arg(result.searchTimeMs);
}

QString webResultTitle(const WebSearchItem &item)
{
    return item.title.isEmpty() ? item.url : item.title;
}

bool webResultShowsUrlLine(const WebSearchItem &item)
{
    // With an empty title the URL already serves as the heading, so a second line would repeat it.
    return !item.url.isEmpty() && !item.title.isEmpty();
}

std::optional<int> relevancePercent(double score)
{
    // Written as a negation so that NaN is refused along with zero and negative scores.
    if (!(score > 0))
        return std::nullopt;
    // Rounds to the nearest whole number: 0.876 gives 88, and 0.004 gives 0, not an absent value.
    // Scores above 1 are not capped, so 1.2 gives 120.
    return int(std::floor(score * 100 + 0.5));
}

// Tries the file name, then the document id, then the source. A file name made of spaces is
// skipped.
QString referenceHeading(const ReferenceChunk &reference)
{
    if (reference.file && !reference.file->fileName.trimmed().isEmpty())
        return reference.file->fileName.trimmed();
    if (!reference.documentId.isEmpty())
        return reference.documentId;
    return reference.source;
}

ReferenceTrailing referenceTrailing(const ReferenceChunk &reference, bool compact)
{
    // Checked first, so a remote file keeps its download control in compact layout as well.
    if (reference.file && reference.file->isRemote())
        return ReferenceTrailing::download;
    return compact ? ReferenceTrailing::none : ReferenceTrailing::openMark;
}

// Replaces characters that Windows forbids in file names, one for one: "a/b:c.txt" becomes
// "a_b_c.txt". A name that is empty after trimming becomes "download".
QString safeReferenceFileName(const QString &name)
{
    QString safe = name.trimmed();
    for (QChar &c : safe) {
        switch (c.unicode()) {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            c = u'_';
            break;
        default:
            break;
        }
    }
    return safe.isEmpty() ? QStringLiteral("download") : safe;
}

QString referenceDownloadIdentity(const ReferenceRouteId &id)
{
    // The digest is written as hex because its raw bytes are not text: version 1, epoch 3 and
    // bytes 0A FF give "1-3-0aff".
    return QStringLiteral("%1-%2-%3")
        .arg(id.algorithmVersion)
        .arg(id.keyEpoch)
        .arg(QString::fromLatin1(id.digest.toHex()));
}

namespace {

// Serves both route id messages, which have the same three setters. The casts take their type from
// the matching getter, so each message's own field types apply. Without an id, the message is
// returned with none of these fields set.
template <typename Wire>
Wire wireRouteId(const std::optional<ReferenceRouteId> &id)
{
    Wire wire;
    if (id) {
        wire.set_algorithm_version(decltype(wire.algorithm_version())(id->algorithmVersion));
        wire.set_key_epoch(decltype(wire.key_epoch())(id->keyEpoch));
        wire.set_digest(id->digest.toStdString());
    }
    return wire;
}

} // namespace

P2PReferenceFile p2pReferenceFile(const ReferenceFile &file)
{
    namespace p2p = tessaramundelion::client::node_agent::p2p;
    P2PReferenceFile wire;
    wire.spaceId = file.spaceId;
    wire.providerPeerIds = file.providerPeerIds;
    wire.knowledgeBaseRouteId = wireRouteId<p2p::KnowledgeBaseRouteId>(file.knowledgeBaseRouteId);
    wire.fileContentRouteId = wireRouteId<p2p::FileContentRouteId>(file.fileContentRouteId);
    return wire;
}

QString ReferenceDownloadMachine::startDestination() const
{
    // The earlier destination is offered only after a pause or a resumable failure; an empty
    // string means that there is none to continue with.
    return m_resumable ? m_hold.destination() : QString();
}

void ReferenceDownloadMachine::setPicking(bool on)
{
    m_phase = on ? Phase::picking : Phase::idle;
}

bool ReferenceDownloadMachine::needsDeclaration(const QString &destination,
                                                const std::function<QString()> &newTransferId)
{
    // Begins the hold for this destination and reports true when that yields no value. The caller
    // can then go through setConfirming to approved or declined.
    return !m_hold.begin(destination, newTransferId).has_value();
}

void ReferenceDownloadMachine::setConfirming(bool on)
{
    m_phase = on ? Phase::confirming : Phase::idle;
}

void ReferenceDownloadMachine::declined()
{
    m_phase = Phase::idle;
    m_hold.cancel();
}

void ReferenceDownloadMachine::approved(const tessaramundelion::facade::lan_share::P2PFileTransferConsent &consent)
{
    // Approval only stores the consent and returns to idle; the downloading phase begins with
    // started.
    m_phase = Phase::idle;
    m_hold.confirm(consent);
}

std::optional<tessaramundelion::facade::lan_share::P2PFileTransferConsent> ReferenceDownloadMachine::consent() const
{
    return m_hold.consent();
}

void ReferenceDownloadMachine::started()
{
    // Cleared while the download runs; paused or failed decides again whether it can be resumed.
    m_resumable = false;
    m_phase = Phase::downloading;
}

void ReferenceDownloadMachine::paused()
{
    m_phase = Phase::idle;
    // The hold is left untouched, so its destination, transfer id and consent remain for the next
    // start.
    m_resumable = true;
}

void ReferenceDownloadMachine::failed()
{
    m_phase = Phase::idle;
    // Resuming needs both the destination and the transfer id. If either is missing, the hold is
    // cancelled so that the next attempt starts afresh.
    m_resumable = !m_hold.destination().isEmpty() && !m_hold.transferId().isEmpty();
    if (!m_resumable)
        m_hold.cancel();
}

void ReferenceDownloadMachine::completed()
{
    m_phase = Phase::idle;
    m_resumable = false;
    m_hold.complete();
}

} // namespace chat_screens
