/*
 * Gives the identity tests a root container whose auth status, identity gateway and system
 * information stream are all under the test's control. The auth override reads the global
 * currentStatus when it runs, so a test sets that status before it builds a harness and calls
 * switchTo to change it later. failureOf turns a failing task into an exception pointer, and
 * reasonOf turns that pointer into a reason to compare.
 */
#pragma once

#include "core/async/stream.h"
#include "core/services/service_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/identity/presentation/profile_identity_providers.h"

#include "features/auth/account_test_doubles.h"
#include "support/wait_for_task.h"

// The status every identity harness answers; switchTo changes it.
inline AuthStatus currentStatus;

inline AuthStatus readyStatus(const QString &profileId, qint64 generation)
{
    AuthStatus status;
    status.loggedIn = true;
    status.activeProfileId = profileId;
    status.profileGeneration = generation;
    status.profileRuntimeState = ProfileRuntimeState::ready;
    return status;
}

template <typename T>
void ignore(const T *, const T &)
{
}

// A root container over the fake gateway, the status above and a system
// information stream the test feeds.
struct IdentityHarness
{
    explicit IdentityHarness(std::vector<Override> extra = {})
        : root(overrides(std::move(extra)))
    {
    }

    // The gateway and the stream stand before root because the overrides hold pointers to them;
    // root is therefore destroyed first.
    FakeProfileIdentityGateway gateway;
    StreamController<SystemInfo> systemInfo{StreamKind::broadcast};
    ProviderContainer root;

    void switchTo(const AuthStatus &status)
    {
        // Stored before the invalidation, so that a rebuild reads the new status.
        currentStatus = status;
        root.invalidate(authStatusProvider);
    }
    ProfileSpaceController &controller(const ProfileIdentityScope &scope)
    {
        return root.notifier(profileSpaceProvider(scope));
    }
    ProfileSpaceState state(const ProfileIdentityScope &scope) { return root.read(profileSpaceProvider(scope)); }

private:
    std::vector<Override> overrides(std::vector<Override> extra)
    {
        extra.push_back(
            authStatusProvider.overrideWith([](Ref &) -> QCoro::Task<AuthStatus> { co_return currentStatus; }));
        extra.push_back(profileIdentityGatewayProvider.overrideWithValue(&gateway));
        extra.push_back(systemInfoStreamProvider.overrideWith([this](Ref &) { return systemInfo.stream(); }));
        return extra;
    }
};

// The pointer must not be null. Errors of other types also give invalidArgument, so a test that
// cares about the type rethrows the error itself.
inline IdentityFailureReason reasonOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const IdentityFailure &failure) {
        return failure.reason();
    } catch (...) {
    }
    return IdentityFailureReason::invalidArgument;
}

template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        waitForTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
