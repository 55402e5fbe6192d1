#pragma once

#include "base/errors.h"

#include "tessaramundelion/client/common/error.pb.h"

enum class CommonPublicFailureKind {
    authentication,
    authorization,
    invalidRequest,
    notFound,
    conflict,
    timeout,
    connection,
    resourceExhausted,
    security,
    plugin,
    internal,
};

// What a business error record tells the user. Only the kind, the flags, the
// code and the stream counts shape the message: server texts never reach it.
class CommonPublicFailure final : public AppException
{
public:
    using ErrorCode = tessaramundelion::client::common::ErrorCode;

    struct Fields
    {
        ErrorCode code = tessaramundelion::client::common::ERROR_CODE_INTERNAL_ERROR;
        CommonPublicFailureKind kind = CommonPublicFailureKind::internal;
        bool retryable = false;
        QString featureId;
        QString permissionId;
        QString spaceId;
        bool pluginStreamInterrupted = false;
        bool replayFromStart = false;
        bool replayRequestAvailable = false;
        qint64 sentMessages = 0;
        qint64 receivedMessages = 0;

        bool operator==(const Fields &) const = default;
    };

    explicit CommonPublicFailure(Fields fields);

    const Fields &fields() const noexcept { return m_fields; }
    ErrorCode code() const noexcept { return m_fields.code; }
    CommonPublicFailureKind kind() const noexcept { return m_fields.kind; }
    bool retryable() const noexcept { return m_fields.retryable; }
    QString diagnosticId() const;
    const QString &safeFallbackMessage() const noexcept { return message(); }

private:
    Fields m_fields;
};

// Never fails; a missing record gives the internal failure with code 2000.
CommonPublicFailure commonPublicFailureFromError(const tessaramundelion::client::common::Error *error);
// The message of the failure made from the record.
QString safePublicMessage(const tessaramundelion::client::common::Error &error);
