#pragma once

#include "core/state/providers.h"
#include "features/video_tools/data/services/video_info_service.h"

// The information page reads the service here once per pick and awaits inspect.
extern const Provider<const VideoInfoService *> videoInfoServiceProvider;
