/*
 * Runs a certificate refresh for the current identity scope and reports its outcome to the page
 * that asked. refreshAuthorization() starts the controller's refresh(), which calls the service
 * through a provider. Both compare the scope before and after the wait, and the controller also
 * compares a generation counter, so an outdated result is dropped.
 */
#include "features/identity/presentation/authorization_refresh.h"

#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/identity/presentation/profile_identity_providers.h"

const Provider<AuthorizationRefreshCall> authorizationRefreshCallProvider{[](Ref &ref) -> AuthorizationRefreshCall {
    AuthGrpcService *service = ref.watch(authGrpcServiceProvider);
    return [service] { return service->syncCertificates(); };
}};

// Watching the scope makes a change run build() again, which advances the generation and returns
// the phase to idle. Disposal advances it too.
AuthorizationRefreshPhase AuthorizationRefreshController::build()
{
    ref().watch(profileIdentityScopeProvider);
    ++m_generation;
    ref().onDispose([this] { ++m_generation; });
    return AuthorizationRefreshPhase::idle;
}

// mounted() is tested first, so ref() is not used on a disposed controller. A scope that has
// become empty compares unequal.
bool AuthorizationRefreshController::isCurrent(std::uint64_t generation, const ProfileIdentityScope &scope)
{
    return mounted() && m_generation == generation && ref().read(profileIdentityScopeProvider) == scope;
}

QCoro::Task<std::optional<SyncCertsResult>> AuthorizationRefreshController::refresh()
{
    // Held across the wait, because members of this object are read afterwards.
    auto self = retain();
    if (state() == AuthorizationRefreshPhase::running)
        co_return std::nullopt;
    const std::optional<ProfileIdentityScope> scope = ref().read(profileIdentityScopeProvider);
    if (!scope)
        co_return std::nullopt;
    const std::uint64_t generation = m_generation;
    const AuthorizationRefreshCall call = ref().read(authorizationRefreshCallProvider);
    // Set before the first suspension, so a second call made meanwhile finds the phase running and
    // returns none.
    setState(AuthorizationRefreshPhase::running);
    std::optional<SyncCertsResult> result;
    try {
        auto step = call();
        result.emplace(co_await step);
    } catch (...) {
        // An exception becomes a default result, which keeps a failed refresh distinct from none,
        // meaning nothing to report.
        result.emplace();
    }
    // The phase is left alone here, as it may already belong to a newer build.
    if (!isCurrent(generation, *scope))
        co_return std::nullopt;
    setState(AuthorizationRefreshPhase::idle);
    co_return result;
}

const NotifierProvider<AuthorizationRefreshController> authorizationRefreshProvider{{.autoDispose = true}};

// The container is held by reference and must outlive the task; the page may go, which clears the
// QPointer.
QCoro::Task<> refreshAuthorization(QPointer<QObject> page, ProviderContainer &container)
{
    const std::optional<ProfileIdentityScope> before = container.read(profileIdentityScopeProvider);
    auto step = container.notifier(authorizationRefreshProvider).refresh();
    const std::optional<SyncCertsResult> result = co_await step;
    // The page is checked first, so the container is not read once the page has gone.
    if (!page || !result || !before || container.read(profileIdentityScopeProvider) != before)
        co_return;
    AppFeedbackNotifier &feedback = container.notifier(appFeedbackProvider);
    // Failed spaces outrank success: a successful result with one failed space shows the warning,
    // yet still reloads the status below.
    if (!result->failedSpaceIds.isEmpty())
        feedback.warning(i18n::tr(&container, QStringLiteral("auth.refresh_authorization.partial")));
    else if (result->success)
        feedback.success(i18n::tr(&container, QStringLiteral("auth.refresh_authorization.success")));
    else
        feedback.error(i18n::tr(&container, QStringLiteral("auth.refresh_authorization.failed")));
    if (result->success)
        container.invalidate(authStatusProvider);
}
