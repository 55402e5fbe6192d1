#include "features/auth/presentation/providers/auth_providers.h"

#include "core/connection/node_agent_connection.h"
#include "features/shell/presentation/providers/storage_setup_providers.h"

QCoro::Task<AuthStatus> fetchAuthStatus()
{
    // The channel access throws the edition's own error.
    nodeAgentChannel();
    co_return AuthStatus();
}

const FutureProvider<AuthStatus> authStatusProvider{[](Ref &ref) -> QCoro::Task<AuthStatus> {
    const AsyncValue<bool> ready = ref.watch(storageSetupReadyProvider);
    if (ready.isLoading() || !ready.valueOrNull() || !*ready.valueOrNull())
        co_return AuthStatus();
    QCoro::Task<AuthStatus> fetch = fetchAuthStatus();
    co_return co_await fetch;
}};
