#pragma once

#include "core/async/clock.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

struct GrpcPermissionDeniedEvent;

// Shows its child unchanged. A "call needed a login" event opens the login
// dialog only while the loaded status says somebody is logged in (the login
// expired) and storage set-up is ready; a logged-out user keeps the pages'
// own prompts. A "permission denied" event becomes a warning notice with the
// diagnostic id, the same one at most once in 5 s. Events raised before it
// started (each stream keeps its latest) are handled one pass later.
class GrpcAuthRequiredListener final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GrpcAuthRequiredListener)

public:
    GrpcAuthRequiredListener(ProviderContainer &container, QWidget *child, QWidget *parent = nullptr,
                             Clock &clock = systemClock());
    ~GrpcAuthRequiredListener() override;

    QWidget *child() const { return m_child; }

private:
    void onAuthRequired();
    void onPermissionDenied(const GrpcPermissionDeniedEvent &event);
    QCoro::Task<> handleAuthRequired();
    QCoro::Task<> showLoginDialog();
    QWidget *dialogContext() const;

    ProviderContainer &m_container;
    Clock &m_clock;
    QPointer<QWidget> m_child;
    QMetaObject::Connection m_authRequired;
    QMetaObject::Connection m_permissionDenied;
    bool m_dialogVisible = false;
    bool m_handlingScheduled = false;
    std::optional<QString> m_lastNoticeKey;
    QDateTime m_lastNoticeAt;
};
