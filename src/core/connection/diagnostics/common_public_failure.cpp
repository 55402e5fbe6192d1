/*
 * Turns a protobuf error into an exception whose message a user can read. The numeric code picks a
 * kind and a retry flag, the metadata adds identifiers and plugin stream progress, and the message
 * is then assembled line by line from those fields. The error's own message text is not used. The
 * same composer serves the exception text and the localized variant, so both have the same
 * structure.
 */
#include "core/connection/diagnostics/common_public_failure.h"

#include "core/connection/diagnostics/error_diagnostic_id.h"
#include "core/connection/diagnostics/public_failure_text.h"

#include <QtCore/QRegularExpression>

#include <initializer_list>

namespace pb = tessaramundelion::client::common;
using CommonKind = CommonPublicFailureKind;

namespace {

struct Classification
{
    CommonKind kind;
    bool retryable;
};

// Groups numeric codes into the kinds that have their own sentence. The retry flag follows the
// kind: code 2004 gives timeout and true, code 1003 gives authentication and false. A new code
// needs a case here, or it is reported as internal and not retryable.
Classification classify(int code)
{
    switch (code) {
    case 1003:
    case 3004:
    case 3005:
        return {CommonKind::authentication, false};
    case 1004:
    case 3006:
        return {CommonKind::authorization, false};
    case 1000:
    case 1001:
    case 1002:
    case 1008:
    case 1009:
    case 1010:
        return {CommonKind::invalidRequest, false};
    case 1005:
    case 6000:
    case 7000:
    case 7060:
    case 7041:
    case 5000:
        return {CommonKind::notFound, false};
    case 1006:
    case 6001:
    case 6002:
    case 7001:
    case 7021:
    case 7043:
        return {CommonKind::conflict, true};
    case 2004:
    case 4003:
        return {CommonKind::timeout, true};
    case 4000:
    case 4001:
    case 4002:
    case 4004:
    case 4005:
    case 2002:
        return {CommonKind::connection, true};
    case 1007:
    case 2005:
    case 6003:
    case 6004:
        return {CommonKind::resourceExhausted, true};
    case 3000:
    case 3001:
    case 3002:
    case 3003:
    case 3007:
    case 3008:
        return {CommonKind::security, false};
    case 5001:
    case 5003:
    case 5004:
    case 5005:
    case 5006:
    case 5007:
        return {CommonKind::plugin, true};
    default:
        return {CommonKind::internal, false};
    }
}

QString commonKindSentence(CommonKind kind, bool localized)
{
    // Pairs each lookup key with its built-in Chinese sentence as the fallback. The key goes
    // through fromLatin1, so it must stay plain ASCII.
    const auto text = [localized](const char *key, const QString &fallback) {
        return publicFailureText(localized, QString::fromLatin1(key), fallback);
    };
    switch (kind) {
    case CommonKind::authentication:
        return text("common.public_failure.common.authentication",
                    QStringLiteral("登录状态已失效，本次操作未执行。请重新登录后再试"));
    case CommonKind::authorization:
        return text("common.public_failure.common.authorization",
                    QStringLiteral("当前账号无权执行此操作，本次操作未执行。请检查权限"));
    case CommonKind::invalidRequest:
        return text("common.public_failure.common.invalid_request",
                    QStringLiteral("提交的信息无效，本次操作未执行。请检查输入后重试"));
    case CommonKind::notFound:
        return text("common.public_failure.common.not_found",
                    QStringLiteral("请求的内容不存在或已被移除。请刷新页面后重试"));
    case CommonKind::conflict:
        return text("common.public_failure.common.conflict",
                    QStringLiteral("当前状态已经发生变化，本次操作未完成。请刷新后重试"));
    case CommonKind::timeout:
        return text("common.public_failure.common.timeout",
                    QStringLiteral("请求超时，无法确认操作是否已经完成。请先刷新状态，再决定是否重试"));
    case CommonKind::connection:
        return text("common.public_failure.common.connection",
                    QStringLiteral("暂时无法连接本地服务，本次操作未继续提交。请稍后重试或打开连接诊断"));
    case CommonKind::resourceExhausted:
        return text("common.public_failure.common.resource_exhausted",
                    QStringLiteral("当前资源或配额不足，本次操作未完成。请检查资源状态后重试"));
    case CommonKind::security:
        return text("common.public_failure.common.security",
                    QStringLiteral("安全校验未通过，本次操作未执行。请检查证书或登录状态"));
    case CommonKind::plugin:
        return text("common.public_failure.common.plugin",
                    QStringLiteral("所需组件当前不可用，本次操作未完成。请检查组件健康状态"));
    // Leaves the switch for the shared sentence below, which also covers a value outside the enum.
    case CommonKind::internal:
        break;
    }
    return text("common.public_failure.internal",
                QStringLiteral("服务未能完成请求，无法确认操作是否完成。请刷新状态；若问题持续，请联系支持"));
}

QString dataStateLine(CommonKind kind, bool localized)
{
    switch (kind) {
    // These kinds cannot promise that nothing changed, so the user is told to refresh. A new kind
    // falls to the default, which states that the data is unchanged; add it here if that would be
    // untrue.
    case CommonKind::conflict:
    case CommonKind::timeout:
    case CommonKind::plugin:
    case CommonKind::internal:
        return publicFailureText(localized, QStringLiteral("common.public_failure.data.refresh"),
                                 QStringLiteral("数据状态：结果需要刷新确认，已有结果不会仅因本提示被删除。"));
    default:
        return publicFailureText(localized, QStringLiteral("common.public_failure.data.unchanged"),
                                 QStringLiteral("数据状态：本次操作未完成，原有数据保持不变。"));
    }
}

QString streamStateLine(const CommonPublicFailure::Fields &f, bool localized)
{
    // An empty result means no stream line at all; the composer then skips its line break too.
    if (!f.pluginStreamInterrupted)
        return {};
    // Order matters: partial results rule out the replay text. With 3 received messages the
    // partial text says 3, whatever the replay flags are. With 0 received, replay is offered only
    // if both flags are set and nothing was sent; 1 sent message leads to the unknown-progress
    // text.
    if (f.receivedMessages >= 1)
        return publicFailureText(
                   localized, QStringLiteral("common.public_failure.stream.partial"),
                   QStringLiteral(
                       "流状态：组件在返回 {count} 段结果后中断；已返回内容不会自动重复，未完成部分需要重新提交。"))
            .replace(QStringLiteral("{count}"), QString::number(f.receivedMessages));
    if (f.replayFromStart && f.replayRequestAvailable && f.sentMessages == 0)
        return publicFailureText(
            localized, QStringLiteral("common.public_failure.stream.replay"),
            QStringLiteral("流状态：组件在返回结果前中断；保留了安全的请求快照，可以从头手动重试。"));
    return publicFailureText(localized, QStringLiteral("common.public_failure.stream.unknown"),
                             QStringLiteral("流状态：组件流已中断，无法确认远端处理进度；不会自动重复提交。"));
}

QString composeCommonMessage(const CommonPublicFailure::Fields &f, bool localized = false)
{
    // The order is fixed: what happened, the state of the data, retry advice, then the optional
    // stream line. The diagnostic id is applied last, to the complete text.
    QString text = commonKindSentence(f.kind, localized) + QLatin1Char('\n') + dataStateLine(f.kind, localized)
                   + QLatin1Char('\n') + publicRetryLines(f.retryable, localized);
    const QString stream = streamStateLine(f, localized);
    if (!stream.isEmpty())
        text += QLatin1Char('\n') + stream;
    return withDiagnosticId(text, f.code, localized);
}

QString metadataValue(const pb::Error &error, const char *key)
{
    const auto &metadata = error.metadata();
    const auto it = metadata.find(key);
    // A missing key and an empty value look the same to callers.
    return it == metadata.end() ? QString() : QString::fromStdString(it->second);
}

// Returns the first key's value that passes the pattern, so earlier keys take precedence. Accepted
// values have 1 to 128 ASCII characters and start with a letter or digit; "image.resize" passes,
// "_x" and "a b" do not. If none passes, the result is empty.
QString safeIdentifier(const pb::Error &error, std::initializer_list<const char *> keys)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.:-]{0,127}$"));
    for (const char *key : keys) {
        const QString value = metadataValue(error, key).trimmed();
        if (pattern.match(value).hasMatch())
            return value;
    }
    return {};
}

