/*
 * Defines two providers that return pointers to the system timers and clock.
 */
#include "core/state/timer_factory_provider.h"

const Provider<TimerFactory *> timerFactoryProvider{[](Ref &) { return &systemTimers(); }};
const Provider<const Clock *> clockProvider{[](Ref &) -> const Clock * { return &systemClock(); }};
