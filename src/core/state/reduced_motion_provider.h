#pragma once

#include "core/state/providers.h"

// The platform's wish for still screens. Qt 6.4 cannot ask it, so it is
// false here; tests set it.
extern const Provider<bool> reducedMotionProvider;
