#pragma once

#include "core/state/providers.h"

// Whether local storage set-up is complete. No set-up step exists in this
// system: the value is loading until its first computation, then true.
inline const FutureProvider<bool> storageSetupReadyProvider{[](Ref &) -> QCoro::Task<bool> { co_return true; }};
