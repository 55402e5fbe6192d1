#pragma once

#include "core/state/providers.h"

// Whether local storage set-up is complete. No set-up step exists in this
// system: the value is loading until its first computation, then true.
extern const FutureProvider<bool> storageSetupReadyProvider;
