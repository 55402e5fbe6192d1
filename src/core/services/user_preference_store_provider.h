#pragma once

#include "core/services/settings_grpc_service.h"
#include "core/services/user_preference_store.h"
#include "core/state/providers.h"

// The node agent's user settings; tests override it with a fake store.
extern const Provider<UserPreferenceStore *> userPreferenceStoreProvider;
