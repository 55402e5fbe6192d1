/*
 * Defines the provider's default: a value whose two functions are empty.
 */
#include "core/widgets/tools/tool_promotion.h"

const Provider<ToolPromotion> toolPromotionProvider{[](Ref &) { return ToolPromotion{}; }};
