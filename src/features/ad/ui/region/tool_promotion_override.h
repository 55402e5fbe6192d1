#pragma once

#include "core/state/providers.h"

// toolPromotionProvider (core/widgets/tools/tool_promotion.h) with this
// feature's region and settings button, for the application scope.
Override toolPromotionOverride();
