#pragma once

#include "core/widgets/cards/tool_card.h"

// A group of the conversion home: the catalogue's tool section (accent icon
// box, bold title, cards wrapped 16 apart, hidden when the search hides all).
using ConvertSection = ToolSection;
