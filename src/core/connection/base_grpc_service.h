#pragma once

#include "tessaramundelion/client/common/error.pb.h"

#include <QtCore/QString>

class CommonPublicFailure;
class GrpcPublicFailure;
class GrpcTransportError;

// Base of every node-agent service wrapper: maps failures to public failures
// and logs them without request data. Callers throw what these return.
class BaseGrpcService
{
public:
    virtual ~BaseGrpcService() = default;

    const GrpcPublicFailure &handleGrpcError(const GrpcTransportError &error) const;
    CommonPublicFailure handleCommonError(const tessaramundelion::client::common::Error *error) const;

protected:
    explicit BaseGrpcService(QString className);

    // Services that test the channel before a call: throws StateError
    // "gRPC service unavailable" (always, in this edition) before any request.
    static void requireChannelAvailable();

    const QString &className() const noexcept { return m_className; }

private:
    QString m_className;
};
