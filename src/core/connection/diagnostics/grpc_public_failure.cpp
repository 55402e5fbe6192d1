/*
 * Turns a gRPC status number into one of a fixed set of failures whose Chinese messages are
 * already built. forStatus picks the constant; its constructor has composeMessage join the
 * sentence for the kind, a line about the state of the data, the retry lines and the diagnostic
 * id. localizedPublicMessage composes the text again from the stored fields, this time through the
 * installed lookup, so the language can change while the constants stay as they are. Only the
 * status number is read from a transport error; its own text goes nowhere near the user.
 */
#include "core/connection/diagnostics/grpc_public_failure.h"

#include "core/connection/diagnostics/error_diagnostic_id.h"
#include "core/connection/diagnostics/public_failure_text.h"
#include "core/connection/grpc_transport_error.h"

namespace pb = tessaramundelion::client::common;

namespace {

// Every kind but internal returns inside the switch; internal breaks out to the sentence at the
// end. There is no default label, so a compiler that warns about unhandled enumerators can point
// at a new kind without a sentence.
QString kindSentence(GrpcPublicFailureKind kind, bool localized)
{
    const auto text = [localized](const char *key, const QString &fallback) {
        return publicFailureText(localized, QString::fromLatin1(key), fallback);
    };
    switch (kind) {
    case GrpcPublicFailureKind::authentication:
        return text("common.public_failure.grpc.authentication",
                    QStringLiteral("登录状态已失效，本次操作未获授权。请重新登录后再试"));
    case GrpcPublicFailureKind::authorization:
        return text("common.public_failure.grpc.authorization",
                    QStringLiteral("当前账号无权执行此操作，本次操作未执行。请检查权限"));
    case GrpcPublicFailureKind::cancelled:
        return text("common.public_failure.grpc.cancelled",
                    QStringLiteral("操作已取消，已经完成的结果会保留。如状态未更新，请刷新确认"));
    case GrpcPublicFailureKind::connection:
        return text("common.public_failure.grpc.connection",
                    QStringLiteral("暂时无法连接本地服务，当前页面不会继续提交操作。请稍后重试或打开连接诊断"));
    case GrpcPublicFailureKind::timeout:
        return text("common.public_failure.grpc.timeout",
                    QStringLiteral("请求超时，无法确认操作是否已经完成。请先刷新状态，再决定是否重试"));
    case GrpcPublicFailureKind::invalidRequest:
        return text("common.public_failure.grpc.invalid_request",
                    QStringLiteral("提交的信息无效，本次操作未执行。请检查输入后重试"));
    case GrpcPublicFailureKind::notFound:
        return text("common.public_failure.grpc.not_found",
                    QStringLiteral("请求的内容不存在或已被移除。请刷新页面后重试"));
    case GrpcPublicFailureKind::conflict:
        return text("common.public_failure.grpc.conflict",
                    QStringLiteral("当前状态已经发生变化，本次操作未完成。请刷新后重试"));
    case GrpcPublicFailureKind::precondition:
        return text("common.public_failure.grpc.precondition",
                    QStringLiteral("当前条件不满足，本次操作未执行。请检查页面提示后重试"));
    case GrpcPublicFailureKind::resourceExhausted:
        return text("common.public_failure.grpc.resource_exhausted",
                    QStringLiteral("当前资源不足或服务繁忙，本次操作未完成。请稍后重试"));
    case GrpcPublicFailureKind::unsupported:
        return text("common.public_failure.grpc.unsupported",
                    QStringLiteral("当前版本暂不支持此操作。请检查版本范围说明"));
    case GrpcPublicFailureKind::internal:
        break;
    }
    return text("common.public_failure.internal",
                QStringLiteral("服务未能完成请求，无法确认操作是否完成。请刷新状态；若问题持续，请联系支持"));
}

QString composeMessage(pb::ErrorCode code, GrpcPublicFailureKind kind, bool retryable, bool completionUnknown,
                       bool localized = false)
{
    // Timeout, connection and internal failures set completionUnknown: the request may have taken
    // effect, so the user is told to refresh. The other kinds state that no remote submission is
    // left unconfirmed.
    const QString dataState =
        completionUnknown
            ? publicFailureText(localized, QStringLiteral("common.public_failure.data.refresh"),
                                QStringLiteral("数据状态：结果需要刷新确认，已有结果不会仅因本提示被删除。"))
            : publicFailureText(localized, QStringLiteral("common.public_failure.data.no_remote"),
                                QStringLiteral("数据状态：本次请求没有未确认的远端提交，已有结果保持不变。"));
    // With the built-in texts this makes four lines: kind, data state and two retry lines. The id
    // goes on last, with no line break before it, so it ends the fourth line.
    return withDiagnosticId(kindSentence(kind, localized) + QLatin1Char('\n') + dataState + QLatin1Char('\n')
                                + publicRetryLines(retryable, localized),
                            code, localized);
}

} // namespace

