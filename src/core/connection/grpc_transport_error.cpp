/*
 * Carries the status number of a failed gRPC call, using the status name as the message when none
 * is given.
 */
#include "core/connection/grpc_transport_error.h"

#include <array>

GrpcTransportError::GrpcTransportError(int statusCode, QString message)
    : AppException(message.isEmpty() ? statusName(statusCode) : std::move(message))
    , m_statusCode(statusCode)
{
}

QString GrpcTransportError::statusName(int statusCode)
{
    // The position is the status number, so the order must stay: names[4] is DEADLINE_EXCEEDED.
    static constexpr std::array<const char *, 17> names = {
        "OK",        "CANCELLED",       "UNKNOWN",           "INVALID_ARGUMENT",   "DEADLINE_EXCEEDED",
        "NOT_FOUND", "ALREADY_EXISTS",  "PERMISSION_DENIED", "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION",
        "ABORTED",   "OUT_OF_RANGE",    "UNIMPLEMENTED",     "INTERNAL",           "UNAVAILABLE",
        "DATA_LOSS", "UNAUTHENTICATED",
    };
    // Must precede the cast, which would turn -1 into a huge index.
    if (statusCode < 0 || statusCode >= int(names.size()))
        return QStringLiteral("UNKNOWN");
    return QString::fromLatin1(names[size_t(statusCode)]);
}
