/*
 * Reads the workspace root setting through the watched preference store; an absent setting is
 * passed on as nullopt, and no default is filled in here.
 */
#include "features/llm/presentation/providers/llm_workspace_root_provider.h"

#include "core/services/user_preference_store_provider.h"

const FutureProvider<std::optional<QString>> llmWorkspaceRootProvider{
    [](Ref &ref) -> QCoro::Task<std::optional<QString>> {
        UserPreferenceStore *store = ref.watch(userPreferenceStoreProvider);
        auto read = store->getSetting(QString::fromLatin1(kLlmWorkspaceRootKey));
        const std::optional<QString> root = co_await read;
        co_return root;
    }};
