#pragma once

#include "base/errors.h"

// A failed gRPC call: the transport status code (standard numbering 0-16).
class GrpcTransportError final : public AppException
{
public:
    explicit GrpcTransportError(int statusCode, QString message = {});

    int statusCode() const noexcept { return m_statusCode; }
    // "OK" … "UNAUTHENTICATED"; "UNKNOWN" outside 0-16.
    static QString statusName(int statusCode);

private:
    int m_statusCode = 0;
};
