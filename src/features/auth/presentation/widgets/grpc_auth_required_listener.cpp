/*
 * Turns login-required events into a single login dialog. An event passes through onAuthRequired,
 * which drops repeats, then handleAuthRequired, which waits while storage set-up is loading, then
 * showLoginDialog, which opens the window or gives up. Two flags span these event-loop passes, and
 * each way out has to end in finishHandling or later events stay blocked.
 */
#include "features/auth/presentation/widgets/grpc_auth_required_listener.h"

#include "core/connection/grpc_auth_required_events.h"
#include "features/auth/presentation/widgets/auth_login_dialog.h"
#include "core/services/storage_setup_providers.h"

#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

GrpcAuthRequiredListener::GrpcAuthRequiredListener(ProviderContainer &container, QWidget *child, QWidget *parent)
    : QWidget(parent), m_container(container), m_child(child)
{
    setObjectName(QStringLiteral("grpc_auth_required_listener"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);

    m_authRequired = connect(&GrpcAuthRequiredEvents::stream(), &GrpcAuthRequiredEvents::raised, this,
                             [this](const GrpcAuthRequiredEvent &) { onAuthRequired(); });
    m_permissionDenied = connect(&GrpcPermissionDeniedEvents::stream(), &GrpcPermissionDeniedEvents::raised, this,
                                 [this](const GrpcPermissionDeniedEvent &event) { onPermissionDenied(event); });

    // Taken after the connections exist, so an event is either parked and picked up here or
    // delivered by signal.
    const std::optional<GrpcAuthRequiredEvent> authRequired = GrpcAuthRequiredEvents::takePending();
    const std::optional<GrpcPermissionDeniedEvent> permissionDenied = GrpcPermissionDeniedEvents::takePending();
    if (authRequired || permissionDenied) {
        // Events parked before the window existed wait until it has been laid out.
        QTimer::singleShot(0, this, [this, authRequired, permissionDenied] {
            if (authRequired)
                onAuthRequired();
            if (permissionDenied)
                onPermissionDenied(*permissionDenied);
        });
    }
}

GrpcAuthRequiredListener::~GrpcAuthRequiredListener()
{
    // The streams outlive this widget, so both connections and the readiness subscription end
    // here, before the members their callbacks use are gone.
    disconnect(m_authRequired);
    disconnect(m_permissionDenied);
    m_readiness.close();
}

void GrpcAuthRequiredListener::onAuthRequired()
{
    // Of three events in one pass, the first sets m_handlingScheduled and the other two return
    // here. The flag stays set through the wait for storage and the dialog's life.
    if (m_dialogVisible || m_handlingScheduled || openAuthLoginDialog())
        return;
    m_handlingScheduled = true;
    QTimer::singleShot(0, this, [this] { handleAuthRequired(); });
}

void GrpcAuthRequiredListener::onPermissionDenied(const GrpcPermissionDeniedEvent &event)
{
    // Taking the event is all this layer does: the notice for a missing
    // permission belongs to the accounts feature.
    Q_UNUSED(event);
}

void GrpcAuthRequiredListener::handleAuthRequired()
{
    // A failed set-up is not loading either, so it goes straight on to showLoginDialog, which
    // declines it.
    const AsyncValue<bool> ready = m_container.read(storageSetupReadyProvider);
    if (!ready.isLoading()) {
        showLoginDialog();
        return;
    }
    if (m_readiness.isActive())
        return;
    m_readiness = m_container.listen(storageSetupReadyProvider, [this](const AsyncValue<bool> *, const AsyncValue<bool> &next) {
        if (next.isLoading())
            return;
        // Leave the provider's notification before opening a window.
        QTimer::singleShot(0, this, [this] {
            m_readiness.close();
            showLoginDialog();
        });
    });
}

void GrpcAuthRequiredListener::showLoginDialog()
{
    // Read afresh, since set-up may have changed while the call was queued. An error, no value or
    // false drops the request, and the next event starts over.
    const AsyncValue<bool> ready = m_container.read(storageSetupReadyProvider);
    const bool *value = ready.hasError() ? nullptr : ready.valueOrNull();
    if (!value || !*value || m_dialogVisible || openAuthLoginDialog()) {
        finishHandling();
        return;
    }
    m_dialogVisible = true;
    showAuthLoginDialog(this, AuthLoginDialogOptions{false, {}});
    QWidget *dialog = openAuthLoginDialog();
    // Without a dialog there is no destroyed signal to wait for, so the flags are released at
    // once.
    if (!dialog) {
        finishHandling();
        return;
    }
    // Waiting for destruction covers every way of closing, because the dialog deletes itself on
    // close.
    connect(dialog, &QObject::destroyed, this, [this] { finishHandling(); });
}

void GrpcAuthRequiredListener::finishHandling()
{
    m_dialogVisible = false;
    m_handlingScheduled = false;
}
