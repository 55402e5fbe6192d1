#pragma once

#include "core/async/clock.h"
#include "core/state/providers.h"

// The timers states schedule on; tests put a FakeClock behind it.
inline const Provider<TimerFactory *> timerFactoryProvider{[](Ref &) { return &systemTimers(); }};

// The current time as states and views read it; tests put a FakeClock behind it.
inline const Provider<const Clock *> clockProvider{[](Ref &) -> const Clock * { return &systemClock(); }};