// The base class gets the text with localized left false, so message() does not depend on whether
// a lookup is installed when the constant is built.
GrpcPublicFailure::GrpcPublicFailure(ErrorCode code, GrpcPublicFailureKind kind, bool retryable, bool completionUnknown)
    : AppException(composeMessage(code, kind, retryable, completionUnknown))
    , m_code(code)
    , m_kind(kind)
    , m_retryable(retryable)
    , m_completionUnknown(completionUnknown)
{
}

// Composes anew on each call, so a lookup installed after the constants were built still takes
// effect.
QString localizedPublicMessage(const GrpcPublicFailure &failure)
{
    return composeMessage(failure.code(), failure.kind(), failure.retryable(), failure.completionUnknown(), true);
}

QString GrpcPublicFailure::diagnosticId() const
{
    return stableDiagnosticId(m_code);
}

// The first call builds the whole set, whatever the status. Being function-local statics, the
// constants are initialized thread-safely and live until the program exits, so callers may keep
// the returned reference.
const GrpcPublicFailure &GrpcPublicFailure::forStatus(int statusCode)
{
    using K = GrpcPublicFailureKind;
    // The two flags are retryable, then completionUnknown. A conflict is true, false: worth
    // another try, with nothing left in doubt. Internal is false, true: no retry is suggested, yet
    // the outcome is uncertain.
    static const GrpcPublicFailure cancelled(pb::ERROR_CODE_CONNECTION_CLOSED, K::cancelled, false, false);
    static const GrpcPublicFailure invalid(pb::ERROR_CODE_INVALID_PARAMETER, K::invalidRequest, false, false);
    static const GrpcPublicFailure timeout(pb::ERROR_CODE_CONNECTION_TIMEOUT, K::timeout, true, true);
    static const GrpcPublicFailure notFound(pb::ERROR_CODE_NOT_FOUND, K::notFound, false, false);
    static const GrpcPublicFailure conflict(pb::ERROR_CODE_CONFLICT, K::conflict, true, false);
    static const GrpcPublicFailure denied(pb::ERROR_CODE_PERMISSION_DENIED, K::authorization, false, false);
    static const GrpcPublicFailure exhausted(pb::ERROR_CODE_RESOURCE_EXHAUSTED, K::resourceExhausted, true, false);
    static const GrpcPublicFailure precondition(pb::ERROR_CODE_BUSINESS_RULE_FAILED, K::precondition, false, false);
    static const GrpcPublicFailure unsupported(pb::ERROR_CODE_NOT_IMPLEMENTED, K::unsupported, false, false);
    static const GrpcPublicFailure connection(pb::ERROR_CODE_CONNECTION_FAILED, K::connection, true, true);
    static const GrpcPublicFailure authentication(pb::ERROR_CODE_AUTHENTICATION_FAILED, K::authentication, false,
                                                  false);
    static const GrpcPublicFailure internal(pb::ERROR_CODE_INTERNAL_ERROR, K::internal, false, true);

    // Some statuses share a constant: 3 INVALID_ARGUMENT and 11 OUT_OF_RANGE give invalid, 6
    // ALREADY_EXISTS and 10 ABORTED give conflict.
    switch (statusCode) {
    case 1:
        return cancelled;
    case 3:
    case 11:
        return invalid;
    case 4:
        return timeout;
    case 5:
        return notFound;
    case 6:
    case 10:
        return conflict;
    case 7:
        return denied;
    case 8:
        return exhausted;
    case 9:
        return precondition;
    case 12:
        return unsupported;
    case 14:
        return connection;
    case 16:
        return authentication;
    // Takes 2, 13, 15 and numbers outside the standard range, but also 0 (OK), so success has to
    // be ruled out before calling.
    default:
        return internal;
    }
}

const GrpcPublicFailure &grpcPublicFailureFromError(const GrpcTransportError &error)
{
    return GrpcPublicFailure::forStatus(error.statusCode());
}