qint64 safeCount(const pb::Error &error, const char *key)
{
    bool ok = false;
    const qint64 value = metadataValue(error, key).trimmed().toLongLong(&ok);
    // Missing, malformed, overflowing and negative counts all become 0: "12" gives 12, "-1" and
    // "abc" give 0.
    return ok && value >= 0 ? value : 0;
}

} // namespace

CommonPublicFailure::CommonPublicFailure(Fields fields)
    : AppException(composeCommonMessage(fields))
    , m_fields(std::move(fields))
{
}

QString localizedPublicMessage(const CommonPublicFailure &failure)
{
    return composeCommonMessage(failure.fields(), true);
}

QString CommonPublicFailure::diagnosticId() const
{
    return stableDiagnosticId(m_fields.code);
}

CommonPublicFailure commonPublicFailureFromError(const pb::Error *error)
{
    CommonPublicFailure::Fields f;
    // A null error, an absent code, and the unspecified and success codes all leave the default of
    // Fields in place, so a failure never carries a success code taken from the input.
    if (error && error->has_code() && error->code() != pb::ERROR_CODE_UNSPECIFIED
        && error->code() != pb::ERROR_CODE_SUCCESS)
        f.code = error->code();
    const Classification c = classify(f.code);
    f.kind = c.kind;
    f.retryable = c.retryable;
    // Metadata is read even when the code was rejected above. Flags count only as the exact text
    // "true"; "True" or "1" is false.
    if (error) {
        f.pluginStreamInterrupted = metadataValue(*error, "plugin_stream_interrupted") == QLatin1String("true");
        f.featureId = safeIdentifier(*error, {"feature_id", "ability_id"});
        f.permissionId = safeIdentifier(*error, {"permission_id"});
        f.spaceId = safeIdentifier(*error, {"space_id"});
        // Replay flags and counts are read only for an interrupted stream; otherwise they keep
        // their defaults.
        if (f.pluginStreamInterrupted) {
            f.replayFromStart = metadataValue(*error, "replay_from_start") == QLatin1String("true");
            f.replayRequestAvailable = metadataValue(*error, "replay_request_available") == QLatin1String("true");
            f.sentMessages = safeCount(*error, "sent_messages");
            f.receivedMessages = safeCount(*error, "received_messages");
        }
    }
    return CommonPublicFailure(std::move(f));
}

QString safePublicMessage(const pb::Error &error)
{
    // Builds a temporary failure just for its localized text; nothing is thrown or logged here.
    return localizedPublicMessage(commonPublicFailureFromError(&error));
}
