#pragma once

#include "base/errors.h"

#include "tessaramundelion/client/common/error.pb.h"

class GrpcTransportError;

enum class GrpcPublicFailureKind {
    authentication,
    authorization,
    cancelled,
    connection,
    timeout,
    invalidRequest,
    notFound,
    conflict,
    precondition,
    resourceExhausted,
    unsupported,
    internal,
};

// What a failed transport call tells the user; one of twelve constants. The
// text form (message()) is the fixed Chinese message ending with the id.
class GrpcPublicFailure final : public AppException
{
public:
    using ErrorCode = tessaramundelion::client::common::ErrorCode;

    ErrorCode code() const noexcept { return m_code; }
    GrpcPublicFailureKind kind() const noexcept { return m_kind; }
    bool retryable() const noexcept { return m_retryable; }
    bool completionUnknown() const noexcept { return m_completionUnknown; }
    QString diagnosticId() const;
    const QString &safeFallbackMessage() const noexcept { return message(); }

    static const GrpcPublicFailure &forStatus(int statusCode);

private:
    GrpcPublicFailure(ErrorCode code, GrpcPublicFailureKind kind, bool retryable, bool completionUnknown);

    ErrorCode m_code;
    GrpcPublicFailureKind m_kind;
    bool m_retryable;
    bool m_completionUnknown;
};

const GrpcPublicFailure &grpcPublicFailureFromError(const GrpcTransportError &error);
