#pragma once

#include "core/async/clock.h"
#include "core/state/providers.h"

// The timers states schedule on; tests put a FakeClock behind it.
extern const Provider<TimerFactory *> timerFactoryProvider;

// The current time as states and views read it; tests put a FakeClock behind it.
extern const Provider<const Clock *> clockProvider;
