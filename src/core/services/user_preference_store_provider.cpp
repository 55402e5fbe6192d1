/*
 * Hands out one static store, so the pointer outlives the provider's state.
 */
#include "core/services/user_preference_store_provider.h"

const Provider<UserPreferenceStore *> userPreferenceStoreProvider{[](Ref &) -> UserPreferenceStore * {
    static GrpcUserPreferenceStore store(SettingsGrpcService::instance());
    return &store;
}};
