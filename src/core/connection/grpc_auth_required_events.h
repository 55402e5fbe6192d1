#pragma once

#include "tessaramundelion/client/common/error.pb.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

struct GrpcAuthRequiredEvent
{
    bool operator==(const GrpcAuthRequiredEvent &) const = default;
};

struct GrpcPermissionDeniedEvent
{
    tessaramundelion::client::common::ErrorCode code = tessaramundelion::client::common::ERROR_CODE_UNSPECIFIED;
    QString featureId;
    QString permissionId;
    QString spaceId;

    bool operator==(const GrpcPermissionDeniedEvent &) const = default;
};

// Application-wide "a call needed a login" events. Delivery is synchronous;
// an event raised while nobody listens waits in the pending slot (the newest
// one wins) until a listener takes it.
class GrpcAuthRequiredEvents final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GrpcAuthRequiredEvents)

public:
    static GrpcAuthRequiredEvents &stream();
    static void notify();
    static std::optional<GrpcAuthRequiredEvent> takePending();

Q_SIGNALS:
    void raised(const GrpcAuthRequiredEvent &event);

private:
    GrpcAuthRequiredEvents() = default;
    std::optional<GrpcAuthRequiredEvent> m_pending;
};

// Application-wide "a call lacked a permission" events; same rules.
class GrpcPermissionDeniedEvents final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GrpcPermissionDeniedEvents)

public:
    static GrpcPermissionDeniedEvents &stream();
    static void notify(tessaramundelion::client::common::ErrorCode code);
    static std::optional<GrpcPermissionDeniedEvent> takePending();

Q_SIGNALS:
    void raised(const GrpcPermissionDeniedEvent &event);

private:
    GrpcPermissionDeniedEvents() = default;
    std::optional<GrpcPermissionDeniedEvent> m_pending;
};
