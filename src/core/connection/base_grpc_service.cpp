/*
 * Maps transport and business errors to public failures and logs each under the service's class
 * name, using codes, a diagnostic id and flags. The transport path also raises an event for two
 * status codes. Both paths return the failure, so control flow stays with the caller.
 */
#include "core/connection/base_grpc_service.h"

#include "base/errors.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_auth_required_events.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"
#include "core/log/log.h"

namespace pb = tessaramundelion::client::common;

namespace {

const TaggedLogger &logger()
{
    static const TaggedLogger log(QStringLiteral("gRPC"));
    return log;
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString codeName(pb::ErrorCode code)
{
    return QString::fromStdString(pb::ErrorCode_Name(code));
}

} // namespace

BaseGrpcService::BaseGrpcService(QString className)
    : m_className(std::move(className))
{
}

void BaseGrpcService::requireChannelAvailable()
{
    if (!NodeAgentConnector::instance().isChannelAvailable())
        throw StateError(kGrpcServiceUnavailableText);
}

const GrpcPublicFailure &BaseGrpcService::handleGrpcError(const GrpcTransportError &error) const
{
    const GrpcPublicFailure &failure = grpcPublicFailureFromError(error);
    const QString text = QStringLiteral("gRPC 调用失败 [") + m_className + QStringLiteral("] transportCode=")
                         + GrpcTransportError::statusName(error.statusCode()) + QStringLiteral(" publicCode=")
                         + codeName(failure.code()) + QStringLiteral(" diagnosticId=") + failure.diagnosticId()
                         + QStringLiteral(" retryable=") + flag(failure.retryable())
                         + QStringLiteral(" completionUnknown=") + flag(failure.completionUnknown());
    switch (error.statusCode()) {
    // gRPC status 16 is UNAUTHENTICATED. Listeners are notified before the log line is written,
    // and the level is warning instead of error.
    case 16:
        GrpcAuthRequiredEvents::notify();
        logger().w(text);
        break;
    // gRPC status 7 is PERMISSION_DENIED. Its event carries the public code, so listeners can tell
    // denials apart.
    case 7:
        GrpcPermissionDeniedEvents::notify(failure.code());
        logger().w(text);
        break;
    default:
        logger().e(text);
        break;
    }
    return failure;
}

// Accepts null, which the mapping turns into a failure with the default code. Unlike the transport
// path it raises no event and logs at error level for every kind, authentication included.
CommonPublicFailure BaseGrpcService::handleCommonError(const pb::Error *error) const
{
    CommonPublicFailure failure = commonPublicFailureFromError(error);
    logger().e(QStringLiteral("业务调用失败 [") + m_className + QStringLiteral("] publicCode=")
               + codeName(failure.code()) + QStringLiteral(" diagnosticId=") + failure.diagnosticId()
               + QStringLiteral(" retryable=") + flag(failure.retryable()));
    return failure;
}
