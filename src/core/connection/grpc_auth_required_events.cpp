/*
 * Two process-wide signal objects announce that a call needs a login or lacks a permission. A
 * listener that connects late should call takePending after connecting, since an earlier event is
 * not emitted again.
 */
#include "core/connection/grpc_auth_required_events.h"

#include <QtCore/QMetaMethod>

GrpcAuthRequiredEvents &GrpcAuthRequiredEvents::stream()
{
    static GrpcAuthRequiredEvents events;
    return events;
}

void GrpcAuthRequiredEvents::notify()
{
    auto &self = stream();
    const GrpcAuthRequiredEvent event;
    // Only an unheard event is stored; otherwise a listener that had already handled it would get
    // it again from takePending.
    if (!self.isSignalConnected(QMetaMethod::fromSignal(&GrpcAuthRequiredEvents::raised)))
        self.m_pending = event;
    Q_EMIT self.raised(event);
}

std::optional<GrpcAuthRequiredEvent> GrpcAuthRequiredEvents::takePending()
{
    // Reading also empties the slot, so a pending event is handed out once.
    return std::exchange(stream().m_pending, std::nullopt);
}

GrpcPermissionDeniedEvents &GrpcPermissionDeniedEvents::stream()
{
    static GrpcPermissionDeniedEvents events;
    return events;
}

void GrpcPermissionDeniedEvents::notify(tessaramundelion::client::common::ErrorCode code)
{
    auto &self = stream();
    const GrpcPermissionDeniedEvent event{code, {}, {}, {}};
    if (!self.isSignalConnected(QMetaMethod::fromSignal(&GrpcPermissionDeniedEvents::raised)))
        self.m_pending = event;
    Q_EMIT self.raised(event);
}

std::optional<GrpcPermissionDeniedEvent> GrpcPermissionDeniedEvents::takePending()
{
    return std::exchange(stream().m_pending, std::nullopt);
}
