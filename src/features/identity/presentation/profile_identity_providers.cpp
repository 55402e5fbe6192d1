/*
 * Derives the current profile scope from the sign-in status and hangs the identity data on it.
 * ProfileSpaceController loads and changes the active space of one scope, checking before and
 * after its gateway calls that the scope is still current. The providers for space id, revision
 * and workspaces watch the scope first and yield an empty value or 0 without one, so a sign-out
 * clears them.
 */
#include "features/identity/presentation/profile_identity_providers.h"

#include "core/async/uncaught_error.h"
#include "core/services/service_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "protocol/wire/request_ids.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

const Provider<std::optional<ProfileIdentityScope>> profileIdentityScopeProvider{
    [](Ref &ref) -> std::optional<ProfileIdentityScope> {
        const AsyncValue<AuthStatus> status = ref.watch(authStatusProvider);
        const AuthStatus *value = status.valueOrNull();
        // The flags are tested along with the value, so a value that accompanies a reload or an
        // error does not count.
        if (status.isLoading() || status.hasError() || !value)
            return std::nullopt;
        if (!value->loggedIn || value->profileRuntimeState != ProfileRuntimeState::ready)
            return std::nullopt;
        // Trimming serves the test only; the scope receives the id as it came.
        if (value->activeProfileId.trimmed().isEmpty() || value->profileGeneration <= 0)
            return std::nullopt;
        return ProfileIdentityScope(value->activeProfileId, value->profileGeneration);
    }};

const Provider<ProfileIdentityGateway *> profileIdentityGatewayProvider{[](Ref &) -> ProfileIdentityGateway * {
    // Built on the first read and shared by all later ones. Callers get a plain pointer and must
    // not delete it.
    static ProfileIdentityGrpcGateway gateway;
    return &gateway;
}};

ProfileSpaceController::ProfileSpaceController(ProfileIdentityScope scope)
    : m_scope(std::move(scope))
{
}

ProfileSpaceState ProfileSpaceController::build()
{
    // Makes a queued first load and a running reload fail their sequence tests.
    ref().onDispose([this] { ++m_loadSequence; });
    // A result landing inside the build would be overwritten by its return
    // value, so the first load starts from the event loop; a reload asked
    // for before then replaces it.
    const std::uint64_t atBuild = m_loadSequence;
    // A weak reference, so the queued call does not prolong the controller's life.
    std::weak_ptr<NotifierBase> weak = retain();
    auto start = [weak, atBuild] {
        auto self = std::static_pointer_cast<ProfileSpaceController>(weak.lock());
        if (self && self->m_loadSequence == atBuild)
            fireAndForget(self->reload());
    };
    if (auto *app = QCoreApplication::instance())
        QTimer::singleShot(0, app, std::move(start));
    return ProfileSpaceState::loading();
}

bool ProfileSpaceController::isCurrent()
{
    return mounted() && ref().read(profileIdentityScopeProvider) == m_scope;
}

QCoro::Task<> ProfileSpaceController::reload()
{
    auto self = retain();
    // Of two overlapping reloads numbered 1 and 2, the first finds the counter at 2 when it
    // resumes and drops its result, whichever finishes first.
    const std::uint64_t sequence = ++m_loadSequence;
    if (!isCurrent())
        co_return;
    setState(ProfileSpaceState::loading());
    std::optional<ActiveSpaceSnapshot> snapshot;
    std::exception_ptr failure;
    try {
        ProfileIdentityGateway *gateway = ref().read(profileIdentityGatewayProvider);
        auto step = gateway->getActiveSpace(m_scope);
        snapshot.emplace(co_await step);
    } catch (...) {
        failure = std::current_exception();
    }
    // Failures pass through this test too, so an outdated error does not replace newer state.
    if (!isCurrent() || m_loadSequence != sequence)
        co_return;
    // A failed load leaves no snapshot, and setSpace() throws until a later reload succeeds.
    setState(ProfileSpaceState{false, false, failure ? std::optional<ActiveSpaceSnapshot>() : snapshot, failure});
}

QCoro::Task<ActiveSpaceSnapshot> ProfileSpaceController::setSpace(QString spaceId)
{
    auto self = retain();
    if (!isCurrent() || !state().snapshot || state().isSaving)
        throw IdentityFailure(IdentityFailureReason::profileUnavailable);
    // Supplies the revision sent with the request and is put back if the change fails.
    const ActiveSpaceSnapshot previous = *state().snapshot;
    // Published before the await, so a second call made meanwhile is refused by the check above.
    setState(ProfileSpaceState{false, true, previous, nullptr});
    std::optional<ActiveSpaceSnapshot> next;
    std::exception_ptr failure;
    try {
        ProfileIdentityGateway *gateway = ref().read(profileIdentityGatewayProvider);
        auto step = gateway->setActiveSpace(previous.revision, newRequestId(), m_scope, std::move(spaceId));
        next.emplace(co_await step);
    } catch (...) {
        failure = std::current_exception();
    }
    // Asked once after the await, so the error chosen and the decision to publish rest on the same
    // answer.
    const bool current = isCurrent();
    // The gateway call went through, but for a scope that is no longer current: the caller gets an
    // error and the state stays untouched.
    if (!failure && !current)
        failure = std::make_exception_ptr(IdentityFailure(IdentityFailureReason::profileGenerationMismatch));
    if (failure) {
        if (current)
            setState(ProfileSpaceState{false, false, previous, failure});
        // The caller sees the failure as an exception even where the state already carries it.
        std::rethrow_exception(failure);
    }
    setState(ProfileSpaceState{false, false, next, nullptr});
    co_return *next;
}

const NotifierProviderFamily<ProfileSpaceController, ProfileIdentityScope> profileSpaceProvider{{.autoDispose = true}};

const Provider<QString> activeSpaceIdProvider{[](Ref &ref) {
    const std::optional<ProfileIdentityScope> scope = ref.watch(profileIdentityScopeProvider);
    if (!scope)
        return QString();
    // Watching the controller's state makes the id follow both loads and changes of space.
    const ProfileSpaceState state = ref.watch(profileSpaceProvider(*scope));
    return state.snapshot ? state.snapshot->spaceId : QString();
}};

const Provider<qint64> activeSpaceRevisionProvider{[](Ref &ref) -> qint64 {
    const std::optional<ProfileIdentityScope> scope = ref.watch(profileIdentityScopeProvider);
    if (!scope)
        return 0;
    const ProfileSpaceState state = ref.watch(profileSpaceProvider(*scope));
    // The profile comparison keeps a revision from being paired with a different scope.
    return state.snapshot && state.snapshot->profile == *scope ? state.snapshot->revision : 0;
}};

const Provider<QList<WorkspaceItem>> workspaceListProvider{[](Ref &ref) {
    const std::optional<ProfileIdentityScope> scope = ref.watch(profileIdentityScopeProvider);
    if (!scope)
        return QList<WorkspaceItem>();
    const AsyncValue<SystemInfo> info = ref.watch(systemInfoStreamProvider);
    const SystemInfo *value = info.valueOrNull();
    // The system information comes from its own stream and can describe another profile than the
    // scope does. The list stays empty until both agree.
    if (!value || value->profileId != scope->profileId || value->status != QLatin1String("ready"))
        return QList<WorkspaceItem>();
    return value->workspaces;
}};
