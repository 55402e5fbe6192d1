/*
 * Loads the space overview for the signed-in node and reloads it after each change made through
 * the notifier. build() and refresh() share load(): build() lets an exception out, while refresh()
 * stores it as the error state. The operations generated by the macro call the service first and
 * then await refresh(), so their callers resume once the new state is in place.
 */
#include "features/space_management/presentation/providers/space_management_providers.h"

#include "core/state/provider_awaiters.h"
#include "features/auth/presentation/providers/auth_providers.h"

#include <exception>

// The watch belongs here and not in load(), so that a refresh() does not register the dependency
// again. It comes before the first await, so a status change during loading is noticed too.
QCoro::Task<spacepb::GetOverviewResponse> SpaceOverviewNotifier::build()
{
    ref().watch(authStatusProvider);
    auto task = load();
    spacepb::GetOverviewResponse overview = co_await task;
    co_return overview;
}

// Waits for the authentication status to settle, because the request needs its node id. Asking
// earlier would send a request without a known node.
QCoro::Task<spacepb::GetOverviewResponse> SpaceOverviewNotifier::load()
{
    auto self = retain();
    ProviderContainer &container = ref().container();
    SettledValue<AuthStatus> settled(container, authStatusProvider);
    AsyncValue<AuthStatus> status = co_await std::move(settled);
    // Rethrowing makes a failed status the failure of the overview as well. It also guards the
    // value() call below, which needs a status without an error.
    if (status.hasError())
        std::rethrow_exception(status.error());
    const QString nodeId = status.value().nodeId;
    SpaceManagementGrpcService *service = container.read(spaceManagementServiceProvider);
    auto call = service->getOverview(nodeId);
    spacepb::GetOverviewResponse overview = co_await call;
    co_return overview;
}

// The loading state is set before the first await, so listeners see it as soon as refresh() is
// called. Both results are gathered in one variable and published in one place.
QCoro::Task<> SpaceOverviewNotifier::refresh()
{
    auto self = retain();
    setState(AsyncValue<spacepb::GetOverviewResponse>::loading());
    std::optional<AsyncValue<spacepb::GetOverviewResponse>> outcome;
    try {
        auto task = load();
        spacepb::GetOverviewResponse overview = co_await task;
        outcome = AsyncValue<spacepb::GetOverviewResponse>::data(std::move(overview));
    } catch (...) {
        outcome = AsyncValue<spacepb::GetOverviewResponse>::error(std::current_exception());
    }
    // The notifier may have been unmounted during the await, and then the outcome is dropped.
    // Publishing outside the try block keeps an exception from setState() from being recorded as a
    // failed load.
    if (mounted())
        setState(std::move(*outcome));
}

// The call argument is pasted after the service pointer, so it holds the method name with its
// arguments. If the operation throws, the reload is never reached. If only the reload fails, the
// operation still counts as done, because refresh() turns that failure into state.
#define SPACE_OPERATION(name, call, ...)                                                                               \
    QCoro::Task<> SpaceOverviewNotifier::name(__VA_ARGS__)                                                             \
    {                                                                                                                  \
        auto self = retain();                                                                                          \
        SpaceManagementGrpcService *service = ref().read(spaceManagementServiceProvider);                              \
        auto operation = service->call;                                                                                \
        co_await operation;                                                                                            \
        if (!mounted())                                                                                                \
            co_return;                                                                                                 \
        auto reload = refresh();                                                                                       \
        co_await reload;                                                                                               \
    }

SPACE_OPERATION(createSpace, createSpace(std::move(name)), QString name)
SPACE_OPERATION(renameSpace, renameSpace(std::move(spaceId), std::move(name)), QString spaceId, QString name)
SPACE_OPERATION(deleteSpace, deleteSpace(std::move(spaceId)), QString spaceId)
SPACE_OPERATION(leaveSpace, leaveSpace(std::move(spaceId)), QString spaceId)
SPACE_OPERATION(acceptInvite, acceptInvite(std::move(token)), QString token)
SPACE_OPERATION(unbindNode, unbindNode(std::move(nodeId)), QString nodeId)

#undef SPACE_OPERATION

const Provider<SpaceManagementGrpcService *> spaceManagementServiceProvider{
    [](Ref &) { return &SpaceManagementGrpcService::instance(); }};
// A const at namespace scope is local to its source file unless it was declared extern before, so
// the header's declaration is what makes this object visible elsewhere.
const AsyncNotifierProvider<SpaceOverviewNotifier> spaceOverviewProvider;
