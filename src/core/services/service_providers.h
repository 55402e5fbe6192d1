#pragma once

#include "core/services/system_info.h"
#include "core/state/providers.h"

// The node agent's system information as a stream; this edition's never
// emits, so the provider stays loading.
extern const StreamProvider<SystemInfo> systemInfoStreamProvider;
