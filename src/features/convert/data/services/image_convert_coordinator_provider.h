#pragma once

#include "core/state/providers.h"
#include "features/convert/data/services/image_convert_coordinator.h"

// The conversion pages read the coordinator here once per run and await its
// convert.
extern const Provider<const ImageConvertCoordinator *> imageConvertCoordinatorProvider;
