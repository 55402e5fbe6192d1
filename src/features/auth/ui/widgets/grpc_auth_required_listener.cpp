/*
 * Turns authentication and permission events from the gRPC layer into a login dialog or a warning.
 * An authentication event is handled on a later pass of the event loop: it waits for storage setup
 * and the login status to settle, and opens the dialog only if the status still says logged in.
 * Two flags and the open-dialog check merge a burst of events into one dialog. Permission events
 * skip all this and give a warning at once, except for quick repeats of the same one.
 */
#include "features/auth/ui/widgets/grpc_auth_required_listener.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/error_diagnostic_id.h"
#include "core/connection/grpc_auth_required_events.h"
#include "core/debug/keys/auth.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/services/storage_setup_providers.h"
#include "core/state/provider_awaiters.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/ui/widgets/auth_login_dialog.h"

#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

namespace {

// Counts looks for a visible window, including the first: four looks with three waits between
// them.
constexpr int kDialogContextTries = 4;
constexpr qint64 kNoticeRepeatMs = 5000;

} // namespace

// The container and the clock are kept as references and must outlive this widget. A null child is
// allowed and leaves the layout empty.
GrpcAuthRequiredListener::GrpcAuthRequiredListener(ProviderContainer &container, QWidget *child, QWidget *parent,
                                                   Clock &clock)
    : QWidget(parent)
    , m_container(container)
    , m_clock(clock)
    , m_child(child)
{
    setObjectName(MCPDebugKeys::grpcAuthRequiredListener());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);

    m_authRequired = connect(&GrpcAuthRequiredEvents::stream(), &GrpcAuthRequiredEvents::raised, this,
                             [this](const GrpcAuthRequiredEvent &) { onAuthRequired(); });
    m_permissionDenied = connect(&GrpcPermissionDeniedEvents::stream(), &GrpcPermissionDeniedEvents::raised, this,
                                 [this](const GrpcPermissionDeniedEvent &event) { onPermissionDenied(event); });

    const std::optional<GrpcAuthRequiredEvent> authRequired = GrpcAuthRequiredEvents::takePending();
    const std::optional<GrpcPermissionDeniedEvent> permissionDenied = GrpcPermissionDeniedEvents::takePending();
    // With this as the timer's context, the parked events are dropped if the listener is destroyed
    // first.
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
    // Cuts the connections while the members still exist; QObject itself would do so only later,
    // in its own destructor.
    disconnect(m_authRequired);
    disconnect(m_permissionDenied);
}

void GrpcAuthRequiredListener::onAuthRequired()
{
    // Of three events in a row, the first sets m_handlingScheduled and the other two return here.
    // They are dropped, not queued.
    if (m_dialogVisible || m_handlingScheduled || isAuthLoginDialogOpen())
        return;
    m_handlingScheduled = true;
    QTimer::singleShot(0, this, [this] { fireAndForget(handleAuthRequired()); });
}

QCoro::Task<> GrpcAuthRequiredListener::handleAuthRequired()
{
    QPointer<GrpcAuthRequiredListener> self(this);
    // Reopens the way for later events. Each exit on which the listener still exists has to call
    // it, or onAuthRequired would ignore events from then on.
    auto finish = [self] {
        if (!self)
            return;
        self->m_dialogVisible = false;
        self->m_handlingScheduled = false;
    };
    try {
        SettledValue<bool> readiness(m_container, storageSetupReadyProvider);
        const AsyncValue<bool> ready = co_await std::move(readiness);
        if (!self)
            co_return;
        // An error and a missing value both become null and count as not ready.
        const bool *isReady = ready.hasError() ? nullptr : ready.valueOrNull();
        // Looked at again because another login dialog may have opened during the wait.
        if (!isReady || !*isReady || m_dialogVisible || isAuthLoginDialogOpen()) {
            finish();
            co_return;
        }
        SettledValue<AuthStatus> loading(m_container, authStatusProvider);
        const AsyncValue<AuthStatus> status = co_await std::move(loading);
        if (!self)
            co_return;
        // The rethrown error goes through the catch block below, which clears the flags before
        // passing it on to fireAndForget.
        if (status.hasError())
            std::rethrow_exception(status.error());
        const AuthStatus *value = status.valueOrNull();
        if (!value || !value->loggedIn) {
            // Known to be logged out: the pages show their own login prompts.
            finish();
            co_return;
        }
        m_dialogVisible = true;
        // The held status says logged in although a call has just demanded authentication, so it
        // is discarded and must be fetched again.
        m_container.invalidate(authStatusProvider);
        auto shown = showLoginDialog();
        co_await shown;
        finish();
    } catch (...) {
        finish();
        throw;
    }
}

// A hidden window is no use as a dialog parent, so it gives null and the caller tries again or
// falls back to a notice.
QWidget *GrpcAuthRequiredListener::dialogContext() const
{
    QWidget *top = window();
    return top && top->isVisible() ? top : nullptr;
}

QCoro::Task<> GrpcAuthRequiredListener::showLoginDialog()
{
    QPointer<GrpcAuthRequiredListener> self(this);
    QWidget *context = dialogContext();
    for (int attempt = 1; !context && attempt < kDialogContextTries; ++attempt) {
        // Gives the window another pass to appear. The listener can be destroyed meanwhile, hence
        // the check that follows.
        co_await NextEventLoopPass();
        if (!self)
            co_return;
        context = dialogContext();
    }
    if (!context) {
        // With no visible window after the last try, the user gets a warning instead of the
        // dialog.
        m_container.notifier(appFeedbackProvider)
            .warning(i18n::tr(&m_container, QStringLiteral("auth.login_required"), QStringLiteral("未登录，请先登录")));
        co_return;
    }
    // The callback captures the container and not this, as the listener may be gone when the login
    // succeeds. The dialog's own notice is off because publishLoginSuccessFeedback gives one.
    ProviderContainer *container = &m_container;
    auto dialog = showAuthLoginDialog(m_container, context, {.announceSuccess = false, .onSuccess = [container] {
                                                                 container->invalidate(authStatusProvider);
                                                                 publishLoginSuccessFeedback(*container);
                                                             }});
    co_await dialog;
}

void GrpcAuthRequiredListener::onPermissionDenied(const GrpcPermissionDeniedEvent &event)
{
    // Code 7 with "a", "b" and "c" gives "7|a|b|c". An empty id keeps its place, as in "7|a||c",
    // so different gaps don't give the same key.
    const QString key =
        QStringList{QString::number(int(event.code)), event.featureId, event.permissionId, event.spaceId}.join(
            QLatin1Char('|'));
    const QDateTime now = m_clock.now();
    // Only the last notice is remembered, and a suppressed repeat does not extend the time. The
    // same key at 0, 3000 and 6000 ms shows the first and the third; A, B, A shows all three.
    if (m_lastNoticeKey == key && m_lastNoticeAt.msecsTo(now) < kNoticeRepeatMs)
        return;
    m_lastNoticeKey = key;
    m_lastNoticeAt = now;
    // The diagnostic number comes from the status code alone, so denials of different features
    // with the same code carry the same number.
    const QString text =
        i18n::tr(&m_container, QStringLiteral("auth.permission_denied.generic"),
                 QStringLiteral("当前账号无权执行此操作。本次操作未执行，请检查账号权限后重试。诊断编号：{code}"),
                 {{QStringLiteral("code"), stableDiagnosticId(int(event.code))}});
    m_container.notifier(appFeedbackProvider).warning(text);
}
