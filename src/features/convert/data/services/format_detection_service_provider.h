#pragma once

#include "core/state/providers.h"
#include "features/convert/data/services/format_detection_service.h"

// The format detection page reaches the service here. It reads the pointer,
// then hands it (never the container) to runInBackground.
extern const Provider<FormatDetectionService *> formatDetectionServiceProvider;
