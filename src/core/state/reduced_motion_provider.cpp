/*
 * Defines one provider whose build ignores its Ref and returns false.
 */
#include "core/state/reduced_motion_provider.h"

const Provider<bool> reducedMotionProvider{[](Ref &) { return false; }};
