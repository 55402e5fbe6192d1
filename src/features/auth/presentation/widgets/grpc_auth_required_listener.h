#pragma once

#include "core/state/provider_container.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

struct GrpcPermissionDeniedEvent;

// Shows its child unchanged and answers "a call needed a login" events with
// the login dialog, one at a time and only once storage set-up is ready. An
// event raised before it started (the stream keeps the latest) is taken and
// handled after the next pass of the event loop.
class GrpcAuthRequiredListener final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GrpcAuthRequiredListener)

public:
    GrpcAuthRequiredListener(ProviderContainer &container, QWidget *child, QWidget *parent = nullptr);
    ~GrpcAuthRequiredListener() override;

    QWidget *child() const { return m_child; }

private:
    void onAuthRequired();
    void onPermissionDenied(const GrpcPermissionDeniedEvent &event);
    void handleAuthRequired();
    void showLoginDialog();
    void finishHandling();

    ProviderContainer &m_container;
    QPointer<QWidget> m_child;
    QMetaObject::Connection m_authRequired;
    QMetaObject::Connection m_permissionDenied;
    Subscription m_readiness;
    bool m_dialogVisible = false;
    bool m_handlingScheduled = false;
};
