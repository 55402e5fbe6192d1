#pragma once

#include "core/async/clock.h"
#include "core/state/providers.h"

// The timers that providers and views schedule on; tests override them with
// a FakeClock.
inline const Provider<TimerFactory *> timerFactoryProvider{[](Ref &) { return &systemTimers(); }};
